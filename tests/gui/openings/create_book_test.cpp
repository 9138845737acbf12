/*
 * Tests create_book, which reads a base of games and writes a .cbk book of positions with the same
 * name. Build pairs a window that records every text written to panel 10 with a headless progress
 * service whose stop_after_polls can simulate a user's stop. request_for points both the database
 * and the book at the same scratch base. The tests cover the record count and file size, the
 * running count on panel 10, which game is recorded as first, keeping the old book when the index
 * is damaged, skipping set-up games, a stop part way and a capacity limit.
 */
#include "book_fixture.h"
#include "openings/book_file.h"
#include "openings/create_book.h"

#include <fstream>
#include <sstream>

namespace korvane::openings {
namespace {

std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A window that keeps every text written to the count panel (panel 10).
struct CountRecordingWindow : chess::HeadlessWindow {
    std::vector<std::string> counts;
    void set_status_panel(int panel, std::string_view text) override
    {
        // Only panel 10 texts are kept, and the base class still sees every call so messages and
        // other panels behave as usual.
        if (panel == 10) counts.emplace_back(text);
        chess::HeadlessWindow::set_status_panel(panel, text);
    }
};

struct Build {
    CountRecordingWindow window;
    pgn::HeadlessConversionServices progress;
    CreateBookResult run(const CreateBookRequest& request) { return create_book(request, window, progress); }
};

CreateBookRequest request_for(const korvane::testing::ScratchDir& dir, int depth = 40)
{
    CreateBookRequest request;
    request.database_name = (dir / "games").string();
    request.book_name = (dir / "games").string();
    // Depth 2 keeps few positions, which makes the counts in the tests easy to work out.
    request.book_depth = depth;
    return request;
}

TEST(CreateBook, WritesTheBookAndSaysHowManyPositions)
{
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", {{"e2e4 e7e5 g1f3"}, {"d2d4 d7d5 c2c4"}});
    Build b;
    const CreateBookResult result = b.run(request_for(dir, 2));
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.positions, 3);
    EXPECT_EQ(b.window.messages.back(), "3 positions saved");
    // Each position takes one 56-byte record, so three positions give 168 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "games.cbk"), 3U * 56U);
    // The progress display is hidden again once the run ends.
    EXPECT_FALSE(b.progress.progress_visible);
}

// Games of white first moves, each answered by every one of black_replies:
// with depth 2 the book holds the initial position, one position for each
// first move and one for each game.
std::vector<test::TestGame> first_move_games(std::size_t white_moves, const std::vector<const char*>& black_replies)
{
    // These are White's twenty legal first moves, so each one leads to its own position.
    const std::vector<std::string> first = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                            "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                            "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    std::vector<test::TestGame> games;
    // white_moves above 20 is capped by the list length.
    for (std::size_t i = 0; i < white_moves && i < first.size(); ++i) {
        for (const char* black : black_replies) games.push_back({first[i] + " " + black});
    }
    return games;
}

// Panel 10 shows the count of positions each time it reaches a multiple of
// 50 and, when the games are read (all of them or up to a stop), ends on
// the number the closing message says.
struct CountCase {
    const char* name;
    std::size_t white_moves;
    std::vector<const char*> black_replies;
    int stop_after_polls;            // -1: no stop
    std::vector<std::string> shown;  // the texts of panel 10 in turn
};

// Makes gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CountPanel : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountPanel, EndsOnTheFinalCount)
{
    const CountCase& c = GetParam();
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", first_move_games(c.white_moves, c.black_replies));
    Build b;
    // The Stopped case relies on one poll per game: a stop after 45 polls leaves 45 games read.
    b.progress.stop_after_polls = c.stop_after_polls;
    const CreateBookResult result = b.run(request_for(dir, 2));
    ASSERT_TRUE(result.written);
    EXPECT_EQ(b.window.counts, c.shown);
    // The last panel text must equal both the count in the closing message and result.positions.
    EXPECT_EQ(b.window.messages.back(), c.shown.back() + " positions saved");
    EXPECT_EQ(std::to_string(result.positions), c.shown.back());
}

// In BelowFifty, 3 first moves with 2 replies each give 1 + 3 + 6 = 10 positions. That never
// reaches 50, so panel 10 shows only the final count.
INSTANTIATE_TEST_SUITE_P(
    CreateBook, CountPanel,
    ::testing::Values(
        // 1 + 20 + 60 positions: the count passes 50 inside a game.
        CountCase{"PastAMultipleOfFifty", 20, {"a7a6", "h7h6", "b8c6"}, -1, {"50", "81"}},
        // 1 + 11 + 88 positions: the last step is the final count, written once.
        CountCase{"OnAMultipleOfFifty", 11,
                  {"a7a6", "a7a5", "b7b6", "b7b5", "g8f6", "g8h6", "b8c6", "b8a6"}, -1, {"50", "100"}},
        CountCase{"BelowFifty", 3, {"a7a6", "h7h6"}, -1, {"10"}},
        // Stopped after 45 of 60 games: 1 + 15 + 45 positions are written.
        CountCase{"Stopped", 20, {"a7a6", "h7h6", "b8c6"}, 45, {"50", "61"}}),
    [](const ::testing::TestParamInfo<CountCase>& p) { return std::string(p.param.name); });

TEST(CreateBook, ListOrderDecidesTheFirstGame)
{
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", {{"e2e4 e7e5", "C20"}, {"e2e4 c7c5", "B20"}});
    CreateBookRequest request = request_for(dir);
    // list_order reads game 2 before game 1, so the initial position records the B20 game as its
    // first game and takes its ECO.
    request.list_order = {2, 1};
    Build b;
    ASSERT_TRUE(b.run(request).written);
    auto opened = BookFile::open(request.book_name);
    ASSERT_TRUE(std::holds_alternative<BookFile>(opened));
    CbkEntry r;
    ASSERT_TRUE(std::get<BookFile>(opened).read(1, r));  // the initial position
    EXPECT_EQ(first_game(r), 2);
    EXPECT_EQ(book_eco_text(eco_field(r)), "B20");
}

TEST(CreateBook, UnreadableIndexKeepsTheOldBook)
{
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", {{"e2e4 e7e5"}});
    {
        std::ofstream old(dir / "games.cbk", std::ios::binary);
        // 112 bytes, two records' worth, stand in as an old book that must survive the failed run.
        old << std::string(112, 'k');
    }
    {
        std::ofstream damaged(dir / "games.cbi", std::ios::binary | std::ios::trunc);
        damaged << std::string("\0\0\0\x64", 4);  // 99 games, but no offsets
    }
    Build b;
    // The damaged index must fail the run before the book is touched: the old bytes stay and no
    // games.cbk.new file is left.
    EXPECT_FALSE(b.run(request_for(dir)).written);
    ASSERT_EQ(b.window.messages.size(), 1U);
    EXPECT_EQ(b.window.messages[0].rfind("Damaged index:", 0), 0U);
    EXPECT_EQ(file_text(dir / "games.cbk"), std::string(112, 'k'));
    EXPECT_FALSE(std::filesystem::exists(dir / "games.cbk.new"));
}

TEST(CreateBook, NoGamesAndSetUpGames)
{
    korvane::testing::ScratchDir dir;
    // An empty base reports "No games:" and writes no book.
    test::write_records(dir / "games", {});
    Build b;
    EXPECT_FALSE(b.run(request_for(dir)).written);
    EXPECT_EQ(b.window.messages.back().rfind("No games:", 0), 0U);
    // A set-up game adds nothing.
    auto setup = test::game_record(test::TestGame{"e2e4"});
    // The set-up flag plus a set-up block marks the first game as starting from a set-up position.
    setup.header.flags |= gamefiles::cbf_flag_setup;
    setup.setup = std::array<std::uint8_t, gamefiles::cbf_setup_size>{};
    test::write_records(dir / "games", {setup, test::game_record(test::TestGame{"d2d4"})});
    Build c;
    const CreateBookResult result = c.run(request_for(dir));
    ASSERT_TRUE(result.written);
    // Only the d2d4 game counts: the start position and the position after 1.d4 make 2 records.
    EXPECT_EQ(result.positions, 2);
}

TEST(CreateBook, StopStillWritesTheGamesRead)
{
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", {{"e2e4 e7e5"}, {"d2d4 d7d5"}, {"c2c4 c7c5"}});
    Build b;
    b.progress.stop_after_polls = 1;
    // A stop after the first poll leaves one game, e2e4 e7e5, read. Its start position and the
    // positions after each of its two moves give 3 records, and the book is still written.
    const CreateBookResult result = b.run(request_for(dir));
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.games_read, 1);
    EXPECT_EQ(result.positions, 3);
    // The stop request is cleared once the run ends.
    EXPECT_FALSE(b.progress.stop_request);
}

TEST(CreateBook, SmallCapacityGivesExactlyThatManyRecords)
{
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", {{"e2e4 e7e5 g1f3 b8c6 f1b5"}, {"d2d4 d7d5 c2c4 e7e6"}});
    CreateBookRequest request = request_for(dir);
    // The two games offer 1 + 5 + 4 = 10 distinct positions, but capacity 4 keeps the book to 4
    // records.
    request.capacity = 4;
    Build b;
    const CreateBookResult result = b.run(request);
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.positions, 4);
    EXPECT_EQ(std::filesystem::file_size(dir / "games.cbk"), 4U * 56U);
}

}  // namespace
}  // namespace korvane::openings
