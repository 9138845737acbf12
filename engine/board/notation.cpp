// Move texts and the move parser. `move_to_san` asks the parser how much
// disambiguation a move needs, so both always agree.
#include "engine/board/notation.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"

namespace vlek {

// Added to the number computed from side and ply in move_number_text.
int move_number_offset = 0;
ponder_parse_list ponder_parse;
// Indexed by piece code, so codes 0 and 7 print a blank. move_to_coord and move_to_san both take
// their letters from the white table, so promotion and piece letters come out upper case for
// either side.
const char piece_letters_white[8] = {' ', 'P', 'N', 'B', 'R', 'Q', 'K', ' '};
const char piece_letters_black[8] = {' ', 'p', 'n', 'b', 'r', 'q', 'k', ' '};

namespace {

// Scores beyond plus or minus this bound are printed as a mate distance derived from mate_score,
// not in pawns.
constexpr int mate_text_bound = 29200;
constexpr int mate_score = 30000;
constexpr int gui_type_coordinates = 2;
// When the plies since the last irreversible move reach this count, find_legal_move reports
// repetition_fifty_moves instead of the repetition count.
constexpr int fifty_move_plies = 100;
constexpr int repetition_fifty_moves = 100;
// Texts of this length or more are refused before they are copied.
constexpr int parse_text_size = 64;

// Pseudo-legal moves of `side` in a list of their own, so that the move
// stack of a running search is left alone.
struct private_list {
    move_entry moves[max_moves_per_position];
    int count;
    explicit private_list(int side) { count = generate_pseudo_legal_moves(side, 0, moves); }
};

// The undo record above the top of the stack, which trial moves overwrite.
struct saved_next_record {
    undo_record saved;
    int index;
    // The slot is fixed when the object is built, so the destructor restores that same slot even
    // after do_move has raised game_ply. Copying is deleted, so each snapshot is written back
    // once.
    saved_next_record() : saved(board.undo_stack[board.game_ply + 1]), index(board.game_ply + 1) {}
    ~saved_next_record() { board.undo_stack[index] = saved; }
    saved_next_record(const saved_next_record&) = delete;
    saved_next_record& operator=(const saved_next_record&) = delete;
};

// Constraints read from a move text; -1 means unrestricted.
struct move_pattern {
    // A promotion of 0 demands a non-promoting move, because fits compares it for equality.
    // gives_check is enforced by the matchers, not by fits.
    int piece = -1;
    int to_file = -1, to_rank = -1, from_file = -1, from_rank = -1;
    bool capture = false;
    int promotion = 0;
    bool gives_check = false;
};

// Counts the castling letters "O", "o" or "0" separated by "-".
int castle_o_count(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    // Each letter counts, and counting goes on only past a "-": "O-O" gives 2, "O-O-O" 3 and "0-0"
    // 2. "OO" stops at 1 and then falls to the ordinary parse.
    int count = 0;
    while (*p == 'O' || *p == 'o' || *p == '0') {
        ++count;
        ++p;
        if (*p != '-') break;
        ++p;
    }
    return count;
}

// True when the move's squares, capture and promotion fit the pattern and
// its from-square holds the required piece (`piece_on` gives the codes).
bool fits(const move_pattern& pat, move_word m, const int* piece_on) {
    const int from = move_from(m);
    const int to = move_to(m);
    // Each restriction is skipped when it is -1. The piece is read from the caller's square table,
    // which is either the live board or the ponder list's snapshot.
    if (pat.piece >= 0 && piece_on[from] != pat.piece) return false;
    if (pat.to_file >= 0 && file_of(to) != pat.to_file) return false;
    if (pat.to_rank >= 0 && rank_of(to) != pat.to_rank) return false;
    if (pat.from_file >= 0 && file_of(from) != pat.from_file) return false;
    if (pat.from_rank >= 0 && rank_of(from) != pat.from_rank) return false;
    if (pat.capture && !move_is_capture(m)) return false;
    // Because the promotion must match exactly, "e8" alone never resolves a promoting pawn move;
    // the text has to name the piece.
    return move_promotion(m) == pat.promotion;
}

// Matches the pattern against the ponder list, whose marks stand for
// legality and check.
int match_ponder_moves(const move_pattern& pat, move_word& found) {
    int matches = 0;
    found = null_move;
    // The board holds the ponder search's position here, so legality and check come from the marks
    // and no move is made. The loop stops at the second match, which is enough to tell a unique
    // move from an ambiguous one.
    for (int i = 0; i < ponder_parse.count && matches < 2; ++i) {
        const move_entry& e = ponder_parse.moves[i];
        if (e.score == ponder_mark_illegal || !fits(pat, e.move, ponder_parse.piece_on)) continue;
        if (pat.gives_check && e.score != ponder_mark_check) continue;
        if (matches == 0) found = e.move;
        ++matches;
    }
    return matches;
}

// Tries every pseudo-legal move of `side` against the pattern; returns the
// number of legal matches (stopping at the second) and the first in `found`.
int match_moves(const move_pattern& pat, int side, move_word& found) {
    // The ponder list is used only while pondering with both pointers set. Otherwise the moves are
    // generated for the current board and each one is tried on it.
    if (engine_state == 1 && ponder_parse.moves != nullptr && ponder_parse.piece_on != nullptr)
        return match_ponder_moves(pat, found);
    const Board& b = board;
    private_list list(side);
    saved_next_record keep;
    int matches = 0;
    found = null_move;
    for (int i = 0; i < list.count && matches < 2; ++i) {
        const move_word m = list.moves[i].move;
        if (!fits(pat, m, b.board_piece)) continue;
        do_move(side, m);
        // A match counts only if the side's own king is not attacked after the move. With "+" or
        // "#" in the text the opponent must also be in check; "#" is not tested for mate.
        bool ok = !move_gen.in_check_test(side);
        if (ok && pat.gives_check) ok = move_gen.in_check_test(side ^ 1) != 0;
        undo_move(side, m);
        if (!ok) continue;
        if (matches == 0) found = m;
        ++matches;
    }
    return matches;
}

// Appends the check mark of the position after a move of `mover`.
const char* check_mark(int mover) {
    // The text is empty when the opponent is not in check. Otherwise a single legal reply makes it
    // "+" and none makes it "#".
    const int opp = mover ^ 1;
    if (!move_gen.in_check_test(opp)) return "";
    private_list list(opp);
    for (int i = 0; i < list.count; ++i)
        if (move_is_legal(opp, list.moves[i].move)) return "+";
    return "#";
}

inline char file_char(int square) {
    return static_cast<char>('a' + file_of(square));
}
inline char rank_char(int square) {
    return static_cast<char>('1' + rank_of(square));
}

}  // namespace

int piece_from_letter(int c) {
    // Both cases are accepted, so a lower-case "b" also reads as a bishop; parse_move settles that
    // clash itself.
    switch (std::toupper(c)) {
        case 'P':
            return piece_pawn;
        case 'N':
            return piece_knight;
        case 'B':
            return piece_bishop;
        case 'R':
            return piece_rook;
        case 'Q':
            return piece_queen;
        case 'K':
            return piece_king;
        default:
            return piece_none;
    }
}

void move_to_coord(move_word move, char* buffer) {
    if ((move & move_low12_mask) == 0) {
        std::strcpy(buffer, "null");
        return;
    }
    const int from = move_from(move);
    const int to = move_to(move);
    buffer[0] = file_char(from);
    buffer[1] = rank_char(from);
    buffer[2] = file_char(to);
    buffer[3] = rank_char(to);
    // A promotion adds the piece letter as a fifth character, so the buffer needs room for six
    // bytes.
    if (move_is_promotion(move)) {
        buffer[4] = piece_letters_white[move_promotion(move)];
        buffer[5] = '\0';
    } else {
        buffer[4] = '\0';
    }
}

void move_number_text(int side, int ply, char* buffer) {
    // For side code 0 at ply 2 the number is (1 + 2 + 1) / 2 = 2. For side code 1 at ply 3 it is
    // (0 + 3 + 1) / 2 = 2. Both are then shifted by move_number_offset.
    const int number = ((side ^ 1) + ply + 1) / 2 + move_number_offset;
    const char* mark = side == colour_white ? (space_in_PV ? ". " : ".") : "...";
    std::snprintf(buffer, move_text_size, "%d%s", number, mark);
}

move_word parse_move(const char* text, int side, const char** reason, int* annotation) {
    const char* dummy_reason = nullptr;
    // Without a caller's pointer, reasons go to a local, so the code below can set *why without
    // checks.
    const char** why = reason != nullptr ? reason : &dummy_reason;
    *why = "";
    if (annotation != nullptr) *annotation = annotation_none;
    if (text == nullptr) {
        *why = "dont accept moves with only one char";
        return null_move;
    }

    // The text is read from its end backwards.
    char buf[parse_text_size];
    std::size_t len = std::strlen(text);
    // The length is checked before the copy, so buf cannot overrun; the copy includes the
    // terminating NUL.
    if (len >= sizeof buf) {
        *why = "garbage at beginning of move";
        return null_move;
    }
    std::memcpy(buf, text, len + 1);
    while (len > 0 && std::isspace(static_cast<unsigned char>(buf[len - 1]))) buf[--len] = '\0';

    // 1. Annotation, then the check mark.
    int code = annotation_none;
    // A lone trailing "=" is taken as the equal-position annotation. A promotion written as "e8=Q"
    // ends in its piece letter and is not affected.
    if (len > 0 && buf[len - 1] == '=') {
        code = annotation_equal;
        --len;
    } else if (len > 0 && (buf[len - 1] == '!' || buf[len - 1] == '?')) {
        const char last = buf[len - 1];
        code = last == '!' ? annotation_good : annotation_mistake;
        --len;
        // Example "Nf3!?": the last "?" first gives annotation_mistake, then the "!" before it
        // turns the code into annotation_interesting, and both characters are dropped.
        if (len > 0 && (buf[len - 1] == '!' || buf[len - 1] == '?')) {
            const char before = buf[len - 1];
            if (before == '!' && last == '!')
                code = annotation_brilliant;
            else if (before == '?' && last == '!')
                code = annotation_dubious;
            else if (before == '!' && last == '?')
                code = annotation_interesting;
            else
                code = annotation_blunder;
            --len;
        }
    }
    buf[len] = '\0';
    // The annotation is reported even when the move itself is refused later.
    if (annotation != nullptr) *annotation = code;
    move_pattern pat;
    // A trailing "+" or "#", and one more "+" before it as in "++", only sets gives_check; the
    // marks are removed before the move is read.
    if (len > 0 && (buf[len - 1] == '+' || buf[len - 1] == '#')) {
        pat.gives_check = true;
        buf[--len] = '\0';
        if (len > 0 && buf[len - 1] == '+') buf[--len] = '\0';
    }

    // 2. Too short.
    if (len < 2) {
        *why = "dont accept moves with only one char";
        return null_move;
    }

    bool b_may_be_bishop = false;
    bool piece_given = false;
    const int castles = castle_o_count(buf);
    if (castles > 3) {
        *why = "bad castling move";
        return null_move;
    }
    if (castles >= 2) {
        // 3. Castling: the king from the e-file to the g- or c-file.
        pat.piece = piece_king;
        piece_given = true;
        // Two letters mean the king goes from the e-file to the g-file, three mean it goes to the
        // c-file, on the side's first rank. The move is then matched by its squares like any king
        // move.
        pat.from_file = 4;
        pat.to_file = castles == 2 ? 6 : 2;
        pat.from_rank = pat.to_rank = side == colour_white ? 0 : 7;
    } else {
        // 4. Elements from the end: promotion piece, to-rank, to-file, "x",
        // from-rank, from-file, piece letter.
        std::size_t n = len;
        // A trailing piece letter is a promotion only in texts of three or more characters, with
        // an optional "=" before it. Example "e8=Q": the promotion is queen, then "8" gives
        // to_rank 7 and "e" gives to_file 4.
        if (n >= 3) {
            const int promo = piece_from_letter(buf[n - 1]);
            if (promo != piece_none && std::isalpha(static_cast<unsigned char>(buf[n - 1]))) {
                pat.promotion = promo;
                --n;
                if (n > 0 && buf[n - 1] == '=') --n;
            }
        }
        // The first rank and file read from the end form the to-square. A rank and file found
        // further left, past an optional "x", form the from-square.
        if (n > 0 && buf[n - 1] >= '1' && buf[n - 1] <= '8') pat.to_rank = buf[--n] - '1';
        if (n > 0 && buf[n - 1] >= 'a' && buf[n - 1] <= 'h') pat.to_file = buf[--n] - 'a';
        if (n > 0 && buf[n - 1] == 'x') {
            pat.capture = true;
            --n;
        }
        if (n > 0 && buf[n - 1] >= '1' && buf[n - 1] <= '8') pat.from_rank = buf[--n] - '1';
        // Example "Nbd2": "2" and "d" give the to-square d2, "b" sets from_file 1 and marks a
        // possible bishop, and "N" then names the knight, which clears that mark again below.
        if (n > 0 && buf[n - 1] >= 'a' && buf[n - 1] <= 'h') {
            pat.from_file = buf[--n] - 'a';
            b_may_be_bishop = pat.from_file == 1;
        }
        // Any piece letter of either case is read here, so "nf3" names a knight; a "b" in this
        // place has already been taken as a file.
        if (n > 0 && piece_from_letter(buf[n - 1]) != piece_none) {
            pat.piece = piece_from_letter(buf[--n]);
            piece_given = true;
        }
        // Anything left over makes the text garbage, such as a leading blank (only the castling
        // count skips blanks) or a second piece letter.
        if (n > 0) {
            *why = "garbage at beginning of move";
            return null_move;
        }
        if (!piece_given) pat.piece = piece_pawn;
        // A "b" is also the bishop's letter only where a piece letter could
        // stand: first in the text and not followed by a rank ("bxc3",
        // "bc3"). A from-square ("b2b3") or a piece letter before the "b"
        // ("Nbd2") makes it a file.
        if (piece_given || pat.from_rank >= 0) b_may_be_bishop = false;
    }

    // 5. Matching, and 6. the further readings of an unresolved text.
    move_word found;
    int matches = match_moves(pat, side, found);
    if (matches == 1) return found;
    move_pattern rounds[2];
    int round_count = 0;
    const bool full_from = pat.from_file >= 0 && pat.from_rank >= 0;
    // Example "g1f3": the pawn reading finds no pawn on g1, so this reading drops the piece and
    // finds the knight.
    if (full_from && !piece_given) {
        // A coordinate move names its from-square: whatever piece stands
        // there, or no move.
        rounds[round_count] = pat;
        rounds[round_count++].piece = -1;
    } else {
        // For "bc3", the first reading asked for a pawn from the b-file. This one asks for a
        // bishop from any file, and the next one asks for any piece from the b-file reaching c3.
        if (b_may_be_bishop) {
            rounds[round_count] = pat;
            rounds[round_count].piece = piece_bishop;
            rounds[round_count++].from_file = -1;
        }
        // This also covers plain texts such as "d5": when no single pawn reaches d5, any single
        // piece that does is taken.
        if (!piece_given) {
            rounds[round_count] = pat;
            rounds[round_count++].piece = -1;
        }
    }
    // The first reading that gives one match wins. Otherwise the reason comes from the last
    // reading's count: two or more matches make the text ambiguous, none makes it illegal.
    for (int i = 0; i < round_count; ++i) {
        matches = match_moves(rounds[i], side, found);
        if (matches == 1) return found;
    }
    *why = matches >= 2 ? "move is ambiguous" : "illegal move";
    return null_move;
}

move_word find_legal_move(int side, move_word move, int& repetitions) {
    const Board& b = board;
    repetitions = 0;
    private_list list(side);
    for (int i = 0; i < list.count; ++i) {
        const move_word m = list.moves[i].move;
        // Moves are compared on their low 15 bits, and a move onto a square holding a king is
        // skipped.
        if (((m ^ move) & move_low15_mask) != 0 || b.board_piece[move_to(m)] == piece_king)
            continue;
        saved_next_record keep;
        const int reps = do_move(side, m);
        const bool legal = !move_gen.in_check_test(side);
        // The fifty-move test is made on the position after the move; when it holds, the caller
        // gets 100 instead of do_move's repetition count.
        const bool fifty = b.game_ply - b.last_irreversible_ply >= fifty_move_plies;
        undo_move(side, m);
        // The first match decides. If it leaves the king attacked, no other move is tried and 0 is
        // returned.
        if (!legal) return null_move;
        repetitions = fifty ? repetition_fifty_moves : reps;
        return m;
    }
    return null_move;
}

void move_to_san(move_word move, char* buffer) {
    if (move == 0xFFFFFFFFu) {
        std::strcpy(buffer, "ERROR");
        return;
    }
    if ((move & move_low12_mask) == 0) {
        std::strcpy(buffer, "null");
        return;
    }
    if (gui_type == gui_type_coordinates) {
        move_to_coord(move, buffer);
        return;
    }
    const Board& b = board;
    const int from = move_from(move);
    const int to = move_to(move);
    // The move is already on the board, so the mover is the colour on the to-square, and the piece
    // below is whatever stands there now.
    const int mover = b.board_color[to];
    // The check mark is taken from the position after the move, before the board is changed for
    // disambiguation.
    const char* mark = check_mark(mover);
    const bool capture = move_is_capture(move);

    if (move_is_promotion(move)) {
        const char piece = piece_letters_white[move_promotion(move)];
        if (capture)
            std::snprintf(buffer, move_text_size, "%cx%c%c=%c%s", file_char(from), file_char(to),
                          rank_char(to), piece, mark);
        else
            std::snprintf(buffer, move_text_size, "%c%c=%c%s", file_char(to), rank_char(to), piece,
                          mark);
        return;
    }
    if (move_is_castle(move)) {
        // A to-file above the from-file is written as short castling.
        std::snprintf(buffer, move_text_size, "%s%s", file_of(to) > file_of(from) ? "O-O" : "O-O-O",
                      mark);
        return;
    }
    const int piece = b.board_piece[to];
    if (piece == piece_pawn) {
        if (capture)
            std::snprintf(buffer, move_text_size, "%cx%c%c%s", file_char(from), file_char(to),
                          rank_char(to), mark);
        else
            std::snprintf(buffer, move_text_size, "%c%c%s", file_char(to), rank_char(to), mark);
        return;
    }

    // A piece move: the shortest text that the parser resolves to this move.
    const char letter = piece_letters_white[piece];
    const char* x = capture ? "x" : "";
    // For a piece move, the move is taken back and engine_state is set to 0, so parse_move tries
    // moves on this board rather than on the ponder list. Both are restored after the loop.
    const int saved_state = engine_state;
    engine_state = 0;
    undo_move(mover, move);
    char text[move_text_size];
    bool done = false;
    // The forms run from shortest to longest: plain, with from-file, with from-rank, then with the
    // full from-square. Example: with knights on b1 and f1 moving to d2, "Nd2" matches two moves
    // and "Nbd2" resolves to this one. If no form resolves, the full form stays in text.
    for (int form = 0; form < 4 && !done; ++form) {
        switch (form) {
            case 0:
                std::snprintf(text, sizeof text, "%c%s%c%c", letter, x, file_char(to),
                              rank_char(to));
                break;
            case 1:
                std::snprintf(text, sizeof text, "%c%c%s%c%c", letter, file_char(from), x,
                              file_char(to), rank_char(to));
                break;
            case 2:
                std::snprintf(text, sizeof text, "%c%c%s%c%c", letter, rank_char(from), x,
                              file_char(to), rank_char(to));
                break;
            default:
                std::snprintf(text, sizeof text, "%c%c%c%s%c%c", letter, file_char(from),
                              rank_char(from), x, file_char(to), rank_char(to));
                break;
        }
        // The text must parse back, for the mover, to the same low 15 bits, so the disambiguation
        // written is exactly what parse_move needs.
        const move_word parsed = parse_move(text, mover, nullptr, nullptr);
        done = parsed != null_move && ((parsed ^ move) & move_low15_mask) == 0;
    }
    do_move(mover, move);
    engine_state = saved_state;
    std::snprintf(buffer, move_text_size, "%s%s", text, mark);
}

void move_to_text_checked(move_word move, char* buffer, int side) {
    int repetitions = 0;
    const move_word m = find_legal_move(side, move, repetitions);
    if (m == null_move) {
        std::strcpy(buffer, "invalid");
        return;
    }
    // find_legal_move gives the full move word. move_to_san needs that move already made, so it is
    // made, written and taken back, and keep restores the overwritten undo record.
    saved_next_record keep;
    do_move(side, m);
    move_to_san(m, buffer);
    undo_move(side, m);
}

void score_text_pgn(int score, char* buffer) {
    // Example: 29995 gives (30001 - 29995) / 2 = 3, printed "Mat03". -29995 gives (-29995 + 30000)
    // / 2 = 2, printed "-Mat02". Other scores are centipawns shown as pawns with two decimals.
    if (score > mate_text_bound)
        std::snprintf(buffer, move_text_size, "Mat%02d", (mate_score + 1 - score) / 2);
    else if (score < -mate_text_bound)
        std::snprintf(buffer, move_text_size, "-Mat%02d", (score + mate_score) / 2);
    else
        std::snprintf(buffer, move_text_size, "%.2f", score / 100.0);
}

void score_text_short(int score, char* buffer, int flip_a, int flip_b) {
    // The sign is flipped only when both flags are nonzero, for mate texts and pawn values alike.
    const bool flip = flip_a != 0 && flip_b != 0;
    if (score > mate_text_bound)
        std::snprintf(buffer, move_text_size, "%cM%02d", flip ? '-' : '+',
                      (mate_score + 1 - score) / 2);
    else if (score < -mate_text_bound)
        std::snprintf(buffer, move_text_size, "%cM%02d", flip ? '+' : '-',
                      (score + mate_score) / 2);
    else
        std::snprintf(buffer, move_text_size, "%.2f", (flip ? -score : score) / 100.0);
}

int append_wrapped(char* buffer, const char* text, int width, int size, int& column, int& total) {
    const int length = static_cast<int>(std::strlen(text));
    // The line break counts toward the total as well, so the buffer never
    // overflows however narrow the width.
    const bool wrap = column + length >= width;
    // Example: with width 60 and column 58, a 4-byte text wraps because 62 >= 60; a newline goes
    // first and column becomes 4. The capacity test counts that newline and keeps two bytes in
    // reserve.
    if (total + length + (wrap ? 1 : 0) >= size - 2) return 0;
    total += length;
    column += length;
    // The end is found with strlen, so the buffer must hold a terminated string before the first
    // call.
    char* end = buffer + std::strlen(buffer);
    if (wrap) {
        *end++ = '\n';
        total += 1;
        column = length;
    }
    std::memcpy(end, text, static_cast<std::size_t>(length) + 1);
    return 1;
}

std::FILE* open_file_or_report(const char* name, const char* mode) {
    std::FILE* f = std::fopen(name, mode);
    // The message carries a fixed text in place of the system's error description.
    if (f == nullptr)
        print(7, "Could not open \"%s\" in mode %s: %s\n", name, mode,
              "Winboard does not like my error message");
    return f;
}

}  // namespace vlek
