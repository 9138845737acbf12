#include "game_builder.h"

#include "chess/draw_rules.h"

namespace korvane::chess {
namespace {

using test::build_game;
using test::game_from_fen;
using Tokens = std::vector<std::string>;

TEST(Control, StartPosition)
{
    auto g = test::start_game();
    const Control c = control_count(g->board[0], 256, true, centre_zone);
    EXPECT_EQ(c.count, 44);
    EXPECT_DOUBLE_EQ(c.share, 0.0);
    const Control b = control_count(g->board[0], 256, false, centre_zone);
    EXPECT_EQ(b.count, 44);
}

TEST(Control, Lines)
{
    // Rook behind an own rook on the same file counts the squares beyond.
    auto g = game_from_fen("k7/8/8/8/8/8/R7/R6K w - - 0 1");
    Position& p = g->board[0];
    p.at(3, 10) = 0;  // take the king off: only the rooks count
    p.at(10, 3) = 0;
    const Control rooks = control_count(p, 256, true, centre_zone);
    // a1: a2..a8 (7, through the own rook) + b1..h1 (7); a2: a3..a8 (6) + a1 (1) + b2..h2 (7).
    EXPECT_EQ(rooks.count, 28);
    // Rook behind an own pawn stops at the pawn.
    auto h = game_from_fen("k7/8/8/8/8/8/P7/R6K w - - 0 1");
    h->board[0].at(3, 10) = 0;
    h->board[0].at(10, 3) = 0;
    EXPECT_EQ(control_count(h->board[0], 256, true, centre_zone).count, 1 + 7 + 1);
    // A bishop on b2 behind an own pawn on c3 counts c3 and d4 and no further.
    auto b = game_from_fen("k7/8/8/8/8/2P5/1B6/7K w - - 0 1");
    b->board[0].at(3, 10) = 0;
    b->board[0].at(10, 3) = 0;
    const Control bc = control_count(b->board[0], 256, true, centre_zone);
    // bishop: a1, c1, a3, c3, d4 = 5; pawn c3: b4, d4 = 2.
    EXPECT_EQ(bc.count, 7);
    EXPECT_DOUBLE_EQ(bc.share, 2.0);  // d4 twice
}

TEST(Control, QueenAndBishopReinforce)
{
    // Queen d1, bishop e2 on one diagonal: each goes on through the other.
    auto g = game_from_fen("k7/8/8/8/8/8/4B3/3Q3K w - - 0 1");
    Position& p = g->board[0];
    p.at(3, 10) = 0;
    p.at(10, 3) = 0;
    const Control c = control_count(p, 256, true, centre_zone);
    // Queen d1: diagonal up-right e2..h5 (4, through the bishop), up-left c2, b3, a4 (3),
    //   file d2..d8 (7), rank a1..c1 (3), e1..h1 (4) = 21.
    // Bishop e2: d1 (1, through the queen: then off board), f1 (1), d3, c4, b5, a6 (4), f3, g4, h5 (3) = 9.
    EXPECT_EQ(c.count, 30);
    // A queen behind an own bishop on a file stops at the bishop.
    auto h = game_from_fen("k7/8/8/8/8/8/3B4/3Q3K w - - 0 1");
    h->board[0].at(3, 10) = 0;
    h->board[0].at(10, 3) = 0;
    const Control q = control_count(h->board[0], 256, true, centre_zone);
    // Queen: d2 (1), c2 b3 a4 (3), e2 f3 g4 h5 (4), a1-c1 (3), e1-h1 (4) = 15;
    // bishop d2: c1, e1 (2), c3 b4 a5 (3), e3 f4 g5 h6 (4) = 9.
    EXPECT_EQ(q.count, 24);
}

TEST(Control, OpponentHalfShareAndStop)
{
    auto g = game_from_fen("k7/8/8/8/8/8/8/R6K w - - 0 1");
    g->board[0].at(3, 10) = 0;
    g->board[0].at(10, 3) = 0;
    const Control c = control_count(g->board[0], 256, true, opponent_half_zone);
    EXPECT_EQ(c.count, 14);
    EXPECT_DOUBLE_EQ(c.share, 4 / 2.5);  // a5..a8
    auto s = test::start_game();
    EXPECT_EQ(control_count(s->board[0], 2, true, centre_zone).count, 2);  // a1 rook: a2, b1
}

TEST(CheckDraw, KnightsRepetitionAndStartPosition)
{
    auto g = std::make_unique<GameState>();
    HeadlessWindow window;
    g->window = &window;
    const Tokens moves = {"Ng1-f3", "Ng8-f6", "Nf3-g1", "Nf6-g8", "Ng1-f3", "Ng8-f6",
                          "Nf3-g1", "Nf6-g8", "Ng1-f3", "Ng8-f6"};
    // Draw results after each ply: the start position is there a third time
    // after 4...Ng8, the position after 1.Nf3 after 5.Nf3, the position
    // after 1...Nf6 after 5...Nf6.
    const bool expected[] = {false, false, false, false, false, false, false, true, true, true};
    for (std::size_t n = 1; n <= moves.size(); ++n) {
        build_game(*g, Tokens(moves.begin(), moves.begin() + static_cast<long>(n)));
        window.set_status_panel(message_panel, "");
        EXPECT_EQ(check_draw(*g), expected[n - 1]) << n;
        EXPECT_EQ(window.status_panel(message_panel), expected[n - 1] ? repetition_message : "") << n;
    }
}

TEST(CheckDraw, RepetitionInsideAVariationDoesNotCountMainLine)
{
    auto g = std::make_unique<GameState>();
    // Main line 1.Nf3 Nf6 2.Ng1 Ng8 3.e4; variation to 3.e4: 3.Nf3 Nf6 (the
    // start position is on the path twice, the position after 1...Nf6 twice).
    build_game(*g, {"Ng1-f3", "Ng8-f6", "Nf3-g1", "Nf6-g8", "e2-e4", "(", "Ng1-f3", "Ng8-f6", ")"});
    g->current_ply = 7;  // 3...Nf6 in the variation
    EXPECT_FALSE(check_draw(*g));
    // The same stream with the variation moves played into the main line repeats.
    build_game(*g, {"Ng1-f3", "Ng8-f6", "Nf3-g1", "Nf6-g8", "Ng1-f3", "Ng8-f6", "Nf3-g1", "Nf6-g8"});
    EXPECT_TRUE(check_draw(*g));
}

TEST(CheckDraw, VariationMovesDoNotRepeatOnTheMainLine)
{
    auto g = std::make_unique<GameState>();
    // The variation (2.Ng1 Ng8 3.Nf3) lies off the path of the main line's last move.
    build_game(*g, {"Ng1-f3", "Ng8-f6", "e2-e4", "(", "Nf3-g1", "Nf6-g8", "Ng1-f3", "Ng8-f6", ")", "e7-e5",
                    "Nf3-g1", "Nf6-g8", "Ng1-f3"});
    EXPECT_FALSE(check_draw(*g));
}

TEST(CheckDraw, CastlingRightsMakePositionsDifferent)
{
    auto g = std::make_unique<GameState>();
    // The rook goes out and back: the placement after 1.Nf3 comes back after
    // 3.Rh1 and 5.Rh1, but the first time White could still castle short.
    const Tokens moves = {"Ng1-f3", "Ng8-f6", "Rh1-g1", "Nf6-g8", "Rg1-h1", "Ng8-f6", "Rh1-g1",
                          "Nf6-g8", "Rg1-h1", "Ng8-f6", "Rh1-g1", "Nf6-g8", "Rg1-h1"};
    build_game(*g, Tokens(moves.begin(), moves.begin() + 9));
    EXPECT_FALSE(check_draw(*g));
    build_game(*g, moves);
    EXPECT_TRUE(check_draw(*g));
}

TEST(CheckDraw, FiftyMoves)
{
    auto g = std::make_unique<GameState>();
    // Build a game whose last 100 plies have no capture and no pawn move by
    // writing the per-ply arrays directly (the rule reads only move texts).
    build_game(*g, {"e2-e4"});
    const int plies = 101;
    for (int i = 1; i <= plies; ++i) {
        g->move_bytes[static_cast<std::size_t>(i)] = 1;
        g->move_text[i] = (i % 2 == 1) ? "Ng8-f6" : "Ng1-f3";
        g->variation_level[i] = 0;
        g->ply_history[i] = g->ply_history[0];
        g->ply_history[i].level_ply = i;  // make the snapshots differ
        g->ply_history[i].at(6, 3 + (i % 8)) = static_cast<std::uint8_t>(i % 2 == 0 ? white_knight : black_knight);
        g->ply_history[i].at(7, 3 + (i / 8) % 8) = static_cast<std::uint8_t>(100 + i);
    }
    g->ply_count = plies + 1;
    HeadlessWindow window;
    g->window = &window;
    g->current_ply = 99;  // 99 quiet plies after e4
    EXPECT_FALSE(check_draw(*g));
    g->current_ply = 100;
    EXPECT_TRUE(check_draw(*g));
    EXPECT_EQ(window.status_panel(message_panel), fifty_moves_message);
    g->move_text[50] = "Nf3xe5";
    EXPECT_FALSE(check_draw(*g));
    g->move_text[50] = "d2-d3";
    EXPECT_FALSE(check_draw(*g));
}

TEST(CheckDraw, NotEnoughMaterial)
{
    for (const char* fen : {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "4k3/8/8/8/8/8/8/4KB2 w - - 0 1"}) {
        auto g = game_from_fen(fen);
        HeadlessWindow window;
        g->window = &window;
        ASSERT_FALSE(save_position(*g, -1));
        EXPECT_TRUE(check_draw(*g));
        EXPECT_EQ(window.status_panel(message_panel), material_draw_message);
    }
    auto g = game_from_fen("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    HeadlessWindow window;
    g->window = &window;
    EXPECT_FALSE(check_draw(*g));
    EXPECT_EQ(window.status_writes(message_panel), 0);
}

}  // namespace
}  // namespace korvane::chess
