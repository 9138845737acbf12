// The opening tree of a book: forward links (children) built from the
// records' back links, the depth-first walk that collects the lines of the
// book most played first and numbers the lines of every ECO code, and the
// move that leads from a record's parent to the record.
#pragma once

#include "chess/game_state.h"
#include "openings/book_file.h"
#include "pgn/conversion_services.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::openings {

// Line counters start at this value for every ECO code; a counter value v
// becomes the sub-code max(0, v - 901) when the book is refined.
inline constexpr std::int32_t eco_counter_start = 1000;
inline constexpr std::int32_t line_counter_base = 901;
// Descents of one walk step.
inline constexpr int walk_depth_max = 100;
// Child slots whose games count toward a table node.
inline constexpr std::size_t games_sum_slots = 8;

// The tree pointers of one book (index 0 unused; records 1..N).
struct TreePointers {
    bool built = false;     // book_pointers_built
    std::string book_name;  // the book they describe
    std::int32_t root = 0;  // book_root: the last record whose parent is below 1
    std::vector<std::vector<std::int32_t>> children;     // book_children, in record order
    std::vector<std::vector<std::int32_t>> child_games;  // book_child_games, slot by slot
    std::vector<std::int32_t> first_game;                // book_first_game
    std::vector<std::int32_t> eco;                       // book_eco: ECO number 0..511
    std::int32_t record_count() const { return static_cast<std::int32_t>(first_game.size()) - 1; }
};

// Long runs show their progress and poll the stop request through
// pgn::ConversionServices (ProgressBar1 and stop_request of the main window).
using TreeProgress = pgn::ConversionServices;

// Builds the pointers from the open book ("Creating pointers" in panel 10).
// Returns the message for a record whose parent or parent2 lies outside
// the book, or whose parent links lead back to it ("" on success; the
// pointers are then built).
std::string build_tree_pointers(TreePointers& pointers, const BookFile& book, const std::string& book_name,
                                chess::WindowServices& window, TreeProgress& progress);

// The state of one walk.
struct TreeWalk {
    std::vector<bool> visited;                    // tree_visited
    std::vector<std::int32_t> nodes;              // tree_nodes: leaves and table nodes in finish order
    std::vector<std::int32_t> line_counter;       // record_line_counter
    std::vector<std::int32_t> eco_counter;        // eco_line_counter, 500 entries
    int book_branches = 1;
    int book_games_in_line = 1;
    bool stopped = false;

    TreeWalk(std::int32_t record_count, int branches, int games_in_line);
};

// One walk step from record (walk_book_tree): descends to the most played
// unvisited child until a record is finished; returns the record at which
// the step ended.
std::int32_t walk_book_tree(const TreePointers& pointers, TreeWalk& walk, std::int32_t record,
                            chess::WindowServices& window, TreeProgress& progress);

// The walk from start: walk steps, each followed by one climb through the
// parent field read from the book, until the start record is finished, the
// root is left, a stop is requested or N steps were made. Returns the
// parent of the last record finished, or the message for a parent outside
// the book in error.
std::int32_t walk_opening_tree(const TreePointers& pointers, TreeWalk& walk, const BookFile& book,
                               std::int32_t start, chess::WindowServices& window, TreeProgress& progress,
                               std::string& error);

// The move from record_no's parent (or from parent_no when it is not 0) to
// the record, in long algebraic form, "O-O", "O-O-O", or "" when none can be
// named; parent_no returns the predecessor used and parent_out the record's
// parent. Works on the scratch game work.
std::string book_move_from_parent(const std::string& book_name, std::int32_t record_no, std::int32_t& parent_no,
                                  std::int32_t& parent_out, chess::GameState& work, chess::WindowServices& window);

}  // namespace korvane::openings
