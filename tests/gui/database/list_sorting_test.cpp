// Sorting the game list: the clipboard order, the header clicks and their
// directions, the keys of the CBF columns, the in-memory PGN sort, and a
// sort that is stopped, meets a damaged record or a damaged index.
#include "database/list_sorting.h"

#include <gtest/gtest.h>

#include "database/list_marks.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "database_fixture.h"

namespace korvane::database {
namespace {

using namespace testing;

// Opens a base "games" of the records with `rows` rows a page.
void open_records(Harness& h, const std::vector<gf::CbfRecord>& records, std::int64_t rows = 20) {
    // write_database takes the base name without extension and writes the games.cbf and games.cbi
    // pair that the tests below open, read and overwrite.
    write_database(h.path("games"), records);
    // The row count is set before opening, so the first page open_database shows already has that
    // many rows.
    h.db.state.list_page_rows = rows;
    const auto opened = open_database(h.db, h.dw, h.options, h.path("games.cbf").string());
    ASSERT_TRUE(opened.opened) << opened.message;
}

// The game numbers in list order.
std::vector<std::int64_t> list_order(const Harness& h) {
    // list_columns holds one game number per list position; copying it lets a test compare whole
    // orders before and after a click.
    return {h.db.state.list_columns.begin(), h.db.state.list_columns.end()};
}

// Texts of column `column` (0-based) down the page shown.
std::vector<std::string> page_column(const Harness& h, int column) {
    std::vector<std::string> texts;
    for (const auto& row : h.db.model.rows()) {
        // texts is indexed by the 0-based col_ constants, so col_white here matches header click
        // 2.
        texts.push_back(row.texts[static_cast<std::size_t>(column)]);
    }
    return texts;
}

// Each string is split at its hyphen into White and Black, as "Bb-x" shows "Bb" in the white
// column below; every record gets the same source, so only the players differ.
std::vector<gf::CbfRecord> players(const std::vector<std::string>& player_strings) {
    std::vector<gf::CbfRecord> records;
    for (const auto& p : player_strings) {
        RecordFields f;
        f.player = p;
        f.source = "Event";
        records.push_back(make_record(f));
    }
    return records;
}

TEST(ListSorting, ClipboardSortPutsMarkedGamesFirstInTheRoutinesOrder) {
    Harness h;
    open_records(h, numbered_records(8));
    // Descending is set first so the check below shows the clipboard sort switching back to
    // ascending.
    h.db.state.list_sort_ascending = false;
    for (const std::int64_t g : {2, 5, 7}) ASSERT_TRUE(mark_game(h.db, g, true));
    ASSERT_TRUE(sort_games_by_clipboard(h.db, h.dw, h.options));
    // Marked games 2, 5 and 7 come first as 5, 2, 7; the unmarked rest follow from the highest
    // number down: 8, 6, 4, 3, 1.
    EXPECT_EQ(list_order(h), (std::vector<std::int64_t>{5, 2, 7, 8, 6, 4, 3, 1}));
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{5, 2, 7, 8, 6, 4, 3, 1}));
    EXPECT_TRUE(h.db.state.list_sort_ascending);  // always ascending
    EXPECT_EQ(h.db.scroll.value, 0);
    // The marks are shown on the page.
    EXPECT_TRUE(h.db.model.rows()[0].marked);
    EXPECT_FALSE(h.db.model.rows()[3].marked);
}

// One scripted run of header clicks on a fresh three-game list; ascending holds an entry for every
// click, sorting or not.
struct ClickCase {
    const char* name;
    std::vector<int> clicks;         // columns 1..15 in turn
    std::vector<bool> ascending;     // direction after each sorting click
};

