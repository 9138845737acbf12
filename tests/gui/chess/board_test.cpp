/*
 * Tests the GUI board store: a bordered grid per level addressed as at(rank, file), with a1 at (3,
 * 3), the start setup, the variation level stack, per-ply save and restore, and the square, move
 * and piece-code helpers. Each test builds a GameState, calls one group of functions and checks
 * cells, flags and return values. The bound tests pin that these store functions return false on
 * success and true on an out-of-range level or ply.
 */
#include "test_support.h"

#include "chess/board.h"

namespace korvane::chess {
namespace {

using test::start_game;

TEST(BoardStore, StartPositionCellsAndOtherLevelsClear)
{
    auto g = std::make_unique<GameState>();
    // Every level is filled with 7 first, so the checks below prove that setup clears all levels
    // other than the current one.
    for (Position& level : g->board) level.cells.fill(7);
    setup_start_position(*g);
    // From square_name, rank index 3 is rank 1 and file index 7 is the e-file, so (3, 7) is e1 and
    // (10, 7) is e8; (2, 5) lies in the border.
    EXPECT_EQ(g->board[0].at(3, 7), white_king);
    EXPECT_EQ(g->board[0].at(10, 7), black_king);
    EXPECT_EQ(g->board[0].at(4, 3), white_pawn);
    EXPECT_EQ(g->board[0].at(2, 5), border_cell);
    for (int level = 1; level < level_count; ++level) {
        for (std::uint8_t c : g->board[static_cast<std::size_t>(level)].cells) ASSERT_EQ(c, 0) << level;
    }
    const Position& p = g->board[0];
    EXPECT_TRUE(p.white_castle_short && p.white_castle_long && p.black_castle_short && p.black_castle_long);
    EXPECT_TRUE(p.white_to_move);
    EXPECT_EQ(p.ep_file, 0);
    EXPECT_EQ(p.level_ply, 0);
}

TEST(BoardStore, StartPositionBackRanks)
{
    auto g = start_game();
    // In the codes of PieceCodes these read R N B B... i.e. R N B Q K B N R, with each black code
    // equal to the white code plus 8.
    const std::uint8_t white_rank[8] = {85, 51, 52, 162, 241, 52, 51, 85};
    const std::uint8_t black_rank[8] = {93, 59, 60, 170, 249, 60, 59, 93};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g->board[0].at(3, 3 + i), white_rank[i]);
        EXPECT_EQ(g->board[0].at(10, 3 + i), black_rank[i]);
        EXPECT_EQ(g->board[0].at(9, 3 + i), black_pawn);
    }
}

TEST(BoardStore, StartPositionClearsMarkerPendingMoveAndMovePanel)
{
    auto g = std::make_unique<GameState>();
    HeadlessWindow window;
    window.set_status_panel(move_panel, "e2-e4");
    g->window = &window;
    g->board[0].white_ep_marker = 1;
    g->pending_move = "e2-e4";
    setup_start_position(*g);
    EXPECT_EQ(g->board[0].white_ep_marker, 0);
    EXPECT_EQ(g->pending_move, "");
    EXPECT_EQ(window.status_panel(move_panel), "");
    // One write comes from set_status_panel above and one from setup clearing the move panel.
    EXPECT_EQ(window.status_writes(move_panel), 2);
}

TEST(BoardStore, SetupOnHigherLevelKeepsBoardLevel)
{
    auto g = std::make_unique<GameState>();
    // Setup writes to the current board_level and leaves level 0 untouched.
    g->board_level = 4;
    g->board[0].white_to_move = true;
    setup_start_position(*g);
    EXPECT_EQ(g->board_level, 4);
    EXPECT_EQ(g->board[4].at(3, 7), white_king);
    EXPECT_EQ(g->board[0].at(3, 7), 0);
}

TEST(BoardStore, LevelStackAtLevelZeroChangesNothing)
{
    auto g = start_game();
    g->board[0].at(4, 7) = 0;
    leave_variation_level(*g);
    recall_stashed_position(*g);
    EXPECT_EQ(g->board_level, 0);
    EXPECT_EQ(g->board[0].at(4, 7), 0);
}

TEST(BoardStore, VariationLevelsCopyBoardAndState)
{
    auto g = start_game();
    g->board[0].ep_file = 5;
    g->board[0].black_ep_marker = 1;
    // stash_position copies the current level into the one above without moving;
    // enter_variation_level copies it two levels up and moves there; recall_stashed_position
    // copies the stash below into the current level; leave_variation_level goes back down two.
    ASSERT_FALSE(stash_position(*g));
    EXPECT_EQ(g->board[1], g->board[0]);
    EXPECT_EQ(g->board_level, 0);
    ASSERT_FALSE(enter_variation_level(*g));
    EXPECT_EQ(g->board_level, 2);
    EXPECT_EQ(g->board[2], g->board[0]);
    g->board[2].at(4, 7) = 0;
    g->board[1].at(4, 3) = 0;
    recall_stashed_position(*g);
    EXPECT_EQ(g->board[2], g->board[1]);
    leave_variation_level(*g);
    EXPECT_EQ(g->board_level, 0);
}

