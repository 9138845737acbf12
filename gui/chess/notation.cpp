/*
 * Turns moves between the long from-to text (such as "Ng1-f3" or "e4xd5") and the short or
 * figurine text shown to the user, and builds the long text from store coordinates. count_rivals
 * finds other own pieces of the same kind that reach the same target. Its count and line feed
 * to_short_notation_disambiguated, which keeps the file, the rank or the whole from-square.
 * Coordinates are store indices: the file letter minus 94 and the rank digit plus 2 give the
 * square, so 'a' and '1' both map to 3.
 */
#include "chess/notation.h"

#include "chess/board.h"
#include "chess/board_scan.h"
#include "chess/board_steps.h"

#include <bit>
#include <cstdint>

namespace korvane::chess {

namespace {

bool is_minor_or_major_letter(char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q'; }

bool is_piece_letter(char c) { return is_minor_or_major_letter(c) || c == 'K'; }

// Text from the 1-based character position pos on ("" past the end).
std::string_view from_char(std::string_view s, std::size_t pos)
{
    // A pos of 0 wraps pos - 1 to the largest size_t, so it also gives "". Example:
    // from_char("Ng1-f3", 5) is "f3".
    return pos - 1 < s.size() ? s.substr(pos - 1) : std::string_view();
}

constexpr Step rival_knight_jumps[8] = {{-2, -1}, {-2, 1}, {2, -1}, {2, 1}, {-1, -2}, {1, -2}, {-1, 2}, {1, 2}};

// Store indices include the border rings; playing squares lie within
// first_square_index..last_square_index.
bool in_store(int i) { return i >= 1 && i <= board_width; }

// Empty and border cells are not told apart here, so callers test for them first.
bool other_colour(std::uint8_t c, bool white) { return white ? is_black_piece(c) : !is_black_piece(c); }

// True when a sliding piece on (r, f) reaches (tr, tf) along one of rays.
bool ray_reaches(const Position& pos, int r, int f, int tr, int tf, bool white, const Step* rays, int ray_count)
{
    for (int d = 0; d < ray_count; ++d) {
        for (int k = 1; k <= 7; ++k) {
            const int cr = r + k * rays[d].rank;
            const int cf = f + k * rays[d].file;
            // Leaving the store ends the ray before pos.at is read.
            if (!in_store(cr) || !in_store(cf)) break;
            const std::uint8_t c = pos.at(cr, cf);
            if (c == border_cell) break;
            // The first piece met blocks the ray: it counts only when it stands on the target and
            // belongs to the other side.
            if (c != empty_cell) {
                if (cr == tr && cf == tf && other_colour(c, white)) return true;
                break;
            }
            if (cr == tr && cf == tf) return true;
        }
    }
    return false;
}

// True when the piece of kind letter on the playing square (r, f) reaches
// the playing square (tr, tf): a knight's jump, or a ray of its piece whose
// cells between are empty, onto an empty square or one of the other side.
// The same answer as the ray walks of ray_reaches.
bool reaches_target(const Position& pos, char letter, int r, int f, int tr, int tf, bool white)
{
    const int dr = tr - r;
    const int df = tf - f;
    if (letter == 'N') {
        // Only the eight jumps give a squared distance of 5 (1 + 4).
        if (dr * dr + df * df != 5) return false;
    } else {
        const bool straight = dr == 0 || df == 0;
        const bool diagonal = dr == df || dr == -df;
        // A zero step, or a direction the piece cannot move in, rules the square out; a queen
        // takes both kinds of line.
        if ((dr == 0 && df == 0) || !(letter == 'B' ? diagonal : letter == 'R' ? straight : diagonal || straight)) {
            return false;
        }
        // The steps are -1, 0 or 1, so from (3,3) to (6,6) the walk tests only (4,4) and (5,5).
        const int sr = (dr > 0) - (dr < 0);
        const int sf = (df > 0) - (df < 0);
        for (int cr = r + sr, cf = f + sf; cr != tr || cf != tf; cr += sr, cf += sf) {
            if (pos.at(cr, cf) != empty_cell) return false;
        }
    }
    const std::uint8_t c = pos.at(tr, tf);
    return c != border_cell && (c == empty_cell || other_colour(c, white));
}

// Pawns and any other type give "", which coordinate_move_to_san reads as a pawn move.
std::string letter_text(std::uint8_t code)
{
    switch (piece_type(code)) {
    case king_type: return "K";
    case queen_type: return "Q";
    case rook_type: return "R";
    case bishop_type: return "B";
    case knight_type: return "N";
    default: return "";
    }
}

}  // namespace

// Examples: "Ng1-f3" gives "Nf3", "Ng1xf3" gives "Nxf3", "e4xd5" gives "exd5" and "e2-e4" gives
// "e4". Texts of two characters or fewer come back unchanged.
std::string to_short_notation(std::string_view move)
{
    // Castling is its own short form, also as the figurines write it ("0-0"),
    // so that a castling shown in two steps (king, then rook) keeps its text.
    if (move.empty() || move == "--" || move == "O-O" || move == "O-O-O" || move == "0-0" ||
        move == "0-0-0") {
        return std::string(move);
    }
    if (is_piece_letter(move[0])) {
        std::string out(1, move[0]);
        // Index 3 holds the separator after the letter and from-square: a capture keeps its "x",
        // while a plain move drops the "-".
        out += (move.size() >= 4 && move[3] == 'x') ? from_char(move, 4) : from_char(move, 5);
        return out;
    }
    // A pawn capture keeps its from-file.
    if (move.size() >= 3 && move[2] == 'x') {
        std::string out(1, move[0]);
        out += from_char(move, 3);
        return out;
    }
    // Other pawn moves keep the to-square and any suffix, such as "=Q" in "e7-e8=Q".
    if (move.size() > 2) return std::string(from_char(move, 4));
    return std::string(move);
}

Rivals count_rivals(std::string_view move, const Position& pos, bool white)
{
    Rivals result;
    // Only knights, bishops, rooks and queens in a long text of at least six characters are
    // checked; kings and pawns get the empty result.
    if (move == "--" || move.size() < 6 || !is_minor_or_major_letter(move[0])) return result;
    // 'a' (97) minus 94 gives 3, and '1' plus 2 gives 3, matching the store's indices.
    const int ff = move[1] - 94;
    const int fr = move[2] - '0' + 2;
    const int tf = move[4] - 94;
    const int tr = move[5] - '0' + 2;
    // Coordinates outside the store give the empty result instead of reads off the board.
    if (!in_store(ff) || !in_store(fr) || !in_store(tf) || !in_store(tr)) return result;

    std::uint8_t kind = 0;
    switch (move[0]) {
    case 'N': kind = white ? white_knight : black_knight; break;
    case 'B': kind = white ? white_bishop : black_bishop; break;
    case 'R': kind = white ? white_rook : black_rook; break;
    default: kind = white ? white_queen : black_queen; break;
    }
    // A rival on (r, f) that reaches the target: the last one found decides
    // the line that tells the two apart.
    const auto note_rival = [&](int r, int f) {
        result.found = true;
        ++result.rival_count;
        if (move[0] == 'R') {
            if (tr == fr) {
                result.rival_line = 1;
            } else if (tf == ff) {
                result.rival_line = 2;
            }
        } else if (r == fr) {
            result.rival_line = 1;
        } else if (f == ff) {
            result.rival_line = 2;
        }
    };
    const auto playing = [](int i) { return i >= first_square_index && i <= last_square_index; };
    if (playing(ff) && playing(fr) && playing(tf) && playing(tr)) {
        // The pieces of the kind are found at once, in the order of the
        // scan below (files a..h, within a file ranks 1..8), and each is
        // tested on the line from it to the target alone.
        std::uint64_t rivals = board_scan::squares_holding(pos.cells.data(), kind) &
                               ~(std::uint64_t{1} << ((ff - first_square_index) * 8 + fr - first_square_index));
        for (; rivals != 0; rivals &= rivals - 1) {
            // Lowest bit first: s = 10 is rank 2 and file 1 counted from the first playing square,
            // the same order in which the nested scan below meets the pieces.
            const int s = std::countr_zero(rivals);
            const int r = s % 8 + first_square_index;
            const int f = s / 8 + first_square_index;
            if (!reaches_target(pos, move[0], r, f, tr, tf, white)) continue;
            note_rival(r, f);
        }
        return result;
    }
    // Coordinates on the border rings fall outside the square sets, so the cells are scanned
    // directly.
    for (int f = first_square_index; f <= last_square_index; ++f) {
        for (int r = first_square_index; r <= last_square_index; ++r) {
            if (pos.at(r, f) != kind || (r == fr && f == ff)) continue;
            bool reaches = false;
            if (move[0] == 'N') {
                for (const Step s : rival_knight_jumps) {
                    const int cr = r + s.rank;
                    const int cf = f + s.file;
                    if (cr != tr || cf != tf) continue;
                    const std::uint8_t c = pos.at(cr, cf);
                    // This is the same landing test as in reaches_target: the cell must be empty
                    // or hold a piece of the other side.
                    if (c != border_cell && (c == empty_cell || other_colour(c, white))) reaches = true;
                }
            } else {
                const bool diagonal = move[0] == 'B' || move[0] == 'Q';
                const bool straight = move[0] == 'R' || move[0] == 'Q';
                reaches = (diagonal && ray_reaches(pos, r, f, tr, tf, white, diagonal_rays, 4)) ||
                          (straight && ray_reaches(pos, r, f, tr, tf, white, straight_rays, 4));
            }
            if (!reaches) continue;
            note_rival(r, f);
        }
    }
    return result;
}

std::string to_short_notation_disambiguated(std::string_view move, int rival_count, int rival_line)
{
    if (move.empty() || move == "--" || move.size() < 3) return std::string(move);
    const bool capture = move.find('x') != std::string_view::npos;
    if (rival_count >= 2) {
        if (capture) return std::string(move);
        return std::string(move.substr(0, 3)) + std::string(from_char(move, 5));
    }
    if (rival_line == 0 || rival_line == 1) {
        return std::string(move.substr(0, 2)) + std::string(from_char(move, capture ? 4 : 5));
    }
    if (rival_line == 2) {
        std::string out(1, move[0]);
        out += move[2];
        out += from_char(move, capture ? 4 : 5);
        return out;
    }
    // Any other line value leaves the long text as it is.
    return std::string(move);
}

std::string shown_move(std::string_view move, bool use_figurines)
{
    return to_figurine(to_short_notation(move), use_figurines);
}

// Only upper-case piece letters and 'O' change, so file letters and "x" pass through, and 'F'
// expands to two figurines. The reserve is only a size hint, and the result still grows as needed.
std::string to_figurine(std::string_view text, bool use_figurines)
{
    if (!use_figurines || text.empty() || text == "--") return std::string(text);
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
        case 'O': out += '0'; break;
        case 'K': out += figurine_king; break;
        case 'Q': out += figurine_queen; break;
        case 'R': out += figurine_rook; break;
        case 'B': out += figurine_bishop; break;
        case 'N': out += figurine_knight; break;
        case 'F':
            out += figurine_knight;
            out += figurine_bishop;
            break;
        case 'P': out += figurine_pawn; break;
        default: out += c; break;
        }
    }
    return out;
}

