// Making and taking back moves: every derived field of the board is kept
// incrementally, except around en-passant captures, which rebuild it.
#include "engine/board/make_move.h"

#include <cassert>

#include "engine/search/tt.h"
#include "engine/search/zobrist.h"

namespace vlek {

namespace {

// Moves the man on `from` to the empty square `to` in the arrays and the list.
inline void relocate(int side, int from, int to) {
    Board& b = board;
    const int index = b.piece_list_index[from];
    b.piece_list[side][index] = to;
    b.piece_list_index[to] = index;
    b.board_piece[to] = b.board_piece[from];
    b.board_color[to] = side;
    b.board_piece[from] = piece_none;
    b.board_color[from] = colour_none;
    b.occupied[side] ^= (std::uint64_t{1} << from) | (std::uint64_t{1} << to);
}

// Takes the man on `square` out of its side's list: the last entry moves
// into its place.
inline void list_remove(int side, int square) {
    Board& b = board;
    const int index = b.piece_list_index[square];
    const int last = b.piece_count[side];
    const int last_square = b.piece_list[side][last];
    b.piece_list[side][index] = last_square;
    b.piece_list_index[last_square] = index;
    b.piece_list[side][last] = -1;
    b.piece_count[side] = last - 1;
    b.occupied[side] &= ~(std::uint64_t{1} << square);
}

// Appends the man on `square` at the end of its side's list.
inline void list_append(int side, int square) {
    Board& b = board;
    const int index = ++b.piece_count[side];
    b.piece_list[side][index] = square;
    b.piece_list_index[square] = index;
    b.piece_list[side][index + 1] = -1;
    b.occupied[side] |= std::uint64_t{1} << square;
}

// Square of the pawn taken en passant by a pawn of `side` arriving on `to`.
inline int ep_victim_square(int side, int to) {
    return side == colour_white ? to - 8 : to + 8;
}

// Rook squares of a castling by the king from `from` to `to`.
inline void castle_rook_squares(int from, int to, int& rook_from, int& rook_to) {
    if (to > from) {
        rook_from = from + 3;
        rook_to = to - 1;
    } else {
        rook_from = from - 4;
        rook_to = to + 1;
    }
}

// The key after an ordinary move (no castling, no en passant) of `side`,
// leaving out what only the made move settles: a new en-passant square and
// changed castling rights.
inline std::uint64_t key_after_ordinary_move(int side, move_word move) {
    const Board& b = board;
    const int from = move_from(move);
    const int to = move_to(move);
    const int mover = b.board_piece[from];
    const int taken = b.board_piece[to];
    const int arrives = move_is_promotion(move) ? move_promotion(move) : mover;
    return b.position_key ^ zobrist_ep(b.ep_square) ^ zobrist_ep(-1) ^
           zobrist_piece(side, mover, from) ^ zobrist_piece(side, arrives, to) ^
           (taken != piece_none ? zobrist_piece(side ^ 1, taken, to) : 0);
}

}  // namespace

void prefetch_move_buckets(int side, const move_entry* first, const move_entry* end) {
    for (const move_entry* e = first; e < end; ++e) {
        if ((e->move & (move_castle_flag | move_ep_flag)) != 0) continue;
        hash_prefetch(static_cast<std::uint32_t>(key_after_ordinary_move(side, e->move)), side ^ 1);
    }
}

void do_en_passant(int side, int from, int to) {
    Board& b = board;
    b.moved_count[from] += 1;
    b.board_piece[to] = piece_pawn;
    b.board_color[to] = side;
    b.board_piece[from] = piece_none;
    b.board_color[from] = colour_none;
    const int victim = ep_victim_square(side, to);
    b.board_piece[victim] = piece_none;
    b.board_color[victim] = colour_none;
    rebuild_board_state();
}

void undo_en_passant(int side, int from, int to) {
    Board& b = board;
    b.board_piece[from] = piece_pawn;
    b.board_color[from] = side;
    b.board_piece[to] = piece_none;
    b.board_color[to] = colour_none;
    const int victim = ep_victim_square(side, to);
    b.board_piece[victim] = piece_pawn;
    b.board_color[victim] = side ^ 1;
    rebuild_board_state();
}

int do_move(int side, move_word move) {
    Board& b = board;
    const int from = move_from(move);
    const int to = move_to(move);
    const int opp = side ^ 1;

    // The key after an ordinary move comes first, and with it the request
    // for its table bucket, so that the load overlaps the rest of the move.
    const bool ordinary = (move & (move_castle_flag | move_ep_flag)) == 0;
    const std::uint64_t early_key = ordinary ? key_after_ordinary_move(side, move) : 0;
    if (ordinary) hash_prefetch(static_cast<std::uint32_t>(early_key), opp);

    // 1. Push the undo record.
    assert(b.game_ply + 1 < undo_stack_size);
    undo_record& r = b.undo_stack[++b.game_ply];
    r.key_lo = key_lo();
    r.key_hi = key_hi();
    r.castle_rights = b.castle_rights;
    r.last_irreversible_ply = b.last_irreversible_ply;
    r.ep_square = b.ep_square;
    r.move = move;
    r.captured = b.board_piece[to];

    // 2. The old en-passant square goes (in the early key already, with the
    // man's move and its capture).
    std::uint64_t key =
        ordinary ? early_key : b.position_key ^ zobrist_ep(b.ep_square) ^ zobrist_ep(-1);
    b.ep_square = -1;

    if (move & move_castle_flag) {
        // 3a. Castling: king and rook move, the moved counts stay.
        int rook_from, rook_to;
        castle_rook_squares(from, to, rook_from, rook_to);
        relocate(side, from, to);
        relocate(side, rook_from, rook_to);
        b.has_castled[side] = 1;
        key ^= zobrist_piece(side, piece_king, from) ^ zobrist_piece(side, piece_king, to) ^
               zobrist_piece(side, piece_rook, rook_from) ^
               zobrist_piece(side, piece_rook, rook_to);
        b.last_irreversible_ply = b.game_ply;
    } else if (move & move_ep_flag) {
        // 3b. En passant rebuilds the whole derived state (key included).
        b.position_key = key;
        do_en_passant(side, from, to);
        b.last_irreversible_ply = b.game_ply;
        key = b.position_key;
    } else {
        // 4. Quiet moves, captures and promotions.
        const int piece = b.board_piece[from];
        int new_piece = piece;
        if (piece == piece_pawn) {
            b.last_irreversible_ply = b.game_ply;
            if (to - from == 16 || from - to == 16) {
                const int file = file_of(to);
                if ((file != 0 && b.board_piece[to - 1] == piece_pawn &&
                     b.board_color[to - 1] == opp) ||
                    (file != 7 && b.board_piece[to + 1] == piece_pawn &&
                     b.board_color[to + 1] == opp)) {
                    b.ep_square = (from + to) >> 1;
                    key ^= zobrist_ep(-1) ^ zobrist_ep(b.ep_square);
                }
            }
        }
        if (move & move_capture_flag) {
            const int victim = r.captured;
            assert(victim != piece_none && victim != piece_king && b.board_color[to] == opp);
            b.moved_count[to] += 1;
            b.material[opp] -= piece_values[victim];
            if (victim == piece_pawn) {
                b.pawns[opp] ^= std::uint64_t{1} << to;
                b.pawn_material[opp] -= piece_values[piece_pawn];
                b.pawns_on_file[opp][file_of(to)] -= 1;
            } else {
                b.nonpawn_material[opp] -= piece_values[victim];
            }
            list_remove(opp, to);
            if (piece == piece_pawn) {
                b.pawns_on_file[side][file_of(from)] -= 1;
                b.pawns_on_file[side][file_of(to)] += 1;
            }
            b.last_irreversible_ply = b.game_ply;
        }
        if (piece == piece_pawn)
            b.pawns[side] ^= (std::uint64_t{1} << from) |
                             (move_is_promotion(move) ? 0 : std::uint64_t{1} << to);
        if (move_is_promotion(move)) {
            new_piece = move_promotion(move);
            b.material[side] += piece_values[new_piece] - piece_values[piece_pawn];
            b.nonpawn_material[side] += piece_values[new_piece];
            b.pawn_material[side] -= piece_values[piece_pawn];
            b.pawns_on_file[side][file_of(to)] -= 1;
        }
        // 5. The man goes from `from` to `to`.
        b.moved_count[from] += 1;
        relocate(side, from, to);
        b.board_piece[to] = new_piece;
    }

    // 6. Castling rights change only when a corner or king square is involved.
    const std::uint8_t* cs = board_tables.castle_square;
    if (cs[from] | cs[to]) {
        const int rights = compute_castle_rights();
        key ^= zobrist_castle(b.castle_rights) ^ zobrist_castle(rights);
        b.castle_rights = rights;
    }
    b.position_key = key;
    // The next probe of the table is for this position with the opponent to
    // move: asked for here after castling and en passant, or when a new
    // en-passant square or changed castling rights made the early key wrong.
    if (!ordinary || static_cast<std::uint32_t>(key) != static_cast<std::uint32_t>(early_key))
        hash_prefetch(static_cast<std::uint32_t>(key), opp);

    // 7. Repetition filter.
    int& slot = b.repetition_filter[side][static_cast<std::uint32_t>(key) & 255];
    slot += 1;
    return slot >= 2 ? repetition_count() : 0;
}

void undo_move(int side, move_word move) {
    Board& b = board;
    const int from = move_from(move);
    const int to = move_to(move);
    const int opp = side ^ 1;

    b.repetition_filter[side][key_lo() & 255] -= 1;
    const undo_record& r = b.undo_stack[b.game_ply];
    assert(r.move == move);
    b.position_key = (static_cast<std::uint64_t>(r.key_hi) << 32) | r.key_lo;
    b.ep_square = r.ep_square;
    b.last_irreversible_ply = r.last_irreversible_ply;
    b.castle_rights = r.castle_rights;

    if (move & move_castle_flag) {
        int rook_from, rook_to;
        castle_rook_squares(from, to, rook_from, rook_to);
        relocate(side, to, from);
        relocate(side, rook_to, rook_from);
        b.has_castled[side] = 0;
    } else if (move & move_ep_flag) {
        undo_en_passant(side, from, to);
        b.moved_count[from] -= 1;
    } else {
        b.moved_count[from] -= 1;
        const int moved = b.board_piece[to];
        if (move_is_promotion(move))
            b.pawns[side] ^= std::uint64_t{1} << from;
        else if (moved == piece_pawn)
            b.pawns[side] ^= (std::uint64_t{1} << from) | (std::uint64_t{1} << to);
        if (move_is_promotion(move)) {
            b.material[side] -= piece_values[moved] - piece_values[piece_pawn];
            b.nonpawn_material[side] -= piece_values[moved];
            b.pawn_material[side] += piece_values[piece_pawn];
            b.pawns_on_file[side][file_of(to)] += 1;
            b.board_piece[to] = piece_pawn;
        }
        relocate(side, to, from);
        if (move & move_capture_flag) {
            const int victim = r.captured;
            b.board_piece[to] = victim;
            b.board_color[to] = opp;
            b.moved_count[to] -= 1;
            b.material[opp] += piece_values[victim];
            if (victim == piece_pawn) {
                b.pawns[opp] ^= std::uint64_t{1} << to;
                b.pawn_material[opp] += piece_values[piece_pawn];
                b.pawns_on_file[opp][file_of(to)] += 1;
            } else {
                b.nonpawn_material[opp] += piece_values[victim];
            }
            list_append(opp, to);
            if (b.board_piece[from] == piece_pawn) {
                b.pawns_on_file[side][file_of(to)] -= 1;
                b.pawns_on_file[side][file_of(from)] += 1;
            }
        }
    }
    b.game_ply -= 1;
}

int repetition_count() {
    const Board& b = board;
    const std::uint32_t lo = key_lo();
    const std::uint32_t hi = key_hi();
    const int bound = b.last_irreversible_ply > 1 ? b.last_irreversible_ply : 1;
    int count = 0;
    for (int i = b.game_ply - 1; i >= bound; i -= 2) {
        const undo_record& r = b.undo_stack[i];
        if (r.key_lo == lo && r.key_hi == hi) ++count;
    }
    return count;
}

}  // namespace vlek
