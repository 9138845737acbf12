// Retrograde generation and probing of the KPK bitbase.
//
// The analysis runs with the pawn moving up the board: a pawn move to the
// last rank wins unless the defending king stands next to the new queen
// and the pawn side's king does not (only queen promotions count and
// stalemate after promotion is not looked at); with the pawn side to move
// a position is won when some legal move wins or reaches a won position;
// with the defender to move it is won when the defender has a legal move,
// none of its legal moves captures the pawn and every one reaches a won
// position. Afterwards positions with the defender to move and in check
// from the pawn, and impossible positions, are stored as 0.
#include "engine/eval/kpk_bitbase.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <vector>

namespace vlek {

std::uint32_t kpk_bitbase[kKpkWords];

namespace {

int kfile(int sq) {
    return sq & 7;
}

int krank(int sq) {
    return sq >> 3;
}

int distance(int a, int b) {
    return std::max(std::abs(kfile(a) - kfile(b)), std::abs(krank(a) - krank(b)));
}

// True when a pawn moving up on pawn_sq attacks sq.
bool pawn_attacks(int pawn_sq, int sq) {
    return krank(sq) == krank(pawn_sq) + 1 && std::abs(kfile(sq) - kfile(pawn_sq)) == 1;
}

// The pawn square of a pawn index (0..23).
int pawn_square_of(int p) {
    return (p / 4 + 1) * 8 + p % 4;
}

int pawn_index_of(int sq) {
    return 4 * (krank(sq) - 1) + kfile(sq);
}

// King steps from a square, written to out; returns their number.
int king_steps(int sq, int out[8]) {
    int n = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) {
                continue;
            }
            const int f = kfile(sq) + df;
            const int r = krank(sq) + dr;
            if (f >= 0 && f < 8 && r >= 0 && r < 8) {
                out[n++] = r * 8 + f;
            }
        }
    }
    return n;
}

// A position that cannot arise: kings touching or equal, a king on the
// pawn's square, or the defender in check with the pawn side to move.
bool impossible(int k, int d, int pawn, int m) {
    if (distance(k, d) <= 1 || k == pawn || d == pawn) {
        return true;
    }
    return m == 0 && pawn_attacks(pawn, d);
}

// Result of a promotion on square q: won unless the defending king stands
// next to the queen and the pawn side's king does not.
bool promotion_wins(int k, int d, int q) {
    return !(distance(d, q) == 1 && distance(k, q) != 1);
}

// Result of the pawn side to move, reading the current table.
bool attacker_wins(const std::vector<std::uint8_t>& won, int k, int d, int pawn) {
    int steps[8];
    const int n = king_steps(k, steps);
    for (int i = 0; i < n; ++i) {
        const int t = steps[i];
        if (t == pawn || distance(t, d) <= 1) {
            continue;
        }
        if (won[static_cast<std::size_t>(kpk_index(t, d, pawn, 1))]) {
            return true;
        }
    }
    const int one = pawn + 8;
    if (one != k && one != d) {
        if (krank(one) == 7) {
            if (promotion_wins(k, d, one)) {
                return true;
            }
        } else {
            if (won[static_cast<std::size_t>(kpk_index(k, d, one, 1))]) {
                return true;
            }
            const int two = pawn + 16;
            if (krank(pawn) == 1 && two != k && two != d &&
                won[static_cast<std::size_t>(kpk_index(k, d, two, 1))]) {
                return true;
            }
        }
    }
    return false;
}

// Result of the defender to move, reading the current table.
bool defender_loses(const std::vector<std::uint8_t>& won, int k, int d, int pawn) {
    int steps[8];
    const int n = king_steps(d, steps);
    int legal = 0;
    for (int i = 0; i < n; ++i) {
        const int t = steps[i];
        if (distance(t, k) <= 1) {
            continue;
        }
        if (t == pawn) {
            return false;  // takes the undefended pawn
        }
        if (pawn_attacks(pawn, t)) {
            continue;
        }
        ++legal;
        if (!won[static_cast<std::size_t>(kpk_index(k, t, pawn, 0))]) {
            return false;
        }
    }
    return legal > 0;
}

}  // namespace

int kpk_index(int king, int defender, int pawn, int defender_to_move) {
    assert(kfile(pawn) < 4 && krank(pawn) >= 1 && krank(pawn) <= 6);
    return 2 * ((king * 64 + defender) * 24 + pawn_index_of(pawn)) + defender_to_move;
}

// Iterates the retrograde rules to their fixed point and packs the bits.
void kpk_generate() {
    std::vector<std::uint8_t> won(kKpkPositions, 0);
    // A pawn move leads to a higher pawn index, so the pawn squares are
    // solved from the most advanced down, each to its own fixed point over
    // the king moves.
    for (int p = 23; p >= 0; --p) {
        const int pawn = pawn_square_of(p);
        bool changed = true;
        while (changed) {
            changed = false;
            for (int k = 0; k < 64; ++k) {
                for (int d = 0; d < 64; ++d) {
                    for (int m = 0; m < 2; ++m) {
                        const auto idx = static_cast<std::size_t>(kpk_index(k, d, pawn, m));
                        if (won[idx] || impossible(k, d, pawn, m)) {
                            continue;
                        }
                        const bool w = m == 0 ? attacker_wins(won, k, d, pawn)
                                              : defender_loses(won, k, d, pawn);
                        if (w) {
                            won[idx] = 1;
                            changed = true;
                        }
                    }
                }
            }
        }
    }
    std::fill(std::begin(kpk_bitbase), std::end(kpk_bitbase), 0U);
    for (int p = 0; p < 24; ++p) {
        const int pawn = pawn_square_of(p);
        for (int k = 0; k < 64; ++k) {
            for (int d = 0; d < 64; ++d) {
                for (int m = 0; m < 2; ++m) {
                    const int idx = kpk_index(k, d, pawn, m);
                    bool w = won[static_cast<std::size_t>(idx)] != 0;
                    if (m == 1 && pawn_attacks(pawn, d)) {
                        w = false;
                    }
                    if (w) {
                        kpk_bitbase[idx / 32] |= 1U << (idx % 32);
                    }
                }
            }
        }
    }
}

bool kpk_probe_normalised(int king, int defender, int pawn, int defender_to_move) {
    const int idx = kpk_index(king, defender, pawn, defender_to_move);
    return ((kpk_bitbase[idx / 32] >> (idx % 32)) & 1U) != 0;
}

bool kpk_probe(int pawn_side, int side_to_move, int king, int defender, int pawn) {
    if (pawn_side == 1) {
        king ^= 56;
        defender ^= 56;
        pawn ^= 56;
    }
    if (kfile(pawn) >= 4) {
        king ^= 7;
        defender ^= 7;
        pawn ^= 7;
    }
    return kpk_probe_normalised(king, defender, pawn, side_to_move == pawn_side ? 0 : 1);
}

}  // namespace vlek
