#include "chess/check.h"

#include "chess/board_scan.h"
#include "chess/board_steps.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <type_traits>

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

constexpr int width = board_width;

// Rank or file index (3..10) of a square character, given the character of
// the first rank or file; 0 when it is off the board.
int square_coordinate(char ch, char first)
{
    const int i = ch - first;
    return i >= 0 && i < 8 ? i + first_square_index : 0;
}

// A bit for each ray step (an offset of the cell array), 0 for any other step.
constexpr unsigned ray_bit(int step)
{
    switch (step) {
    case -width - 1: return 1U;
    case -width + 1: return 2U;
    case width - 1: return 4U;
    case width + 1: return 8U;
    case -width: return 16U;
    case -1: return 32U;
    case 1: return 64U;
    case width: return 128U;
    default: return 0U;
    }
}

// The ray bit of the step from a square towards another one on its rank,
// file or diagonal (0 for none), by (rank difference) * 16 + file
// difference + line_offset.
constexpr int line_offset = 7 * 16 + 7;
constexpr std::array<std::uint8_t, 2 * line_offset + 1> line_rays = [] {
    std::array<std::uint8_t, 2 * line_offset + 1> t{};
    for (int dr = -7; dr <= 7; ++dr) {
        for (int df = -7; df <= 7; ++df) {
            if ((dr == 0 && df == 0) || (dr != 0 && df != 0 && dr != df && dr != -df)) continue;
            const int step = ((dr > 0) - (dr < 0)) * width + (df > 0) - (df < 0);
            t[static_cast<std::size_t>(dr * 16 + df + line_offset)] = static_cast<std::uint8_t>(ray_bit(step));
        }
    }
    return t;
}();

// Rank index * 16 + file index of each cell.
constexpr std::array<std::uint8_t, width * width> cell_coordinates = [] {
    std::array<std::uint8_t, width * width> t{};
    for (int i = 0; i < width * width; ++i) {
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i / width) * 16 + i % width);
    }
    return t;
}();

// The ray bit of the step from the playing cell at towards the playing cell
// to when they share a rank, file or diagonal, else 0.
unsigned line_ray(int at, int to)
{
    return line_rays[static_cast<std::size_t>(cell_coordinates[static_cast<std::size_t>(to)] -
                                              cell_coordinates[static_cast<std::size_t>(at)] + line_offset)];
}

// One move's two cells, for the attack test on the board as the move
// leaves it: from becomes empty, to holds a piece of the moving side.
struct MovedCells {
    int from = -1;  // cell indices, -1 for no move
    int to = -1;
    unsigned rays = 0;  // the rays from the tested square through them (ray_bit)
};

// True when one of the cells at the offsets D from p holds code.
template <int... D>
bool any_holds(const std::uint8_t* p, std::uint8_t code)
{
    return ((p[D] == code) || ...);
}

// The first cell from p along the ray with step D that is not empty, or the
// seventh cell when the six before it are empty.
template <int D>
std::uint8_t first_on_ray_from(const std::uint8_t* p)
{
    if (p[D] != empty_cell) return p[D];
    if (p[2 * D] != empty_cell) return p[2 * D];
    if (p[3 * D] != empty_cell) return p[3 * D];
    if (p[4 * D] != empty_cell) return p[4 * D];
    if (p[5 * D] != empty_cell) return p[5 * D];
    if (p[6 * D] != empty_cell) return p[6 * D];
    return p[7 * D];
}

// The same on the board as move leaves it; empty when that cell is the
// move's to-cell (a piece of the side not attacking) or its from-cell.
std::uint8_t first_on_ray_after(const std::uint8_t* c, int at, int d, const MovedCells& move)
{
    int k = at + d;
    for (int n = 1; n < 7; ++n) {
        if (k == move.to) return empty_cell;
        if (c[static_cast<std::size_t>(k)] != empty_cell && k != move.from) break;
        k += d;
    }
    if (k == move.to || k == move.from) return empty_cell;
    return c[static_cast<std::size_t>(k)];
}