TEST(ListSorting, HeaderClicksToggleTheDirection) {
    // Columns 12 and 15 leave the sort column and direction alone, so the next click on white
    // counts as a repeat and reverses it; black in between starts ascending, and in the last case
    // white comes back descending, as it was left.
    const ClickCase cases[] = {
        {"white three times", {2, 2, 2}, {true, false, true}},
        {"white, black, white", {2, 4, 2}, {true, true, true}},
        {"white, move list, white", {2, 15, 2}, {true, true, false}},
        {"white, endA, white", {2, 12, 2}, {true, true, false}},
        {"white twice, black, white", {2, 2, 4, 2}, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        Harness h;
        open_records(h, players({"Bb-x", "Aa-y", "Cc-z"}));
        for (std::size_t k = 0; k < c.clicks.size(); ++k) {
            const auto effect = list_column_click(h.db, h.dw, h.options, c.clicks[k]);
            EXPECT_EQ(h.db.state.list_sort_ascending, c.ascending[k]) << c.name << " click " << k;
            // Columns 1 to 11 sort, 15 switches the move list's width, and any other column, such
            // as 12 here, has no effect.
            if (c.clicks[k] <= 11) {
                EXPECT_EQ(effect, ColumnClickEffect::sorted) << c.name;
                const auto whites = page_column(h, col_white);
                // Only clicks on white are checked against the texts; "Aa", "Bb", "Cc" come from
                // the players "Aa-y", "Bb-x", "Cc-z".
                if (c.clicks[k] == 2) {
                    EXPECT_EQ(whites, c.ascending[k]
                                          ? (std::vector<std::string>{"Aa", "Bb", "Cc"})
                                          : (std::vector<std::string>{"Cc", "Bb", "Aa"}))
                        << c.name << " click " << k;
                }
            } else if (c.clicks[k] == 15) {
                EXPECT_EQ(effect, ColumnClickEffect::width_changed);
            } else {
                EXPECT_EQ(effect, ColumnClickEffect::none);
            }
        }
    }
}

TEST(ListSorting, NumberColumnGivesTheNaturalOrderBothWays) {
    Harness h;
    open_records(h, numbered_records(150));
    // With nothing marked, the clipboard sort lists the games from 150 down, so the later click on
    // column 1 has an order to undo.
    ASSERT_TRUE(sort_games_by_clipboard(h.db, h.dw, h.options));  // some other order first
    mark_game(h.db, 99, true);
    ASSERT_TRUE(sort_games_by_clipboard(h.db, h.dw, h.options));
    ASSERT_EQ(h.db.state.list_columns.front(), 99);
    EXPECT_EQ(list_column_click(h.db, h.dw, h.options, 1), ColumnClickEffect::sorted);
    // Game numbers are shown with three digits here, so game 1 reads "001".
    EXPECT_EQ(h.db.model.rows().front().texts[col_number], "001");
    EXPECT_EQ(h.db.state.list_columns.back(), 150);
    EXPECT_EQ(list_column_click(h.db, h.dw, h.options, 1), ColumnClickEffect::sorted);
    EXPECT_EQ(h.db.model.rows().front().texts[col_number], "150");
    EXPECT_EQ(h.db.state.list_columns.back(), 1);
}

TEST(ListSorting, MovesColumnSwitchesItsWidth) {
    Harness h;
    open_records(h, numbered_records(3));
    h.options.initial_moves_from = 0;
    h.options.initial_moves_to = 30;  // 15000 twips
    // The starting width is neither of the two the click alternates between.
    h.db.columns.width[col_move_list] = 14000;
    std::vector<int> widths;
    for (int k = 0; k < 3; ++k) {
        list_column_click(h.db, h.dw, h.options, 15);
        widths.push_back(h.db.columns.width[col_move_list]);
    }
    // From 14000 the clicks go 4000, 15000, 4000: the narrow width alternates with the one set by
    // initial_moves_to.
    EXPECT_EQ(widths, (std::vector<int>{4000, 15000, 4000}));
    h.options.initial_moves_to = 8;  // 10 or fewer moves: always the second width
    // With 8 as the upper bound, two clicks starting from 4000 are expected to end at 4000.
    list_column_click(h.db, h.dw, h.options, 15);
    list_column_click(h.db, h.dw, h.options, 15);
    EXPECT_EQ(h.db.columns.width[col_move_list], 4000);
}

TEST(ListSorting, NoClickDoesAnythingOnAnEmptyList) {
    Harness h;
    // No base is opened, so every column from 1 to 15 meets an empty list and the sort column is
    // never set.
    for (int column = 1; column <= 15; ++column) {
        EXPECT_EQ(list_column_click(h.db, h.dw, h.options, column), ColumnClickEffect::none);
    }
    EXPECT_EQ(h.db.state.list_sort_column, 0);
}

TEST(ListSorting, CbfColumnKeys) {
    std::vector<gf::CbfRecord> records;
    const auto add = [&](RecordFields f) { records.push_back(make_record(f)); };
    RecordFields a;
    a.player = "zed-Bravo";
    a.source = "Open (3) [Ann]";
    a.eco = 113;
    a.subcode = 5;
    a.year_byte = 127;  // unknown
    a.result = 0;
    add(a);
    RecordFields b;
    b.player = "Zed-alpha";
    b.source = "Open";
    b.eco = 0;  // no ECO
    b.year_byte = 200;  // 1844
    b.result = 2;
    add(b);
    RecordFields c;
    c.player = "Able-Charlie";
    c.source = "Cup";
    c.setup = true;  // "pos"
    c.year_byte = 90;
    c.result = 1;
    add(c);
    RecordFields d;
    d.player = "\xc4rger-Zulu";
    d.source = "Open";
    d.eco = 113;
    d.subcode = 32;  // no sub-code
    d.year_byte = 100;
    add(d);

    struct KeyCase {
        int column;
        std::vector<std::int64_t> order;
    };
    // Games follow the adds: a is 1, b 2, c 3, d 4; so the year order 2, 3, 4, 1 is byte 200, 90,
    // 100, then the unknown 127.
    const KeyCase cases[] = {
        {2, {3, 2, 1, 4}},   // Able, Zed, zed, Ärger: by character code
        {4, {1, 3, 4, 2}},   // Bravo, Charlie, Zulu, alpha: capitals first
        {6, {3, 2, 4, 1}},   // Cup, Open, Open, "Open [Ann] (3)"
        {7, {2, 4, 1, 3}},   // "", B12, B12/05, pos
        {8, {2, 3, 4, 1}},   // 1844, 1990, 2000, unknown last
    };
    for (const auto& kc : cases) {
        Harness h;
        open_records(h, records);
        // Each case opens its own harness, so every click is the first on its column and sorts
        // ascending.
        ASSERT_EQ(list_column_click(h.db, h.dw, h.options, kc.column), ColumnClickEffect::sorted);
        auto order = list_order(h);
        // Equal keys may come in either order.
        if (kc.column == 6) {
            ASSERT_EQ(order.size(), 4u);
            // Games 2 and 4 share the source "Open"; putting 2 before 4 lets one expected order
            // cover both outcomes.
            if (order[1] == 4) std::swap(order[1], order[2]);
        }
        EXPECT_EQ(order, kc.order) << "column " << kc.column;
    }
}

TEST(ListSorting, YearSortsNumericallyAndReverses) {
    std::vector<gf::CbfRecord> records;
    // Byte 200 shows the earliest year, so a sort on the raw byte would not give the order checked
    // below.
    for (const std::uint8_t year : {127, 99, 200, 5, 126}) {
        RecordFields f;
        f.player = "A-B";
        f.year_byte = year;
        records.push_back(make_record(f));
    }
    Harness h;
    open_records(h, records);
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, 8), ColumnClickEffect::sorted);
    EXPECT_EQ(page_column(h, col_year),
              (std::vector<std::string>{"1844", "1905", "1999", "2026", "?"}));
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, 8), ColumnClickEffect::sorted);
    EXPECT_EQ(page_column(h, col_year),
              (std::vector<std::string>{"?", "2026", "1999", "1905", "1844"}));
}

