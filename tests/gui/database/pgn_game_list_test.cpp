// The PGN game list: the column texts of a game's tags, the game boundaries
// shared with the converter, and the list's pages.
#include "database/pgn_game_list.h"

#include <gtest/gtest.h>

#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/merge_databases.h"
#include "database/open_database.h"
#include "database_fixture.h"
#include "pgn/pgn_import.h"

namespace korvane::database {
namespace {

using namespace testing;

pgn::PgnGame game_of(std::vector<std::string> lines) {
    pgn::PgnGame game;
    game.number = 1;
    game.first_line = 1;
    game.lines = std::move(lines);
    return game;
}

// Column values: white, wELO, black, bELO, source, ECO, year, result, mov, comment.
TEST(PgnGameList, ColumnTextsOfTags) {
    // The expected values follow these rules. "Smith, John" becomes "Smith,John" and "Smith-Jones"
    // becomes "Smith_Jones". The source is event, site and "(round)", leaving out a "?" event or
    // one equal to the site. Results such as "1/2-1/2" show as "1/2". The mov column fits
    // (PlyCount+1)/2 in three digits: 81 gives 041, 2 gives 001, 0 gives 000, while a missing or
    // non-numeric count gives "?". A FEN after ECO shows "pos", and an ECO after FEN is shown
    // again.
    struct Case {
        std::string what;
        std::vector<std::string> lines;
        PgnColumnValues expected;
    };
    const std::vector<Case> cases = {
        {"plain game",
         {"[Event \"Open\"]", "[Site \"Berlin\"]", "[Date \"1999.05.12\"]", "[Round \"3\"]",
          "[White \"Smith, John\"]", "[Black \"Smith-Jones\"]", "[WhiteElo \"2601\"]",
          "[BlackElo \"1600\"]", "[Result \"1/2-1/2\"]", "[ECO \"B12\"]", "[PlyCount \"81\"]",
          "[Annotator \"Ann\"]", "", "1. e4 c6 1/2-1/2"},
         {"Smith,John", "2601", "Smith_Jones", "", "Open, Berlin (3)", "B12", "1999", "1/2", "041",
          "Ann"}},
        {"unknown event",
         {"[Event \"?\"]", "[Site \"Berlin\"]", "[Round \"3\"]", "[Date \"????.??.??\"]",
          "[White \"Smith, J.\"]", "[WhiteELO \"1601\"]", "[BlackElo \"0\"]"},
         {"Smith,J", "1601", "", "", "Berlin (3)", "", "?", "", "?", ""}},
        {"event equal to site",
         {"[Event \"Open\"]", "[Site \"Open\"]", "[Date \"19??.??.??\"]", "[PlyCount \"0\"]"},
         {"", "", "", "", "Open", "", "19??", "", "000", ""}},
        {"nothing known",
         {"[Event \"?\"]", "[Site \"?\"]", "[Round \"?\"]", "[PlyCount \"2\"]"},
         {"", "", "", "", "?", "", "?", "", "001", ""}},
        {"FEN after ECO",
         {"[Event \"E\"]", "[ECO \"C20\"]", "[FEN \"8/8/8/8/8/8/k7/K7 w - - 0 1\"]"},
         {"", "", "", "", "E", "pos", "?", "", "?", ""}},
        {"ECO after FEN",
         {"[Event \"E\"]", "[FEN \"8/8/8/8/8/8/k7/K7 w - - 0 1\"]", "[ECO \"C20\"]"},
         {"", "", "", "", "E", "C20", "?", "", "?", ""}},
        {"exact tag names only",
         {"[Event \"E\"]", "[EventDate \"2001.01.01\"]", "[White \"Real\"]", "[WhiteTeam \"Team\"]",
          "[WhiteTitle \"GM\"]", "[WhiteFideId \"1\"]", "[Black \"Other\"]", "[BlackTeam \"T2\"]"},
         {"Real", "", "Other", "", "E", "", "?", "", "?", ""}},
        {"tags in the move text are not tags",
         {"[Event \"E\"]", "[White \"W\"]", "", "1. e4 {", "[White \"X\"]", "} e5"},
         {"W", "", "", "", "E", "", "?", "", "?", ""}},
        {"ply count that is no number",
         {"[Event \"E\"]", "[PlyCount \"abc\"]"},
         {"", "", "", "", "E", "", "?", "", "?", ""}},
    };
    for (const auto& c : cases) {
        // Each failure names its case.
        EXPECT_EQ(pgn_column_values(game_of(c.lines)), c.expected) << c.what;
    }
}

TEST(PgnGameList, EveryGameStartsEmpty) {
    Harness h;
    korvane::testing::write_file(
        h.path("t.pgn"),
        "[Event \"One\"]\n[White \"A\"]\n[Black \"B\"]\n[Date \"2001.01.01\"]\n"
        "[Result \"1-0\"]\n[PlyCount \"3\"]\n\n1. e4 e5 2. Nf3 1-0\n\n"
        "[Event \"Two\"]\n\n1. d4 *\n");
    // The second game must not inherit the first game's tags.
    auto listed = list_pgn_file(h.path("t.pgn"));
    ASSERT_TRUE(std::holds_alternative<PgnListing>(listed));
    const auto& values = std::get<PgnListing>(listed).values;
    ASSERT_EQ(values.size(), 2U);
    EXPECT_EQ(values[0], (PgnColumnValues{"A", "", "B", "", "One", "", "2001", "1-0", "002", ""}));
    // Without a Result tag the list shows the marker the move text ends with.
    EXPECT_EQ(values[1], (PgnColumnValues{"", "", "", "", "Two", "", "?", "*", "?", ""}));
}

// Game boundaries found by the list must match the converter's, for every kind of line end.
TEST(PgnGameList, GameNOfTheListIsGameNOfTheConverter) {
    // The same games with LF, CR LF and CR line ends, a game without a final
    // blank line, a blank line inside a comment and lines before the first game.
    const std::string games =
        "; a file comment\n\n"
        "[Event \"E1\"]\n[White \"W1\"]\n[Black \"B1\"]\n\n1. e4 {a comment\n\nwith a blank line} "
        "e5 1-0\n"
        "[Event \"E2\"]\n[White \"W2\"]\n[Black \"B2\"]\n1. d4 d5 0-1\n\n\n"
        "[EventDate \"2001\"]\n"
        "[Event \"E3\"]\n[White \"W3\"]\n[Black \"B3\"]\n\n1. c4 *";
    for (const std::string& end : {std::string("\n"), std::string("\r\n"), std::string("\r")}) {
        Harness h;
        std::string text;
        // Every "\n" is replaced by the line end being tested.
        for (char ch : games) {
            if (ch == '\n')
                text += end;
            else
                text += ch;
        }
        korvane::testing::write_file(h.path("t.pgn"), text);
        auto listed = list_pgn_file(h.path("t.pgn"));
        ASSERT_TRUE(std::holds_alternative<PgnListing>(listed));
        const PgnListing& listing = std::get<PgnListing>(listed);
        ASSERT_EQ(listing.index.game_count(), 3);
        // A tag after move text begins a game: "[EventDate" and the tags after
        // it are the third game's tag section.
        EXPECT_EQ(listing.index.pgn_game_line, (std::vector<std::int64_t>{3, 10, 16}));
        for (std::int64_t n = 1; n <= 3; ++n) {
            pgn::ImportRequest request;
            request.pgn_file = h.path("t.pgn");
            // The converter gets one game number and the listing's index, and writes only that
            // game as record 1 of temp.
            request.game_no = n;
            request.index = &listing.index;
            request.private_folder = h.dir.path();
            const auto converted = pgn::convert_pgn(request, h.window, h.progress);
            ASSERT_TRUE(converted.wanted_written) << converted.wanted_reason;
            gf::CbfCodecState codec;
            auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.path("temp")));
            auto record =
                std::get<gf::CbfRecord>(gf::read_cbf_record_file(codec, h.path("temp"), 1));
            const auto& v = listing.values[static_cast<std::size_t>(n - 1)];
            // The record's player field is White-Black, so game 2 must read "W2-B2", the same as
            // the list's columns 0 and 2.
            EXPECT_EQ(record.player, v[0] + "-" + v[2]) << "game " << n;
        }
    }
}

