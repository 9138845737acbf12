#include "chess/make_move.h"

#include <string>

namespace korvane::chess {

namespace {

struct Squares {
    int from_rank;
    int from_file;
    int to_rank;
    int to_file;
};

bool is_piece_letter(char c) { return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }

int digit_value(char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; }

bool on_playing_area(int i) { return i >= first_square_index && i <= last_square_index; }

// Squares of a move text without its piece letter, read from fixed character
// positions; nothing when the text is too short or names a cell off the
// playing area.
std::optional<Squares> read_squares(std::string_view m)
{
    if (m.size() < 5) return std::nullopt;
    Squares s{digit_value(m[1]) + 2, m[0] - 94, digit_value(m[4]) + 2, m[3] - 94};
    if (!on_playing_area(s.from_rank) || !on_playing_area(s.from_file) || !on_playing_area(s.to_rank) ||
        !on_playing_area(s.to_file)) {
        return std::nullopt;
    }
    return s;
}

ChessError bad_move(std::string_view move)
{
    return ChessError{concat({"cannot make the move \"", move, "\": its squares cannot be read"})};
}

void castle(Position& pos, bool king_side, bool white)
{
    const int home = white ? 3 : 10;
    const std::uint8_t king = white ? white_king : black_king;
    const std::uint8_t rook = white ? white_rook : black_rook;
    if (king_side) {
        pos.at(home, 9) = king;
        pos.at(home, 8) = rook;
        pos.at(home, 7) = empty_cell;
        pos.at(home, 10) = empty_cell;
    } else {
        pos.at(home, 5) = king;
        pos.at(home, 6) = rook;
        pos.at(home, 3) = empty_cell;
        pos.at(home, 7) = empty_cell;
    }
}

std::uint8_t promotion_code(char letter, bool white, std::uint8_t unchanged)
{
    switch (letter) {
    case 'Q': return white ? white_queen : black_queen;
    case 'R': return white ? white_rook : black_rook;
    case 'B': return white ? white_bishop : black_bishop;
    case 'N': return white ? white_knight : black_knight;
    default: return unchanged;
    }
}

// Clears the castling right that belongs to a corner square, if it is one.
void clear_corner_right(Position& pos, int r, int f)
{
    if (r == 3 && f == 3) pos.white_castle_long = false;
    if (r == 3 && f == 10) pos.white_castle_short = false;
    if (r == 10 && f == 3) pos.black_castle_long = false;
    if (r == 10 && f == 10) pos.black_castle_short = false;
}

// Moves the pieces of a move whose letter has been removed; shared by both procedures.
void move_pieces(Position& pos, std::string_view m, const Squares& s, bool white)
{
    std::uint8_t& from = pos.at(s.from_rank, s.from_file);
    std::uint8_t& to = pos.at(s.to_rank, s.to_file);
    if (m.size() == 5) {
        to = from;
        from = empty_cell;
    } else if (m.size() == 7) {
        to = promotion_code(m[6], white, to);
        from = empty_cell;
    } else {
        to = from;
        pos.at(white ? s.to_rank - 1 : s.to_rank + 1, s.to_file) = empty_cell;
        from = empty_cell;
    }
}

// Squares of a plain move, promotion or en-passant text whose letter has
// been removed, when all four characters name the playing area (what
// read_squares accepts), else nothing; without the text compares of the
// castling and special texts, none of which passes this test.
std::optional<Squares> read_plain_squares(const char* m)
{
    const auto coordinate = [](char c, char first) {
        const int i = c - first;
        return i >= 0 && i < 8 ? i + first_square_index : 0;
    };
    const Squares s{coordinate(m[1], '1'), coordinate(m[0], 'a'), coordinate(m[4], '1'), coordinate(m[3], 'a')};
    if (s.from_rank == 0 || s.from_file == 0 || s.to_rank == 0 || s.to_file == 0) return std::nullopt;
    return s;
}

// The part of make_move after the squares are read: castling rights,
// en-passant state and the pieces.
void play_squares(Position& pos, char letter, std::string_view m, const Squares& s, bool white)
{
    if (letter == 'K') {
        if (white) {
            pos.white_castle_short = pos.white_castle_long = false;
        } else {
            pos.black_castle_short = pos.black_castle_long = false;
        }
    }
    if (letter == 'R') clear_corner_right(pos, s.from_rank, s.from_file);
    // A move that lands on a corner takes the castling right of that corner's rook.
    if ((s.to_rank == 3 || s.to_rank == 10) && (s.to_file == 3 || s.to_file == 10)) {
        clear_corner_right(pos, s.to_rank, s.to_file);
    }

    // A pawn move or a capture starts the half-move clock again.
    const std::uint8_t moving = pos.at(s.from_rank, s.from_file);
    const bool pawn_or_capture = piece_type(moving) == pawn_type || is_piece(pos.at(s.to_rank, s.to_file));
    pos.halfmove_clock = pawn_or_capture ? 0 : pos.halfmove_clock + 1;

    pos.ep_file = 0;
    pos.ep_capture_open = false;
    if (m.size() == 5 && pos.at(s.from_rank, s.from_file) == (white ? white_pawn : black_pawn)) {
        // The own pawn's double step, and its step to the a-file next to the
        // rank where the opponent's pawn could be taken en passant.
        if (white ? s.from_rank == 4 && s.to_rank == 6 : s.from_rank == 9 && s.to_rank == 7) {
            pos.ep_file = s.from_file;
            pos.ep_capture_open = true;
        }
        if ((white ? s.from_rank == 6 && s.to_rank == 7 : s.from_rank == 7 && s.to_rank == 6) &&
            (s.from_file == 3 || s.from_file == 4) && s.to_file == 3) {
            (white ? pos.white_ep_marker : pos.black_ep_marker) = 1;
        }
    }
    move_pieces(pos, m, s, white);
}

// make_move for the texts without squares ("--", "", "*****", castling)
// and for those whose squares cannot be read.
[[gnu::noinline]] ChessStatus make_special_move(Position& pos, std::string_view move)
{
    if (move == "--") {
        // A null move passes the turn: the opponent's double step is no longer the last move.
        pos.ep_capture_open = false;
        return std::nullopt;
    }
    if (move.empty() || move == "*****") return std::nullopt;
    const bool white = pos.white_to_move;
    if (move == "O-O" || move == "O-O-O") {
        castle(pos, move == "O-O", white);
        if (white) {
            pos.white_castle_short = pos.white_castle_long = false;
        } else {
            pos.black_castle_short = pos.black_castle_long = false;
        }
        pos.ep_capture_open = false;
        ++pos.halfmove_clock;
        return std::nullopt;
    }
    const char letter = move[0];
    const std::string_view m = is_piece_letter(letter) ? move.substr(1) : move;
    const std::optional<Squares> sq = read_squares(m);
    if (!sq) return bad_move(move);
    play_squares(pos, letter, m, *sq, white);
    return std::nullopt;
}

}  // namespace

ChessStatus make_move(Position& pos, std::string_view move)
{
    if (move.size() >= 5) {
        // The common case first: a move with squares.
        const char letter = move[0];
        const std::size_t skip = is_piece_letter(letter) ? 1 : 0;
        if (move.size() - skip >= 5) {
            if (const std::optional<Squares> s = read_plain_squares(move.data() + skip)) {
                play_squares(pos, letter, move.substr(skip), *s, pos.white_to_move);
                return std::nullopt;
            }
        }
    }
    return make_special_move(pos, move);
}

ChessStatus make_move(GameState& g, std::string_view move)
{
    if (move != "--") g.position_changed = true;
    return make_move(g.level(), move);
}

ChessStatus make_move_on_board(Position& pos, std::string_view move, bool white)
{
    if (move.empty() || move == "*****") return std::nullopt;
    if (move == "O-O" || move == "O-O-O") {
        castle(pos, move == "O-O", white);
        return std::nullopt;
    }
    const std::string_view m = is_piece_letter(move[0]) ? move.substr(1) : move;
    const std::optional<Squares> sq = read_squares(m);
    if (!sq) return bad_move(move);
    move_pieces(pos, m, *sq, white);
    return std::nullopt;
}

}  // namespace korvane::chess
