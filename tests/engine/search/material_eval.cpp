// Material-only evaluation for testing the search on its own: the score is
// the material balance from the side's view, always a full evaluation.
#include "engine/board/board.h"
#include "engine/eval/evaluate.h"

namespace vlek {

EvalState eval_state;

int evaluate(int side, int alpha, int beta) {
    (void)alpha;
    (void)beta;
    ++eval_state.eval_call_count;
    eval_state.full_eval_flag = 1;
    const int s = board.material[0] - board.material[1];
    return side == 0 ? s : -s;
}

int prepare_root_eval(int side) {
    (void)side;
    eval_state.lazy_margin[0] = kLazyMarginBase;
    eval_state.lazy_margin[1] = kLazyMarginBase;
    return 0;
}

}  // namespace vlek
