// The logic of the time-control dialog: its fields per tab, filled from the
// time-control settings, the scroll-bar ranges, the twins that "Same time
// for both colors" keeps equal, the quick sets, and what OK makes of the
// fields.
#pragma once

#include "engineplay/clocks.h"

#include <array>
#include <string>
#include <vector>

namespace korvane::engineplay {

// Tabs (clock_mode values).
inline constexpr int blitz_tab = 1;
inline constexpr int long_game_tab = 2;
inline constexpr int move_time_tab = 3;

// The text boxes of each tab as the dialog holds them (index order).
struct TimeControlFields {
    std::array<std::string, 6> blitz;       // Text1(0..5)
    std::array<std::string, 16> long_game;  // Text2(0..15)
    std::array<std::string, 6> move_time;   // Text3(0..5)
};

// The largest value of a field's scroll bar (the smallest is 0).
int field_maximum(int tab, int index);
// The Black twin of a White field, or -1 for a Black field.
int field_twin(int tab, int index);
// Number of fields of a tab.
int field_count(int tab);

// The fields as the dialog shows them at opening.
TimeControlFields load_fields(const TimeControl& tc);

// The quick sets of the blitz tab (0: 3 minutes, 1: 5 minutes, 2: 3
// minutes + 2 seconds).
void quick_set(TimeControlFields& fields, int index);
// "Defaults" of the long-game tab: 2 hours for 40 moves, then 1 hour for 20.
void long_game_defaults(TimeControlFields& fields);

// OK: reads the fields of the selected tab, each clamped to its bar's range
// first (text that is not a number counts as 0), into the settings and the
// allowance; "Reset game time" zeroes both used times.
void apply_time_control(const TimeControlFields& fields, int tab, bool reset_game_time,
                        TimeControl& tc, chess::EngineGameState& engine);

}  // namespace korvane::engineplay
