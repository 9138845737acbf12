// make_opening_table: the one driver behind "Refine book keys" and "Show
// opening table". It builds the tree pointers once per book, walks the
// tree, and then refines the book's ECO sub-codes, marks the first games of
// the lines in the book's own base, and lays out the opening table for the
// grid window. (The book browser's "Load games" marks the games of its line
// by the position search instead: the first games of the walk's lines are
// not the games that reach a position.)
#pragma once

#include "chess/game_options.h"
#include "database/game_database.h"
#include "grid_contents.h"
#include "openings/opening_tree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::openings {

// Rows of the opening table that hold lines (at most 99), and move steps of a line.
inline constexpr int table_rows_max = 100;
inline constexpr int line_steps_max = 200;

using platform::GridCell;
using platform::GridContents;

// One line of the opening table.
struct OpeningTableRow {
    std::int32_t record = 0;          // the book record of the row
    std::string code;                 // C42/07, or "" without ECO code
    std::vector<std::string> steps;   // steps[0] = d as text; steps[1..d]: last move first
    int depth() const { return static_cast<int>(steps.size()) - 1; }
};

struct OpeningTable {
    std::vector<OpeningTableRow> rows;
    int max_depth = 0;  // D
    // A 100th line was found: the grid then shows row 100 with its number only.
    bool reached_limit = false;
};

// Grid of the opening table (rows, columns, headers, cells) for D and the rows.
GridContents opening_table_grid(const OpeningTable& table, bool use_figurines);

// The state the book commands keep between runs.
struct BookTreeState {
    TreePointers pointers;                        // book_pointers_built and the pointers
    std::vector<std::int32_t> opening_table_records;  // record of each grid row (index 0 unused)
};

struct MakeOpeningTableRequest {
    std::string book_name;
    std::int32_t record_no = 0;  // the start record when neither refine nor show_table
    bool refine = false;
    bool show_table = false;
    int book_branches = 1;
    int book_games_in_line = 1;
};

struct MakeOpeningTableResult {
    bool ran = false;               // the walk ran
    std::int32_t record_no = 0;     // what the walk loop left
    std::vector<std::int32_t> tree_nodes;
    std::vector<std::int32_t> line_counter;
    OpeningTable table;             // the rows when show_table
    std::string error;              // a message already shown that ended the run
};

// Runs make_opening_table: the book is read from book_name; the open
// database (db) is the book's base when the base names agree (letter case
// ignored): its games are marked, and with refine the list is re-ordered.
MakeOpeningTableResult make_opening_table(BookTreeState& state, const MakeOpeningTableRequest& request,
                                          database::GameDatabase& db, const chess::GameOptions& options,
                                          chess::WindowServices& window, TreeProgress& progress);

// "Unrefine book keys": every eco field loses its sub-code. The book is
// written beside and renamed; returns the message of a failure ("" on success).
std::string unrefine_book(const std::string& book_name, chess::WindowServices& window, TreeProgress& progress);

// The warning for a book older than its base.
inline constexpr const char* book_older_message = "CBF file is newer than CBK file! CBK pointers could be unreliable";

// True (book_older_message is due) when the open database is the book's
// base and its .cbf is newer than the .cbk.
bool book_older_than_base(const std::string& database_name, const std::string& book_name);

}  // namespace korvane::openings
