// Game-driver state and services that the board, notation and perft code
// read or call. The game driver (engine/protocol) defines them; the board
// library only declares them here.
#pragma once

#include "engine/protocol/output.h"

// Side to move of the game (0 White, 1 Black).
extern int side_to_move;
// 0 normal, 1 pondering, 2 analysing.
extern int engine_state;
// Protocol switches: `gui_type` 2 asks for coordinate notation in move texts.
extern int gui_type;
extern int fritz_mode;
// Principal-variation text settings.
extern int space_in_PV;
extern int move_number_in_PV;

// Starts the game record at the current position with `side` to move
// (clearing the hash table when `clear_hash` and not in fritz mode).
void reset_game_record(int side, int clear_hash);