TEST(PgnGameList, OpensAndPagesThroughTheHeaders) {
    Harness h;
    std::string text;
    for (int k = 1; k <= 12; ++k) {
        text += "[Event \"E" + std::to_string(k) + "\"]\n[White \"W" + std::to_string(k) +
                "\"]\n[Black \"B\"]\n\n1. e4 e5 *\n\n";
    }
    korvane::testing::write_file(h.path("p.pgn"), text);
    // With 5 rows a page, 12 games make pages of 5, 5 and 2.
    h.db.state.list_page_rows = 5;
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path("p.pgn").string());
    ASSERT_TRUE(result.opened) << result.message;
    EXPECT_EQ(h.db.state.database_type, "pgn");
    EXPECT_EQ(h.db.state.game_count, 12);
    EXPECT_EQ(h.window.status_panel(game_count_panel), "12");
    EXPECT_EQ(h.window.status_panel(activity_panel), "");
    // One busy period: the long operation is switched on once and off once.
    EXPECT_EQ(h.long_operation_changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(cell(h.db, 0, col_number), "0001");
    EXPECT_EQ(cell(h.db, 4, col_white), "W5");
    EXPECT_EQ(cell(h.db, 4, col_move_list), "");
    EXPECT_TRUE(h.db.scroll.visible);

    // Scrolling to the maximum shows the last, partial page and moves focus to the game list.
    h.db.scroll.value = h.db.scroll.maximum;
    vscroll_change(h.db, h.window, h.options);
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{11, 12}));
    EXPECT_EQ(h.window.focus, "game list");

    // Descending order walks the list positions downwards.
    h.db.state.list_sort_ascending = false;
    h.db.scroll.value = 0;
    vscroll_change(h.db, h.window, h.options);
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{12, 11, 10, 9, 8}));
    h.db.scroll.value = h.db.scroll.maximum;
    vscroll_change(h.db, h.window, h.options);
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{2, 1}));
}

