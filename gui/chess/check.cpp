#include "chess/check.h"

#include "chess/board_steps.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace korvane::chess {

namespace {

// First occupied cell along a ray from (r, f), or 0 when the ray meets the border first.
std::uint8_t first_on_ray(const Position& pos, int r, int f, Step s)
{
    for (int k = 1; k <= 7; ++k) {
        const std::uint8_t c = pos.at(r + k * s.rank, f + k * s.file);
        if (c == border_cell) return empty_cell;
        if (c != empty_cell) return c;
    }
    return empty_cell;
}

// True when the king of side white stands on pos and is attacked.
bool king_attacked(const Position& pos, bool white)
{
    const std::uint8_t king = white ? white_king : black_king;
    // The eight playing cells of a rank lie side by side: each rank is
    // searched for the king's code at once, eight bytes in one word.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t tops = 0x8080808080808080ULL;
    const std::uint64_t wanted = ones * king;
    for (int r = first_square_index; r <= last_square_index; ++r) {
        std::uint64_t cells = 0;
        std::memcpy(&cells, pos.cells.data() + static_cast<std::size_t>((r - 1) * board_width + first_square_index - 1),
                    sizeof cells);
        // The zero bytes of x are the cells holding the king; the top bit of
        // a byte of zero is set exactly for them (no carry crosses a byte).
        const std::uint64_t x = cells ^ wanted;
        std::uint64_t zero = ~(((x & ~tops) + ~tops) | x) & tops;
        while (zero != 0) {
            const int f = first_square_index + std::countr_zero(zero) / 8;
            if (square_attacked(pos, r, f, !white)) return true;
            zero &= zero - 1;
        }
    }
    return false;
}

bool is_en_passant_text(std::string_view m)
{
    return m.size() != 5 && m.size() != 7;
}

bool castling_is_legal(const Position& pos, bool king_side, bool white)
{
    const int home = white ? 3 : 10;
    const bool right = white ? (king_side ? pos.white_castle_short : pos.white_castle_long)
                             : (king_side ? pos.black_castle_short : pos.black_castle_long);
    if (!right) return false;
    if (pos.at(home, 7) != (white ? white_king : black_king)) return false;
    if (pos.at(home, king_side ? 10 : 3) != (white ? white_rook : black_rook)) return false;
    const int first_between = king_side ? 8 : 4;
    const int last_between = king_side ? 9 : 6;
    for (int f = first_between; f <= last_between; ++f) {
        if (pos.at(home, f) != empty_cell) return false;
    }
    // The king's square, the square it crosses and the one it lands on.
    const int step = king_side ? 1 : -1;
    for (int k = 0; k <= 2; ++k) {
        if (square_attacked(pos, home, 7 + k * step, !white)) return false;
    }
    return true;
}

bool en_passant_is_legal(const Position& pos, std::string_view m, bool white)
{
    if (!pos.ep_capture_open || m.size() < 5) return false;
    const int ff = m[0] - 94;
    const int fr = m[1] - '0' + 2;
    const int tf = m[3] - 94;
    const int tr = m[4] - '0' + 2;
    const int ep_rank = white ? 7 : 6;
    if (fr != ep_rank || tf != pos.ep_file || (ff != tf - 1 && ff != tf + 1)) return false;
    if (tr != fr + (white ? 1 : -1)) return false;
    if (pos.at(fr, ff) != (white ? white_pawn : black_pawn)) return false;
    if (pos.at(fr, tf) != (white ? black_pawn : white_pawn)) return false;
    return pos.at(tr, tf) == empty_cell;
}

}  // namespace

