// The services of the main window that navigation needs beyond the game
// model's window services: the caret of the move text, the comment box and
// the chart marker. The main window implements both interfaces; tests use
// HeadlessNavigationWindow.
#pragma once

#include "chess/window_services.h"

namespace korvane::navigation {

class NavigationWindow {
  public:
    virtual ~NavigationWindow() = default;

    // Selection start of the move text, 0-based, in the model's characters.
    virtual int move_text_caret() const = 0;
    // Whether the move text is visible (it then takes the focus after a button).
    virtual bool move_text_is_visible() const = 0;
    // Hides and disables the comment box and its accept button.
    virtual void close_comment_box() {}
    // Marks row (1-based) of the evaluation chart as the current move; 0 marks none.
    virtual void set_chart_marker(int /*row*/) {}
    // Opens the comment box for the current move ("Text after move").
    virtual void open_comment_box() {}
};

// A window without a screen for navigation: the headless game window plus
// the navigation services, reading the caret from the recorded selection.
class HeadlessNavigationWindow : public chess::HeadlessWindow, public NavigationWindow {
  public:
    int move_text_caret() const override { return selection_start; }
    bool move_text_is_visible() const override { return move_text_visible; }
    void close_comment_box() override { ++comment_box_closes; }
    void set_chart_marker(int row) override { chart_marker = row; }
    void open_comment_box() override { ++comment_box_opens; }

    int comment_box_closes = 0;
    int comment_box_opens = 0;
    int chart_marker = -1;  // -1: never marked
};

}  // namespace korvane::navigation
