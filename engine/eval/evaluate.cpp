// The evaluation driver: bare-king dispatch, lazy exit, positional score and
// the scaling of drawish material.
#include "engine/eval/evaluate.h"

#include "engine/eval/endgame.h"
#include "engine/eval/eval_board.h"
#include "engine/eval/eval_constants.h"
#include "engine/eval/eval_tables.h"
#include "engine/eval/pawn_eval.h"
#include "engine/eval/piece_eval.h"

namespace vlek {

EvalState eval_state;

namespace {

int value_of(int code) {
    return piece_values[code];
}

// Clears the per-evaluation part of the state.
void clear_per_evaluation() {
    EvalState& e = eval_state;
    for (int s = 0; s < 2; ++s) {
        e.pawn_bits[s] = 0;
        e.rook_bits[s] = 0;
        e.knight_count[s] = 0;
        e.bishop_count[s] = 0;
        e.bishop_square[s] = 0;
        e.pawn_colour_count[s][0] = 0;
        e.pawn_colour_count[s][1] = 0;
    }
    for (int& r : e.ram_count) {
        r = 0;
    }
}

// Collects each side's pawns into pawn_bits.
void collect_pawns() {
    EvalState& e = eval_state;
    for (int s = 0; s < 2; ++s) {
        e.pawn_bits[s] = board.pawns[s];
    }
}

// Sum of the piece evaluators over one side's pieces, the king last: the
// king's terms read the side's bishops. The other evaluators only add to
// counts and masks, so their order does not matter.
int sum_piece_evaluators(int side) {
    const int king = board.piece_list[side][0];
    int s = 0;
    for (std::uint64_t rest = board.occupied[side] & ~board.pawns[side] & ~sq_bit(king); rest != 0;
         rest &= rest - 1) {
        const int sq = __builtin_ctzll(rest);
        switch (board.board_piece[sq]) {
            case piece_knight:
                s += eval_knight(side, sq);
                break;
            case piece_bishop:
                s += eval_bishop(side, sq);
                break;
            case piece_rook:
                s += eval_rook(side, sq);
                break;
            case piece_queen:
                s += eval_queen(side, sq);
                break;
            default:
                break;
        }
    }
    return s + eval_king(side, king);
}

// Bishop against pawns of both sides by square colour, for a side with a
// single bishop; from that side's point of view.
int bishop_pawn_colours(int side, int p) {
    const EvalState& e = eval_state;
    const int c = sq_colour(e.bishop_square[side]);
    const int opp = opponent(side);
    const int own = e.pawn_colour_count[side][c] - e.pawn_colour_count[side][1 - c];
    const int enemy = e.pawn_colour_count[opp][1 - c] - e.pawn_colour_count[opp][c];
    return bishop_own_pawns[p][own + 8] + bishop_enemy_pawns[p][enemy + 8];
}

// True when the side's two pieces after the king stand on squares of one colour.
bool first_two_pieces_same_colour(int side) {
    return sq_colour(board.piece_list[side][1]) == sq_colour(board.piece_list[side][2]);
}

int count_pawns(int side) {
    int n = 0;
    for (int f = 0; f < 8; ++f) {
        n += board.pawns_on_file[side][f];
    }
    return n;
}

// The drawish-material scaling of evaluate's step 6; may return 0 for a
// wrong-bishop draw through `draw`.
int scale_drawish(int s, int side, bool& draw) {
    const int P = value_of(piece_pawn);
    const int N = value_of(piece_knight);
    const int B = value_of(piece_bishop);
    const int R = value_of(piece_rook);
    const int Q = value_of(piece_queen);
    const int strong = s >= 1 ? 0 : 1;
    const int weak = opponent(strong);
    const int np_strong = board.nonpawn_material[strong];
    const int np_weak = board.nonpawn_material[weak];
    draw = false;
    if (board.pawn_material[strong] == 0) {
        if (np_strong < R) {
            if (board.pawn_material[weak] == 0) {
                return 0;
            }
            return strong == 0 ? (s - 500) / 16 : (s + 500) / 16;
        }
        const int d = np_strong - np_weak;
        if ((d <= B && (np_strong != Q || d < 200)) || np_strong == 2 * N ||
            (np_strong == 2 * B && first_two_pieces_same_colour(strong))) {
            return s / 4;
        }
        return s;
    }
    if (np_strong == B) {
        const int c = sq_colour(eval_state.bishop_square[strong]);
        // The rook file whose promotion square is not of the bishop's colour.
        const int wrong_file = (strong == 0) == (c == 0) ? 7 : 0;
        const int on_wrong = board.pawns_on_file[strong][wrong_file];
        const bool all_wrong = on_wrong > 0 && on_wrong == count_pawns(strong);
        const bool two_with_opposite_bishops =
            np_weak == B && board.pawn_material[strong] == 2 * P &&
            sq_colour(eval_state.bishop_square[weak]) != c && on_wrong > 0;
        if ((all_wrong || two_with_opposite_bishops) &&
            is_wrong_bishop_draw(strong, c, side) != 0) {
            draw = true;
            return 0;
        }
    }
    return s;
}

}  // namespace

// Phase 0..10 from the sum of both sides' non-pawn material.
int compute_eval_phase(int nonpawn_white, int nonpawn_black) {
    const int t = nonpawn_white + nonpawn_black;
    if (t >= kPhaseFullMaterial) {
        return 0;
    }
    if (t < kPhaseBareMaterial) {
        return 10;
    }
    return (kPhaseFullMaterial - t) / kPhaseStep;
}

// Evaluation steps 1-7: bare-king scorers, lazy exit, positional score,
// drawish scaling; the result is for `side`.
int evaluate(int side, int alpha, int beta) {
    EvalState& e = eval_state;
    ++e.eval_call_count;
    const int other = opponent(side);
    if (board.pawn_material[0] < 1 || board.pawn_material[1] < 1) {
        for (int weak = 0; weak < 2; ++weak) {
            if (board.piece_count[weak] == 0) {
                const int strong = opponent(weak);
                if (board.nonpawn_material[strong] == 0) {
                    return eval_pawns_vs_bare_king(side, strong);
                }
                if (board.pawn_material[strong] == 0) {
                    return eval_pieces_vs_bare_king(side, strong);
                }
                break;
            }
        }
    } else if (board.nonpawn_material[0] > 0 && board.nonpawn_material[1] > 0) {
        const int d = board.material[side] - board.material[other];
        e.full_eval_flag = 0;
        if (d + e.lazy_margin[side] <= alpha) {
            return d + e.lazy_margin[side];
        }
        if (d - e.lazy_margin[other] >= beta) {
            return d - e.lazy_margin[other];
        }
    }
    const int p = eval_pieces_and_pawns(side);
    if (board.nonpawn_material[0] > 0 && board.nonpawn_material[1] > 0) {
        if (p > e.lazy_margin[0]) {
            e.lazy_margin[0] = p;
        } else if (-p > e.lazy_margin[1]) {
            e.lazy_margin[1] = -p;
        }
    }
    int s = board.material[0] - board.material[1] + p;
    bool draw = false;
    s = scale_drawish(s, side, draw);
    if (draw) {
        return 0;
    }
    return side == 0 ? s : -s;
}

// Opposite-coloured single bishops and equal rook material draw the
// positional score toward 0 (step 9 of the positional score).
int scale_positional_score(int s) {
    const EvalState& e = eval_state;
    const int Q = value_of(piece_queen);
    const int B = value_of(piece_bishop);
    const int R = value_of(piece_rook);
    const int np_white = board.nonpawn_material[0];
    const int np_black = board.nonpawn_material[1];
    const bool opposite_bishops = e.bishop_count[0] == 1 && e.bishop_count[1] == 1 &&
                                  sq_colour(e.bishop_square[0]) != sq_colour(e.bishop_square[1]);
    if (opposite_bishops) {
        const int diff = np_black - np_white;
        if (np_white > Q || np_black > Q) {
            return s;
        }
        if (np_white == B && np_black == B) {
            return s / 2;
        }
        if (diff > -100 && diff < 100) {
            return s * 3 / 4;
        }
        return s;
    }
    if (np_white == np_black && (np_white == R || np_white == 2 * R)) {
        return s * 3 / 4;
    }
    return s;
}

// The positional score: piece evaluators, pawn evaluation of the phase,
// bishop and pawn colours, closed centre, opposite bishops and equal rooks,
// then the positional weight.
int eval_pieces_and_pawns(int side) {
    EvalState& e = eval_state;
    ++e.full_eval_count;
    e.full_eval_flag = 1;
    const int Q = value_of(piece_queen);
    const int np_white = board.nonpawn_material[0];
    const int np_black = board.nonpawn_material[1];
    e.eval_phase = compute_eval_phase(np_white, np_black);
    e.cached_phase = e.eval_phase;
    const int p = e.eval_phase;

    clear_per_evaluation();
    collect_pawns();

    int s = 0;
    if (np_white == 0 && np_black == 0) {
        // Only kings and pawns.
        s = eval_king_pawn_endgame(side) +
            2 * (pst[0][piece_king][king_square(0)] - pst[1][piece_king][king_square(1)]);
    } else {
        s = sum_piece_evaluators(0) - sum_piece_evaluators(1);
        if (np_white == Q && np_black == Q) {
            s = (s + eval_pawn_side_terms(side)) * 3 / 4;
        } else {
            s += p < 9 ? eval_pawn_structure(side) : eval_passed_pawns(side);
            if (e.bishop_count[0] == 1) {
                s += bishop_pawn_colours(0, p);
            }
            if (e.bishop_count[1] == 1) {
                s -= bishop_pawn_colours(1, p);
            }
            const int closed = (e.ram_count[3] > 0 ? 1 : 0) + (e.ram_count[4] > 0 ? 1 : 0);
            if (closed > 0) {
                const int factor = closed == 1 ? 8 : 16;
                s += factor * ((e.knight_count[0] - e.knight_count[1]) -
                               (e.bishop_count[0] - e.bishop_count[1]));
            }
            s = scale_positional_score(s);
        }
    }
    return s * e.positional_weight / 256;
}

// Root preparation: phase tables and lazy margins.
int prepare_root_eval(int side) {
    if (tables_dirty) {
        recompute_eval_tables();
    }
    const int s = eval_pieces_and_pawns(side);
    eval_state.lazy_margin[0] = s + kLazyMarginBase;
    eval_state.lazy_margin[1] = kLazyMarginBase - s;
    return s;
}

// Decides a bishop-and-pawns position of `strong` against a king that may
// reach the corner of the wrong rook file in time.
int is_wrong_bishop_draw(int strong, int colour, int side_to_move) {
    const int weak = opponent(strong);
    int rearmost = -1;
    int advanced = -1;
    for (int i = 1; i <= board.piece_count[strong]; ++i) {
        const int sq = board.piece_list[strong][i];
        if (board.board_piece[sq] != piece_pawn) {
            continue;
        }
        if (rearmost < 0) {
            rearmost = sq;
            advanced = sq;
        } else if (strong == 0) {
            rearmost = sq < rearmost ? sq : rearmost;
            advanced = sq > advanced ? sq : advanced;
        } else {
            rearmost = sq > rearmost ? sq : rearmost;
            advanced = sq < advanced ? sq : advanced;
        }
    }
    if (rearmost < 0) {
        return 0;
    }
    // An enemy pawn on a neighbouring file ahead of the rearmost pawn.
    for (int i = 1; i <= board.piece_count[weak]; ++i) {
        const int sq = board.piece_list[weak][i];
        if (board.board_piece[sq] != piece_pawn || file_dist(sq, rearmost) != 1) {
            continue;
        }
        if ((strong == 0 && rank_of(sq) > rank_of(rearmost)) ||
            (strong == 1 && rank_of(sq) < rank_of(rearmost))) {
            return 0;
        }
    }
    int corner = 0;
    if (strong == 0) {
        corner = colour == 0 ? sq_h8 : sq_a8;
    } else {
        corner = colour == 1 ? sq_h1 : sq_a1;
    }
    const int dd = king_dist(king_square(weak), corner);
    if (dd < 2) {
        return 1;
    }
    int e = king_dist(advanced, corner);
    if (e > 5) {
        e = 5;
    }
    const int k = king_dist(king_square(strong), corner);
    if (k < e) {
        e = k;
    }
    if (side_to_move == strong) {
        e -= 1;
    }
    return dd < e ? 1 : 0;
}

}  // namespace vlek
