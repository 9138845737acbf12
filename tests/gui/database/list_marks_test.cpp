// Marks and moves through the game list: the positioning rule in both
// scroll modes, "Move to game...", the next marked game, the next source
// or opening code, and unmarking or inverting every mark.
#include "database/list_marks.h"

#include <gtest/gtest.h>

#include "database/list_pages.h"
#include "database/list_paging.h"
#include "database/list_sorting.h"
#include "database/open_database.h"
#include "database_fixture.h"

namespace korvane::database {
namespace {

using namespace testing;

// Sets list_page_rows before opening, so the scroll range and the first page use that page size.
// An ASSERT failure here ends only this helper, not the calling test.
void open_marked_records(Harness& h, const std::vector<gf::CbfRecord>& records, std::int64_t rows) {
    write_database(h.path("games"), records);
    h.db.state.list_page_rows = rows;
    const auto opened = open_database(h.db, h.dw, h.options, h.path("games.cbf").string());
    ASSERT_TRUE(opened.opened) << opened.message;
}

// Holds a 1-based row, the list's length in games, the rows per page, and the scroll value
// expected for that row.
struct RowCase {
    std::int64_t row, games, rows, value;
};

TEST(ListPositioning, RowToScrollValue) {
    // Rows before the last page scroll to row - 1, which puts the row at the top; later rows clamp
    // to the last page's top. With 1000 games of 25 a page that top is 976, so 990 and 5000 both
    // give 975. With 1001 games the top is 1001, a page holding one game, so that row gives value
    // 1000.
    const RowCase cases[] = {
        {1, 1000, 25, 0},       {2, 1000, 25, 1},
        {500, 1000, 25, 499},   {976, 1000, 25, 975},  // the first row of the last page
        {990, 1000, 25, 975},                          // a row of the last page: that page
        {5000, 1000, 25, 975},                         // past the end
        {0, 1000, 25, 0},       {3, 10, 25, 0},        // a list shorter than a page
        {1001, 1001, 25, 1000},                        // the last page holds one game
        {100, 2000000, 20, 99},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_for_row(c.row, c.games, c.rows), c.value)
            << "row " << c.row << " of " << c.games << ", " << c.rows << " a page";
    }
}

TEST(ListPositioning, ThePageShownHoldsTheRow) {
    for (const auto& [games, rows] : {std::pair<std::int64_t, std::int64_t>{1000, 25},
                                      {1001, 25},
                                      {32767, 20},
                                      {2000000, 30}}) {
        // Samples about 5000 rows per list: with 2000000 games the stride is 400, with 1000 games
        // it is 1.
        const std::int64_t stride = std::max<std::int64_t>(1, games / 5000);
        for (std::int64_t row = 1; row <= games; row += stride) {
            const PageRange page = page_for_value(value_for_row(row, games, rows), games, rows);
            ASSERT_LE(page.first, row) << games << " games, row " << row;
            ASSERT_GE(page.last, row) << games << " games, row " << row;
            if (row <= last_page_top(games, rows)) {
                ASSERT_EQ(page.first, row);
            }
        }
    }
}

TEST(MoveToGame, AnswersGiveTheirRow) {
    struct AnswerCase {
        std::optional<std::string> answer;
        std::int64_t row;
    };
    // For a 100-game list, a cancel, an empty, non-numeric, zero or negative answer gives row 1.
    // Leading spaces and trailing text are skipped, and halves round to even: 12.5 gives 12 and
    // 13.5 gives 14. 2000 clamps to 100, yet 1e30 gives 1.
    const AnswerCase cases[] = {
        {"0", 1},     {"-7", 1},      {"abc", 1},   {"", 1},      {std::nullopt, 1},
        {"12", 12},   {" 12abc", 12}, {"12.5", 12}, {"13.5", 14}, {"99", 99},
        {"100", 100}, {"2000", 100},  {"1e30", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(move_to_game_row(c.answer, 100), c.row) << (c.answer ? *c.answer : "(cancel)");
    }
}

TEST(MoveToGame, ScrollsToTheRowOrAsksNothingOnAShortList) {
    Harness h;
    open_marked_records(h, numbered_records(100), 10);
    EXPECT_TRUE(move_to_game_asks(h.db.state));
    // With 100 games and 10 a page, 50 scrolls to value 49, which puts game 50 on the page.
    EXPECT_TRUE(move_to_game(h.db, h.window, h.options, std::string("50")));
    EXPECT_EQ(h.db.scroll.value, value_for_row(50, 100, 10));
    const auto page = page_games(h.db);
    EXPECT_NE(std::find(page.begin(), page.end(), 50), page.end());
    // 500 clamps to row 100, which lies on the last page, so the scroll stands at its maximum.
    EXPECT_TRUE(move_to_game(h.db, h.window, h.options, std::string("500")));
    EXPECT_EQ(h.db.scroll.value, h.db.scroll.maximum);
    EXPECT_EQ(page_games(h.db).back(), 100);
    // A cancel means row 1, value 0. The empty answer after it also means row 1, and since the
    // value is already 0 that call returns false.
    EXPECT_TRUE(move_to_game(h.db, h.window, h.options, std::nullopt));
    EXPECT_EQ(h.db.scroll.value, 0);
    EXPECT_EQ(page_games(h.db).front(), 1);
    // The same value again: nothing changes.
    EXPECT_FALSE(move_to_game(h.db, h.window, h.options, std::string("")));

    Harness few;
    open_marked_records(few, numbered_records(5), 10);
    EXPECT_FALSE(move_to_game_asks(few.db.state));
    EXPECT_FALSE(move_to_game(few.db, few.window, few.options, std::string("3")));
}

TEST(MoveToNextMarked, StartsAtTheClickedGamesRow) {
    Harness h;
    open_marked_records(h, numbered_records(100), 10);
    mark_game(h.db, 7, true);
    mark_game(h.db, 12, true);
    // The scan includes the clicked game's own row, so marked game 7 puts row 7 at the top. Once
    // game 7 is unmarked, the scan from 7 stops at game 12.
    EXPECT_TRUE(move_to_next_marked(h.db, h.window, h.options, 7));
    EXPECT_EQ(h.db.scroll.value, value_for_row(7, 100, 10));
    mark_game(h.db, 7, false);
    EXPECT_TRUE(move_to_next_marked(h.db, h.window, h.options, 7));
    EXPECT_EQ(h.db.scroll.value, value_for_row(12, 100, 10));
    // Nothing marked at or after the clicked row: the last page.
    EXPECT_TRUE(move_to_next_marked(h.db, h.window, h.options, 13));
    EXPECT_EQ(h.db.scroll.value, h.db.scroll.maximum);
    // A game that is not listed does nothing.
    EXPECT_FALSE(move_to_next_marked(h.db, h.window, h.options, 101));

    // In another order the scan starts at the clicked game's place in it.
    ASSERT_TRUE(sort_games_by_clipboard(h.db, h.dw, h.options));  // 12 first
    // list_columns holds the games in list order, so index 59 is the game on row 60. The scan from
    // the game on row 31 follows this order and stops at row 60, value 59.
    ASSERT_EQ(h.db.state.list_columns.front(), 12);
    mark_game(h.db, h.db.state.list_columns[59], true);
    EXPECT_TRUE(move_to_next_marked(h.db, h.window, h.options, h.db.state.list_columns[30]));
    EXPECT_EQ(h.db.scroll.value, value_for_row(60, 100, 10));
}

TEST(ClipboardMarks, UnmarkAllAndInvertActOnEveryGame) {
    Harness h;
    open_marked_records(h, numbered_records(50), 10);
    mark_game(h.db, 3, true);
    mark_game(h.db, 45, true);
    const auto marks = h.db.state.game_marks;
    // Inverting flips every game's mark, both on the page and off it: game 3 turns off while games
    // 1 and 50 turn on. The shown rows are then rebuilt from game_marks.
    invert_marks(h.db, h.window, h.options);
    EXPECT_FALSE(h.db.state.game_marks[2]);
    EXPECT_TRUE(h.db.state.game_marks[0]);
    EXPECT_TRUE(h.db.state.game_marks[49]);    // off the page
    EXPECT_TRUE(h.db.model.rows()[0].marked);  // the page is shown again
    invert_marks(h.db, h.window, h.options);
    EXPECT_EQ(h.db.state.game_marks, marks);
    invert_marks(h.db, h.window, h.options);
    // Run after an inversion, unmarking clears all 48 marks that the inversion set.
    unmark_all_games(h.db, h.window, h.options);
    EXPECT_EQ(std::count(h.db.state.game_marks.begin(), h.db.state.game_marks.end(), true), 0);
    EXPECT_FALSE(h.db.model.rows()[0].marked);
}

TEST(ClipboardMarks, MarkingARowColoursItAtOnce) {
    Harness h;
    open_marked_records(h, numbered_records(5), 10);
    // mark_game writes both game_marks and the shown row, so no reload is needed. The page that
    // vscroll_change rebuilds reads the mark back from game_marks.
    EXPECT_TRUE(mark_game(h.db, 2, true));
    EXPECT_TRUE(h.db.model.rows()[1].marked);
    EXPECT_TRUE(h.db.state.game_marks[1]);
    vscroll_change(h.db, h.window, h.options);
    EXPECT_TRUE(h.db.model.rows()[1].marked);
    EXPECT_TRUE(mark_game(h.db, 2, false));
    EXPECT_FALSE(h.db.model.rows()[1].marked);
}

std::vector<gf::CbfRecord> sources_and_codes(
    const std::vector<std::tuple<std::string, int, int>>& games) {
    std::vector<gf::CbfRecord> records;
    for (const auto& [source, eco, subcode] : games) {
        RecordFields f;
        f.player = "White (4)-Black";
        f.source = source;
        f.eco = eco;
        f.subcode = subcode;
        records.push_back(make_record(f));
    }
    return records;
}

TEST(NextGameChange, SourceIgnoresAnnotatorAndRoundAndOpeningReadsTheCode) {
    // B12 = 113.
    const auto records = sources_and_codes({{"Open [Ann]", 113, 0},
                                            {"Open (2)", 113, 32},
                                            {"Open [Other] (3)", 113, 0},
                                            {"Open", 113, 3},
                                            {"Cup", 113, 3},
                                            {"Cup", 114, 3}});
    Harness h;
    open_marked_records(h, std::vector<gf::CbfRecord>(records.begin(), records.end()), 2);
    // Source comparison disregards the bracketed and parenthesised parts, so rows 1 to 4 all count
    // as Open and the first change is Cup on row 5. With 6 games of 2 a page, row 5 is the last
    // page's top, value 4.
    EXPECT_TRUE(find_next_game_change(h.db, h.dw, h.options, h.db.state.list_base, 1,
                                      NextChangeKind::source));
    EXPECT_EQ(h.db.scroll.value, value_for_row(5, 6, 2));
    h.db.scroll.value = 0;
    // Opening compares eco and subcode: subcode 32 on row 2 is no change, but subcode 3 on row 4
    // is. The list therefore stops at row 4, value 3.
    EXPECT_TRUE(find_next_game_change(h.db, h.dw, h.options, h.db.state.list_base, 1,
                                      NextChangeKind::opening));
    EXPECT_EQ(h.db.scroll.value, value_for_row(4, 6, 2));  // B12, B12, B12, then B12/03
    EXPECT_FALSE(h.db.busy);
    // No change down to the last row: the scan ends there.
    h.db.scroll.value = 0;
    EXPECT_TRUE(find_next_game_change(h.db, h.dw, h.options, h.db.state.list_base, 6,
                                      NextChangeKind::source));
    EXPECT_EQ(h.db.scroll.value, h.db.scroll.maximum);
    EXPECT_FALSE(find_next_game_change(h.db, h.dw, h.options, h.db.state.list_base, 99,
                                       NextChangeKind::source));
}

TEST(NextGameChange, LooksAtMost5000RowsFurther) {
    std::vector<std::tuple<std::string, int, int>> games(5100, {"Same", 0, 0});
    games.back() = {"Other", 0, 0};
    Harness h;
    open_marked_records(h, sources_and_codes(games), 20);
    // From row 2 the scan looks at most 5000 rows further and stops at row 5002, though no change
    // is found there. The Other game on row 5100 is never reached.
    EXPECT_TRUE(find_next_game_change(h.db, h.dw, h.options, h.db.state.list_base, 2,
                                      NextChangeKind::source));
    EXPECT_EQ(h.db.scroll.value, value_for_row(5002, 5100, 20));
    const auto page = page_games(h.db);
    EXPECT_NE(std::find(page.begin(), page.end(), 5002), page.end());
}

TEST(NextGameChange, ADamagedIndexLeavesTheListWhereItWas) {
    Harness h;
    open_marked_records(h, numbered_records(30), 10);
    h.db.scroll.value = 15;
    vscroll_change(h.db, h.window, h.options);
    const auto page = page_games(h.db);
    // A four-byte index file makes the scan fail: it reports one message and returns false. The
    // scroll value 15 and the page shown stay as they were.
    korvane::testing::write_file(h.path("games.cbi"), std::string("\x00\x00\x00\x09", 4));
    h.window.messages.clear();
    EXPECT_FALSE(find_next_game_change(h.db, h.dw, h.options, h.db.state.list_base, 1,
                                       NextChangeKind::source));
    EXPECT_EQ(h.window.messages.size(), 1u);
    EXPECT_EQ(h.db.scroll.value, 15);
    EXPECT_EQ(page_games(h.db), page);
}

}  // namespace
}  // namespace korvane::database
