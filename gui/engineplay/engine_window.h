// What engine play shows and asks of the main window beyond the game's own
// window services: the analysis labels and output pane, the engine and
// clock buttons, Timer1, the progress bar, the menu checks of the engine
// modes, the scratch game and comments, the step forward in the move text,
// and the opening book. Every service defaults to doing nothing, so tests
// implement only what they look at.
#pragma once

#include "chess/game_options.h"
#include "engineplay/clocks.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::engineplay {

// A book record found for the position in hand: the ECO text and the
// usable next-move slots (move-list indices, most played first).
struct BookProbe {
    std::string eco_text;
    std::array<int, 8> moves{};
    int count = 0;
};

class EngineWindow {
  public:
    virtual ~EngineWindow() = default;

    // Label6 .. Label11 of the analysis window (label is 6 .. 11).
    virtual void set_engine_label(int /*label*/, std::string_view /*text*/) {}
    // txtOutput: append at the end (kept in view), or empty it.
    virtual void output_append(std::string_view /*text*/) {}
    virtual void output_clear() {}
    // The "SSEngine" button: running shows picture 5 and "Stop engine",
    // else picture 6 and "Start engine".
    virtual void set_engine_button(bool /*running*/) {}
    // Timer1 on or off.
    virtual void set_timer_enabled(bool /*on*/) {}
    // A clock button (White's Command4, Black's Command3).
    virtual void set_clock(int /*side*/, const ClockButton& /*button*/) {}
    virtual void set_clocks_visible(bool /*visible*/) {}
    // The engine picture of a side (White's Command6, Black's Command5): a
    // picture file to show, or "" to clear and hide the button.
    virtual void set_engine_picture(int /*side*/, const std::string& /*file*/) {}
    // ProgressBar1.
    virtual void set_progress(bool /*visible*/, std::int64_t /*maximum*/, std::int64_t /*value*/) {}
    // The analysis window shown or hidden (its labels, the output pane, the
    // move text's height, the "ShowAnalysis" button and the menu check).
    virtual void show_analysis_window(bool /*show*/) {}
    // Whether "Show analysis window" is checked.
    virtual bool analysis_window_checked() const { return false; }
    // The menu checks and enabled states follow the engine state.
    virtual void engine_state_changed() {}
    // An engine mode that works through the game runs (evaluation, main-line
    // annotation): commands other than Stop are disabled meanwhile.
    virtual void engine_long_operation(bool /*running*/) {}
    // Writes the one-game scratch database; a failure is shown by the window.
    virtual void write_temp_game() {}
    // Sets the comment of the current ply (replacing it), not bold.
    virtual void set_move_comment(std::string_view /*text*/, chess::Colour /*colour*/) {}
    // One ply forward along the game in the move text (the Space key).
    virtual void step_forward() {}
    // Whether "Training mode" is checked.
    virtual bool training_checked() const { return false; }
    // The opening book's record of the position on the board (its key is
    // built first); none when the position is not in the book.
    virtual std::optional<BookProbe> probe_book() { return std::nullopt; }
    // Whether the opening book file exists.
    virtual bool book_exists() const { return false; }
    // The stop command's request of long operations, and its clearing.
    virtual bool stop_requested() const { return false; }
    virtual void clear_stop_request() {}
    // A new game or a set-up position: the comment code page of a loaded
    // game no longer holds.
    virtual void forget_loaded_comment_page() {}
    // A new game (or a new game from the position shown): what showed the
    // game before goes with it, its evaluation chart, its ply count, its ECO
    // code and the analysis lines of the output pane.
    virtual void new_game_displays() {}
    // The topic the Help command shows.
    virtual void set_help_context(int /*topic*/) {}
    // "Set FEN position" while a client's log is followed: a new game from
    // the position on the board, with the engines stopped and the clocks
    // cleared.
    virtual void set_fen_position_from_board() {}
};

}  // namespace korvane::engineplay
