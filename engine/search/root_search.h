// The root search and iterative deepening: `think`, the one entry into the
// search for the game driver, the UCI layer and the pondering drivers.
#pragma once

#include <cstdint>

#include "engine/protocol/clock.h"
#include "engine/search/search.h"

namespace vlek {

// Bits of the result flags of `think`.
inline constexpr int kThinkBook = 0x01;
inline constexpr int kThinkBookSeveral = 0x801;
inline constexpr int kThinkMateFor = 0x02;
inline constexpr int kThinkMateInOne = 0x102;
inline constexpr int kThinkMated = 0x04;
inline constexpr int kThinkStalemate = 0x08;
inline constexpr int kThinkOnlyMove = 0x10;
inline constexpr int kThinkCheckmated = 0x20;
inline constexpr int kThinkRepetition = 0x40;
inline constexpr int kThinkFiftyMoves = 0x80;
inline constexpr int kThinkBareKings = 0x200;
inline constexpr int kThinkSearched = 0x400;

// Kinds of a thinking report.
inline constexpr int kReportDuring = 0;
inline constexpr int kReportPonderFinal = 1;
inline constexpr int kReportFinal = 2;

// One legal root move with its score, its line and its text.
struct root_move_entry {
    move_word move;
    std::uint16_t reply;  // first move of the line after this move (the move to ponder on)
    int score;
    int searched_depth;  // 1/64 ply; -10 until the entry became best inside the window
    pv_line line;        // the move followed by its line
    char san[12];
};

// Most legal moves a position can have, with room to spare.
inline constexpr int kMaxRootMoves = 256;
// Most moves a UCI `searchmoves` list keeps.
inline constexpr int kMaxSearchMoves = 301;

extern root_move_entry root_moves[kMaxRootMoves];
extern int root_move_count;
extern int root_move_number;
extern char root_move_text[16];
extern int best_change_count;
extern int stop_score;
extern int iteration_depth;

// Time limits of the current search (seconds) and the current limit with its fail-low flag.
extern double usetime;
extern double mintime;
extern double maxtime;
extern double current_limit;
extern int fail_low_flag;
extern int single_reply_pondering;
// 1 while `think` runs; the board snapshot of its root.
extern int searching;
extern int root_board_piece[64];
extern int root_board_color[64];
// Stamp of the search clock.
extern clock_stamp_t search_start;

// UCI `searchmoves`: the moves the root search is restricted to (count 0 = all).
extern move_word searchmoves[kMaxSearchMoves];
extern int searchmoves_count;
// UCI `go mate N`: stop once a mate in at most N moves is found (0 = not asked).
extern int mate_search_moves;

// Predicted reply of the opponent (low 16 bits) and its coordinate text.
extern move_word hint_move;
extern char hint_text[16];
// Settings the root search reads: the book while analysing, the first-move
// mode bits and kids mode (set by their console commands).
extern int show_book;
extern int halvec_mode;
extern int kids_mode;

// Reports a new best root move to a running test suite.
void test_track_best_move(move_word move, int depth, int score);

int think(int side, int& flags, int& score, int& iteration_score, int& depth);
int iterative_deepening(int side, int& flags, int& score, int& iteration_score, int& depth);
int search_root(int alpha, int beta, int side, int depth_plies, std::uint16_t* pv, int count);
void pick_best_root_move(int count, root_move_entry* entries);
void set_root_pv(root_move_entry& entry, const std::uint16_t* line, move_word move, int complete);
void get_root_pv(const root_move_entry& entry, std::uint16_t* out);

// Seconds since the search started.
double search_elapsed();

}  // namespace vlek
