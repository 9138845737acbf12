/*
 * Checks the conversions between move texts: long text to short text, short text with the file or
 * rank that a rival piece makes necessary, figurine characters for display, and the long text
 * built from a from-square and a to-square. Most tests are tables of input and expected output.
 * short_text feeds count_rivals on a FEN position into one of the two short forms. The coordinate
 * tests also watch the piece letter the call leaves in the game's drag state.
 */
#include "test_support.h"

#include "chess/notation.h"

namespace korvane::chess {
namespace {

using test::cell;
using test::empty_game;
using test::game_from_fen;

// Short text drops the from-square but keeps a pawn capture's from-file (e4xd5 gives exd5).
// Castlings in letter or digit form, the null move, the empty string and an already short text all
// come back unchanged.
TEST(ShortNotation, Table)
{
    const struct {
        const char* lan;
        const char* san;
    } table[] = {{"Ng1-f3", "Nf3"},         {"Qd1xd7", "Qxd7"},   {"e2-e4", "e4"},     {"e4xd5", "exd5"},
                 {"e7xd8=Q", "exd8=Q"},     {"e5xd6e.p.", "exd6e.p."}, {"e7-e8=Q", "e8=Q"}, {"O-O", "O-O"},
                 {"O-O-O", "O-O-O"},        {"--", "--"},         {"", ""},            {"e4", "e4"},
                 {"Ke1-g1", "Kg1"},         {"Ra1xa8", "Rxa8"},   {"0-0", "0-0"},      {"0-0-0", "0-0-0"}};
    for (const auto& row : table) EXPECT_EQ(to_short_notation(row.lan), row.san) << row.lan;
}

struct RivalCase {
    const char* fen;
    const char* move;
    const char* expected;
};

// Short text of move on the position of fen, disambiguated as the callers do.
std::string short_text(const char* fen, const char* move)
{
    auto g = game_from_fen(fen);
    const Position& p = g->board[0];
    const Rivals r = count_rivals(move, p, p.white_to_move);
    // Only when count_rivals finds a rival do rival_count and rival_line choose the extra file or
    // rank. A lone piece or a pawn move takes the plain path.
    return r.found ? to_short_notation_disambiguated(move, r.rival_count, r.rival_line) : to_short_notation(move);
}

TEST(Disambiguation, Table)
{
    // Each row fixes whether the rival layout adds a file letter, a rank digit or both, for both
    // colours and for captures. A rival whose path is blocked (the pawn on a3) or that cannot
    // reach the square (the rook on d1 for h8) adds nothing. A pinned rook still counts (R1a2),
    // and two rival knights give both file and rank (Ng1f3).
    const RivalCase table[] = {
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nb1-d2", "Nbd2"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "Ra1-a3", "R1a3"},
        {"4k3/8/8/8/8/7R/8/R3K3 w - - 0 1", "Ra1-a3", "R1a3"},
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Ra1-d1", "Rad1"},
        {"4k3/8/8/8/8/Q7/8/Q3K3 w - - 0 1", "Qa1-c1", "Q1c1"},
        {"4k3/8/8/3Q4/8/8/8/3QK3 w - - 0 1", "Qd1-f3", "Q1f3"},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "Qd1-f3", "Qf3"},
        {"4k3/8/8/4N3/8/8/3N4/4K1N1 w - - 0 1", "Ng1-f3", "Ng1f3"},
        {"4k3/8/8/4N3/8/5p2/3N4/4K1N1 w - - 0 1", "Ng1xf3", "Ng1xf3"},
        {"4k3/8/8/8/8/5p2/3N4/4K1N1 w - - 0 1", "Ng1xf3", "Ngxf3"},
        {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "Ng1-e2", "Nge2"},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", "Nb1-d2", "Nd2"},
        {"4k3/8/8/R7/8/P7/8/R3K3 w - - 0 1", "Ra1-a2", "Ra2"},          // blocked rival
        {"4k3/8/8/8/8/8/4K3/R2b3R w - - 0 1", "Ra1xd1", "Raxd1"},
        {"1n2k3/8/5n2/8/8/8/8/4K3 b - - 0 1", "Nb8-d7", "Nbd7"},
        {"4k3/8/8/1b6/8/8/8/1b2K3 b - - 0 1", "Bb1-d3", "B1d3"},
        {"4k3/4r3/8/8/8/8/4R3/R3K3 w - - 0 1", "Ra1-a2", "R1a2"},  // pinned rival
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Rh1-f1", "Rhf1"},
        {"3rk3/8/8/8/8/8/8/3RK2R w - - 0 1", "Rh1-h8", "Rh8"},
    };
    for (const RivalCase& c : table) EXPECT_EQ(short_text(c.fen, c.move), c.expected) << c.fen << " " << c.move;
}

TEST(Disambiguation, PinnedRivalStillCounts)
{
    // The knight on e4 is pinned by the rook on e8 but still counts as a rival.
    EXPECT_EQ(short_text("4r1k1/8/8/8/4N3/8/8/4KN2 w - - 0 1", "Nf1-d2"), "Nfd2");
}

TEST(Disambiguation, Rules)
{
    EXPECT_FALSE(count_rivals("--", Position{}, true).found);
    EXPECT_FALSE(count_rivals("e2-e4", Position{}, true).found);
    EXPECT_EQ(to_short_notation_disambiguated("Ng1-f3", 2, 0), "Ng1f3");
    EXPECT_EQ(to_short_notation_disambiguated("Ng1xf3", 3, 0), "Ng1xf3");
    EXPECT_EQ(to_short_notation_disambiguated("Ng1xf3", 1, 1), "Ngxf3");
    EXPECT_EQ(to_short_notation_disambiguated("Ng1-f3", 1, 0), "Ngf3");
    EXPECT_EQ(to_short_notation_disambiguated("Ng1xf3", 1, 2), "N1xf3");
    EXPECT_EQ(to_short_notation_disambiguated("Ng1-f3", 1, 2), "N1f3");
    EXPECT_EQ(to_short_notation_disambiguated("Ng1-f3", 1, 5), "Ng1-f3");
    EXPECT_EQ(to_short_notation_disambiguated("--", 2, 0), "--");
}

// With figurines off the text passes unchanged. With them on, K, Q, N and P become figurine bytes,
// F becomes a knight followed by a bishop, castling letters become zeros, and pawn moves, the null
// move and the empty string stay as they are.
TEST(Figurine, Table)
{
    const std::string king(1, figurine_king);
    const std::string queen(1, figurine_queen);
    const std::string knight(1, figurine_knight);
    const std::string bishop(1, figurine_bishop);
    EXPECT_EQ(to_figurine("Qxd7+", false), "Qxd7+");
    EXPECT_EQ(to_figurine("O-O-O", true), "0-0-0");
    EXPECT_EQ(to_figurine("Qxd7+", true), concat({queen, "xd7+"}));
    EXPECT_EQ(to_figurine("Nf3", true), concat({knight, "f3"}));
    EXPECT_EQ(to_figurine("F3", true), concat({knight, bishop, "3"}));
    EXPECT_EQ(to_figurine("Kb1", true), concat({king, "b1"}));
    EXPECT_EQ(to_figurine("P0", true), concat({std::string(1, figurine_pawn), "0"}));
    EXPECT_EQ(to_figurine("exd6e.p.", true), "exd6e.p.");
    EXPECT_EQ(to_figurine("--", true), "--");
    EXPECT_EQ(to_figurine("", true), "");
    EXPECT_EQ(static_cast<unsigned char>(figurine_rook), 166);
}

// The move panel's form of a move; a castling passed through it a second
// time (its king's step and then its rook's pass it on) keeps its text.
TEST(Figurine, ShownMove)
{
    EXPECT_EQ(shown_move("Ng1-f3", true), concat({std::string(1, figurine_knight), "f3"}));
    EXPECT_EQ(shown_move("Ng1-f3", false), "Nf3");
    for (const bool figurines : {false, true}) {
        for (const char* castling : {"O-O", "O-O-O"}) {
            // With figurines on, O-O becomes 0-0, which to_short_notation passes unchanged (see
            // the ShortNotation table), so the second pass gets the same text back.
            const std::string once = shown_move(castling, figurines);
            EXPECT_EQ(once, to_figurine(castling, figurines));
            EXPECT_EQ(shown_move(once, figurines), once) << castling;
        }
    }
}

// An empty expected text means the move lands on the mover's own piece (the knight on f1). A
// king's two-square step becomes castling. A pawn step onto the e.p. file's square becomes an e.p.
// capture, while other diagonal steps stay plain. The promotion suffix appears only in rows where
// the pawn reaches its last rank with its own side to move.
TEST(CoordinateMove, Table)
{
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        const char* promo;
        const char* expected;
        const char* letter;
    } table[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", "", "O-O", "K"},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8", "c8", "", "O-O-O", "K"},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", "e1", "f1", "", "", "K"},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1", "d7", "", "Qd1-d7", "Q"},
        {"4k3/3p4/8/8/8/8/8/3QK3 w - - 0 1", "d1", "d7", "", "Qd1xd7", "Q"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", "", "e5xd6e.p.", ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "e6", "", "e5-e6", ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "f6", "", "e5-f6", ""},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4", "d3", "", "e4xd3e.p.", ""},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7", "e8", "Q", "e7-e8=Q", ""},
        {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7", "d8", "N", "e7xd8=N", ""},
        {"8/4P3/8/8/8/8/k7/4K3 b - - 0 1", "e7", "e8", "Q", "e7-e8", ""},
        {"4k3/8/8/8/8/8/4p3/4K3 b - - 0 1", "e2", "e1", "Q", "e2xe1=Q", ""},
        {"4k3/8/8/8/8/8/4p3/5K2 b - - 0 1", "e2", "e1", "R", "e2-e1=R", ""},
    };
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        // A stale value, so each row proves the call overwrites the letter: K, Q, or the empty
        // string for a pawn.
        g->drag_piece_letter = "old";
        const std::string got = coordinate_move_to_san(*g, test::rank_of(row.from), test::file_of(row.from),
                                                       test::rank_of(row.to), test::file_of(row.to), row.promo);
        EXPECT_EQ(got, row.expected) << row.fen << " " << row.from << row.to;
        EXPECT_EQ(g->drag_piece_letter, row.letter) << row.fen;
    }
}

// The empty from-square keeps the old letter, which then heads the text. These indices put b2 at
// (4,4) and c4 at (6,5), so row indices 2 and 0 lie off the playing area and give no text.
TEST(CoordinateMove, EmptyFromSquareKeepsTheOldLetterAndBorderGivesNothing)
{
    auto g = game_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    g->drag_piece_letter = "N";
    EXPECT_EQ(coordinate_move_to_san(*g, 4, 4, 6, 5, ""), "Nb2-c4");
    EXPECT_EQ(g->drag_piece_letter, "N");
    EXPECT_EQ(coordinate_move_to_san(*g, 3, 7, 2, 7, ""), "");
    EXPECT_EQ(coordinate_move_to_san(*g, 3, 7, 0, 7, ""), "");
}

}  // namespace
}  // namespace korvane::chess
