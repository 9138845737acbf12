// Piece evaluators and king safety.
#include "engine/eval/piece_eval.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "engine/eval/eval_board.h"
#include "engine/eval/eval_constants.h"
#include "engine/eval/eval_tables.h"
#include "engine/eval/evaluate.h"

namespace vlek {

namespace {

bool is_enemy(int side, int sq) {
    return board.board_color[sq] == opponent(side);
}

bool is_own(int side, int sq) {
    return board.board_color[sq] == side;
}

// Outpost term of a knight (safe_defended 3, safe 1) or bishop (2, 1):
// nothing when the square has no outpost value; 2 when defended but unsafe.
int outpost_term(int side, int sq, int safe_defended_factor) {
    const int o = outpost[side][sq];
    if (o == 0) {
        return 0;
    }
    const EvalState& e = eval_state;
    const bool safe = (e.pawn_bits[opponent(side)] & attack_span_mask[side][sq]) == 0;
    const bool defended = (e.pawn_bits[side] & defender_mask[side][sq]) != 0;
    if (safe && defended) {
        return safe_defended_factor * o;
    }
    if (safe) {
        return o;
    }
    return defended ? 2 : 0;
}

// Rank of a square seen from `side`.
bool on_back_rank(int side, int sq) {
    return rel_rank(side, sq) == 0;
}

// The four file terms of a rook or queen on `sq` by the file distance fd.
int file_terms(int side, int sq, int fd, const int* half_open, const int* open,
               const int* enemy_absent, const int* both_present) {
    const int f = file_of(sq);
    const bool own_pawns = board.pawns_on_file[side][f] != 0;
    const bool enemy_pawns = board.pawns_on_file[opponent(side)][f] != 0;
    if (!own_pawns) {
        return half_open[fd] + (enemy_pawns ? 0 : open[fd]);
    }
    return enemy_pawns ? both_present[fd] : enemy_absent[fd];
}

// One entry of the pawn-shield table: a pawn square (White's view), its
// weight w1..w4 and the squares on which an own rook is trapped.
struct ShieldEntry {
    int pawn;
    int weight;
    int trap1;  // -1 none
    int trap2;  // -1 none
};

// One shield file: up to two entries, tried in order.
struct ShieldFile {
    int count;
    ShieldEntry entries[2];
};

struct ShieldRow {
    int king;
    ShieldFile files[3];
};

constexpr int a1 = 0, b1 = 1, c1 = 2, f1 = 5, g1 = 6, h1 = 7;
constexpr int a2 = 8, b2 = 9, c2 = 10, f2 = 13, g2 = 14, h2 = 15;
constexpr int a3 = 16, b3 = 17, c3 = 18, f3 = 21, g3 = 22, h3 = 23;

// The pawn shield by the king's square, White's view.
constexpr ShieldRow shield_rows[] = {
    {a1,
     {{2, {{c2, 3, -1, -1}, {c3, 3, -1, -1}}},
      {2, {{b2, 2, -1, -1}, {b3, 3, -1, -1}}},
      {2, {{a2, 2, -1, -1}, {a3, 3, -1, -1}}}}},
    {b1,
     {{2, {{c2, 1, -1, -1}, {c3, 3, -1, -1}}},
      {2, {{b2, 2, -1, -1}, {b3, 3, -1, -1}}},
      {2, {{a2, 2, a1, -1}, {a3, 3, a1, a2}}}}},
    {c1,
     {{2, {{c2, 2, -1, -1}, {c3, 3, -1, -1}}},
      {2, {{b2, 2, b1, -1}, {b3, 2, b1, b2}}},
      {2, {{a2, 3, a1, -1}, {a3, 3, a1, a2}}}}},
    {f1,
     {{2, {{f2, 2, -1, -1}, {f3, 3, -1, -1}}},
      {2, {{g2, 2, g1, -1}, {g3, 2, g1, g2}}},
      {2, {{h2, 3, h1, -1}, {h3, 3, h1, h2}}}}},
    {g1,
     {{2, {{f2, 1, -1, -1}, {f3, 3, -1, -1}}},
      {2, {{g2, 2, -1, -1}, {g3, 3, -1, -1}}},
      {2, {{h2, 2, h1, -1}, {h3, 3, h1, h2}}}}},
    {h1,
     {{2, {{f2, 3, -1, -1}, {f3, 3, -1, -1}}},
      {2, {{g2, 2, -1, -1}, {g3, 3, -1, -1}}},
      {2, {{h2, 2, -1, -1}, {h3, 3, -1, -1}}}}},
    {a2,
     {{2, {{c2, 3, -1, -1}, {c3, 3, -1, -1}}},
      {2, {{b2, 2, -1, -1}, {b3, 2, -1, -1}}},
      {1, {{a3, 2, -1, -1}, {}}}}},
    {b2,
     {{2, {{c2, 1, -1, -1}, {c3, 1, -1, -1}}},
      {1, {{b3, 2, -1, -1}, {}}},
      {2, {{a2, 3, -1, -1}, {a3, 3, -1, -1}}}}},
    {c2,
     {{1, {{c3, 2, -1, -1}, {}}},
      {2, {{b2, 2, -1, -1}, {b3, 2, -1, -1}}},
      {2, {{a2, 3, -1, -1}, {a3, 3, -1, -1}}}}},
    {f2,
     {{1, {{f3, 2, -1, -1}, {}}},
      {2, {{g2, 2, -1, -1}, {g3, 2, -1, -1}}},
      {2, {{h2, 3, -1, -1}, {h3, 3, -1, -1}}}}},
    {g2,
     {{2, {{f2, 1, -1, -1}, {f3, 1, -1, -1}}},
      {1, {{g3, 2, -1, -1}, {}}},
      {2, {{h2, 3, -1, -1}, {h3, 3, -1, -1}}}}},
    {h2,
     {{2, {{f2, 3, -1, -1}, {f3, 3, -1, -1}}},
      {2, {{g2, 2, -1, -1}, {g3, 2, -1, -1}}},
      {1, {{h3, 2, -1, -1}, {}}}}},
    {a3,
     {{2, {{c2, 3, -1, -1}, {c3, 3, -1, -1}}},
      {2, {{b2, 3, -1, -1}, {b3, 3, -1, -1}}},
      {1, {{a2, 3, -1, -1}, {}}}}},
    {b3,
     {{2, {{c2, 3, -1, -1}, {c3, 2, -1, -1}}},
      {1, {{b2, 3, -1, -1}, {}}},
      {2, {{a2, 3, -1, -1}, {a3, 3, -1, -1}}}}},
    {g3,
     {{2, {{f2, 3, -1, -1}, {f3, 2, -1, -1}}},
      {1, {{g2, 3, -1, -1}, {}}},
      {2, {{h2, 3, -1, -1}, {h3, 3, -1, -1}}}}},
    {h3,
     {{2, {{f2, 3, -1, -1}, {f3, 3, -1, -1}}},
      {2, {{g2, 3, -1, -1}, {g3, 3, -1, -1}}},
      {1, {{h2, 3, -1, -1}, {}}}}},
};

// A White-view square as seen by `side` (Black: ranks mirrored).
int view(int side, int sq) {
    return side == 0 ? sq : (sq ^ 56);
}

bool own_piece_on(int side, int white_view_sq, int code) {
    const int sq = view(side, white_view_sq);
    return board.board_color[sq] == side && board.board_piece[sq] == code;
}

// Index into `shield_rows` by the king's square (White's view), -1 for none.
constexpr std::array<std::int8_t, 64> shield_row_index = [] {
    std::array<std::int8_t, 64> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(shield_rows); ++i) {
        index[static_cast<std::size_t>(shield_rows[i].king)] = static_cast<std::int8_t>(i);
    }
    return index;
}();

// Pawn shield and rook traps for the king of `side` on `sq`.
int pawn_shield(int side, int sq, int p) {
    const int white_sq = view(side, sq);
    const int row_index = shield_row_index[static_cast<std::size_t>(white_sq)];
    if (row_index >= 0) {
        const ShieldRow& row = shield_rows[row_index];
        int s = 0;
        for (const ShieldFile& file : row.files) {
            int weight = 4;
            int trap = 0;
            for (int i = 0; i < file.count; ++i) {
                const ShieldEntry& entry = file.entries[i];
                if (own_piece_on(side, entry.pawn, piece_pawn)) {
                    weight = entry.weight;
                    if ((entry.trap1 >= 0 && own_piece_on(side, entry.trap1, piece_rook)) ||
                        (entry.trap2 >= 0 && own_piece_on(side, entry.trap2, piece_rook))) {
                        trap = kRookTrap;
                    }
                    break;
                }
            }
            s += shield_weight[weight][p] + trap;
        }
        return s;
    }
    return 0;
}

// The files next to the king, with their pair number, by the king's file.
struct KingFiles {
    int count;
    int file[3];
    int pair[3];
};

const KingFiles king_files[8] = {
    {3, {0, 1, 2}, {1, 2, 2}},  // a
    {3, {0, 1, 2}, {2, 1, 3}},  // b
    {3, {0, 1, 2}, {2, 2, 1}},  // c
    {2, {2, 3, 0}, {2, 2, 0}},  // d
    {2, {4, 5, 0}, {2, 2, 0}},  // e
    {3, {5, 6, 7}, {1, 2, 2}},  // f
    {3, {5, 6, 7}, {2, 1, 2}},  // g
    {3, {5, 6, 7}, {3, 2, 1}},  // h
};

// Open files near the king.
int open_files_near_king(int side, int sq, int p) {
    const KingFiles& k = king_files[file_of(sq)];
    int s = 0;
    for (int i = 0; i < k.count; ++i) {
        const int f = k.file[i];
        if (board.pawns_on_file[side][f] == 0) {
            s += king_file_own_missing[k.pair[i]][p];
        }
        if (board.pawns_on_file[opponent(side)][f] == 0) {
            s += king_file_enemy_missing[k.pair[i]][p];
        }
    }
    return s;
}

// Enemy pieces lodged in front of the castled king (only while the enemy
// has a queen, i.e. odd material).
int lodged_pieces(int side, int sq) {
    const int opp = opponent(side);
    if ((board.material[opp] & 1) == 0) {
        return 0;
    }
    int first = -1;
    int second = -1;
    if ((king_side_zone[side] & sq_bit(sq)) != 0) {
        first = view(side, f3);
        second = view(side, h3);
    } else if ((queen_side_zone[side] & sq_bit(sq)) != 0) {
        first = view(side, c3);
        second = view(side, a3);
    } else {
        return 0;
    }
    if (is_enemy(side, first)) {
        const int w = lodged_first[board.board_piece[first]];
        int s = -w;
        if (w != 0) {
            const EvalState& e = eval_state;
            const bool covered =
                e.bishop_count[side] >= 2 ||
                (e.bishop_count[side] == 1 && sq_colour(e.bishop_square[side]) == sq_colour(first));
            if (!covered) {
                s += kLodgedNoBishopCover;
            }
        }
        return s;
    }
    if (is_enemy(side, second)) {
        return -lodged_second[board.board_piece[second]];
    }
    return 0;
}

}  // namespace

