// Commands of the xboard and UCI layers, the thinking output and the console
// options whose features come later.
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_table.h"
#include "engine/protocol/engine_services.h"

namespace vlek {

// Called by main with "4"; silent until book learning exists.
int cmd_book_learn(const char*) {
    // Returns 0 without printing anything. A book_learn typed by the user goes through the table
    // row, whose handler cmd_book_learn_row replies through command_not_available.
    return 0;
}
int cmd_book_learn_row(const char*) {
    // Each stub passes its own command word. Whatever command_not_available returns becomes the
    // handler result, which read_and_execute_input hands to the driver as status when it is
    // nonzero.
    return command_not_available("book_learn");
}

// The body is empty and the parameters are unnamed: calls compile and link, but print no move
// text.
void print_xboard_move(int, int, const char*, int) {}

int cmd_sd(const char*) {
    return command_not_available("sd");
}
int cmd_depth(const char*) {
    return command_not_available("depth");
}
int cmd_auto(const char*) {
    return command_not_available("auto");
}
int cmd_newgame(const char*) {
    return command_not_available("newgame");
}
int cmd_nodes(const char*) {
    return command_not_available("nodes");
}
int cmd_snodes(const char*) {
    return command_not_available("snodes");
}
int cmd_edit(const char*) {
    return command_not_available("edit");
}
int cmd_book_file(const char*) {
    return command_not_available("book_file");
}
int cmd_lbook_file(const char*) {
    return command_not_available("lbook_file");
}
int cmd_margin_book_learn(const char*) {
    return command_not_available("margin_book_learn");
}
int cmd_margin_book_learn_white(const char*) {
    return command_not_available("margin_book_learn_white");
}
int cmd_margin_book_learn_black(const char*) {
    return command_not_available("margin_book_learn_black");
}
int cmd_use_book(const char*) {
    return command_not_available("use_book");
}
int cmd_xboard(const char*) {
    return command_not_available("xboard");
}
int cmd_white(const char*) {
    return command_not_available("white");
}
int cmd_black(const char*) {
    return command_not_available("black");
}
int cmd_resign(const char*) {
    return command_not_available("resign");
}
int cmd_rscore(const char*) {
    return command_not_available("rscore");
}
int cmd_rmoves(const char*) {
    return command_not_available("rmoves");
}
int cmd_easy(const char*) {
    return command_not_available("easy");
}
int cmd_hard(const char*) {
    return command_not_available("hard");
}
int cmd_gui(const char*) {
    return command_not_available("gui");
}
int cmd_random(const char*) {
    return command_not_available("random");
}
int cmd_computer(const char*) {
    return command_not_available("computer");
}
int cmd_name(const char*) {
    return command_not_available("name");
}
int cmd_rating(const char*) {
    return command_not_available("rating");
}
// This must stay the handler of the result row: the reader defers a result line while pondering by
// comparing handlers with cmd_result, and result_line_pending decides from that same comparison
// whether the search's move is withheld.
int cmd_result(const char*) {
    return command_not_available("result");
}
int cmd_draw(const char*) {
    return command_not_available("draw");
}
int cmd_hint(const char*) {
    return command_not_available("hint");
}
int cmd_analyze(const char*) {
    return command_not_available("analyze");
}
// This is not "quit": the reader matches quit itself before the table and returns status 0. A
// typed "exit" reaches this stub.
int cmd_exit(const char*) {
    return command_not_available("exit");
}
int cmd_fritz(const char*) {
    return command_not_available("fritz");
}
// A real version would return command_ponder (3) once a move to ponder on is set. This stub
// returns what command_not_available gives.
int cmd_ponder(const char*) {
    return command_not_available("ponder");
}
int cmd_whisper(const char*) {
    return command_not_available("whisper");
}
int cmd_version(const char*) {
    return command_not_available("version");
}
int cmd_say(const char*) {
    return command_not_available("say");
}
int cmd_announce_mate(const char*) {
    return command_not_available("announce_mate");
}
int cmd_autokibitz(const char*) {
    return command_not_available("autokibitz");
}
int cmd_op_info(const char*) {
    return command_not_available("op_info");
}
int cmd_ignore_time(const char*) {
    return command_not_available("ignore_time");
}
int cmd_kids_mode(const char*) {
    return command_not_available("kids_mode");
}
int cmd_halvec_mode(const char*) {
    return command_not_available("halvec_mode");
}
int cmd_overwrite_vgm(const char*) {
    return command_not_available("overwrite_vgm");
}
int cmd_show_book(const char*) {
    return command_not_available("show_book");
}
int cmd_protover(const char*) {
    return command_not_available("protover");
}
int cmd_ics(const char*) {
    return command_not_available("ics");
}
int cmd_ping(const char*) {
    return command_not_available("ping");
}
int cmd_accepted(const char*) {
    return command_not_available("accepted");
}
int cmd_rejected(const char*) {
    return command_not_available("rejected");
}
int cmd_bell(const char*) {
    return command_not_available("bell");
}
int cmd_eco(const char*) {
    return command_not_available("eco");
}
int cmd_variant(const char*) {
    return command_not_available("variant");
}
// Each function here may have only one definition in the program. A handler written in its
// subsystem therefore takes the place of its stub, and both cannot be linked together.
int cmd_parameters(const char*) {
    return command_not_available("parameters");
}

}  // namespace vlek
