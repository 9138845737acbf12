// The `speed` benchmark: times the in-check tests, the move generators and
// making and taking back moves on the current position.
#pragma once

#include <cstdint>

namespace vlek {

// Attack counts and attacker bits per square for each side ("ataks" item).
extern std::uint32_t attack_map[2][64];

// Times one item: calibrates the repeat count to about five seconds and
// prints calls per second (and moves per second when `moves_per_call` != 0)
// at level 0.
void bench_run(void (*function)(), const char* name, int moves_per_call);

// Adds the attacks of both sides' men into `attack_map` (not cleared first).
void attack_maps_build();

// Benchmark items.
void bench_incheck();
void bench_inck_lm0();
void bench_inck_lm1();
void bench_inck_hm0();
void bench_inck_hm1();
void bench_movelist();
void bench_caplist();
void bench_make_unmake();

// Times every item for `side`, leaving the position unchanged.
void run_speed_benchmark(int side);

// The `speed` command for the side to move. Returns 0.
int cmd_speed(const char* argument);

}  // namespace vlek
