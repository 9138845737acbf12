// Clocks, time controls and time allocation.
#include "engine/protocol/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/protocol/driver_state.h"
#include "engine/protocol/format_time.h"
#include "engine/protocol/output.h"

namespace vlek {
namespace {

class ClockTest : public ::testing::Test {
  protected:
    // Every test starts from freshly constructed driver and clock state, with the detail channel
    // set to 0. clocks_init then installs the defaults, which the parser tests below expect as a
    // pt of 600 and a pm of 60.
    void SetUp() override {
        init_output_channels();
        output_state.channels[kLevelDetail] = 0;
        driver = DriverState{};
        clock_state = ClockState{};
        clocks_init();
    }

    struct Times {
        double use, min, max;
    };
    // time_for_move writes its three results through pointers; this wrapper gathers them into one
    // value.
    Times allocate(int side) {
        Times t{};
        time_for_move(side, &t.use, &t.min, &t.max);
        return t;
    }
};

struct AllocationCase {
    const char* what;
    int pm;
    double pt;
    double inc;
    double time_used;
    int moves_left;
    int do_ponder;
    int out_of_book;
    double use, min, max;
};

TEST_F(ClockTest, TimeAllocationExamples) {
    // With 598 s over 60 moves, the expected values are use 9.97, min half of use and max five
    // times use. An out_of_book count of 0 doubles use and min. Pondering scales all three by 1.4,
    // so min becomes 0.7 times the base. The "50 ms left" case gives 0.05 / 20 = 0.0025.
    const AllocationCase cases[] = {
        // 600 s for 60 moves: remaining 600 - 1 - 1 = 598.
        {"60 moves in 10 min", 60, 600, 0, 0, 60, 0, 5, 598.0 / 60, 0.5 * 598.0 / 60,
         5 * 598.0 / 60},
        {"just out of book", 60, 600, 0, 0, 60, 0, 0, 2 * 598.0 / 60, 598.0 / 60, 5 * 598.0 / 60},
        // No period end, 2 s increment, 100 s after the deductions (102 left before them).
        {"increment, no period", 0, 102, 2, 0, 0, 0, 5, 4.8, 2.4, 24},
        // Under 1.1 s: a twentieth of the clock, at most 0.1 s, never more than is left.
        {"nearly flagged", 60, 1.05, 0, 0, 60, 0, 5, 1.05 / 20, 1.05 / 20, 1.05 / 20},
        {"1.08 s left with increment", 0, 1.08, 0.1, 0, 0, 0, 5, 0.054, 0.054, 0.054},
        {"50 ms left", 0, 1.0, 0, 0.95, 0, 0, 5, 0.0025, 0.0025, 0.0025},
        {"overdrawn", 0, 1.0, 0, 1.5, 0, 0, 5, 0, 0, 0},
        // Pondering: usetime and maxtime x 1.4.
        {"pondering", 60, 600, 0, 0, 60, 1, 5, 1.4 * 598.0 / 60, 0.7 * 598.0 / 60, 7 * 598.0 / 60},
        // 3 moves left with 10 s: usetime 3 (remaining 9 - 0), maxtime (3 + 1) * 3 / 2 = 6.
        {"few moves left", 40, 10, 0, 0, 3, 0, 5, 3, 1.5, 6},
        // 1 move left: maxtime = usetime = remaining.
        {"last move of the period", 40, 20, 0, 0, 1, 0, 5, 19, 9.5, 19},
    };
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes clock 0 directly. fixed and is_on_sec are cleared so that a previous
        // case leaves nothing behind.
        clock_record& clock = clock_state.clocks[0];
        clock.pm = c.pm;
        clock.pt = c.pt;
        clock.inc = c.inc;
        clock.time_used = c.time_used;
        clock.moves_left = c.moves_left;
        clock.fixed = 0;
        clock.is_on_sec = 0;
        driver.do_ponder = c.do_ponder;
        driver.out_of_book_count = c.out_of_book;
        const Times t = allocate(0);
        // The expected values are floating quotients, so a tolerance is used instead of exact
        // equality.
        EXPECT_NEAR(t.use, c.use, 1e-9);
        EXPECT_NEAR(t.min, c.min, 1e-9);
        EXPECT_NEAR(t.max, c.max, 1e-9);
    }
}

TEST_F(ClockTest, FixedTimePerMove) {
    const std::pair<double, double> cases[] = {{5, 4.9}, {2, 2},    {30, 29},
                                               {3, 3},   {10, 9.9}, {10.5, 9.5}};
    // Every expected value is at or below the requested seconds, and all three results are equal.
    // nominal_game_time becomes sixty moves at that rate.
    for (const auto& [seconds, expected] : cases) {
        SCOPED_TRACE(seconds);
        set_fixed_move_time(0, seconds);
        const Times t = allocate(0);
        EXPECT_DOUBLE_EQ(t.use, expected);
        EXPECT_DOUBLE_EQ(t.min, expected);
        EXPECT_DOUBLE_EQ(t.max, expected);
        EXPECT_DOUBLE_EQ(clock_state.nominal_game_time, 60 * seconds);
    }
}

TEST_F(ClockTest, StCommandSetsBothClocksAndIgnoresNonPositive) {
    cmd_st("5");
    EXPECT_EQ(clock_state.clocks[0].fixed, 1);
    EXPECT_EQ(clock_state.clocks[1].fixed, 1);
    EXPECT_DOUBLE_EQ(clock_state.clocks[1].pt, 5);
    // Zero, negative and non-numeric arguments must leave the earlier setting of 5 in place.
    cmd_st("0");
    cmd_st("-3");
    cmd_st("abc");
    EXPECT_DOUBLE_EQ(clock_state.clocks[0].pt, 5);
}

TEST_F(ClockTest, ParseTimeControlTwoPeriods) {
    ASSERT_EQ(parse_time_control(0, "40/7200 20/3600 0"), 1);
    const clock_record& clock = clock_state.clocks[0];
    EXPECT_DOUBLE_EQ(clock.pt, 7200);
    EXPECT_EQ(clock.pm, 40);
    EXPECT_DOUBLE_EQ(clock.st, 3600);
    EXPECT_EQ(clock.sm, 20);
    EXPECT_EQ(clock.has_secondary, 1);
    // After 40 moves with 7000 s used, 3800 s remain (3600 + the 200 carried over).
    for (int i = 0; i < 40; ++i) {
        // time_used is charged by hand, so clock_stop, called on a clock that is not running, only
        // counts the move. Forty moves at 175 s use 7000 of 7200; the 200 left over is added to
        // the 3600 of the second period.
        clock_state.clocks[0].time_used += 175.0;
        clock_stop(0);
    }
    EXPECT_NEAR(clock_remaining(0), 3800.0, 1e-6);
    EXPECT_EQ(clock_state.clocks[0].is_on_sec, 1);
    EXPECT_EQ(clock_state.clocks[0].moves_left, 20);
}

TEST_F(ClockTest, ParseTimeControlForms) {
    const std::pair<const char*, int> cases[] = {
        {"40/7200", 1},
        {"40 7200", 1},
        {"sd/300", 1},
        {"SD 300 5", 1},
        {"40/7200 5", 1},
        {"40/7200 20/3600", 1},
        {"0/300", 0},
        {"40/0", 0},
        {"40/-5", 0},
        {"", 0},
        {"40/7200 20/3600 0 9", 0},
        {"x", 0},
        {"40.5/100", 0},
        {"40/7200 abc", 0},
    };
    for (const auto& [text, ok] : cases) {
        SCOPED_TRACE(text);
        clocks_init();
        EXPECT_EQ(parse_time_control(1, text), ok);
        // A rejected string must leave the defaults from clocks_init untouched.
        if (ok == 0) {
            EXPECT_DOUBLE_EQ(clock_state.clocks[1].pt, 600);
            EXPECT_EQ(clock_state.clocks[1].pm, 60);
        }
    }
    clocks_init();
    ASSERT_EQ(parse_time_control(0, "sd/300 5"), 1);
    EXPECT_EQ(clock_state.clocks[0].pm, 0);
    EXPECT_DOUBLE_EQ(clock_state.clocks[0].inc, 5);
    EXPECT_EQ(clock_state.clocks[0].has_secondary, 0);
}

TEST_F(ClockTest, ParseLevelExamples) {
    struct LevelCase {
        const char* text;
        int ok;
        double pt;
        int pm;
        double inc;
    };
    // 2:60 is accepted as 180 s, but 2:61, a time of zero, a negative move count, and two or four
    // fields are rejected.
    const LevelCase cases[] = {
        {"40 5 0", 1, 300, 40, 0}, {"0 2:30 5", 1, 150, 0, 5},   {"40 0 0", 0, 0, 0, 0},
        {"40 2:61 0", 0, 0, 0, 0}, {"40 2:60 0", 1, 180, 40, 0}, {"40 5", 0, 0, 0, 0},
        {"40 5 0 1", 0, 0, 0, 0},  {"-1 5 0", 0, 0, 0, 0},       {"40 0:30 0", 1, 30, 40, 0},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.text);
        clocks_init();
        EXPECT_EQ(parse_level(0, c.text), c.ok);
        const clock_record& clock = clock_state.clocks[0];
        if (c.ok != 0) {
            EXPECT_DOUBLE_EQ(clock.pt, c.pt);
            EXPECT_EQ(clock.pm, c.pm);
            EXPECT_EQ(clock.moves_left, c.pm);
            EXPECT_DOUBLE_EQ(clock.inc, c.inc);
        } else {
            EXPECT_DOUBLE_EQ(clock.pt, 600);
        }
    }
}

