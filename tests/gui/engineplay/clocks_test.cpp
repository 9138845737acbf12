// The clock tick on an injected monotonic clock, and the time-control
// dialog's fields, texts and clamping.
#include "engineplay/clocks.h"
#include "engineplay/time_control.h"

#include <gtest/gtest.h>

namespace korvane::engineplay {
namespace {

// Bundles the three objects clock_tick works on so every tick in a test updates the same state,
// which carries the time of the last tick between calls.
struct Clocks {
    TimeControl tc;
    ClockState state;
    chess::EngineGameState engine;
    // Defaults describe an ordinary tick: White to move, ply 0, a running game and no skip.
    TickResult tick(std::int64_t now, bool white_to_move = true, int level_ply = 0,
                    bool running = true, bool skip = false) {
        TickInputs in;
        in.now_ms = now;
        in.skip = skip;
        in.game_running = running;
        in.white_to_move = white_to_move;
        in.level_ply = level_ply;
        return clock_tick(tc, state, engine, in);
    }
};

TEST(ClockTick, CreditsTheSideToMoveAndColoursTheButtons) {
    Clocks c;
    c.tick(1000, true, 0, false);  // the first tick only notes the time
    // The 500 ms since the tick at 1000 go to White (index 0); 0.5 s rounds to 0, so the caption
    // still reads 300 s.
    const TickResult r = c.tick(1500);
    EXPECT_TRUE(r.credited);
    EXPECT_EQ(c.engine.clock_used_ms[0], 500);
    EXPECT_EQ(c.engine.clock_used_ms[1], 0);
    EXPECT_EQ(r.buttons[0].colour, ClockColour::green);
    EXPECT_EQ(r.buttons[1].colour, ClockColour::face);
    EXPECT_EQ(r.buttons[0].caption, "0:05:00");
    EXPECT_EQ(r.buttons[1].caption, "0:05:00");
    // Black is now credited 2000 ms, which is 2 s off 300, giving 298 s or "0:04:58".
    const TickResult b = c.tick(3500, false);
    EXPECT_EQ(c.engine.clock_used_ms[1], 2000);
    EXPECT_EQ(b.buttons[1].colour, ClockColour::green);
    EXPECT_EQ(b.buttons[1].caption, "0:04:58");
}

// Used milliseconds become whole seconds with halves going to the even neighbour: 2500 ms is 2.5,
// rounds to 2 and leaves 8; 3500 is 3.5, rounds to 4 and leaves 6; 2501 rounds to 3 and leaves 7.
TEST(ClockTick, UsedTimesRoundHalvesToEven) {
    EXPECT_EQ(remaining_seconds(10, 2500), 8);
    EXPECT_EQ(remaining_seconds(10, 3500), 6);
    EXPECT_EQ(remaining_seconds(10, 2499), 8);
    EXPECT_EQ(remaining_seconds(10, 2501), 7);
    EXPECT_EQ(remaining_seconds(0, 0), 0);
}

TEST(ClockTick, ExactlyZeroLosesOnTimeAndWhiteIsExaminedFirst) {
    Clocks c;
    c.tc.blitz_time = {0, 0};
    c.tick(0, true, 0, false);
    // White's 500 ms round to 0, so both sides stand at exactly 0 and White, examined first, is
    // the one reported.
    const TickResult r = c.tick(500);
    ASSERT_TRUE(r.flag_fell);
    EXPECT_EQ(*r.flag_fell, white_side);
    Clocks d;
    d.tc.blitz_time = {10, 0};  // the side not to move with base 0 loses at once
    d.tick(0, true, 0, false);
    // Black has used no time but has base 0, so Black's flag falls even though White is to move.
    const TickResult e = d.tick(500);
    ASSERT_TRUE(e.flag_fell);
    EXPECT_EQ(*e.flag_fell, black_side);
}

TEST(ClockTick, NoGameNoCredit) {
    Clocks c;
    c.tick(0, true, 0, false);
    // When no game is running the tick still runs, but it credits nothing and leaves the caption
    // unset.
    const TickResult r = c.tick(100000, true, 0, false);
    EXPECT_TRUE(r.ran);
    EXPECT_FALSE(r.credited);
    EXPECT_EQ(c.engine.clock_used_ms[0], 0);
    EXPECT_FALSE(r.buttons[0].caption);
}

// A tick inside another handler is skipped; the next one credits all the
// time since the last tick that ran.
TEST(ClockTick, SkippedTickIsCreditedByTheNext) {
    Clocks c;
    c.tick(0, true, 0, false);
    // The skipped tick reports that it did not run and does not move the last tick time, so the
    // tick at 1000 credits all 1000 ms.
    EXPECT_FALSE(c.tick(500, true, 0, true, true).ran);
    EXPECT_EQ(c.engine.clock_used_ms[0], 0);
    c.tick(1000);
    EXPECT_EQ(c.engine.clock_used_ms[0], 1000);
}

TEST(ClockTick, LongGamePeriods) {
    Clocks c;
    c.tc.clock_mode = long_game_mode;
    c.tick(0, true, 0, false);
    struct Step {
        int level_ply;
        std::int64_t allowance;
    };
    // The allowance goes from 7200 to 10800 at ply 80 and then holds through ply 400. Every tick
    // is at time 0, so no time is credited.
    for (const Step s : {Step{0, 7200}, Step{78, 7200}, Step{80, 10800}, Step{118, 10800},
                         Step{120, 10800}, Step{400, 10800}}) {
        const TickResult r = c.tick(0, true, s.level_ply);
        EXPECT_EQ(c.engine.time_allowance[0], s.allowance) << s.level_ply;
        EXPECT_FALSE(r.buttons[1].caption);  // the other side keeps its caption
    }
    c.tc.period3_time = {1800, 1800};
    // Once the third period is given 1800 s, ply 120 adds it: 10800 + 1800 = 12600.
    c.tick(0, true, 120);
    EXPECT_EQ(c.engine.time_allowance[0], 12600);
}

TEST(ClockTick, TimePerMoveAndOtherModes) {
    Clocks c;
    c.tc.clock_mode = move_time_mode;
    c.tick(0, true, 0, false);
    // With the default 15 s per move, 15000 ms used leave exactly 0 and the flag falls.
    TickResult r = c.tick(15000);
    ASSERT_TRUE(r.flag_fell);
    EXPECT_EQ(r.buttons[1].caption, "0:00:15");
    Clocks d;
    // With this mode value the tick gives no flag and no caption, even with a zero base.
    d.tc.clock_mode = 7;
    d.tc.blitz_time = {0, 0};
    d.tick(0, true, 0, false);
    r = d.tick(100000);
    EXPECT_FALSE(r.flag_fell);
    EXPECT_FALSE(r.buttons[0].caption);
}

// Hours are not capped at 24 (90000 s is 25 h), and negative times get a leading minus.
TEST(ClockCaption, Formats) {
    EXPECT_EQ(clock_caption(300), "0:05:00");
    EXPECT_EQ(clock_caption(0), "0:00:00");
    EXPECT_EQ(clock_caption(3 * 3600 + 61), "3:01:01");
    EXPECT_EQ(clock_caption(-5), "-0:00:05");
    EXPECT_EQ(clock_caption(90000), "25:00:00");
}

TEST(TimeControlDialog, OpeningAndOkKeepsBlitzFiveMinutes) {
    TimeControl tc;
    chess::EngineGameState engine;
    engine.clock_used_ms = {4000, 5000};
    const TimeControlFields f = load_fields(tc);
    EXPECT_EQ(f.blitz[0], "5");
    EXPECT_EQ(f.long_game[2], "40");
    EXPECT_EQ(f.move_time[2], "15");
    // Passing false keeps the used times (4000 ms stays); passing true below zeroes both clocks.
    apply_time_control(f, blitz_tab, false, tc, engine);
    EXPECT_EQ(tc.time_control_text, "blitz 5/5");
    EXPECT_EQ(tc.blitz_time[0], 300);
    EXPECT_EQ(engine.time_allowance[1], 300);
    EXPECT_EQ(engine.clock_used_ms[0], 4000);
    apply_time_control(f, blitz_tab, true, tc, engine);
    EXPECT_EQ(engine.clock_used_ms[0], 0);
    EXPECT_EQ(engine.clock_used_ms[1], 0);
}

TEST(TimeControlDialog, Texts) {
    TimeControl tc;
    chess::EngineGameState engine;
    TimeControlFields f = load_fields(tc);
    // The quick setting 2 fills both sides with 3 minutes plus 2 s increment.
    quick_set(f, 2);
    apply_time_control(f, blitz_tab, false, tc, engine);
    EXPECT_EQ(tc.time_control_text, "blitz 3+2/3+2");
    EXPECT_EQ(tc.blitz_increment[1], 2);
    f.blitz[2] = "30";
    apply_time_control(f, blitz_tab, false, tc, engine);
    // The seconds field adds to the minutes: 3 min 30 s is 210 s, written "3.30".
    EXPECT_EQ(tc.time_control_text, "blitz 3.30+2/3+2");
    EXPECT_EQ(tc.blitz_time[0], 210);
    long_game_defaults(f);
    apply_time_control(f, long_game_tab, false, tc, engine);
    EXPECT_EQ(tc.time_control_text, "controls 2(40)+1(20)/2(40)+1(20)");
    // Applying the long-game tab clears the blitz increments and sets the allowance to the first
    // period's 2 h, 7200 s.
    EXPECT_EQ(tc.blitz_increment[0], 0);
    EXPECT_EQ(engine.time_allowance[0], 7200);
    f.long_game[0] = "0";
    f.long_game[1] = "30";
    apply_time_control(f, long_game_tab, false, tc, engine);
    EXPECT_EQ(tc.time_control_text, "controls .30(40)+1(20)/2(40)+1(20)");
    f.move_time = {"0", "0", "20", "1", "2", "5"};
    apply_time_control(f, move_time_tab, false, tc, engine);
    EXPECT_EQ(tc.move_time[0], 20);
    // Black's fields 1, 2 and 5 are hours, minutes and seconds: 3600 + 120 + 5 = 3725.
    EXPECT_EQ(tc.move_time[1], 3725);
    EXPECT_EQ(engine.time_allowance[1], 3725);
    EXPECT_EQ(tc.time_control_text, "time per move 0:20/1.2:05");
}

// Every number is clamped to its bar's range, so no time passes 2^31 ms.
TEST(TimeControlDialog, NumbersAreClampedToTheirBars) {
    TimeControl tc;
    chess::EngineGameState engine;
    TimeControlFields f = load_fields(tc);
    f.blitz = {"99999999999", "-5", "abc", "75", "61", "7"};
    apply_time_control(f, blitz_tab, false, tc, engine);
    // Out-of-range or unreadable text is clamped: the huge value becomes 60 minutes, 3600 s, and
    // "75" becomes 59 s.
    EXPECT_EQ(tc.blitz_time[0], 3600);
    EXPECT_EQ(tc.blitz_time[1], 59);
    EXPECT_EQ(tc.blitz_increment[0], 60);
    EXPECT_EQ(tc.time_control_text, "blitz 60+60/0.59+7");
    for (std::string& text : f.long_game) text = "1000000";
    apply_time_control(f, long_game_tab, false, tc, engine);
    // Every long-game field set to 1000000 clamps to 24 h 59 min and 99 moves, so the sum of three
    // periods in ms stays under 2^31.
    EXPECT_EQ(tc.period1_time[0], 24 * 3600 + 59 * 60);
    EXPECT_EQ(tc.period1_moves[0], 99);
    EXPECT_LT((tc.period1_time[0] + tc.period2_time[0] + tc.period3_time[0]) * 1000,
              std::int64_t{1} << 31);
}

TEST(TimeControlDialog, TwinsAndRanges) {
    // field_twin gives the index of the other side's matching field, or -1 for a field that has
    // none.
    EXPECT_EQ(field_twin(blitz_tab, 0), 1);
    EXPECT_EQ(field_twin(blitz_tab, 1), -1);
    EXPECT_EQ(field_twin(long_game_tab, 8), 11);
    EXPECT_EQ(field_twin(long_game_tab, 13), 15);
    EXPECT_EQ(field_twin(long_game_tab, 14), -1);
    EXPECT_EQ(field_twin(move_time_tab, 2), 5);
    EXPECT_EQ(field_maximum(blitz_tab, 2), 59);
    EXPECT_EQ(field_maximum(long_game_tab, 2), 99);
    EXPECT_EQ(field_maximum(move_time_tab, 0), 24);
}

}  // namespace
}  // namespace korvane::engineplay
