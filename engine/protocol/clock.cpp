// Chess clocks, the millisecond timer and time allocation.
#include "engine/protocol/clock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "engine/protocol/command_parse.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/format_time.h"
#include "engine/protocol/output.h"
#include "engine/search/search_params.h"

namespace vlek {

// Shared by every function here: clocks[side] holds each side's control and usage (side 0 prints
// as white, 1 as black), next to nominal_game_time, mintime_factor and nmoves_inctime.
ClockState clock_state;

namespace {

// Default time control.
constexpr double kDefaultPrimarySeconds = 600.0;
// Default control: 600 s for 60 moves, then 200 s per 20 moves; has_secondary stays 0 after
// clocks_init, so the secondary values are only kept until a parser enables them.
constexpr int kDefaultPrimaryMoves = 60;
constexpr double kDefaultSecondarySeconds = 200.0;
constexpr int kDefaultSecondaryMoves = 20;

// Fixed time that sd/depth and the unlimited UCI searches give per move.
constexpr double kUnlimitedSeconds = 1e10;

// Seconds of the period a clock is in.
double period_seconds(const clock_record& clock) {
    // time_used is always measured against the period the clock is in, so the remaining time is
    // this value minus time_used.
    return clock.is_on_sec != 0 ? clock.st : clock.pt;
}

// Reference game time of a clock, compared with min_learn_tc by book learning.
void set_nominal_game_time(const clock_record& clock) {
    // Fixed: 60 moves of pt each. Sudden death (pm 0): pt plus 60 increments. Otherwise 60 moves
    // at pt/pm plus inc each; e.g. 40 moves in 600 s, inc 0 gives 60 * 15 = 900.
    if (clock.fixed != 0)
        clock_state.nominal_game_time = 60.0 * clock.pt;
    else if (clock.pm == 0)
        clock_state.nominal_game_time = clock.pt + 60.0 * clock.inc;
    else
        clock_state.nominal_game_time = 60.0 * (clock.pt / clock.pm + clock.inc);
}

// Cursor over an argument text for the time-control parsers.
struct Scanner {
    // Points into the caller's NUL-terminated text and is advanced in place; a copy of the Scanner
    // can try a parse without consuming input.
    const char* p;

    void skip_blanks() {
        while (*p == ' ' || *p == '\t') ++p;
    }
    // Trailing spaces and tabs therefore still count as the end of the text.
    bool at_end() {
        skip_blanks();
        return *p == '\0';
    }
    // A decimal number (strtod syntax without hexadecimal or infinities).
    bool number(double& value) {
        skip_blanks();
        // The first-character test keeps out text such as "inf" or "nan" and any other leading
        // whitespace that strtod would skip; isfinite then rejects "-inf" and overflow.
        if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+'))
            return false;
        char* end = nullptr;
        value = std::strtod(p, &end);
        if (end == p || !std::isfinite(value)) return false;
        p = end;
        return true;
    }
    // An unsigned decimal integer without a fraction.
    bool integer(long& value) {
        skip_blanks();
        // A leading digit is required, so signs are rejected and strtol always consumes something.
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        char* end = nullptr;
        errno = 0;
        value = std::strtol(p, &end, 10);
        // errno catches overflow (ERANGE); a following '.' rejects a fraction such as "40.5"
        // rather than leaving ".5" behind.
        if (errno != 0 || *end == '.') return false;
        p = end;
        return true;
    }
    bool literal(char c) {
        skip_blanks();
        if (*p != c) return false;
        ++p;
        return true;
    }
};

// One period of a console time control: move count or "sd", optional "/", seconds.
bool parse_period(Scanner& in, int& moves, double& seconds) {
    in.skip_blanks();
    // "sd" in any case means sudden death and is stored as moves = 0, which clock_stop treats as a
    // period that never ends.
    if ((in.p[0] == 's' || in.p[0] == 'S') && (in.p[1] == 'd' || in.p[1] == 'D')) {
        in.p += 2;
        moves = 0;
    } else {
        long count = 0;
        if (!in.integer(count) || count < 1 || count > 100000) return false;
        moves = static_cast<int>(count);
    }
    // The slash is optional, so "40/300" and "40 300" both give 40 moves in 300 s.
    in.literal('/');
    return in.number(seconds) && seconds > 0.0;
}

// Gives a running clock a new start stamp.
void restamp_if_running(clock_record& clock) {
    // The control was just reset with time_used 0, so a new stamp keeps time already run under the
    // old control from being charged again.
    if (clock.run != 0) clock_stamp(&clock.stamp);
}

// Sets the remaining time of a clock to v seconds when v > 0.
void set_remaining(int side, double v) {
    if (v > 0.0) {
        clock_record& clock = clock_state.clocks[side];
        // Chosen so that clock_remaining returns v: period 300 s and v = 120 give time_used 180. A
        // zero or negative v, as from unparsable text, leaves the clock unchanged.
        clock.time_used = period_seconds(clock) - v;
    }
}

}  // namespace

void clock_and_input_init() {
    // Takes and discards one reading; only the call matters here.
    clock_stamp_t ignored{};
    clock_stamp(&ignored);
}

void clock_stamp(clock_stamp_t* stamp) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds on the monotonic clock, truncated to 32 bits, so the stamp wraps about every
    // 49.7 days.
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    stamp->ms = static_cast<std::uint32_t>(ms);
    stamp->zero = 0;
}

