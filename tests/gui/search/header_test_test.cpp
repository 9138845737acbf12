// The header test, criterion by criterion, on the cases the search has to
// tell apart; the reading of CBF headers and PGN tags into tested values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "database_fixture.h"
#include "gamefiles/cbf_record.h"
#include "search/header_search.h"
#include "search/number_text.h"
#include "search/search_criteria.h"

namespace korvane::search {
namespace {

namespace gf = korvane::gamefiles;
using database::testing::make_record;
using database::testing::RecordFields;

// A baseline header: year 1990, 40 moves, both ratings at 1600 (the unrated value), no ECO, and
// evaluation 0 unless one is given. Rows change it through adjust.
TestedHeader game(const std::string& white, const std::string& black, const std::string& result, int eval = 0) {
    TestedHeader g;
    g.header.hdr_white = white;
    g.header.hdr_black = black;
    g.header.hdr_result = result;
    g.eval = eval;
    g.header.hdr_year = "1990";
    g.header.hdr_white_elo = "1600";
    g.header.hdr_black_elo = "1600";
    g.moves = 40;
    return g;
}

// One row: criteria set on top of a one-colour record, changes to the baseline header, the
// baseline itself, and whether header_matches must admit the game.
struct Case {
    const char* name;
    std::function<void(SearchCriteria&)> criteria;
    std::function<void(TestedHeader&)> adjust;
    TestedHeader base;
    bool expected;
};

class HeaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(HeaderTest, Table) {
    const Case& c = GetParam();
    SearchCriteria criteria;
    criteria.search_both_colours = false;
    // search_both_colours is forced false before the row's setter, so a row that wants either
    // colour must set it itself.
    if (c.criteria) c.criteria(criteria);
    TestedHeader tested = c.base;
    if (c.adjust) c.adjust(tested);
    // The third argument false keeps spelling tolerance off for every row.
    EXPECT_EQ(header_matches(criteria, tested, false), c.expected) << c.name;
}

const auto both_miller = [](SearchCriteria& s) {
    s.search_both_colours = true;
    s.search_player1 = "Miller";
};
// Sets result text and evaluation index together, the way the dialog's OK stores them.
const auto result = [](const char* r, int code) {
    return [r, code](SearchCriteria& s) {
        s.search_result = r;
        s.search_result_index = code;
    };
};
// Runs two setters in order on the same record, so a row can combine a player with a result.
const auto with = [](std::function<void(SearchCriteria&)> a, std::function<void(SearchCriteria&)> b) {
    return [a, b](SearchCriteria& s) {
        a(s);
        b(s);
    };
};

// Players match case-blind without needing equal text: miller, j admits Miller, J., and Kasparov,
// Garry admits Kasparov. With both colours a result is read from the first player's side, so 1-0
// for Miller as Black admits 0-1, and +- (code 1) admits -+ (code 8). Without a player, a result
// admits itself or its mirror. An evaluation criterion never admits a plain result, and with one
// colour the result text must be equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTest,
    ::testing::Values(
        Case{"no criteria", nullptr, nullptr, game("A", "B", "1-0"), true},
        // Players.
        Case{"both colours, Miller as White", both_miller, nullptr, game("Miller", "Brandt", "1-0"), true},
        Case{"both colours, Miller as Black", both_miller, nullptr, game("Brandt", "Miller", "1-0"), true},
        Case{"one colour, Miller as Black", [](SearchCriteria& s) { s.search_player1 = "Miller"; }, nullptr,
             game("Brandt", "Miller", "1-0"), false},
        Case{"second player as Black", [](SearchCriteria& s) { s.search_player2 = "miller, j"; }, nullptr,
             game("Brandt", "Miller, J.", "1-0"), true},
        Case{"names by containment", [](SearchCriteria& s) { s.search_player1 = "Kasparov, Garry"; }, nullptr,
             game("Kasparov", "Karpov", "1-0"), true},
        Case{"both players, same colour allowed",
             [](SearchCriteria& s) {
                 // Both criteria name Brandt, and the single White Brandt satisfies both.
                 s.search_both_colours = true;
                 s.search_player1 = "Brandt";
                 s.search_player2 = "Brandt";
             },
             nullptr, game("Brandt", "Miller", "1-0"), true},
        // Result, seen from the first player.
        Case{"1-0 Miller Black 0-1", with(both_miller, result("1-0", 0)), nullptr, game("Brandt", "Miller", "0-1"),
             true},
        Case{"1-0 Miller Black 1-0", with(both_miller, result("1-0", 0)), nullptr, game("Brandt", "Miller", "1-0"),
             false},
        Case{"1/2 Miller Black", with(both_miller, result("1/2", 0)), nullptr, game("Brandt", "Miller", "1/2"), true},
        Case{"+- Miller Black -+", with(both_miller, result("+-", 1)), nullptr, game("Brandt", "Miller", "-+", 8),
             true},
        Case{"+- Miller White +-", with(both_miller, result("+-", 1)), nullptr, game("Miller", "Brandt", "+-", 1),
             true},
        Case{"+- Miller Black with a result", with(both_miller, result("+-", 1)), nullptr,
             game("Brandt", "Miller", "1-0"), false},
        Case{"+- Miller White with a result", with(both_miller, result("+-", 1)), nullptr,
             game("Miller", "Brandt", "1-0"), false},
        Case{"1-0 without a player admits 0-1",
             [](SearchCriteria& s) {
                 // No player orients the result, so both 1-0 and 0-1 pass and only 1/2 fails.
                 s.search_both_colours = true;
                 s.search_result = "1-0";
             },
             nullptr, game("A", "B", "0-1"), true},
        Case{"1-0 without a player admits 1-0",
             [](SearchCriteria& s) {
                 s.search_both_colours = true;
                 s.search_result = "1-0";
             },
             nullptr, game("A", "B", "1-0"), true},
        Case{"1-0 without a player rejects 1/2",
             [](SearchCriteria& s) {
                 s.search_both_colours = true;
                 s.search_result = "1-0";
             },
             nullptr, game("A", "B", "1/2"), false},
        Case{"= admits only code 4", with([](SearchCriteria& s) { s.search_both_colours = true; }, result("=", 4)),
             nullptr, game("A", "B", "=", 4), true},
        Case{"= rejects code 1", with([](SearchCriteria& s) { s.search_both_colours = true; }, result("=", 4)),
             nullptr, game("A", "B", "+-", 1), false},
        Case{"+- without a player admits its mirror",
             with([](SearchCriteria& s) { s.search_both_colours = true; }, result("+-", 1)), nullptr,
             game("A", "B", "-+", 8), true},
        Case{"one colour: exact result", result("0-1", 0), nullptr, game("A", "B", "1-0"), false},
        Case{"one colour: typed result text", result("*", 0), nullptr, game("A", "B", "*"), true},
        Case{"any is no criterion", result("any", 0), nullptr, game("A", "B", "0-1"), true},
        // Source, annotator, round.
        Case{"source containment", [](SearchCriteria& s) { s.search_source = "OPEN"; },
             [](TestedHeader& g) { g.header.hdr_source = "Summer Open"; }, game("A", "B", "1-0"), true},
        Case{"source missing", [](SearchCriteria& s) { s.search_source = "open"; },
             [](TestedHeader& g) { g.header.hdr_source = "Olympiad"; }, game("A", "B", "1-0"), false},
        Case{"annotator", [](SearchCriteria& s) { s.search_annotator = "tal"; },
             [](TestedHeader& g) { g.header.hdr_annotator = "Tal"; }, game("A", "B", "1-0"), true},
        Case{"round", [](SearchCriteria& s) { s.search_round = "3"; },
             [](TestedHeader& g) { g.header.hdr_round = "12"; }, game("A", "B", "1-0"), false},
        // Year.
        Case{"year 1995 in 1990-1995",
             [](SearchCriteria& s) {
                 // The upper year bound is inclusive.
                 s.search_year_from = "1990";
                 s.search_year_to = "1995";
             },
             [](TestedHeader& g) { g.header.hdr_year = "1995"; }, game("A", "B", "1-0"), true},
        Case{"year ?? in 1990-1995",
             [](SearchCriteria& s) {
                 // An unknown year fails any year range.
                 s.search_year_from = "1990";
                 s.search_year_to = "1995";
             },
             [](TestedHeader& g) { g.header.hdr_year = "??"; }, game("A", "B", "1-0"), false},
        Case{"year alone equal", [](SearchCriteria& s) { s.search_year_from = "1990"; }, nullptr,
             game("A", "B", "1-0"), true},
        Case{"year alone other", [](SearchCriteria& s) { s.search_year_from = "1991"; }, nullptr,
             game("A", "B", "1-0"), false},
        // Moves.
        Case{"moves 30 alone", [](SearchCriteria& s) { s.search_moves_from = "30"; },
             [](TestedHeader& g) { g.moves = 30; }, game("A", "B", "1-0"), true},
        Case{"moves unknown", [](SearchCriteria& s) { s.search_moves_from = "1"; },
             [](TestedHeader& g) { g.moves.reset(); }, game("A", "B", "1-0"), false},
        Case{"moves range",
             [](SearchCriteria& s) {
                 // The baseline has 40 moves, one above this range.
                 s.search_moves_from = "20";
                 s.search_moves_to = "39";
             },
             nullptr, game("A", "B", "1-0"), false},
        // Elo.
        Case{"elo 1600 is off", [](SearchCriteria& s) { s.search_elo_from = "1600"; }, nullptr,
             game("A", "B", "1-0"), true},
        Case{"one player 2500-2600 admits 2550-2300",
             [](SearchCriteria& s) {
                 // In one-player mode a single rating in range is enough: White 2550 passes
                 // although Black 2300 does not.
                 s.search_elo_from = "2500";
                 s.search_elo_to = "2600";
             },
             [](TestedHeader& g) {
                 g.header.hdr_white_elo = "2550";
                 g.header.hdr_black_elo = "2300";
             },
             game("A", "B", "1-0"), true},
        Case{"both players 2500-2600 rejects 2450-2650",
             [](SearchCriteria& s) {
                 s.search_elo_from = "2500";
                 s.search_elo_to = "2600";
                 // In both-players mode each rating must lie in range, and here White 2450 and
                 // Black 2650 both lie outside 2500-2600.
                 s.search_both_players = true;
             },
             [](TestedHeader& g) {
                 g.header.hdr_white_elo = "2450";
                 g.header.hdr_black_elo = "2650";
             },
             game("A", "B", "1-0"), false},
        Case{"unrated game rejected above 1600",
             [](SearchCriteria& s) {
                 // The baseline ratings are 1600, so a lower bound of 1700 rejects the game.
                 s.search_elo_from = "1700";
                 s.search_elo_to = "2875";
             },
             nullptr, game("A", "B", "1-0"), false},
        Case{"elo alone equal text",
             [](SearchCriteria& s) { s.search_elo_from = "2550"; },
             [](TestedHeader& g) { g.header.hdr_black_elo = "2550"; }, game("A", "B", "1-0"), true},
        // ECO.
        Case{"B07 in B00-B99",
             [](SearchCriteria& s) {
                 // B07 lies inside the inclusive range.
                 s.search_eco_from = "B00";
                 s.search_eco_to = "B99";
             },
             [](TestedHeader& g) { g.header.hdr_eco = "B07"; }, game("A", "B", "1-0"), true},
        Case{"C00 not in B00-B99",
             [](SearchCriteria& s) {
                 s.search_eco_from = "B00";
                 s.search_eco_to = "B99";
             },
             [](TestedHeader& g) { g.header.hdr_eco = "C00"; }, game("A", "B", "1-0"), false},
        Case{"no ECO not in B00-B99",
             [](SearchCriteria& s) {
                 // The baseline has no ECO, and a game without one fails any ECO range.
                 s.search_eco_from = "B00";
                 s.search_eco_to = "B99";
             },
             nullptr, game("A", "B", "1-0"), false},
        Case{"ECO alone", [](SearchCriteria& s) { s.search_eco_from = "B07"; },
             [](TestedHeader& g) { g.header.hdr_eco = "B07"; }, game("A", "B", "1-0"), true},
        // Positions and clipboard.
        Case{"not positions", [](SearchCriteria& s) { s.search_no_positions = true; },
             [](TestedHeader& g) { g.setup = true; }, game("A", "B", "1-0"), false},
        Case{"only positions", [](SearchCriteria& s) { s.search_only_positions = true; }, nullptr,
             game("A", "B", "1-0"), false},
        Case{"only clipboard, marked", [](SearchCriteria& s) { s.search_only_clipboard = true; },
             [](TestedHeader& g) { g.marked = true; }, game("A", "B", "1-0"), true},
        Case{"only clipboard, unmarked", [](SearchCriteria& s) { s.search_only_clipboard = true; }, nullptr,
             game("A", "B", "1-0"), false},
        Case{"not clipboard, marked", [](SearchCriteria& s) { s.search_no_clipboard = true; },
             [](TestedHeader& g) { g.marked = true; }, game("A", "B", "1-0"), false}),
    korvane::testing::NamedCase());

// Evaluation codes 1, 2 and 3 swap with 8, 7 and 6, while 0, 4, 5 and 9..13 stay. A result text
// swaps 1-0 and 0-1 and keeps 1/2, while an evaluation text gives empty.
TEST(HeaderTest, MirrorTables) {
    const int mirrors[] = {0, 8, 7, 6, 4, 5, 3, 2, 1, 9, 10, 11, 12, 13};
    for (int code = 0; code <= 13; ++code) EXPECT_EQ(mirror_evaluation(code), mirrors[code]) << code;
    EXPECT_EQ(mirror_result("1-0"), "0-1");
    EXPECT_EQ(mirror_result("0-1"), "1-0");
    EXPECT_EQ(mirror_result("1/2"), "1/2");
    EXPECT_EQ(mirror_result("+-"), "");
}

// The third argument of header_matches turns spelling tolerance on; only with it does Jusupow find
// Yusupov, A.
TEST(HeaderTest, SpellingToleranceReachesThePlayers) {
    SearchCriteria criteria;
    criteria.search_both_colours = false;
    criteria.search_player1 = "Jusupow";
    const TestedHeader g = game("Yusupov, A", "B", "1-0");
    EXPECT_FALSE(header_matches(criteria, g, false));
    EXPECT_TRUE(header_matches(criteria, g, true));
}

// A record with known fields is encoded and then read back by read_cbf_tested_header, which splits
// the packed strings into separate header values.
TEST(HeaderTest, CbfRecordReadsIntoTestedValues) {
    RecordFields fields;
    // White, Black and a bracketed round, read back as three fields.
    fields.player = "Miller (3)-Brandt";
    // The source carries its annotator in square brackets.
    fields.source = "Summer Open [Tal]";
    fields.eco = 108;  // B07
    fields.subcode = 5;
    fields.year_byte = 95;
    fields.white_elo = 190;  // 2550
    // A zero rating reads back as 1600, the unrated value.
    fields.black_elo = 0;
    // The low two bits hold the result and the bits above hold the evaluation. With no result, the
    // result text becomes the evaluation's -+.
    fields.result = 3 | (8 << 2);  // no result, evaluation -+
    // This byte reads back as the move count.
    fields.byte12 = 30;
    fields.move_bytes = {1, 2, 0};
    gf::CbfCodecState codec;
    const auto stored = gf::encode_record(codec, make_record(fields));
    TestedHeader tested;
    // No value returned means the record was read without error.
    ASSERT_FALSE(read_cbf_tested_header(codec, stored, tested).has_value());
    EXPECT_EQ(tested.header.hdr_white, "Miller");
    EXPECT_EQ(tested.header.hdr_black, "Brandt");
    EXPECT_EQ(tested.header.hdr_round, "3");
    EXPECT_EQ(tested.header.hdr_source, "Summer Open");
    EXPECT_EQ(tested.header.hdr_annotator, "Tal");
    EXPECT_EQ(tested.header.hdr_eco, "B07");
    EXPECT_EQ(tested.header.hdr_year, "1995");
    EXPECT_EQ(tested.header.hdr_white_elo, "2550");
    EXPECT_EQ(tested.header.hdr_black_elo, "1600");
    EXPECT_EQ(tested.header.hdr_result, "-+");
    EXPECT_EQ(tested.eval, 8);
    EXPECT_EQ(tested.moves, 30);
    EXPECT_FALSE(tested.setup);
    // Unknown year; a record cut inside its strings is refused.
    fields.year_byte = 127;
    const auto unknown = gf::encode_record(codec, make_record(fields));
    ASSERT_FALSE(read_cbf_tested_header(codec, unknown, tested).has_value());
    EXPECT_EQ(tested.header.hdr_year, "??");
    // The first 20 bytes end inside the strings, so an error value comes back and the record is
    // refused.
    EXPECT_TRUE(read_cbf_tested_header(codec, std::span(unknown).first(20), tested).has_value());
}

// PGN tags are brought to the forms a CBF record gives, so games from either kind of file meet the
// same test.
TEST(HeaderTest, PgnTagsReadIntoTestedValues) {
    pgn::PgnGame game;
    game.number = 1;
    // White is normalised: the hyphen becomes an underscore, the blank after the comma goes and
    // the trailing dot is dropped. WhiteTitle is not read.
    game.lines = {"[Event \"Summer Open\"]", "[WhiteTitle \"GM\"]", "[White \"Miller-Jones, J.\"]",
                  "[Black \"Brandt\"]",      "[WhiteElo \"1600\"]",  "[BlackElo \"2405\"]",
                  "[Date \"1995.03.01\"]",   "[Result \"1/2-1/2\"]", "[ECO \"B07/02\"]",
                  "[PlyCount \"59\"]",       "",                      "[Round \"9\"]",
                  "1. e4 d6 1/2-1/2"};
    TestedHeader t = pgn_tested_header(game);
    EXPECT_EQ(t.header.hdr_white, "Miller_Jones,J");
    EXPECT_EQ(t.header.hdr_black, "Brandt");
    // A PGN rating of 1600 reads as empty, while 2405 is kept as it stands, not stepped.
    EXPECT_EQ(t.header.hdr_white_elo, "");
    EXPECT_EQ(t.header.hdr_black_elo, "2405");
    EXPECT_EQ(t.header.hdr_year, "1995");
    // 1/2-1/2 shortens to 1/2, and only the ECO code before the slash is kept.
    EXPECT_EQ(t.header.hdr_result, "1/2");
    EXPECT_EQ(t.header.hdr_eco, "B07");
    EXPECT_EQ(t.header.hdr_source, "Summer Open");
    EXPECT_EQ(t.header.hdr_round, "9");  // blank lines inside the tags are passed over
    // 59 plies read as 30 moves, so the count is rounded up; 60 plies also give 30.
    EXPECT_EQ(t.moves, 30);
    game.lines = {"[Event \"x\"]", "[Date \"??\"]", "[PlyCount \"60\"]", "[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 1\"]",
                  "1. Kb1 *", "[Round \"3\"]"};
    t = pgn_tested_header(game);
    EXPECT_EQ(t.header.hdr_year, "?");
    EXPECT_EQ(t.moves, 30);
    // A FEN tag marks the game as a set-up position.
    EXPECT_TRUE(t.setup);
    EXPECT_EQ(t.header.hdr_round, "");  // after the move text: not a tag of this header
    game.lines = {"[Event \"x\"]", "1. e4 *"};
    t = pgn_tested_header(game);
    // Without PlyCount the move count stays unknown, and without a White tag the name is empty.
    EXPECT_FALSE(t.moves.has_value());
    EXPECT_EQ(t.header.hdr_white, "");
}

// leading_number reads the number at the start of a text. It skips blanks even between digits and
// takes a sign, a leading point and an exponent. It ignores whatever follows, gives 0 when no
// digit starts the text, and a dangling e adds nothing.
TEST(NumberText, LeadingNumbersAndBoxes) {
    EXPECT_EQ(leading_number(" 12 3abc"), 123.0);
    EXPECT_EQ(leading_number("1.5e2x"), 150.0);
    EXPECT_EQ(leading_number("-7"), -7.0);
    EXPECT_EQ(leading_number("+7"), 7.0);
    EXPECT_EQ(leading_number("abc"), 0.0);
    EXPECT_EQ(leading_number(".5"), 0.5);
    EXPECT_EQ(leading_number("1e"), 1.0);
    EXPECT_EQ(leading_number(""), 0.0);
    // box_number rounds half to even, so 12.5 gives 12 and 13.5 gives 14, and then clamps to the
    // bounds given.
    EXPECT_EQ(box_number("12.5", 0, 99), 12);
    EXPECT_EQ(box_number("13.5", 0, 99), 14);
    EXPECT_EQ(box_number("99999999999", 0, 999), 999);
    EXPECT_EQ(box_number("-99999999999", 1772, 2026), 1772);
    // 1e400 lies beyond the range of a double, yet the result is still the upper bound.
    EXPECT_EQ(box_number("1e400", 1600, 2875), 2875);
}

}  // namespace
}  // namespace korvane::search
