/*
 * Converts between FEN text and board positions whose squares are addressed by row and file
 * indices inside a border. read_fen splits the text into blank-separated fields, checks the
 * placement on a scratch position with read_placement, and only then overwrites level 0 of the
 * game. fen_of goes the other way and uses full_move_number to rebuild the move number from the
 * position's ply counter. fen_move_number and fen_count read the counters, which read_fen stores
 * only in part.
 */
#include "chess/fen.h"

#include "chess/board.h"

#include <vector>

namespace korvane::chess {

namespace {

constexpr std::size_t max_fen_fields = 6;

// Splits text at single blanks; consecutive blanks give empty fields.
std::vector<std::string_view> split_fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

// Reads the placement field into pos (which holds an empty board with its
// border); an error names what is wrong with the placement.
ChessStatus read_placement(std::string_view placement, Position& pos)
{
    // Reading starts at the top row (FEN's eighth rank) and walks down one row per '/'. rank_error
    // reports row r as rank r-2.
    int r = last_square_index;
    int f = first_square_index;
    int ranks = 1;
    auto rank_error = [&](int rank_number) {
        return ChessError{concat({"invalid FEN: rank ", std::to_string(rank_number), " of \"", placement,
                                  "\" does not describe eight squares"})};
    };
    for (char c : placement) {
        if (c >= '0' && c <= '9') {
            // A digit skips that many empty squares. f may reach one past the last file, which
            // marks a full rank. '0' adds nothing, and '9' always overflows.
            f += c - '0';
            if (f > last_square_index + 1) return rank_error(r - 2);
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            const std::optional<std::uint8_t> code = piece_code_from_letter(std::string_view(&c, 1));
            if (!code) {
                return ChessError{concat({"invalid FEN: unknown piece letter \"", std::string(1, c), "\" in \"", placement, "\""})};
            }
            // A letter is placed only while a file is still free on this row, so a ninth piece is
            // refused.
            if (f > last_square_index) return rank_error(r - 2);
            pos.at(r, f) = *code;
            ++f;
        } else if (c == '/') {
            // A slash needs the current rank to be exactly full before moving down, so "7/..." or
            // "ppppppppp/..." fail here.
            if (f != last_square_index + 1) return rank_error(r - 2);
            ++ranks;
            if (ranks > 8) {
                return ChessError{concat({"invalid FEN: \"", placement, "\" has more than eight ranks"})};
            }
            --r;
            f = first_square_index;
        }
        // Any other character is skipped.
    }
    // The last rank is checked here because it has no closing slash. An empty placement also fails
    // here, naming the top rank.
    if (f != last_square_index + 1) return rank_error(r - 2);
    if (ranks != 8) {
        return ChessError{concat({"invalid FEN: \"", placement, "\" has ", std::to_string(ranks), " ranks instead of eight"})};
    }
    int white_kings = 0;
    int black_kings = 0;
    for (int rr = first_square_index; rr <= last_square_index; ++rr) {
        for (int ff = first_square_index; ff <= last_square_index; ++ff) {
            const std::uint8_t c = pos.at(rr, ff);
            if (c == white_king) ++white_kings;
            if (c == black_king) ++black_kings;
            // Rows 3 and 10 are the rows the error names as pawn squares that are refused.
            if ((c == white_pawn || c == black_pawn) && (rr == 3 || rr == 10)) {
                return ChessError{concat({"invalid FEN: a pawn stands on ", square_name(rr, ff), " in \"", placement, "\""})};
            }
        }
    }
    if (white_kings != 1 || black_kings != 1) {
        return ChessError{concat({"invalid FEN: \"", placement, "\" does not hold exactly one king per side"})};
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> fen_count(std::string_view field)
{
    // At most four digits are accepted, so the value stays at or below 9999 and cannot overflow.
    // Signs, blanks and an empty field give no value.
    if (field.empty() || field.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

int fen_move_number(std::string_view text)
{
    const std::vector<std::string_view> fields = split_fields(text);
    // The sixth field (index 5) is the full-move number. A missing or unreadable one counts as
    // move 1.
    const std::optional<int> number = fields.size() > 5 ? fen_count(fields[5]) : std::nullopt;
    return number.value_or(1);
}

int full_move_number(const Position& pos)
{
    const int k = pos.level_ply;
    // White to move, or a position that counts no ply yet (read from a FEN
    // text): the plies before it decide the number.
    if (pos.white_to_move || k <= 0) return k / 2 + 1;
    // Black to move: the counter is odd when it counts the ply just played
    // (after a move entered or a ply restored), even when it already counts
    // Black's next move (a set-up start position, the position after a
    // replay step). Both lie in the same full move.
    return (k + 1) / 2;
}

std::string fen_of(const Position& pos)
{
    std::string fen;
    for (int r = last_square_index; r >= first_square_index; --r) {
        int run = 0;
        for (int f = first_square_index; f <= last_square_index; ++f) {
            const std::uint8_t c = pos.at(r, f);
            if (c == empty_cell) {
                ++run;
                continue;
            }
            if (run > 0) {
                fen += std::to_string(run);
                run = 0;
            }
            // Empty cells build up a run that is written as one digit before the next piece or at
            // the row's end.
            if (const std::optional<char> letter = piece_letter_from_code(c)) fen += *letter;
        }
        if (run > 0) fen += std::to_string(run);
        if (r != first_square_index) fen += '/';
    }
    fen += pos.white_to_move ? " w" : " b";
    fen += ' ';
    const std::size_t castling_start = fen.size();
    if (pos.white_castle_short) fen += 'K';
    if (pos.white_castle_long) fen += 'Q';
    if (pos.black_castle_short) fen += 'k';
    if (pos.black_castle_long) fen += 'q';
    if (fen.size() == castling_start) fen += '-';
    // The en-passant target lies behind the pawn that just moved: rank 6 when White is to move,
    // rank 3 when Black is.
    if (pos.ep_file >= first_square_index && pos.ep_file <= last_square_index) {
        fen += ' ';
        fen += static_cast<char>(pos.ep_file + 94);
        fen += pos.white_to_move ? '6' : '3';
    } else {
        fen += " -";
    }
    fen += ' ';
    fen += std::to_string(pos.halfmove_clock);
    fen += ' ';
    fen += std::to_string(full_move_number(pos));
    return fen;
}

void make_fen(GameState& g)
{
    g.current_fen = fen_of(g.level());
}

ChessStatus read_fen(GameState& g, std::string_view text)
{
    // Trailing blanks and line ends are dropped so that they do not become extra empty fields and
    // break the six-field limit.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    const std::vector<std::string_view> fields = split_fields(text);
    if (fields.size() > max_fen_fields) {
        return ChessError{concat({"invalid FEN: \"", text, "\" has more than six fields"})};
    }
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };

    // The placement is built and checked on a scratch position first. An invalid text returns
    // before any part of g changes.
    Position pos;
    clear_with_border(pos);
    if (ChessStatus err = read_placement(field(0), pos)) return err;

    // The position is valid: set up level 0 from it.
    g.board_level = 0;
    // Only the placement field is kept here, not the full FEN text.
    g.current_fen = std::string(field(0));
    for (Position& level : g.board) level.cells.fill(empty_cell);
    Position& level0 = g.board[0];
    level0.cells = pos.cells;
    // Only an exact "w" gives White to move. A missing or other side field means Black.
    level0.white_to_move = field(1) == "w";
    const std::string_view castling = field(2);
    // Castling letters count wherever they stand in the field, and "-" sets none.
    level0.white_castle_long = castling.find('Q') != std::string_view::npos;
    level0.white_castle_short = castling.find('K') != std::string_view::npos;
    level0.black_castle_long = castling.find('q') != std::string_view::npos;
    level0.black_castle_short = castling.find('k') != std::string_view::npos;
    level0.ep_file = 0;
    const std::string_view ep = field(3);
    if (!ep.empty() && ep[0] >= 'a' && ep[0] <= 'h') level0.ep_file = ep[0] - 'a' + first_square_index;
    // ep_file 0 stands for no en-passant file. Only a file letter a–h opens a capture. The rank
    // digit is not read.
    level0.ep_capture_open = level0.ep_file != 0;
    // The ply counter starts at 0 whatever the FEN's move number is. fen_move_number reads that
    // number separately.
    level0.level_ply = 0;
    level0.halfmove_clock = fen_count(field(4)).value_or(0);
    level0.white_ep_marker = 0;
    level0.black_ep_marker = 0;
    return std::nullopt;
}

}  // namespace korvane::chess
