// Basic types of the engine's board: squares, piece codes, colours, the
// packed move word, move-list entries and the undo record.
#pragma once

#include <cstdint>

namespace vlek {

// Squares 0..63: a1 = 0, b1 = 1, ... h1 = 7, a2 = 8, ... h8 = 63.
constexpr int square_of(int file, int rank) {
    return rank * 8 + file;
}
constexpr int file_of(int square) {
    return square & 7;
}
constexpr int rank_of(int square) {
    return square >> 3;
}

constexpr int sq_a1 = 0, sq_b1 = 1, sq_c1 = 2, sq_d1 = 3, sq_e1 = 4, sq_f1 = 5, sq_g1 = 6,
              sq_h1 = 7;
constexpr int sq_a8 = 56, sq_b8 = 57, sq_c8 = 58, sq_d8 = 59, sq_e8 = 60, sq_f8 = 61, sq_g8 = 62,
              sq_h8 = 63;

// Piece codes.
constexpr int piece_none = 0, piece_pawn = 1, piece_knight = 2, piece_bishop = 3, piece_rook = 4,
              piece_queen = 5, piece_king = 6;

// Colours; `no_colour` marks an empty square in `board_color`.
constexpr int colour_white = 0, colour_black = 1, colour_none = 2;

// Bits of `castle_rights`.
constexpr int castle_white_long = 1, castle_white_short = 2, castle_black_long = 4,
              castle_black_short = 8;

// The move word (32 bits):
//   bits 0-5   from-square
//   bits 6-11  to-square
//   bits 12-14 promotion piece code (2 knight, 3 bishop, 4 rook, 5 queen), 0 otherwise
//   bit 15     set on every promotion the generators produce
//   bit 16     castling (the king's move e1g1, e1c1, e8g8, e8c8)
//   bit 17     en-passant capture
//   bit 21     capture (also on en-passant captures)
// 0 is the null move. The principal variation and the transposition table keep
// the low 16 bits, the book and learned-position files the low 15 bits.
using move_word = std::uint32_t;

constexpr move_word null_move = 0;
constexpr move_word move_promotion_flag = 1u << 15;
constexpr move_word move_castle_flag = 1u << 16;
constexpr move_word move_ep_flag = 1u << 17;
constexpr move_word move_capture_flag = 1u << 21;
constexpr move_word move_low12_mask = 0xFFF;
constexpr move_word move_low15_mask = 0x7FFF;
constexpr move_word move_low16_mask = 0xFFFF;

constexpr int move_from(move_word m) {
    return static_cast<int>(m & 63);
}
constexpr int move_to(move_word m) {
    return static_cast<int>((m >> 6) & 63);
}
constexpr int move_promotion(move_word m) {
    return static_cast<int>((m >> 12) & 7);
}
constexpr bool move_is_promotion(move_word m) {
    return (m & (7u << 12)) != 0;
}
constexpr bool move_is_castle(move_word m) {
    return (m & move_castle_flag) != 0;
}
constexpr bool move_is_ep(move_word m) {
    return (m & move_ep_flag) != 0;
}
constexpr bool move_is_capture(move_word m) {
    return (m & move_capture_flag) != 0;
}

// Builds a move word from its fields.
constexpr move_word make_move_word(int from, int to, move_word flags = 0) {
    return static_cast<move_word>(from) | (static_cast<move_word>(to) << 6) | flags;
}

// Builds a promotion move word (promotion bit 15 and the piece code).
constexpr move_word make_promotion_word(int from, int to, int piece, move_word flags = 0) {
    return make_move_word(from, to,
                          flags | move_promotion_flag | (static_cast<move_word>(piece) << 12));
}

// One entry of `move_stack`: the move and its ordering score (largest first).
struct move_entry {
    move_word move;
    std::int32_t score;
};
static_assert(sizeof(move_entry) == 8);

// One record of the undo stack, pushed by `do_move` for every half-move made.
// Fields 1 to 7 are written by `do_move`; `score`, `game_move` and `san`
// belong to the game record and keep whatever the slot held.
struct undo_record {
    std::uint32_t key_lo;                // 1. low half of `position_key` before the move
    std::uint32_t key_hi;                // 2. high half of `position_key` before the move
    std::int32_t castle_rights;          // 3. `castle_rights` before the move
    std::int32_t last_irreversible_ply;  // 4. before the move
    std::int32_t captured;               // 5. piece code on the to-square before the move (0 for
                                         //    quiet moves, castling and en-passant captures)
    std::int32_t ep_square;              // 6. `ep_square` before the move
    move_word move;                      // 7. the move
    std::int32_t score;      // 8. score of the move as played, 30001 = none (game record)
    std::int32_t game_move;  // 9. 1 when the record holds a recorded game move
    char san[12];            // 10. the move's text (game record), NUL-terminated
};
static_assert(sizeof(undo_record) == 48);

}  // namespace vlek
