// Test-suite runners.
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_table.h"
#include "engine/search/root_search.h"

namespace vlek {

void test_track_best_move(move_word move, int depth, int score) {
    (void)move;
    (void)depth;
    (void)score;
}

int cmd_test(const char*) {
    return command_not_available("test");
}
int cmd_epdtest(const char*) {
    return command_not_available("epdtest");
}

}  // namespace vlek
