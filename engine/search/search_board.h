// What the search reads and changes of the board, the move generator, the
// transposition table, the evaluation and the game driver, with the small
// list and null-move helpers that only the search needs.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/board/pv_text.h"
#include "engine/eval/evaluate.h"
#include "engine/protocol/console_commands.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/search/tt.h"
#include "engine/search/zobrist.h"

namespace vlek {

// First entry of the move list of a ply.
inline move_entry* move_list_at(int ply) {
    return move_gen.move_stack_start[ply];
}

// Records where the list of a ply ends, so that the next ply's list starts there.
inline void set_move_list_end(int ply, move_entry* end) {
    move_gen.move_stack_start[ply + 1] = end;
}

// True when a full list still fits at the ply's list start.
inline bool ply_has_room(int ply) {
    return move_stack_has_room(move_gen.move_stack_start[ply]);
}

// The move that led to the current position (0 after a null move or at the game's start).
inline move_word last_move_played() {
    return board.undo_stack[board.game_ply].move;
}

// Moves the remaining entry with the highest score (the first of equal
// ones) to `cur`. The best so far is kept in registers and chosen without
// a branch, which the scores would make unpredictable.
inline void select_next(move_entry* cur, move_entry* end) {
    move_entry* best = cur;
    std::int32_t best_score = cur->score;
    for (move_entry* p = cur + 1; p < end; ++p) {
        const bool higher = p->score > best_score;
        best = higher ? p : best;
        best_score = higher ? p->score : best_score;
    }
    if (best != cur) std::swap(*cur, *best);
}

// Makes the null move of `side`: a record with move 0, no en-passant square,
// and the 50-move count restarted; the next ply's list starts where this
// ply's does. Like a made move, it asks for the new position's bucket.
inline void make_null_move(int side, int ply) {
    ++board.game_ply;
    undo_record& r = board.undo_stack[board.game_ply];
    r.key_lo = key_lo();
    r.key_hi = key_hi();
    r.castle_rights = board.castle_rights;
    r.last_irreversible_ply = board.last_irreversible_ply;
    r.captured = 0;
    r.ep_square = board.ep_square;
    r.move = 0;
    board.position_key ^= zobrist_ep(board.ep_square) ^ zobrist_ep(-1);
    hash_prefetch(key_lo(), side ^ 1);
    board.ep_square = -1;
    board.last_irreversible_ply = board.game_ply;
    move_gen.move_stack_start[ply + 1] = move_gen.move_stack_start[ply];
}

// Takes the null move back.
inline void unmake_null_move() {
    const undo_record& r = board.undo_stack[board.game_ply];
    board.position_key = (static_cast<std::uint64_t>(r.key_hi) << 32) | r.key_lo;
    board.ep_square = r.ep_square;
    board.last_irreversible_ply = r.last_irreversible_ply;
    --board.game_ply;
}

}  // namespace vlek