// The attack test of the playing square at (a cell index) by side ByWhite
// on the cells c, as move leaves them when WithMove. It reads exactly the
// cells the attack test on the board reads: the two pawn cells, the eight
// jumps and steps and, along each ray, the first cell that is not empty, at
// most seven cells away. From a playing square these all lie inside the two
// border rings, so the cells are read by their offsets alone.
template <bool ByWhite, bool WithMove>
bool attacked_by(const std::uint8_t* c, int at, const MovedCells& move)
{
    constexpr std::uint8_t pawn = ByWhite ? white_pawn : black_pawn;
    constexpr std::uint8_t knight = ByWhite ? white_knight : black_knight;
    constexpr std::uint8_t king = ByWhite ? white_king : black_king;
    constexpr std::uint8_t bishop = ByWhite ? white_bishop : black_bishop;
    constexpr std::uint8_t rook = ByWhite ? white_rook : black_rook;
    constexpr std::uint8_t queen = ByWhite ? white_queen : black_queen;
    constexpr int pawn_row = ByWhite ? -width : width;  // where an attacking pawn stands
    const std::uint8_t* p = c + at;
    if (any_holds<pawn_row - 1, pawn_row + 1>(p, pawn) ||
        any_holds<-2 * width - 1, -2 * width + 1, -width - 2, -width + 2, width - 2, width + 2, 2 * width - 1,
                  2 * width + 1>(p, knight) ||
        any_holds<-width - 1, -width, -width + 1, -1, 1, width - 1, width, width + 1>(p, king)) {
        if constexpr (!WithMove) {
            return true;
        } else {
            // A piece on the move's to-cell is taken by it.
            const auto holds = [&](int d, std::uint8_t code) { return p[d] == code && at + d != move.to; };
            for (const int d : {pawn_row - 1, pawn_row + 1}) {
                if (holds(d, pawn)) return true;
            }
            for (const Step s : knight_jumps) {
                if (holds(s.rank * width + s.file, knight)) return true;
            }
            for (const Step s : king_steps) {
                if (holds(s.rank * width + s.file, king)) return true;
            }
        }
    }
    const auto ray = [&]<int D>(std::integral_constant<int, D>) {
        if constexpr (WithMove) {
            if ((move.rays & ray_bit(D)) != 0) return first_on_ray_after(c, at, D, move);
        }
        return first_on_ray_from<D>(p);
    };
    const auto diagonal = [&](std::uint8_t x) { return x == bishop || x == queen; };
    const auto straight = [&](std::uint8_t x) { return x == rook || x == queen; };
    return diagonal(ray(std::integral_constant<int, -width - 1>{})) ||
           diagonal(ray(std::integral_constant<int, -width + 1>{})) ||
           diagonal(ray(std::integral_constant<int, width - 1>{})) ||
           diagonal(ray(std::integral_constant<int, width + 1>{})) ||
           straight(ray(std::integral_constant<int, -width>{})) || straight(ray(std::integral_constant<int, -1>{})) ||
           straight(ray(std::integral_constant<int, 1>{})) || straight(ray(std::integral_constant<int, width>{}));
}

template <bool WithMove>
bool attacked_at(const std::uint8_t* c, int at, bool by_white, const MovedCells& move)
{
    return by_white ? attacked_by<true, WithMove>(c, at, move) : attacked_by<false, WithMove>(c, at, move);
}

using board_scan::cell_index;
using board_scan::cells_holding;
using board_scan::count_on_board;

// True when a king of side white stands on pos and is attacked.
bool king_attacked(const Position& pos, bool white)
{
    const std::uint8_t king = white ? white_king : black_king;
    const std::uint8_t* c = pos.cells.data();
    int at = 0;
    const int kings = count_on_board(c, king, at);
    if (kings < 2) return kings == 1 && attacked_at<false>(c, at, !white, MovedCells{});
    for (int r = first_square_index; r <= last_square_index; ++r) {
        for (std::uint64_t found = cells_holding(c, r, king); found != 0; found &= found - 1) {
            const int f = first_square_index + std::countr_zero(found) / 8;
            if (attacked_at<false>(c, cell_index(r, f), !white, MovedCells{})) return true;
        }
    }
    return false;
}

// Own piece codes of each side, by code: 1 White, 2 Black.
constexpr std::array<std::uint8_t, 256> piece_sides = [] {
    std::array<std::uint8_t, 256> t{};
    for (const std::uint8_t p : {white_king, white_queen, white_knight, white_bishop, white_rook, white_pawn}) t[p] = 1;
    for (const std::uint8_t p : {black_king, black_queen, black_knight, black_bishop, black_rook, black_pawn}) t[p] = 2;
    return t;
}();

bool is_promotion_letter(char c) { return c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }

// The kings of the moving side: how many (0, 1, or 2 for more) and the cell of the one.
struct Kings {
    int count = 0;
    int at = 0;
};

