// Move generation and attack tests on the engine's board: the pseudo-legal,
// capture-only and legal generators with their ordering scores, the legality
// test, the in-check and square-attack tests, and the tables they walk.
#pragma once

#include <cstdint>

#include "engine/board/board.h"

namespace vlek {

// Entries of the move stack shared by all plies, and the plies it serves.
constexpr int move_stack_size = 4096;
constexpr int max_plies = 64;
// More than the pseudo-legal moves of any position with at most 16 men a side:
// a generation is made only when this much room is left.
constexpr int max_moves_per_position = 256;

// One (next_if_empty, next_if_blocked) pair of `ray_table`.
struct ray_step {
    std::uint8_t next_if_empty;
    std::uint8_t next_if_blocked;
};

// Tables built once by `init_move_tables` and constant afterwards.
//
// `ray_table[kind][from][square]` chains every ray of a piece kind from a
// square into one walk: from pair[from].next_if_empty, follow next_if_empty
// while squares are empty and next_if_blocked after an occupied one; the walk
// ends when it returns to `from`. Kind 1 is the white pawn, 2..6 knight to
// king, 7 the black pawn (its pairs lead to the forward squares along
// next_if_empty and to the capture squares along next_if_blocked).
struct MoveTables {
    ray_step ray_table[8][64][64];
    std::uint64_t attack_mask[8][64];  // squares reached on an empty board (pawns: capture squares)
    std::uint64_t square_bit[64];      // bit n set for square n
    int ep_capturer_left[64];          // en-passant targets: capturer from the lower file
    int ep_capturer_right[64];         // ... and from the higher file (the target itself when none)
    int order_value[7];             // ordering values: -, pawn, knight, bishop, rook, queen, king
    int capture_order[7][8];        // [attacker][victim] ordering score of a capture
    std::int8_t line_step[64][64];  // square step from a to b along their common line, 0 if none
    // Squares beyond `sq` in a direction up to the board's edge, and their
    // number; directions `dir_north` .. `dir_south_east`.
    std::uint64_t ray_beyond[8][64];
    std::uint8_t ray_length[8][64];
};

// Directions of `ray_beyond`: the first four step to higher squares.
constexpr int dir_north = 0, dir_east = 1, dir_north_east = 2, dir_north_west = 3,
              dir_south = 4, dir_west = 5, dir_south_west = 6, dir_south_east = 7;

// The square of `squares` (not empty) nearest to the start of a ray in direction `dir`.
inline int nearest_on_ray(int dir, std::uint64_t squares) {
    return dir < 4 ? __builtin_ctzll(squares) : 63 - __builtin_clzll(squares);
}

extern MoveTables move_tables;

// The in-check test used by the generators and the search: `in_check_scan`
// or `in_check_masks`, chosen by `choose_in_check_test`.
using in_check_function = int (*)(int side);

// Move lists and the move-ordering state that the generators read (the
// search keeps history and killers; all bonuses are 0 outside a generation).
struct MoveGen {
    move_entry move_stack[move_stack_size];
    move_entry* move_stack_start[max_plies + 2];  // first entry of the list of each ply
    std::uint32_t history_table[2][4096];         // [side][from | to << 6]
    std::uint32_t mate_killer[max_plies];         // move codes (low 12 bits) per ply
    std::uint32_t killer1[max_plies];
    std::uint32_t killer2[max_plies];
    int recapture_bonus[65];           // [square], 64 for a null move on top
    in_check_function in_check_test;   // current check test
    int ut1;                           // piece-count penalty per king on its first rank
    int ut2;                           // below this count `in_check_masks` is used
    std::uint64_t moves_generated;     // statistics of `generate_pseudo_legal_moves`
    std::uint64_t captures_generated;  // statistics of `generate_captures`
};

extern MoveGen move_gen;

// Builds `capture_order`, `ray_table`, `attack_mask`, `square_bit`, the
// en-passant capturer tables, and sets up `move_stack_start` and the check test.
void init_move_tables();
void init_capture_order();
void init_attack_masks();

// Writes the pseudo-legal moves of `side` from `out` on, with their ordering
// scores, and returns their count.
int generate_pseudo_legal_moves(int side, int ply, move_entry* out);

// Writes the legal moves of `side` from `out` on (the pseudo-legal list
// compacted in order) and returns their count.
int generate_legal_moves(int side, int ply, move_entry* out);

// Appends the piece moves (castling and en passant excluded) of `side` at
// `out` and returns the new end.
move_entry* generate_piece_moves(move_entry* out, int side);

// Writes the captures (and queen promotions) of `side` at
// `move_stack_start[ply]`, stores the end in `move_stack_start[ply + 1]` and
// returns their count.
int generate_captures(int side, int ply);

// True when a list of a full position still fits into `move_stack` from `out` on.
inline bool move_stack_has_room(const move_entry* out) {
    return out + max_moves_per_position <= move_gen.move_stack + move_stack_size;
}

// 1 when `move` (pseudo-legal for `side`) does not leave the side's king attacked.
int move_is_legal(int side, move_word move);

// The en-passant board edit of `move_is_legal` (that of `do_en_passant`
// without the moved counts).
void try_en_passant(int side, int from, int to);

// Nonzero when `side`'s king is attacked (scanning rays from the king).
int in_check_scan(int side);

// Nonzero when `side`'s king is attacked (pruning by attack masks first).
int in_check_masks(int side);

// Nonzero when `side`'s king is attacked, by the current check test.
inline int in_check(int side) {
    return move_gen.in_check_test(side);
}

// Nonzero when a slider of colour `by` attacks `king` through the empty
// square `vacated`, which lies on one of the king's lines: the squares
// between them are empty and the first man beyond `vacated` is a queen of
// `by`, or a rook (on a rank or file) or bishop (on a diagonal) of `by`.
inline int attack_through(int by, int king, int vacated) {
    const int step = move_tables.line_step[king][vacated];
    for (int t = king + step; t != vacated; t += step)
        if (board.board_piece[t] != piece_none) return 0;
    // The queen's rays from the king: beyond `vacated` along its own ray,
    // which ends where the next ray begins.
    const ray_step* pair = move_tables.ray_table[piece_queen][king];
    const int ray_end = pair[vacated].next_if_blocked;
    for (int s = pair[vacated].next_if_empty; s != ray_end; s = pair[s].next_if_empty) {
        const int piece = board.board_piece[s];
        if (piece == piece_none) continue;
        if (board.board_color[s] != by) return 0;
        const bool straight = step == 1 || step == -1 || step == 8 || step == -8;
        return piece == piece_queen || piece == (straight ? piece_rook : piece_bishop) ? 1 : 0;
    }
    return 0;
}

// Nonzero when `side`'s king is attacked after `side` made `move` (it is
// on the board, on top of the undo stack), given that the king was not
// attacked before it. A man that leaves a square uncovers at most the line
// from the king through that square, and only if it is one of the king's
// lines; king moves, castling and en-passant captures get the full test.
// The answer is that of `in_check` in every case.
inline int in_check_after_move(int side, move_word move) {
    if ((move & (move_castle_flag | move_ep_flag)) != 0) return in_check(side);
    const int king = board.piece_list[side][0];
    const int from = move_from(move);
    if (king == move_to(move)) return in_check(side);
    if (move_tables.line_step[from][king] != 0) return attack_through(side ^ 1, king, from);
    return 0;
}

// Nonzero when `move`, just made by `side`, attacks the opponent's king:
// the man on the to-square attacks it (a slider along empty squares), or
// the emptied from-square uncovers a slider of `side` on one of the king's
// lines. The opponent was not in check before the move, the captured man
// was the opponent's, so nothing else can attack the king; castling and
// en passant get the full test. The answer is that of `in_check` for the
// opponent in every case.
inline int gives_check(int side, move_word move) {
    const int opp = side ^ 1;
    if ((move & (move_castle_flag | move_ep_flag)) != 0) return in_check(opp);
    const int king = board.piece_list[opp][0];
    const int to = move_to(move);
    const int from = move_from(move);
    const int piece = board.board_piece[to];
    const int kind = piece == piece_pawn ? (side == colour_white ? 1 : 7) : piece;
    if ((move_tables.attack_mask[kind][to] & move_tables.square_bit[king]) != 0) {
        if (piece != piece_bishop && piece != piece_rook && piece != piece_queen) return 1;
        const int step = move_tables.line_step[to][king];
        int t = to + step;
        while (t != king && board.board_piece[t] == piece_none) t += step;
        if (t == king) return 1;
    }
    if (move_tables.line_step[from][king] != 0) return attack_through(side, king, from);
    return 0;
}

// True when a man of the opponent of `side` attacks `square`.
bool is_square_attacked(int side, int square);

// Chooses `in_check_test` by the number of men on the board (`ut1`, `ut2`).
void choose_in_check_test();

// Index of the highest `move_stack` entry whose move word is not 0.
int move_stack_high_water();

}  // namespace vlek
