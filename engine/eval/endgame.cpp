// Scorers for positions with a bare king: the KPK bitbase, the pawn race
// estimate, the bishop-and-knight mate table and the mating drive.
#include "engine/eval/endgame.h"

#include "engine/eval/eval_board.h"
#include "engine/eval/eval_constants.h"
#include "engine/eval/eval_tables.h"
#include "engine/eval/evaluate.h"
#include "engine/eval/kpk_bitbase.h"

namespace vlek {

namespace {

int for_side(int side, int strong, int v) {
    return side == strong ? v : -v;
}

bool both_materials_zero() {
    return board.material[0] == 0 && board.material[1] == 0;
}

}  // namespace

// The strong side has only pawns: the bitbase for one pawn, else the sum of
// the race estimates.
int eval_pawns_vs_bare_king(int side, int strong) {
    ++eval_state.full_eval_count;
    eval_state.full_eval_flag = 1;
    if (both_materials_zero()) {
        return 0;
    }
    const int weak = opponent(strong);
    const int sk = king_square(strong);
    const int wk = king_square(weak);
    int v = 0;
    if (board.pawn_material[strong] == piece_values[piece_pawn]) {
        int pawn = -1;
        for (int i = 1; i <= board.piece_count[strong]; ++i) {
            if (board.board_piece[board.piece_list[strong][i]] == piece_pawn) {
                pawn = board.piece_list[strong][i];
            }
        }
        if (pawn >= 0) {
            v = eval_kpk(side, strong, sk, wk, pawn);
        }
    } else {
        for (int i = 1; i <= board.piece_count[strong]; ++i) {
            const int sq = board.piece_list[strong][i];
            if (board.board_piece[sq] == piece_pawn) {
                v += eval_pawn_vs_bare_king(side, strong, sk, wk, sq);
            }
        }
    }
    return for_side(side, strong, v);
}

// The strong side has pieces and no pawns.
int eval_pieces_vs_bare_king(int side, int strong) {
    ++eval_state.full_eval_count;
    eval_state.full_eval_flag = 1;
    if (both_materials_zero()) {
        return 0;
    }
    const int N = piece_values[piece_knight];
    const int B = piece_values[piece_bishop];
    const int R = piece_values[piece_rook];
    const int n = board.nonpawn_material[strong];
    const int weak = opponent(strong);
    const int sk = king_square(strong);
    const int wk = king_square(weak);
    int v = 0;
    if (n == N + B) {
        v = eval_kbnk(strong, sk, wk);
    } else if (n == 2 * N || n < R) {
        v = 0;
    } else if (n == 2 * B && board.piece_count[strong] >= 2 &&
               sq_colour(board.piece_list[strong][1]) == sq_colour(board.piece_list[strong][2])) {
        v = 0;
    } else {
        v = (kMatingDistance - king_dist(sk, wk)) * 10 - centre_table[wk] + n;
    }
    return for_side(side, strong, v);
}

// Won positions score by the pawn's rank; others by the defender's distance.
int eval_kpk(int side_to_move, int pawn_side, int king, int defender, int pawn) {
    if (kpk_probe(pawn_side, side_to_move, king, defender, pawn)) {
        return kKpkWinBase + kKpkWinPerRank * rel_rank(pawn_side, pawn);
    }
    return kKpkDrawPerDistance * king_dist(pawn, defender);
}

// Drives the weak king to a corner of the bishop's colour.
int eval_kbnk(int strong, int strong_king, int weak_king) {
    int bishop = -1;
    int knight = -1;
    for (int i = 1; i <= board.piece_count[strong]; ++i) {
        const int sq = board.piece_list[strong][i];
        if (board.board_piece[sq] == piece_bishop) {
            bishop = sq;
        } else {
            knight = sq;
        }
    }
    if (bishop < 0 || knight < 0) {
        return 0;
    }
    const int c = (rank_of(bishop) + file_of(bishop)) % 2;
    return kbnk_corner[c][weak_king] - 2 * king_dist(knight, weak_king) -
           8 * taxi_dist(strong_king, weak_king) - king_dist(bishop, weak_king) +
           pst[0][piece_king][strong_king] + piece_values[piece_knight] +
           piece_values[piece_bishop] + kKbnkOffset;
}

// Race estimate of one pawn: a pawn the king cannot catch runs through,
// otherwise a base value; then the kings' distances to the key square.
int eval_pawn_vs_bare_king(int side_to_move, int strong, int strong_king, int weak_king, int pawn) {
    const int f = file_of(pawn);
    const int r = rank_of(pawn);  // counted from White's side
    const int base = (f == 0 || f == 7) ? kRookPawnBase : kPawnBase;
    const int wk_rank = rank_of(weak_king);
    const int dist = king_dist(pawn, weak_king);
    int v = 0;
    int key = 0;
    if (strong == 0) {
        const int t = side_to_move == 1 ? r - 1 : r;
        if (wk_rank < t || dist >= 8 - t) {
            v = kRunnerBase + kRunnerPerRank * r;
        } else {
            v = base + kRacePerRank * r;
        }
        key = r < 6 ? pawn + 16 : pawn + 8;
    } else {
        const int t = side_to_move == 0 ? r + 1 : r;
        if (wk_rank > t || dist >= t + 1) {
            v = kRunnerBaseBlack - kRunnerPerRank * r;
        } else {
            v = base + kRacePerRank * (7 - r);
        }
        key = r > 1 ? pawn - 16 : pawn - 8;
    }
    v += kRaceKeySquareWeight * (taxi_dist(weak_king, key) - taxi_dist(strong_king, key));
    return v < kRaceMinimum ? 0 : v;
}

}  // namespace vlek
