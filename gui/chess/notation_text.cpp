/*
 * Edits the move-text view in place through the window services and keeps g.ply_text_pos in step:
 * after each insertion or deletion, the recorded start of every later ply with text moves by the
 * change in length. Recorded positions are 1-based and 0 marks a ply without text. rtf_insert,
 * rtf_delete and select_move_text take 0-based offsets, hence the -1 at each use.
 */
#include "chess/notation_text.h"

#include "chess/replay.h"

namespace korvane::chess {

namespace {

// Moves the text positions of the plies from `from` on by delta characters.
void shift_text_positions(GameState& g, int from, int delta)
{
    for (int k = from; k < g.ply_count && k <= last_ply; ++k) {
        if (g.ply_text_pos[k] > 0) g.ply_text_pos[k] += delta;
    }
}

}  // namespace

void insert_notation_text(GameState& g, int ply, std::string& text, bool bold, Colour colour)
{
    if (text.empty() || !PlyArray<int>::in_range(ply)) return;
    text += ' ';
    const int p = g.ply_text_pos[ply] - 1;
    const bool main_line = g.variation_level[ply] == 0;
    Colour c = colour;
    bool b = false;
    // A given colour keeps bold only on the main line; colour 0 means black on the main line and
    // the colour of the variation's level otherwise, never bold.
    if (colour != 0) {
        b = main_line && bold;
    } else {
        c = main_line ? black_colour : g.options.variation_colour(g.variation_level[ply]);
    }
    WindowServices& w = g.services();
    w.rtf_insert(text, p, b, c);
    w.select_move_text(g.ply_text_pos[ply] - 1, g.ply_text_len[ply]);
    shift_text_positions(g, ply + 1, static_cast<int>(text.size()));
}

void remove_notation_text(GameState& g, int ply)
{
    if (!PlyArray<int>::in_range(ply)) return;
    const int s = g.ply_text_pos[ply] - 1;
    const int e = s + g.ply_text_len[ply] + static_cast<int>(g.comment_text[ply].size());
    // The span is the move text, its comment and one separator: with a text length of 5 and a
    // 3-character comment, 9 characters go.
    const int removed = e - s + 1;
    g.services().rtf_delete(s, removed);
    shift_text_positions(g, ply + 1, -removed);
}

void show_header_change(GameState& g)
{
    WindowServices& w = g.services();
    w.show_player_labels(g.header);
    const std::size_t line_end = w.move_text_plain().find("\r\n");
    if (line_end == std::string::npos) return;
    // The old heading's length counts its CRLF; the new heading from game_header_line ends with
    // its own.
    const int old_length = static_cast<int>(line_end) + 2;
    const std::string heading = game_header_line(g);
    w.rtf_delete(0, old_length);
    w.rtf_insert(heading, 0, true, game_line_colour);
    shift_text_positions(g, first_ply, static_cast<int>(heading.size()) - old_length);
    if (g.current_ply >= 0 && g.current_ply < g.ply_count && g.ply_text_pos[g.current_ply] > 0) {
        w.select_move_text(g.ply_text_pos[g.current_ply] - 1, g.ply_text_len[g.current_ply]);
    } else {
        w.select_move_text(0, 0);
    }
}

}  // namespace korvane::chess