TEST(PgnGameList, AFileWithoutGamesGivesAnEmptyList) {
    Harness h;
    // Text without any tag opens as a base with no games.
    korvane::testing::write_file(h.path("none.pgn"), "just text\n% and an escape line\n");
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path("none.pgn").string());
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(h.db.state.game_count, 0);
    EXPECT_TRUE(h.db.model.rows().empty());
}

// A line too long for the text reader between two games: the list shows
// both games and names the line, a click loads the game after it, and a
// merge copies the file as it is, its list naming the line again.
TEST(PgnGameList, ALineTooLongIsNamedAndTheGamesAroundItKept) {
    Harness h;
    korvane::testing::write_file(h.path("long.pgn"),
                                 "[Event \"A\"]\n[White \"Before\"]\n\n1. e4 e5 1-0\n\n" +
                                     std::string(pgn::TextReader::max_line_length + 1, '{') +
                                     "\n[Event \"B\"]\n[White \"After\"]\n\n1. d4 d5 0-1\n");
    const std::string named = pgn::skipped_lines_message(h.path("long.pgn"), {6});
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path("long.pgn").string());
    ASSERT_TRUE(result.opened) << result.message;
    EXPECT_EQ(h.db.state.game_count, 2);
    EXPECT_EQ(cell(h.db, 0, col_white), "Before");
    EXPECT_EQ(cell(h.db, 1, col_white), "After");
    EXPECT_EQ(h.window.messages, (std::vector<std::string>{named}));

    h.window.messages.clear();
    // Row 1 loads "After", so the long line moves no game boundary.
    const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, 1, false);
    EXPECT_EQ(click.action, ClickAction::loaded);
    EXPECT_EQ(h.game->header.hdr_white, "After");
    EXPECT_EQ(h.game->header.hdr_result, "0-1");
    // front() is only evaluated when the expectation fails, which means there is a message.
    EXPECT_TRUE(h.window.messages.empty()) << h.window.messages.front().substr(0, 200);

    h.window.messages.clear();
    const MergeOutcome merged = merge_databases(h.db, h.dw, h.options, h.path("long.pgn").string(),
                                                h.path("merged").string(), nullptr);
    ASSERT_TRUE(merged.written);
    EXPECT_EQ(merged.added, 2);
    EXPECT_EQ(std::filesystem::file_size(h.path("merged.pgn")),
              std::filesystem::file_size(h.path("long.pgn")));
    EXPECT_EQ(h.db.state.game_count, 2);
    EXPECT_NE(std::find(h.window.messages.begin(), h.window.messages.end(),
                        pgn::skipped_lines_message(h.path("merged.pgn"), {6})),
              h.window.messages.end());
}

}  // namespace
}  // namespace korvane::database

