// Engine lines in short notation: a line of coordinate moves played on a
// copy of the position last given to the engine.
#pragma once

#include "chess/position.h"

#include <array>
#include <string>

namespace korvane::engineplay {

// The last engine line converted: element 0 the number of moves as text,
// elements 1.. the moves as long algebraic texts.
using EnginePv = std::array<std::string, 256>;

// Converts line (coordinate moves such as "e2e4 e7e8q", separated by single
// blanks) played from the position snapshot with mover to move (true =
// White), into the numbered short line with check and mate marks and, with
// use_figurines, figurines; it ends with a blank. Each move's long algebraic
// text goes to engine_pv(i + 1), and engine_pv(0) becomes the count once the
// whole line converted. A line that does not fit the position (a square off
// the board, an empty from-square or a piece of the other side, an empty
// move, more than 255 moves) gives "" and leaves engine_pv(0) as it was. The
// line is cut before "hashfull" and before "info" first.
std::string pv_to_san(const chess::Position& snapshot, bool mover, std::string line,
                      EnginePv& engine_pv, bool use_figurines);

}  // namespace korvane::engineplay
