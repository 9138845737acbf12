// Replays of the current game's move-byte stream: the full replay that
// renders the move text, the replay to one ply for training mode, and the
// silent replay for classification.
#pragma once

#include "chess/game_state.h"

#include <string>

namespace korvane::chess {

// Builds level 0 from g.setup_bytes (border, then two squares per byte);
// the side to move, castling rights and e.p. file stay as they are, and an
// e.p. file on the level opens the en-passant capture.
void setup_position_from_bytes(GameState& g);

// Replays the whole game, rebuilds the per-ply arrays and snapshots, writes
// the move text and the evaluation chart, and leaves the board at the start
// position (current_ply -1). For a set-up position it ends waiting for a
// click on the board (g.skip_board_click); end_setup_wait finishes it.
void show_game(GameState& g);

// The message panel's hint while show_game waits for that click.
inline constexpr const char* setup_wait_hint = "Click on the board to go on";

// The move panel's text at the start of the current game: the side to move
// of a set-up position, "" for the initial position (as the replay leaves
// the panel).
std::string start_move_status(const GameState& g);

// Ends the wait of show_game for a set-up position: with finish, as a click
// on the board does, the rest of the replay's end runs; without, as a click
// in the game list does, the wait is only dropped.
void end_setup_wait(GameState& g, bool finish);

// Replays the game up to and including stream position target, writes the
// move text of that part and selects the move reached.
void replay_to_move(GameState& g, int target);

// Replays the main line silently up to the book depth, storing the k-th
// main-line move and its position at index k of move_text and ply_history.
// Returns the number of main-line moves stored (indices 1..n); entries
// above n hold what earlier games left there.
int replay_for_classification(GameState& g);

// Header line of the move text: players, ratings above 1600, the game number.
std::string game_header_line(const GameState& g);

}  // namespace korvane::chess
