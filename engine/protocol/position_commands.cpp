// Commands that set up the position or take moves back: setboard, force,
// undo and remove.
#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/tools/game_record.h"

namespace vlek {

namespace {

// Result of a command that changes the position: analysing needs a new search.
int position_changed_result() {
    return engine_state == engine_analysing ? 1 : 0;
}

// Takes back up to n half-moves of the game record; "cannot undo" when it
// has none left. Each move is taken back for the side that made it (the
// colour of the man on its to-square), whatever `white` or `black` have
// since said about the side to move; that side is then to move again.
void take_back(int n) {
    for (int i = 0; i < n; ++i) {
        const undo_record& last = undo_top();
        if (board.game_ply < 1 || last.game_move == 0 || last.move == 0) {
            print(kLevelError, "cannot undo\n");
            return;
        }
        const int mover = board.board_color[move_to(last.move)];
        side_to_move = mover;
        undo_move(mover, last.move);
        // The record holds the moves on the board: a game logged now ends here.
        game_record.record_ply = board.game_ply;
    }
}

}  // namespace

int cmd_setboard(const char* arg) {
    int side = 0;
    const char* rest = nullptr;
    const char* error = nullptr;
    // The hash table keeps its entries: the keys make stale entries harmless.
    if (set_board_from_fen(arg, side, 0, &rest, &error) != 0) {
        print(kLevelError, "setboard: position refused (%s): %s\n",
              error != nullptr ? error : "malformed FEN", arg);
        return 0;
    }
    side_to_move = side;
    driver.engine_side = side ^ 1;
    driver.game_over = 0;
    return position_changed_result();
}

int cmd_force(const char*) {
    driver.force_mode = 1;
    driver.auto_mode = 0;
    clocks_stop_all();
    return 0;
}

int cmd_undo(const char* arg) {
    const int n = *skip_blanks(arg) == '\0' ? 1 : read_decimal_int(arg);
    take_back(n < 1 ? 1 : n);
    return position_changed_result();
}

int cmd_remove(const char*) {
    take_back(2);
    return position_changed_result();
}

}  // namespace vlek
