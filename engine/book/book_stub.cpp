// Stand-ins for the opening book, ECO names and learned positions until they
// exist: nothing is opened, nothing is found, nothing is learned.
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_table.h"
#include "engine/protocol/engine_services.h"

namespace vlek {

void book_open_main(const char*) {}

// Clears both outputs and returns 0, so callers always see no book move and no choice between
// moves.
move_word book_choose_move(int, move_entry*, int, move_word* move, int, int, int* several) {
    if (move != nullptr) *move = 0;
    if (several != nullptr) *several = 0;
    return 0;
}

void eco_init() {}

// Empties each output string that is given and returns 0, the not-found result.
int eco_lookup(int, char* text, std::uint32_t, std::uint32_t, char* code, char* opening,
               char* variation) {
    char* outs[] = {text, code, opening, variation};
    for (char* out : outs)
        if (out != nullptr) *out = '\0';
    return 0;
}

void store_learned_positions() {}

// Ignores every argument; nothing is stored.
void record_learned_position(int, int, int, int, int, std::uint32_t) {}

// Accepts the command and returns 0 without any message, unlike the commands below, which report
// that they are not available.
int cmd_pos_learn(const char*) {
    return 0;
}
int cmd_pos_learn_row(const char*) {
    return command_not_available("pos_learn");
}
int cmd_book_create(const char*) {
    return command_not_available("book_create");
}
int cmd_book_add(const char*) {
    return command_not_available("book_add");
}
int cmd_book_random(const char*) {
    return command_not_available("book_random");
}
int cmd_import_pos(const char*) {
    return command_not_available("import_pos");
}
int cmd_margin_pos_learn(const char*) {
    return command_not_available("margin_pos_learn");
}

}  // namespace vlek
