// King and pawn against king bitbase.
//
// 196,608 bits, one per normalised position, stored as 6,144 32-bit words
// (24,576 bytes; bit i is bit i % 32 of word i / 32). A bit is 1 when the
// position is won for the side of the pawn. Positions are normalised so
// that the pawn moves up the board and stands on files a..d; the bit index
// is 2 * ((K * 64 + D) * 24 + P) + m with K the pawn side's king square,
// D the defending king's square, P = 4 * (pawn rank - 1) + pawn file and
// m = 0 with the pawn's side to move, 1 with the defender to move.
#pragma once

#include <cstdint>

namespace vlek {

inline constexpr int kKpkPositions = 2 * 64 * 64 * 24;
inline constexpr int kKpkWords = kKpkPositions / 32;
static_assert(kKpkWords * 4 == 24576, "the KPK bitbase is 24,576 bytes");

// The bitbase words, filled by kpk_generate.
extern std::uint32_t kpk_bitbase[kKpkWords];

// Computes the bitbase by retrograde analysis (a fixed point over all
// positions); cheap enough to run at start-up.
void kpk_generate();

// Bit index of a normalised position (pawn on files a..d, ranks 2..7).
int kpk_index(int king, int defender, int pawn, int defender_to_move);

// Reads the bit of a normalised position.
bool kpk_probe_normalised(int king, int defender, int pawn, int defender_to_move);

// Reads the bit of a position with the pawn of either colour: normalises
// the squares first (ranks mirrored for a Black pawn, files mirrored for a
// pawn on files e..h).
bool kpk_probe(int pawn_side, int side_to_move, int king, int defender, int pawn);

}  // namespace vlek