// Knight: square table, nearness to the enemy king, unmoved, outpost.
int eval_knight(int side, int sq) {
    EvalState& e = eval_state;
    int s = pst[side][piece_knight][sq];
    ++e.knight_count[side];
    if (board.moved_count[sq] == 0) {
        s += kUnmovedPenalty;
    }
    if (king_dist(sq, king_square(opponent(side))) < 4) {
        s += kKnightNearKing;
    }
    return s + outpost_term(side, sq, 3);
}

// Bishop: square table, phase bonus, pair, unmoved, mobility, trapped
// bishop on a7/h7 (a2/h2), outpost.
int eval_bishop(int side, int sq) {
    EvalState& e = eval_state;
    const int p = e.eval_phase;
    int s = pst[side][piece_bishop][sq] + bishop_bonus[p];
    e.bishop_square[side] = sq;
    if (++e.bishop_count[side] == 2) {
        s += bishop_pair_bonus[p];
    }
    if (board.moved_count[sq] == 0) {
        s += kUnmovedPenalty;
    }
    s += eval_slider_mobility(side, sq, piece_bishop, bishop_mobility);
    const int opp = opponent(side);
    auto enemy_pawn = [&](int white_view_sq) {
        const int t = view(side, white_view_sq);
        return board.board_color[t] == opp && board.board_piece[t] == piece_pawn;
    };
    const int white_sq = view(side, sq);
    constexpr int a7 = 48, h7 = 55, b6 = 41, b7 = 49, g6 = 46, g7 = 54;
    if (white_sq == a7 || white_sq == h7) {
        const int hard = white_sq == a7 ? b6 : g6;
        const int soft = white_sq == a7 ? b7 : g7;
        if (enemy_pawn(hard)) {
            s += kTrappedBishopHard;
        } else if (enemy_pawn(soft)) {
            s += kTrappedBishopSoft;
        }
    }
    return s + outpost_term(side, sq, 2);
}

