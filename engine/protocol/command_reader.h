// The line reader shared by the three dialects: lines come from a pending
// line, the command script or standard input, and are tried as a move, a
// shell escape, "quit" and then against the command table.
#pragma once

#include <cstdio>
#include <string>

namespace vlek {

// Longest file name a command takes (characters); longer names are refused.
constexpr std::size_t file_name_max = 255;
// Most command scripts opened one from another before standard input is
// read again: a script that opens itself (directly or through others)
// would otherwise be read forever.
constexpr int script_chain_max = 64;

// Reader state.
struct CommandReader {
    std::string pending_input;        // a line kept during a search, up to 8191 characters
    int pending_flag = 0;             // 1 while pending_input holds a line
    std::FILE* input_file = nullptr;  // the command script being read, or none (standard input)
    int scripts_in_a_row = 0;         // scripts opened since standard input was last the source
};

extern CommandReader command_reader;

// Reads and executes lines until a move is entered or a handler asks the
// driver to act. Returns the move (0 = none); status: 0 quit or end of
// input; 1 a move (or "stop" while pondering under UCI); 5 "ponderhit"
// while pondering under UCI; -1 while pondering, an illegal line, any
// command in force mode, or (under xboard and at the console) a command
// with flags 0 or "result", which is kept as the pending line to run once
// the pondering has ended; 2 while pondering under UCI, a command whose
// handler returned 0; 10 while pondering under xboard, a command with
// flag 8; otherwise the nonzero result of a handler.
int read_and_execute_input(int& status);

// Takes a line that arrived during a search: a command with flag 2 runs at
// once (0); any other non-empty line is kept as the pending line and the
// result is 1 (the search must stop).
int handle_input_during_search(const char* line);

// Whether the line kept during a search is the "result" command: the game
// has ended, and the search's move must be neither sent nor recorded.
bool result_line_pending();

// Prints the prompt at level 13 and reads one line of standard input (at
// most size - 1 characters, without its line end) into buffer; at the end
// of input prints the end-of-file message and returns nullptr.
char* read_input_line(const char* prompt, char* buffer, int size);

// Prints the one error line for an input line longer than `max_chars`
// characters, which is refused whole.
void report_long_line(std::size_t max_chars);

// Makes the named file the source of command lines; false (after the
// file-opening message) when it cannot be opened.
bool open_command_script(const char* name);

// Closes a command script that is still open (program end).
void close_command_script();

// Called by the node checkpoint; does nothing.
void checkpoint_hook(int a, int b);

// Runs a shell command line through /bin/sh -c and waits for it.
void run_shell_command(const char* command);

}  // namespace vlek