TEST(BoardStore, LevelBoundsAreErrors)
{
    auto g = start_game();
    // From 38, entering reaches 40 and succeeds; at 40 it fails and stays. A stash fails at 40 and
    // succeeds at 39, so 40 is the top level.
    g->board_level = 38;
    EXPECT_FALSE(enter_variation_level(*g));
    EXPECT_EQ(g->board_level, 40);
    EXPECT_TRUE(enter_variation_level(*g));
    EXPECT_EQ(g->board_level, 40);
    EXPECT_TRUE(stash_position(*g));
    g->board_level = 39;
    EXPECT_FALSE(stash_position(*g));
}

TEST(BoardStore, SaveRestoreInvertsSideToMove)
{
    auto g = start_game();
    g->board[0].level_ply = 7;
    g->board[0].ep_file = 4;
    g->board[0].white_castle_long = false;
    // The restored position equals the saved one with the side to move flipped, and restore sets
    // position_changed.
    ASSERT_FALSE(save_position(*g, 12));
    const Position before = g->board[0];
    g->board[0] = Position{};
    g->position_changed = false;
    ASSERT_FALSE(restore_position(*g, 12));
    EXPECT_TRUE(g->position_changed);
    EXPECT_FALSE(g->board[0].white_to_move);
    Position expected = before;
    expected.white_to_move = false;
    EXPECT_EQ(g->board[0], expected);
}

TEST(BoardStore, PlyBoundsAreErrors)
{
    auto g = start_game();
    // Plies -1 through 2047 are valid; a restore out of range still sets position_changed but
    // leaves the board as it was.
    EXPECT_FALSE(save_position(*g, -1));
    EXPECT_FALSE(save_position(*g, 2047));
    EXPECT_TRUE(save_position(*g, 2048));
    EXPECT_TRUE(save_position(*g, -2));
    g->position_changed = false;
    const Position before = g->board[0];
    EXPECT_TRUE(restore_position(*g, 2048));
    EXPECT_TRUE(g->position_changed);
    EXPECT_EQ(g->board[0], before);
}

TEST(SquareText, Names)
{
    EXPECT_EQ(square_name(3, 3), "a1");
    EXPECT_EQ(square_name(10, 10), "h8");
    EXPECT_EQ(square_name(6, 7), "e4");
}

TEST(SquareText, CoordinateMoves)
{
    const std::optional<CoordMove> m = parse_coord_move("e2e4");
    ASSERT_TRUE(m);
    // Coordinates come out in board indices: e2 gives rank 4, file 7. Letters may be upper case, a
    // promotion letter is accepted, and text too short gives no value.
    EXPECT_EQ(m->from_rank, 4);
    EXPECT_EQ(m->from_file, 7);
    EXPECT_EQ(m->to_rank, 6);
    EXPECT_EQ(m->to_file, 7);
    const std::optional<CoordMove> p = parse_coord_move("E7E8Q");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->from_rank, 9);
    EXPECT_EQ(p->from_file, 7);
    EXPECT_EQ(p->to_rank, 10);
    EXPECT_EQ(p->to_file, 7);
    EXPECT_FALSE(parse_coord_move("e2e"));
}

TEST(PieceCodes, LettersBothWays)
{
    const struct {
        const char* letter;
        std::uint8_t code;
    } table[] = {{"K", 241}, {"Q", 162}, {"N", 51}, {"B", 52}, {"R", 85}, {"P", 22},
                 {"k", 249}, {"q", 170}, {"n", 59}, {"b", 60}, {"r", 93}, {"p", 30}};
    for (const auto& row : table) {
        EXPECT_EQ(piece_code_from_letter(row.letter), row.code) << row.letter;
        EXPECT_EQ(piece_letter_from_code(row.code), row.letter[0]) << row.letter;
        // setup_piece_code rebuilds a full code from its low four bits (241 & 15 = 1 gives 241);
        // 0, 7, 8, 15 and 16 are rejected.
        EXPECT_EQ(setup_piece_code(row.code & 15), row.code) << row.letter;
    }
    EXPECT_FALSE(piece_code_from_letter("x"));
    EXPECT_FALSE(piece_letter_from_code(255));
    EXPECT_FALSE(piece_letter_from_code(0));
    for (int n : {0, 7, 8, 15, 16}) EXPECT_FALSE(setup_piece_code(n)) << n;
}

TEST(PieceCodes, Fields)
{
    EXPECT_EQ(piece_type(white_rook), rook_type);
    EXPECT_TRUE(is_black_piece(black_pawn));
    EXPECT_FALSE(is_black_piece(white_king));
    EXPECT_EQ(piece_value(black_queen), 10);
    EXPECT_EQ(piece_value(white_king), 15);
}

}  // namespace
}  // namespace korvane::chess
