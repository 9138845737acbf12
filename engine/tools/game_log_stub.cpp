// Stand-ins for the PGN game log, the book-learning files and the PGN and
// test-suite tools until they exist.
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_table.h"
#include "engine/protocol/engine_services.h"

namespace vlek {

void log_game_end() {}
void write_book_hole(std::uint32_t) {}
void book_learn_after_game() {}
bool game_log_files_active() {
    return false;
}

int cmd_test(const char*) {
    return command_not_available("test");
}
int cmd_epdtest(const char*) {
    return command_not_available("epdtest");
}
int cmd_sgames(const char*) {
    return command_not_available("sgames");
}
int cmd_book_parse(const char*) {
    return command_not_available("book_parse");
}
int cmd_book_holes(const char*) {
    return command_not_available("book_holes");
}
int cmd_read_pgn(const char*) {
    return command_not_available("read_pgn");
}
int cmd_ml(const char*) {
    return command_not_available("ml");
}
int cmd_dervin_pgn(const char*) {
    return command_not_available("dervin_pgn");
}
int cmd_rq_pgn(const char*) {
    return command_not_available("rq_pgn");
}

}  // namespace vlek