double clock_stamp_difference(std::uint32_t earlier_ms, std::uint32_t later_ms) {
    // Unsigned subtraction is modulo 2^32, so a wrap between stamps still gives the right
    // interval: earlier 4294967000 and later 296 give 592 ms.
    const std::uint32_t difference = later_ms - earlier_ms;
    return difference * 0.001;
}

double clock_elapsed_seconds(const clock_stamp_t* stamp) {
    clock_stamp_t now{};
    clock_stamp(&now);
    return clock_stamp_difference(stamp->ms, now.ms);
}

void clocks_init() {
    for (clock_record& clock : clock_state.clocks) {
        clock = clock_record{};
        clock.pt = kDefaultPrimarySeconds;
        clock.pm = kDefaultPrimaryMoves;
        clock.st = kDefaultSecondarySeconds;
        clock.sm = kDefaultSecondaryMoves;
        clock.inc = 0.0;
        clock.fixed = 0;
        clock.has_secondary = 0;
    }
    // Fills in the control, then clocks_reset sets the per-game counters from it.
    clocks_reset();
}

void clocks_reset() {
    for (clock_record& clock : clock_state.clocks) {
        // Keeps the time control; a sudden-death clock gets moves_left 0.
        clock.moves_left = clock.pm;
        clock.time_used = 0.0;
        clock.run = 0;
        clock.is_on_sec = 0;
    }
}

void clock_start(int side) {
    clock_record& clock = clock_state.clocks[side];
    // Must be paired with clock_stop, which charges the time elapsed since this stamp.
    clock_stamp(&clock.stamp);
    clock.run = 1;
}

double clock_stop(int side) {
    clock_record& clock = clock_state.clocks[side];
    const double elapsed = clock.run != 0 ? clock_elapsed_seconds(&clock.stamp) : 0.0;
    // Outside fritz_mode the increment is credited by charging elapsed minus inc, so a quick move
    // lowers time_used. A stopped clock is charged 0 but still gets the credit and counts a move.
    clock.time_used += fritz_mode != 0 ? elapsed : elapsed - clock.inc;
    clock.run = 0;
    if (clock.fixed == 0 && clock.moves_left != 0) {
        clock.moves_left -= 1;
        if (clock.moves_left == 0) {
            if (clock.has_secondary != 0) {
                clock.moves_left = clock.sm;
                // Unused time carries over: with pt 300 and time_used 250 after the last move of a
                // period, time_used becomes -50 and the next period has its full length plus 50 s.
                // The first switch subtracts pt, later ones st.
                clock.time_used -= clock.is_on_sec == 0 ? clock.pt : clock.st;
                clock.is_on_sec = 1;
            } else {
                clock.moves_left = clock.pm;
                clock.time_used -= clock.pt;
            }
        }
    }
    // Only the wall time, without the increment credit.
    return elapsed;
}