TEST(ListSorting, PgnListSortsItsTextsAndReadsBackwardsForDescending) {
    Harness h;
    korvane::testing::write_file(
        h.path("three.pgn"),
        "[Event \"E\"]\n[White \"b\"]\n[Black \"x\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"
        "[Event \"E\"]\n[White \"B\"]\n[Black \"y\"]\n[Result \"0-1\"]\n\n1. d4 0-1\n\n"
        "[Event \"E\"]\n[White \"a\"]\n[Black \"z\"]\n[Result \"*\"]\n\n1. c4 *\n");
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("three.pgn").string()).opened);
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, 2), ColumnClickEffect::sorted);
    // The whites are "b", "B", "a" in file order; by character code the capital comes first,
    // giving "B", "a", "b".
    EXPECT_EQ(page_column(h, col_white), (std::vector<std::string>{"B", "a", "b"}));
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, 2), ColumnClickEffect::sorted);
    EXPECT_EQ(page_column(h, col_white), (std::vector<std::string>{"b", "a", "B"}));
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, 1), ColumnClickEffect::sorted);
    // Column 1 puts the PGN games back in file order, and its second click reverses that.
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{1, 2, 3}));
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, 1), ColumnClickEffect::sorted);
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{3, 2, 1}));
}

TEST(ListSorting, AStoppedSortLeavesTheListAsItWas) {
    Harness h;
    open_records(h, numbered_records(300), 10);
    // Position 150 with 10 rows shows a page from the middle of the 300 games, so the check covers
    // keeping a scrolled page, not only the first.
    h.db.scroll.value = 150;
    vscroll_change(h.db, h.window, h.options);
    const auto page_before = page_games(h.db);
    const auto order_before = list_order(h);
    h.long_operation_changes.clear();
    // The progress stub asks to stop after 150 polls; the not_sorted result below shows the sort
    // heeded it.
    h.progress.stop_after_polls = 150;
    EXPECT_EQ(list_column_click(h.db, h.dw, h.options, 2), ColumnClickEffect::not_sorted);
    EXPECT_EQ(list_order(h), order_before);
    EXPECT_EQ(page_games(h.db), page_before);
    EXPECT_EQ(h.db.scroll.value, 150);
    // After the stop, busy, the stop request and the progress bar are all cleared, and the
    // long-operation state went on once and off once.
    EXPECT_FALSE(h.db.busy);
    EXPECT_FALSE(h.progress.stop_request);
    EXPECT_FALSE(h.progress.progress_visible);
    EXPECT_EQ(h.long_operation_changes, (std::vector<bool>{true, false}));
    // The direction is as before: the next click on the column sorts ascending.
    h.progress.stop_after_polls = -1;
    EXPECT_EQ(list_column_click(h.db, h.dw, h.options, 2), ColumnClickEffect::sorted);
    EXPECT_TRUE(h.db.state.list_sort_ascending);
}

