// The cross table's steps on plain data: rounds into slots, players,
// layout, results, Sonneborn-Berger, the ranking alone and the grid.
#include <gtest/gtest.h>

#include "chess/window_services.h"
#include "statistics/cross_table_build.h"

#include <string>
#include <vector>

namespace korvane::statistics {
namespace {

const std::string half = "\xBD";

TournamentGame game(std::int64_t number, std::string white, std::string black, std::string result,
                    std::string round = {})
{
    TournamentGame g;
    g.game = number;
    g.white = std::move(white);
    g.black = std::move(black);
    g.result = std::move(result);
    g.round = std::move(round);
    return g;
}

CrossTable built(std::vector<TournamentGame> games, bool spelling_tolerant = false)
{
    chess::HeadlessWindow window;
    auto table = build_cross_table("Cup", std::move(games), spelling_tolerant, window);
    EXPECT_TRUE(table.has_value()) << (window.messages.empty() ? "" : window.messages.front());
    return table ? *table : CrossTable{};
}

int player_named(const CrossTable& t, const std::string& name)
{
    for (int p = 1; p <= t.ct_players; ++p) {
        if (t.ct_player_names[static_cast<std::size_t>(p)] == name) return p;
    }
    return 0;
}

int rank_of(const CrossTable& t, const std::string& name)
{
    const int p = player_named(t, name);
    for (int i = 1; i <= t.ct_players; ++i) {
        if (t.ct_order[static_cast<std::size_t>(i)] == p) return t.ct_players - i + 1;
    }
    return 0;
}

TEST(CrossTableRounds, DottedRoundsBecomeSlots)
{
    CrossTable t;
    for (const char* r : {"1.1", "1.2", "2.1", "2.2"}) t.games.push_back(game(1, "A", "B", "1-0", r));
    place_rounds(t);
    EXPECT_TRUE(t.dotted_rounds);
    ASSERT_EQ(t.games.size(), 4U);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(t.games[static_cast<std::size_t>(k)].slot, k + 1);
    EXPECT_EQ(t.ct_rounds, 4);
}

TEST(CrossTableRounds, SlotTable)
{
    struct Case {
        std::vector<std::string> rounds;
        std::vector<int> slots;
        bool dotted;
        int rounds_count;
    };
    const std::vector<Case> cases = {
        {{"1", "2", "3"}, {1, 2, 3}, false, 3},
        {{"", "x", "4a"}, {0, 0, 4}, false, 4},
        // An undotted round among dotted ones cannot be placed.
        {{"3.2", "1", "2.4"}, {10, 0, 8}, true, 10},
        // Dotted rounds above 50 and 100 slots: the tables grow.
        {{"12.10", "1.1"}, {120, 1}, true, 120},
        // A slot past the limit is not placed.
        {{"100000"}, {0}, false, 0},
        {{"0", "-3"}, {0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        CrossTable t;
        for (const std::string& r : c.rounds) t.games.push_back(game(1, "A", "B", "1-0", r));
        place_rounds(t);
        EXPECT_EQ(t.dotted_rounds, c.dotted) << c.rounds.front();
        EXPECT_EQ(t.ct_rounds, c.rounds_count) << c.rounds.front();
        for (std::size_t k = 0; k < c.slots.size(); ++k) EXPECT_EQ(t.games[k].slot, c.slots[k]) << c.rounds[k];
    }
}

TEST(CrossTablePlayers, FirstSpellingAndEloOfTheFirstGame)
{
    CrossTable t;
    t.games = {game(1, "Kasparov, G", "Karpov", "1-0"), game(2, "karpov, anatoly", "KASPAROV", "1/2"),
               game(3, "Short", "Kasparov", "0-1")};
    t.games[0].white_elo = "2800";
    t.games[1].white_elo = "2700";
    collect_players(t, false);
    ASSERT_EQ(t.ct_players, 3);
    EXPECT_EQ(t.ct_player_names[1], "Kasparov, G");
    EXPECT_EQ(t.ct_player_names[2], "Karpov");
    EXPECT_EQ(t.ct_player_names[3], "Short");
    EXPECT_EQ(t.ct_player_elo[1], 2800);
    EXPECT_EQ(t.ct_player_elo[2], 0);
}

TEST(CrossTablePlayers, TheOtherNameOfTheSameGameIsNotCompared)
{
    CrossTable t;
    t.games = {game(1, "Smith", "Smith", "1-0")};
    collect_players(t, false);
    EXPECT_EQ(t.ct_players, 2);
}

TEST(CrossTablePlayers, SpellingToleranceJoinsTransliterations)
{
    CrossTable t;
    t.games = {game(1, "Steinitz", "Lasker", "1-0"), game(2, "Lasker", "Steinits", "0-1")};
    collect_players(t, false);
    EXPECT_EQ(t.ct_players, 3);
    collect_players(t, true);
    EXPECT_EQ(t.ct_players, 2);
}

TEST(CrossTableLayout, RoundRobinDecision)
{
    struct Case {
        int players;
        int games;
        bool dotted;
        int rounds;
        bool round_robin;
        bool double_round;
        int columns;
        bool shown;
    };
    const std::vector<Case> cases = {
        {4, 6, false, 3, true, false, 4, true},
        {4, 12, false, 6, true, true, 8, true},
        {4, 5, false, 3, true, false, 4, true},   // 5 > 4.2
        {4, 4, false, 3, false, false, 3, true},  // 4 is not above 4.2
        {3, 2, false, 0, false, false, 0, false}, // 2 is not above 2.1: by rounds, and none
        {2, 3, false, 3, false, false, 3, true},  // two players never
        {4, 6, true, 4, false, false, 4, true},   // dotted rounds never
    };
    for (const Case& c : cases) {
        CrossTable t;
        t.ct_players = c.players;
        t.games.resize(static_cast<std::size_t>(c.games));
        t.dotted_rounds = c.dotted;
        t.ct_rounds = c.rounds;
        EXPECT_EQ(choose_layout(t), c.shown) << c.players << " " << c.games;
        EXPECT_EQ(t.ct_round_robin, c.round_robin) << c.players << " " << c.games;
        EXPECT_EQ(t.ct_double_round, c.double_round) << c.players << " " << c.games;
        EXPECT_EQ(t.ct_rounds, c.columns) << c.players << " " << c.games;
    }
}

TEST(CrossTableLayout, NoRoundsGivesItsMessage)
{
    chess::HeadlessWindow window;
    const auto t = build_cross_table("Cup", {game(1, "A", "B", "1-0"), game(2, "B", "A", "1-0")}, false, window);
    EXPECT_FALSE(t.has_value());
    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0], "No rounds");
}

// The ranking alone: points decide, then SB; an SB of 1000 or more does not
// turn into points.
TEST(CrossTableRanking, PointsFirstThenSonnebornBerger)
{
    struct Case {
        std::vector<double> points;  // index 0 unused
        std::vector<double> sb;
        std::vector<int> winner_first;  // players by rank; ties of both keys are not listed
    };
    const std::vector<Case> cases = {
        {{0, 1, 3, 2}, {0, 0, 0, 0}, {2, 3, 1}},
        {{0, 2, 2, 1}, {0, 1.5, 3, 9}, {2, 1, 3}},
        // 12 points with SB 1500 stay below 12.5 points with SB 0.
        {{0, 12, 12.5, 12}, {0, 1500, 0, 999.75}, {2, 1, 3}},
        {{0, 11.5, 11.5, 12}, {0, 500, 1500, 0}, {3, 2, 1}},
        // A key of points + SB / 10000 would rank 12 points with SB 6000 above 12.5 points.
        {{0, 12, 12.5}, {0, 6000, 0}, {2, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<int> order = rank_players(c.points, c.sb);
        const int n = static_cast<int>(c.points.size()) - 1;
        ASSERT_EQ(order.size(), c.points.size());
        for (std::size_t r = 0; r < c.winner_first.size(); ++r) {
            EXPECT_EQ(order[static_cast<std::size_t>(n) - r], c.winner_first[r]) << "rank " << r + 1;
        }
    }
}

TEST(CrossTableRanking, EqualKeysKeepEveryPlayerOnce)
{
    const std::vector<double> points = {0, 1, 1, 1, 1, 1};
    const std::vector<double> sb = {0, 2, 2, 2, 2, 2};
    std::vector<int> order = rank_players(points, sb);
    std::sort(order.begin() + 1, order.end());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(CrossTableRanking, LargeSonnebornBergerLeavesTheTotal)
{
    // Two players drew 24 games with each other after winning many against
    // others: 12 points and SB 1500 stay "12", never "12.1".
    CrossTable t;
    t.ct_players = 2;
    t.ct_rounds = 1;
    t.ct_player_names = {"", "A", "B"};
    t.ct_player_elo = {0, 0, 0};
    t.ct_points = {0, 12, 12};
    t.ct_sb = {0, 1500, 1000};
    t.ct_opponents = {{}, {0, 2}, {0, 1}};
    t.ct_games = {{}, {0, 1}, {0, 1}};
    t.ct_colour = {{}, {0, 'w'}, {0, 'b'}};
    t.ct_score = {{}, {0, 0.5}, {0, 0.5}};
    t.ct_order = rank_players(t.ct_points, t.ct_sb);
    EXPECT_EQ(t.ct_order[2], 1);
    const CrossTableView view = cross_table_view(t);
    EXPECT_EQ(view.grid.text(1, 4), "12");
    EXPECT_EQ(view.grid.text(3, 4), "12");
    EXPECT_EQ(view.grid.text(2, 4), "1500");
    EXPECT_EQ(view.grid.text(4, 4), "1000");
}

TEST(CrossTableTexts, TotalsAndNumbers)
{
    EXPECT_EQ(total_text(0), "0");
    EXPECT_EQ(total_text(0.5), half);
    EXPECT_EQ(total_text(3.5), "3" + half);
    EXPECT_EQ(total_text(12), "12");
    EXPECT_EQ(plain_number(2.25), "2.25");
    EXPECT_EQ(plain_number(3), "3");
    EXPECT_EQ(plain_number(999.75), "999.75");
}

TEST(CrossTableTexts, AverageEloAndCategory)
{
    struct Case {
        std::vector<int> elo;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{0, 2250, 2250}, " (average elo: 2250  I cat.)"},
        {{0, 2275, 2275}, " (average elo: 2275  II cat.)"},
        {{0, 2249, 2249}, " (average elo: 2249   cat.)"},
        // 2287.5: shown as 2288, the category from the even 2288.
        {{0, 2400, 2300, 2250, 2200}, " (average elo: 2288  II cat.)"},
        // 2274.5: shown as 2275 (halves away from zero), category from 2274 (halves to even).
        {{0, 2274, 2275}, " (average elo: 2275  I cat.)"},
        {{0, 2700, 0}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(average_elo_text(c.elo, static_cast<int>(c.elo.size()) - 1), c.text);
    }
}

// The single round robin of four players, cell by cell (worked out by hand).
TEST(CrossTableGrid, SingleRoundRobinCells)
{
    CrossTable t = built({game(11, "Arnold", "Dunn", "1/2", "1"), game(12, "Berg", "Clark", "1-0", "1"),
                          game(13, "Dunn", "Clark", "0-1", "2"), game(14, "Arnold", "Berg", "1-0", "2"),
                          game(15, "Berg", "Dunn", "1-0", "3"), game(16, "Clark", "Arnold", "1/2", "3")});
    t.games.front().year = 2003;
    ASSERT_TRUE(t.ct_round_robin);
    EXPECT_FALSE(t.ct_double_round);
    EXPECT_EQ(t.ct_rounds, 4);
    EXPECT_EQ(rank_of(t, "Arnold"), 1);
    EXPECT_EQ(rank_of(t, "Berg"), 2);
    EXPECT_EQ(rank_of(t, "Clark"), 3);
    EXPECT_EQ(rank_of(t, "Dunn"), 4);
    EXPECT_DOUBLE_EQ(t.ct_sb[static_cast<std::size_t>(player_named(t, "Arnold"))], 3);
    EXPECT_DOUBLE_EQ(t.ct_sb[static_cast<std::size_t>(player_named(t, "Berg"))], 2);

    const CrossTableView view = cross_table_view(t);
    const platform::GridContents& g = view.grid;
    EXPECT_EQ(g.cols, 8);
    EXPECT_EQ(g.rows, 9);
    EXPECT_EQ(g.fixed_cols, 3);
    EXPECT_EQ(g.merge_cells, platform::kMergeRestrictRows);
    EXPECT_EQ(g.merge_col, (std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0, 0, 0}));
    // No Elo: the Elo column is hidden; 4 result columns of (10000 - 400 - 1600 - 0 - 200 - 800) / 4 - 20.
    EXPECT_EQ(g.col_width, (std::vector<int>{400, 1600, 0, 1730, 1730, 1730, 1730, 800}));
    EXPECT_EQ(view.grid_width_twips, 400 + 1600 + 4 * 1730 + 800 + 300);
    EXPECT_EQ(view.command1, "Cup 2003");
    EXPECT_EQ(view.command2, "rounds: 4;  players:4;  games: 6");

    const std::vector<std::vector<std::string>> expected = {
        {"", "Players", "ELO", "1", "2", "3", "4", "Total"},
        {"1", "Arnold", "0", "", "1", half, half, "2"},
        {"1", "Arnold", "0", "", "2w", "3b", "4w", "3"},
        {"2", "Berg", "0", "0", "", "1", "1", "2"},
        {"2", "Berg", "0", "1b", "", "3w", "4w", "2"},
        {"3", "Clark", "0", half, "0", "", "1", "1" + half},
        {"3", "Clark", "0", "1w", "2b", "", "4b", ""},
        {"4", "Dunn", "0", half, "0", "0", "", half},
        {"4", "Dunn", "0", "1b", "2b", "3w", "", ""},
    };
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
            EXPECT_EQ(g.text(r, c), expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                << "row " << r << " col " << c;
        }
    }
    // Fonts: results 14 over 10, the total blue, the tie-break 6.
    EXPECT_EQ(g.cell(1, 4)->font_size, 14);
    EXPECT_EQ(g.cell(2, 4)->font_size, 10);
    EXPECT_EQ(g.cell(1, 7)->font_size, 14);
    EXPECT_EQ(g.cell(1, 7)->colour, 0xFF0000U);
    EXPECT_EQ(g.cell(2, 7)->font_size, 6);

    // The window's clicks find each result's game, and nothing elsewhere.
    const CrossTableState state = cross_table_state(t, "base");
    EXPECT_EQ(cross_table_game(state, 1, 4), 14);  // Arnold - Berg
    EXPECT_EQ(cross_table_game(state, 2, 4), 14);
    EXPECT_EQ(cross_table_game(state, 7, 5), 13);  // Dunn - Clark
    EXPECT_EQ(cross_table_game(state, 5, 6), 13);  // Clark - Dunn
    EXPECT_EQ(cross_table_game(state, 5, 5), 0);   // Clark's own column
    EXPECT_EQ(cross_table_game(state, 1, 7), 0);   // total
    EXPECT_EQ(cross_table_game(state, 0, 4), 0);   // header
}

// The double round robin: the second game against an opponent stands n
// columns to the right of the first.
TEST(CrossTableGrid, DoubleRoundRobinSecondGroup)
{
    std::vector<TournamentGame> games;
    const char* pairs[][2] = {{"A", "B"}, {"C", "D"}, {"A", "C"}, {"B", "D"}, {"A", "D"}, {"B", "C"}};
    std::int64_t number = 1;
    for (const auto& p : pairs) games.push_back(game(number++, p[0], p[1], "1-0"));
    for (const auto& p : pairs) games.push_back(game(number++, p[1], p[0], "1/2"));
    CrossTable t = built(games);
    ASSERT_TRUE(t.ct_double_round);
    // Entry 1 without a year: no year in the caption.
    EXPECT_EQ(cross_table_view(t).command1, "Cup");
    EXPECT_EQ(t.ct_rounds, 8);
    const CrossTableView view = cross_table_view(t);
    // A: 3 wins and 3 draws, rank 1; B: 2 wins, rank 2 ...
    EXPECT_EQ(view.grid.text(1, 1), "A");
    EXPECT_EQ(view.grid.text(1, 4), "1");       // A - B, first game
    EXPECT_EQ(view.grid.text(2, 4), "2w");
    EXPECT_EQ(view.grid.text(1, 8), half);      // B - A, second game, 4 columns on
    EXPECT_EQ(view.grid.text(2, 8), "2b");
    EXPECT_EQ(view.grid.text(1, 3), "");
    EXPECT_EQ(view.grid.text(1, 7), "");
    const CrossTableState state = cross_table_state(t, "base");
    EXPECT_EQ(cross_table_game(state, 1, 4), 1);
    EXPECT_EQ(cross_table_game(state, 1, 8), 7);
    EXPECT_EQ(cross_table_game(state, 3, 3), 1);
    EXPECT_EQ(cross_table_game(state, 3, 7), 7);
}

// By rounds: a round without a game shows "-" over an empty cell; a game
// without a result fills both slots with "0" and gives no points.
TEST(CrossTableGrid, RoundsWithARestAndAGameWithoutResult)
{
    CrossTable t = built({game(1, "Eve", "Finn", "1-0", "1"), game(2, "Gus", "Hal", "+=", "1"),
                          game(3, "Eve", "Gus", "1/2", "3")});
    ASSERT_FALSE(t.ct_round_robin);
    EXPECT_EQ(t.ct_rounds, 3);
    const CrossTableView view = cross_table_view(t);
    const int eve = 1;  // 1.5 points
    EXPECT_EQ(view.grid.text(2 * eve - 1, 1), "Eve");
    EXPECT_EQ(view.grid.text(2 * eve - 1, 3), "1");
    EXPECT_EQ(view.grid.text(2 * eve - 1, 4), "-");
    EXPECT_EQ(view.grid.text(2 * eve, 4), "");
    EXPECT_EQ(view.grid.text(2 * eve - 1, 5), half);
    EXPECT_DOUBLE_EQ(t.ct_points[static_cast<std::size_t>(player_named(t, "Hal"))], 0);
    EXPECT_DOUBLE_EQ(t.ct_points[static_cast<std::size_t>(player_named(t, "Gus"))], 0.5);
    const int hal = rank_of(t, "Hal");
    EXPECT_EQ(view.grid.text(2 * hal - 1, 3), "0");
    const CrossTableState state = cross_table_state(t, "base");
    EXPECT_EQ(cross_table_game(state, 2 * hal - 1, 3), 2);
    EXPECT_EQ(cross_table_game(state, 2 * eve - 1, 4), 0);  // the "-" cell
}

TEST(CrossTableGrid, UnplacedGameIsLeftOutAlone)
{
    // "2" in a dotted tournament has no slot; the games after it are still placed.
    CrossTable t = built({game(1, "A", "B", "1-0", "1.1"), game(2, "C", "D", "1-0", "2"),
                          game(3, "A", "C", "1-0", "2.1")});
    EXPECT_EQ(t.ct_rounds, 2);
    const int a = player_named(t, "A");
    EXPECT_DOUBLE_EQ(t.ct_points[static_cast<std::size_t>(a)], 2);
    EXPECT_DOUBLE_EQ(t.ct_points[static_cast<std::size_t>(player_named(t, "C"))], 0);
    // No tie-break values in a dotted tournament.
    const CrossTableView view = cross_table_view(t);
    for (int r = 2; r < view.grid.rows; r += 2) EXPECT_EQ(view.grid.text(r, view.grid.cols - 1), "");
}

TEST(CrossTableGrid, ManyColumnsAreNarrow)
{
    std::vector<TournamentGame> games;
    for (int r = 1; r <= 20; ++r) games.push_back(game(r, "A", "B", "1-0", std::to_string(r)));
    const CrossTableView view = cross_table_view(built(games));
    EXPECT_EQ(view.grid.cols, 24);
    EXPECT_EQ(view.grid.col_width[3], 400);
    EXPECT_EQ(view.grid.col_width[22], 400);
}

}  // namespace
}  // namespace korvane::statistics
