// FEN output and input. Input is checked whole before the board is touched:
// a malformed record or an impossible position leaves the previous position.
#include "engine/board/fen.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"

namespace vlek {

std::string start_fen;

namespace {

constexpr int max_men_per_side = 16;
constexpr int fen_moved_elsewhere = 10;  // moved count of a square whose man is not the initial one
constexpr int max_move_number_offset = 600;

inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// A position read from a FEN record, before it goes onto the board.
struct fen_position {
    int piece[64];
    int colour[64];
    int side;
    bool castle_K, castle_Q, castle_k, castle_q;
    int ep_square;
    int move_number_offset;
};

// Checks the position for the refusals of a FEN set-up (all but the check
// test, which needs the board); null when none applies.
const char* placement_error(const fen_position& pos) {
    int kings[2] = {0, 0};
    int men[2] = {0, 0};
    for (int sq = 0; sq < 64; ++sq) {
        if (pos.piece[sq] == piece_none) continue;
        men[pos.colour[sq]] += 1;
        if (pos.piece[sq] == piece_king) kings[pos.colour[sq]] += 1;
        if (pos.piece[sq] == piece_pawn && (rank_of(sq) == 0 || rank_of(sq) == 7))
            return "pawn on the first or eighth rank";
    }
    if (kings[0] != 1 || kings[1] != 1) return "not exactly one king of each colour";
    if (men[0] > max_men_per_side || men[1] > max_men_per_side) return "more than 16 men of a side";
    return nullptr;
}

// The en-passant square is kept only when a capture onto it is possible: it
// and the square the pawn came from are empty, the pawn that just moved stands
// in front of it, and a pawn of the side to move stands beside that pawn.
int checked_ep_square(const fen_position& pos, int ep) {
    if (ep < 0) return -1;
    const int mover = pos.side ^ 1;
    const int forward = mover == colour_white ? 8 : -8;
    const int came_from = ep - forward;
    const int went_to = ep + forward;
    if (pos.piece[ep] != piece_none || pos.piece[came_from] != piece_none) return -1;
    if (pos.piece[went_to] != piece_pawn || pos.colour[went_to] != mover) return -1;
    const int file = file_of(went_to);
    const bool left =
        file != 0 && pos.piece[went_to - 1] == piece_pawn && pos.colour[went_to - 1] == pos.side;
    const bool right =
        file != 7 && pos.piece[went_to + 1] == piece_pawn && pos.colour[went_to + 1] == pos.side;
    return left || right ? ep : -1;
}

// Parses the record; null on success, else the reason.
const char* parse_fen(const char* text, fen_position& pos, const char** rest) {
    const char* p = skip_blanks(text);
    if (*p == '\0') return "empty FEN";

    // Placement from a8.
    for (int sq = 0; sq < 64; ++sq) {
        pos.piece[sq] = piece_none;
        pos.colour[sq] = colour_none;
    }
    int rank = 7, file = 0;
    for (;; ++p) {
        const char c = *p;
        if (c == '/') {
            --rank;
            file = 0;
            if (rank < 0) {
                ++p;
                break;
            }
        } else if (c >= '0' && c <= '8') {
            file += c - '0';
        } else if (is_blank(c)) {
            break;
        } else if (c == '\0') {
            return "no side to move";
        } else {
            const int piece = piece_from_letter(c);
            if (piece == piece_none) return "bad character in the placement";
            if (file > 7) return "piece beyond the h-file";
            const int sq = square_of(file, rank);
            pos.piece[sq] = piece;
            pos.colour[sq] =
                std::isupper(static_cast<unsigned char>(c)) ? colour_white : colour_black;
            ++file;
        }
    }

    // Side to move.
    p = skip_blanks(p);
    if (*p == 'w' || *p == 'W')
        pos.side = colour_white;
    else if (*p == 'b' || *p == 'B')
        pos.side = colour_black;
    else
        return "no side to move";
    ++p;

    // Castling rights.
    pos.castle_K = pos.castle_Q = pos.castle_k = pos.castle_q = false;
    p = skip_blanks(p);
    if (*p == '-') {
        ++p;
    } else {
        for (int i = 0; i < 4; ++i) {
            p = skip_blanks(p);
            if (*p == 'K')
                pos.castle_K = true;
            else if (*p == 'Q')
                pos.castle_Q = true;
            else if (*p == 'k')
                pos.castle_k = true;
            else if (*p == 'q')
                pos.castle_q = true;
            else
                break;
            ++p;
        }
    }

    // En passant: a file letter with "3" (Black to move) or "6" (White to move).
    pos.ep_square = -1;
    p = skip_blanks(p);
    if (*p != '\0') {
        const char f = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        if (f >= 'a' && f <= 'h' && (p[1] == '3' || p[1] == '6')) {
            if ((p[1] == '3' && pos.side == colour_black) ||
                (p[1] == '6' && pos.side == colour_white))
                pos.ep_square = square_of(f - 'a', p[1] - '1');
            p += 2;
        } else if (*p == '-' || *p == 'n') {
            ++p;
        }
        while (*p != '\0' && !is_blank(*p)) ++p;
    }

    // Counters: the half-move count is not used; the full-move number gives the offset.
    pos.move_number_offset = 0;
    const char* q = skip_blanks(p);
    if (std::isdigit(static_cast<unsigned char>(*q))) {
        while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
        p = q;
        q = skip_blanks(q);
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            long n = 0;
            while (std::isdigit(static_cast<unsigned char>(*q))) {
                if (n < 100000) n = n * 10 + (*q - '0');
                ++q;
            }
            p = q;
            pos.move_number_offset =
                n - 1 >= 0 && n - 1 <= max_move_number_offset ? static_cast<int>(n - 1) : 0;
        }
    }
    if (rest != nullptr) *rest = p;
    return placement_error(pos);
}

// Puts a parsed position onto the board and rebuilds the derived state.
void place(const fen_position& pos) {
    Board& b = board;
    for (int sq = 0; sq < 64; ++sq) {
        b.board_piece[sq] = pos.piece[sq];
        b.board_color[sq] = pos.colour[sq];
        const bool initial =
            pos.piece[sq] == start_board_piece[sq] &&
            (pos.piece[sq] == piece_none || pos.colour[sq] == start_board_color[sq]);
        b.moved_count[sq] = initial ? 0 : fen_moved_elsewhere;
    }
    b.has_castled[0] = b.has_castled[1] = 0;
    if (!pos.castle_K) b.moved_count[sq_h1] = fen_moved_elsewhere;
    if (!pos.castle_Q) b.moved_count[sq_a1] = fen_moved_elsewhere;
    if (!pos.castle_K && !pos.castle_Q) b.moved_count[sq_e1] = fen_moved_elsewhere;
    if (!pos.castle_k) b.moved_count[sq_h8] = fen_moved_elsewhere;
    if (!pos.castle_q) b.moved_count[sq_a8] = fen_moved_elsewhere;
    if (!pos.castle_k && !pos.castle_q) b.moved_count[sq_e8] = fen_moved_elsewhere;
    b.ep_square = checked_ep_square(pos, pos.ep_square);
    rebuild_board_state();
}

}  // namespace

