// Thinking output: the reports of the root search in the console, xboard,
// ICS and UCI forms, and the console list that excludes root moves.
#pragma once

#include <cstdint>

namespace vlek {

struct root_move_entry;

// Settings of the thinking output.
struct ThinkingSettings {
    std::uint64_t noise = 0;   // reports with fewer nodes are suppressed
    int max_PV_WB = 200;       // length limit of the PV in xboard lines
    int max_PV_tellics = 350;  // length limit in ICS lines
    int eml_mode = 0;          // 1: the console user may exclude root moves
    int show_egtb = 1;         // UCI: 0 never, 1 at end of search, 2 always
};

extern ThinkingSettings thinking;

// Reports a principal variation: `mark` "++" fail high, "--" fail low,
// otherwise an ordinary report; `kind` 0 during the search, 2 the final
// report of a search whose move is played, 1 that of an unconfirmed ponder search.
void print_thinking(const std::uint16_t* pv, int score, int depth, double seconds, const char* mark,
                    int kind);

// The console list of root moves: the user toggles exclusion marks by number.
void show_root_moves(root_move_entry* list, int count);
void format_root_move_entry(const root_move_entry* list, const bool* marks, int count);
int nth_valid_root_move(const root_move_entry* list, const bool* marks, int count, int n);

// Commands of the settings.
int cmd_noise(const char* argument);
int cmd_max_PV_WB(const char* argument);
int cmd_max_PV_tellics(const char* argument);
int cmd_space_in_PV(const char* argument);
int cmd_move_number_in_PV(const char* argument);
int cmd_eml_mode(const char* argument);

}  // namespace vlek
