// What the long PGN conversions need of the main window beyond the window
// services of the game model: the progress bar ProgressBar1 (range, value,
// visibility) and the stop command's stop_request. Status panel 9, the busy
// pointer, message boxes and "let pending events run" come from
// chess::WindowServices. The main window implements both interfaces; tests
// and tools use HeadlessConversionServices, which records what was shown.
#pragma once

#include <cstdint>
#include <functional>

namespace korvane::pgn {

// Status-bar panel that shows the number of the game being converted.
inline constexpr int game_number_panel = 9;

class ConversionServices {
  public:
    virtual ~ConversionServices() = default;

    // ProgressBar1.
    virtual void set_progress_range(std::int64_t /*minimum*/, std::int64_t /*maximum*/) {}
    virtual void set_progress_value(std::int64_t /*value*/) {}
    virtual void set_progress_visible(bool /*visible*/) {}

    // True once the stop command asked the running conversion to end.
    virtual bool stop_requested() const { return false; }
    // Clears the stop request (at the end of a conversion).
    virtual void clear_stop_request() {}
};

// A progress bar and stop command without a screen.
class HeadlessConversionServices : public ConversionServices {
  public:
    void set_progress_range(std::int64_t minimum, std::int64_t maximum) override {
        progress_minimum = minimum;
        progress_maximum = maximum;
    }
    void set_progress_value(std::int64_t value) override {
        progress_value = value;
        ++progress_updates;
    }
    void set_progress_visible(bool visible) override { progress_visible = visible; }
    bool stop_requested() const override {
        if (stop_after_polls >= 0 && ++polls > stop_after_polls) stop_request = true;
        return stop_request;
    }
    void clear_stop_request() override { stop_request = false; }

    std::int64_t progress_minimum = 0;
    std::int64_t progress_maximum = 0;
    std::int64_t progress_value = 0;
    int progress_updates = 0;
    bool progress_visible = false;
    mutable bool stop_request = false;
    // When not negative, the stop command is given after this many polls.
    int stop_after_polls = -1;
    mutable int polls = 0;
};

}  // namespace korvane::pgn
