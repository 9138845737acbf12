// Stand-in until the test-suite runners exist: nothing tracks the best move.
#include "engine/search/root_search.h"

namespace vlek {

void test_track_best_move(move_word move, int depth, int score) {
    (void)move;
    (void)depth;
    (void)score;
}

}  // namespace vlek
