// Perft: counts move sequences with the engine's own generators and
// make/unmake, depth by depth.
#include "engine/tools/perft.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "engine/board/driver_links.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"

namespace vlek {

// Counts the positions reached from the current one, ply by ply, into perft_counts. run_perft
// clears the counts up to the depth, selects the check test and points the root's move-stack start
// at the stack's base before perft recurses; cmd_perftest parses a depth, times run_perft and
// prints each ply's count. Index k of perft_counts holds positions with k plies still to go below
// them, so [depth-1] counts the root's legal moves and [0] the leaves. Each level generates its
// moves into the move stack just after the previous level's moves and restores the board with
// undo_move.
std::uint64_t perft_counts[perft_max_depth + 1];

void perft(int depth, int ply, int side) {
    const int r = depth - 1;
    move_entry* const start = move_gen.move_stack_start[ply];
    // A generation that would pass the end of the move stack is not made.
    if (!move_stack_has_room(start) || ply >= max_plies) return;
    // At the last ply the leaves are counted without being made: the legal generator's count goes
    // straight into [0], so depth 1 makes no move at all.
    if (r <= 0) {
        perft_counts[0] += static_cast<std::uint64_t>(generate_legal_moves(side, ply, start));
        return;
    }
    const int count = generate_pseudo_legal_moves(side, ply, start);
    move_gen.move_stack_start[ply + 1] = start + count;
    for (int i = 0; i < count; ++i) {
        const move_word m = start[i].move;
        do_move(side, m);
        // Pseudo-legal moves that leave the mover's own king in check are neither counted nor
        // searched, but they are still undone.
        if (!move_gen.in_check_test(side)) {
            perft_counts[r] += 1;
            perft(r, ply + 1, side ^ 1);
        }
        undo_move(side, m);
    }
}

std::uint64_t run_perft(int depth, int side) {
    if (depth < 1) depth = 1;
    if (depth > perft_max_depth) depth = perft_max_depth;
    for (int i = 0; i <= depth; ++i) perft_counts[i] = 0;
    choose_in_check_test();
    move_gen.move_stack_start[0] = move_gen.move_stack;
    perft(depth, 0, side);
    return perft_counts[0];
}

int cmd_perftest(const char* argument) {
    // The depth: a decimal integer, 1 when missing or below 1, at most 63.
    long n = 1;
    if (argument != nullptr) {
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(argument, &end, 10);
        // No digits keep the default 1; an out-of-range value becomes 1 when negative and 63
        // otherwise, and "100" is cut to 63 below.
        if (end != argument) n = errno == ERANGE ? (value < 0 ? 1 : perft_max_depth) : value;
    }
    if (n < 1) n = 1;
    if (n > perft_max_depth) n = perft_max_depth;
    const int depth = static_cast<int>(n);

    const auto start = std::chrono::steady_clock::now();
    run_perft(depth, side_to_move);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int d = 1; d <= depth; ++d)
        print(8, "%2d: %15.0f\n", d, static_cast<double>(perft_counts[depth - d]));
    print(8, "Used %.3f s\n", seconds);
    return 0;
}

}  // namespace vlek
