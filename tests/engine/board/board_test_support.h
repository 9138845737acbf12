// Shared set-up of the board tests: the engine tables are built once, and
// the output of `print` is collected for inspection.
#pragma once

#include <string>

namespace vlek_test {

// Builds the engine's tables once and puts the initial position on the board.
void init_engine();

// Sets the position from a FEN (clearing the hash table); returns the side
// to move, or -1 when the FEN is refused.
int set_fen(const std::string& fen);

// Everything printed since the last call, then cleared.
std::string take_output();

}  // namespace vlek_test
