// The pawn evaluations. They share one walk over each side's pawns and
// differ in the square table, the passed-pawn terms and the candidate term.
#include "engine/eval/pawn_eval.h"

#include <cstdint>

#include "engine/eval/eval_board.h"
#include "engine/eval/eval_constants.h"
#include "engine/eval/eval_tables.h"
#include "engine/eval/evaluate.h"

namespace vlek {

namespace {

// Pawns of a side beyond this many (lowest squares first) are not scored;
// only a set-up position can have them.
constexpr int kMaxCountedPawns = 16;

// The pawns of a set that are scored.
std::uint64_t scored_pawns(std::uint64_t pawns) {
    std::uint64_t rest = pawns;
    for (int i = 0; i < kMaxCountedPawns && rest != 0; ++i) rest &= rest - 1;
    return pawns ^ rest;
}

enum class PawnMode {
    structure,     // phases below 9
    passed,        // phases 9 and 10 with pieces
    king_pawn,     // kings and pawns only
    queen_ending,  // a queen each besides the pawns
};

bool occupied(int sq) {
    return board.board_color[sq] != colour_none;
}

bool own_pawn_on(int side, int sq) {
    return (eval_state.pawn_bits[side] & sq_bit(sq)) != 0;
}

// True when the enemy king stands outside the square of the pawn on `sq`
// (taken one rank further back when the enemy is to move).
bool king_outside_square(int side, int sq, int side_to_move) {
    const int opp = opponent(side);
    int rule_sq = sq;
    if (side_to_move == opp) {
        rule_sq = side == 0 ? sq - 8 : sq + 8;
    }
    return (pawn_square_mask[side][rule_sq] & sq_bit(king_square(opp))) == 0;
}

// True when the enemy king stands in the zone from which it stops two
// connected passers on file f and the next one.
bool king_in_stopping_zone(int side, int f, int side_to_move) {
    if (f == 6) {
        return false;
    }
    const int ek = king_square(opponent(side));
    const bool pawn_side_to_move = side_to_move == side;
    const int min_rank = pawn_side_to_move ? 4 : 3;
    const int lo = pawn_side_to_move ? f - 2 : f - 3;
    const int hi = pawn_side_to_move ? f + 3 : f + 4;
    const int kf = file_of(ek);
    return rel_rank(side, ek) >= min_rank && kf >= lo && kf <= hi;
}

// Two far-advanced connected passers against a lone rook.
bool connected_passers_against_rook(int side, int sq, int r, int side_to_move) {
    const int opp = opponent(side);
    const int f = file_of(sq);
    if (r < 5 || board.nonpawn_material[opp] != piece_values[piece_rook] || f == 7 ||
        king_in_stopping_zone(side, f, side_to_move)) {
        return false;
    }
    const int forward = side == 0 ? 8 : -8;
    const int beside = sq + 1;
    const int ahead_beside = sq + forward + 1;
    const int behind_beside = sq - forward + 1;
    const bool enemy_pawn_ahead_beside = (eval_state.pawn_bits[opp] & sq_bit(ahead_beside)) != 0;
    const bool enemy_pawn_beside = (eval_state.pawn_bits[opp] & sq_bit(beside)) != 0;
    if (r < 6 && own_pawn_on(side, beside) && !enemy_pawn_ahead_beside) {
        return true;
    }
    if (own_pawn_on(side, ahead_beside)) {
        return true;
    }
    return r >= 6 && own_pawn_on(side, behind_beside) && !enemy_pawn_beside;
}

// Own-king and enemy-king terms of a passed pawn.
int king_terms(int side, int sq, int r) {
    const int front = ahead(side, sq);
    return own_king_near_passer[r][king_dist(king_square(side), front)] + kKingNearBase +
           2 * file_dist(king_square(opponent(side)), sq);
}

// Scores the pawns of one side, from that side's point of view.
// The files beside each file.
constexpr std::uint64_t file_a_squares = 0x0101010101010101ull;
constexpr std::uint64_t neighbour_files[8] = {
    file_a_squares << 1,
    (file_a_squares << 0) | (file_a_squares << 2),
    (file_a_squares << 1) | (file_a_squares << 3),
    (file_a_squares << 2) | (file_a_squares << 4),
    (file_a_squares << 3) | (file_a_squares << 5),
    (file_a_squares << 4) | (file_a_squares << 6),
    (file_a_squares << 5) | (file_a_squares << 7),
    file_a_squares << 6,
};

int score_pawns(int side, int side_to_move, PawnMode mode) {
    EvalState& e = eval_state;
    const int p = e.eval_phase;
    const int opp = opponent(side);
    const int enemy_king = king_square(opp);
    const int R = piece_values[piece_rook];
    const bool rook_ending =
        mode == PawnMode::passed && board.nonpawn_material[0] == R &&
        board.nonpawn_material[1] == R &&
        board.pawn_material[0] + board.pawn_material[1] == piece_values[piece_pawn];
    int v = 0;
    for (std::uint64_t rest = scored_pawns(e.pawn_bits[side]); rest != 0; rest &= rest - 1) {
        const int sq = __builtin_ctzll(rest);
        const int f = file_of(sq);
        const int r = rel_rank(side, sq);
        const int front = ahead(side, sq);

        // 1, 2: colour count and square value (distance to the enemy king in endings).
        ++e.pawn_colour_count[side][sq_colour(sq)];
        v +=
            (mode == PawnMode::structure ? pst[side][piece_pawn][sq] : pst_pawn_endgame[side][sq]) +
            pawn_bonus[p];
        if (mode == PawnMode::king_pawn || mode == PawnMode::queen_ending) {
            v += king_dist(sq, enemy_king);
        }
        // 3: centre pawn held back by a piece in front.
        if (mode == PawnMode::structure) {
            const int d2 = side == 0 ? 11 : 51;
            const int e2 = side == 0 ? 12 : 52;
            if ((sq == d2 || sq == e2) && occupied(front)) {
                v += kBlockedCentrePawn;
            }
        }
        // 4: enemy piece directly in front.
        const bool enemy_in_front = board.board_color[front] == opp;
        if (enemy_in_front) {
            v += kPieceInFront;
            if (board.board_piece[front] == piece_pawn && side == 0 &&
                (mode == PawnMode::structure || mode == PawnMode::passed)) {
                ++e.ram_count[f];
            }
        }
        // 5: isolated (no own pawn on a neighbouring file).
        if ((e.pawn_bits[side] & neighbour_files[f]) == 0) {
            v += isolated_by_enemy_pawns[board.pawns_on_file[opp][f]] + isolated_by_file[f];
        }
        // 6: doubled.
        v += doubled_pawn[board.pawns_on_file[side][f]];
        // 7: only the frontmost pawn of a file goes on.
        if ((e.pawn_bits[side] & passed_span_mask[side][sq] & file_mask[f]) != 0) {
            continue;
        }
        const bool supported = (neighbour_mask[side][sq] & e.pawn_bits[side]) != 0;
        const bool passed = (e.pawn_bits[opp] & passed_span_mask[side][sq]) == 0;
        if (passed) {
            switch (mode) {
                case PawnMode::structure:
                case PawnMode::passed: {
                    const bool rook_terms =
                        passed_own_rook_behind[p] != 0 &&
                        (mode == PawnMode::structure || board.pawns_on_file[side][f] == 1);
                    if (rook_terms) {
                        if ((e.rook_bits[side] & behind_mask[side][sq]) != 0) {
                            v += passed_own_rook_behind[p];
                        }
                        if ((e.rook_bits[opp] & behind_mask[side][sq]) != 0) {
                            v -= passed_enemy_rook_behind[p];
                        }
                    }
                    if (enemy_in_front) {
                        if (board.board_piece[front] == piece_knight && r > 1) {
                            v += passer_main[p][f][r - 1];
                        } else {
                            v += passer_blockaded[p][f][r];
                        }
                    } else if (mode == PawnMode::structure) {
                        v += passer_main[p][f][r];
                        if (supported) {
                            v += connected_passer_middle[r];
                        }
                    } else {
                        v += rook_ending ? passer_rook_ending[f][r] : passer_main[p][f][r];
                        if (supported) {
                            v += connected_passer_endgame[r];
                        }
                        v += king_terms(side, sq, r);
                    }
                    if (mode == PawnMode::passed) {
                        if (connected_passers_against_rook(side, sq, r, side_to_move)) {
                            v += kConnectedAgainstRook;
                        } else if (king_outside_square(side, sq, side_to_move)) {
                            v += board.nonpawn_material[opp] == 0 ? unstoppable_passer[r]
                                                                  : outside_square_passer[r];
                        }
                    }
                    break;
                }
                case PawnMode::king_pawn:
                    v += passer_main[p][f][r] + passer_file_bonus[f];
                    if (supported) {
                        v += connected_passer_endgame[r];
                    }
                    if (king_outside_square(side, sq, side_to_move)) {
                        v += unstoppable_passer[r];
                    }
                    v += king_terms(side, sq, r);
                    break;
                case PawnMode::queen_ending:
                    if (front == enemy_king) {
                        v += passer_queen_ending_blockaded[f][r];
                    } else {
                        v += passer_queen_ending[f][r];
                        if (supported) {
                            v += connected_passer_endgame[r];
                        }
                        if (king_outside_square(side, sq, side_to_move)) {
                            v += outside_square_passer[r];
                        }
                        v += king_terms(side, sq, r);
                    }
                    break;
            }
        } else if (board.pawns_on_file[opp][f] == 0) {
            // 9: not passed, on a file without enemy pawns.
            switch (mode) {
                case PawnMode::structure:
                case PawnMode::passed:
                    if (!supported) {
                        if (r <= 3) {
                            v += kWeakBackPawn;
                        }
                    } else {
                        v += candidate_passer[p][r];
                    }
                    break;
                case PawnMode::king_pawn:
                    v += candidate_passer[p][r];
                    break;
                case PawnMode::queen_ending:
                    v += candidate_passer[kCandidateQueenPhase][r];
                    break;
            }
        }
    }
    return v;
}

int both_sides(int side_to_move, PawnMode mode) {
    return score_pawns(0, side_to_move, mode) - score_pawns(1, side_to_move, mode);
}

// The pawn structure below phase 9 in two parts. What the pawns alone
// decide is kept in a table by pawn placement, for a placement comes back
// in nearly every evaluation of a search; what the phase and the pieces
// decide (phase bonuses, a man in front of a pawn, rooks behind a passer,
// the blockader of a passer) is added at each evaluation. The two parts add
// up to the walk of `score_pawns`.
struct alignas(64) PawnStructureEntry {
    std::uint64_t pawns[2];
    std::uint64_t passers[2];  // frontmost passed pawns
    // Frontmost pawns, not passed but supported, on files without enemy pawns.
    std::uint64_t candidates[2];
    std::int16_t pawn_terms[2];  // square values, isolated, doubled and weak back pawns
    std::uint8_t pawn_count[2];
    std::uint8_t colour_count[2][2];
};
static_assert(sizeof(PawnStructureEntry) == 64);

// An empty slot holds the entry of the placement without pawns, which is
// all zero: no flag is needed.
constexpr int kPawnTableSize = 1024;  // a power of two

struct PawnTable {
    void clear() {
        for (PawnStructureEntry& e : entries) e = PawnStructureEntry{};
    }
    PawnStructureEntry entries[kPawnTableSize] = {};
};

PawnTable pawn_table;

// The terms of one side's pawns that only the pawns decide.
void pawn_only_terms(int side, PawnStructureEntry& entry) {
    const EvalState& e = eval_state;
    const int opp = opponent(side);
    int v = 0;
    for (std::uint64_t rest = scored_pawns(e.pawn_bits[side]); rest != 0; rest &= rest - 1) {
        const int sq = __builtin_ctzll(rest);
        const int f = file_of(sq);
        ++entry.pawn_count[side];
        ++entry.colour_count[side][sq_colour(sq)];
        v += pst[side][piece_pawn][sq];
        if ((e.pawn_bits[side] & neighbour_files[f]) == 0) {
            v += isolated_by_enemy_pawns[board.pawns_on_file[opp][f]] + isolated_by_file[f];
        }
        v += doubled_pawn[board.pawns_on_file[side][f]];
        if ((e.pawn_bits[side] & passed_span_mask[side][sq] & file_mask[f]) != 0) continue;
        if ((e.pawn_bits[opp] & passed_span_mask[side][sq]) == 0) {
            entry.passers[side] |= sq_bit(sq);
        } else if (board.pawns_on_file[opp][f] == 0) {
            if ((neighbour_mask[side][sq] & e.pawn_bits[side]) != 0) {
                entry.candidates[side] |= sq_bit(sq);
            } else if (rel_rank(side, sq) <= 3) {
                v += kWeakBackPawn;
            }
        }
    }
    entry.pawn_terms[side] = static_cast<std::int16_t>(v);
}

// The terms of one side's pawns that the phase `p` and the pieces decide.
// `pawns` are the side's pawns that the walk scores.
int phase_and_piece_terms(int side, int p, const PawnStructureEntry& entry, std::uint64_t pawns) {
    const EvalState& e = eval_state;
    const int opp = opponent(side);
    int v = pawn_bonus[p] * entry.pawn_count[side];
    for (std::uint64_t rest = entry.candidates[side]; rest != 0; rest &= rest - 1)
        v += candidate_passer[p][rel_rank(side, __builtin_ctzll(rest))];
    const std::uint64_t fronts = side == 0 ? pawns << 8 : pawns >> 8;
    v += kPieceInFront * count_few(fronts & board.occupied[opp]);
    // Centre pawns held back by a man in front.
    const int d2 = side == 0 ? 11 : 51;
    for (int sq = d2; sq <= d2 + 1; ++sq) {
        if ((pawns & sq_bit(sq)) != 0 && occupied(ahead(side, sq))) v += kBlockedCentrePawn;
    }
    for (std::uint64_t rest = entry.passers[side]; rest != 0; rest &= rest - 1) {
        const int sq = __builtin_ctzll(rest);
        const int f = file_of(sq);
        const int r = rel_rank(side, sq);
        const int front = ahead(side, sq);
        if (passed_own_rook_behind[p] != 0) {
            if ((e.rook_bits[side] & behind_mask[side][sq]) != 0) v += passed_own_rook_behind[p];
            if ((e.rook_bits[opp] & behind_mask[side][sq]) != 0) v -= passed_enemy_rook_behind[p];
        }
        if (board.board_color[front] == opp) {
            if (board.board_piece[front] == piece_knight && r > 1) {
                v += passer_main[p][f][r - 1];
            } else {
                v += passer_blockaded[p][f][r];
            }
        } else {
            v += passer_main[p][f][r];
            if ((neighbour_mask[side][sq] & e.pawn_bits[side]) != 0)
                v += connected_passer_middle[r];
        }
    }
    return v;
}

// The side's scored pawns, found without a walk when there are fewer than
// the most that are scored.
std::uint64_t counted_pawns(int side, const PawnStructureEntry& entry) {
    const std::uint64_t pawns = eval_state.pawn_bits[side];
    return entry.pawn_count[side] < kMaxCountedPawns ? pawns : scored_pawns(pawns);
}

const PawnStructureEntry& pawn_structure_entry() {
    const EvalState& e = eval_state;
    const std::uint64_t white = e.pawn_bits[0];
    const std::uint64_t black = e.pawn_bits[1];
    const std::uint64_t mix = (white ^ (black * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
    PawnStructureEntry& entry = pawn_table.entries[(mix >> 40) & (kPawnTableSize - 1)];
    if (entry.pawns[0] == white && entry.pawns[1] == black) return entry;
    entry = PawnStructureEntry{};
    entry.pawns[0] = white;
    entry.pawns[1] = black;
    pawn_only_terms(0, entry);
    pawn_only_terms(1, entry);
    return entry;
}

}  // namespace

int eval_pawn_structure(int side) {
    (void)side;  // the rule of the square plays no part below phase 9
    EvalState& e = eval_state;
    const int p = e.eval_phase;
    const PawnStructureEntry& entry = pawn_structure_entry();
    for (int s = 0; s < 2; ++s) {
        e.pawn_colour_count[s][0] += entry.colour_count[s][0];
        e.pawn_colour_count[s][1] += entry.colour_count[s][1];
    }
    const std::uint64_t white = counted_pawns(0, entry);
    const std::uint64_t black = counted_pawns(1, entry);
    // White pawns with a Black pawn in front.
    for (std::uint64_t rams = white & (e.pawn_bits[1] >> 8); rams != 0; rams &= rams - 1)
        ++e.ram_count[file_of(__builtin_ctzll(rams))];
    return entry.pawn_terms[0] + phase_and_piece_terms(0, p, entry, white) -
           (entry.pawn_terms[1] + phase_and_piece_terms(1, p, entry, black));
}

int eval_pawn_structure_walk(int side) {
    return both_sides(side, PawnMode::structure);
}

void clear_pawn_structure_table() {
    pawn_table.clear();
}

int eval_passed_pawns(int side) {
    return both_sides(side, PawnMode::passed);
}

int eval_king_pawn_endgame(int side) {
    return both_sides(side, PawnMode::king_pawn);
}

int eval_pawn_side_terms(int side) {
    return both_sides(side, PawnMode::queen_ending);
}

}  // namespace vlek
