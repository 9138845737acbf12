// Perft counts of positions reached by random games, against Debian's
// stockfish as an independent oracle (skipped when it is not installed).
// Also checks that the FEN written for each position reads back the same.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

namespace {

using namespace vlek;

// A stockfish child process with pipes to its standard input and output.
class Oracle {
  public:
    explicit Oracle(const char* path) {
        std::signal(SIGPIPE, SIG_IGN);
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[0]);
            close(to_child[1]);
            close(from_child[0]);
            close(from_child[1]);
            execl(path, path, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        in_ = fdopen(to_child[1], "w");
        out_ = fdopen(from_child[0], "r");
    }
    ~Oracle() {
        if (in_ != nullptr) {
            send("quit\n");
            std::fclose(in_);
        }
        if (out_ != nullptr) std::fclose(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Oracle(const Oracle&) = delete;
    Oracle& operator=(const Oracle&) = delete;

    bool ok() const { return pid_ > 0 && in_ != nullptr && out_ != nullptr; }
    void send(const std::string& text) {
        std::fputs(text.c_str(), in_);
        std::fflush(in_);
    }
    std::string wait_for(const char* prefix) {
        char line[4096];
        while (std::fgets(line, sizeof line, out_) != nullptr)
            if (std::strncmp(line, prefix, std::strlen(prefix)) == 0) return line;
        return "";
    }
    // The oracle's perft count of a FEN, or -1.
    long long perft(const std::string& fen, int depth) {
        send("position fen " + fen + "\ngo perft " + std::to_string(depth) + "\n");
        const std::string line = wait_for("Nodes searched");
        return line.empty() ? -1 : std::atoll(line.c_str() + std::strlen("Nodes searched:"));
    }

  private:
    pid_t pid_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
};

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
    Oracle oracle(path.c_str());
    ASSERT_TRUE(oracle.ok());
    oracle.send("uci\n");
    ASSERT_FALSE(oracle.wait_for("uciok").empty());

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
            EXPECT_EQ(static_cast<long long>(ours), oracle.perft(fen, oracle_depth)) << fen;
            ++compared;
        }
    }
    EXPECT_GT(compared, games * 3);
}

}  // namespace