void clocks_stop_all() {
    // Only a running clock is charged: a stopped one has no move to count.
    for (int side = 0; side < 2; ++side)
        if (clock_state.clocks[side].run != 0) clock_stop(side);
}

double clock_remaining(int side) {
    // Negative once the period is overrun.
    return period_seconds(clock_state.clocks[side]) - clock_state.clocks[side].time_used;
}

void clock_print(int side) {
    const clock_record& clock = clock_state.clocks[side];
    print(kLevelDetail, "%s: pt %.2f pm %d st %.2f sm %d inc %.2f\n", side == 0 ? "white" : "black",
          clock.pt, clock.pm, clock.st, clock.sm, clock.inc);
    print(kLevelDetail, "number of moves left %d, time_used %.2f, is_on_sec %d run %d\n",
          clock.moves_left, clock.time_used, clock.is_on_sec, clock.run);
}

int parse_time_control(int side, const char* text) {
    Scanner in{text};
    int pm = 0;
    double pt = 0.0;
    if (!parse_period(in, pm, pt)) return 0;
    int sm = 0;
    double st = 0.0;
    double inc = 0.0;
    bool secondary = false;
    if (!in.at_end()) {
        // A second period, then an optional increment; else only an increment.
        Scanner second = in;
        // Tried on a copy so a failed second period leaves `in` untouched. "40/300 20/100 5" gives
        // a second period and inc 5. In "40/300 5" the second attempt reads 5 moves, then finds no
        // seconds, so 5 is taken as the increment.
        if (parse_period(second, sm, st) &&
            (second.at_end() || (second.number(inc) && second.at_end()))) {
            secondary = true;
        } else {
            sm = 0;
            st = 0.0;
            if (!in.number(inc) || !in.at_end()) return 0;
        }
    }
    // Nothing is written before the whole text has parsed, so a rejected text leaves the clock as
    // it was.
    clock_record& clock = clock_state.clocks[side];
    clock.pt = pt;
    clock.pm = pm;
    if (secondary) {
        clock.st = st;
        clock.sm = sm;
        clock.has_secondary = 1;
    } else {
        // st and sm keep their old values but go unused.
        clock.has_secondary = 0;
    }
    clock.inc = inc;
    clock.time_used = 0.0;
    clock.fixed = 0;
    clock.is_on_sec = 0;
    clock.moves_left = pm;
    restamp_if_running(clock);
    clock_print(side);
    set_nominal_game_time(clock);
    return 1;
}

int parse_level(int side, const char* text) {
    Scanner in{text};
    long mps = 0;
    // Moves per session first, 0 meaning sudden death. Then base minutes, optionally ":seconds",
    // then the increment: "40 5:30 0" gives 330 s for 40 moves.
    if (!in.integer(mps) || mps > 100000) return 0;
    double minutes = 0.0;
    if (!in.number(minutes) || minutes < 0.0) return 0;
    long seconds = 0;
    // The colon must follow the minutes directly, and the isdigit test stops integer from skipping
    // blanks after it, so "5: 30" is rejected.
    if (*in.p == ':') {
        ++in.p;
        if (!std::isdigit(static_cast<unsigned char>(*in.p)) || !in.integer(seconds) ||
            seconds > 60)
            return 0;
    }
    // A zero base such as "0:00" is rejected.
    if (minutes * 60.0 + static_cast<double>(seconds) <= 0.0) return 0;
    double inc = 0.0;
    if (!in.number(inc) || !in.at_end()) return 0;
    clock_record& clock = clock_state.clocks[side];
    clock.pt = minutes * 60.0 + static_cast<double>(seconds);
    clock.pm = static_cast<int>(mps);
    clock.st = 0.0;
    clock.sm = 0;
    clock.inc = inc;
    clock.time_used = 0.0;
    clock.fixed = 0;
    clock.is_on_sec = 0;
    clock.has_secondary = 0;
    clock.moves_left = static_cast<int>(mps);
    restamp_if_running(clock);
    clock_print(side);
    set_nominal_game_time(clock);
    return 1;
}

