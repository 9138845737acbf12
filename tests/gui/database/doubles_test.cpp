// Doubles detection and special games: the name, year and result keys, the
// main-line comparison, which game of a pair is marked, the window and the
// start row, the dialog's numbers, a stop halfway; the special kinds.
#include "database/doubles.h"

#include <gtest/gtest.h>

#include "database/list_marks.h"
#include "database/list_sorting.h"
#include "database/open_database.h"
#include "database/game_kind_marks.h"
#include "database_fixture.h"

namespace korvane::database {
namespace {

using namespace testing;

// Writes the records as a base named "games" and opens its ".cbf" file, so each test starts from
// an open base whose game numbers follow the order of the records vector.
void open_double_records(Harness& h, const std::vector<gf::CbfRecord>& records) {
    write_database(h.path("games"), records);
    const auto opened = open_database(h.db, h.dw, h.options, h.path("games.cbf").string());
    ASSERT_TRUE(opened.opened) << opened.message;
}

// Builds a record whose only varying fields are the player string, moves, year byte and result
// byte; the source is always "Event", so the source never separates two games in the doubles
// tests.
gf::CbfRecord game(const std::string& player, std::vector<std::uint8_t> moves = {1, 2, 3},
                   std::uint8_t year = 90, std::uint8_t result = 2) {
    RecordFields f;
    f.player = player;
    f.source = "Event";
    f.year_byte = year;
    f.result = result;
    f.move_bytes = std::move(moves);
    return make_record(f);
}

// Turns the zero-based mark flags into one-based game numbers, so flag 0 reports as game 1.
std::vector<std::int64_t> marked_games(const Harness& h) {
    std::vector<std::int64_t> games;
    for (std::size_t k = 0; k < h.db.state.game_marks.size(); ++k) {
        if (h.db.state.game_marks[k]) games.push_back(static_cast<std::int64_t>(k) + 1);
    }
    return games;
}

TEST(Doubles, NameYearAndResultKeys) {
    struct KeyCase {
        gf::CbfRecord a, b;
        bool ignore_year;
        bool candidates;
    };
    // Two records are candidates only when the key fields match under the chosen year rule; the
    // cases vary one field at a time to show which differences break a pair.
    const KeyCase cases[] = {
        {game("Quill, A-Rowan, B"), game("Quiller-Rowans"), false, true},
        {game("Quill-Rowan"), game("QUILL-ROWAN"), false, false},  // case matters
        {game("Qu-Ro"), game("Quil-Rowa"), false, false},          // 0 in positions 3 and 4
        {game("Smith- Jones"), game(" Smith-Jones "), false, true},  // blanks trimmed
        {game("Solo"), game("Solo-"), false, true},                 // no Black either way
        {game("A-B", {}, 127), game("A-B", {}, 127), false, true},  // both years unknown
        {game("A-B", {}, 127), game("A-B", {}, 90), false, false},
        {game("A-B", {}, 127), game("A-B", {}, 90), true, true},
        {game("A-B", {}, 90, 2), game("A-B", {}, 90, 0), true, false},  // results differ
        {game("A-B", {}, 90, 3 | (4 << 2)), game("A-B", {}, 90, 3 | (5 << 2)), true, false},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        EXPECT_EQ(doubles_candidates(doubles_key(c.a), doubles_key(c.b), c.ignore_year),
                  c.candidates)
            << "case " << k << ": " << c.a.player << " / " << c.b.player;
    }
    // The unknown-year byte gives a key year of 0, which is why two unknown years still match in
    // the cases above.
    EXPECT_EQ(doubles_key(game("A-B", {}, 127)).year, 0);
    EXPECT_EQ(doubles_key(game("A-B", {}, 200)).year, 1844);
    // Default keys never pair, even with the year ignored, so unreadable records can't be reported
    // as doubles of each other.
    EXPECT_FALSE(doubles_candidates(DoublesKey{}, DoublesKey{}, true));  // unreadable records
}

TEST(Doubles, MainLineLeavesVariationsAndTheCommentFlagOut) {
    // The expected {5, 6, 9} traces as follows: 7 and 8 sit between 255 and 128 and drop out; 6
    // keeps its value once the 0x80 bit is removed; the nested 255 255 … 128 … 128 group drops 1
    // and 2; 9 stays.
    const std::vector<std::uint8_t> bytes = {5, 255, 7, 8, 128, 6 | 0x80, 255, 255, 1, 128, 2, 128, 9};
    EXPECT_EQ(main_line(bytes), (std::vector<std::uint8_t>{5, 6, 9}));
}

std::vector<std::uint8_t> line_of(std::size_t n, std::uint8_t first = 1) {
    std::vector<std::uint8_t> line(n);
    // Values run from first to first + 99, so for first = 1 they never exceed 100.
    for (std::size_t k = 0; k < n; ++k) line[k] = static_cast<std::uint8_t>(first + k % 100);
    return line;
}

std::vector<std::uint8_t> with_changes(std::vector<std::uint8_t> line,
                                       const std::vector<std::size_t>& at) {
    // Adding 101 to a value of at most 100 gives 102..201, which never equals any unchanged entry
    // of a line_of(n) line, so each listed index is one sure difference.
    for (const std::size_t k : at) line[k] = static_cast<std::uint8_t>(line[k] + 101);
    return line;
}

TEST(Doubles, MainLinesAgreeClosely) {
    struct LineCase {
        const char* name;
        std::vector<std::uint8_t> a, b;
        bool agree;
    };
    // For 40 moves, only indexes 24..39 (the last 16) seem to count, since changes at 0..3 and 23
    // still agree; two differences there are allowed and three are not. Lines of unequal length
    // are compared over the shorter one, and an empty line agrees with anything.
    const LineCase cases[] = {
        {"40 and 40, 2 of the last 16 differ", line_of(40), with_changes(line_of(40), {24, 39}), true},
        {"40 and 40, 3 of the last 16 differ", line_of(40), with_changes(line_of(40), {24, 30, 39}), false},
        {"40 and 40, openings differ only", line_of(40), with_changes(line_of(40), {0, 1, 2, 3, 23}), true},
        {"16 and 16: entries 1..16", line_of(16), with_changes(line_of(16), {0, 15}), true},
        {"16 and 16, 3 differ", line_of(16), with_changes(line_of(16), {0, 7, 15}), false},
        {"20 and 25 agree on 20", line_of(20), line_of(25), true},
        {"20 and 25, one difference", with_changes(line_of(20), {3}), line_of(25), true},
        {"20 and 25, two differences", with_changes(line_of(20), {3, 19}), line_of(25), false},
        {"15 and 15, two differences", line_of(15), with_changes(line_of(15), {1, 2}), false},
        {"a game without moves", {}, line_of(30), true},
    };
    for (const auto& c : cases) EXPECT_EQ(main_lines_agree(c.a, c.b), c.agree) << c.name;
}

TEST(Doubles, ThePoorerGameIsMarked) {
    using M = DoubleToMark;
    // The move-byte counts decide first, the record length breaks a tie, a full tie marks the
    // earlier row, and the last flag marks both.
    EXPECT_EQ(double_to_mark(50, 40, 100, 200, false), M::earlier);  // later has more move bytes
    EXPECT_EQ(double_to_mark(40, 50, 300, 200, false), M::later);
    EXPECT_EQ(double_to_mark(40, 40, 300, 200, false), M::earlier);  // later has the longer record
    EXPECT_EQ(double_to_mark(40, 40, 100, 200, false), M::later);
    EXPECT_EQ(double_to_mark(40, 40, 200, 200, false), M::earlier);  // all equal: the earlier row
    EXPECT_EQ(double_to_mark(40, 40, 200, 200, true), M::both);
}

TEST(Doubles, DialogNumbers) {
    // The start row is read as a number and clamped to 1..game count; text that isn't a number
    // gives 1, and "7.5" rounds up to 8.
    EXPECT_EQ(doubles_start_from_text("0", 50), 1);
    EXPECT_EQ(doubles_start_from_text("text", 50), 1);
    EXPECT_EQ(doubles_start_from_text("7.5", 50), 8);
    EXPECT_EQ(doubles_start_from_text("80", 50), 50);
    // The window is clamped to 0..game count, so a negative entry becomes 0.
    EXPECT_EQ(doubles_window_from_text("-3", 50), 0);
    EXPECT_EQ(doubles_window_from_text("10", 50), 10);
    EXPECT_EQ(doubles_window_from_text("99", 50), 50);
}

TEST(Doubles, RunMarksThePoorerGameOfEachPair) {
    Harness h;
    std::vector<gf::CbfRecord> records = {
        game("Karpov-Kasparov", line_of(30)),                    // 1
        game("Other-Player", line_of(30, 50)),                   // 2
        game("Karpov-Kasparov", with_changes(line_of(30), {5})),  // 3: double of 1
        game("Karpov-Kasparov", line_of(30, 60)),                // 4: same names, other game
    };
    // Games 1 and 3 have the same number of move bytes, so the longer record of game 1 makes game
    // 3 the poorer one. The change at index 5 lies outside the last 16 of 30 moves, so the lines
    // still agree.
    records[0].comments_block = {255, 'x', 255};  // game 1 has the longer record
    open_double_records(h, records);
    // Game 2 takes part in no pair, so it stays marked only if the run leaves earlier marks alone.
    mark_game(h.db, 2, true);  // marks set before stay
    const DoublesResult run = mark_doubles(h.db, h.dw, h.options, DoublesCriteria{});
    EXPECT_TRUE(run.ran);
    EXPECT_EQ(run.pairs, 1);
    EXPECT_EQ(marked_games(h), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(h.window.status_panel(9), "1");
    EXPECT_EQ(h.window.status_panel(activity_panel), "");
    EXPECT_FALSE(h.progress.progress_visible);
    EXPECT_FALSE(h.db.busy);
    // Row index 2 is game 3 on the first page.
    EXPECT_TRUE(h.db.model.rows()[2].marked);  // the first page shows the marks

    DoublesCriteria both;
    both.mark_both = true;
    // A second run over the same base finds the same pair again; with mark_both, game 1 is marked
    // as well.
    const DoublesResult again = mark_doubles(h.db, h.dw, h.options, both);
    EXPECT_EQ(again.pairs, 1);
    EXPECT_EQ(marked_games(h), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(Doubles, WindowAndStartRowLimitTheComparedRows) {
    // 110 games with their own names; game 105 repeats game 95 and game 94.
    std::vector<gf::CbfRecord> records;
    // Each name is unique apart from the three overwritten entries below, so only rows 94, 95 and
    // 105 can pair.
    for (int k = 1; k <= 110; ++k) records.push_back(game("P" + std::to_string(k) + "-Q", line_of(20)));
    records[104] = game("P95-Q", line_of(20));
    records[93] = game("P95-Q", line_of(20));
    records[94] = game("P95-Q", line_of(20));
    struct WindowCase {
        std::int64_t start, window, pairs;
    };
    // A window of 0 sets no limit. A start row drops the earlier rows even as partners, which is
    // why start 96 finds nothing although 95 repeats 105.
    const WindowCase cases[] = {
        {1, 0, 3},     // 94-95, 94-105, 95-105
        {1, 10, 2},    // 94-95 and 95-105; 94 is 11 rows before 105
        {95, 0, 1},    // 95-105
        {96, 0, 0},
        {100, 10, 0},  // row 105 is compared with rows 100..104 only
        {0, -4, 3},    // kept within the base
    };
    for (const auto& c : cases) {
        Harness h;
        open_double_records(h, records);
        DoublesCriteria criteria;
        criteria.start_game = c.start;
        criteria.window = c.window;
        EXPECT_EQ(mark_doubles(h.db, h.dw, h.options, criteria).pairs, c.pairs)
            << "start " << c.start << ", window " << c.window;
    }
}

TEST(Doubles, RowsFollowTheListOrder) {
    // Doubles far apart in game numbers stand side by side after a sort.
    std::vector<gf::CbfRecord> records;
    for (int k = 1; k <= 30; ++k) records.push_back(game("P" + std::to_string(k) + "-Q", line_of(20)));
    records[29] = game("P1-Q", line_of(20));
    Harness h;
    open_double_records(h, records);
    mark_game(h.db, 30, true);
    mark_game(h.db, 1, true);
    // The clipboard sort places the two marked games first, so a window of 1 still compares them
    // as neighbours; unmarking afterwards means the only mark left comes from the run.
    sort_games_by_clipboard(h.db, h.dw, h.options);  // games 30 and 1 first
    unmark_all_games(h.db, h.window, h.options);
    DoublesCriteria criteria;
    criteria.window = 1;
    EXPECT_EQ(mark_doubles(h.db, h.dw, h.options, criteria).pairs, 1);
    EXPECT_EQ(marked_games(h).size(), 1u);
}

TEST(Doubles, StopKeepsThePairsFoundSoFar) {
    std::vector<gf::CbfRecord> records;
    // (k + 1) / 2 gives names P1, P1, P2, P2, …, so rows 2j−1 and 2j form pair j.
    for (int k = 1; k <= 40; ++k) records.push_back(game("P" + std::to_string((k + 1) / 2) + "-Q", line_of(20)));
    Harness h;
    open_double_records(h, records);
    // With 10 rows examined, pairs 1..5 are complete, so 5 pairs and 5 marks are expected.
    h.progress.stop_after_polls = 10;  // rows 1..10 are examined
    const DoublesResult run = mark_doubles(h.db, h.dw, h.options, DoublesCriteria{});
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.pairs, 5);
    EXPECT_EQ(marked_games(h).size(), 5u);
    // After a stop the request flag is cleared and the base is no longer busy, so the next run can
    // start.
    EXPECT_FALSE(h.progress.stop_request);
    EXPECT_FALSE(h.db.busy);
    ASSERT_FALSE(h.db.model.rows().empty());
    // The list is expected to show from game 1 again after the run.
    EXPECT_EQ(h.db.model.rows()[0].game, 1);
}

TEST(Doubles, NeedsAnOpenCbfBase) {
    Harness h;
    EXPECT_FALSE(cbf_base_loaded(h.db.state));
    EXPECT_FALSE(mark_doubles(h.db, h.dw, h.options, DoublesCriteria{}).ran);
    korvane::testing::write_file(h.path("one.pgn"),
                                 "[Event \"E\"]\n[White \"a\"]\n[Black \"b\"]\n\n1. e4 *\n");
    // A PGN base opens, yet it still does not count as a loaded CBF base, so doubles stay
    // unavailable for it.
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("one.pgn").string()).opened);
    EXPECT_FALSE(cbf_base_loaded(h.db.state));
}

TEST(Doubles, ADamagedRecordNeverPairsAndIsReported) {
    Harness h;
    open_double_records(h, {game("A-B", line_of(20)), game("A-B", line_of(20)), game("A-B", line_of(20))});
    gf::CbfCodecState codec;
    const auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.path("games")));
    std::string data = korvane::testing::read_file(h.path("games.cbf"));
    // Overwrites 14 bytes at index.offsets[2] with zeros; the expectations below treat game 2 as
    // the damaged record.
    data.replace(static_cast<std::size_t>(index.offsets[2]), 14, std::string(14, '\0'));
    korvane::testing::write_file(h.path("games.cbf"), data);
    // The list of the base as it now is (a list loaded before would be refused).
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("games.cbf").string()).opened);
    h.window.messages.clear();
    // Games 1 and 3 are equal in every way, so by the tie rule the earlier game, 1, is the one
    // marked.
    EXPECT_EQ(mark_doubles(h.db, h.dw, h.options, DoublesCriteria{}).pairs, 1);  // 1 and 3
    EXPECT_EQ(marked_games(h), (std::vector<std::int64_t>{1}));
    ASSERT_FALSE(h.window.messages.empty());
    EXPECT_EQ(h.window.messages.back(), "error in game: 2");
}

