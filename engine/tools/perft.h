// Perft: counts the legal move sequences of the current position depth by
// depth, a check of move generation and of making and taking back moves.
#pragma once

#include <cstdint>

namespace vlek {

constexpr int perft_max_depth = 63;

// Positions counted per remaining depth: [0] the leaves of the last run.
extern std::uint64_t perft_counts[perft_max_depth + 1];

// Counts from the current position with `side` to move, `depth` plies deep,
// into `perft_counts` (the caller clears them); the position is unchanged after.
void perft(int depth, int ply, int side);

// Runs perft for `depth` (1..63) plies with `side` to move: clears the
// counts, chooses the check test and returns the number of leaves.
std::uint64_t run_perft(int depth, int side);

// The `perftest` command: depth from the argument (1..63, default 1), then
// prints the count of each depth and the time used at level 8. Returns 0.
int cmd_perftest(const char* argument);

}  // namespace vlek