void set_fixed_move_time(int side, double seconds) {
    clock_record& clock = clock_state.clocks[side];
    clock.pt = seconds;
    clock.st = seconds;
    // With fixed set, clock_stop never counts down moves_left, and time_for_move reads pt
    // directly.
    clock.pm = 1;
    clock.sm = 1;
    clock.inc = 0.0;
    clock.time_used = 0.0;
    clock.fixed = 1;
    clock.is_on_sec = 0;
    clock.has_secondary = 0;
    clock.moves_left = 1;
    restamp_if_running(clock);
    clock_state.nominal_game_time = 60.0 * seconds;
}

void set_remaining_centiseconds(int side, const char* text) {
    // Centiseconds as xboard sends them: "12000" sets 120 s remaining.
    set_remaining(side, std::strtod(text, nullptr) * 0.01);
}

void set_remaining_min_sec(int side, const char* text) {
    Scanner in{text};
    double minutes = 0.0;
    if (!in.number(minutes)) return;
    double seconds = 0.0;
    if (*in.p == ':') {
        ++in.p;
        // Bad or negative seconds fall back to 0: "2:x" sets 120 s, and unreadable minutes change
        // nothing.
        if (!in.number(seconds) || seconds < 0.0) seconds = 0.0;
    }
    set_remaining(side, minutes * 60.0 + seconds);
}

void time_for_move(int side, double* usetime, double* mintime, double* maxtime) {
    const clock_record& clock = clock_state.clocks[side];
    double remaining = 0.0;
    int m = 0;
    if (clock.fixed != 0) {
        // 1. A fixed time per move, less a safety margin for longer times.
        double t = clock.pt;
        // E.g. 5 s becomes 4.9 s and 20 s becomes 19 s; 3 s or less is used in full.
        if (t > 10.0)
            t -= 1.0;
        else if (t > 3.0)
            t -= 0.1;
        *usetime = *mintime = *maxtime = t;
        remaining = t;
    } else {
        // 2. What is left, less a second (two with 30 s or more).
        const double running = clock.run != 0 ? clock_elapsed_seconds(&clock.stamp) : 0.0;
        remaining = period_seconds(clock) - (clock.time_used + running) - 1.0;
        // E.g. 300 s left gives 299, then 298.
        if (remaining >= 30.0) remaining -= 1.0;
        if (remaining <= 0.1) {
            // 3. Almost nothing left: a twentieth of the clock, at most 0.1 s. A flat
            // 0.1 s per move would lose on time once the clock holds less than that.
            const double clock_left = std::max(remaining + 1.0, 0.0);
            *usetime = *mintime = *maxtime = std::min(0.1, clock_left / 20.0);
            m = clock.moves_left;
        } else {
            // 4.-5. An equal share of the remaining time and increments.
            m = clock.moves_left;
            // Sudden death plans for 35 more moves with an increment and 40 without. With 58 s
            // left and inc 2, use = (34*2 + 58)/35 = 3.6 s and max = 18 s.
            if (m < 1) m = clock.inc > 0.0 ? 35 : 40;
            // The increment is counted for all but the current move. Example: 298 s and 40 moves
            // give use 7.45 s, max 37.25 s, or 10.43 s and 52.15 s when pondering.
            double use = ((m - 1) * clock.inc + remaining) / m;
            // 6. The hard limit.
            double max = m > 10 ? 5.0 * use : (m + 1) * use / 2.0;
            const int capped = m > 40 ? 40 : m;
            // 7. Pondering saves time on average.
            if (driver.do_ponder != 0 && capped > 5) {
                use *= 1.4;
                max *= 1.4;
            }
            // 8. Extra time just after leaving the book.
            if (capped > 20 && driver.out_of_book_count < clock_state.nmoves_inctime &&
                clock_state.nmoves_inctime > 0)
                use *= 1.0 +
                       static_cast<double>(clock_state.nmoves_inctime - driver.out_of_book_count) /
                           clock_state.nmoves_inctime;
            // 9. Never more than what is left.
            if (remaining <= max) {
                if (remaining <= use) {
                    use = remaining;
                    max = remaining;
                } else {
                    // With enough time, max is pulled down to twice use, but never past what is
                    // left.
                    max = 2.0 * use < remaining ? 2.0 * use : remaining;
                }
            }
            *usetime = use;
            *maxtime = max;
            *mintime = clock_state.mintime_factor * use;
        }
    }
    // 10. Report.
    if (driver.uci_mode == 0)
        print(kLevelDetail, "usetime = %.2f, mintime = %.2f maxtime = %.2f tl %.2f ml %d\n",
              *usetime, *mintime, *maxtime, remaining, m);
}

