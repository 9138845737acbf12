// The time control of played games and the two chess clocks: the settings
// that the time-control dialog chooses, the running state of both clocks,
// and one tick of Timer1 that credits the elapsed time to the side to move
// and declares flag fall.
#pragma once

#include "chess/game_options.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane::engineplay {

inline constexpr int white_side = 0;
inline constexpr int black_side = 1;

// The kinds of time control (clock_mode).
inline constexpr int blitz_mode = 1;
inline constexpr int long_game_mode = 2;
inline constexpr int move_time_mode = 3;

// Settings of the time control, per colour (White, Black); times in seconds.
struct TimeControl {
    int clock_mode = blitz_mode;
    std::string time_control_text = "blitz 5/5";
    bool same_time_both = false;
    std::array<std::int64_t, 2> blitz_time{300, 300};
    std::array<std::int64_t, 2> blitz_increment{0, 0};
    std::array<std::int64_t, 2> period1_time{7200, 7200};
    std::array<std::int64_t, 2> period1_moves{40, 40};
    std::array<std::int64_t, 2> period2_time{3600, 3600};
    std::array<std::int64_t, 2> period2_moves{20, 20};
    std::array<std::int64_t, 2> period3_time{0, 0};
    std::array<std::int64_t, 2> move_time{15, 15};
};

// How a clock button looks after a tick.
enum class ClockColour { unchanged, face, green, red };

struct ClockButton {
    std::optional<std::string> caption;  // new caption, or none to keep the old one
    ClockColour colour = ClockColour::unchanged;
};

// What one tick shows and decides.
struct TickResult {
    bool ran = false;          // false: skipped (inside another handler), nothing credited
    bool credited = false;     // a played game ran: the clocks were advanced
    std::array<ClockButton, 2> buttons;  // White's clock (Command4), Black's (Command3)
    std::optional<int> flag_fell;        // the side that lost on time
};

// The time of the last tick that ran, on a monotonic clock (none before the
// first). The used times and allowances are the game's (EngineGameState).
struct ClockState {
    std::optional<std::int64_t> last_tick_ms;
};

// The remaining whole seconds of a side: its base minus the used time
// rounded to whole seconds (a half to the even neighbour).
std::int64_t remaining_seconds(std::int64_t base_seconds, std::int64_t used_ms);

// A number of seconds as a clock shows it: H:MM:SS, with a minus sign when
// negative.
std::string clock_caption(std::int64_t seconds);

// Inputs of one tick that the caller reads from the game.
struct TickInputs {
    std::int64_t now_ms = 0;       // the monotonic clock now
    bool skip = false;             // the tick runs inside another handler or a message box
    bool game_running = false;
    bool white_to_move = true;
    int level_ply = 0;             // plies since the game's start position
};

// The seconds a side's clock counts down from once level_ply plies of the
// game have been played: its blitz time or its time per move, or in a long
// game the allowance of the periods it has reached; none for another mode.
std::optional<std::int64_t> clock_base(const TimeControl& tc, int side, int level_ply);

// The clock buttons of a game not yet begun: each side's whole time on the
// face colour (the caption is kept for a mode without a time).
std::array<ClockButton, 2> starting_clocks(const TimeControl& tc);

// One tick after the log following: credits the time since the last tick
// that ran to the side to move, updates the allowance of the side to move in
// a long game, and gives each clock's caption and colour and the side whose
// flag fell (White first). The used times and allowances are those of
// engine, which play_move sends to the engine.
TickResult clock_tick(const TimeControl& tc, ClockState& clocks, chess::EngineGameState& engine,
                      const TickInputs& in);

// The elapsed-time half of a tick: milliseconds since the last tick that
// ran (0 at the first), and the tick's time becomes the last one.
std::int64_t take_elapsed(ClockState& clocks, std::int64_t now_ms);

}  // namespace korvane::engineplay