// --- special games -------------------------------------------------------------------------

gf::CbfRecord with_source(const std::string& source, std::uint8_t byte12 = 30) {
    // Only the source and byte12 vary, because the special kinds are judged from these alone.
    RecordFields f;
    f.player = "A-B";
    f.source = source;
    f.byte12 = byte12;
    return make_record(f);
}

TEST(SpecialGames, KindsFoundInTheWholeSource) {
    struct SpecialCase {
        const char* source;
        std::uint8_t byte12;
        int kind;  // the one box ticked
        bool marked;
    };
    // Each case ticks a single kind. A kind can match anywhere in the source without regard to
    // case ("Club [Blitz]", "RAPID"). Kind 0 does not match "Rapidplay Open", and kind 6 depends
    // on byte12 alone, matching 0 and 1 but not 2.
    const SpecialCase cases[] = {
        {"Rapidplay Open, Townhall", 30, 1, true},
        {"RAPID", 30, 1, true},
        {"Rapidplay Open", 30, 0, false},
        {"Simultaneous exhibition", 30, 3, true},
        {"Club [Blitz]", 30, 0, true},
        {"Blindfold (3)", 30, 2, true},
        {"Chess960 random", 30, 4, true},
        {"Odds game", 30, 5, true},
        {"Open", 0, 6, true},
        {"Open", 1, 6, true},
        {"Open", 2, 6, false},
        {"Blitz", 0, 2, false},
    };
    for (const auto& c : cases) {
        SpecialKinds kinds{};
        kinds[static_cast<std::size_t>(c.kind)] = true;
        EXPECT_EQ(special_game(with_source(c.source, c.byte12), kinds), c.marked)
            << c.source << " / box " << c.kind;
    }
    // With no kind ticked, nothing is special, even a source that would match kind 0.
    EXPECT_FALSE(special_game(with_source("Blitz", 0), SpecialKinds{}));
}

