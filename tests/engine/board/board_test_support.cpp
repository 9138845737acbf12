// Stand-ins for the game driver's state and services that the board library
// uses, and the shared test set-up.
#include "board_test_support.h"

#include <cstdarg>
#include <cstdio>

#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/search/tt.h"
#include "engine/search/zobrist.h"

// Globals that the board library reads; init_engine and set_fen keep side_to_move in step with the
// board, and the others keep these values.
int side_to_move = 0;
int engine_state = 0;
int gui_type = 0;
int fritz_mode = 0;
int space_in_PV = 0;
int move_number_in_PV = 1;

namespace {
std::string printed;
}

// The level is ignored and each call's formatted text, cut to 4095 characters by vsnprintf, is
// added to printed for take_output.
void print(int level, const char* fmt, ...) {
    (void)level;
    char line[4096];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    printed += line;
}

// Clears the hash table only when asked, then empties the undo stack for the given side.
void reset_game_record(int side, int clear_hash) {
    if (clear_hash) vlek::clear_hash_table();
    vlek::reset_undo_stack(side);
}

namespace vlek_test {

void init_engine() {
    // The static flag builds the distance, move and key tables once per process; the position,
    // undo stack and move-number offset are reset on every call, so each test starts from the
    // initial position.
    static bool done = false;
    if (!done) {
        vlek::init_distance_tables();
        vlek::init_move_tables();
        vlek::init_zobrist();
        done = true;
    }
    vlek::set_initial_position();
    vlek::reset_undo_stack(vlek::colour_white);
    vlek::move_number_offset = 0;
    side_to_move = 0;
}

int set_fen(const std::string& fen) {
    int side = 0;
    // On a refused record -1 comes back and side_to_move keeps its earlier value.
    if (vlek::set_board_from_fen(fen.c_str(), side, 1, nullptr) != 0) return -1;
    side_to_move = side;
    return side;
}

std::string take_output() {
    std::string out;
    // The swap leaves printed empty, so the next call returns only what was printed after this
    // one.
    out.swap(printed);
    return out;
}

}  // namespace vlek_test
