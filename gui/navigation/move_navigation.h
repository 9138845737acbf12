// Navigation through the current game: the keys of the move-text view, a
// click in it, the six navigation buttons, training mode and the points of
// the evaluation chart. Every step finds a ply in the per-ply arrays,
// selects its text, loads its stored position into the board model (no
// replay) and shows it. After every step the board and the FEN box show
// exactly the position of the current ply.
#pragma once

#include "chess/game_state.h"
#include "navigation/navigation_window.h"

namespace korvane::navigation {

// Key codes of the move-text view (the platform's virtual-key numbers).
inline constexpr int vk_enter = 13;
inline constexpr int vk_space = 32;
inline constexpr int vk_page_up = 33;
inline constexpr int vk_page_down = 34;
inline constexpr int vk_end = 35;
inline constexpr int vk_home = 36;
inline constexpr int vk_left = 37;
inline constexpr int vk_up = 38;
inline constexpr int vk_right = 39;
inline constexpr int vk_down = 40;
inline constexpr int vk_b = 66;
inline constexpr int vk_c = 67;
inline constexpr int vk_e = 69;
inline constexpr int vk_f = 70;
inline constexpr int vk_s = 83;
inline constexpr int vk_v = 86;

// How far past a ply the view scrolls before it selects the ply, so that
// the text after the move is in view.
inline constexpr int scroll_ahead_chars = 200;

// Status-bar panel that shows the training-mode state.
inline constexpr int training_panel = 10;
inline constexpr const char* training_mode_text = "Training mode";

// The navigation buttons beside the move text, left to right.
enum class NavigationButton { main_line, next_variation, start, back, ahead, end };

// Navigation state of the main window.
struct NavigationState {
    int current_line_level = 0;      // variation level of the line being stepped through
    bool right_button_down = false;  // the last mouse press in the move text was the right button
    bool skip_form_paint = false;    // the window's paint handler does nothing while set
};

// The navigation of one game shown in one window. The game's window
// services (g.window) take the move-text selection, the board and the
// status panels; the navigation window the rest.
class MoveNavigation {
  public:
    MoveNavigation(chess::GameState& g, NavigationWindow& window) : g_(g), nav_(window) {}

    // The key handler of the move text. key is the key code; PageUp/Home
    // and PageDown/End are replaced by "S" and "E" for the caller. When a
    // step reaches the common ending the key is set to 0 (swallowed).
    void key_down(int& key);

    // The caret of the move text was moved by the user: shows the ply under it.
    void sel_change();

    // A mouse press in the move text; right tells whether it was the right button.
    void mouse_down(bool right) { state.right_button_down = right; }

    // A character typed in the move text: a blank becomes 0 (never typed).
    static void key_press(int& character) {
        if (character == vk_space) character = 0;
    }

    // One of the six navigation buttons.
    void button_click(NavigationButton button);

    // The "Training mode" menu command: inverts the check and shows it in the status bar.
    void training_mode_click();

    // A click on point n (1-based) of the evaluation chart: jumps to the n-th main-line ply.
    void chart_point_selected(int n);

    // Marks the current ply on the evaluation chart.
    void reset_eval_chart();

    // Steps to ply j of the game (a move of the line that a move dropped on
    // the board repeats): selects its text, shows its position and marks it
    // on the chart.
    void step_to_ply(int j);

    // Number of main-line plies with a move from 0 to the current ply.
    static int main_line_row(const chess::GameState& g);

    NavigationState state;

  private:
    // Selects ply j's text after scrolling past it.
    void scroll_and_select(int j);
    // Shows ply j: restores its position, draws the board and the move panel.
    void show_ply(int j);
    // Shows the start position with the text before the first ply selected.
    void go_to_start();
    // Animates the move of ply j that has just been restored, then paints
    // the board and the move panel from the model.
    void animate_ply(int j);
    // First ply from 0 whose text starts at or after the 0-based caret c,
    // or none_found when no ply does.
    int ply_at_caret(int c, int none_found) const;
    // Common end of a handled key: the chart marker follows the ply.
    void common_ending(int& key);
    // A training step of "main", "var" or ">": uncovers the game up to the next target ply.
    void training_step(NavigationButton button);

    chess::GameState& g_;
    NavigationWindow& nav_;
};

}  // namespace korvane::navigation
