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

// Pawns coded in one pawn_map byte: entry b = c(b mod 16) + c(b / 16), where
// a nibble holds two squares and c counts its pawn codes (00 Black, 10
// White; 01 is a square without a pawn, 11 never occurs and counts 0).
inline constexpr std::array<std::int32_t, 256> pawn_count_table = [] {
    constexpr auto nibble = [](int n) {
        switch (n) {
        case 0: case 2: case 8: case 10: return 2;
        case 1: case 4: case 6: case 9: return 1;
        default: return 0;
        }
    };
    std::array<std::int32_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = nibble(b % 16) + nibble(b / 16);
    return table;
}();

// Number of pawns of a key: the pawn counts of its 12 pawn_map bytes.
int key_pawn_count(const CbkEntry& e);

// Book order of two keys: -1 when a comes before b, 1 when after, 0 when the
// keys are equal. More pawns come first; then the pawn maps byte by byte,
// the larger byte first; then the piece squares byte by byte, the smaller
// first. The ply field is not compared.
int compare_position_keys(const CbkEntry& a, const CbkEntry& b);
// The same over the pawns only (pawn count, then pawn map): 0 when the two
// pawn maps are equal, whatever the pieces.
int compare_pawn_keys(const CbkEntry& a, const CbkEntry& b);

// Fills the key fields of g.current_cbk_entry from the level g.board_level.
void make_position_key(GameState& g);
// Sets the 64 playing squares of the current level from the key fields, and
// current_ply and level_ply from the entry's ply field. A key holds no
// en-passant state: the level's ep_file, both dummy-entry markers and
// ep_capture_open are cleared.
void read_position_key(GameState& g);

}  // namespace korvane::chess
