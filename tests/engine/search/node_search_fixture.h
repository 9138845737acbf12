// Set-up shared by the tests that call the node search directly: the
// engine's tables once, a position from a FEN, and a fresh search state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/eval/eval_tables.h"
#include "engine/eval/evaluate.h"
#include "engine/search/search.h"
#include "engine/search/search_params.h"
#include "engine/search/tt.h"
#include "engine/search/zobrist.h"

namespace vlek::testing_support {

// Sets the position (initialising the tables on the first call); returns the side to move.
inline int set_position(const char* fen) {
    static bool tables = false;
    if (!tables) {
        init_distance_tables();
        init_move_tables();
        init_zobrist();
        init_eval_tables();
        alloc_hash_table(1 << 20);
        tables = true;
    }
    int side = 0;
    EXPECT_EQ(set_board_from_fen(fen, side, 0, nullptr), 0) << fen;
    return side;
}

// A fresh search over the position for `side`: tables, history, per-ply
// state and statistics cleared and the evaluation's margins set from the
// position, as at a search's start, so that node counts depend on the
// position alone; the checkpoint is never reached.
inline void fresh_search(int side) {
    clear_hash_table();
    clear_history();
    reset_search_statistics();
    search_params.next_checkpoint = ~std::uint64_t{0};
    search_abort = 0;
    tb_search_limit = 0;
    tb_ply_limit = 8;
    check_ply_limit = 8;
    repcheck_ply_limit = 8;
    std::memset(in_check_ply, 0, sizeof in_check_ply);
    std::memset(ply_flags, 0, sizeof ply_flags);
    std::memset(pv_hint, 0, sizeof pv_hint);
    // The lists of the plies above the first one searched are empty.
    for (move_entry*& start : move_gen.move_stack_start) start = move_gen.move_stack;
    prepare_root_eval(side);
}

}  // namespace vlek::testing_support
