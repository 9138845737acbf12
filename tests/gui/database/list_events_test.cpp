// The game list's events: clicks load and mark games, a right click on a
// CBF row asks for the pop-up menu, boxes mark CBF games only, page keys;
// a game of a PGN list shown under its number in the file.
#include "database/list_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>

#include "case_names.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "database_fixture.h"
#include "pgn/pgn_import.h"

namespace korvane::database {
namespace {

using namespace testing;

const char* const three_games =
    "[Event \"E1\"]\n[White \"Anand\"]\n[Black \"Topalov\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 "
    "1-0\n\n"
    "[Event \"E2\"]\n[White \"Carlsen\"]\n[Black \"Caruana\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n"
    "[Event \"E3\"]\n[White \"Ding\"]\n[Black \"Nepo\"]\n[Result \"*\"]\n\n1. c4 *\n";

// The three games as a CBF pair "games" and as "games.pgn" in the harness folder.
void write_three_games(Harness& h) {
    korvane::testing::write_file(h.path("games.pgn"), three_games);
    pgn::ImportRequest request;
    request.pgn_file = h.path("games.pgn");
    request.private_folder = h.path("conv");
    std::filesystem::create_directories(h.path("conv"));
    ASSERT_EQ(pgn::convert_pgn(request, h.window, h.progress).games_written, 3);
    std::filesystem::rename(h.path("conv/temp.cbf"), h.path("games.cbf"));
    std::filesystem::rename(h.path("conv/temp.cbi"), h.path("games.cbi"));
}

TEST(GameListEvents, ALeftClickOnACbfRowMarksAndLoadsTheGame) {
    Harness h;
    write_three_games(h);
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("games.cbf").string()).opened);
    const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, 1, false);
    EXPECT_EQ(click.action, ClickAction::loaded);
    EXPECT_EQ(click.clicked_game, 2);
    EXPECT_EQ(h.db.state.current_game, 2);
    EXPECT_EQ(h.game->header.hdr_white, "Carlsen");
    EXPECT_EQ(h.game->header.hdr_result, "0-1");
    EXPECT_EQ(h.game->current_game, 2);
    EXPECT_TRUE(h.db.state.game_marks[1]);
    EXPECT_TRUE(h.db.model.rows()[1].marked);
    EXPECT_NE(h.window.move_text_plain().find("d4"), std::string::npos)
        << h.window.move_text_plain();
}

TEST(GameListEvents, ARightClickOnACbfRowOnlyAsksForThePopupMenu) {
    Harness h;
    write_three_games(h);
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("games.cbf").string()).opened);
    const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, 2, true);
    EXPECT_EQ(click.action, ClickAction::show_popup);
    EXPECT_EQ(click.clicked_game, 3);
    EXPECT_EQ(h.db.state.current_game, 3);
    EXPECT_FALSE(h.db.state.game_marks[2]);
    EXPECT_EQ(h.game->header.hdr_white, "");
}

TEST(GameListEvents, AClickOnAPgnRowConvertsAndLoadsThatGame) {
    for (const bool right : {false, true}) {
        Harness h;
        write_three_games(h);
        ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("games.pgn").string()).opened);
        const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, 2, right);
        EXPECT_EQ(click.action, ClickAction::loaded);
        EXPECT_EQ(h.db.state.current_game, 3);
        EXPECT_EQ(h.game->header.hdr_white, "Ding");
        EXPECT_EQ(h.game->current_game, 3);
        EXPECT_TRUE(std::filesystem::exists(h.db.private_folder / "temp.cbf"));
        EXPECT_FALSE(h.db.model.rows()[2].marked);
    }
}

TEST(GameListEvents, APgnListedWithTheMovesColumnLoadsFromTheConvertedBase) {
    Harness h;
    write_three_games(h);
    h.options.show_moves = true;
    const OpenResult opened = open_database(h.db, h.dw, h.options, h.path("games.pgn").string());
    ASSERT_TRUE(opened.opened) << opened.message;
    EXPECT_EQ(h.db.state.database_type, "pgn");
    EXPECT_TRUE(h.db.state.pgn_listed_converted);
    ASSERT_EQ(h.db.model.rows().size(), 3U);
    EXPECT_NE(cell(h.db, 0, col_move_list).find("e4"), std::string::npos);
    const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, 0, false);
    EXPECT_EQ(click.action, ClickAction::loaded);
    EXPECT_EQ(h.game->header.hdr_white, "Anand");
}

// A PGN file changed after it was listed, before the click or while the
// clicked game is converted: the row's game may be gone, or another game may
// stand where it stood. The click loads nothing, says so and lists the file
// again; then a click shows the game its row names.
struct ChangedPgn {
    const char* name;
    const char* text;     // the file as another program wrote it
    int row;              // the row clicked (0-based)
    std::int64_t games;   // games listed again
    const char* white;    // White of the game the row names afterwards
};

