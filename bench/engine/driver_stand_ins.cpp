// The game driver's state and services that the board library uses, for the
// stand-alone benchmark tools: output goes straight to standard output.
#include <cstdarg>
#include <cstdio>

#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/search/tt.h"

int side_to_move = 0;
int engine_state = 0;
int gui_type = 0;
int fritz_mode = 0;
int space_in_PV = 0;
int move_number_in_PV = 1;

void print(int level, const char* fmt, ...) {
    (void)level;
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
}

void reset_game_record(int side, int clear_hash) {
    if (clear_hash) vlek::clear_hash_table();
    vlek::reset_undo_stack(side);
}