namespace korvane::database {
namespace {

using namespace testing;

// A window whose "let pending events run" tries the list's commands, as a
// user clicking while a file is read would.
class MeddlingWindow : public chess::HeadlessWindow {
  public:
    // Runs after every event pump while it is set.
    std::function<void()> meddle;
    void process_events() override {
        // The base class's events run first, then the meddling commands.
        chess::HeadlessWindow::process_events();
        if (meddle) meddle();
    }
};

// Reads a 50-game PGN file while every command of the list is tried at each event pump. None may
// open, load, page or clear anything while the read is busy.
TEST(PgnGameList, CommandsWaitWhileAFileIsRead) {
    Harness h;
    write_database(h.path("base"), numbered_records(3));
    std::string text;
    for (int k = 1; k <= 50; ++k) text += "[Event \"E" + std::to_string(k) + "\"]\n\n1. e4 *\n\n";
    korvane::testing::write_file(h.path("big.pgn"), text);

    MeddlingWindow window;
    // The DatabaseWindow is built on the meddling window, so the event pumps of open_database go
    // through the override above.
    DatabaseWindow dw{window, h.progress};
    int attempts = 0;
    window.meddle = [&] {
        // Commands are tried only while a read is busy; pumps before or after it are ignored.
        if (!h.db.busy) return;
        ++attempts;
        EXPECT_FALSE(open_database(h.db, dw, h.options, h.path("base.cbf").string()).opened);
        EXPECT_EQ(game_list_click(h.db, dw, *h.game, h.files, 0, false).action, ClickAction::none);
        EXPECT_FALSE(game_list_key_down(h.db, window, h.options, key_end));
        vscroll_change(h.db, window, h.options);
        new_database(h.db, window);
    };
    const OpenResult result = open_database(h.db, dw, h.options, h.path("big.pgn").string());
    ASSERT_TRUE(result.opened) << result.message;
    // Exactly 50 pumps happen while busy for this 50-game file.
    EXPECT_EQ(attempts, 50);
    EXPECT_EQ(h.db.state.database_type, "pgn");
    EXPECT_EQ(h.db.state.game_count, 50);
    // The first page of the PGN file stands, so the new_database calls during the read emptied
    // nothing.
    EXPECT_EQ(h.db.model.rows().size(), 20U);
    EXPECT_FALSE(h.db.busy);
    EXPECT_EQ(h.long_operation_changes, (std::vector<bool>{true, false}));
    // The progress bar showed the reading and is gone at its end.
    EXPECT_GT(h.progress.progress_updates, 0);
    EXPECT_FALSE(h.progress.progress_visible);
}

}  // namespace
}  // namespace korvane::database
