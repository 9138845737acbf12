// Zobrist key terms of the engine and the fixed-seed generator that fills them.
// The table must come out bit for bit the same on every run: the ECO table and
// the book files hold keys made from it.
#pragma once

#include <cstdint>

namespace vlek {

// 1024 keys indexed by (colour * 8 + kind) * 64 + square. Used entries:
// piece terms (colour 0/1, kind 1..6), the en-passant term of `ep_square` e at
// 449 + e (448 = no en-passant square), the castling term of rights r at 960 + r.
// Each key's low half is `key_lo`'s part, the high half `key_hi`'s.
constexpr int zobrist_size = 1024;
constexpr int zobrist_ep_base = 449;
constexpr int zobrist_castle_base = 960;

struct Zobrist {
    std::uint64_t zobrist_table[zobrist_size];
    std::uint32_t random_z;  // multiply-with-carry state
    std::uint32_t random_w;
};

extern Zobrist zobrist;

// Piece term of a man of `colour` and `kind` on `square`.
inline std::uint64_t zobrist_piece(int colour, int kind, int square) {
    return zobrist.zobrist_table[((colour * 8 + kind) << 6) + square];
}

// En-passant term of an `ep_square` value (-1 .. 63).
inline std::uint64_t zobrist_ep(int ep_square) {
    return zobrist.zobrist_table[zobrist_ep_base + ep_square];
}

// Castling term of a `castle_rights` value (0 .. 15).
inline std::uint64_t zobrist_castle(int rights) {
    return zobrist.zobrist_table[zobrist_castle_base + rights];
}

// Next value of the multiply-with-carry generator (two 16-bit lags).
std::uint32_t random32();

// Resets the generator and fills `zobrist_table`, low half then high half of
// each entry in index order.
void init_zobrist();

}  // namespace vlek
