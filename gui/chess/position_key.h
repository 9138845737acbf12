// The position key: pawn map, piece squares and a signed ply counter, the key
// of the opening-book records and of the position searches.
#pragma once

#include "chess/chess_types.h"

#include <array>
#include <cstdint>
#include <span>

namespace korvane::chess {

struct GameState;

// One opening-book record, 56 bytes as stored in a ".cbk" file. The chess
// core uses only the key fields; the book code owns the rest.
//   offset  0..11  book data (owned by the openings code)
//   offset 12..13  key_ply: 16-bit signed little-endian ply, positive when
//                  White is to move
//   offset 14..17  book data
//   offset 18..29  pawn_map: two bits per square of ranks 2 to 7
//   offset 30..47  piece_squares: one square byte per piece slot, 0 = empty
//   offset 48..55  book data
struct CbkEntry {
    static constexpr std::size_t record_size = 56;
    static constexpr std::size_t key_ply_offset = 12;
    static constexpr std::size_t pawn_map_offset = 18;
    static constexpr std::size_t pawn_map_size = 12;
    static constexpr std::size_t piece_squares_offset = 30;
    static constexpr std::size_t piece_squares_size = 18;

    std::array<std::uint8_t, record_size> bytes{};

    std::int16_t key_ply() const;
    void set_key_ply(std::int16_t ply);
    // pawn_map bytes 1..12 as a span (index 0 is byte 1).
    std::span<std::uint8_t, pawn_map_size> pawn_map()
    {
        return std::span<std::uint8_t, pawn_map_size>(bytes.data() + pawn_map_offset, pawn_map_size);
    }
    std::span<const std::uint8_t, pawn_map_size> pawn_map() const
    {
        return std::span<const std::uint8_t, pawn_map_size>(bytes.data() + pawn_map_offset, pawn_map_size);
    }
    // piece_squares slots 1..18 as a span (index 0 is slot 1).
    std::span<std::uint8_t, piece_squares_size> piece_squares()
    {
        return std::span<std::uint8_t, piece_squares_size>(bytes.data() + piece_squares_offset,
                                                           piece_squares_size);
    }
    std::span<const std::uint8_t, piece_squares_size> piece_squares() const
    {
        return std::span<const std::uint8_t, piece_squares_size>(bytes.data() + piece_squares_offset,
                                                                 piece_squares_size);
    }
};
static_assert(sizeof(CbkEntry) == CbkEntry::record_size);
static_assert(CbkEntry::pawn_map_offset + CbkEntry::pawn_map_size == CbkEntry::piece_squares_offset);

// Fills the key fields of g.current_cbk_entry from the level g.board_level.
void make_position_key(GameState& g);
// Sets the 64 playing squares of the current level from the key fields, and
// current_ply and level_ply from the entry's ply field.
void read_position_key(GameState& g);

}  // namespace korvane::chess
