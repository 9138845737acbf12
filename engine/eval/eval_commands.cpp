// Setters of the evaluation options and the static score printout.
#include "engine/eval/eval_commands.h"

#include <cstdlib>
#include <cstring>

#include "engine/board/driver_links.h"
#include "engine/eval/eval_board.h"
#include "engine/eval/eval_constants.h"
#include "engine/eval/eval_output.h"
#include "engine/eval/evaluate.h"

namespace vlek {

const int new_piece_values[8] = {0, 80, 340, 350, 500, 1001, 0, 0};
const int old_piece_values[8] = {0, 100, 320, 330, 500, 1001, 0, 0};

// Reads the factor, stores 192 x factor (truncated) and echoes it in 256ths.
int cmd_pval(const char* arg) {
    const double x = std::strtod(arg != nullptr ? arg : "", nullptr);
    if (x >= kPvalMin && x <= kPvalMax) {
        eval_state.positional_weight = static_cast<int>(x * kDefaultPositionalWeight);
        print(kEvalMessageLevel, "pval = %d/256\n",
              eval_state.positional_weight * 256 / kDefaultPositionalWeight);
    } else {
        print(kEvalMessageLevel, "Value between 0.5 an 2.0 required\n");
    }
    return 0;
}

// Switches the piece value set. The board's material sums are kept from
// these values, so they are recomputed for the new set at once.
int cmd_nval(const char* arg) {
    const long n = std::strtol(arg != nullptr ? arg : "", nullptr, 10);
    const int* set = n != 0 ? new_piece_values : old_piece_values;
    std::memcpy(piece_values, set, sizeof(new_piece_values));
    rebuild_board_state();
    print(kEvalMessageLevel, "Using %s piece values\n", n != 0 ? "new" : "old");
    return 0;
}

int print_static_score(int side) {
    print(kEvalMessageLevel, "score=%d\n", evaluate(side, -kEvalFullWindow, kEvalFullWindow));
    return 0;
}

}  // namespace vlek

namespace vlek {

int cmd_score(const char*) {
    return print_static_score(side_to_move);
}

}  // namespace vlek