namespace {

// What the rays of a slider add up to.
struct SliderRays {
    int m = 0;    // empty squares before the first blocker
    int x = 0;    // empty squares behind it
    int sum = 0;  // king-zone, pin, discovery, battery and x-ray terms
};

// One ray of a bishop or rook (`Kind`) on `sq` in direction `Dir`.
template <int Kind, int Dir>
inline void slider_ray(SliderRays& r, int side, int sq, int enemy_king, std::uint64_t king_zone,
                       std::uint64_t occupied, int k1, int k2) {
    const std::uint64_t ray = move_tables.ray_beyond[Dir][sq];
    const std::uint64_t blockers = ray & occupied;
    if (blockers == 0) {
        r.m += move_tables.ray_length[Dir][sq];
        r.sum += k1 * count_few(ray & king_zone);
        return;
    }
    // The blocker and the empty squares before it.
    const int blocker = nearest_on_ray(Dir, blockers);
    const std::uint64_t beyond = move_tables.ray_beyond[Dir][blocker];
    r.m += king_dist(sq, blocker) - 1;
    r.sum += k1 * count_few((ray ^ beyond) & king_zone);  // the blocker included
    const int blocker_code = board.board_piece[blocker];
    if (blocker_code == piece_pawn || blocker_code == piece_king || beyond == 0) return;
    const bool blocker_own = is_own(side, blocker);
    if (Kind == piece_rook && blocker_own &&
        (blocker_code == piece_rook || blocker_code == piece_queen)) {
        if (file_of(blocker) == file_of(sq) ||
            (rank_of(blocker) == rank_of(sq) && rank_dist(blocker, enemy_king) < 2)) {
            r.sum += blocker_code == piece_rook ? kRookBatteryRook : kRookBatteryQueen;
        }
    }
    // X-ray behind the blocker.
    const std::uint64_t behind = beyond & occupied;
    if (behind == 0) {
        r.x += move_tables.ray_length[Dir][blocker];
        r.sum += k2 * count_few(beyond & king_zone);
        return;
    }
    const int u = nearest_on_ray(Dir, behind);
    r.x += king_dist(blocker, u) - 1;
    // The empty squares between blocker and u, and u itself.
    r.sum += k2 * count_few((beyond ^ move_tables.ray_beyond[Dir][u]) & king_zone);
    const int code = board.board_piece[u];
    if (is_enemy(side, u)) {
        if (code > Kind) {
            if (!blocker_own && blocker_code != Kind) {
                r.sum += code == piece_king ? kPinOnKing : kPinOnPiece;
            } else if (blocker_own) {
                r.sum += code == piece_king ? kDiscoveryOnKing : kDiscoveryOnPiece;
            }
        } else if (code != piece_pawn) {
            r.sum += kXrayLesserPiece;
        }
    } else if (Kind == piece_rook && file_of(u) == file_of(sq)) {
        if (code == piece_rook) {
            r.sum += kRookXrayOwnRook;
        } else if (code == piece_queen) {
            r.sum += kRookXrayOwnQueen;
        }
    }
}

template <int Kind, int... Dirs>
inline SliderRays slider_rays(int side, int sq, int enemy_king, std::uint64_t king_zone,
                              std::uint64_t occupied, int k1, int k2) {
    SliderRays r;
    (slider_ray<Kind, Dirs>(r, side, sq, enemy_king, king_zone, occupied, k1, k2), ...);
    return r;
}

}  // namespace

