/*
 * Builds and converts positions on a bordered grid addressed by 1-based rank and file, where
 * indices up to 2 and from 11 upward are border cells. It converts piece codes to and from letters
 * and setup nibbles, and squares to and from names. GameState keeps a stack of Positions indexed
 * by board_level: a variation advances two slots, and the odd slot just above a level holds its
 * stash. A position stashed before entering a variation can therefore be recalled inside it.
 * Per-ply snapshots are saved with the side to move flipped and are restored unchanged.
 */
#include "chess/board.h"

#include <algorithm>

namespace korvane::chess {

namespace {

constexpr std::array<std::uint8_t, 8> white_back_rank = {white_rook,   white_knight, white_bishop,
                                                         white_queen,  white_king,   white_bishop,
                                                         white_knight, white_rook};
constexpr std::array<std::uint8_t, 8> black_back_rank = {black_rook,   black_knight, black_bishop,
                                                         black_queen,  black_king,   black_bishop,
                                                         black_knight, black_rook};

constexpr bool is_border_index(int i) { return i <= 2 || i >= 11; }

// The cells of the start position: the border, the pieces, empty squares.
constexpr std::array<std::uint8_t, board_width * board_width> start_cells = [] {
    std::array<std::uint8_t, board_width * board_width> cells{};
    for (int r = 1; r <= board_width; ++r) {
        for (int f = 1; f <= board_width; ++f) {
            // Row-major index from 1-based rank and file: rank 1, file 1 is cell 0.
            const auto at = static_cast<std::size_t>((r - 1) * board_width + (f - 1));
            if (is_border_index(r) || is_border_index(f)) {
                cells[at] = border_cell;
            } else if (r == 3 || r == 10) {
                // Rank 3 holds the white back rank and rank 10 the black one; f - 3 maps files
                // 3..10 onto indices 0..7.
                cells[at] = (r == 3 ? white_back_rank : black_back_rank)[static_cast<std::size_t>(f - 3)];
            } else if (r == 4 || r == 9) {
                // Squares not set here stay 0 from the value-initialisation of cells.
                cells[at] = r == 4 ? white_pawn : black_pawn;
            }
        }
    }
    return cells;
}();

}  // namespace

void clear_with_border(Position& pos)
{
    pos = Position{};
    for (int r = 1; r <= board_width; ++r) {
        for (int f = 1; f <= board_width; ++f) {
            pos.at(r, f) = (is_border_index(r) || is_border_index(f)) ? border_cell : empty_cell;
        }
    }
}

void setup_start_position(GameState& g)
{
    // Every cell of every level becomes 0; the per-level values of other levels stay.
    for (Position& level : g.board) level.cells.fill(empty_cell);
    Position& pos = g.level();
    // Only the current level gets the start cells and reset flags; the other levels keep only
    // their cleared cells.
    pos.cells = start_cells;
    pos.white_castle_short = pos.white_castle_long = true;
    pos.black_castle_short = pos.black_castle_long = true;
    pos.ep_file = 0;
    pos.white_ep_marker = 0;
    pos.black_ep_marker = 0;
    pos.ep_capture_open = false;
    pos.white_to_move = true;
    pos.level_ply = 0;
    pos.halfmove_clock = 0;
    g.pending_move.clear();
    g.services().set_status_panel(move_panel, "");
}

std::string square_name(int r, int f)
{
    std::string s;
    // File 3 gives 'a' (3 + 94 = 97) and rank 3 gives 1, so rank 4, file 7 names "e2".
    s += static_cast<char>(f + 94);
    s += std::to_string(r - 2);
    return s;
}

std::optional<CoordMove> parse_coord_move(std::string_view text)
{
    if (text.size() < 4) return std::nullopt;
    // Letters are folded to lower case first, so "E2E4" reads like "e2e4".
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    CoordMove m;
    // Example: "e2e4" gives from_file 101 − 94 = 7, from_rank 50 − 46 = 4, to_rank 52 − 46 = 6.
    // Only the length is checked here.
    m.from_rank = lower(text[1]) - 46;
    m.from_file = lower(text[0]) - 94;
    m.to_rank = lower(text[3]) - 46;
    m.to_file = lower(text[2]) - 94;
    return m;
}

std::optional<std::uint8_t> piece_code_from_letter(std::string_view letter)
{
    // Exactly one character is required; upper case gives white pieces and lower case black ones.
    if (letter.size() != 1) return std::nullopt;
    switch (letter[0]) {
    case 'K': return white_king;
    case 'Q': return white_queen;
    case 'N': return white_knight;
    case 'B': return white_bishop;
    case 'R': return white_rook;
    case 'P': return white_pawn;
    case 'k': return black_king;
    case 'q': return black_queen;
    case 'n': return black_knight;
    case 'b': return black_bishop;
    case 'r': return black_rook;
    case 'p': return black_pawn;
    default: return std::nullopt;
    }
}

std::optional<char> piece_letter_from_code(std::uint8_t code)
{
    switch (code) {
    case white_king: return 'K';
    case white_queen: return 'Q';
    case white_knight: return 'N';
    case white_bishop: return 'B';
    case white_rook: return 'R';
    case white_pawn: return 'P';
    case black_king: return 'k';
    case black_queen: return 'q';
    case black_knight: return 'n';
    case black_bishop: return 'b';
    case black_rook: return 'r';
    case black_pawn: return 'p';
    default: return std::nullopt;
    }
}

std::optional<std::uint8_t> setup_piece_code(int nibble)
{
    switch (nibble) {
    // Nibbles 1..6 give white pieces and 9..14 the black ones in the same order, so 13 gives a
    // black rook; 0, 7, 8 and 15 give nothing.
    case 1: return white_king;
    case 2: return white_queen;
    case 3: return white_knight;
    case 4: return white_bishop;
    case 5: return white_rook;
    case 6: return white_pawn;
    case 9: return black_king;
    case 10: return black_queen;
    case 11: return black_knight;
    case 12: return black_bishop;
    case 13: return black_rook;
    case 14: return black_pawn;
    default: return std::nullopt;
    }
}

ChessStatus enter_variation_level(GameState& g)
{
    // Keeps board_level + 2 at most max_level; on failure the level is left unchanged.
    if (g.board_level > max_level - 2) {
        return ChessError{concat({"variation nested too deep: no board level above ", std::to_string(g.board_level)})};
    }
    // The new level starts as a copy of the current position.
    g.board[static_cast<std::size_t>(g.board_level + 2)] = g.level();
    g.board_level += 2;
    return std::nullopt;
}

void leave_variation_level(GameState& g)
{
    // Steps back two levels; the clamp keeps an odd level such as 1 from going below 0.
    if (g.board_level != 0) g.board_level -= 2;
    if (g.board_level < 0) g.board_level = 0;
}

ChessStatus stash_position(GameState& g)
{
    if (g.board_level >= max_level) {
        return ChessError{concat({"cannot stash the position: level ", std::to_string(g.board_level),
                                  " is the last board level"})};
    }
    // Writes into the odd slot above the current level, which recall_stashed_position reads after
    // entering a variation.
    g.board[static_cast<std::size_t>(g.board_level + 1)] = g.level();
    return std::nullopt;
}

void recall_stashed_position(GameState& g)
{
    // Level 0 has no slot below it, so nothing is recalled.
    if (g.board_level == 0) return;
    g.level() = g.board[static_cast<std::size_t>(g.board_level - 1)];
}

ChessStatus save_position(GameState& g, int ply)
{
    if (!PlyArray<Position>::in_range(ply)) {
        return ChessError{concat({"cannot save the position of ply ", std::to_string(ply), ": outside -1..2047"})};
    }
    Position& snap = g.ply_history[ply];
    snap = g.level();
    // The snapshot records the side opposite to the current level's. restore_position copies it
    // back without flipping.
    snap.white_to_move = !g.level().white_to_move;
    return std::nullopt;
}

ChessStatus restore_position(GameState& g, int ply)
{
    // Set before the range check, so even a refused restore marks the position as changed.
    g.position_changed = true;
    if (!PlyArray<Position>::in_range(ply)) {
        return ChessError{concat({"cannot restore the position of ply ", std::to_string(ply), ": outside -1..2047"})};
    }
    g.level() = g.ply_history[ply];
    return std::nullopt;
}

}  // namespace korvane::chess