TEST(SpecialGames, RunMarksInNumberOrderAndCounts) {
    Harness h;
    // Only games 2, 3 and 5 match kinds 0 or 1; game 4 differs from game 1 only in byte12, which
    // matters only to kind 6.
    open_double_records(h, {with_source("Open"), with_source("World Blitz"), with_source("Rapid"),
                     with_source("Open", 1), with_source("Blitz rapid")});
    mark_game(h.db, 3, true);
    mark_game(h.db, 5, true);
    // Sorting moves games 3 and 5 first, but the run still goes in game-number order.
    sort_games_by_clipboard(h.db, h.dw, h.options);  // the list order plays no part
    SpecialKinds kinds{};
    kinds[0] = true;
    kinds[1] = true;
    const auto run = mark_special_games(h.db, h.dw, h.options, kinds);
    EXPECT_EQ(run.marked, 3);  // 2, 3 and 5; 3 and 5 were marked already and count again
    EXPECT_EQ(marked_games(h), (std::vector<std::int64_t>{2, 3, 5}));
    EXPECT_EQ(h.window.status_panel(9), "3");

    // With no kinds ticked, nothing is marked and panel 9 falls back to showing the game count.
    const auto none = mark_special_games(h.db, h.dw, h.options, SpecialKinds{});
    EXPECT_EQ(none.marked, 0);
    EXPECT_EQ(h.window.status_panel(9), "5");  // the number of games
}

TEST(SpecialGames, StopHalfwayKeepsTheMarksMadeSoFar) {
    std::vector<gf::CbfRecord> records(20, with_source("Blitz"));
    Harness h;
    open_double_records(h, records);
    // Scrolling to the top keeps rows 0..15 on the page, so the marks of games 1 and 16 can be
    // read from the model.
    h.db.scroll.value = 0;
    h.progress.stop_after_polls = 10;
    SpecialKinds kinds{};
    kinds[0] = true;
    const auto run = mark_special_games(h.db, h.dw, h.options, kinds);
    EXPECT_TRUE(run.stopped);
    // Each poll examines one game, so after 10 polls games 1..10 are marked and game 16 (row 15)
    // is not.
    EXPECT_EQ(run.marked, 10);
    EXPECT_EQ(marked_games(h).size(), 10u);
    ASSERT_FALSE(h.db.model.rows().empty());
    EXPECT_EQ(h.db.model.rows()[0].game, 1);
    EXPECT_TRUE(h.db.model.rows()[0].marked);
    EXPECT_FALSE(h.db.model.rows()[15].marked);
    EXPECT_FALSE(h.db.busy);
    EXPECT_FALSE(h.progress.stop_request);
}

}  // namespace
}  // namespace korvane::database