// Mobility of a bishop or rook along its four rays, with x-ray beyond the
// first blocker: empty squares up to the blocker count fully, empty squares
// behind it half; squares at king distance below 2 from the enemy king add
// the phase's king terms; the first man behind a blocker other than a pawn
// or king adds the pin, discovery and x-ray terms. Each ray is read from
// the occupied squares instead of walking it square by square.
int eval_slider_mobility(int side, int sq, int kind, const int* mobility_table) {
    const int p = eval_state.eval_phase;
    const int k1 = slider_king_direct[p];
    const int k2 = slider_king_xray[p];
    const int enemy_king = king_square(opponent(side));
    // Squares at king distance below 2 from the enemy king: the king's square and its steps.
    const std::uint64_t king_zone =
        move_tables.attack_mask[piece_king][enemy_king] | move_tables.square_bit[enemy_king];
    const std::uint64_t occupied = board.occupied[0] | board.occupied[1];
    const SliderRays r =
        kind == piece_rook
            ? slider_rays<piece_rook, dir_north, dir_east, dir_south, dir_west>(
                  side, sq, enemy_king, king_zone, occupied, k1, k2)
            : slider_rays<piece_bishop, dir_north_east, dir_north_west, dir_south_west,
                          dir_south_east>(side, sq, enemy_king, king_zone, occupied, k1, k2);
    return mobility_table[r.m + r.x / 2] + r.sum;
}

