// The 15 columns of the game list: captions, default widths, and where the
// columns stand when the moves column is shown.
#pragma once

#include <array>
#include <cstdint>

namespace korvane::database {

inline constexpr int list_column_count = 15;

// Column numbers (0-based here; the list calls them 1..15).
enum ListColumn : int {
    col_number = 0,
    col_white = 1,
    col_white_elo = 2,
    col_black = 3,
    col_black_elo = 4,
    col_source = 5,
    col_eco = 6,
    col_year = 7,
    col_result = 8,
    col_moves = 9,
    col_comment = 10,
    col_ending_a = 11,
    col_ending_b = 12,
    col_ending_c = 13,
    col_move_list = 14,
};

inline constexpr std::array<const char*, list_column_count> list_column_captions = {
    "N",      "white", "wELO",    "black", "bELO", "source", "ECO",      "year",
    "result", "mov",   "comment", "endA",  "endB", "endC",   "move list"};

// Default widths in twips of columns 1..14; column 15 takes the rest.
inline constexpr std::array<int, list_column_count - 1> default_column_widths = {
    800, 2000, 650, 2000, 650, 2000, 550, 650, 600, 550, 800, 550, 550, 550};
// Width of the last column when the rest is negative, and the margin kept.
inline constexpr int last_column_min_width = 550;
inline constexpr int last_column_margin = 1000;
// Width of the moves column after a list is filled.
inline constexpr int move_list_width_shown = 14000;
inline constexpr int move_list_width_hidden = 1200;

// Position (0-based) and width in twips of every column.
struct ColumnLayout {
    std::array<int, list_column_count> position{};
    std::array<int, list_column_count> width{};
};

// The default order and widths for a list of the given width in twips:
// column k at position k; column 15 the width less columns 2..14 less the
// margin, or the minimum when that is negative.
ColumnLayout default_column_layout(int list_width_twips);

// The order after a list is filled: with the moves column shown it stands
// second (14000 twips wide) and columns 2..14 move one place right;
// otherwise every column stands at its own position and the moves column is
// 1200 twips wide. Other widths are those of `current`.
ColumnLayout filled_column_layout(const ColumnLayout& current, bool show_moves);

}  // namespace korvane::database
