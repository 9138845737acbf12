/*
 * Builds the game list's column layouts: the default one puts column k at position k with its
 * default width and gives the last column what the list width leaves, and the filled one renumbers
 * positions and resets only the moves column's width.
 */
#include "database/list_columns.h"

namespace korvane::database {

ColumnLayout default_column_layout(int list_width_twips) {
    ColumnLayout layout;
    int taken = 0;
    for (int k = 0; k < list_column_count - 1; ++k) {
        layout.position[static_cast<std::size_t>(k)] = k;
        layout.width[static_cast<std::size_t>(k)] =
            default_column_widths[static_cast<std::size_t>(k)];
        // Column 1's width is never added to taken. Columns 2..14 sum to 12100, so a 15000-twip
        // list leaves 15000 - 12100 - 1000 = 1900 for the moves column, and a 13000-twip list
        // falls back to 550.
        if (k > 0) taken += default_column_widths[static_cast<std::size_t>(k)];
    }
    const int rest = list_width_twips - taken - last_column_margin;
    layout.position[col_move_list] = col_move_list;
    layout.width[col_move_list] = rest < 0 ? last_column_min_width : rest;
    return layout;
}

ColumnLayout filled_column_layout(const ColumnLayout& current, bool show_moves) {
    ColumnLayout layout = current;
    for (int k = 0; k < list_column_count; ++k) layout.position[static_cast<std::size_t>(k)] = k;
    if (show_moves) {
        // Column 1 keeps position 0, and columns 2..14 each shift one place so that position 1 is
        // free for the moves column.
        for (int k = col_white; k <= col_ending_c; ++k)
            layout.position[static_cast<std::size_t>(k)] = k + 1;
        layout.position[col_move_list] = 1;
        layout.width[col_move_list] = move_list_width_shown;
    } else {
        layout.width[col_move_list] = move_list_width_hidden;
    }
    return layout;
}

}  // namespace korvane::database
