#include "engine/eval/eval_bench.h"

#include "engine/eval/evaluate.h"

namespace vlek {

int bench_eval_side = 0;

namespace {
// Keeps the result alive so that the timed call is not optimised away.
volatile int bench_eval_sink = 0;
}  // namespace

void bench_eval() {
    bench_eval_sink = evaluate(bench_eval_side, -kEvalFullWindow, kEvalFullWindow);
}

}  // namespace vlek
