#include "engine/eval/eval_bench.h"

#include "engine/eval/evaluate.h"

namespace vlek {

int bench_eval(int side) {
    return evaluate(side, -30000, 30000);
}

}  // namespace vlek
