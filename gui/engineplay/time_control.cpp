/*
 * Maps the time-control dialog's text fields to the TimeControl settings and back. Each tab has
 * its own field array. Blitz has 6 fields (minutes, seconds, increment, White then Black); the
 * long game has 16 (hours, minutes and moves of two periods, three per side, then the third
 * period's hours and minutes, two per side); time per move has 6 (hours, minutes, seconds per
 * side). load_fields fills the fields from seconds, and apply_time_control reads them back
 * clamped, sets the engine's time allowance and builds the summary text.
 */
#include "engineplay/time_control.h"

#include "engineplay/uci_output.h"

#include <algorithm>

namespace korvane::engineplay {

namespace {

// Upper bounds for each field index in the layout of its tab; the entries of 24 bound hours.
constexpr std::array<int, 6> blitz_max{60, 60, 59, 59, 60, 60};
constexpr std::array<int, 16> long_max{24, 59, 99, 24, 59, 99, 24, 59, 99, 24, 59, 99, 24, 59, 24, 59};
constexpr std::array<int, 6> move_max{24, 59, 59, 24, 59, 59};

std::string text_of(std::int64_t value) {
    return std::to_string(value);
}

// The value of a field: its leading number, clamped to its bar's range.
std::int64_t value_of(const std::string& text, int maximum) {
    // Values outside the range are clamped: "75" in a minutes field with maximum 59 becomes 59, a
    // negative value 0.
    return std::clamp<long long>(leading_integer(text), 0, maximum);
}

}  // namespace

int field_count(int tab) {
    return tab == long_game_tab ? 16 : 6;
}

// An index outside the tab's count gives 0.
int field_maximum(int tab, int index) {
    if (index < 0 || index >= field_count(tab)) return 0;
    const auto i = static_cast<std::size_t>(index);
    if (tab == blitz_tab) return blitz_max[i];
    if (tab == long_game_tab) return long_max[i];
    return move_max[i];
}

// Maps a White field to Black's matching field, e.g. long-game 6 (second-period hours) to 9 and 12
// to 14; Black's fields and any other index give -1. Any tab other than blitz and long game uses
// the time-per-move layout.
int field_twin(int tab, int index) {
    if (tab == blitz_tab) return (index == 0 || index == 2 || index == 4) ? index + 1 : -1;
    if (tab == long_game_tab) {
        switch (index) {
            case 0: case 1: case 2: return index + 3;
            case 6: case 7: case 8: return index + 3;
            case 12: case 13: return index + 2;
            default: return -1;
        }
    }
    return (index >= 0 && index <= 2) ? index + 3 : -1;
}

TimeControlFields load_fields(const TimeControl& tc) {
    TimeControlFields f;
    for (std::size_t s = 0; s < 2; ++s) {
        // Times are stored in seconds: a blitz time of 185 gives "3" and "5", a period of 9000
        // gives "2" hours and "30" minutes.
        f.blitz[0 + s] = text_of(tc.blitz_time[s] / 60);
        f.blitz[2 + s] = text_of(tc.blitz_time[s] % 60);
        f.blitz[4 + s] = text_of(tc.blitz_increment[s]);
        const std::size_t o = s * 3;
        f.long_game[0 + o] = text_of(tc.period1_time[s] / 3600);
        f.long_game[1 + o] = text_of((tc.period1_time[s] % 3600) / 60);
        f.long_game[2 + o] = text_of(tc.period1_moves[s]);
        f.long_game[6 + o] = text_of(tc.period2_time[s] / 3600);
        f.long_game[7 + o] = text_of((tc.period2_time[s] % 3600) / 60);
        f.long_game[8 + o] = text_of(tc.period2_moves[s]);
        f.long_game[12 + s * 2] = text_of(tc.period3_time[s] / 3600);
        f.long_game[13 + s * 2] = text_of((tc.period3_time[s] % 3600) / 60);
        f.move_time[0 + o] = text_of(tc.move_time[s] / 3600);
        f.move_time[1 + o] = text_of((tc.move_time[s] % 3600) / 60);
        f.move_time[2 + o] = text_of(tc.move_time[s] % 60);
    }
    return f;
}

void quick_set(TimeControlFields& fields, int index) {
    static constexpr std::array<std::array<int, 6>, 3> sets{
        {{3, 3, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}, {3, 3, 0, 0, 2, 2}}};
    if (index < 0 || index > 2) return;
    for (std::size_t i = 0; i < 6; ++i)
        fields.blitz[i] = text_of(sets[static_cast<std::size_t>(index)][i]);
}

void long_game_defaults(TimeControlFields& fields) {
    // Two hours for 40 moves, then one hour for 20, and no third period.
    static constexpr std::array<int, 16> values{2, 0, 40, 2, 0, 40, 1, 0, 20, 1, 0, 20, 0, 0, 0, 0};
    for (std::size_t i = 0; i < values.size(); ++i) fields.long_game[i] = text_of(values[i]);
}

void apply_time_control(const TimeControlFields& fields, int tab, bool reset_game_time,
                        TimeControl& tc, chess::EngineGameState& engine) {
    // The tab number itself becomes the clock mode.
    tc.clock_mode = tab;
    auto v = [&](int index) -> std::int64_t {
        const auto i = static_cast<std::size_t>(index);
        const std::string& text = tab == blitz_tab       ? fields.blitz[i]
                                  : tab == long_game_tab ? fields.long_game[i]
                                                         : fields.move_time[i];
        return value_of(text, field_maximum(tab, index));
    };
    if (tab == blitz_tab) {
        std::string text = "blitz ";
        for (std::size_t s = 0; s < 2; ++s) {
            const int k = static_cast<int>(s);
            // Example: minutes "3", seconds "30" and increment "2" give 210 seconds and the text
            // "3.30+2"; zero seconds and increments are left out, as in "blitz 5/5".
            tc.blitz_time[s] = v(0 + k) * 60 + v(2 + k);
            tc.blitz_increment[s] = v(4 + k);
            engine.time_allowance[s] = tc.blitz_time[s];
            if (s == 1) text += "/";
            text += text_of(v(0 + k));
            if (v(2 + k) != 0) text += "." + text_of(v(2 + k));
            if (v(4 + k) != 0) text += "+" + text_of(v(4 + k));
        }
        tc.time_control_text = text;
    } else if (tab == long_game_tab) {
        std::string text = "controls ";
        for (std::size_t s = 0; s < 2; ++s) {
            const int o = static_cast<int>(s) * 3;
            tc.period1_time[s] = v(0 + o) * 3600 + v(1 + o) * 60;
            tc.period1_moves[s] = v(2 + o);
            tc.period2_time[s] = v(6 + o) * 3600 + v(7 + o) * 60;
            tc.period2_moves[s] = v(8 + o);
            const int r = 12 + static_cast<int>(s) * 2;
            tc.period3_time[s] = v(r) * 3600 + v(r + 1) * 60;
            tc.blitz_increment[s] = 0;
            // The engine's allowance starts with the first period.
            engine.time_allowance[s] = tc.period1_time[s];
            if (s == 1) text += "/";
            // The defaults give "controls 2(40)+1(20)/2(40)+1(20)"; a period of zero hours prints
            // only its minutes after "." and its move count.
            if (v(0 + o) != 0) text += text_of(v(0 + o));
            if (v(1 + o) != 0) text += "." + text_of(v(1 + o));
            text += "(" + text_of(v(2 + o)) + ")";
            if (v(6 + o) != 0) text += "+" + text_of(v(6 + o));
            if (v(7 + o) != 0) text += "." + text_of(v(7 + o));
            text += "(" + text_of(v(8 + o)) + ")";
            if (v(r) != 0) text += "+" + text_of(v(r));
            if (v(r + 1) != 0) text += "." + text_of(v(r + 1));
        }
        tc.time_control_text = text;
    } else {
        std::string text = "time per move ";
        for (std::size_t s = 0; s < 2; ++s) {
            const int o = static_cast<int>(s) * 3;
            tc.move_time[s] = v(0 + o) * 3600 + v(1 + o) * 60 + v(2 + o);
            // Increments are zeroed in the other two modes, so a blitz increment does not carry
            // over.
            tc.blitz_increment[s] = 0;
            engine.time_allowance[s] = tc.move_time[s];
            if (s == 1) text += "/";
            // Hours and minutes joined by ".", then ":" and the seconds.
            if (v(0 + o) != 0) text += text_of(v(0 + o)) + ".";
            text += text_of(v(1 + o)) + ":";
            const std::int64_t seconds = v(2 + o);
            text += (seconds < 10 ? "0" : "") + text_of(seconds);
        }
        tc.time_control_text = text;
    }
    // Without reset_game_time the time already used on both clocks stays.
    if (reset_game_time) engine.clock_used_ms = {0, 0};
}

}  // namespace korvane::engineplay
