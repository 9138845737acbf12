// Perft speed of the engine's move generator beside Debian's stockfish:
// leaves per second on the initial position (depth 6) and Kiwipete
// (depth 5), best of three runs each. Stockfish runs as one child process and
// is timed from the "go perft" command to its "Nodes searched" line.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/search/zobrist.h"
#include "engine/tools/perft.h"
#include "vlek_process.h"

namespace {

using clock_type = std::chrono::steady_clock;

// One benchmark case: a display name, the FEN both engines are set up from, and the perft depth
// counted from it.
struct bench_position {
    const char* name;
    const char* fen;
    int depth;
};

constexpr bench_position positions[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
};
// Timings taken per position and per engine; only the smallest is kept.
constexpr int runs = 3;
// Limit in seconds passed to read_until for each wait on stockfish's readyok or "Nodes searched"
// reply.
constexpr double answer_seconds = 600;

// Best time of `runs` perft runs of the engine; the leaves in `leaves`.
double vlek_best(const bench_position& pos, std::uint64_t& leaves) {
    int side = 0;
    // The board is set once, before the timed loop; a FEN the engine refuses ends the program with
    // status 1, and side receives the side to move.
    if (vlek::set_board_from_fen(pos.fen, side, 0, nullptr) != 0) std::exit(1);
    // Starts far above any real time so that the first run always replaces it.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = clock_type::now();
        // leaves keeps the count of the last run only.
        leaves = vlek::run_perft(pos.depth, side);
        const double s = std::chrono::duration<double>(clock_type::now() - start).count();
        best = s < best ? s : best;
    }
    return best;
}

// Best time of `runs` "go perft" commands of stockfish; 0 when it fails.
double stockfish_best(vlek_test::VlekProcess& sf, const bench_position& pos, std::uint64_t& leaves) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        bool found = false;
        sf.send(std::string("position fen ") + pos.fen);
        sf.send("isready");
        // Waiting for readyok before starting the clock keeps the position setup out of the
        // timing; no readyok within answer_seconds returns 0.
        sf.read_until("readyok", answer_seconds, &found);
        if (!found) return 0;
        const auto start = clock_type::now();
        sf.send("go perft " + std::to_string(pos.depth));
        const std::string line =
            vlek_test::last_line_with(sf.read_until("Nodes searched", answer_seconds), "Nodes searched");
        const double s = std::chrono::duration<double>(clock_type::now() - start).count();
        // An empty line means no count arrived in time; the 0 returned makes main print "gave no
        // count".
        if (line.empty()) return 0;
        // The count is the text after the "Nodes searched:" prefix; strtoull skips the blank
        // before the number.
        leaves = std::strtoull(line.c_str() + std::strlen("Nodes searched:"), nullptr, 10);
        best = s < best ? s : best;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // With SIGPIPE ignored, writing to a stockfish that is missing or has exited fails instead of
    // ending this program.
    std::signal(SIGPIPE, SIG_IGN);
    // A first argument replaces the stockfish path set at build time.
    const char* stockfish_path = argc > 1 ? argv[1] : STOCKFISH_EXECUTABLE;
    vlek::init_distance_tables();
    vlek::init_move_tables();
    vlek::init_zobrist();

    vlek_test::VlekProcess sf(stockfish_path);
    bool have_stockfish = false;
    sf.send("uci");
    // have_stockfish becomes true only if uciok arrives within 10 seconds; otherwise each position
    // prints the vlek line and then the "not available" line.
    sf.read_until("uciok", 10, &have_stockfish);
    std::printf("perft speed, best of %d runs (leaves per second)\n", runs);
    for (const bench_position& pos : positions) {
        std::uint64_t vlek_leaves = 0;
        const double vlek_s = vlek_best(pos, vlek_leaves);
        // Leaves over best seconds: for example, 100 million leaves in 2 s gives 50 million
        // leaves/s.
        const double vlek_rate = static_cast<double>(vlek_leaves) / vlek_s;
        std::printf("%-9s depth %d: vlek      %11llu leaves %8.3f s %12.0f leaves/s\n", pos.name,
                    pos.depth, static_cast<unsigned long long>(vlek_leaves), vlek_s, vlek_rate);
        if (!have_stockfish) {
            std::printf("%-9s depth %d: stockfish not available (%s)\n", pos.name, pos.depth,
                        stockfish_path);
            continue;
        }
        std::uint64_t sf_leaves = 0;
        const double sf_s = stockfish_best(sf, pos, sf_leaves);
        if (sf_s <= 0) {
            std::printf("%-9s depth %d: stockfish gave no count\n", pos.name, pos.depth);
            continue;
        }
        const double sf_rate = static_cast<double>(sf_leaves) / sf_s;
        std::printf("%-9s depth %d: stockfish %11llu leaves %8.3f s %12.0f leaves/s\n", pos.name,
                    pos.depth, static_cast<unsigned long long>(sf_leaves), sf_s, sf_rate);
        // A ratio above 1 means stockfish counted faster; differing counts are flagged because the
        // two rates then cover different trees.
        std::printf("%-9s depth %d: ratio stockfish/vlek %.2f%s\n", pos.name, pos.depth,
                    sf_rate / vlek_rate, sf_leaves == vlek_leaves ? "" : "  (LEAF COUNTS DIFFER)");
    }
    return 0;
}