// Builds the long text, such as "Ng1-f3", "Ng1xf3", "O-O" or "e5xd6e.p.". It returns "" when a
// square lies outside the store, the target is a border cell, or the target holds a piece of the
// side to move.
std::string coordinate_move_to_san(GameState& g, int fr, int ff, int tr, int tf, std::string_view promo)
{
    if (!in_store(fr) || !in_store(ff) || !in_store(tr) || !in_store(tf)) return "";
    const Position& pos = g.level();
    const std::uint8_t piece = pos.at(fr, ff);
    // An empty from-cell keeps the letter stored on g by an earlier call, so the text still names
    // the piece.
    if (piece != empty_cell) g.drag_piece_letter = letter_text(piece);
    const std::string& letter = g.drag_piece_letter;
    const std::uint8_t target = pos.at(tr, tf);
    if (target == border_cell) return "";

    std::string result;
    if (target != empty_cell) {
        // With White to move only a black target is a capture, and with Black to move only a white
        // one.
        if (is_black_piece(target) != pos.white_to_move) return "";
        result = concat({letter, square_name(fr, ff), "x", square_name(tr, tf)});
    } else {
        result = concat({letter, square_name(fr, ff), "-", square_name(tr, tf)});
        // A king's two-file step from its home square becomes castling; this is matched on the
        // text alone.
        if (result == "Ke1-g1" || result == "Ke8-g8") result = "O-O";
        if (result == "Ke1-c1" || result == "Ke8-c8") result = "O-O-O";
        if (letter.empty()) {
            // Store rank 7 is the fifth rank (digit plus 2) and 6 the fourth. The pawn must step
            // one rank forward onto the en-passant file beside it.
            const bool pawn_on_ep_rank = (pos.white_to_move && fr == 7) || (!pos.white_to_move && fr == 6);
            const int landing_rank = fr + (is_black_piece(piece) ? -1 : 1);
            if (pawn_on_ep_rank && (pos.ep_file == ff - 1 || pos.ep_file == ff + 1) && tf == pos.ep_file &&
                tr == landing_rank) {
                result = concat({square_name(fr, ff), "x", square_name(tr, tf), "e.p."});
            }
        }
    }
    // Store rank 9 is the seventh rank and 4 the second, so promo is appended only to a pawn move
    // off those ranks, as in "e7-e8=Q".
    if (letter.empty() && !promo.empty() &&
        ((piece == white_pawn && fr == 9 && pos.white_to_move) ||
         (piece == black_pawn && fr == 4 && !pos.white_to_move))) {
        result += "=";
        result += promo;
    }
    return result;
}

}  // namespace korvane::chess
