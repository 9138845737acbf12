// The "eval" item of the speed benchmark.
#pragma once

namespace vlek {

// One full-window static evaluation of the current position for `side`
// (the item the speed benchmark times); returns the score.
int bench_eval(int side);

}  // namespace vlek
