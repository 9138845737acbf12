// Basic constants, piece codes and error values shared by the chess core.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::chess {

// Bounds of the game model.
inline constexpr int level_count = 41;        // board levels 0..40
inline constexpr int max_level = 40;
inline constexpr int board_width = 12;        // rank and file indices 1..12
inline constexpr int first_square_index = 3;  // a-file / first rank
inline constexpr int last_square_index = 10;  // h-file / eighth rank
inline constexpr int max_list_moves = 256;    // move-list entries 1..256
inline constexpr int stream_size = 2048;      // move-byte stream positions 0..2047
inline constexpr int first_ply = -1;          // start position of the per-ply arrays
inline constexpr int last_ply = 2047;         // also the scratch slot for trying a move
inline constexpr int scratch_ply = 2047;

// Cell values of the board.
inline constexpr std::uint8_t empty_cell = 0;
inline constexpr std::uint8_t border_cell = 255;

// Piece types (low three bits of a piece code).
inline constexpr int king_type = 1;
inline constexpr int queen_type = 2;
inline constexpr int knight_type = 3;
inline constexpr int bishop_type = 4;
inline constexpr int rook_type = 5;
inline constexpr int pawn_type = 6;

// Piece codes: value << 4 | black << 3 | type.
inline constexpr std::uint8_t white_king = 241;
inline constexpr std::uint8_t white_queen = 162;
inline constexpr std::uint8_t white_knight = 51;
inline constexpr std::uint8_t white_bishop = 52;
inline constexpr std::uint8_t white_rook = 85;
inline constexpr std::uint8_t white_pawn = 22;
inline constexpr std::uint8_t black_king = 249;
inline constexpr std::uint8_t black_queen = 170;
inline constexpr std::uint8_t black_knight = 59;
inline constexpr std::uint8_t black_bishop = 60;
inline constexpr std::uint8_t black_rook = 93;
inline constexpr std::uint8_t black_pawn = 30;

// True when a cell holds a piece (neither empty nor border).
constexpr bool is_piece(std::uint8_t cell) { return cell != empty_cell && cell != border_cell; }
// True for a piece code of a Black piece.
constexpr bool is_black_piece(std::uint8_t code) { return (code & 15) > 7; }
// Type 1..6 of a piece code.
constexpr int piece_type(std::uint8_t code) { return code & 7; }
// Material value of a piece code (King 15, Queen 10, Rook 5, Bishop 3, Knight 3, Pawn 1).
constexpr int piece_value(std::uint8_t code) { return code >> 4; }

// An error that reaches the caller: the message names the thing and the cause.
struct ChessError {
    std::string message;
};

// Result of an operation without a value: empty on success.
using ChessStatus = std::optional<ChessError>;

// The parts joined into one text (for messages).
inline std::string concat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view p : parts) out.append(p.data(), p.size());
    return out;
}

}  // namespace korvane::chess
