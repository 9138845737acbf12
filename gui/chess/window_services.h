// The services of the main window that the chess core and the game model
// use: status-bar panels now, the move-text view, board drawing and message
// boxes as the game model grows. The main window implements the interface;
// tests and tools use HeadlessWindow, which records what would be shown.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace korvane::chess {

// Status-bar panels that the chess core writes (1-based panel numbers).
inline constexpr int move_panel = 2;
inline constexpr int message_panel = 10;

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Shows text unchanged in status-bar panel 1..n of the main window.
    virtual void set_status_panel(int panel, std::string_view text) = 0;
};

// A window that shows nothing and keeps nothing: the default of game states
// that replay games off screen.
class NullWindow final : public WindowServices {
public:
    void set_status_panel(int, std::string_view) override {}
};

// Shared NullWindow instance.
WindowServices& null_window();

// A window without a screen: it records the last text of every status panel.
class HeadlessWindow : public WindowServices {
public:
    void set_status_panel(int panel, std::string_view text) override;

    // Text last written to a panel ("" when never written).
    std::string status_panel(int panel) const;
    // Number of writes to a panel so far.
    int status_writes(int panel) const;

private:
    std::map<int, std::string> panels_;
    std::map<int, int> writes_;
};

}  // namespace korvane::chess
