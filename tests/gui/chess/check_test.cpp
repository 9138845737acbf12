#include "test_support.h"

#include "chess/check.h"
#include "chess/make_move.h"

namespace korvane::chess {
namespace {

using test::cell;
using test::empty_game;
using test::game_from_fen;
using test::start_game;

// Plays moves from the initial position, switching sides after each but the last.
std::unique_ptr<GameState> after_moves(std::initializer_list<const char*> moves)
{
    auto g = start_game();
    std::size_t i = 0;
    for (const char* m : moves) {
        EXPECT_FALSE(make_move(*g, m)) << m;
        if (++i < moves.size()) g->level().white_to_move = !g->level().white_to_move;
    }
    return g;
}

TEST(Check, InitialPositionNoCheck)
{
    auto g = start_game();
    EXPECT_FALSE(gives_check(g->board[0], true));
    EXPECT_FALSE(gives_check(g->board[0], false));
}

TEST(Check, FoolsMate)
{
    auto g = after_moves({"f2-f3", "e7-e5", "g2-g4", "Qd8-h4"});
    EXPECT_FALSE(g->board[0].white_to_move);
    EXPECT_TRUE(gives_check(g->board[0], false));
    EXPECT_TRUE(no_legal_reply(*g));
}

TEST(Check, Stalemate)
{
    // White has just played Qc7; Black (a8) has no move.
    auto g = game_from_fen("k7/2Q5/1K6/8/8/8/8/8 w - - 0 1");
    EXPECT_FALSE(gives_check(g->board[0], true));
    EXPECT_TRUE(no_legal_reply(*g));
}

TEST(Check, DummyEntryIsNeverAReply)
{
    auto g = game_from_fen("k7/2Q5/1K6/8/p7/P7/8/8 w - - 0 1");
    g->board[0].black_ep_marker = 1;
    generate_moves(g->board[0], 128, false, g->move_list);
    EXPECT_NE(g->move_list.find("*****"), 0);
    EXPECT_TRUE(no_legal_reply(*g));
}

TEST(Check, CastlingOutOfCheckIsNoReply)
{
    // Black has just given check with Re8; only O-O would leave the king unattacked.
    auto g = game_from_fen("4r1k1/8/b7/8/8/8/3P1P2/3RK2R b K - 0 1");
    EXPECT_TRUE(gives_check(g->board[0], false));
    EXPECT_FALSE(is_legal_move(g->board[0], "O-O", true));
    EXPECT_TRUE(no_legal_reply(*g));
    // Without the bishop f1 is free, and the king escapes there.
    cell(g->board[0], "a6") = 0;
    EXPECT_FALSE(no_legal_reply(*g));
}

TEST(Check, NoLegalReplyKeepsTheMoveList)
{
    auto g = after_moves({"e2-e4"});
    generate_moves(*g, 128, true);
    const int count = g->move_list.count();
    const std::string fifth(g->move_list[5]);
    EXPECT_FALSE(no_legal_reply(*g));
    EXPECT_EQ(g->move_list.count(), count);
    EXPECT_EQ(g->move_list[5], fifth);
}

TEST(Check, NoLegalReplyWorksOnAnyLevel)
{
    auto g = game_from_fen("k7/2Q5/1K6/8/8/8/8/8 w - - 0 1");
    g->board[40] = g->board[0];
    g->board_level = 40;
    EXPECT_TRUE(no_legal_reply(*g));
}

TEST(Check, NoEnemyKeyingNoCheck)
{
    auto g = empty_game();
    cell(g->board[0], "d1") = white_queen;
    EXPECT_FALSE(gives_check(g->board[0], true));
}

TEST(Check, AttackPatterns)
{
    const struct {
        const char* fen;
        bool white_checks;
        bool black_checks;
    } table[] = {
        {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", true, false},   // pawn
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", false, false},  // pawn straight ahead
        {"4k3/8/5N2/8/8/8/8/4K3 w - - 0 1", true, false},   // knight
        {"4k3/8/8/8/8/8/8/B3K2r w - - 0 1", false, true},   // rook along the rank
        {"4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1", false, false},  // bishop blocked
        {"4k3/8/8/8/1b6/8/8/4K3 w - - 0 1", false, true},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", false, true},  // black pawn attacks down
        {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", false, true},
    };
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        EXPECT_EQ(gives_check(g->board[0], true), row.white_checks) << row.fen;
        EXPECT_EQ(gives_check(g->board[0], false), row.black_checks) << row.fen;
    }
}

TEST(Legality, Table)
{
    const struct {
        const char* fen;
        const char* move;
        bool legal;
    } table[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", false},          // no right
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1", "O-O-O", false},
        {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "O-O", false},        // g1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Ke1-f1", true},
        {"r3k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", false},        // lands on an attacked square
        {"r3kr2/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", false},         // crosses an attacked square
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "*****", false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "--", false},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O", true},          // b1 attacked: allowed
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O", false},         // c1 attacked
        {"4k3/8/8/8/8/8/8/RK5r w - - 0 1", "Ra1-a2", false},            // leaves the king in check
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "Re2-d2", false},         // pinned rook
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "Re2xe7", true},
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "Ke1xe2", true},
        {"4k3/8/8/8/8/3b4/4p3/4K3 w - - 0 1", "Ke1xe2", false},         // defended pawn
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", "e4xd3e.p.", true},
        {"8/8/8/8/k2Pp2R/8/8/4K3 b - d3 0 1", "e4xd3e.p.", false},      // both pawns leave the rank
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - - 0 1", "e4xd3e.p.", false},       // no double step
    };
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        const Position& p = g->board[0];
        EXPECT_EQ(is_legal_move(p, row.move, p.white_to_move), row.legal) << row.fen << " " << row.move;
    }
}

TEST(Legality, EnPassantOnlyRightAfterTheDoubleStep)
{
    // Right after d7-d5 the capture is legal.
    auto g = game_from_fen("r3k2r/3p4/8/4P3/8/8/8/4K3 b kq - 0 1");
    Position& p = g->board[0];
    ASSERT_FALSE(make_move(p, "d7-d5"));
    p.white_to_move = true;
    EXPECT_TRUE(is_legal_move(p, "e5xd6e.p.", true));
    // After a null move it is not.
    Position q = p;
    ASSERT_FALSE(make_move(q, "--"));
    EXPECT_FALSE(is_legal_move(q, "e5xd6e.p.", true));
}

TEST(Legality, StaleEnPassantEntryAfterCastling)
{
    // d2-d4 answered by castling: ep_file stays, the list holds e5xd6e.p.,
    // but the capture is not legal.
    auto g = game_from_fen("r3k2r/8/8/4P3/8/8/3P4/4K3 w kq - 0 1");
    Position& p = g->board[0];
    ASSERT_FALSE(make_move(p, "d2-d4"));
    p.white_to_move = false;
    ASSERT_FALSE(make_move(p, "O-O"));
    p.white_to_move = true;
    generate_moves(*g, 128, true);
    EXPECT_NE(g->move_list.find("e5xd6e.p."), 0);
    EXPECT_FALSE(is_legal_move(p, "e5xd6e.p.", true));
}

}  // namespace
}  // namespace korvane::chess
