// The ECO text table ("chessfiles/devudazi.txt") and its import into a CBF
// database, one game per opening: the opening's name as its source, its ECO
// code in the header and its moves as the main line.
//
// The table is single-byte text, read line by line; a line's kind is its
// first character after leading blanks:
//   "-"        ECO line: columns 38..40 (1-based, as read) give the current ECO text
//   "1"        first move line of the current opening: "1." then coordinate
//              moves one blank apart; the opening takes the current ECO text
//   "a".."h"   continuation move line
//   "A".."E"   name line: starts a new opening, the trimmed line is its name
//   other      ignored
#pragma once

#include "chess/game_state.h"
#include "chess/window_services.h"
#include "gamefiles/cbf_record.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::openings {

inline constexpr const char* eco_table_relative_path = "chessfiles/devudazi.txt";
inline constexpr const char* eco_import_base_name = "temp_eco";
inline constexpr const char* eco_player_text = "white - black";

struct EcoOpening {
    std::string name;       // the name line, trimmed
    std::string eco_text;   // the ECO text current at its first move line ("" before any)
    std::string move_text;  // groups of a four-character move and a blank
    std::int64_t line = 0;  // line number of the name line
};

struct EcoTable {
    std::vector<EcoOpening> openings;
    // Line numbers of move lines that came before the first name line.
    std::vector<std::int64_t> orphan_move_lines;
};

// Reads the lines of a table into openings (first pass).
EcoTable parse_eco_lines(const std::vector<std::string>& lines);

// ECO number of an ECO text: 100 * letter (A = 0 .. E = 4) + the two digits
// + 1; 0 for an empty text, another letter or digits that are not digits.
int eco_table_number(std::string_view eco_text);

// The moves of a move text: four characters from every fifth one, n = L / 5
// rounded to the nearest whole number.
std::vector<std::string> eco_move_tokens(std::string_view move_text);

// The record of one opening, its moves encoded from the initial position on
// the work state; or the reason why its moves do not all encode.
std::variant<gamefiles::CbfRecord, std::string> eco_opening_record(const EcoOpening& opening, chess::GameState& work);

struct EcoImportResult {
    bool converted = false;     // the pair was written
    std::int64_t games = 0;     // openings written
    std::filesystem::path base;  // the pair written, without extension
    std::string message;        // the message shown at the end ("" when none)
};

// "Import devudazi.txt": converts the table at table_path into the pair
// target_base (.cbf/.cbi), written beside and renamed. A missing table does
// nothing and shows nothing. Openings whose moves do not all encode, move
// lines before the first name line and lines too long for the text reader
// are skipped and named in one report; then "File converted to " and the
// pair's path.
EcoImportResult convert_eco_file(const std::filesystem::path& table_path, const std::filesystem::path& target_base,
                                 chess::WindowServices& window);

}  // namespace korvane::openings
