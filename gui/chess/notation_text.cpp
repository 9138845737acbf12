#include "chess/notation_text.h"

namespace korvane::chess {

void insert_notation_text(GameState& g, int ply, std::string& text, bool bold, Colour colour)
{
    if (text.empty() || !PlyArray<int>::in_range(ply)) return;
    text += ' ';
    const int p = g.ply_text_pos[ply] - 1;
    const bool main_line = g.variation_level[ply] == 0;
    Colour c = colour;
    bool b = false;
    if (colour != 0) {
        b = main_line && bold;
    } else {
        c = main_line ? black_colour : g.options.variation_colour(g.variation_level[ply]);
    }
    WindowServices& w = g.services();
    w.rtf_insert(text, p, b, c);
    w.select_move_text(g.ply_text_pos[ply] - 1, g.ply_text_len[ply]);
    const int added = static_cast<int>(text.size());
    for (int k = ply + 1; k < g.ply_count && k <= last_ply; ++k) {
        if (g.ply_text_pos[k] > 0) g.ply_text_pos[k] += added;
    }
}

void remove_notation_text(GameState& g, int ply)
{
    if (!PlyArray<int>::in_range(ply)) return;
    const int s = g.ply_text_pos[ply] - 1;
    const int e = s + g.ply_text_len[ply] + static_cast<int>(g.comment_text[ply].size());
    const int removed = e - s + 1;
    g.services().rtf_delete(s, removed);
    for (int k = ply + 1; k < g.ply_count && k <= last_ply; ++k) {
        if (g.ply_text_pos[k] > 0) g.ply_text_pos[k] -= removed;
    }
}

}  // namespace korvane::chess
