// The engine side of the UCI protocol: identification and options, the
// option setter, the position and go commands, the search loop that
// answers with "bestmove", and the UCI form of the thinking output.
#pragma once

#include <cstdint>

#include "engine/board/board_types.h"

namespace vlek {

// 1: "info string" confirmations of setoption (command debug).
extern int uci_debug;
// Half-moves of the last position command that repeated the game record.
extern int matched_plies;

// Coordinate text of a move for UCI: "e2e4", "e7e8q", "0000" for no move.
char* uci_move_text(std::uint32_t move, char* buffer);

// The UCI text of a principal variation: coordinate moves separated by blanks,
// continued from the transposition table, without markers.
void uci_pv_text(const std::uint16_t* pv, char* buffer, int size);

// "cp 35", "mate 1", "mate -1", with " upperbound"/" lowerbound" for marks "--"/"++".
char* uci_score_text(int score, const char* mark, char* buffer);

// Per root move: "info currmove ..." once the search has run a while.
void print_uci_currmove(std::uint32_t move, int depth, int number, int count);

// The UCI form of a thinking report.
void print_uci_thinking(const std::uint16_t* pv, int score, int depth, double seconds,
                        const char* mark, int kind);

// 0 when `text` does not name `option`; 1 when no "value" follows; 2 with the value copied.
int parse_setoption_name_value(const char* option, const char* text, char* value, int value_size);

// Reads the moves of "go searchmoves"; returns where the parsing stopped.
const char* parse_searchmoves(const char* text);

// The go line under UCI; returns 1 (the driver searches).
int uci_go(const char* text);

// Search, "bestmove", then commands until the next go; 1 when the program is to end.
int uci_search_and_bestmove();

// Commands.
int cmd_uci(const char* argument);
int cmd_debug(const char* argument);
int cmd_isready(const char* argument);
int cmd_setoption(const char* argument);
int cmd_position(const char* argument);
int cmd_stop(const char* argument);
int cmd_go(const char* argument);
int cmd_move(const char* argument);

}  // namespace vlek
