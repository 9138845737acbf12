#pragma once

// Building a start position: piece by piece on the board (set-up mode) or
// from a FEN text. Both turn the current game into an empty game that
// starts from the built position, described in the set-up form of the
// record (the 33 set-up bytes, the side, castling rights and e.p. file of
// the start snapshot ply_history[-1]).

#include "gamefiles/cbf_format.h"

#include "chess/game_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::gamefiles {

inline constexpr const char* kings_missing_message = "White and black kings must be on the board!";
inline constexpr const char* side_not_to_move_in_check_message = "The side not to move is in check!";

// The set-up position as the 33 bytes of a record: bytes 0..31 the squares
// rank by rank from the first, two squares a byte (high nibble the first),
// each the low four bits of its piece code; byte 32 (the move-number byte) 0.
std::array<std::uint8_t, cbf_setup_size> setup_block(const chess::Position& pos);

// The move-number byte (the last of the set-up bytes) and its largest value:
// a replay starts the ply counter of the set-up position at the byte + 1
// with White to move, + 2 with Black to move.
inline constexpr std::size_t setup_move_number_byte = cbf_setup_size - 1;
inline constexpr int max_move_number_byte = 254;
// The move-number byte that gives pos's ply counter back (0 for a counter below the first).
std::uint8_t move_number_byte(const chess::Position& pos);
// The ply counter of a set-up position whose first move has the number
// fen_move_number (kept within 1..128, what the byte can hold).
int first_move_ply(int fen_move_number, bool white_to_move);

// The square (rank and file index) of a press at pixel (x, y) of the board
// picture: whole squares from the border, turned for the board's
// orientation. Indices may lie outside 3..10 beside the board.
struct SetupSquare {
    int rank = 0;
    int file = 0;
};
SetupSquare setup_square_at(int x, int y, int border, int square_size, bool white_at_bottom);

// The new-game reset shared by both commands: empty per-ply arrays, no
// move, game 1 with its first line in the move text, the engine game's
// clocks and flags cleared (reverse_sides from the menu check). The board,
// castling rights, e.p. file and side of every level stay.
void new_game_reset(chess::GameState& g, bool reverse_sides);

// Empties the header strings that belong to the game before a new one:
// result, ECO code and sub-code, annotator, players, source, round,
// ratings and year (the site, the date and the rest stay).
void clear_game_header(chess::GameHeader& h);

// Places piece menu index (King 0 .. Pawn 5) of a colour on level 0 at
// (rank, file), each clamped to the board: a second king of a colour, or a
// pawn on the first or eighth rank, is not placed. The position is stored
// as the snapshot of current_ply either way.
void place_setup_piece(chess::GameState& g, int index, bool white, int rank, int file);

// Empties a square of level 0 and stores the position; a square beside the
// board does nothing. Returns whether it was on the board.
bool clear_setup_square(chess::GameState& g, int rank, int file);

// Empties the 64 squares of level 0 (the position is not stored).
void clear_setup_board(chess::GameState& g);

// Ends piece-by-piece set-up with the given side to move: refuses (with the
// message, nothing changed) a position without both kings or with the side
// not to move in check; else keeps only the castling rights whose king and
// rook stand on their squares, clears the e.p. state, and makes it the
// game's start position.
std::optional<std::string> end_setup(chess::GameState& g, bool white_to_move);

// "Set FEN position" after the checks and the reset: the board of level 0
// (from fen unless it is empty or ics_follow) becomes the start position.
// check_fen tells beforehand whether fen would be refused: what read_fen
// refuses, with its message, or the side not to move in check.
std::optional<std::string> check_fen(std::string_view fen);
void set_fen_position(chess::GameState& g, std::string_view fen, bool ics_follow);

// The castling and e.p. rules of a start position: a castling right stays
// while its king and rook stand on their original squares; an e.p. file
// stays when its square and the pawn's start square are empty and a pawn of
// the side that has just moved stands where it went.
void normalise_start_rights(chess::Position& pos);

}  // namespace korvane::gamefiles
