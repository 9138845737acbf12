// The `speed` benchmark of the board code. Each item is timed over about
// five seconds after a doubling pre-run, so that the timer's resolution does
// not distort the figures.
#include "engine/tools/speed.h"

#include <chrono>

#include "engine/board/driver_links.h"
#include "engine/eval/eval_bench.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"

namespace vlek {

// Per side and square, mark adds 1 per attack into the low bits and ORs in the attacker's bit;
// nothing here clears the map, so repeated builds keep adding.
std::uint32_t attack_map[2][64];

namespace {

// Start with this many calls and double while a run takes at most bench_min_seconds. For example,
// 20000 calls in 0.01 s reach 1,280,000 calls in 0.64 s after six doublings, and 5.0 / 0.64 ×
// 1,280,000 gives 10,000,000 timed calls.
constexpr long bench_first_calls = 20000;
constexpr double bench_min_seconds = 0.5;
constexpr double bench_target_seconds = 5.0;
constexpr long bench_max_calls = 1L << 40;

// Every attacker bit lies at 0x100 or above, apart from the low bits that mark counts up by one.
constexpr std::uint32_t attacker_bit_pawn = 0x4000;
constexpr std::uint32_t attacker_bit_knight = 0x2800;
constexpr std::uint32_t attacker_bit_bishop = 0x1800;
constexpr std::uint32_t attacker_bit_rook = 0x400;
constexpr std::uint32_t attacker_bit_queen = 0x200;
constexpr std::uint32_t attacker_bit_king = 0x100;

int bench_side = colour_white;
int bench_moves = 0;     // moves of the list at the start of the move stack
int bench_captures = 0;  // captures of the list at the start of the move stack

// The call goes through a volatile pointer so that the compiler cannot drop
// the calls of an item that does nothing (Mum(c) in a position without
// captures); otherwise the calibration below would never reach its minimum.
double time_calls(void (*function)(), long calls) {
    void (*volatile target)() = function;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) target();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void mark(int side, int square, std::uint32_t bit) {
    attack_map[side][square] += 1;
    attack_map[side][square] |= bit;
}

// Plays each of the first count moves and takes it back at once, so the position after the loop
// equals the one before it. count must not exceed the moves last generated at the start of the
// move stack.
void make_unmake_list(int count) {
    const move_entry* list = move_gen.move_stack;
    for (int i = 0; i < count; ++i) {
        do_move(bench_side, list[i].move);
        undo_move(bench_side, list[i].move);
    }
}

void bench_make_unmake_captures() {
    make_unmake_list(bench_captures);
}

}  // namespace

void bench_run(void (*function)(), const char* name, int moves_per_call) {
    // 1. Double the calls until they take more than half a second.
    long n = bench_first_calls;
    double elapsed = time_calls(function, n);
    // The cap ends the loop even for an item that never reaches half a second.
    while (elapsed <= bench_min_seconds && n < bench_max_calls) {
        n *= 2;
        elapsed = time_calls(function, n);
    }
    // 2. About five seconds' worth.
    const long calls = static_cast<long>(bench_target_seconds / elapsed * static_cast<double>(n));
    elapsed = time_calls(function, calls);
    // 3. Report.
    const double per_call = static_cast<double>(calls);
    // For example, 10,000,000 calls in 5.0 s print 2000000.0 calls/s and 0.500 us/call.
    print(0, "%8s: %9.1f calls/s, %7.3f us/call", name, per_call / elapsed,
          elapsed * 1000000.0 / per_call);
    if (moves_per_call != 0) {
        // With 30 moves per call, that run prints 60,000,000 mv/s and 0.017 us/mv.
        const double moves = per_call * moves_per_call;
        print(0, ", %9.1f mv/s, %7.3f us/mv %2d", moves / elapsed, elapsed * 1000000.0 / moves,
              moves_per_call);
    }
    print(0, "\n");
}

void attack_maps_build() {
    const Board& b = board;
    // Walks black first, then white, which relies on colour_black being the larger value; each
    // piece list is read from index piece_count down to 0.
    for (int side = colour_black; side >= colour_white; --side) {
        for (int i = b.piece_count[side]; i >= 0; --i) {
            const int from = b.piece_list[side][i];
            const int piece = b.board_piece[from];
            if (piece == piece_pawn) {
                // Pawns use ray table 1 for white and 7 for black, following next_if_blocked until
                // the chain returns to the pawn's square, and mark each square whether or not it
                // is occupied.
                const ray_step* pair = move_tables.ray_table[side == colour_white ? 1 : 7][from];
                for (int s = pair[from].next_if_blocked; s != from; s = pair[s].next_if_blocked)
                    mark(side, s, attacker_bit_pawn);
                continue;
            }
            static constexpr std::uint32_t bits[7] = {0,
                                                      0,
                                                      attacker_bit_knight,
                                                      attacker_bit_bishop,
                                                      attacker_bit_rook,
                                                      attacker_bit_queen,
                                                      attacker_bit_king};
            const ray_step* pair = move_tables.ray_table[piece][from];
            // After an empty square the walk takes next_if_empty, after an occupied one
            // next_if_blocked; the occupied square itself is still marked, and the walk ends when
            // the chain returns to from.
            int s = pair[from].next_if_empty;
            while (s != from) {
                mark(side, s, bits[piece]);
                s = b.board_piece[s] == piece_none ? pair[s].next_if_empty
                                                   : pair[s].next_if_blocked;
            }
        }
    }
}

void bench_incheck() {
    move_gen.in_check_test(bench_side);
}
void bench_inck_lm0() {
    in_check_masks(colour_white);
}
void bench_inck_lm1() {
    in_check_masks(colour_black);
}
void bench_inck_hm0() {
    in_check_scan(colour_white);
}
void bench_inck_hm1() {
    in_check_scan(colour_black);
}
void bench_movelist() {
    generate_pseudo_legal_moves(bench_side, 0, move_gen.move_stack);
}
void bench_caplist() {
    generate_captures(bench_side, 0);
}
void bench_make_unmake() {
    make_unmake_list(bench_moves);
}

void run_speed_benchmark(int side) {
    bench_side = side;
    // Points ply 0 at the bottom of the move stack, so the ply-0 generators below fill the list
    // that make_unmake_list reads.
    move_gen.move_stack_start[0] = move_gen.move_stack;
    bench_eval_side = side;
    bench_run(bench_eval, "eval", 0);
    bench_run(attack_maps_build, "ataks", 0);
    bench_run(bench_incheck, "incheck", 0);
    bench_run(bench_inck_lm0, "inck_lm0", 0);
    bench_run(bench_inck_lm1, "inck_lm1", 0);
    for (int round = 0; round < 2; ++round) {
        bench_run(bench_inck_hm0, "inck_hm0", 0);
        bench_run(bench_inck_hm1, "inck_hm1", 0);
    }
    // This list feeds both movelist and Mum(nc), so Mum(nc) must run before the captures are
    // generated over the start of the move stack.
    bench_moves = generate_pseudo_legal_moves(side, 0, move_gen.move_stack);
    bench_run(bench_movelist, "movelist", bench_moves);
    bench_run(bench_make_unmake, "Mum(nc)", bench_moves);
    bench_captures = generate_captures(side, 0);
    bench_run(bench_caplist, "caplist", bench_captures);
    bench_run(bench_make_unmake_captures, "Mum(c)", bench_captures);
}

int cmd_speed(const char* argument) {
    (void)argument;
    run_speed_benchmark(side_to_move);
    return 0;
}

}  // namespace vlek
