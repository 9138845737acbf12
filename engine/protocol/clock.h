// Chess clocks of both sides, the millisecond timer, and the time
// allocation that turns the clock of the side to move into search limits.
#pragma once

#include <cstdint>

namespace vlek {

// Millisecond stamp of the timer: the count wraps at 2^32 ms; the second
// word is always 0.
struct clock_stamp_t {
    std::uint32_t ms;
    std::uint32_t zero;
};

// One chess clock. The remaining time is (is_on_sec ? st : pt) - time_used.
struct clock_record {
    double pt;            // seconds of the primary period
    double st;            // seconds of the secondary period
    double inc;           // increment per move, seconds
    double time_used;     // seconds used in the current period (negative when carried over)
    int pm;               // moves of the primary period; 0 = rest of the game
    int sm;               // moves of the secondary period; 0 = rest of the game
    int moves_left;       // moves left in the current period; 0 = no period end
    int run;              // 1 while the clock runs
    int fixed;            // 1: fixed time per move (pt)
    int is_on_sec;        // 1 once the secondary period has begun
    int has_secondary;    // 1: secondary periods follow; 0: the primary period repeats
    clock_stamp_t stamp;  // taken when the clock started
};

// Both clocks and the settings of the time allocation.
struct ClockState {
    clock_record clocks[2] = {};  // by side, 0 White, 1 Black
    double nominal_game_time =
        0.0;  // reference game time (s) that book learning compares with min_learn_tc
    double mintime_factor = 0.5;  // mintime = mintime_factor * usetime
    int nmoves_inctime = 5;       // moves after the book that get extra time
};

extern ClockState clock_state;

// Starts the timer and looks at standard input.
void clock_and_input_init();
// Current millisecond count into stamp.
void clock_stamp(clock_stamp_t* stamp);
// Seconds since stamp (unsigned 32-bit millisecond difference, so the wrap is harmless).
double clock_elapsed_seconds(const clock_stamp_t* stamp);
// Elapsed seconds between two stamps, wrap-safe.
double clock_stamp_difference(std::uint32_t earlier_ms, std::uint32_t later_ms);

// Default time control for both clocks (600 s for 60 moves, then 200 s per 20).
void clocks_init();
// Both clocks back to the start of their time control, stopped.
void clocks_reset();
void clock_start(int side);
// Stops the clock, charges the time and counts the move; returns the elapsed seconds.
double clock_stop(int side);
void clocks_stop_all();
// Prints the clock's settings and state at level 12.
void clock_print(int side);
// Remaining seconds of a clock (not counting a running period).
double clock_remaining(int side);

// Parses a console time control ("40/7200 20/3600 0"); 1 on success, 0 leaves the clock unchanged.
int parse_time_control(int side, const char* text);
// Parses an xboard level ("40 5 0", "0 2:30 5"); 1 on success, 0 leaves the clock unchanged.
int parse_level(int side, const char* text);
void set_fixed_move_time(int side, double seconds);
// xboard time/otim: remaining centiseconds; values <= 0 are ignored.
void set_remaining_centiseconds(int side, const char* text);
// at: remaining minutes with optional ":seconds"; values <= 0 are ignored.
void set_remaining_min_sec(int side, const char* text);

// Search limits for the side to move: the aimed time, the time after which a
// stable iteration may end, and the hard limit (seconds).
void time_for_move(int side, double* usetime, double* mintime, double* maxtime);

// "0 0 0 0 %s left on internal clock..." with the engine's remaining time.
void print_clock_text();

// Clock commands.
int cmd_st(const char* arg);
int cmd_time(const char* arg);
int cmd_otim(const char* arg);
int cmd_level(const char* arg);
int cmd_at(const char* arg);
int cmd_wclock(const char* arg);
int cmd_bclock(const char* arg);
int cmd_clocks(const char* arg);
int cmd_mintime_factor(const char* arg);
int cmd_nmoves_inctime(const char* arg);

}  // namespace vlek