// Rook: square table, phase bonus, mobility (phases below 9), seventh rank,
// distance to the enemy king and the file terms.
int eval_rook(int side, int sq) {
    EvalState& e = eval_state;
    const int p = e.eval_phase;
    e.rook_bits[side] |= sq_bit(sq);
    int s = pst[side][piece_rook][sq] + rook_bonus[p];
    if (p < 9) {
        s += eval_slider_mobility(side, sq, piece_rook, rook_mobility);
    }
    const int enemy_king = king_square(opponent(side));
    if (on_back_rank(opponent(side), enemy_king)) {
        if (rel_rank(side, sq) == 6) {
            s += kRookSeventh;
        } else if (rel_rank(side, sq) == 7) {
            s += kRookEighth;
        }
    }
    const int fd = file_dist(sq, enemy_king);
    s += rook_rank_distance[rank_dist(sq, enemy_king)];
    s += file_terms(side, sq, fd, rook_half_open, rook_open, rook_enemy_absent, rook_both_present);
    return s;
}

// Queen: square table; beyond phase 0 the seventh rank, distances to the
// enemy king and the file terms.
int eval_queen(int side, int sq) {
    const int p = eval_state.eval_phase;
    int s = pst[side][piece_queen][sq];
    if (p == 0) {
        return s;
    }
    const int enemy_king = king_square(opponent(side));
    if (on_back_rank(opponent(side), enemy_king)) {
        if (rel_rank(side, sq) == 6) {
            s += kQueenSeventh;
        } else if (rel_rank(side, sq) == 7) {
            s += kQueenEighth;
        }
    }
    s += queen_rank_distance[rank_dist(sq, enemy_king)];
    s += queen_king_distance[king_dist(sq, enemy_king)];
    s += file_terms(side, sq, file_dist(sq, enemy_king), queen_half_open, queen_open,
                    queen_enemy_absent, queen_both_present);
    return s;
}

// King: blended middle-game and endgame square value, then in phases below
// 9 castling, advance, lodged enemy pieces, open files and the pawn shield.
int eval_king(int side, int sq) {
    const int p = eval_state.eval_phase;
    const int mg = king_middle_game[sq];
    const int eg = pst[side][piece_king][sq];
    if (p >= 9) {
        return (mg * (10 - p) + eg * p) / 8;
    }
    int s = (mg * (10 - p) + eg * p) / 10;
    const int rights = side == 0 ? (castle_white_long | castle_white_short)
                                 : (castle_black_long | castle_black_short);
    if (board.has_castled[side] != 0) {
        s += castled_bonus[p];
    } else if ((board.castle_rights & rights) == 0) {
        s += castling_lost_penalty[p];
    }
    if (rel_rank(side, sq) > 1) {
        s += king_beyond_second_rank[p];
    }
    s += lodged_pieces(side, sq);
    s += open_files_near_king(side, sq, p);
    s += pawn_shield(side, sq, p);
    return s;
}

}  // namespace vlek
