// The static evaluation: material plus a weighted positional score, the
// bare-king endgame scorers, a lazy exit when material alone decides the
// window, and scaling of drawish material.
//
// Scores are integers in the units of `piece_values` (a pawn is 80 in the
// default set). Inside the evaluation they are from White's point of view;
// `evaluate` returns them from the point of view of the side it is given.
#pragma once

#include <cstdint>

#include "engine/eval/eval_constants.h"

namespace vlek {

// State of the evaluation. The per-evaluation part is cleared at the start
// of each full evaluation and filled on the way; the evaluators after it
// read what the earlier ones wrote.
struct EvalState {
    int eval_phase = 0;           // 0 (all pieces) .. 10 (bare endgame)
    int cached_phase = -1;        // phase whose weights were loaded last
    int lazy_margin[2] = {0, 0};  // largest positional score seen for White, for Black
    int positional_weight = kDefaultPositionalWeight;
    int full_eval_flag = 0;             // 0 after a lazy exit, 1 after a full evaluation
    std::uint64_t eval_call_count = 0;  // calls of evaluate
    std::uint64_t full_eval_count = 0;  // full evaluations and bare-king scorers

    // Per evaluation.
    std::uint64_t pawn_bits[2] = {0, 0};  // squares of each side's pawns
    std::uint64_t rook_bits[2] = {0, 0};  // squares of each side's rooks (rook evaluator)
    int knight_count[2] = {0, 0};
    int bishop_count[2] = {0, 0};
    int bishop_square[2] = {0, 0};     // square of the side's last bishop evaluated
    int pawn_colour_count[2][2] = {};  // [side][square colour]
    int ram_count[8] = {};             // White pawns blocked by a Black pawn, per file
};

extern EvalState eval_state;

// The static evaluation for `side`; alpha and beta are the caller's window
// from that side's point of view. After a lazy exit the result is a bound
// and `full_eval_flag` is 0.
int evaluate(int side, int alpha, int beta);

// The positional score from White's point of view, already weighted; the
// side to move is passed on to the pawn evaluations (rule of the square).
int eval_pieces_and_pawns(int side);

// Scales a positional score for opposite-coloured single bishops and equal
// rook material; reads the bishops counted by the last full evaluation.
int scale_positional_score(int s);

// Called once at the root of a search: rebuilds the phase tables when they
// are dirty and sets the lazy margins around the root's positional score.
int prepare_root_eval(int side);

// 1 when a bishop-and-pawns position of `strong` with a bishop of square
// colour `colour` (0 light, 1 dark) is a draw, else 0.
int is_wrong_bishop_draw(int strong, int colour, int side_to_move);

// Evaluation phase 0..10 from the non-pawn material of both sides.
int compute_eval_phase(int nonpawn_white, int nonpawn_black);

}  // namespace vlek