void print_clock_text() {
    char text[format_time_size];
    // Shows only the engine side's clock.
    print(kLevelNormal, "0 0 0 0 %s left on internal clock. Please adjust if needed\n",
          format_time(clock_remaining(driver.engine_side), text));
}

// A time control replaces the node and depth limits of nodes and sd.
static void clear_search_limits() {
    // Also runs after a failed parse in cmd_time and cmd_level.
    search_params.node_limit = -1;
    search_params.depth_limit = 0;
}

int cmd_st(const char* arg) {
    const double seconds = std::strtod(arg, nullptr);
    if (seconds > 0.0) {
        // Both sides get the same fixed time; a zero, negative or unparsable argument changes
        // nothing. Unlike a time control, the depth limit is kept.
        set_fixed_move_time(0, seconds);
        set_fixed_move_time(1, seconds);
        search_params.node_limit = -1;
    }
    return 0;
}

int cmd_time(const char* arg) {
    if (driver.xboard_mode != 0) {
        if (driver.ignore_time != 0) return 0;
        if (fritz_mode != 0) {
            // In fritz_mode, xboard's "time" sets both clocks; otherwise only the engine's.
            set_remaining_centiseconds(0, arg);
            set_remaining_centiseconds(1, arg);
        } else {
            set_remaining_centiseconds(driver.engine_side, arg);
        }
        return 0;
    }
    // Outside xboard mode the argument is a console time control for both sides; if White's fails,
    // Black's is not tried.
    if (parse_time_control(0, arg) == 0 || parse_time_control(1, arg) == 0)
        print(kLevelError, "Error parsing time\n");
    clear_search_limits();
    return 0;
}

int cmd_otim(const char* arg) {
    // engine_side ^ 1 picks the other side, since sides are 0 and 1.
    if (driver.ignore_time == 0) set_remaining_centiseconds(driver.engine_side ^ 1, arg);
    return 0;
}

int cmd_level(const char* arg) {
    // As in cmd_time, a failure on side 0 skips side 1.
    if (parse_level(0, arg) == 0 || parse_level(1, arg) == 0)
        print(kLevelError, "Error parsing level\n");
    clear_search_limits();
    return 0;
}

int cmd_at(const char* arg) {
    set_remaining_min_sec(driver.engine_side, arg);
    return 0;
}

int cmd_wclock(const char*) {
    clock_print(0);
    return 0;
}

int cmd_bclock(const char*) {
    clock_print(1);
    return 0;
}

int cmd_clocks(const char*) {
    clock_print(0);
    clock_print(1);
    return 0;
}

int cmd_mintime_factor(const char* arg) {
    // Not range-checked; an unparsable argument stores 0, giving a minimum time of 0.
    clock_state.mintime_factor = std::strtod(arg, nullptr);
    print(kLevelNormal, "mintime_factor = %.2f\n", clock_state.mintime_factor);
    return 0;
}

int cmd_nmoves_inctime(const char* arg) {
    // A value of 0 or less turns off the extra time after leaving the book in time_for_move.
    clock_state.nmoves_inctime = read_decimal_int(arg);
    print(kLevelNormal, "nmoves_inctime = %d\n", clock_state.nmoves_inctime);
    return 0;
}

}  // namespace vlek
