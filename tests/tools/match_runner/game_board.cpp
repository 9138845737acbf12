/*
 * Keeps a 64-square board in step with the coordinate moves of a game, so the runner can apply the
 * draw rules itself. apply updates the placement, side to move, en-passant square, castling rights
 * and half-move clock, and assumes the move is already legal. The caller then calls
 * record_position, which appends a key of placement, side, rights and any capturable en-passant
 * square to positions_. repetitions counts the latest key in positions_. Both constructors record
 * their starting position.
 */
#include "game_board.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace match {

namespace {

// Indices (a1 = 0, h8 = 63) of the king and rook home squares; the second line gives each right's
// slot in castling_, in KQkq order.
constexpr int kA1 = 0, kE1 = 4, kH1 = 7, kA8 = 56, kE8 = 60, kH8 = 63;
constexpr int kWhiteKingSide = 0, kWhiteQueenSide = 1, kBlackKingSide = 2, kBlackQueenSide = 3;

int file_of(int sq) {
    return sq % 8;
}
int rank_of(int sq) {
    return sq / 8;
}

bool is_white(char piece) {
    return std::isupper(static_cast<unsigned char>(piece)) != 0;
}

bool belongs_to(char piece, Colour side) {
    // '.' must be excluded here: is_white('.') is false, so an empty square would otherwise count
    // as Black's.
    return piece != '.' && is_white(piece) == (side == Colour::white);
}

char lower(char piece) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(piece)));
}

}  // namespace

