// The command table shared by the console, xboard and UCI dialects.
#pragma once

namespace vlek {

// A command handler takes the rest of the line and returns what the reader
// must do next.
using command_handler = int (*)(const char* argument);

// Handler results.
constexpr int command_keep_reading = 0;  // go on reading input
constexpr int command_act = 1;           // the driver must search, analyse or re-evaluate
constexpr int command_new_position = 2;  // a new game or position
constexpr int command_ponder = 3;        // the ponder command has set a move to ponder on

// Flag bits. Any nonzero value: the command is accepted while pondering.
constexpr int command_flag_during_search = 2;   // runs at once when it arrives during a search
constexpr int command_flag_ponder_goes_on = 8;  // under xboard the pondering goes on afterwards

// One row: name, handler and flags.
struct command_entry {
    const char* name;
    command_handler handler;
    int flags;
};

// Number of rows; the table is ended by a row with a null name.
constexpr int command_count = 151;

// The rows in matching order (first match wins).
extern const command_entry command_table[command_count + 1];

}  // namespace vlek
