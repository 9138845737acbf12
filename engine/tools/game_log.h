// The PGN game log: the sgames file and the log file receive each finished
// game; "bklearn.pgn", "bklearn2.pgn" and "bkholes.pgn" receive games whose
// opening went wrong or left the book early.
#pragma once

#include <cstdio>
#include <string>

namespace vlek {

// Open files of the game log.
struct GameLogFiles {
    std::FILE* sgames = nullptr;
    std::FILE* bklearn = nullptr;
    std::FILE* bkholes = nullptr;
};
extern GameLogFiles game_log_files;

// The result tag of a result text ("1-0", "0-1", "1/2-1/2" or "*").
const char* result_tag(const std::string& result_text);
// A tag value with `"` and `\` escaped.
std::string escape_tag_value(const std::string& value);
// The result text as PGN move text: a trailing comment goes first
// ("{Draw by repetition} 1/2-1/2").
std::string result_as_movetext(const std::string& result_text);

void write_pgn_header(std::FILE* file, const std::string& result);
void write_pgn_header_minimal(std::FILE* file, const std::string& result);
// Writes the recorded moves wrapped at 80 columns and the result; returns
// the length of the last line.
int write_pgn_moves(std::FILE* file, const std::string& result, int with_annotations);
void write_game_pgn(std::FILE* file);
void write_game_to_files();

// Opens "bklearn.pgn" for appending (on) or closes it (off); false when it
// could not be opened.
bool open_bklearn_file(bool on);
// Closes the sgames, "bklearn.pgn" and "bkholes.pgn" files (program end).
void close_game_log_files();

int cmd_sgames(const char* arg);
int cmd_ml(const char* arg);
int cmd_book_holes(const char* arg);

}  // namespace vlek
