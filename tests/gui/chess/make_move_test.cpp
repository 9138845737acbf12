/*
 * Tests make_move, which plays a move text on board[0] of a game and updates the en passant
 * fields, castling rights and marker fields. It also tests make_move_on_board, which only moves
 * pieces on a bare Position. A false result means success throughout. make_move leaves the side to
 * move and the level ply alone, so play passes the turn itself. Positions come from FEN, from the
 * start position, or from an empty board filled cell by cell.
 */
#include "test_support.h"

#include "chess/fen.h"
#include "chess/make_move.h"

namespace korvane::chess {
namespace {

using test::cell;
using test::empty_game;
using test::game_from_fen;
using test::start_game;

// Plays a move for the side to move and passes the turn.
void play(GameState& g, const char* move)
{
    ASSERT_FALSE(make_move(g, move)) << move;
    g.level().white_to_move = !g.level().white_to_move;
    ++g.level().level_ply;
}

// The null move is the only one here that leaves position_changed false; the empty text and
// "*****" mark a change without moving anything.
TEST(MakeMove, NullAndEmptyMoves)
{
    auto g = start_game();
    g->position_changed = false;
    const Position before = g->board[0];
    ASSERT_FALSE(make_move(*g, "--"));
    EXPECT_FALSE(g->position_changed);
    EXPECT_EQ(g->board[0], before);
    for (const char* m : {"", "*****"}) {
        g->position_changed = false;
        ASSERT_FALSE(make_move(*g, m));
        EXPECT_TRUE(g->position_changed) << m;
        EXPECT_EQ(g->board[0], before) << m;
    }
}

TEST(MakeMove, DoubleStepSetsEpFile)
{
    auto g = start_game();
    play(*g, "e2-e4");
    // 7 is the index of the e-file, 'e' - 94.
    EXPECT_EQ(g->board[0].ep_file, 7);
    EXPECT_TRUE(g->board[0].ep_capture_open);
    play(*g, "e7-e6");
    EXPECT_EQ(g->board[0].ep_file, 0);
    EXPECT_FALSE(g->board[0].ep_capture_open);
    // A single step keeps ep_file at 0.
    play(*g, "d2-d3");
    EXPECT_EQ(g->board[0].ep_file, 0);
}

TEST(MakeMove, CastlingKeepsEpFileButClosesTheCapture)
{
    auto g = game_from_fen("r3k2r/8/8/4P3/8/8/3P4/4K3 w kq - 0 1");
    play(*g, "d2-d4");
    EXPECT_EQ(g->board[0].ep_file, 6);
    // Castling keeps the ep_file from d2-d4 but closes the capture, and White's move list still
    // offers e5xd6e.p. afterwards.
    play(*g, "O-O");
    EXPECT_EQ(g->board[0].ep_file, 6);
    EXPECT_FALSE(g->board[0].ep_capture_open);
    EXPECT_EQ(cell(g->board[0], "g8"), black_king);
    EXPECT_EQ(cell(g->board[0], "f8"), black_rook);
    EXPECT_EQ(cell(g->board[0], "h8"), 0);
    EXPECT_FALSE(g->board[0].black_castle_long);
    const std::vector<std::string> list = test::list_texts(*g, true);
    EXPECT_NE(std::find(list.begin(), list.end(), "e5xd6e.p."), list.end());
}

// In this table only a4-a5 and b4xa5 for White and a5-a4 and b5xa4 for Black set a marker; a3-a4
// starts from the wrong rank and c4xb5 lands off the a-file.
TEST(MakeMove, DummyMarkers)
{
    const struct {
        const char* fen;
        const char* move;
        int white_marker;
        int black_marker;
    } table[] = {
        {"4k3/8/8/8/P7/8/8/4K3 w - - 0 1", "a4-a5", 1, 0},
        {"4k3/8/8/p7/1P6/8/8/4K3 w - - 0 1", "b4xa5", 1, 0},
        {"4k3/8/8/p7/8/8/8/4K3 b - - 0 1", "a5-a4", 0, 1},
        {"4k3/8/8/1p6/P7/8/8/4K3 b - - 0 1", "b5xa4", 0, 1},
        {"4k3/8/8/8/8/P7/8/4K3 w - - 0 1", "a3-a4", 0, 0},
        {"4k3/8/8/1p6/2P5/8/8/4K3 w - - 0 1", "c4xb5", 0, 0},
    };
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        ASSERT_FALSE(make_move(*g, row.move));
        EXPECT_EQ(g->board[0].white_ep_marker, row.white_marker) << row.move;
        EXPECT_EQ(g->board[0].black_ep_marker, row.black_marker) << row.move;
    }
}

TEST(MakeMove, KingMovesClearBothRightsAndMoveOnlyTheKing)
{
    // Ke1-g1 written as a plain king move is not castling: the h1 rook stays where it is, yet both
    // White rights go.
    for (const char* move : {"Ke1-f1", "Ke1-g1"}) {
        auto g = game_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        ASSERT_FALSE(make_move(*g, move));
        const Position& p = g->board[0];
        EXPECT_FALSE(p.white_castle_short);
        EXPECT_FALSE(p.white_castle_long);
        EXPECT_TRUE(p.black_castle_short && p.black_castle_long);
        EXPECT_EQ(cell(g->board[0], "h1"), white_rook) << move;
        EXPECT_EQ(cell(g->board[0], "e1"), 0);
    }
}

TEST(MakeMove, RookFromCornerClearsThatRightWhateverItsColour)
{
    auto g = game_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // It is White's turn, yet a rook leaving h8 clears Black's short right, because rights go by
    // corner square.
    ASSERT_FALSE(make_move(*g, "Rh8-h5"));
    EXPECT_FALSE(g->board[0].black_castle_short);
    EXPECT_TRUE(g->board[0].black_castle_long);
    EXPECT_TRUE(g->board[0].white_castle_short);
}

TEST(MakeMove, LandingOnACornerClearsItsRight)
{
    const struct {
        const char* fen;
        const char* move;
        const char* castling_after;
    } table[] = {
        {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", "Bg2xa8", "KQk"},
        {"r3k2r/6b1/8/8/8/8/8/R3K2R b KQkq - 0 1", "Bg7xa1", "Kkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Ra1xa8", "Kk"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "Rh8xh1", "Qq"},
        {"r3k1nr/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1", "g7xh8=Q", "KQq"},
        {"r3k2r/8/8/8/8/8/1p6/R3K2R b KQkq - 0 1", "b2xa1=N", "Kkq"},
    };
    // Ra1xa8 clears two rights, one for the corner it leaves and one for the corner it lands on.
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        ASSERT_FALSE(make_move(*g, row.move)) << row.move;
        const std::string fen = fen_of(g->board[0]);
        // The castling field starts after the second space of the FEN.
        const std::string castling = fen.substr(fen.find(' ', fen.find(' ') + 1) + 1);
        EXPECT_EQ(castling.substr(0, castling.find(' ')), row.castling_after) << row.move;
    }
}

TEST(MakeMove, Promotions)
{
    auto g = empty_game();
    cell(g->board[0], "e7") = white_pawn;
    g->board[0].white_to_move = true;
    ASSERT_FALSE(make_move(*g, "e7-e8=Q"));
    EXPECT_EQ(cell(g->board[0], "e8"), white_queen);
    EXPECT_EQ(cell(g->board[0], "e7"), 0);
    cell(g->board[0], "e7") = white_pawn;
    // The colour of the promoted piece follows white_to_move, not the pawn on the cell: with Black
    // to move, the White pawn becomes a black queen.
    g->board[0].white_to_move = false;
    ASSERT_FALSE(make_move(*g, "e7-e8=Q"));
    EXPECT_EQ(cell(g->board[0], "e8"), black_queen);
    const struct {
        const char* move;
        std::uint8_t white;
        std::uint8_t black;
    } table[] = {{"d7xc8=R", white_rook, black_rook}, {"d7xc8=B", white_bishop, black_bishop},
                 {"d7xc8=N", white_knight, black_knight}};
    for (const auto& row : table) {
        for (bool white : {true, false}) {
            auto h = empty_game();
            cell(h->board[0], "d7") = white_pawn;
            h->board[0].white_to_move = white;
            ASSERT_FALSE(make_move(*h, row.move));
            EXPECT_EQ(cell(h->board[0], "c8"), white ? row.white : row.black) << row.move;
        }
    }
}

TEST(MakeMove, EnPassantCaptures)
{
    auto g = empty_game();
    Position& p = g->board[0];
    cell(p, "e5") = white_pawn;
    cell(p, "d5") = black_pawn;
    p.white_to_move = true;
    p.ep_file = 6;
    // The capture also clears the pawn one rank behind the target, which is d5 here and e4 in
    // Black's case below.
    ASSERT_FALSE(make_move(*g, "e5xd6e.p."));
    EXPECT_EQ(cell(p, "e5"), 0);
    EXPECT_EQ(cell(p, "d5"), 0);
    EXPECT_EQ(cell(p, "d6"), white_pawn);
    EXPECT_EQ(p.ep_file, 0);

    // The second capture reuses p, now with Black to move.
    cell(p, "d4") = black_pawn;
    cell(p, "e4") = white_pawn;
    p.white_to_move = false;
    ASSERT_FALSE(make_move(*g, "d4xe3e.p."));
    EXPECT_EQ(cell(p, "d4"), 0);
    EXPECT_EQ(cell(p, "e4"), 0);
    EXPECT_EQ(cell(p, "e3"), black_pawn);
}

TEST(MakeMove, NeverChangesSideOrPly)
{
    auto g = start_game();
    g->board[0].level_ply = 5;
    ASSERT_FALSE(make_move(*g, "Ng1-f3"));
    EXPECT_TRUE(g->board[0].white_to_move);
    EXPECT_EQ(g->board[0].level_ply, 5);
    EXPECT_TRUE(g->position_changed);
}

TEST(MakeMove, UnreadableTextsAreErrors)
{
    auto g = start_game();
    const Position before = g->board[0];
    // Each text is an error, either too short ("e2e4", "Nb") or with a square off the board, and
    // each leaves the cells as they were.
    for (const char* m : {"e2e4", "Nb", "z9-z9", "e2-e9"}) {
        EXPECT_TRUE(make_move(*g, m)) << m;
        EXPECT_EQ(g->board[0].cells, before.cells) << m;
    }
    // Unlike make_move, make_move_on_board treats the null move as an error.
    EXPECT_TRUE(make_move_on_board(g->board[0], "--", true));
}

TEST(MakeMoveOnBoard, MovesPiecesOnly)
{
    auto g = game_from_fen("r3k2r/8/8/8/8/8/4P3/R3K2R w KQkq - 0 1");
    Position p = g->board[0];
    // Here the double step leaves ep_file at 0, and the castling and king move that follow leave
    // the rights set.
    ASSERT_FALSE(make_move_on_board(p, "e2-e4", true));
    EXPECT_EQ(p.ep_file, 0);
    EXPECT_EQ(cell(p, "e4"), white_pawn);
    ASSERT_FALSE(make_move_on_board(p, "O-O-O", false));
    EXPECT_EQ(cell(p, "c8"), black_king);
    EXPECT_EQ(cell(p, "d8"), black_rook);
    EXPECT_TRUE(p.black_castle_long);
    ASSERT_FALSE(make_move_on_board(p, "Ke1-f1", true));
    EXPECT_TRUE(p.white_castle_short);
    Position q = p;
    // Neither "*****" nor the empty text changes the position.
    ASSERT_FALSE(make_move_on_board(q, "*****", true));
    ASSERT_FALSE(make_move_on_board(q, "", true));
    EXPECT_EQ(q, p);
}

}  // namespace
}  // namespace korvane::chess
