// Player and ECO statistics on small bases: the PGN scan's games, tags and
// line ends, the CBF scan's header fields, what counts in no code, the Elo
// curve's axis, the failures, and what the ECO statistics window shows,
// every model under QAbstractItemModelTester.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "database/record_scan.h"
#include "database_fixture.h"
#include "statistics/eco_statistics.h"
#include "statistics/eco_statistics_models.h"
#include "statistics/player_statistics.h"

namespace korvane::statistics {
namespace {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;
using database::testing::Harness;
using database::testing::RecordFields;
using database::testing::make_record;
using database::testing::write_database;

// The fixtures folder is fixed by the build, and the tests copy or read statistics_edges.pgn from
// it into the harness's scratch folder rather than scanning it in place.
const fs::path fixtures = KORVANE_STATISTICS_FIXTURES;

// Binary mode keeps every byte as stored, so with_crlf sees bare LF line ends and the DamagedIndex
// case can change single bytes of the index file.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode writes "\n" unchanged, so the LF and CR LF copies differ only in the CRs that
// with_crlf adds; an existing file is overwritten.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb"; text that already has CR LF would get a
// second CR, so only LF text is passed in.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Makes the harness's database the PGN file at base.pgn (as the open command leaves it).
void use_pgn(Harness& h, const fs::path& base, std::int64_t games) {
    // The base is named without its extension: the fixture copied to edges.pgn is opened as
    // "edges". The count is whatever the caller passes, and these tests pass the real number of
    // games in the file.
    h.db.state.database_name = base.string();
    h.db.state.database_type = database::type_pgn;
    h.db.state.game_count = games;
}

// Same state for a CBF base, named as write_database was given it; with header_records the count
// is 9, which becomes the progress maximum in HeaderFieldsOfTheWantedPlayer.
void use_cbf(Harness& h, const fs::path& base, std::int64_t games) {
    h.db.state.database_name = base.string();
    h.db.state.database_type = database::type_cbf;
    h.db.state.game_count = games;
}

// Runs one collection with a default request apart from the name; an empty name collects every
// game, scored from White's side, as the all-players tests show.
PlayerStatistics collect(Harness& h, const std::string& name) {
    PlayerStatistics stats;
    CollectRequest request;
    request.name = name;
    collect_player_games(stats, h.db, h.dw, request);
    return stats;
}

// Dereferences the optional, so only texts with an index may be passed: "B33" gives 133, while
// "pos" or "F04" have none and must not be passed.
int code(const char* text) {
    return *eco_code_index(text);
}

// --- the PGN scan ------------------------------------------------------------

TEST(PgnScan, EveryGameStartsEmptyAndOnlyExactTagsCount) {
    Harness h;
    fs::copy_file(fixtures / "statistics_edges.pgn", h.path("edges.pgn"));
    use_pgn(h, h.path("edges"), 7);
    // Only games naming Kasparov count, six of the file's seven; the seventh, the E20 game,
    // appears only in the all-players scan below.
    const PlayerStatistics stats = collect(h, "Kasparov");
    ASSERT_EQ(stats.stat_games, 6);
    // A game without an ECO tag counts in no code; "?" and "b33" neither.
    EXPECT_EQ(stats.stat_game_eco, (std::vector<std::string>{"B33", "", "?", "b33", "C42", "D10"}));
    // Scores are Kasparov's. The second game gives 1 here but 0 for White in the all-players scan,
    // so he won it as Black; the D10 game gives 0 here and 1 for White; the empty entry is a game
    // without a result.
    EXPECT_EQ(stats.stat_game_score, (std::vector<std::optional<double>>{1, 1, 0.5, std::nullopt, 1, 0}));
    // Ratings not above 1600 and missing ones read 0.
    EXPECT_EQ(stats.stat_game_elo, (std::vector<std::optional<double>>{2800, 0, 0, 2805, 2790, 2812}));
    std::int64_t counted = 0;
    // Sums over all codes: only B33, C42 and D10 count, because "", "?" and "b33" have no index.
    for (const std::int64_t n : stats.eco_stats_count) counted += n;
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(stats.eco_stats_count[static_cast<std::size_t>(code("B33"))], 1);
    EXPECT_EQ(stats.eco_stats_count[static_cast<std::size_t>(code("C42"))], 1);  // the team tag left White alone
    EXPECT_EQ(stats.eco_stats_count[static_cast<std::size_t>(code("D10"))], 1);  // no empty line before the moves
    // Kasparov lost the D10 game as Black, so that code holds one game and 0 points, while the
    // all-players scan gives the same code 1 point from White's side.
    EXPECT_EQ(stats.eco_stats_score[static_cast<std::size_t>(code("D10"))], 0);
    // A clean file raises no message, the busy pointer is reset once the scan ends, and the game
    // number panel shows 7 afterwards.
    EXPECT_TRUE(h.window.messages.empty());
    EXPECT_FALSE(h.window.busy_pointer);
    EXPECT_EQ(h.window.status_panel(pgn::game_number_panel), "7");
}

TEST(PgnScan, AllPlayersCountWhitesPointsWithoutElo) {
    Harness h;
    fs::copy_file(fixtures / "statistics_edges.pgn", h.path("edges.pgn"));
    use_pgn(h, h.path("edges"), 7);
    // An empty name takes every game and scores White's points, so this scan finds all seven
    // games.
    const PlayerStatistics stats = collect(h, "");
    ASSERT_EQ(stats.stat_games, 7);
    EXPECT_EQ(stats.stat_game_score,
              (std::vector<std::optional<double>>{1, 0, 0.5, std::nullopt, 1, 1, 0.5}));
    // Unlike the named scan, which reads missing or low ratings as 0, the all-players scan leaves
    // every Elo entry empty.
    EXPECT_TRUE(std::all_of(stats.stat_game_elo.begin(), stats.stat_game_elo.end(),
                            [](const auto& elo) { return !elo.has_value(); }));
    // The E20 game, the one without Kasparov, is a draw: one game and 0.5 points.
    EXPECT_EQ(stats.eco_stats_count[static_cast<std::size_t>(code("E20"))], 1);
    EXPECT_EQ(stats.eco_stats_score[static_cast<std::size_t>(code("E20"))], 0.5);
    // White won the D10 game, so its code holds 1 point here against 0 in Kasparov's scan.
    EXPECT_EQ(stats.eco_stats_score[static_cast<std::size_t>(code("D10"))], 1);
}

TEST(PgnScan, CrLfLineEndsGiveTheSameStatistics) {
    Harness h;
    // Both copies come from the same fixture through write_text, so they differ only in the CR
    // bytes.
    write_text(h.path("lf.pgn"), read_text(fixtures / "statistics_edges.pgn"));
    write_text(h.path("crlf.pgn"), with_crlf(read_text(fixtures / "statistics_edges.pgn")));
    // Each pass covers the named scan and the all-players scan; use_pgn runs before each
    // collection because it replaces the database name.
    for (const char* name : {"Kasparov", ""}) {
        use_pgn(h, h.path("lf"), 7);
        const PlayerStatistics lf = collect(h, name);
        use_pgn(h, h.path("crlf"), 7);
        const PlayerStatistics crlf = collect(h, name);
        EXPECT_EQ(lf.stat_game_eco, crlf.stat_game_eco) << name;
        EXPECT_EQ(lf.stat_game_score, crlf.stat_game_score) << name;
        EXPECT_EQ(lf.stat_game_elo, crlf.stat_game_elo) << name;
        EXPECT_EQ(lf.eco_stats_count, crlf.eco_stats_count) << name;
    }
}

// A line too long for the text reader is named; the games around it count.
TEST(PgnScan, ALineTooLongIsNamedAndTheGamesAroundItCount) {
    Harness h;
    // The fifth line, after the first game's tag pair, blank line and moves, is one character
    // beyond the reader's limit; the second game starts on the next line.
    write_text(h.path("long.pgn"), "[White \"Kasparov\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n" +
                                       std::string(pgn::TextReader::max_line_length + 1, '{') +
                                       "\n[Black \"Kasparov\"]\n[Result \"1-0\"]\n\n1. d4 1-0\n");
    use_pgn(h, h.path("long"), 2);
    const PlayerStatistics stats = collect(h, "Kasparov");
    // Kasparov won the first game as White (1) and lost the second as Black (0); both are read
    // despite the long line between them.
    EXPECT_EQ(stats.stat_game_score, (std::vector<std::optional<double>>{1, 0}));
    // One message, naming the file with its extension and listing the skipped line, number 5.
    EXPECT_EQ(h.window.messages,
              (std::vector<std::string>{pgn::skipped_lines_message(h.path("long.pgn"), {5})}));
}

TEST(PgnScan, SpellingToleranceFollowsTheOption) {
    Harness h;
    // One game with White spelled "Tschigorin"; the search below is for "Tchigorin", one letter
    // short.
    write_text(h.path("t.pgn"), "[Event \"e\"]\n[White \"Tschigorin\"]\n[Black \"Steinitz\"]\n[Result \"1-0\"]\n"
                                "[ECO \"C62\"]\n\n1. e4 1-0\n");
    use_pgn(h, h.path("t"), 1);
    PlayerStatistics stats;
    CollectRequest request;
    request.name = "Tchigorin";
    // Without tolerance the names must agree letter for letter, so the game is not found.
    collect_player_games(stats, h.db, h.dw, request);
    EXPECT_EQ(stats.stat_games, 0);
    request.spelling_tolerant = true;
    request.name = "Tchigorin";
    // The same stats object is filled again, and stat_games reads 1, not a running total, once
    // spelling tolerance lets the two names match.
    collect_player_games(stats, h.db, h.dw, request);
    EXPECT_EQ(stats.stat_games, 1);
}

// --- the CBF scan ------------------------------------------------------------

std::vector<gf::CbfRecord> header_records() {
    std::vector<gf::CbfRecord> records;
    const auto add = [&](RecordFields fields) { records.push_back(make_record(fields)); };
    RecordFields f;
    // Kasparov is White and result 2 is White's win, so he scores 1; his Elo code 240 reads 2800.
    f.player = "Kasparov-Karpov", f.eco = 134, f.subcode = 5, f.white_elo = 240, f.black_elo = 220, f.result = 2;
    add(f);  // B33/05 won, Elo 2800
    f = {};
    f.player = "Kasparov-Short", f.setup = true, f.result = 1;
    add(f);  // a set-up position: "pos", Elo code 0 gives none
    f = {};
    // Result 0 is White's loss, 0 points for Kasparov; Elo code 200 reads 2600 here and in the
    // next two records.
    f.player = "Kasparov-Short", f.subcode = 5, f.white_elo = 200, f.result = 0;
    add(f);  // no code, sub-code 5: "/05"
    f = {};
    f.player = "Kasparov-Short", f.eco = 134, f.subcode = 32, f.white_elo = 200, f.result = 2;
    add(f);  // sub-code 32 reads as none: B33
    f = {};
    // 505 reads as "F04", which eco_code_index rejects, so this game counts in no code.
    f.player = "Kasparov-Short", f.eco = 505, f.white_elo = 200, f.result = 2;
    add(f);  // a number above 500: no code
    f = {};
    // Kasparov is Black here, so his own code 250 gives 2850 and White's 230 is ignored; result 0
    // gives him the point.
    f.player = "Karpov (3)-Kasparov", f.eco = 243, f.black_elo = 250, f.white_elo = 230, f.result = 0;
    add(f);  // Black won: C42, Elo 2850, the round taken out of the name
    f = {};
    f.player = "Kasparov-Ivanchuk", f.eco = 243, f.white_elo = 240, f.result = 3;
    add(f);  // no result: counted, no points
    f = {};
    // Elo code 241 reads 2805; result 0 is White's loss, so Kasparov scores 0 under E99.
    f.player = "Kasparov-Kasparov", f.eco = 500, f.white_elo = 241, f.black_elo = 100, f.result = 0;
    add(f);  // both names match: once, as White
    f = {};
    // Counted only by the all-players scan, where it is the last game, under A00.
    f.player = "Anand-Topalov", f.eco = 1, f.result = 1;
    add(f);  // nobody wanted
    return records;
}

TEST(CbfScan, HeaderFieldsOfTheWantedPlayer) {
    Harness h;
    write_database(h.path("base"), header_records());
    use_cbf(h, h.path("base"), 9);
    // The lowercase name still finds every Kasparov record, eight of the nine.
    const PlayerStatistics stats = collect(h, "kasparov");
    ASSERT_EQ(stats.stat_games, 8);
    EXPECT_EQ(stats.stat_game_eco, (std::vector<std::string>{"B33", "pos", "/05", "B33", "F04", "C42", "C42", "E99"}));
    EXPECT_EQ(stats.stat_game_score,
              (std::vector<std::optional<double>>{1, 0.5, 0, 1, 1, 1, std::nullopt, 0}));
    EXPECT_EQ(stats.stat_game_elo,
              (std::vector<std::optional<double>>{2800, std::nullopt, 2600, 2600, 2600, 2850, 2800, 2805}));
    // B33 holds records one and four, both won, so 2 games and 2 points; C42 holds the won Black
    // game and the one without a result, so 2 games and 1 point.
    EXPECT_EQ(stats.eco_stats_count[static_cast<std::size_t>(code("B33"))], 2);
    EXPECT_EQ(stats.eco_stats_score[static_cast<std::size_t>(code("B33"))], 2);
    EXPECT_EQ(stats.eco_stats_count[static_cast<std::size_t>(code("C42"))], 2);
    EXPECT_EQ(stats.eco_stats_score[static_cast<std::size_t>(code("C42"))], 1);
    EXPECT_EQ(stats.eco_stats_count[static_cast<std::size_t>(code("E99"))], 1);
    // Five games counted, because "pos", "/05" and "F04" have no index.
    std::int64_t counted = 0;
    for (const std::int64_t n : stats.eco_stats_count) counted += n;
    EXPECT_EQ(counted, 5);
    // Progress over the base, then hidden; the activity panel named the work.
    EXPECT_EQ(h.progress.progress_minimum, 1);
    EXPECT_EQ(h.progress.progress_maximum, 9);
    EXPECT_FALSE(h.progress.progress_visible);
    EXPECT_EQ(h.window.status_panel(database::activity_panel), processing_games_text);
    EXPECT_FALSE(h.window.busy_pointer);
    EXPECT_EQ(h.long_operation_changes, (std::vector<bool>{true, false}));
}

TEST(CbfScan, AllPlayersReadNoStringsAndNoElo) {
    Harness h;
    write_database(h.path("base"), header_records());
    use_cbf(h, h.path("base"), 9);
    const PlayerStatistics stats = collect(h, "");
    ASSERT_EQ(stats.stat_games, 9);
    // The last record, Anand-Topalov, opening number 1.
    EXPECT_EQ(stats.stat_game_eco.back(), "A00");
    // Record index 5 is the Karpov-Kasparov game Black won, so White has 0 here against Kasparov's
    // 1 in the named scan.
    EXPECT_EQ(stats.stat_game_score[5], 0);  // White's points
    EXPECT_TRUE(std::all_of(stats.stat_game_elo.begin(), stats.stat_game_elo.end(),
                            [](const auto& elo) { return !elo.has_value(); }));
}

TEST(CbfScan, ProgressIsScaledAbove32767Games) {
    // 40000 games exceed 32767, so the maximum is capped there and each value is scaled: game
    // 39900 shows 32767 × 39900 / 40000 = 32685 in integer arithmetic.
    database::ProgressScale scale(40000);
    EXPECT_EQ(scale.maximum, 32767);
    EXPECT_EQ(scale.value(39900), 32767LL * 39900 / 40000);
}

// --- failures ----------------------------------------------------------------

TEST(Failures, NoDatabaseSetsNoGamesAndChangesNothingElse) {
    // A fresh harness has no database open.
    Harness h;
    PlayerStatistics stats;
    stats.stat_games = 5;
    stats.eco_stats_count[3] = 7;
    stats.stat_game_eco = {"A03"};
    // With no database the collection only sets stat_games to 0; the tables, the text list and the
    // window messages stay as they were.
    collect_player_games(stats, h.db, h.dw, {});
    EXPECT_EQ(stats.stat_games, 0);
    EXPECT_EQ(stats.eco_stats_count[3], 7);
    EXPECT_EQ(stats.stat_game_eco.size(), 1u);
    EXPECT_TRUE(h.window.messages.empty());
}

// A good collection first, then one that fails: the tables stay.
struct FailureCase {
    const char* name;
    std::function<void(Harness&)> spoil;
    const char* message_start;
    chess::MessageIcon icon;
};

class CollectionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CollectionFailure, ReportsAndKeepsTheTables) {
    Harness h;
    write_database(h.path("base"), header_records());
    use_cbf(h, h.path("base"), 9);
    PlayerStatistics stats;
    // A full collection of all nine records first, whose tables must survive the failing one.
    collect_player_games(stats, h.db, h.dw, {});
    const auto counts = stats.eco_stats_count;
    ASSERT_EQ(stats.stat_games, 9);
    GetParam().spoil(h);
    // The second scan fails: stat_games drops to 0 and the per-game list is emptied, yet
    // eco_stats_count equals the copy taken before.
    collect_player_games(stats, h.db, h.dw, {});
    EXPECT_EQ(stats.stat_games, 0);
    EXPECT_TRUE(stats.stat_game_eco.empty());
    EXPECT_EQ(stats.eco_stats_count, counts);
    ASSERT_EQ(h.window.messages.size(), 1u);
    // rfind from position 0 checks only that the message starts with the expected text; the rest,
    // such as a file name, may vary.
    EXPECT_EQ(h.window.messages[0].rfind(GetParam().message_start, 0), 0u) << h.window.messages[0];
    EXPECT_EQ(h.window.message_icons[0], GetParam().icon);
    EXPECT_FALSE(h.window.busy_pointer);
}

// The name lambda turns each case's name into its test name; the missing files give an information
// icon, the empty and damaged index a critical one.
INSTANTIATE_TEST_SUITE_P(
    Statistics, CollectionFailure,
    ::testing::Values(
        FailureCase{"MissingPgn",
                    [](Harness& h) { use_pgn(h, h.path("missing"), 3); }, "No such file or directory",
                    chess::MessageIcon::information},
        FailureCase{"MissingIndex", [](Harness& h) { fs::remove(h.path("base.cbi")); }, "No such file",
                    chess::MessageIcon::information},
        FailureCase{"EmptyIndex",
                    [](Harness& h) { write_text(h.path("base.cbi"), std::string(4, '\0')); }, "No games:\r\n",
                    chess::MessageIcon::critical},
        FailureCase{"DamagedIndex",
                    [](Harness& h) {
                        // The index is read whole, edited and written back in binary, so every
                        // other byte stays as write_database left it.
                        std::string index = read_text(h.path("base.cbi"));
                        index[9] = static_cast<char>(0x10);  // game 2 beyond the data file
                        write_text(h.path("base.cbi"), index);
                    },
                    "Damaged index:", chess::MessageIcon::critical}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST(Failures, StopCommandEndsTheScanAsAFailure) {
    Harness h;
    write_database(h.path("base"), header_records());
    use_cbf(h, h.path("base"), 9);
    PlayerStatistics stats;
    // The fake progress raises the stop on its third poll, mid-scan; the scan ends with no games,
    // and the request is cleared so the next scan starts afresh.
    h.progress.stop_after_polls = 3;
    collect_player_games(stats, h.db, h.dw, {});
    EXPECT_EQ(stats.stat_games, 0);
    EXPECT_FALSE(h.progress.stop_request);
}

// A stop chosen while nothing ran does not end the next scan.
TEST(Failures, AStopChosenBeforeTheScanIsForgotten) {
    Harness h;
    write_database(h.path("base"), header_records());
    use_cbf(h, h.path("base"), 9);
    PlayerStatistics stats;
    // Set before the scan starts; the scan clears it first and reads all nine records without a
    // message.
    h.progress.stop_request = true;
    collect_player_games(stats, h.db, h.dw, {});
    EXPECT_EQ(stats.stat_games, 9);
    EXPECT_TRUE(h.window.messages.empty());
}

// --- tabulation and the Elo curve ---------------------------------------------

TEST(Tabulation, CodeIndexesOfOpeningTexts) {
    struct Case {
        const char* text;
        std::optional<int> index;
    };
    // A capital A to E and two digits give letter × 100 plus the number, and later characters are
    // ignored, so "B3305" is 133; "B3/", "b33" and "F04" give none, and a lone "E" gives 400.
    for (const Case& c : {Case{"A00", 0}, Case{"B33", 133}, Case{"E99", 499}, Case{"B3305", 133},
                          Case{"", std::nullopt}, Case{"pos", std::nullopt}, Case{"/05", std::nullopt},
                          Case{"B3/", std::nullopt}, Case{"?", std::nullopt}, Case{"b33", std::nullopt},
                          Case{"F04", std::nullopt}, Case{"E", 400}}) {
        EXPECT_EQ(eco_code_index(c.text), c.index) << c.text;
    }
}

TEST(Tabulation, CutsTheTextsAndAddsEmptyScoresAsNothing) {
    PlayerStatistics stats;
    // Two B33 games, one stored as "B3305" and one without a result; "pos" and "b33" count
    // nowhere.
    stats.stat_game_eco = {"B3305", "B33", "pos", "b33"};
    stats.stat_game_score = {1, std::nullopt, 1, 1};
    stats.stat_game_elo.resize(4);
    tabulate_eco_codes(stats);
    // Tabulation cuts the stored text to its three-character code.
    EXPECT_EQ(stats.stat_game_eco[0], "B33");
    EXPECT_EQ(stats.eco_stats_count[133], 2);
    // Both B33 games count, but the one without a result adds nothing: 1 point from 2 games.
    EXPECT_EQ(stats.eco_stats_score[133], 1);
    // stat_games becomes the number of entries, four, whether their code counts or not.
    EXPECT_EQ(stats.stat_games, 4);
    EXPECT_EQ(stats.eco_stats_order[499], 499);
}

TEST(EloCurve, AxisFromTheLowestToTheHighestElo) {
    PlayerStatistics stats;
    stats.stat_game_elo = {2600, std::nullopt, 0, 2750, 2500};
    // The axis spans the lowest to the highest Elo above 0; 0 and empty entries are left out of
    // it, while curve.elo keeps them.
    chess::EloCurve curve = elo_curve(stats);
    EXPECT_EQ(curve.minimum, 2500);
    EXPECT_EQ(curve.maximum, 2750);
    EXPECT_EQ(curve.elo, stats.stat_game_elo);
    stats.stat_game_elo = {2600, std::nullopt, 2600};
    // A single rating of 2600 is widened by 200 on each side, giving 2400 to 2800.
    curve = elo_curve(stats);
    EXPECT_EQ(curve.minimum, 2400);
    EXPECT_EQ(curve.maximum, 2800);
    // No game has an Elo above 0: the whole range.
    stats.stat_game_elo = {0, std::nullopt};
    curve = elo_curve(stats);
    EXPECT_EQ(curve.minimum, 0);
    EXPECT_EQ(curve.maximum, 3000);
}

TEST(EloCurve, HeadlessWindowKeepsTheCurveUntilTheNextGamesChart) {
    chess::HeadlessWindow window;
    PlayerStatistics stats;
    stats.stat_game_elo = {2600, 2700};
    // Showing the curve sets elo_curve_shown; a later eval chart clears it.
    window.set_elo_curve(elo_curve(stats));
    EXPECT_TRUE(window.elo_curve_shown);
    EXPECT_EQ(window.elo_curve.elo.size(), 2u);
    window.set_eval_chart(chess::EvalChart{});
    EXPECT_FALSE(window.elo_curve_shown);
}

TEST(Captions, WindowCaptionNamesThePlayer) {
    // An empty name gives the bare caption; otherwise " for " and the name are added.
    EXPECT_EQ(eco_window_caption(""), "ECO statistics");
    EXPECT_EQ(eco_window_caption("Tal"), "ECO statistics for Tal");
}

// --- what the ECO statistics window shows -----------------------------------------

PlayerStatistics page_fixture() {
    // Nine games: B33 three times with 2.5 points, B12 three wins, B45 a loss, C42 without a
    // result, A00 a loss. The Elo list gets nine empty entries to match the other two lists.
    PlayerStatistics stats;
    stats.stat_game_eco = {"B33", "B33", "B33", "B12", "B12", "B12", "B45", "C42", "A00"};
    stats.stat_game_score = {1, 1, 0.5, 1, 1, 1, 0, std::nullopt, 0};
    stats.stat_game_elo.resize(stats.stat_game_eco.size());
    tabulate_eco_codes(stats);
    return stats;
}

TEST(EcoWindow, PagesWrapAroundBothWays) {
    // Pages start at multiples of 100, one per letter; stepping past E wraps to A, and back from A
    // to E.
    EXPECT_EQ(next_eco_page(0), 100);
    EXPECT_EQ(next_eco_page(400), 0);
    EXPECT_EQ(previous_eco_page(0), 400);
    EXPECT_EQ(previous_eco_page(300), 200);
    EXPECT_EQ(eco_range_text(200), "C00-99");
}

TEST(EcoWindow, PageValuesInGamesAndScore) {
    const PlayerStatistics stats = page_fixture();
    // false gives game counts per cell, indexed by the code within the page, so values[33] is B33.
    const EcoPageValues games = eco_page_values(stats, 100, false);
    EXPECT_EQ(games.values[33], 3);
    EXPECT_EQ(games.values[12], 3);
    // Equal highest counts: the lowest code wins.
    EXPECT_EQ(games.best_cell, 12);
    EXPECT_EQ(games.best, 3);
    // The label names the best cell and its count after a CR LF.
    EXPECT_EQ(most_used_label(100, games), "Most used opening in this graph: \r\nB12 (3 games)");
    const EcoPageValues score = eco_page_values(stats, 100, true);
    // true gives the percentage score: B12 with three wins is 100, B33 with 2.5 of 3 is 83.33, B45
    // lost is 0, and B00 without games is also 0.
    EXPECT_EQ(score.values[12], 100);
    EXPECT_NEAR(score.values[33], 250.0 / 3, 1e-9);
    EXPECT_EQ(score.values[45], 0);
    EXPECT_EQ(score.values[0], 0);  // no games
    // A letter without games shows the first line only.
    const EcoPageValues empty = eco_page_values(stats, 300, false);
    // best_cell -1 marks a page without games.
    EXPECT_EQ(empty.best_cell, -1);
    EXPECT_EQ(most_used_label(300, empty), "Most used opening in this graph: ");
    // Letter totals: A holds A00, B holds 3 + 3 + 1 = 7, C holds C42, D and E nothing.
    EXPECT_EQ(eco_letter_totals(stats), (std::array<std::int64_t, 5>{1, 7, 1, 0, 0}));
    EXPECT_EQ(letter_games_label(7), "7 games");
}

TEST(EcoWindow, OpeningListSortedAndByCode) {
    PlayerStatistics stats = page_fixture();
    // false lists the 500 codes from E99 down to A00, so code i sits at 499 - i.
    const std::vector<std::string> by_code = opening_list(stats, false);
    ASSERT_EQ(by_code.size(), 500u);
    EXPECT_EQ(by_code.front(), "E99 (0) ");
    EXPECT_EQ(by_code.back(), "A00 (1 game) 0.0 %");
    // A code without games shows "(0) " with no percentage, a single game reads "1 game", and
    // B33's 2.5 of 3 shows with one decimal as 83.3.
    EXPECT_EQ(by_code[499 - 133], "B33 (3 games) 83.3 %");
    // The C42 game has no result, so it counts as a game with 0.0 %.
    EXPECT_EQ(by_code[499 - 242], "C42 (1 game) 0.0 %");
    const std::vector<std::string> sorted = opening_list(stats, true);
    ASSERT_EQ(sorted.size(), 500u);
    // Most played first (ties in no pinned order), then the rest.
    std::vector<std::string> top(sorted.begin(), sorted.begin() + 2);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"B12 (3 games) 100.0 %", "B33 (3 games) 83.3 %"}));
    // The three one-game codes, B45, C42 and A00, follow the top two; the first code without games
    // comes sixth.
    for (std::size_t k = 2; k < 5; ++k) EXPECT_NE(sorted[k].find("(1 game)"), std::string::npos) << sorted[k];
    EXPECT_NE(sorted[5].find("(0) "), std::string::npos);
    // The order array holds every code once.
    auto order = stats.eco_stats_order;
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 500; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(EcoWindow, ClickedBarTexts) {
    const PlayerStatistics stats = page_fixture();
    // The two numbers pick the cell one-based, tens digit plus one and then units digit plus one,
    // so (4, 4) is B33 and (5, 6) is B45.
    EXPECT_EQ(point_selected_text(stats, 100, 4, 4), "B33 (3 games) 83.3 %");
    EXPECT_EQ(point_selected_text(stats, 100, 5, 6), "B45 (1 game) 0.0 %");
    // A cell without games reads "(no games) ", unlike the list's "(0) ".
    EXPECT_EQ(point_selected_text(stats, 100, 1, 1), "B00 (no games) ");
    EXPECT_EQ(point_selected_text(stats, 0, 1, 1), "A00 (1 game) 0.0 %");
}

TEST(EcoWindow, OneDecimalRoundsHalvesAwayFromZero) {
    // 12.25 rounds up to 12.3 and 200/3 to 66.7; a whole number keeps ".0".
    EXPECT_EQ(format_one_decimal(12.25), "12.3");
    EXPECT_EQ(format_one_decimal(50), "50.0");
    EXPECT_EQ(format_one_decimal(100.0 * 2 / 3), "66.7");
}

// --- models --------------------------------------------------------------------

TEST(EcoModels, PageModelFollowsThePageUnderTheTester) {
    PlayerStatistics stats = page_fixture();
    EcoPageModel model;
    // Fatal reporting makes any break of the model rules during setPage end the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setPage(100, eco_page_values(stats, 100, false));
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.columnCount(), 10);
    // Row: units digit; column: tens digit.
    EXPECT_EQ(model.index(3, 3).data().toDouble(), 3);
    // Row 2 and column 1 mean units 2 and tens 1: B12 with three games.
    EXPECT_EQ(model.index(2, 1).data().toDouble(), 3);
    EXPECT_EQ(model.headerData(3, Qt::Vertical).toString(), QStringLiteral("B03"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("B30"));
    // Score mode on the same page turns the B33 cell into 83.33.
    model.setPage(100, eco_page_values(stats, 100, true));
    EXPECT_NEAR(model.index(3, 3).data().toDouble(), 250.0 / 3, 1e-9);
    // Page 0 is letter A: the last column header is A90 and cell A00 holds one game.
    model.setPage(0, eco_page_values(stats, 0, false));
    EXPECT_EQ(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("A90"));
    EXPECT_EQ(model.index(0, 0).data().toDouble(), 1);
}

TEST(EcoModels, LetterAndListModelsUnderTheTester) {
    PlayerStatistics stats = page_fixture();
    EcoLetterModel letters;
    QAbstractItemModelTester letter_tester(&letters, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // One row per letter, so row 1 is B with its 7 games.
    letters.setTotals(eco_letter_totals(stats));
    EXPECT_EQ(letters.rowCount(), 5);
    EXPECT_EQ(letters.index(1, 0).data().toLongLong(), 7);
    EXPECT_EQ(letters.headerData(4, Qt::Vertical).toString(), QStringLiteral("E"));
    OpeningListModel list;
    QAbstractItemModelTester list_tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setItems(opening_list(stats, false));
    EXPECT_EQ(list.rowCount(), 500);
    EXPECT_EQ(list.index(0, 0).data().toString(), QStringLiteral("E99 (0) "));
    // An empty list leaves no rows, still under the tester.
    list.setItems({});
    EXPECT_EQ(list.rowCount(), 0);
}

}  // namespace
}  // namespace korvane::statistics
