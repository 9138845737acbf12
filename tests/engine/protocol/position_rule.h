// The tests' own rule for a position the engine prints with "fen": the FEN
// has its six fields, each side one king, no pawn on the first or last rank,
// castling rights only with king and rook at home, an en-passant square
// only behind a pawn that has just made its double step, and the side that
// is not to move not in check.
#pragma once

#include <regex>
#include <string>

namespace vlek_test {

// Piece letter on square (file 0-7, rank 0-7) of a board text of 64 letters
// from a8 to h1 ('.' for an empty square).
inline char piece_at(const std::string& squares, int file, int rank) {
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return '\0';
    return squares[static_cast<std::size_t>((7 - rank) * 8 + file)];
}

// Whether the side of `white` (true: White) attacks the square.
inline bool attacked_by(const std::string& squares, int file, int rank, bool white) {
    const auto own = [&](char c, char piece) { return c == (white ? piece - 32 : piece); };
    // Pawns attack forwards diagonally: a white pawn one rank below.
    const int pawn_rank = white ? rank - 1 : rank + 1;
    if (own(piece_at(squares, file - 1, pawn_rank), 'p') || own(piece_at(squares, file + 1, pawn_rank), 'p'))
        return true;
    static const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& d : knight)
        if (own(piece_at(squares, file + d[0], rank + d[1]), 'n')) return true;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            if (own(piece_at(squares, file + df, rank + dr), 'k')) return true;
            const char slider = df != 0 && dr != 0 ? 'b' : 'r';
            for (int f = file + df, r = rank + dr;; f += df, r += dr) {
                const char c = piece_at(squares, f, r);
                if (c == '\0') break;
                if (c == '.') continue;
                if (own(c, slider) || own(c, 'q')) return true;
                break;
            }
        }
    return false;
}

// Whether `fen` is a legal position by the rule above.
inline bool legal_position(const std::string& fen) {
    static const std::regex shape(
        "([pnbrqkPNBRQK1-8]{1,8}/){7}[pnbrqkPNBRQK1-8]{1,8} ([wb]) (-|K?Q?k?q?) (-|[a-h][36]) [0-9]+ [0-9]+");
    std::smatch fields;
    if (!std::regex_match(fen, fields, shape)) return false;
    std::string squares;
    for (char c : fen.substr(0, fen.find(' '))) {
        if (c == '/') {
            if (squares.size() % 8 != 0) return false;
        } else if (c >= '1' && c <= '8') {
            squares.append(static_cast<std::size_t>(c - '0'), '.');
        } else {
            squares += c;
        }
    }
    if (squares.size() != 64) return false;
    int kings[2] = {0, 0};
    int king_square[2][2] = {};
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const char c = piece_at(squares, file, rank);
            if ((c == 'p' || c == 'P') && (rank == 0 || rank == 7)) return false;
            if (c == 'K' || c == 'k') {
                const int side = c == 'K' ? 0 : 1;
                ++kings[side];
                king_square[side][0] = file;
                king_square[side][1] = rank;
            }
        }
    if (kings[0] != 1 || kings[1] != 1) return false;
    const bool white_to_move = fields[2] == "w";
    const std::string castling = fields[3];
    const auto home = [&](char letter, char rook, int rook_file, int rank, char king) {
        return castling.find(letter) == std::string::npos ||
               (piece_at(squares, 4, rank) == king && piece_at(squares, rook_file, rank) == rook);
    };
    if (!home('K', 'R', 7, 0, 'K') || !home('Q', 'R', 0, 0, 'K') || !home('k', 'r', 7, 7, 'k') ||
        !home('q', 'r', 0, 7, 'k'))
        return false;
    const std::string ep = fields[4];
    if (ep != "-") {
        const int file = ep[0] - 'a';
        const int rank = ep[1] - '1';
        // White to move: a black pawn has just gone from rank 7 to rank 5.
        if (white_to_move ? rank != 5 || piece_at(squares, file, 4) != 'p'
                          : rank != 2 || piece_at(squares, file, 3) != 'P')
            return false;
    }
    // The side that has just moved must not have left its king in check.
    const int resting = white_to_move ? 1 : 0;
    return !attacked_by(squares, king_square[resting][0], king_square[resting][1], white_to_move);
}

}  // namespace vlek_test