int square_of(const std::string& name) {
    if (name.size() != 2 || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8')
        return -1;
    // Rank times eight plus file: "e4" gives 3 * 8 + 4 = 28.
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

// Index 0..7 is rank 1, filled a to h; the empty move list records the start with no en-passant
// square.
GameBoard::GameBoard() {
    squares_.fill('.');
    const std::string back = "RNBQKBNR";
    for (int f = 0; f < 8; ++f) {
        squares_[f] = back[f];
        squares_[8 + f] = 'P';
        squares_[48 + f] = 'p';
        squares_[56 + f] = lower(back[f]);
    }
    record_position({});
}

// ok is cleared first, so every early return leaves it false and skips record_position. FEN lists
// rank 8 first, so the walk starts at rank 7. "4k3" is four empties, k on file 4, then three
// empties, making 8.
GameBoard::GameBoard(const std::string& placement, Colour side, bool& ok) : side_(side) {
    squares_.fill('.');
    castling_.fill(false);
    ok = false;
    int rank = 7;
    int file = 0;
    for (const char c : placement) {
        if (c == '/') {
            if (file != 8 || rank == 0) return;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return;
        } else if (std::string("PNBRQKpnbrqk").find(c) != std::string::npos && file < 8) {
            squares_[rank * 8 + file++] = c;
        } else {
            return;
        }
    }
    // The text must end exactly after the eighth square of rank 1: "8/8/8" stops on rank 5 and
    // fails.
    ok = rank == 0 && file == 8;
    record_position({});
}

bool GameBoard::apply(const std::string& move) {
    // Only the form of the move, the mover's ownership and the target square are checked, never
    // how the piece may move.
    if (move.size() != 4 && move.size() != 5) return false;
    const int from = square_of(move.substr(0, 2));
    const int to = square_of(move.substr(2, 2));
    if (from < 0 || to < 0 || from == to) return false;
    const char piece = squares_[from];
    if (!belongs_to(piece, side_) || belongs_to(squares_[to], side_)) return false;
    const bool white = side_ == Colour::white;
    const char kind = lower(piece);
    bool capture = squares_[to] != '.';
    if (move.size() == 5) {
        const char promoted = move[4];
        // A promotion letter is accepted only for a pawn arriving on its last rank, and only as q,
        // r, b or n.
        const bool last_rank = rank_of(to) == (white ? 7 : 0);
        if (kind != 'p' || !last_rank ||
            (promoted != 'q' && promoted != 'r' && promoted != 'b' && promoted != 'n'))
            return false;
    }

    if (kind == 'p') {
        // A diagonal step onto the empty en-passant square takes the pawn beside it.
        if (file_of(from) != file_of(to) && squares_[to] == '.') {
            if (to != ep_square_) return false;
            squares_[white ? to - 8 : to + 8] = '.';
            capture = true;
        }
    }
    // A king moving two files is castling. For e1g1 (to = 6) the rook goes 7 to 5; for e1c1 (to =
    // 2) it goes 0 to 3.
    if (kind == 'k' && std::abs(file_of(to) - file_of(from)) == 2) {
        // Castling: the rook jumps over the king.
        const bool king_side = file_of(to) > file_of(from);
        const int rook_from = king_side ? to + 1 : to - 2;
        const int rook_to = king_side ? to - 1 : to + 1;
        squares_[rook_to] = squares_[rook_from];
        squares_[rook_from] = '.';
    }

    squares_[to] = piece;
    squares_[from] = '.';
    // The promotion letter is lower case by the check above, so White's piece is upper-cased.
    if (move.size() == 5) squares_[to] = white ? static_cast<char>(std::toupper(move[4])) : move[4];

    // Any double pawn step sets the square between: e2e4 (12 to 28) gives 20, e3. record_position
    // decides whether it counts.
    ep_square_ = kind == 'p' && std::abs(to - from) == 16 ? (from + to) / 2 : -1;
    halfmove_clock_ = kind == 'p' || capture ? 0 : halfmove_clock_ + 1;

    // A king or rook leaving its square, or a rook taken on it, ends the right.
    for (const int sq : {from, to}) {
        if (sq == kE1) castling_[kWhiteKingSide] = castling_[kWhiteQueenSide] = false;
        if (sq == kE8) castling_[kBlackKingSide] = castling_[kBlackQueenSide] = false;
        if (sq == kH1) castling_[kWhiteKingSide] = false;
        if (sq == kA1) castling_[kWhiteQueenSide] = false;
        if (sq == kH8) castling_[kBlackKingSide] = false;
        if (sq == kA8) castling_[kBlackQueenSide] = false;
    }
    side_ = white ? Colour::black : Colour::white;
    return true;
}

void GameBoard::record_position(const std::vector<std::string>& legal_moves) {
    // After a pawn move or capture no earlier position can come back.
    if (halfmove_clock_ == 0) positions_.clear();
    // The start position gives "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq".
    std::string key = placement();
    key += side_ == Colour::white ? " w " : " b ";
    const char* rights = "KQkq";
    for (int i = 0; i < 4; ++i)
        if (castling_[i]) key += rights[i];
    if (ep_square_ >= 0) {
        const bool capturable =
            std::any_of(legal_moves.begin(), legal_moves.end(), [&](const std::string& m) {
                const int from = square_of(m.substr(0, 2));
                return from >= 0 && square_of(m.substr(2, 2)) == ep_square_ &&
                       lower(squares_[from]) == 'p';
            });
        if (capturable) key += " ep" + std::to_string(ep_square_);
    }
    positions_.push_back(key);
}

int GameBoard::repetitions() const {
    if (positions_.empty()) return 0;
    // The count includes the latest key itself: 1 for a new position, 3 when it has occurred twice
    // before.
    return static_cast<int>(std::count(positions_.begin(), positions_.end(), positions_.back()));
}

bool GameBoard::insufficient_material() const {
    int minors = 0;
    int knights = 0;
    bool bishop_on_light = false;
    bool bishop_on_dark = false;
    for (int sq = 0; sq < 64; ++sq) {
        // A pawn, rook or queen of either side means mate stays possible.
        switch (lower(squares_[sq])) {
            case 'p':
            case 'r':
            case 'q':
                return false;
            case 'n':
                ++minors;
                ++knights;
                break;
            case 'b':
                ++minors;
                ((file_of(sq) + rank_of(sq)) % 2 == 0 ? bishop_on_dark : bishop_on_light) = true;
                break;
            default:
                break;
        }
    }
    // Bishops of both sides are pooled: c8 (2 + 7) and d1 (3 + 0) are both light, which is
    // insufficient, while any knight beside another minor is enough.
    if (minors <= 1) return true;
    return knights == 0 && !(bishop_on_light && bishop_on_dark);
}

std::string GameBoard::placement() const {
    std::string text;
    // Runs of empty squares become one digit, so an empty rank is "8".
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char piece = squares_[rank * 8 + file];
            if (piece == '.') {
                ++empty;
                continue;
            }
            if (empty > 0) text += static_cast<char>('0' + empty);
            empty = 0;
            text += piece;
        }
        if (empty > 0) text += static_cast<char>('0' + empty);
        if (rank > 0) text += '/';
    }
    return text;
}

}  // namespace match