TEST(ListSorting, ADamagedRecordSortsWithAnEmptyKeyAndIsReportedOnce) {
    Harness h;
    auto records = players({"Cc-x", "Bb-y", "Aa-z", "Dd-w"});
    // The records are written directly rather than through open_records, so the data file can be
    // damaged before anything opens it.
    write_database(h.path("games"), records);
    // Game 2's header is overwritten with zeros: it cannot be decoded. The
    // base is damaged so before it is listed (a change after would make the
    // sort load the list again instead).
    gf::CbfCodecState codec;
    const auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.path("games")));
    std::string data = korvane::testing::read_file(h.path("games.cbf"));
    // index.offsets[2] is game 2's start in games.cbf; 14 zero bytes replace its header there.
    data.replace(static_cast<std::size_t>(index.offsets[2]), 14, std::string(14, '\0'));
    korvane::testing::write_file(h.path("games.cbf"), data);
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("games.cbf").string()).opened);
    // Messages from the open are dropped so the count below covers only the sort.
    h.window.messages.clear();
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, 2), ColumnClickEffect::sorted);
    // The whites are Cc, Bb, Aa, Dd for games 1 to 4; game 2's empty key sorts first, then Aa (3),
    // Cc (1), Dd (4).
    EXPECT_EQ(list_order(h), (std::vector<std::int64_t>{2, 3, 1, 4}));
    ASSERT_EQ(h.window.messages.size(), 1u);
    EXPECT_EQ(h.window.messages[0], "error in game: 2");
}

TEST(ListSorting, ADamagedIndexChangesNothing) {
    Harness h;
    open_records(h, numbered_records(5));
    mark_game(h.db, 4, true);
    // Marking game 4 and sorting by clipboard leaves an order other than the natural one, so an
    // unchanged order shows the failed click kept it.
    ASSERT_TRUE(sort_games_by_clipboard(h.db, h.dw, h.options));
    const auto order_before = list_order(h);
    // Four bytes replace games.cbi, leaving an index the sort cannot read.
    korvane::testing::write_file(h.path("games.cbi"), std::string("\x00\x00\x00\x09", 4));
    h.window.messages.clear();
    EXPECT_EQ(list_column_click(h.db, h.dw, h.options, 2), ColumnClickEffect::not_sorted);
    ASSERT_EQ(h.window.messages.size(), 1u);
    EXPECT_NE(h.window.messages[0].find("games.cbi"), std::string::npos) << h.window.messages[0];
    EXPECT_EQ(list_order(h), order_before);
    // The failed click records no sort column, so it stays 0.
    EXPECT_EQ(h.db.state.list_sort_column, 0);
}

}  // namespace
}  // namespace korvane::database
