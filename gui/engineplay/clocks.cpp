/*
 * Drives the two chess clocks from the time control and a monotonic clock. Each tick takes the
 * time since the last tick and credits it to the side to move in engine's used times. It then
 * derives each side's remaining seconds, caption, colour and flag fall from the base that
 * clock_base gives per mode, and starting_clocks uses that same base.
 */
#include "engineplay/clocks.h"

#include <cstdio>

namespace korvane::engineplay {

std::int64_t remaining_seconds(std::int64_t base_seconds, std::int64_t used_ms) {
    // Round used_ms / 1000 to the nearest whole number, halves to even.
    std::int64_t whole = used_ms / 1000;
    std::int64_t rest = used_ms % 1000;
    // Integer division truncates toward zero, so a negative rest is shifted up: -1500 gives whole
    // -1 and rest -500, which becomes whole -2 and rest 500.
    if (rest < 0) {
        rest += 1000;
        --whole;
    }
    // 2500 ms stays 2 s (2 is even), 3500 ms becomes 4 s, and 2501 ms becomes 3 s.
    if (rest > 500 || (rest == 500 && (whole % 2 != 0))) ++whole;
    return base_seconds - whole;
}

std::string clock_caption(std::int64_t seconds) {
    const bool negative = seconds < 0;
    // Negating seconds + 1 and then adding 1 keeps the most negative int64 from overflowing on
    // negation.
    const std::uint64_t s =
        negative ? static_cast<std::uint64_t>(-(seconds + 1)) + 1 : static_cast<std::uint64_t>(seconds);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%llu:%02llu:%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>((s / 60) % 60),
                  static_cast<unsigned long long>(s % 60));
    return buffer;
}

std::int64_t take_elapsed(ClockState& clocks, std::int64_t now_ms) {
    // The first tick credits nothing, and a clock that stepped backwards credits 0.
    const std::int64_t elapsed = clocks.last_tick_ms ? now_ms - *clocks.last_tick_ms : 0;
    clocks.last_tick_ms = now_ms;
    return elapsed < 0 ? 0 : elapsed;
}

std::optional<std::int64_t> clock_base(const TimeControl& tc, int side, int level_ply) {
    const auto s = static_cast<std::size_t>(side);
    switch (tc.clock_mode) {
        case blitz_mode:
            return tc.blitz_time[s];
        case long_game_mode: {
            // n counts whole moves. With period1_moves 40, ply 80 gives n = 40 and adds the second
            // period's time; n = 60 also adds the third.
            const std::int64_t n = level_ply / 2;
            std::int64_t allowance = tc.period1_time[s];
            if (n >= tc.period1_moves[s]) {
                allowance += tc.period2_time[s];
                if (n >= tc.period1_moves[s] + tc.period2_moves[s]) allowance += tc.period3_time[s];
            }
            return allowance;
        }
        case move_time_mode:
            return tc.move_time[s];
        default:
            return std::nullopt;
    }
}

std::array<ClockButton, 2> starting_clocks(const TimeControl& tc) {
    std::array<ClockButton, 2> buttons;
    for (int side : {white_side, black_side}) {
        ClockButton& button = buttons[static_cast<std::size_t>(side)];
        button.colour = ClockColour::face;
        // A mode without a base leaves the caption empty, so the button keeps its old text.
        if (const std::optional<std::int64_t> base = clock_base(tc, side, 0))
            button.caption = clock_caption(*base);
    }
    return buttons;
}

TickResult clock_tick(const TimeControl& tc, ClockState& clocks, chess::EngineGameState& engine,
                      const TickInputs& in) {
    TickResult result;
    // A skipped tick leaves last_tick_ms as it was, so the next tick that runs also credits the
    // skipped time.
    if (in.skip) return result;
    // Elapsed time is taken before the running check, so time while no game runs still moves
    // last_tick_ms and is never credited.
    result.ran = true;
    // 1. Elapsed time.
    const std::int64_t elapsed = take_elapsed(clocks, in.now_ms);
    // 3. Only a running game's clocks move.
    if (!in.game_running) return result;
    result.credited = true;
    // 4. Crediting.
    const int mover = in.white_to_move ? white_side : black_side;
    const int other = 1 - mover;
    engine.clock_used_ms[static_cast<std::size_t>(mover)] += elapsed;
    result.buttons[static_cast<std::size_t>(mover)].colour = ClockColour::green;
    result.buttons[static_cast<std::size_t>(other)].colour = ClockColour::face;
    // 5. Remaining times and flags; a long game shows the mover's clock
    // only, against the allowance it has reached.
    std::array<bool, 2> flag{false, false};
    auto show = [&](int side, std::int64_t base) {
        const std::int64_t r =
            remaining_seconds(base, engine.clock_used_ms[static_cast<std::size_t>(side)]);
        result.buttons[static_cast<std::size_t>(side)].caption = clock_caption(r);
        if (r <= 0) flag[static_cast<std::size_t>(side)] = true;
    };
    if (tc.clock_mode == long_game_mode) {
        // In long_game_mode clock_base always returns a value, so the dereference holds; the
        // allowance is stored in engine.
        const std::int64_t allowance = *clock_base(tc, mover, in.level_ply);
        engine.time_allowance[static_cast<std::size_t>(mover)] = allowance;
        show(mover, allowance);
    } else {
        for (int s : {white_side, black_side})
            if (const std::optional<std::int64_t> base = clock_base(tc, s, in.level_ply)) show(s, *base);
    }
    // White is checked first, so when both flags show, White is reported.
    if (flag[0]) {
        result.flag_fell = white_side;
    } else if (flag[1]) {
        result.flag_fell = black_side;
    }
    return result;
}

}  // namespace korvane::engineplay
