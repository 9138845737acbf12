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

struct Build {
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    CreateBookResult run(const CreateBookRequest& request) { return create_book(request, window, progress); }
};

CreateBookRequest request_for(const korvane::testing::ScratchDir& dir, int depth = 40)
{
    CreateBookRequest request;
    request.database_name = (dir / "games").string();
    request.book_name = (dir / "games").string();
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
    EXPECT_EQ(std::filesystem::file_size(dir / "games.cbk"), 3U * 56U);
    EXPECT_FALSE(b.progress.progress_visible);
}

TEST(CreateBook, PanelTenShowsTheCountAtMultiplesOfFifty)
{
    korvane::testing::ScratchDir dir;
    // 20 first moves with 3 replies each: the initial position, 20 and 60
    // positions, 81 in all; the count passes 50 inside a game.
    const std::vector<std::string> first = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                            "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                            "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    std::vector<test::TestGame> games;
    for (const std::string& white : first) {
        for (const char* black : {"a7a6", "h7h6", "b8c6"}) games.push_back({white + " " + black});
    }
    test::write_games(dir / "games", games);
    Build b;
    const CreateBookResult result = b.run(request_for(dir, 2));
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.positions, 81);
    EXPECT_EQ(b.window.status_panel(10), "50");
}

TEST(CreateBook, ListOrderDecidesTheFirstGame)
{
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", {{"e2e4 e7e5", "C20"}, {"e2e4 c7c5", "B20"}});
    CreateBookRequest request = request_for(dir);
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
        old << std::string(112, 'k');
    }
    {
        std::ofstream damaged(dir / "games.cbi", std::ios::binary | std::ios::trunc);
        damaged << std::string("\0\0\0\x64", 4);  // 99 games, but no offsets
    }
    Build b;
    EXPECT_FALSE(b.run(request_for(dir)).written);
    ASSERT_EQ(b.window.messages.size(), 1U);
    EXPECT_EQ(b.window.messages[0].rfind("Damaged index:", 0), 0U);
    EXPECT_EQ(file_text(dir / "games.cbk"), std::string(112, 'k'));
    EXPECT_FALSE(std::filesystem::exists(dir / "games.cbk.new"));
}

TEST(CreateBook, NoGamesAndSetUpGames)
{
    korvane::testing::ScratchDir dir;
    test::write_records(dir / "games", {});
    Build b;
    EXPECT_FALSE(b.run(request_for(dir)).written);
    EXPECT_EQ(b.window.messages.back().rfind("No games:", 0), 0U);
    // A set-up game adds nothing.
    auto setup = test::game_record(test::TestGame{"e2e4"});
    setup.header.flags |= gamefiles::cbf_flag_setup;
    setup.setup = std::array<std::uint8_t, gamefiles::cbf_setup_size>{};
    test::write_records(dir / "games", {setup, test::game_record(test::TestGame{"d2d4"})});
    Build c;
    const CreateBookResult result = c.run(request_for(dir));
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.positions, 2);
}

TEST(CreateBook, StopStillWritesTheGamesRead)
{
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", {{"e2e4 e7e5"}, {"d2d4 d7d5"}, {"c2c4 c7c5"}});
    Build b;
    b.progress.stop_after_polls = 1;
    const CreateBookResult result = b.run(request_for(dir));
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.games_read, 1);
    EXPECT_EQ(result.positions, 3);
    EXPECT_FALSE(b.progress.stop_request);
}

TEST(CreateBook, SmallCapacityGivesExactlyThatManyRecords)
{
    korvane::testing::ScratchDir dir;
    test::write_games(dir / "games", {{"e2e4 e7e5 g1f3 b8c6 f1b5"}, {"d2d4 d7d5 c2c4 e7e6"}});
    CreateBookRequest request = request_for(dir);
    request.capacity = 4;
    Build b;
    const CreateBookResult result = b.run(request);
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.positions, 4);
    EXPECT_EQ(std::filesystem::file_size(dir / "games.cbk"), 4U * 56U);
}

}  // namespace
}  // namespace korvane::openings