Kings find_kings(const Position& pos, bool white)
{
    Kings k;
    k.count = count_on_board(pos.cells.data(), white ? white_king : black_king, k.at);
    return k;
}

// The legality test of a plain move or promotion ("Ng1-f3", "e2-e4",
// "e7-e8=Q") without playing it: the king's square is found once and
// attacked_at reads the board as the move leaves it. Nothing when the text
// or board is of a kind the full test handles (en passant, castling, a text
// whose squares cannot be read, a move that is not an own piece's, or a
// side with more than one king); is_legal_move then plays the move on a copy.
// known: the kings of the moving side when the caller has found them.
std::optional<bool> quick_legality(const Position& pos, std::string_view move, bool white, const Kings* known)
{
    const std::size_t n = move.size();
    if (n < 5 || n > 8) return std::nullopt;
    const char first = move[0];
    const bool has_letter = first == 'K' || first == 'Q' || first == 'R' || first == 'B' || first == 'N';
    const std::size_t length = n - (has_letter ? 1 : 0);
    if (length != 5 && length != 7) return std::nullopt;
    const char* m = move.data() + (has_letter ? 1 : 0);
    const int from_f = square_coordinate(m[0], 'a');
    const int from_r = square_coordinate(m[1], '1');
    const int to_f = square_coordinate(m[3], 'a');
    const int to_r = square_coordinate(m[4], '1');
    if (from_f == 0 || from_r == 0 || to_f == 0 || to_r == 0) return std::nullopt;
    MovedCells cells;
    cells.from = cell_index(from_r, from_f);
    cells.to = cell_index(to_r, to_f);
    if (cells.from == cells.to) return std::nullopt;
    const std::uint8_t* c = pos.cells.data();
    const std::uint8_t piece = c[static_cast<std::size_t>(cells.from)];
    const std::uint8_t king = white ? white_king : black_king;
    if (piece_sides[piece] != (white ? 1 : 2) || c[static_cast<std::size_t>(cells.to)] == king) return std::nullopt;
    if (length == 7 && (piece == king || !is_promotion_letter(m[6]))) return std::nullopt;
    const Kings kings = known != nullptr ? *known : find_kings(pos, white);
    if (kings.count == 0) return true;  // no king to leave in check
    if (kings.count != 1) return std::nullopt;
    int at = kings.at;
    if (piece == king) at = cells.to;
    cells.rays = line_ray(at, cells.from) | line_ray(at, cells.to);
    return !attacked_at<true>(c, at, !white, cells);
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

// The full legality test: castling and en passant by their rules, any
// other move played on a copy of the position.
[[gnu::noinline]] bool legal_on_copy(const Position& pos, std::string_view move, bool white)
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

}  // namespace

bool square_attacked(const Position& pos, int r, int f, bool by_white)
{
    const std::uint8_t queen = by_white ? white_queen : black_queen;
    const std::uint8_t bishop = by_white ? white_bishop : black_bishop;
    const std::uint8_t rook = by_white ? white_rook : black_rook;
    if (r >= first_square_index && r <= last_square_index && f >= first_square_index && f <= last_square_index) {
        // A playing square: every step and jump from it stays inside the
        // two border rings, so the cells are read by their offsets alone.
        return attacked_at<false>(pos.cells.data(), cell_index(r, f), by_white, MovedCells{});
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
    if (const std::optional<bool> quick = quick_legality(pos, move, white, nullptr)) return *quick;
    return legal_on_copy(pos, move, white);
}

bool no_legal_reply(const Position& pos)
{
    const bool side = !pos.white_to_move;
    MoveList replies;
    const std::optional<int> n = generate_moves(pos, -1, side, replies);
    (void)n;  // more than 256 entries: the first 256 are tried
    const Kings kings = find_kings(pos, side);  // the same for every reply
    const auto legal = [&](std::string_view reply) {
        const std::optional<bool> quick = quick_legality(pos, reply, side, &kings);
        return quick ? *quick : legal_on_copy(pos, reply, side);
    };
    // The king's steps first: after a check they are the likeliest replies.
    for (int i = 1; i <= replies.count(); ++i) {
        if (replies[i].starts_with('K') && legal(replies[i])) return false;
    }
    for (int i = 1; i <= replies.count(); ++i) {
        if (!replies[i].starts_with('K') && legal(replies[i])) return false;
    }
    return true;
}

bool no_legal_reply(const GameState& g)
{
    return no_legal_reply(g.level());
}

}  // namespace korvane::chess