void board_to_fen(int side, char* buffer, bool with_counters) {
    const Board& b = board;
    char* p = buffer;
    for (int rank = 7; rank >= 0; --rank) {
        int run = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = square_of(file, rank);
            const int piece = b.board_piece[sq];
            if (piece == piece_none) {
                ++run;
                continue;
            }
            if (run > 0) {
                *p++ = static_cast<char>('0' + run);
                run = 0;
            }
            *p++ = b.board_color[sq] == colour_white ? piece_letters_white[piece]
                                                     : piece_letters_black[piece];
        }
        if (run > 0) *p++ = static_cast<char>('0' + run);
        if (rank > 0) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = side == colour_white ? 'w' : 'b';
    *p++ = ' ';
    const int rights = b.castle_rights;
    if (rights == 0) {
        *p++ = '-';
    } else {
        if (rights & castle_white_short) *p++ = 'K';
        if (rights & castle_white_long) *p++ = 'Q';
        if (rights & castle_black_short) *p++ = 'k';
        if (rights & castle_black_long) *p++ = 'q';
    }
    *p++ = ' ';
    if (b.ep_square > 0) {
        *p++ = static_cast<char>('a' + file_of(b.ep_square));
        *p++ = static_cast<char>('1' + rank_of(b.ep_square));
    } else {
        *p++ = '-';
    }
    *p = '\0';
    if (with_counters) {
        std::snprintf(p, static_cast<std::size_t>(fen_buffer_size - (p - buffer)), " %d %d",
                      b.game_ply - b.last_irreversible_ply,
                      ((side ^ 1) + b.game_ply + 2) / 2 + move_number_offset);
    }
}

void board_to_fen_full(int side, char* buffer) {
    board_to_fen(side, buffer, true);
}

void board_to_fen_epd(int side, char* buffer) {
    board_to_fen(side, buffer, false);
}

int set_board_from_fen(const char* text, int& side, int clear_hash, const char** rest,
                       const char** error) {
    fen_position pos;
    const char* after = text;
    const char* reason = text == nullptr ? "empty FEN" : parse_fen(text, pos, &after);

    // The side not to move must not be in check: test on the board, then
    // put the previous position back exactly when refused.
    if (reason == nullptr) {
        static Board saved;
        saved = board;
        place(pos);
        if (in_check_scan(pos.side ^ 1)) {
            reason = "the side not to move is in check";
            board = saved;
        }
    }
    if (reason != nullptr) {
        if (error != nullptr) *error = reason;
        return 1;
    }

    move_number_offset = pos.move_number_offset;
    side = pos.side;
    if (rest != nullptr) *rest = after;
    reset_game_record(side, clear_hash);
    // The game log's FEN tag needs all six fields, also for a game from move 1.
    char fen[fen_buffer_size];
    board_to_fen_full(side, fen);
    start_fen = fen;
    return 0;
}

}  // namespace vlek
