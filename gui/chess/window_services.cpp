/*
 * Implements the shared do-nothing window and the recording HeadlessWindow, whose overrides store
 * what a screen would show in public fields and private maps that tests read back.
 */
#include "chess/window_services.h"

#include "chess/fen.h"
#include "chess/game_state.h"

namespace korvane::chess {

WindowServices& null_window()
{
    // A function-local static is built once, on the first call, and every caller gets the same
    // instance.
    static NullWindow window;
    return window;
}

void HeadlessWindow::set_status_panel(int panel, std::string_view text)
{
    panels_[panel] = std::string(text);
    // Each write replaces the panel's text and counts up, so a test can tell a rewrite of the same
    // text from no write at all.
    ++writes_[panel];
}

std::string HeadlessWindow::status_panel(int panel) const
{
    auto it = panels_.find(panel);
    return it == panels_.end() ? std::string() : it->second;
}

int HeadlessWindow::status_writes(int panel) const
{
    auto it = writes_.find(panel);
    return it == writes_.end() ? 0 : it->second;
}

void HeadlessWindow::rtf_append(std::string_view text, bool bold, Colour colour)
{
    text_.append(text, bold, colour);
    selection_start = 1;
    selection_length = text_.length() - 1;
}

void HeadlessWindow::rtf_insert(std::string_view text, int position, bool bold, Colour colour)
{
    text_.insert(text, position, bold, colour);
    // The inserted text is left selected, as the interface asks for.
    selection_start = position;
    selection_length = static_cast<int>(text.size());
}

void HeadlessWindow::rtf_delete(int position, int length)
{
    // The selection fields keep their values after a deletion.
    text_.erase(position, length);
}

void HeadlessWindow::clear_move_text()
{
    text_.clear();
    selection_start = 0;
    selection_length = 0;
}

void HeadlessWindow::select_move_text(int start, int length)
{
    selection_start = start;
    selection_length = length;
}

void HeadlessWindow::draw_board(GameState& g)
{
    // make_fen fills g.current_fen, so it must run before the FEN is copied; this is also why g is
    // taken by non-const reference.
    make_fen(g);
    drawn_fen = g.current_fen;
    ++boards_drawn;
}

void HeadlessWindow::animate_move(int fr, int ff, int tr, int tf, int cr, int cf, std::string_view letter)
{
    animations.push_back({fr, ff, tr, tf, cr, cf, std::string(letter)});
}

void HeadlessWindow::show_move_status(const GameState& g, bool /*white*/)
{
    move_statuses.push_back(g.pending_move);
}

void HeadlessWindow::show_player_labels(const GameHeader& header)
{
    white_label = header.hdr_white;
    black_label = header.hdr_black;
}

void HeadlessWindow::set_analysis_button(int image, std::string_view tooltip, bool checked)
{
    analysis_image = image;
    analysis_tooltip = std::string(tooltip);
    analysis_checked = checked;
}

bool HeadlessWindow::ask_yes_no(std::string_view text)
{
    questions.emplace_back(text);
    // Once the scripted answers are used up, every further question gets No but is still recorded.
    if (yes_no_used >= yes_no_answers.size()) {
        return false;
    }
    return yes_no_answers[yes_no_used++];
}

}  // namespace korvane::chess
