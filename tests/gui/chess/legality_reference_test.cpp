// The legality test, the attack and check tests, rival counting and move
// making against plain reference versions written here the simple way (a
// copy of the position, the move played on it, every cell looked at by its
// rank and file): on random games from several positions, for both sides,
// every move-list entry and texts derived from it, legal or not.
#include "test_support.h"

#include "chess/board_steps.h"
#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/notation.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korvane::chess {
namespace {

namespace reference {

// Cells 1 to board_width are inside the stored array; knight jumps reach two cells out, so they
// are checked against this before the cell is read.
bool in_store(int i) { return i >= 1 && i <= board_width; }

bool is_piece_letter(char c) { return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }

bool on_playing_area(int i) { return i >= first_square_index && i <= last_square_index; }

// A non-digit gives 0 rather than failing; text_squares leaves that case to the playing-area
// check.
int digit_value(char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; }

// The first cell along a ray that is not empty (the border included), at
// most seven cells away, as the attack test reads it.
std::uint8_t first_on_ray(const Position& pos, int r, int f, Step s)
{
    // When all seven cells are empty, the cell returned at the seventh step is itself empty.
    int k = 1;
    while (k < 7 && pos.at(r + k * s.rank, f + k * s.file) == empty_cell) ++k;
    return pos.at(r + k * s.rank, f + k * s.file);
}

bool square_attacked(const Position& pos, int r, int f, bool by_white)
{
    const std::uint8_t pawn = by_white ? white_pawn : black_pawn;
    // A pawn attacks forward, so a White attacker stands one rank below the square and a Black one
    // stands one rank above it.
    const int pawn_rank = by_white ? r - 1 : r + 1;
    if (pos.at(pawn_rank, f - 1) == pawn || pos.at(pawn_rank, f + 1) == pawn) return true;
    for (const Step s : knight_jumps) {
        if (in_store(r + s.rank) && in_store(f + s.file) &&
            pos.at(r + s.rank, f + s.file) == (by_white ? white_knight : black_knight)) {
            return true;
        }
    }
    for (const Step s : king_steps) {
        if (pos.at(r + s.rank, f + s.file) == (by_white ? white_king : black_king)) return true;
    }
    for (const Step s : diagonal_rays) {
        const std::uint8_t c = first_on_ray(pos, r, f, s);
        if (c == (by_white ? white_bishop : black_bishop) || c == (by_white ? white_queen : black_queen)) return true;
    }
    for (const Step s : straight_rays) {
        const std::uint8_t c = first_on_ray(pos, r, f, s);
        if (c == (by_white ? white_rook : black_rook) || c == (by_white ? white_queen : black_queen)) return true;
    }
    return false;
}

// Every playing cell is scanned, so with two kings of that colour an attack on either one counts,
// and with no king the answer is false.
bool king_attacked(const Position& pos, bool white)
{
    for (int r = first_square_index; r <= last_square_index; ++r) {
        for (int f = first_square_index; f <= last_square_index; ++f) {
            if (pos.at(r, f) == (white ? white_king : black_king) && reference::square_attacked(pos, r, f, !white)) {
                return true;
            }
        }
    }
    return false;
}

// An unknown letter gives back unchanged, which move_pieces passes as the target cell, so that
// cell keeps what it held.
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

// The squares of a plain move's text (piece letter dropped): the text from
// its from-square on, and the rank and file cells of both squares; nothing
// when they cannot be read.
struct TextSquares {
    std::string_view m;
    int fr, ff, tr, tf;
};

// Example "e2-e4": m is the whole text, fr is 2 + 2 = 4, ff is 'e' - 94 = 7, tr is 6 and tf is 7.
// The separator at m[2] is never read, and callers must rule out the empty text because move[0] is
// read.
std::optional<TextSquares> text_squares(std::string_view move)
{
    const std::string_view m = is_piece_letter(move[0]) ? move.substr(1) : move;
    if (m.size() < 5) return std::nullopt;
    const TextSquares t{m, digit_value(m[1]) + 2, m[0] - 94, digit_value(m[4]) + 2, m[3] - 94};
    if (!on_playing_area(t.fr) || !on_playing_area(t.ff) || !on_playing_area(t.tr) || !on_playing_area(t.tf)) {
        return std::nullopt;
    }
    return t;
}

void castle(Position& pos, bool king_side, bool white)
{
    // The home rank index is 3 for White and 10 for Black. The king goes from file 7 to 9 or 5,
    // and the rook goes from corner 10 or 3 to 8 or 6, with nothing checked first.
    const int home = white ? 3 : 10;
    pos.at(home, king_side ? 9 : 5) = white ? white_king : black_king;
    pos.at(home, king_side ? 8 : 6) = white ? white_rook : black_rook;
    pos.at(home, 7) = empty_cell;
    pos.at(home, king_side ? 10 : 3) = empty_cell;
}

// Moves the pieces; false when the squares cannot be read.
bool move_pieces(Position& pos, std::string_view move, bool white)
{
    if (move.empty() || move == "*****") return true;
    if (move == "O-O" || move == "O-O-O") {
        castle(pos, move == "O-O", white);
        return true;
    }
    const std::optional<TextSquares> read = text_squares(move);
    if (!read) return false;
    const auto [m, fr, ff, tr, tf] = *read;
    std::uint8_t& from = pos.at(fr, ff);
    std::uint8_t& to = pos.at(tr, tf);
    // Text length picks the kind of move: 5 is a plain move, 7 is a promotion such as "e7-e8=Q",
    // and any other length is an en passant capture that also clears the pawn one rank behind the
    // target.
    if (m.size() == 5) {
        to = from;
    } else if (m.size() == 7) {
        to = promotion_code(m[6], white, to);
    } else {
        to = from;
        pos.at(white ? tr - 1 : tr + 1, tf) = empty_cell;
    }
    from = empty_cell;
    return true;
}

// Castling is legal only with the right kept, the king on file 7, the rook in the corner, the
// cells between empty (8 to 9, or 4 to 6), and none of the king's square, the crossed square or
// the target attacked.
bool castling_is_legal(const Position& pos, bool king_side, bool white)
{
    const int home = white ? 3 : 10;
    const bool right = white ? (king_side ? pos.white_castle_short : pos.white_castle_long)
                             : (king_side ? pos.black_castle_short : pos.black_castle_long);
    if (!right || pos.at(home, 7) != (white ? white_king : black_king)) return false;
    if (pos.at(home, king_side ? 10 : 3) != (white ? white_rook : black_rook)) return false;
    for (int f = king_side ? 8 : 4; f <= (king_side ? 9 : 6); ++f) {
        if (pos.at(home, f) != empty_cell) return false;
    }
    for (int k = 0; k <= 2; ++k) {
        if (reference::square_attacked(pos, home, 7 + k * (king_side ? 1 : -1), !white)) return false;
    }
    return true;
}

// The null move, the empty text and "*****" are never legal. Plain pawn texts whose length is
// neither 5 nor 7 go through the en passant checks. After that, every text is judged only by
// playing it on a copy and asking whether a king of the mover's colour is attacked there.
bool is_legal_move(const Position& pos, std::string_view move, bool white)
{
    if (move.empty() || move == "--" || move == "*****") return false;
    if (move == "O-O" || move == "O-O-O") return castling_is_legal(pos, move == "O-O", white);
    const bool has_letter = is_piece_letter(move[0]);
    const std::string_view m = has_letter ? move.substr(1) : move;
    if (!has_letter && m.size() != 5 && m.size() != 7) {
        // En passant: right after the double step, pawns where they belong.
        if (!pos.ep_capture_open || m.size() < 5) return false;
        const int ff = m[0] - 94;
        const int fr = m[1] - '0' + 2;
        const int tf = m[3] - 94;
        const int tr = m[4] - '0' + 2;
        // The capture must start from rank index 7 for White (the fifth rank) or 6 for Black, come
        // from a neighbouring file onto ep_file, and go one rank forward.
        if (fr != (white ? 7 : 6) || tf != pos.ep_file || (ff != tf - 1 && ff != tf + 1)) return false;
        if (tr != fr + (white ? 1 : -1)) return false;
        if (pos.at(fr, ff) != (white ? white_pawn : black_pawn)) return false;
        if (pos.at(fr, tf) != (white ? black_pawn : white_pawn)) return false;
        if (pos.at(tr, tf) != empty_cell) return false;
    }
    Position after = pos;
    if (!move_pieces(after, move, white)) return false;
    return !king_attacked(after, white);
}

// Rights follow the corner square, not the piece on it, so both a rook leaving the corner and any
// piece landing there clear the right.
void clear_corner_right(Position& pos, int r, int f)
{
    if (r == 3 && f == 3) pos.white_castle_long = false;
    if (r == 3 && f == 10) pos.white_castle_short = false;
    if (r == 10 && f == 3) pos.black_castle_long = false;
    if (r == 10 && f == 10) pos.black_castle_short = false;
}

// make_move on a position: false for a text whose squares cannot be read.
bool make_move(Position& pos, std::string_view move)
{
    const bool white = pos.white_to_move;
    // The null move only closes the capture and keeps ep_file. Castling does the same and also
    // drops both rights of the mover.
    if (move == "--") {
        pos.ep_capture_open = false;
        return true;
    }
    if (move.empty() || move == "*****") return true;
    if (move == "O-O" || move == "O-O-O") {
        castle(pos, move == "O-O", white);
        (white ? pos.white_castle_short : pos.black_castle_short) = false;
        (white ? pos.white_castle_long : pos.black_castle_long) = false;
        pos.ep_capture_open = false;
        return true;
    }
    // The squares are read before any right or en passant field changes, so an unreadable text
    // leaves pos as it was.
    const std::optional<TextSquares> read = text_squares(move);
    if (!read) return false;
    const auto [m, fr, ff, tr, tf] = *read;
    if (move[0] == 'K') {
        (white ? pos.white_castle_short : pos.black_castle_short) = false;
        (white ? pos.white_castle_long : pos.black_castle_long) = false;
    }
    if (move[0] == 'R') clear_corner_right(pos, fr, ff);
    clear_corner_right(pos, tr, tf);
    if (m.size() == 5) {
        const std::uint8_t piece = pos.at(fr, ff);
        // Example e2-e4: going from fr 4 to tr 6 sets ep_file to 7 and opens the capture; any
        // other five-character move sets both back.
        const bool double_step = (piece == white_pawn && white && fr == 4 && tr == 6) ||
                                 (piece == black_pawn && !white && fr == 9 && tr == 7);
        pos.ep_file = double_step ? ff : 0;
        pos.ep_capture_open = double_step;
        // A White pawn that goes from rank index 6 to 7, starts on file 3 or 4 and lands on file 3
        // sets white_ep_marker, as a4-a5 and b4xa5 do; the Black case mirrors it.
        if (piece == white_pawn && white && fr == 6 && tr == 7 && (ff == 3 || ff == 4) && tf == 3) {
            pos.white_ep_marker = 1;
        } else if (piece == black_pawn && !white && fr == 7 && tr == 6 && (ff == 3 || ff == 4) && tf == 3) {
            pos.black_ep_marker = 1;
        }
    } else {
        pos.ep_file = 0;
        pos.ep_capture_open = false;
    }
    return move_pieces(pos, move, white);
}

// A cell that is not black counts as white here, so callers rule out empty and border cells before
// asking.
bool other_colour(std::uint8_t c, bool white) { return white ? is_black_piece(c) : !is_black_piece(c); }

// Each of the four directions is walked up to seven cells. The target counts as reached when it is
// empty or holds the other colour, and any piece before it blocks that ray.
bool ray_reaches(const Position& pos, int r, int f, int tr, int tf, bool white, const Step* rays)
{
    for (int d = 0; d < 4; ++d) {
        for (int k = 1; k <= 7; ++k) {
            const int cr = r + k * rays[d].rank;
            const int cf = f + k * rays[d].file;
            if (!in_store(cr) || !in_store(cf) || pos.at(cr, cf) == border_cell) break;
            if (cr == tr && cf == tf) return pos.at(cr, cf) == empty_cell || other_colour(pos.at(cr, cf), white);
            if (pos.at(cr, cf) != empty_cell) break;
        }
    }
    return false;
}

// Only N, B, R and Q texts of six or more characters are counted. Every other piece of the mover's
// kind on a playing cell, apart from the one on the from-square, counts when it reaches the
// target.
Rivals count_rivals(std::string_view move, const Position& pos, bool white)
{
    Rivals result;
    if (move.size() < 6 || (move[0] != 'N' && move[0] != 'B' && move[0] != 'R' && move[0] != 'Q')) return result;
    const int ff = move[1] - 94;
    const int fr = move[2] - '0' + 2;
    const int tf = move[4] - 94;
    const int tr = move[5] - '0' + 2;
    if (!in_store(ff) || !in_store(fr) || !in_store(tf) || !in_store(tr)) return result;
    const std::uint8_t kind = move[0] == 'N'   ? (white ? white_knight : black_knight)
                              : move[0] == 'B' ? (white ? white_bishop : black_bishop)
                              : move[0] == 'R' ? (white ? white_rook : black_rook)
                                               : (white ? white_queen : black_queen);
    for (int f = first_square_index; f <= last_square_index; ++f) {
        for (int r = first_square_index; r <= last_square_index; ++r) {
            if (pos.at(r, f) != kind || (r == fr && f == ff)) continue;
            bool reaches = false;
            if (move[0] == 'N') {
                const int dr = tr - r;
                const int df = tf - f;
                // dr² + df² equals 5 only for a jump of one and two cells, which is the knight's
                // move.
                reaches = dr * dr + df * df == 5 && pos.at(tr, tf) != border_cell &&
                          (pos.at(tr, tf) == empty_cell || other_colour(pos.at(tr, tf), white));
            } else {
                // A queen is neither R nor B, so it tries both ray sets.
                reaches = ((move[0] != 'R') && ray_reaches(pos, r, f, tr, tf, white, diagonal_rays)) ||
                          ((move[0] != 'B') && ray_reaches(pos, r, f, tr, tf, white, straight_rays));
            }
            if (!reaches) continue;
            result.found = true;
            ++result.rival_count;
            const bool rook = move[0] == 'R';
            // For rooks the line compares the move's own to-square with its from-square; for the
            // other pieces it compares the rival's square with the from-square. A later rival
            // overwrites an earlier value, and when neither matches the value is kept.
            if (rook ? tr == fr : r == fr) {
                result.rival_line = 1;
            } else if (rook ? tf == ff : f == ff) {
                result.rival_line = 2;
            }
        }
    }
    return result;
}

}  // namespace reference

// Texts made from a move-list entry: other piece letters, other squares,
// other promotion letters, cut and lengthened texts.
std::vector<std::string> derived_texts(std::string_view entry, std::mt19937& random)
{
    std::vector<std::string> out;
    const std::string e(entry);
    if (e.size() < 5) return out;
    // The letter variants include "P", which is_piece_letter does not treat as a piece letter.
    for (const char* letter : {"", "K", "R", "N", "P"}) {
        const bool has_letter = reference::is_piece_letter(e[0]);
        out.push_back(letter + e.substr(has_letter ? 1 : 0));
    }
    std::string moved = e;
    const std::size_t at = reference::is_piece_letter(e[0]) ? 1 : 0;
    moved[at + 3] = static_cast<char>('a' + random() % 9);  // "i" is off the board
    // Ranks 0 and 9 are off the board too.
    moved[at + 4] = static_cast<char>('0' + random() % 10);
    out.push_back(moved);
    moved = e;
    moved[at] = static_cast<char>('a' + random() % 8);
    moved[at + 1] = static_cast<char>('1' + random() % 8);
    out.push_back(moved);
    // The suffixes go after the squares, so a plain entry becomes a seven-character promotion text
    // or a nine-character en passant text.
    out.push_back(e.substr(0, at + 5) + "=Q");
    out.push_back(e.substr(0, at + 5) + "=K");
    out.push_back(e.substr(0, at + 5) + "=x");
    out.push_back(e.substr(0, at + 5) + "e.p.");
    // Four characters after the letter are too few to read as squares.
    out.push_back(e.substr(0, at + 4));
    out.push_back(e.substr(0, at + 3) + e.substr(at, 2));  // to its own square
    return out;
}

// Every text checked on pos for both sides.
void expect_same_results(const Position& pos, const std::vector<std::string>& texts, const std::string& where)
{
    for (const bool white : {true, false}) {
        for (const std::string& t : texts) {
            ASSERT_EQ(is_legal_move(pos, t, white), reference::is_legal_move(pos, t, white))
                << where << " " << (white ? "White " : "Black ") << t;
            const Rivals rivals = count_rivals(t, pos, white);
            const Rivals expected = reference::count_rivals(t, pos, white);
            ASSERT_TRUE(rivals.found == expected.found && rivals.rival_count == expected.rival_count &&
                        rivals.rival_line == expected.rival_line)
                << where << " " << t;
            // make_move returns a value only on error, so readable means it returned none. The
            // copy gets its side set to white so that make_move plays for that side.
            Position made = pos;
            made.white_to_move = white;
            Position expected_made = made;
            const bool readable = !make_move(made, t).has_value();
            ASSERT_EQ(readable, reference::make_move(expected_made, t)) << where << " " << t;
            if (readable) {
                // The plain version keeps no half-move clock.
                expected_made.halfmove_clock = made.halfmove_clock;
                ASSERT_TRUE(made == expected_made) << where << " " << t;
            }
        }
        // gives_check for a side is compared with the opposing king being attacked.
        ASSERT_EQ(gives_check(pos, white), reference::king_attacked(pos, !white)) << where;
        // No legal reply for the side not to move.
        Position replying = pos;
        replying.white_to_move = !white;
        // The replies are generated for white, while replying marks the other side to move.
        MoveList replies;
        (void)generate_moves(replying, -1, white, replies);
        bool any_legal = false;
        for (int i = 1; i <= replies.count(); ++i) {
            any_legal = any_legal || reference::is_legal_move(pos, replies[i], white);
        }
        ASSERT_EQ(no_legal_reply(replying), !any_legal) << where;
        // square_attacked is compared on every playing cell for this attacker.
        for (int r = first_square_index; r <= last_square_index; ++r) {
            for (int f = first_square_index; f <= last_square_index; ++f) {
                ASSERT_EQ(square_attacked(pos, r, f, white), reference::square_attacked(pos, r, f, white))
                    << where << " " << r << " " << f;
            }
        }
    }
}

// The sanitizer build plays shorter games.
#if defined(__SANITIZE_ADDRESS__)
constexpr int plies_per_game = 12;
#else
// Each game runs for at most this many plies and ends early when no reference-legal move is left.
constexpr int plies_per_game = 60;
#endif

TEST(LegalityReference, RandomGamesMatchThePlainVersions)
{
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 1",
        "4k3/8/8/2b5/8/4R3/3N4/r3K2q w - - 0 1",
        "3qk3/8/8/1B1b4/8/3Q4/2n1N3/R3K2R w KQ - 0 1",
    };
    // A fixed seed makes the games and the derived texts the same on every run.
    std::mt19937 random(1919);
    int positions = 0;
    for (const char* fen : fens) {
        auto g = test::game_from_fen(fen);
        Position pos = g->level();
        for (int ply = 0; ply < plies_per_game; ++ply) {
            MoveList list;
            (void)generate_moves(pos, -1, pos.white_to_move, list);
            MoveList other;
            (void)generate_moves(pos, -1, !pos.white_to_move, other);
            // Fixed texts cover the empty, null and "*****" cases, both castlings, a plain pawn
            // move, a king move to g1 and a two-character text.
            std::vector<std::string> texts = {"", "--", "*****", "O-O", "O-O-O", "e2-e4", "Ke1-g1", "a1"};
            for (const MoveList* l : {&list, &other}) {
                for (int i = 1; i <= l->count(); ++i) {
                    texts.emplace_back((*l)[i]);
                    for (std::string& t : derived_texts((*l)[i], random)) texts.push_back(std::move(t));
                }
            }
            const std::string where = std::string(fen) + " ply " + std::to_string(ply);
            expect_same_results(pos, texts, where);
            // ASSERTs in expect_same_results return only from that helper, so the test stops here
            // itself.
            if (HasFatalFailure()) return;
            // The same with a king more, and with none, for the side to move.
            Position odd = pos;
            // The extra king goes on a random playing cell, possibly over another piece. Then
            // every king of that colour, the new one included, is removed.
            const int r = static_cast<int>(random() % 8) + first_square_index;
            const int f = static_cast<int>(random() % 8) + first_square_index;
            odd.at(r, f) = pos.white_to_move ? white_king : black_king;
            expect_same_results(odd, texts, where + " extra king");
            for (std::uint8_t& c : odd.cells) {
                if (c == (pos.white_to_move ? white_king : black_king)) c = empty_cell;
            }
            expect_same_results(odd, texts, where + " no king");
            if (HasFatalFailure()) return;
            ++positions;
            // The next move is drawn from the entries the reference judges legal. make_move does
            // not pass the turn, so the side is flipped here.
            std::vector<std::string> legal;
            for (int i = 1; i <= list.count(); ++i) {
                if (reference::is_legal_move(pos, list[i], pos.white_to_move)) legal.emplace_back(list[i]);
            }
            if (legal.empty()) break;
            ASSERT_FALSE(make_move(pos, legal[random() % legal.size()]).has_value());
            pos.white_to_move = !pos.white_to_move;
        }
    }
    // With nine positions at 60 plies, this needs more than 360 of at most 540 checked positions.
    EXPECT_GT(positions, plies_per_game * 6);
}

}  // namespace
}  // namespace korvane::chess
