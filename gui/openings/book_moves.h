// The moves of a book record: its next_moves codes read against the move
// list of the record's position. Every reader of book moves (the browser,
// "Search position from book", engine play) goes through this one helper.
#pragma once

#include "chess/position.h"
#include "openings/book_record.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane::openings {

struct BookMove {
    int slot = 0;            // 1..8: the slot of next_moves
    std::uint8_t code = 0;   // the move-list index
    std::string move;        // long algebraic text
    bool operator==(const BookMove&) const = default;
};

// The moves of the codes for the side white on pos, in slot order. Codes
// that are empty (255 or 0), that name no entry of the move list, that name
// the dummy entry "*****", or whose move is not legal (is_legal_move) are
// dropped.
std::vector<BookMove> decode_book_moves(const chess::Position& pos, bool white,
                                        std::span<const std::uint8_t, next_moves_size> codes);

// Side to move of a record's ply: odd plies have White to move.
constexpr bool white_to_move_at_ply(int ply) { return (ply % 2) != 0; }

}  // namespace korvane::openings
