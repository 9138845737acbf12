#include "grid_contents.h"
#include "statistics/cross_table_state.h"

#include <gtest/gtest.h>

namespace korvane::statistics {
namespace {

// Three players of a round robin: sorted order 1..3 = players 3, 1, 2
// (rank 1 is player 2). Slots hold opponents and games.
CrossTableState round_robin()
{
    CrossTableState ct;
    ct.ct_players = 3;
    ct.ct_rounds = 3;
    ct.ct_round_robin = true;
    ct.ct_order = {0, 3, 1, 2};
    ct.ct_opponents = {{}, {0, 2, 3, 0}, {0, 1, 3, 0}, {0, 1, 2, 0}};
    ct.ct_games = {{}, {0, 11, 13, 0}, {0, 11, 12, 0}, {0, 13, 12, 0}};
    return ct;
}

struct ClickCase {
    const char* name;
    int row;
    int col;
    std::int64_t game;
};

class RoundRobinClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(RoundRobinClick, Game)
{
    EXPECT_EQ(cross_table_game(round_robin(), GetParam().row, GetParam().col), GetParam().game);
}

// Rank q stands in rows 2q - 1 and 2q; result column s in grid column s + 2.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundRobinClick,
    ::testing::Values(ClickCase{"HeaderRow", 0, 3, 0}, ClickCase{"NameColumn", 1, 1, 0},
                      ClickCase{"RankColumn", 1, 0, 0}, ClickCase{"TotalColumn", 1, 6, 0},
                      ClickCase{"OwnColumn", 1, 3, 0},
                      // Rank 1 (player 2) against rank 2 (player 1): game 11, both rows.
                      ClickCase{"Rank1AgainstRank2", 1, 4, 11}, ClickCase{"SecondRowOfRank", 2, 4, 11},
                      ClickCase{"Rank1AgainstRank3", 1, 5, 12}, ClickCase{"Rank3AgainstRank2", 5, 4, 13},
                      ClickCase{"BelowTheTable", 7, 4, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& param_info) { return std::string(param_info.param.name); });

TEST(CrossTableClick, ByRoundsAndDoubleRound)
{
    CrossTableState ct;
    ct.ct_players = 2;
    ct.ct_rounds = 4;
    ct.ct_order = {0, 1, 2};
    ct.ct_games = {{}, {0, 5, 0, 7, 9}, {0, 6, 8, 0, 10}};
    ct.ct_opponents = {{}, {0, 2, 0, 2, 2}, {0, 1, 1, 0, 1}};
    // By rounds: rank 1 is player 2; round 2 is game 8, round 3 a "-" cell.
    EXPECT_EQ(cross_table_game(ct, 1, 4), 8);
    EXPECT_EQ(cross_table_game(ct, 1, 5), 0);
    EXPECT_EQ(cross_table_game(ct, 3, 3), 5);
    // Double round robin: the first group of columns gives the first game
    // between the two, the second group the second.
    ct.ct_round_robin = true;
    ct.ct_double_round = true;
    // Rank 1 (player 2) against rank 2 (player 1), column 2 of the first
    // group: the first slot from 1 with opponent 1 is slot 1.
    EXPECT_EQ(cross_table_game(ct, 1, 4), 6);
    // The same opponent in the second group (result column 4): slots from 3 on.
    EXPECT_EQ(cross_table_game(ct, 1, 6), 10);
}

TEST(CrossTableClick, OutsideTheTablesIsNoGame)
{
    CrossTableState ct = round_robin();
    ct.ct_order = {0, 3};  // shorter than the player count
    EXPECT_EQ(cross_table_game(ct, 3, 4), 0);
    EXPECT_EQ(cross_table_game(CrossTableState{}, 1, 3), 0);
}

platform::GridContents grid_of(const std::vector<std::vector<std::string>>& rows, int mode)
{
    platform::GridContents g;
    g.rows = static_cast<int>(rows.size());
    g.cols = static_cast<int>(rows[0].size());
    g.merge_cells = mode;
    g.merge_col.assign(static_cast<std::size_t>(g.cols), 1);
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c)
            g.cells.push_back({r, c, rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], {}, 0, 0});
    }
    return g;
}

TEST(GridMerge, ModeThreeJoinsUpwardInAColumn)
{
    const auto g = grid_of({{"", "1", "2"}, {"1", "e4 e5", "Nf3"}, {"2", "e4 e5", "Nc3"}, {"3", "d4 d5", "Nc3"}}, 3);
    const auto joined = platform::merged_upward(g);
    const auto at = [&](int r, int c) { return static_cast<bool>(joined[static_cast<std::size_t>(r * 3 + c)]); };
    EXPECT_TRUE(at(2, 1));
    EXPECT_FALSE(at(3, 1));
    EXPECT_TRUE(at(3, 2));  // joins whatever its left neighbour does
    EXPECT_FALSE(at(1, 1));  // the row below the header never joins it
}

TEST(GridMerge, ModeTwoJoinsOnlyWhereTheLeftNeighbourJoined)
{
    auto g = grid_of({{"", "1", "2"}, {"1", "e4 e5", "Nf3"}, {"2", "e4 e5", "Nf3"}, {"3", "d4 d5", "Nf3"}}, 2);
    g.merge_col[0] = 0;  // the numbers do not merge: column 1 is the first that does
    const auto joined = platform::merged_upward(g);
    const auto at = [&](int r, int c) { return static_cast<bool>(joined[static_cast<std::size_t>(r * 3 + c)]); };
    EXPECT_TRUE(at(2, 1));
    EXPECT_TRUE(at(2, 2));   // its left neighbour joined
    EXPECT_FALSE(at(3, 2));  // equal text, but the left neighbour did not join
    const auto never = platform::merged_upward(grid_of({{"a"}, {"x"}, {"x"}}, 0));
    EXPECT_EQ(never[2], 0);
}

}  // namespace
}  // namespace korvane::statistics
