// Console commands of the evaluation settings.
#pragma once

namespace vlek {

// Piece value sets by piece code (pawn .. king).
extern const int new_piece_values[8];
extern const int old_piece_values[8];

// pval <x>: positional weight factor, accepted from 0.25 to 2.0.
int cmd_pval(const char* arg);
// nval <n>: nonzero selects the "new" piece values, 0 the "old" ones.
int cmd_nval(const char* arg);
// Prints "score=%d" with the static evaluation for `side`; returns 0.
int print_static_score(int side);
// score: the static evaluation for the side to move.
int cmd_score(const char* arg);

}  // namespace vlek