// A window that runs a step once, when events are next let run: the
// conversion of a clicked game lets them run once it has read the game.
struct StepAtEventsWindow : chess::HeadlessWindow {
    std::function<void()> step;
    void process_events() override {
        if (step) std::exchange(step, nullptr)();
        chess::HeadlessWindow::process_events();
    }
};

class PgnChangedSinceListed : public ::testing::TestWithParam<std::tuple<ChangedPgn, bool>> {};

TEST_P(PgnChangedSinceListed, AClickLoadsNothingAndTheFileIsListedAgain) {
    const auto& [c, while_converted] = GetParam();
    Harness h;
    StepAtEventsWindow window;
    h.game->window = &window;
    DatabaseWindow dw{window, h.progress};
    write_three_games(h);
    ASSERT_TRUE(open_database(h.db, dw, h.options, h.path("games.pgn").string()).opened);
    const auto change = [&] { korvane::testing::write_file(h.path("games.pgn"), c.text); };
    if (while_converted) {
        window.step = change;
    } else {
        change();
    }
    window.messages.clear();
    const ClickResult click = game_list_click(h.db, dw, *h.game, h.files, c.row, false);
    EXPECT_FALSE(window.step) << "the file was not changed";
    EXPECT_NE(click.action, ClickAction::loaded);
    EXPECT_TRUE(click.list_reloaded);
    EXPECT_EQ(h.game->header.hdr_white, "");
    ASSERT_EQ(window.messages.size(), 1U) << ::testing::PrintToString(window.messages);
    EXPECT_EQ(window.messages.front(), std::string(list_out_of_date_message) + "\r\n" + h.path("games.pgn").string() +
                                           "\r\n" + list_reloaded_note);
    ASSERT_EQ(h.db.state.game_count, c.games);
    const auto row = std::min<int>(c.row, static_cast<int>(c.games) - 1);
    EXPECT_EQ(cell(h.db, row, col_white), c.white);
    EXPECT_EQ(game_list_click(h.db, dw, *h.game, h.files, row, false).action, ClickAction::loaded);
    EXPECT_EQ(h.game->header.hdr_white, c.white);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PgnChangedSinceListed,
    ::testing::Combine(
        ::testing::Values(ChangedPgn{"TheRowsGameIsGone", "[Event \"only\"]\n[White \"Kramnik\"]\n\n1. e4 *\n", 2, 1,
                                     "Kramnik"},
                          // The first game deleted: the third row's line now holds no game, the second row's another.
                          ChangedPgn{"AnotherGameStandsWhereTheRowsStood",
                                     "[Event \"E2\"]\n[White \"Carlsen\"]\n[Black \"Caruana\"]\n[Result \"0-1\"]\n\n"
                                     "1. d4 d5 0-1\n\n[Event \"E3\"]\n[White \"Ding\"]\n[Black \"Nepo\"]\n"
                                     "[Result \"*\"]\n\n"
                                     "1. c4 *\n\n[Event \"E4\"]\n[White \"Gukesh\"]\n\n1. Nf3 *\n",
                                     1, 3, "Ding"}),
        ::testing::Bool()),
    [](const auto& param_info) {
        return std::string(std::get<0>(param_info.param).name) +
               (std::get<1>(param_info.param) ? "WhileItsGameIsConverted" : "BeforeTheClick");
    });

TEST(GameListEvents, BoxesMarkCbfGamesOnly) {
    Harness h;
    write_three_games(h);
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("games.cbf").string()).opened);
    const QModelIndex box = h.db.model.index(0, col_number);
    EXPECT_TRUE(h.db.model.setData(box, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(h.db.state.game_marks[0]);
    EXPECT_TRUE(h.db.model.setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(h.db.state.game_marks[0]);

    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("games.pgn").string()).opened);
    const QModelIndex pgn_box = h.db.model.index(0, col_number);
    EXPECT_FALSE(h.db.model.setData(pgn_box, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(h.db.model.data(pgn_box, Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST(GameListEvents, PageKeysMoveThroughTheList) {
    Harness h;
    write_database(h.path("n"), numbered_records(1000));
    h.db.state.list_page_rows = 25;
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("n.cbf").string()).opened);
    EXPECT_TRUE(game_list_key_down(h.db, h.window, h.options, key_page_down));
    EXPECT_EQ(h.db.scroll.value, 25);
    EXPECT_EQ(h.db.model.rows().front().game, 26);
    EXPECT_TRUE(game_list_key_down(h.db, h.window, h.options, key_page_up));
    EXPECT_EQ(h.db.model.rows().front().game, 1);
    EXPECT_TRUE(game_list_key_down(h.db, h.window, h.options, key_end));
    EXPECT_EQ(page_games(h.db).front(), 976);
    EXPECT_EQ(page_games(h.db).back(), 1000);
    EXPECT_FALSE(game_list_key_down(h.db, h.window, h.options, key_page_down));
    EXPECT_TRUE(game_list_key_down(h.db, h.window, h.options, key_home));
    EXPECT_EQ(page_games(h.db).front(), 1);
    EXPECT_EQ(h.db.scroll.small_change, 1);
    EXPECT_EQ(h.db.scroll.large_change, 25);
    EXPECT_TRUE(h.db.scroll.enabled);
}

TEST(GameListEvents, NothingHappensDuringALongOperation) {
    Harness h;
    write_three_games(h);
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("games.cbf").string()).opened);
    LongOperation running(h.db);
    EXPECT_EQ(game_list_click(h.db, h.dw, *h.game, h.files, 0, false).action, ClickAction::none);
    EXPECT_FALSE(open_database(h.db, h.dw, h.options, h.path("games.pgn").string()).opened);
    EXPECT_EQ(h.db.state.database_type, "cbf");
    EXPECT_FALSE(
        h.db.model.setData(h.db.model.index(0, col_number), Qt::Checked, Qt::CheckStateRole));
}

}  // namespace
}  // namespace korvane::database

