/*
 * Implements MoveNavigation: it turns keys, caret moves, button clicks and chart clicks into a
 * target ply in the game's per-ply arrays. key_down is the hub: buttons are mapped to key codes
 * and run through it, and training mode first replays the game and then sends it a Right key. Most
 * steps select the ply's text with scroll_and_select, then draw it with show_ply or animate_ply,
 * then move the chart marker. state.current_line_level is shared by forward steps, sel_change,
 * step_to_ply and the chart: it records the variation level of the line being stepped, which
 * decides what Enter, Space and V skip.
 */
#include "navigation/move_navigation.h"

#include <string>
#include <string_view>

#include "chess/board.h"
#include "chess/notation.h"
#include "chess/replay.h"

namespace korvane::navigation {

using chess::GameState;
using chess::WindowServices;

namespace {

// The move of a ply in the form the move panel shows.
std::string displayed_move(const GameState& g, int ply) {
    return chess::shown_move(g.move_text[ply], g.options.use_figurines);
}

// F, Right, Down, Enter, Space and V all step forward; key_down decides which of them skip plies
// by variation level.
bool is_forward_key(int key) {
    return key == vk_f || key == vk_right || key == vk_down || key == vk_enter || key == vk_space ||
           key == vk_v;
}

bool is_back_key(int key) {
    return key == vk_left || key == vk_up || key == vk_b;
}

// Key code that a navigation button sends in normal mode.
int button_key(NavigationButton button) {
    // Lets the buttons reuse key_down; the 0 after the switch is a key that no branch handles, so
    // it only reaches the common ending.
    switch (button) {
        case NavigationButton::main_line:
            return vk_enter;
        case NavigationButton::next_variation:
            return vk_v;
        case NavigationButton::start:
            return vk_s;
        case NavigationButton::back:
            return vk_left;
        case NavigationButton::ahead:
            return vk_f;
        case NavigationButton::end:
            return vk_e;
    }
    return 0;
}

}  // namespace

// Worked example: plies 0, 1 and 3 are main line and ply 2 is a variation, with current_ply 3,
// giving 3. Current_ply -1 gives 0, which marks no chart row.
int MoveNavigation::main_line_row(const GameState& g) {
    int count = 0;
    for (int p = 0; p <= g.current_ply && p <= chess::last_ply; ++p) {
        if (!g.move_text[p].empty() && g.variation_level[p] == 0) ++count;
    }
    return count;
}

void MoveNavigation::reset_eval_chart() {
    nav_.set_chart_marker(main_line_row(g_));
}

// Plies whose text position is 0 have no text and are skipped. With positions {5, 10, 16} and
// caret 11 the result is ply 2.
int MoveNavigation::ply_at_caret(int c, int none_found) const {
    for (int k = 0; k < g_.ply_count; ++k) {
        if (g_.ply_text_pos[k] != 0 && g_.ply_text_pos[k] >= c) return k;
    }
    return none_found;
}

// The first, empty selection lies scroll_ahead_chars past the ply so the view scrolls ahead; the
// second selects the ply. The stored positions are 1-based, hence the -1.
void MoveNavigation::scroll_and_select(int j) {
    WindowServices& w = g_.services();
    w.select_move_text(g_.ply_text_pos[j] - 1 + scroll_ahead_chars, 0);
    w.select_move_text(g_.ply_text_pos[j] - 1, g_.ply_text_len[j]);
}

void MoveNavigation::show_ply(int j) {
    WindowServices& w = g_.services();
    g_.current_ply = j;
    (void)chess::restore_position(g_, j);
    g_.pending_move = displayed_move(g_, j);
    w.draw_board(g_);
    w.show_move_status(g_, g_.level().white_to_move);
}

void MoveNavigation::go_to_start() {
    WindowServices& w = g_.services();
    // The text before the first ply is selected; with no such text the selection is empty at 0.
    const int before_first = g_.ply_text_pos[0] - 1;
    w.select_move_text(0, before_first > 0 ? before_first : 0);
    g_.current_ply = chess::first_ply;
    g_.variation_depth = 0;
    (void)chess::restore_position(g_, chess::first_ply);
    // The start snapshot records the other side to move: switch it back so
    // that the board and the FEN show the start position as it is.
    g_.level().white_to_move = !g_.level().white_to_move;
    w.draw_board(g_);
    // The move panel no longer names a move: it shows what it shows at the
    // start of the game.
    w.set_status_panel(chess::move_panel, chess::start_move_status(g_));
}

// The chart marker is set while the paint skip is cleared, and the skip is set again afterwards.
// The key becomes 0 so the caller does nothing more with it.
void MoveNavigation::common_ending(int& key) {
    state.skip_form_paint = false;
    reset_eval_chart();
    state.skip_form_paint = true;
    key = 0;
}

void MoveNavigation::animate_ply(int j) {
    WindowServices& w = g_.services();
    const std::string& text = g_.move_text[j];
    const bool white_to_move = g_.level().white_to_move;
    if (text == "O-O" || text == "O-O-O") {
        // The side to move is the side after the move: Black castled when White is to move.
        const int r = white_to_move ? chess::last_square_index : chess::first_square_index;
        const bool short_side = text == "O-O";
        w.animate_move(r, 7, r, short_side ? 9 : 5, 0, 0, "K");
        w.animate_move(r, short_side ? 10 : 3, r, short_side ? 8 : 6, 0, 0, "R");
    } else {
        std::string_view m = text;
        std::string piece;
        if (!m.empty() && std::string_view("NBRQK").find(m[0]) != std::string_view::npos) {
            piece = std::string(1, m[0]);
            m.remove_prefix(1);
        }
        // Coordinates need five characters after the piece letter: from-file, from-rank, a
        // separator, to-file, to-rank. A file letter minus 94 and a rank digit plus 2 give the
        // board indices: "e2-e4" gives from (4, 7) to (6, 7).
        const bool readable = m.size() >= 5;
        const int ff = readable ? m[0] - 94 : 0;
        const int fr = readable ? m[1] - '0' + 2 : 0;
        const int tf = readable ? m[3] - 94 : 0;
        const int tr = readable ? m[4] - '0' + 2 : 0;
        const std::size_t promotion = m.find('=');
        // Exactly five characters is a plain move, a letter after '=' is the promoted piece, and
        // "e.p." passes the captured pawn's square (from-rank, to-file). Any other form, such as
        // one with a check suffix, is not animated but is still drawn below.
        if (readable && m.size() == 5) {
            w.animate_move(fr, ff, tr, tf, 0, 0, piece);
        } else if (readable && promotion != std::string_view::npos && promotion + 1 < m.size()) {
            w.animate_move(fr, ff, tr, tf, 0, 0, std::string(1, m[promotion + 1]));
        } else if (readable && m.find("e.p.") != std::string_view::npos) {
            w.animate_move(fr, ff, tr, tf, fr, tf, piece);
        }
    }
    // The animation touches only the squares of the move: paint the whole
    // board and the FEN from the model so that they show the ply exactly.
    g_.pending_move = displayed_move(g_, j);
    w.draw_board(g_);
    w.show_move_status(g_, g_.level().white_to_move);
}

void MoveNavigation::key_down(int& key) {
    WindowServices& w = g_.services();
    // 1. Close the comment box, show the chart.
    nav_.close_comment_box();
    w.set_chart_visible(true);
    // 2. The page and line keys stand for start and end.
    if (key == vk_page_down || key == vk_end) key = vk_e;
    if (key == vk_page_up || key == vk_home) key = vk_s;
    // 3. Nothing to step through.
    if (g_.ply_count <= 0) return;

    if (is_forward_key(key)) {
        // 4. Forward.
        const int c = nav_.move_text_caret();
        // When the caret is past every ply the search starts from the last ply. For Right and Down
        // it starts one ply earlier, so the ply at the caret is itself a candidate.
        int i = ply_at_caret(c, g_.ply_count - 1);
        if (key == vk_right || key == vk_down) --i;
        int j = -1;
        // A caret at 0 always goes to ply 0.
        if (c == 0) {
            j = 0;
        } else {
            for (int k = i + 1; k < g_.ply_count; ++k) {
                if (g_.move_text[k].empty()) continue;
                const int level = g_.variation_level[k];
                // Enter and Space stay out of deeper variations, and V skips plies at the current
                // level so it lands in another line. F, Right and Down take the next ply with
                // text.
                if ((key == vk_enter || key == vk_space) && level > state.current_line_level)
                    continue;
                if (key == vk_v && level == state.current_line_level) continue;
                j = k;
                break;
            }
        }
        if (j < 0) return;
        const int level = g_.variation_level[j];
        g_.variation_depth = level;
        scroll_and_select(j);
        // Only the first ply, the next ply of the same line, or Enter while on the main line is
        // animated. Any other target is a jump and is drawn directly.
        const bool plain = j == 0 ||
                           (j == g_.current_ply + 1 && level == state.current_line_level) ||
                           (key == vk_enter && state.current_line_level == 0);
        state.current_line_level = level;
        g_.current_ply = j;
        (void)chess::restore_position(g_, j);
        g_.pending_move = g_.move_text[j];
        if (plain && g_.move_text[j] != "--") {
            animate_ply(j);
        } else {
            // A jump, or a step onto a null move (nothing to animate): draw the ply.
            g_.pending_move = displayed_move(g_, j);
            w.draw_board(g_);
            w.show_move_status(g_, g_.level().white_to_move);
        }
        common_ending(key);
        return;
    }
    if (is_back_key(key) || key == vk_e) {
        // 5. Back, and 6. the last ply.
        int j = 0;
        if (key == vk_e) {
            j = g_.ply_count - 1;
        } else {
            const int i = ply_at_caret(nav_.move_text_caret(), g_.ply_count);
            if (i == 0) {
                go_to_start();
                return;
            }
            j = i - 1;
        }
        while (j >= 0 && g_.move_text[j].empty()) --j;
        if (j < 0) {
            go_to_start();
            return;
        }
        g_.variation_depth = g_.variation_level[j];
        scroll_and_select(j);
        show_ply(j);
        common_ending(key);
        return;
    }
    if (key == vk_s) {
        // 7. The start position.
        go_to_start();
        return;
    }
    // 8. "C" opens the comment box. 9. The common ending.
    if (key == vk_c) nav_.open_comment_box();
    common_ending(key);
}

void MoveNavigation::sel_change() {
    WindowServices& w = g_.services();
    nav_.close_comment_box();
    w.set_chart_visible(true);
    g_.engine.book_miss_count = 0;
    // A game without move text, or a right click, leaves the ply as it is.
    constexpr int first_ply_text_min = 9;
    if (g_.ply_text_pos[0] < first_ply_text_min || state.right_button_down) return;
    const int c = nav_.move_text_caret();
    int i = 0;
    // Finds the first ply whose text ends at or after the caret. With pos {9, 15}, len {4, 4} and
    // caret 14, ply 0 ends at 13, so i = 1.
    while (i < g_.ply_count &&
           !(g_.ply_text_pos[i] != 0 && c <= g_.ply_text_pos[i] + g_.ply_text_len[i]))
        ++i;
    if (i == 0 && g_.ply_text_pos[0] > c) {
        go_to_start();
        return;
    }
    int j = i;
    while (j < g_.ply_count && g_.move_text[j].empty()) ++j;
    if (j >= g_.ply_count) return;
    g_.variation_depth = g_.variation_level[j];
    scroll_and_select(j);
    state.current_line_level = g_.variation_level[j];
    show_ply(j);
    reset_eval_chart();
}

void MoveNavigation::training_step(NavigationButton button) {
    int p = chess::last_ply;
    // Main line: targets the first later ply with text whose next ply has text on the main line.
    // Otherwise it targets the next ply with text. If none is found, p stays last_ply.
    if (button == NavigationButton::main_line) {
        for (int k = g_.current_ply + 1; k < chess::last_ply; ++k) {
            if (!g_.move_text[k].empty() && !g_.move_text[k + 1].empty() &&
                g_.variation_level[k + 1] == 0) {
                p = k;
                break;
            }
        }
    } else {
        for (int k = g_.current_ply + 1; k <= chess::last_ply; ++k) {
            if (!g_.move_text[k].empty()) {
                p = k;
                break;
            }
        }
    }
    // The game is replayed up to p, then a Right key steps from the caret as a normal forward
    // move.
    chess::replay_to_move(g_, p);
    int key = vk_right;
    key_down(key);
}

void MoveNavigation::button_click(NavigationButton button) {
    // Only these three buttons change in training mode; start, back and end always run as keys.
    const bool training_button = button == NavigationButton::main_line ||
                                 button == NavigationButton::next_variation ||
                                 button == NavigationButton::ahead;
    if (g_.options.training_mode && training_button) {
        training_step(button);
        return;
    }
    int key = button_key(button);
    key_down(key);
    if (nav_.move_text_is_visible()) g_.services().focus_move_text();
}

void MoveNavigation::training_mode_click() {
    g_.options.training_mode = !g_.options.training_mode;
    g_.services().set_status_panel(training_panel,
                                   g_.options.training_mode ? training_mode_text : "");
}

void MoveNavigation::step_to_ply(int j) {
    // An out-of-range j is ignored.
    if (j < 0 || j >= g_.ply_count) return;
    g_.variation_depth = g_.variation_level[j];
    scroll_and_select(j);
    state.current_line_level = g_.variation_depth;
    show_ply(j);
    reset_eval_chart();
}

void MoveNavigation::chart_point_selected(int n) {
    WindowServices& w = g_.services();
    int count = 0;
    // Walks the main-line plies that have text to the n-th. When n is 0, negative or past the
    // count, current_ply keeps its value and that ply is shown again.
    for (int p = 0; p < g_.ply_count; ++p) {
        if (g_.move_text[p].empty() || g_.variation_level[p] != 0) continue;
        if (++count == n) {
            g_.current_ply = p;
            break;
        }
    }
    if (g_.current_ply < 0) {
        // No ply reached yet: the start position stays shown.
        go_to_start();
    } else {
        const int j = g_.current_ply;
        g_.variation_depth = g_.variation_level[j];
        scroll_and_select(j);
        state.current_line_level = g_.variation_depth;
        show_ply(j);
    }
    reset_eval_chart();
    if (nav_.move_text_is_visible()) w.focus_move_text();
}

}  // namespace korvane::navigation
