/*
 * Tests opening classification of the game in memory against a book built from a small base.
 * BookAndBase writes a base of ECO-tagged games and its .cbk book into a scratch directory, and
 * Game starts a game and enters coordinate moves into a GameState whose window is headless. Each
 * test calls classify_game_opening with the book's base name and checks the found flag, the header
 * ECO text, panel 9, the ply the game is left at and the message text. The last tests check
 * player_and_source_line and main_line_ply on their own.
 */
#include "../gamefiles/entered_game.h"
#include "book_fixture.h"
#include "chess/fen.h"
#include "openings/book_builder.h"
#include "openings/classify_game.h"

#include <fstream>

namespace korvane::openings {
namespace {

// A base of games beside a book built from it.
struct BookAndBase {
    korvane::testing::ScratchDir dir;
    std::string name;
    // with_base false writes only the book, so classification has the game number but no player
    // and source line to show.
    explicit BookAndBase(const std::vector<test::TestGame>& games, bool with_base = true)
    {
        name = (dir / "eco").string();
        BookBuilder builder(40, 100000);
        // Game numbers start at 1 in list order, so with eco_games the C60 row is game 2 and the
        // A40 row game 3, as the expected messages assume.
        std::int32_t n = 0;
        for (const auto& game : games) {
            const auto record = test::game_record(game);
            // The ECO number is read back from the encoded header bytes, so the book stores what
            // the base's header holds.
            const int eco = gamefiles::eco_number_from_header(record.header.player_len_byte,
                                                              record.header.source_len_byte, record.header.flags);
            EXPECT_TRUE(builder.add_game(++n, eco, record.move_bytes));
        }
        const auto bytes = builder.book_bytes();
        // The book goes to <name>.cbk beside the base <name>, the pair that classify_game_opening
        // finds from one base name.
        std::ofstream out(dir / "eco.cbk", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (with_base) test::write_games(dir / "eco", games);
    }
};

// C20 after 1.e4 e5, C60 deeper on the same line, and A40 after 1.d4; the third text is the source
// shown in the message.
const std::vector<test::TestGame> eco_games = {
    {"e2e4 e7e5", "C20", "C20 King's Pawn Game"},
    {"e2e4 e7e5 g1f3 b8c6 f1b5", "C60", "C60 Ruy Lopez"},
    {"d2d4", "A40", "A40 Queen's Pawn"},
};

struct Game {
    std::unique_ptr<chess::GameState> g = std::make_unique<chess::GameState>();
    chess::HeadlessWindow window;
    explicit Game(const std::vector<std::string>& moves)
    {
        // The tests read messages and panel texts from this window.
        gamefiles::start_new_game(*g, window);
        gamefiles::enter_coordinate_moves(*g, moves);
    }
};

TEST(ClassifyGame, DeepestPositionInTheBookWins)
{
    BookAndBase book(eco_games);
    Game game({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4"});
    // Clearing the ECO text shows that the classification writes it.
    game.g->header.hdr_eco = "";
    const auto result = classify_game_opening(*game.g, book.name, "");
    ASSERT_TRUE(result.found);
    EXPECT_EQ(game.g->header.hdr_eco, "C60");
    // The ECO line starts with a blank, and panel 9 shows the same text.
    EXPECT_EQ(result.eco_line, " C60");
    EXPECT_EQ(game.window.status_panel(9), " C60");
    // Plies count from 0, so the fifth move, 3.Bb5, is ply 4. The later a6 and Ba4 are not in the
    // book, so the game is left at the deepest hit.
    EXPECT_EQ(game.g->current_ply, 4);  // after 3.Bb5
    EXPECT_EQ(game.window.messages.size(), 1U);
    // The message names the book, the base, the first game that reached the position (game 2) and
    // that game's player-and-source line.
    EXPECT_EQ(result.message, "opening:  C60\r\n\r\nbook: " + book.name + ".cbk\r\n\r\nfile: " + book.name +
                                  ".cbf\r\ngame: 2\r\nwhite - black C60 Ruy Lopez\r\n");
}

TEST(ClassifyGame, MissPutsTheGameBack)
{
    BookAndBase book(eco_games);
    Game game({"c2c4", "e7e5"});
    game.g->header.hdr_eco = "B00";
    // Ply and board are saved so the test can check that a miss leaves the game where it was, with
    // the ECO text and panel 9 untouched.
    const int ply = game.g->current_ply;
    const chess::Position board = game.g->level();
    const auto result = classify_game_opening(*game.g, book.name, "");
    EXPECT_FALSE(result.found);
    EXPECT_EQ(game.g->header.hdr_eco, "B00");
    EXPECT_EQ(game.window.status_panel(9), "");
    EXPECT_TRUE(game.window.messages.empty());
    EXPECT_EQ(game.g->current_ply, ply);
    EXPECT_EQ(game.g->level(), board);
}

TEST(ClassifyGame, NoGameAndNoBook)
{
    BookAndBase book(eco_games);
    auto g = std::make_unique<chess::GameState>();
    chess::HeadlessWindow window;
    g->window = &window;
    classify_game_opening(*g, book.name, "");
    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0], "no game in memory");
    Game game({"e2e4"});
    // A base name with no .cbk beside it gives a single message starting with "Cannot find file:".
    classify_game_opening(*game.g, (book.dir / "none").string(), "");
    ASSERT_EQ(game.window.messages.size(), 1U);
    EXPECT_EQ(game.window.messages[0].rfind("Cannot find file:", 0), 0U);
}

TEST(ClassifyGame, BookWithoutItsBase)
{
    BookAndBase book(eco_games, false);
    Game game({"d2d4", "g8f6"});
    // The third argument names another base, and the book's own base is absent. The message
    // therefore has an empty file name and no player line.
    const auto result = classify_game_opening(*game.g, book.name, (book.dir / "other").string());
    ASSERT_TRUE(result.found);
    EXPECT_EQ(result.message,
              "opening:  A40\r\n\r\nbook: " + book.name + ".cbk\r\n\r\nfile: .cbf\r\ngame: 3\r\n\r\n");
}

TEST(ClassifyGame, FirstGameOutsideTheBase)
{
    BookAndBase book(eco_games);
    // A base of the same name with one game only: game 3 is not in it.
    test::write_games(book.dir / "eco", {eco_games[0]});
    Game game({"d2d4"});
    const auto result = classify_game_opening(*game.g, book.name, "");
    ASSERT_TRUE(result.found);
    // Game 3 lies past the one-game base, so the file name stays but the player-and-source line is
    // empty.
    EXPECT_EQ(result.message, "opening:  A40\r\n\r\nbook: " + book.name + ".cbk\r\n\r\nfile: " + book.name +
                                  ".cbf\r\ngame: 3\r\n\r\n");
}

struct LineCase {
    const char* name;
    const char* player;
    const char* source;
    const char* line;
};

class PlayerAndSource : public ::testing::TestWithParam<LineCase> {};

TEST_P(PlayerAndSource, OneBlankBetween)
{
    const LineCase& c = GetParam();
    // Exactly one blank joins the two texts, even when one of them brings its own blank, and none
    // is added when either text is empty.
    EXPECT_EQ(player_and_source_line(c.player, c.source), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlayerAndSource,
    ::testing::Values(LineCase{"Both", "white - black", "B90 Sicilian", "white - black B90 Sicilian"},
                      LineCase{"BlankAfterThePlayers", "white - black ", "B90", "white - black B90"},
                      LineCase{"BlankBeforeTheSource", "white - black", " B90", "white - black B90"},
                      LineCase{"NoSource", "white - black", "", "white - black"},
                      LineCase{"NoPlayers", "", "B90 Sicilian", "B90 Sicilian"}, LineCase{"Neither", "", "", ""}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(ClassifyGame, MainLinePlies)
{
    Game game({"e2e4", "e7e5"});
    // With two moves entered, plies 0 and 1 map to themselves and any ply past the main line gives
    // -1.
    EXPECT_EQ(main_line_ply(*game.g, 0), 0);
    EXPECT_EQ(main_line_ply(*game.g, 1), 1);
    EXPECT_EQ(main_line_ply(*game.g, 2), -1);
}

}  // namespace
}  // namespace korvane::openings
