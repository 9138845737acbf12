// Search supervision: the node checkpoint that watches the clock and polls
// standard input without blocking, the search statistics, and the two
// pondering drivers.
#pragma once

#include <cstdint>

#include "engine/board/board_types.h"

namespace vlek {

// Node count of the first checkpoint of a search.
inline constexpr std::uint64_t kFirstCheckpoint = 5000;

// Pondering state.
extern move_word predicted_move;
extern int ponder_hit;
extern int ponder_result;  // 1 input ended or asked to quit, 2 a new game or position
extern move_word ponder_move_out;
// Depth (plies) with which an analysed root was stored before its search, for the statistics.
extern int stored_root_depth;
// 1: the table statistics go into the UCI info lines (UCI option "Show hash performance").
extern int show_hash_perf;

// While the engine ponders on a predicted move: the pieces and colours of
// the position before that move (the board of the moves played); false
// otherwise (under UCI the GUI's position is the one played).
bool board_before_predicted_move(const int** pieces, const int** colours);

// Restarts the periodic UCI statistics for a new search.
void start_checkpoint_clock();

// Called when the node count reaches the checkpoint; nonzero when the search must stop.
int node_checkpoint();

// Input polls of the three search states; nonzero = stop.
int poll_input_search();
int poll_input_pondering();
int poll_input_analyze();

void print_uci_nps(double elapsed);
void print_search_stats();

// Console and xboard pondering: plays the predicted move and searches the answer.
int ponder_on_hint(int side, int& flags, int& score, int& iteration_score, int& depth,
                   int& outcome);
// UCI pondering on the position the GUI gave, until "ponderhit" or "stop".
int uci_ponder(int side, int& flags, int& score, int& iteration_score, int& depth, int& outcome);

// Command "." during a search.
int cmd_search_stats(const char* argument);

}  // namespace vlek