bool square_attacked(const Position& pos, int r, int f, bool by_white)
{
    const std::uint8_t queen = by_white ? white_queen : black_queen;
    const std::uint8_t bishop = by_white ? white_bishop : black_bishop;
    const std::uint8_t rook = by_white ? white_rook : black_rook;
    if (r >= first_square_index && r <= last_square_index && f >= first_square_index && f <= last_square_index) {
        // A playing square: every step and jump from it stays inside the
        // two border rings, so the cells are read by their offsets alone.
        const std::uint8_t* cells = pos.cells.data();
        const int at = (r - 1) * board_width + (f - 1);
        const auto cell = [&](int rank_step, int file_step) {
            return cells[static_cast<std::size_t>(at + rank_step * board_width + file_step)];
        };
        const int ahead = by_white ? -1 : 1;  // where an attacking pawn stands
        const std::uint8_t pawn = by_white ? white_pawn : black_pawn;
        if (cell(ahead, -1) == pawn || cell(ahead, 1) == pawn) return true;
        const std::uint8_t knight = by_white ? white_knight : black_knight;
        for (const Step s : knight_jumps) {
            if (cell(s.rank, s.file) == knight) return true;
        }
        const std::uint8_t king = by_white ? white_king : black_king;
        for (const Step s : king_steps) {
            if (cell(s.rank, s.file) == king) return true;
        }
        // Along a ray, the first cell that is not empty: a piece, or the
        // border (whose code is no piece's).
        const auto first_on = [&](Step s) {
            const int step = s.rank * board_width + s.file;
            int k = at + step;
            for (int n = 1; n < 7 && cells[static_cast<std::size_t>(k)] == empty_cell; ++n) k += step;
            return cells[static_cast<std::size_t>(k)];
        };
        for (const Step s : diagonal_rays) {
            const std::uint8_t c = first_on(s);
            if (c == bishop || c == queen) return true;
        }
        for (const Step s : straight_rays) {
            const std::uint8_t c = first_on(s);
            if (c == rook || c == queen) return true;
        }
        return false;
    }
    // Pawns attack the two cells diagonally ahead of them.
    const int pawn_rank = by_white ? r - 1 : r + 1;
    const std::uint8_t pawn = by_white ? white_pawn : black_pawn;
    if (pawn_rank >= 1 && pawn_rank <= board_width &&
        (pos.at(pawn_rank, f - 1) == pawn || pos.at(pawn_rank, f + 1) == pawn)) {
        return true;
    }
    const std::uint8_t knight = by_white ? white_knight : black_knight;
    for (const Step s : knight_jumps) {
        const int tr = r + s.rank;
        const int tf = f + s.file;
        if (tr >= 1 && tr <= board_width && tf >= 1 && tf <= board_width && pos.at(tr, tf) == knight) return true;
    }
    const std::uint8_t king = by_white ? white_king : black_king;
    for (const Step s : king_steps) {
        if (pos.at(r + s.rank, f + s.file) == king) return true;
    }
    for (const Step s : diagonal_rays) {
        const std::uint8_t c = first_on_ray(pos, r, f, s);
        if (c == bishop || c == queen) return true;
    }
    for (const Step s : straight_rays) {
        const std::uint8_t c = first_on_ray(pos, r, f, s);
        if (c == rook || c == queen) return true;
    }
    return false;
}

bool gives_check(const Position& pos, bool side)
{
    return king_attacked(pos, !side);
}

bool is_legal_move(const Position& pos, std::string_view move, bool white)
{
    if (move.empty() || move == "--" || move == "*****") return false;
    if (move == "O-O") return castling_is_legal(pos, true, white);
    if (move == "O-O-O") return castling_is_legal(pos, false, white);
    const bool has_letter = move[0] == 'K' || move[0] == 'Q' || move[0] == 'R' || move[0] == 'B' || move[0] == 'N';
    const std::string_view m = has_letter ? move.substr(1) : move;
    if (!has_letter && is_en_passant_text(m) && !en_passant_is_legal(pos, m, white)) return false;
    Position after = pos;
    if (make_move_on_board(after, move, white)) return false;
    return !king_attacked(after, white);
}

bool no_legal_reply(const Position& pos)
{
    const bool side = !pos.white_to_move;
    MoveList replies;
    const std::optional<int> n = generate_moves(pos, -1, side, replies);
    (void)n;  // more than 256 entries: the first 256 are tried
    for (int i = 1; i <= replies.count(); ++i) {
        if (is_legal_move(pos, replies[i], side)) return false;
    }
    return true;
}

bool no_legal_reply(const GameState& g)
{
    return no_legal_reply(g.level());
}

}  // namespace korvane::chess
