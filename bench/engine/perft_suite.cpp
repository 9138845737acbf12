// Full perft check: every position of the perft suite to depth 4, and to
// depth 5 where that count is below about ten million. Prints one line per
// failure and a summary; exit status 1 on any mismatch.
//
// Usage: vlek_perft_suite <perftsuite.epd> [max-depth] [node-limit]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/search/zobrist.h"
#include "engine/tools/perft.h"

extern int side_to_move;

int main(int argc, char** argv) {
    // A usage error returns 2, apart from the 1 that means a mismatch or no positions.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <perftsuite.epd> [max-depth] [node-limit]\n", argv[0]);
        return 2;
    }
    const int max_depth = argc > 2 ? std::atoi(argv[2]) : 5;
    // The node limit only applies to depths above 4; depth 4 is always checked while max_depth
    // allows it.
    const std::uint64_t node_limit = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 10000000ULL;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    vlek::init_distance_tables();
    vlek::init_move_tables();
    vlek::init_zobrist();

    std::string line;
    int positions = 0, checks = 0, failures = 0;
    std::uint64_t nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::getline(in, line)) {
        const auto semi = line.find(';');
        // Lines without ';' (blank or otherwise) are skipped; the FEN is the text before the first
        // ';'.
        if (semi == std::string::npos) continue;
        const std::string fen = line.substr(0, semi);
        int side = 0;
        // A refused FEN counts as a failure but not as a position.
        if (vlek::set_board_from_fen(fen.c_str(), side, 0, nullptr) != 0) {
            std::printf("refused: %s\n", fen.c_str());
            ++failures;
            continue;
        }
        ++positions;
        std::istringstream fields(line.substr(semi));
        std::string tag;
        std::uint64_t expected;
        int depth = 0;
        // Each field is a tag word followed by its expected count; depth counts the fields read,
        // so the n-th count is checked at depth n whatever the tag says.
        while (fields >> tag >> expected) {
            ++depth;
            // With the defaults, an expected depth-5 count of 12,000,000 ends that line after
            // depth 4.
            if (depth > max_depth || (depth > 4 && expected >= node_limit)) break;
            const std::uint64_t got = vlek::run_perft(depth, side);
            // Sums the leaves of every run for the summary.
            nodes += got;
            ++checks;
            if (got != expected) {
                ++failures;
                std::printf("FAIL %s depth %d: %llu, expected %llu\n", fen.c_str(), depth,
                            static_cast<unsigned long long>(got),
                            static_cast<unsigned long long>(expected));
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d positions, %d counts checked, %d failures, %llu leaves in %.2f s\n", positions,
                checks, failures, static_cast<unsigned long long>(nodes), seconds);
    // An empty or fully refused suite also exits with 1.
    return failures == 0 && positions > 0 ? 0 : 1;
}
