// The position store of the engine: square arrays with their incrementally
// kept companions (piece lists, material sums, pawn counts per file, castling
// rights, en-passant square, position key), the undo stack, and the constant
// square tables built at start-up.
//
// The whole engine works on this one position. Anything that looks ahead
// makes moves and takes them back in strict pairs (make_move.h). The side to
// move is not part of the board: the game driver holds it and passes it to
// every operation.
#pragma once

#include <cstdint>

#include "engine/board/board_types.h"

namespace vlek {

// Bounds of the undo stack. Record 0 is the game's start record; a recorded
// game holds at most `max_game_plies` half-moves (the game record restarts
// from the current position beyond that), a search adds at most
// `max_search_plies` (null moves included), and the principal-variation text
// walks at most `pv_walk_plies` further moves on top of a search.
constexpr int max_game_plies = 960;
constexpr int max_search_plies = 63;
constexpr int pv_walk_plies = 128;
constexpr int undo_stack_size = 1 + max_game_plies + max_search_plies + pv_walk_plies;

// Capacity of one side's piece list: the king at index 0, up to 16 other men,
// -1 after the last entry.
constexpr int piece_list_size = 32;

// The position. All of it is kept incrementally by `do_move`/`undo_move`
// and recomputed by `rebuild_board_state` after a set-up.
struct Board {
    // Piece code per square.
    int board_piece[64];
    // Colour per square, `colour_none` when empty.
    int board_color[64];
    // How often a move left the square or a capture landed on it.
    int moved_count[64];
    // Squares of each side's men: [0] the king, 1..piece_count the others, then -1.
    int piece_list[2][piece_list_size];
    // Highest used list index (men without the king).
    int piece_count[2];
    // List index of the man on an occupied square.
    int piece_list_index[64];
    // Squares of each side's men (king included), bit n for square n.
    std::uint64_t occupied[2];
    // Squares of each side's pawns.
    std::uint64_t pawns[2];
    // Sum of `piece_values` of the side's men (king included).
    int material[2];
    // Sum of the pawn value over the side's pawns.
    int pawn_material[2];
    // `material` without the pawns.
    int nonpawn_material[2];
    // The side's pawns per file.
    std::uint8_t pawns_on_file[2][8];
    // 1 once the side has castled (0 again when the castling is taken back).
    int has_castled[2];
    // castle_white_long | castle_white_short | castle_black_long | castle_black_short.
    int castle_rights;
    // Square a pawn just skipped when an enemy pawn can capture onto it, else -1.
    int ep_square;
    // Zobrist key: key_lo in the low 32 bits, key_hi in the high ones.
    std::uint64_t position_key;
    // Records pushed since the game's start record (the index of the newest).
    int game_ply;
    // `game_ply` at the last capture, pawn move, castling or en-passant capture.
    int last_irreversible_ply;
    // Positions reached per (side that moved, key_lo & 255).
    int repetition_filter[2][256];
    // [0] the start record, [game_ply] the newest.
    undo_record undo_stack[undo_stack_size];
};

extern Board board;

// Low and high halves of the current position key.
inline std::uint32_t key_lo() {
    return static_cast<std::uint32_t>(board.position_key);
}
inline std::uint32_t key_hi() {
    return static_cast<std::uint32_t>(board.position_key >> 32);
}

// The newest undo record (the one `undo_move` takes back).
inline undo_record& undo_top() {
    return board.undo_stack[board.game_ply];
}

// Square tables built once by `init_distance_tables` and constant afterwards.
struct BoardTables {
    std::uint8_t file_distance[64][64];  // |file difference|
    std::uint8_t rank_distance[64][64];  // |rank difference|
    std::uint8_t taxi_distance[64][64];  // file + rank distance
    std::uint8_t king_distance[64][64];  // max(file, rank distance)
    std::uint8_t relative_rank[2][64];   // rank 0..7 seen from White (0) and Black (1)
    std::uint8_t square_colour[64];      // 0 light square (h1), 1 dark square (a1)
    std::uint8_t castle_square[64];      // 1 on a1, e1, h1, a8, e8, h8
};

extern BoardTables board_tables;

// Material values by piece code (pawn, knight, bishop, rook, queen, king);
// the evaluation may switch the set, the material sums read it.
extern int piece_values[8];

// The initial position, copied into the board for a new game.
extern const int start_board_piece[64];
extern const int start_board_color[64];

// Builds the distance tables, `relative_rank`, `square_colour` and `castle_square`.
void init_distance_tables();

// Recomputes every derived field from `board_piece`, `board_color`,
// `moved_count`, `has_castled` and `ep_square`: lists in square order,
// material sums, pawn counts, castling rights and the key.
void rebuild_board_state();

// Puts the initial position on the board (moved counts 0, no en-passant
// square, castle marks cleared) and rebuilds the derived state; the undo
// stack is not touched.
void set_initial_position();

// Starts the undo stack at the current position for the side to move `side`:
// record 0 takes the current key and move 0, the repetition filter is emptied
// and the current position entered, `game_ply` and `last_irreversible_ply`
// become 0. The board part of the game-record reset.
void reset_undo_stack(int side);

// Castling rights as the moved counts and castle marks give them.
int compute_castle_rights();

}  // namespace vlek
