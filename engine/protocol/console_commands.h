// Console commands that show the position.
#pragma once

namespace vlek {

// Prints the board diagram at level 6 (the search's root position while a
// search runs), from White's side or, with reversed_display, from Black's.
void print_board();

}  // namespace vlek
