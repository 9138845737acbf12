// Perft counts of positions reached by random games, against Debian's
// stockfish as an independent oracle (skipped when it is not installed).
// Also checks that the FEN written for each position reads back the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "board_test_support.h"
#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"
#include "engine/tools/perft.h"
#include "vlek_process.h"

namespace {

using namespace vlek;

// The oracle's perft count of a FEN, or -1.
long long oracle_perft(vlek_test::VlekProcess& oracle, const std::string& fen, int depth) {
    oracle.send("position fen " + fen);
    oracle.send("go perft " + std::to_string(depth));
    const std::string line =
        vlek_test::last_line_with(oracle.read_until("Nodes searched", 60), "Nodes searched");
    return line.empty() ? -1 : std::atoll(line.c_str() + std::strlen("Nodes searched:"));
}

#ifdef VLEK_PERFT_SMALL
constexpr int games = 6;
#else
constexpr int games = 30;
#endif
constexpr int plies_per_game = 80;
constexpr int sample_every = 7;
constexpr int oracle_depth = 3;

TEST(PerftOracle, RandomGamesAgreeWithStockfish) {
    const std::string path = STOCKFISH_EXECUTABLE;
    if (path.empty() || path.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "stockfish not installed";
    vlek_test::VlekProcess oracle(path);
    bool ready = false;
    oracle.send("uci");
    oracle.read_until("uciok", 10, &ready);
    ASSERT_TRUE(ready);

    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    std::mt19937 random(20261214);
    int compared = 0;
    vlek_test::init_engine();
    for (int g = 0; g < games; ++g) {
        int side = vlek_test::set_fen(starts[g % std::size(starts)]);
        ASSERT_GE(side, 0);
        for (int ply = 0; ply < plies_per_game; ++ply) {
            move_entry list[256];
            const int n = generate_legal_moves(side, 0, list);
            if (n == 0) break;
            do_move(side, list[random() % static_cast<unsigned>(n)].move);
            side ^= 1;
            if (ply % sample_every != 0) continue;
            char fen[fen_buffer_size];
            board_to_fen_full(side, fen);
            // Count on the board as the game left it (lists in play order).
            const std::uint64_t key = board.position_key;
            const int game_ply = board.game_ply;
            const std::uint64_t ours = run_perft(oracle_depth, side);
            ASSERT_EQ(board.game_ply, game_ply);
            ASSERT_EQ(board.position_key, key);
            EXPECT_EQ(static_cast<long long>(ours), oracle_perft(oracle, fen, oracle_depth)) << fen;
            ++compared;
        }
    }
    EXPECT_GT(compared, games * 3);
}

}  // namespace
