// Services of the search, evaluation, book, learning, xboard and UCI layers
// and of the PGN game log that the game driver and the game record call.
// Each group below names the folder whose code defines its functions; this
// header only gathers the declarations, so that the driver needs no header
// of every layer.
#pragma once

#include <cstdint>

#include "engine/board/board_types.h"

namespace vlek {

// --- search (engine/search) ---
// Searches the position for `side`; returns the move (0 = none) and fills
// the result flags, the move's score, the last iteration's score and the depth.
int think(int side, int& flags, int& score, int& iteration_score, int& depth);
// Ponders on the predicted move for the opponent `side`; `outcome` becomes
// 1 on a ponder hit, 0 when another move was played, -1 to quit, -2 for a new game.
int ponder_on_hint(int side, int& flags, int& score, int& iteration_score, int& depth,
                   int& outcome);
// While a search runs: the board of the moves played, which the display
// shows then (the search's root, or while pondering the position before the
// predicted move); false when no search runs.
bool search_root_board(const int** board_piece, const int** board_color);
// History and killer tables: all zero at a new game; aged after each game move.
void clear_history();
void age_history();

// --- evaluation (engine/eval) ---
void init_eval_tables();

// --- book, ECO names and learning (engine/book) ---
void book_open_main(const char* file_name);
// Chooses (or only lists) a book move among the legal root moves; 0 when none.
move_word book_choose_move(int side, move_entry* moves, int count, move_word* move, int level,
                           int analysing, int* several);
void eco_init();
// Looks the position up for the side to move; 1 when a row was found.
int eco_lookup(int side, char* text, std::uint32_t key_lo, std::uint32_t key_hi, char* code,
               char* opening, char* variation);
void store_learned_positions();
// The learning step after a searched engine move.
void record_learned_position(int score, int iteration_score, int depth, int last_score,
                             int last_book_ply, std::uint32_t move);

// --- game log (engine/tools) ---
// Logs the finished game (PGN files and book-learning checks), once per game.
void log_game_end();
// Writes the book-holes record after an engine move when its conditions hold.
void write_book_hole(std::uint32_t move);
// Book learning of a lost opening.
void book_learn_after_game();
// Whether a PGN file that records the last book move is open (book
// learning with its PGN file, book holes, or the sgames file).
bool game_log_files_active();

// --- xboard and UCI layers (engine/protocol) ---
// Prints an engine move for xboard ("move e2e4"), or rings the bell.
void print_xboard_move(int side, int number, const char* move_text, int engine_moved);
// The UCI search loop: searches the given position and prints "bestmove".
int uci_search_and_bestmove();

}  // namespace vlek
