// Position store: the global board, its constant square tables, and the
// recomputation of the derived state after a set-up.
#include "engine/board/board.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/search/zobrist.h"

namespace vlek {

// The one position the whole engine works on. As a global it starts zeroed until
// `set_initial_position` or a set-up fills it and `rebuild_board_state` derives the rest.
Board board;
BoardTables board_tables;

// Indexed by piece code, so index 0 (empty) and 7 are unused. The king's entry is 0, so counting
// kings in `material` adds nothing.
int piece_values[8] = {0, 80, 340, 350, 500, 1001, 0, 0};

// clang-format off
const int start_board_piece[64] = {
    4, 2, 3, 5, 6, 3, 2, 4,
    1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1,
    4, 2, 3, 5, 6, 3, 2, 4,
};
// Row 0 is rank 1 because a1 = 0: ranks 1-2 are White (0), ranks 7-8 Black (1), and every other
// square is `colour_none` (2).
const int start_board_color[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1,
};
// clang-format on

void init_distance_tables() {
    // Only square geometry goes into these tables. For example, a1 (0) to h3 (23) gives file
    // distance 7, rank distance 2, taxi 9 and king distance 7.
    BoardTables& t = board_tables;
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            const int fd = std::abs(file_of(a) - file_of(b));
            const int rd = std::abs(rank_of(a) - rank_of(b));
            t.file_distance[a][b] = static_cast<std::uint8_t>(fd);
            t.rank_distance[a][b] = static_cast<std::uint8_t>(rd);
            t.taxi_distance[a][b] = static_cast<std::uint8_t>(fd + rd);
            t.king_distance[a][b] = static_cast<std::uint8_t>(fd > rd ? fd : rd);
        }
        t.relative_rank[colour_white][a] = static_cast<std::uint8_t>(rank_of(a));
        t.relative_rank[colour_black][a] = static_cast<std::uint8_t>(7 - rank_of(a));
        // a1 has file + rank 0, which is even, so it gets 1 (dark); h1 has 7, which is odd, so it
        // gets 0 (light).
        t.square_colour[a] = ((file_of(a) + rank_of(a)) & 1) ? 0 : 1;
        t.castle_square[a] = 0;
    }
    for (int s : {sq_a1, sq_e1, sq_h1, sq_a8, sq_e8, sq_h8}) t.castle_square[s] = 1;
}

// A right survives only while the side has not castled and neither its king nor that rook's square
// has a nonzero moved count. A capture landing on a rook square also counts, so the right goes
// even if the rook never moved. For example, a moved h1 rook clears only `castle_white_short`.
int compute_castle_rights() {
    const int* mc = board.moved_count;
    int rights = 0;
    if (board.has_castled[colour_white] == 0 && mc[sq_e1] == 0) {
        if (mc[sq_h1] == 0) rights |= castle_white_short;
        if (mc[sq_a1] == 0) rights |= castle_white_long;
    }
    if (board.has_castled[colour_black] == 0 && mc[sq_e8] == 0) {
        if (mc[sq_h8] == 0) rights |= castle_black_short;
        if (mc[sq_a8] == 0) rights |= castle_black_long;
    }
    return rights;
}

// All sums are cleared first, then one pass over the squares fills them, so the piece lists come
// out in square order.
void rebuild_board_state() {
    Board& b = board;
    for (int side = 0; side < 2; ++side) {
        b.material[side] = 0;
        b.pawn_material[side] = 0;
        b.nonpawn_material[side] = 0;
        b.piece_count[side] = 0;
        b.occupied[side] = 0;
        b.pawns[side] = 0;
        std::memset(b.pawns_on_file[side], 0, sizeof b.pawns_on_file[side]);
    }
    std::uint64_t key = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int piece = b.board_piece[sq];
        if (piece == piece_none) {
            // An empty square gets `colour_none` whatever colour the set-up left on it.
            b.board_color[sq] = colour_none;
            continue;
        }
        const int side = b.board_color[sq];
        b.material[side] += piece_values[piece];
        if (piece == piece_pawn) {
            b.pawns[side] |= std::uint64_t{1} << sq;
            b.pawn_material[side] += piece_values[piece_pawn];
            b.pawns_on_file[side][file_of(sq)] += 1;
        } else {
            b.nonpawn_material[side] += piece_values[piece];
        }
        int index;
        if (piece == piece_king) {
            index = 0;
        } else {
            // The pre-increment gives the first non-king man index 1, so `piece_count` ends as the
            // highest used index.
            index = ++b.piece_count[side];
        }
        b.piece_list[side][index] = sq;
        b.piece_list_index[sq] = index;
        b.occupied[side] |= std::uint64_t{1} << sq;
        key ^= zobrist_piece(side, piece, sq);
    }
    // The key takes the en-passant square and castling rights but not the side to move, which the
    // board does not hold.
    key ^= zobrist_ep(b.ep_square);
    b.castle_rights = compute_castle_rights();
    key ^= zobrist_castle(b.castle_rights);
    b.position_key = key;
    // The -1 terminator sits at `piece_count + 1`, which needs at most 30 men besides the king to
    // fit the 32 entries.
    for (int side = 0; side < 2; ++side) b.piece_list[side][b.piece_count[side] + 1] = -1;
}

void set_initial_position() {
    for (int sq = 0; sq < 64; ++sq) {
        board.board_piece[sq] = start_board_piece[sq];
        board.board_color[sq] = start_board_color[sq];
        board.moved_count[sq] = 0;
    }
    board.ep_square = -1;
    board.has_castled[0] = board.has_castled[1] = 0;
    rebuild_board_state();
}

// Call this after `rebuild_board_state`, since record 0 copies the current key and castling
// rights.
void reset_undo_stack(int side) {
    undo_record& start = board.undo_stack[0];
    start.key_lo = key_lo();
    start.key_hi = key_hi();
    start.castle_rights = board.castle_rights;
    start.last_irreversible_ply = 0;
    start.captured = 0;
    start.ep_square = board.ep_square;
    start.move = null_move;
    std::memset(board.repetition_filter, 0, sizeof board.repetition_filter);
    // The filter is indexed by the side that moved, so the start position goes in under `side ^
    // 1`, in the bucket `key_lo & 255`.
    board.repetition_filter[side ^ 1][key_lo() & 255] += 1;
    board.game_ply = 0;
    board.last_irreversible_ply = 0;
}

}  // namespace vlek
