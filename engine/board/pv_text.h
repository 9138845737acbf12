// Text of a principal variation, continued from the transposition table.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/board/board_types.h"

namespace vlek {

// Line end markers inside a principal-variation line (arrays of low 16-bit
// move codes): continue from the hash table, continue from the tablebases,
// and the plain end.
constexpr std::uint16_t pv_continue_hash = 0xEFFF;
constexpr std::uint16_t pv_continue_tablebase = 0xDFFF;
constexpr std::uint16_t pv_end = 0xFFFF;
constexpr int pv_max_moves = 64;
// Size of a buffer that holds any principal-variation text.
constexpr int pv_text_size = 2048;

// Writes the text of the principal variation `line` (ended by a marker) into
// `buffer` (`pv_text_size` bytes, or null to only walk the line); a line
// ending in `pv_continue_hash` is continued from the table and written into
// `line` itself (64 entries). `result` receives the material balance at the
// end of the line. Returns `buffer`.
char* pv_to_text(std::uint16_t* line, char* buffer, int annotate, int& result);

// The tablebase probe and the largest piece count of the loaded tables, set
// by the tablebase glue when it loads tables (the board library does not
// link the search).
extern int (*pv_tablebase_probe)(int side, int* score);
extern int pv_tablebase_pieces;

// Continues a line that ends in the tablebases with their best moves for
// `side`: each move written through `write_move` ("!" when it was the only
// best one), the reason the line ends through `add`; the moves made are
// appended to `made` for the caller to take back. Only when the position
// is small enough for the tables. Returns the steps taken.
int annotate_pv_end(int side, const std::function<void(move_word, int, const char*)>& write_move,
                    const std::function<void(const char*)>& add, move_word* made, int* made_sides,
                    int& made_count, int made_max);

}  // namespace vlek
