// The "eval" item of the speed benchmark.
#pragma once

namespace vlek {

// Side for which bench_eval evaluates; the benchmark sets it first.
extern int bench_eval_side;

// One full-window static evaluation of the current position for
// bench_eval_side (the item the speed benchmark times as "eval").
void bench_eval();

}  // namespace vlek
