// The fields of an opening-book record beside its key, the ECO value of a
// record and the binary search of the book builder's in-memory table.
//
// cbk_record, 56 bytes, little-endian (the key fields live in CbkEntry):
//   offset  0  signed 32  first_game  game of the source database that reached
//                                     the position first (1 = first)
//   offset  4  signed 32  parent      record one half-move earlier in that
//                                     game; 0 = none (the initial position)
//   offset  8  signed 32  parent2     the last other predecessor met; 0 = none
//   offset 12  signed 16  ply         half-moves played minus one (-1 = start)
//   offset 14  signed 16  eco         eco_number + 512 * eco_subcode - 32768;
//                                     -32768 (and 0) = no ECO code
//   offset 16  signed 16  games       main lines through the position, <= 32767
//   offset 18  12 bytes   pawn_map
//   offset 30  18 bytes   piece_squares
//   offset 48   8 bytes   next_moves  move-list codes, most played first,
//                                     255 = empty slot
#pragma once

#include "chess/position_key.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace korvane::openings {

using chess::CbkEntry;

inline constexpr std::size_t book_record_size = CbkEntry::record_size;
inline constexpr std::size_t first_game_offset = 0;
inline constexpr std::size_t parent_offset = 4;
inline constexpr std::size_t parent2_offset = 8;
inline constexpr std::size_t ply_offset = CbkEntry::key_ply_offset;
inline constexpr std::size_t eco_offset = 14;
inline constexpr std::size_t games_offset = 16;
inline constexpr std::size_t next_moves_offset = 48;
inline constexpr std::size_t next_moves_size = 8;
static_assert(ply_offset == 12 && next_moves_offset == CbkEntry::piece_squares_offset + CbkEntry::piece_squares_size);
static_assert(next_moves_offset + next_moves_size == book_record_size);

// The eco field of a record without ECO code, and the most a games count holds.
inline constexpr std::int16_t no_eco = -32768;
inline constexpr std::int16_t games_max = 32767;
inline constexpr std::uint8_t empty_move_slot = 255;
inline constexpr int eco_subcode_factor = 512;

std::int32_t first_game(const CbkEntry& e);
std::int32_t parent(const CbkEntry& e);
std::int32_t parent2(const CbkEntry& e);
std::int16_t record_ply(const CbkEntry& e);
std::int16_t eco_field(const CbkEntry& e);
std::int16_t games(const CbkEntry& e);
void set_first_game(CbkEntry& e, std::int32_t value);
void set_parent(CbkEntry& e, std::int32_t value);
void set_parent2(CbkEntry& e, std::int32_t value);
void set_record_ply(CbkEntry& e, std::int16_t value);
void set_eco_field(CbkEntry& e, std::int16_t value);
void set_games(CbkEntry& e, std::int16_t value);
// next_moves slots 1..8 (index 0 is slot 1).
std::span<std::uint8_t, next_moves_size> next_moves(CbkEntry& e);
std::span<const std::uint8_t, next_moves_size> next_moves(const CbkEntry& e);

// The eco field of an ECO number (0 none, 1..500) and sub-code.
std::int16_t eco_field_value(int eco_number, int subcode);
// ECO number (u mod 512) and sub-code (u / 512) of an eco field, u = e + 32768;
// both 0 for -32768 and 0.
int eco_number_of(std::int16_t eco);
int eco_subcode_of(std::int16_t eco);
// ECO text of an eco field: "" for -32768 and 0 and for an ECO number part of
// 0 or above 500; else "A00".."E99", followed by "/" and two digits when the
// sub-code is above 0 (B22/07).
std::string book_eco_text(std::int16_t eco);

// Binary search of the builder's table: entries (index 0 unused) listed in
// book order by order[1..count]. True with index = the position in order of
// the entry whose key equals key; else false with index = the position where
// the key must be inserted (1..count + 1).
bool find_book_position(std::span<const CbkEntry> entries, std::span<const std::int32_t> order, std::int32_t count,
                        const CbkEntry& key, std::int32_t& index);

}  // namespace korvane::openings