TEST_F(ClockTest, RemainingTimeSetters) {
    // 12345 centiseconds is 123.45 s. The "0" and "-100" calls that follow must leave that value
    // in place.
    set_remaining_centiseconds(0, "12345");
    EXPECT_NEAR(clock_remaining(0), 123.45, 1e-9);
    set_remaining_centiseconds(0, "0");
    set_remaining_centiseconds(0, "-100");
    EXPECT_NEAR(clock_remaining(0), 123.45, 1e-9);
    set_remaining_min_sec(1, "2:30");
    EXPECT_NEAR(clock_remaining(1), 150, 1e-9);
    // A bare number is read as minutes, so "3" gives 180 s. "1:-20" yields 60 s, and "0" leaves
    // 60.
    set_remaining_min_sec(1, "3");
    EXPECT_NEAR(clock_remaining(1), 180, 1e-9);
    set_remaining_min_sec(1, "1:-20");
    EXPECT_NEAR(clock_remaining(1), 60, 1e-9);
    set_remaining_min_sec(1, "0");
    EXPECT_NEAR(clock_remaining(1), 60, 1e-9);
}

TEST_F(ClockTest, StopChargesIncrementAndRepeatsThePrimaryPeriod) {
    ASSERT_EQ(parse_level(0, "2 1 3"), 1);  // 2 moves in 60 s, 3 s increment
    // A negative time_used is a credit: each stop adds the 3 s increment. At the end of the period
    // a fresh 60 s is credited and moves_left returns to 2.
    clock_stop(0);                          // not running: nothing elapsed, increment credited
    EXPECT_NEAR(clock_state.clocks[0].time_used, -3, 1e-9);
    EXPECT_EQ(clock_state.clocks[0].moves_left, 1);
    clock_stop(0);  // period ends: the primary period repeats
    EXPECT_NEAR(clock_state.clocks[0].time_used, -6 - 60, 1e-9);
    EXPECT_EQ(clock_state.clocks[0].moves_left, 2);
}

TEST(ClockTimer, ElapsedSurvivesTheWrap) {
    // The stamps are unsigned 32-bit values. 0x100 minus 0xFFFFFF00 wraps to 0x200, which is 512
    // ticks; with 1000 to 3500 giving 2.5 s, each tick is a millisecond.
    EXPECT_NEAR(clock_stamp_difference(0xFFFFFF00u, 0x00000100u), 0.512, 1e-9);
    EXPECT_NEAR(clock_stamp_difference(1000u, 3500u), 2.5, 1e-9);
}

TEST(FormatTime, Examples) {
    const std::pair<double, const char*> cases[] = {
        {59.9994, "59.999"}, {59.9995, "0:59.9"}, {60, "1:00.0"},   {3599.94, "59:59.9"},
        {3600, "1:00:00"},   {12.345, "12.345"},  {65.3, "1:05.3"}, {0, "0.000"},
    };
    for (const auto& [seconds, text] : cases) {
        // The buffer is sized by format_time_size, and format_time returns the text that is
        // compared.
        char buffer[format_time_size];
        EXPECT_STREQ(format_time(seconds, buffer), text) << seconds;
    }
}

}  // namespace
}  // namespace vlek