namespace korvane::database {
namespace {

using namespace testing;

TEST(GameListEvents, ALongListScrollsOneGamePerStep) {
    // 40,000 games one to a page: a step per game whatever the length.
    Harness h;
    write_database(h.path("long"), numbered_records(40000));
    h.db.state.list_page_rows = 1;
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("long.cbf").string()).opened);
    EXPECT_EQ(h.db.scroll.maximum, 39999);
    EXPECT_EQ(h.db.scroll.small_change, 1);
    EXPECT_EQ(h.db.scroll.large_change, 1);
    h.db.scroll.value = 12345;
    vscroll_change(h.db, h.window, h.options);
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{12346}));
    EXPECT_TRUE(game_list_key_down(h.db, h.window, h.options, key_end));
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{40000}));
    EXPECT_EQ(h.db.scroll.value, 39999);
    EXPECT_TRUE(game_list_key_down(h.db, h.window, h.options, key_page_up));
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{39999}));
    // Another database: its own range, back at the top.
    write_database(h.path("short"), numbered_records(10));
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("short.cbf").string()).opened);
    EXPECT_EQ(h.db.scroll.maximum, 9);
    EXPECT_EQ(h.db.scroll.value, 0);
}

// A PGN file listed from its converted base, whose second game the
// converter leaves out: the list's second row holds the file's third game,
// and a click on it shows that game under its number in the file (the move
// text's heading and the numbers of the game shown), not under its row.
struct LeftOutGame {
    const char* name;
    const char* tags;  // the tags that leave the second game out
};

class PgnListedWithAGameLeftOut : public ::testing::TestWithParam<LeftOutGame> {};

TEST_P(PgnListedWithAGameLeftOut, AClickShowsTheGameUnderItsNumberInTheFile) {
    Harness h;
    korvane::testing::write_file(
        h.path("games.pgn"),
        std::string("[Event \"E1\"]\n[White \"Anand\"]\n[Black \"Topalov\"]\n[Result \"1-0\"]\n\n"
                    "1. e4 e5 1-0\n\n"
                    "[Event \"E2\"]\n[White \"Carlsen\"]\n[Black \"Caruana\"]\n") +
            GetParam().tags +
            "[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n"
            "[Event \"E3\"]\n[White \"Ding\"]\n[Black \"Nepo\"]\n[Result \"*\"]\n\n1. c4 *\n");
    h.options.show_moves = true;
    const OpenResult opened = open_database(h.db, h.dw, h.options, h.path("games.pgn").string());
    ASSERT_TRUE(opened.opened) << opened.message;
    ASSERT_TRUE(h.db.state.pgn_listed_converted);
    ASSERT_EQ(h.db.model.rows().size(), 2U);
    ASSERT_EQ(cell(h.db, 1, col_white), "Ding");

    struct Click {
        int row;
        std::int64_t number;  // the game's number in the file
        const char* players;
    };
    for (const Click& c : {Click{1, 3, "Ding - Nepo"}, Click{0, 1, "Anand - Topalov"}}) {
        const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, c.row, false);
        ASSERT_EQ(click.action, ClickAction::loaded) << "row " << c.row;
        const std::string text = h.window.move_text_plain();
        EXPECT_EQ(text.substr(0, text.find('\n') + 1),
                  std::string(c.players) + "; game " + std::to_string(c.number) + " \r\n");
        EXPECT_EQ(h.game->current_game, c.number);
        EXPECT_EQ(h.db.state.current_game, c.number);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Games, PgnListedWithAGameLeftOut,
    ::testing::Values(
        LeftOutGame{"OfAnotherVariant", "[Variant \"crazyhouse\"]\n"},
        LeftOutGame{"OfChess960",
                    "[SetUp \"1\"]\n"
                    "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1\"]\n"},
        LeftOutGame{"WithAFenThatIsNoPosition", "[SetUp \"1\"]\n[FEN \"no position\"]\n"}),
    korvane::testing::NamedCase{});

}  // namespace
}  // namespace korvane::database
