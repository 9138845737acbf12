// Cross tables of small tournaments imported by korvane_pgn_driver: points,
// Sonneborn-Berger and cells worked out by hand, and checked against scid's
// crosstable (its tie column is the same Sonneborn-Berger) on the same PGN.
#include <gtest/gtest.h>

#include "chess/window_services.h"
#include "database/database_state.h"
#include "statistics/cross_table_build.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::statistics {
namespace {

namespace fs = std::filesystem;

// The same PGN file is imported by the driver in SetUpTestSuite and by scid in scid_tables, so
// both tables come from identical games.
const std::string fixture = std::string(KORVANE_FIXTURES) + "/tournaments.pgn";
// Compared literally against result and total cells wherever the expected value is a half point.
const std::string half_point = "\xBD";
// listed() sizes its list to this count and fills it with game numbers from 1, so the fixture must
// hold exactly this many games.
constexpr int fixture_games = 34;

// The fixture's tournaments: games first..last of the file.
struct Tournament {
    const char* event;
    // first and last are inclusive. Every number between them is tried in turn as the given game.
    std::int64_t first;
    std::int64_t last;
    bool round_robin;
    bool double_round;
    int rounds;
    // The map's size is also the expected player count.
    std::map<std::string, std::pair<double, double>> points_sb;  // by hand
};

// Built once on first call, as a function-local static, and shared by every test and by the scid
// script writer. Each tournament's span of games must fit its layout. For example, Double Cup's
// games 8 to 19 are 12 games, which is 4 players times 3 opponents, so it is a double round robin
// with 2 × 4 = 8 result columns.
const std::vector<Tournament>& tournaments()
{
    static const std::vector<Tournament> list = {
        {"Spring Cup", 2, 7, true, false, 4, {{"Arnold", {2, 3}}, {"Berg", {2, 2}}, {"Clark", {1.5, 1.5}}, {"Dunn", {0.5, 1}}}},
        {"Double Cup", 8, 19, true, true, 8, {{"Arnold", {5, 11}}, {"Clark", {4, 8}}, {"Berg", {2, 4}}, {"Dunn", {1, 3}}}},
        {"Board Match", 20, 23, false, false, 4,
         {{"Arnold", {1.5, 0.75}}, {"Dunn", {1.5, 0.75}}, {"Clark", {0.5, 0.75}}, {"Berg", {0.5, 0.75}}}},
        {"Title Match", 24, 27, false, false, 4, {{"Karl", {1.5, 2.25}}, {"Lars", {1.5, 2.25}}}},
        {"Swiss Open", 28, 33, false, false, 3,
         {{"Eve", {2.5, 2.25}}, {"Hal", {2.5, 1.25}}, {"Ivy", {1, 0}}, {"Finn", {0, 0}}, {"Gus", {0, 0}}}},
    };
    return list;
}

// Returns everything the command writes to standard output, read in 4096-byte chunks. If popen
// fails the result is empty, and the scid parse then finds no rows.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        // The exit status is dropped, so a failing command shows up only as missing output.
        pclose(pipe);
    }
    return out;
}

// The imported base and its folder are static and shared by every test of the suite. window and
// unloads are fresh for each test.
class CrossTableFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // The process id keeps concurrent runs apart. remove_all clears anything left from an
        // earlier run with the same id.
        folder_ = fs::temp_directory_path() / ("korvane_cross_table_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The quotes keep paths with spaces intact. The driver's output is discarded, and success
        // is judged by its exit status and by temp.cbf existing afterwards.
        const std::string command = std::string("\"") + KORVANE_PGN_DRIVER + "\" import \"" + fixture + "\" \"" +
                                    folder_.string() + "\" > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(fs::exists(folder_ / "temp.cbf"));
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // The base path has no extension. The damaged-index test builds its own base the same way and
    // adds ".cbf" and ".cbi".
    static std::string base() { return (folder_ / "temp").string(); }

    // Builds a CBF database state whose list shows every game in file order, so row k holds game k
    // + 1. Tests reverse or swap this list to change which games are neighbours.
    static database::DatabaseState listed()
    {
        database::DatabaseState state;
        state.database_name = base();
        state.database_type = database::type_cbf;
        state.game_count = fixture_games;
        state.list_columns.resize(fixture_games);
        std::iota(state.list_columns.begin(), state.list_columns.end(), 1);
        return state;
    }

    // unloads rises by one per call and drops by one each time make_cross_table runs the callback.
    // A nonzero count therefore means some calls never ran it.
    std::optional<CrossTable> make(std::int64_t game, const database::DatabaseState& state)
    {
        CrossTableRequest request;
        request.base = base();
        request.game = game;
        ++unloads;
        return make_cross_table(request, state, window, [this] { --unloads; });
    }

    // Returns -1 for a name not in the table. Every expected value is zero or more, so a missing
    // player fails the comparison.
    static double points(const CrossTable& t, const std::string& name)
    {
        for (int p = 1; p <= t.ct_players; ++p) {
            if (t.ct_player_names[static_cast<std::size_t>(p)] == name) return t.ct_points[static_cast<std::size_t>(p)];
        }
        return -1;
    }
    static double sb(const CrossTable& t, const std::string& name)
    {
        for (int p = 1; p <= t.ct_players; ++p) {
            if (t.ct_player_names[static_cast<std::size_t>(p)] == name) return t.ct_sb[static_cast<std::size_t>(p)];
        }
        return -1;
    }
    // ct_order lists players from last to first, so index i means rank ct_players - i + 1. With 4
    // players, index 4 is rank 1. An unknown name gives 0.
    static int rank(const CrossTable& t, const std::string& name)
    {
        for (int i = 1; i <= t.ct_players; ++i) {
            const int p = t.ct_order[static_cast<std::size_t>(i)];
            if (t.ct_player_names[static_cast<std::size_t>(p)] == name) return t.ct_players - i + 1;
        }
        return 0;
    }

    // The headless window records messages, icons, status panel texts and the busy pointer so the
    // tests can check them.
    chess::HeadlessWindow window;
    int unloads = 0;
    static fs::path folder_;
};

fs::path CrossTableFixture::folder_;

TEST_F(CrossTableFixture, EveryGameOfATournamentGivesItsTable)
{
    const database::DatabaseState state = listed();
    for (const Tournament& t : tournaments()) {
        for (std::int64_t given = t.first; given <= t.last; ++given) {
            const auto table = make(given, state);
            ASSERT_TRUE(table.has_value()) << t.event << " " << given;
            EXPECT_EQ(static_cast<std::int64_t>(table->games.size()), t.last - t.first + 1) << t.event << " " << given;
            EXPECT_EQ(table->ct_round_robin, t.round_robin) << t.event;
            EXPECT_EQ(table->ct_double_round, t.double_round) << t.event;
            EXPECT_EQ(table->ct_rounds, t.rounds) << t.event;
            EXPECT_EQ(table->ct_players, static_cast<int>(t.points_sb.size())) << t.event;
            for (const auto& [name, expected] : t.points_sb) {
                EXPECT_DOUBLE_EQ(points(*table, name), expected.first) << t.event << " " << name;
                EXPECT_DOUBLE_EQ(sb(*table, name), expected.second) << t.event << " " << name;
            }
            // Entry order: the games after the given one, the given one, the games before it.
            std::vector<std::int64_t> order;
            // This is the walk order the table must report. For Spring Cup (games 2 to 7) with
            // game 4 given, the order is 5, 6, 7, 4, 3, 2.
            for (std::int64_t g = given + 1; g <= t.last; ++g) order.push_back(g);
            for (std::int64_t g = given; g >= t.first; --g) order.push_back(g);
            std::vector<std::int64_t> entered;
            for (const TournamentGame& g : table->games) entered.push_back(g.game);
            EXPECT_EQ(entered, order) << t.event << " " << given;
        }
    }
    // Across all these calls: no message was shown, every call ran its callback, and the busy
    // pointer ended off.
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(unloads, 0);
    EXPECT_FALSE(window.busy_pointer);
}

TEST_F(CrossTableFixture, SingleRoundRobinWindowTexts)
{
    // Game 2 is the first game of Spring Cup.
    const auto table = make(2, listed());
    ASSERT_TRUE(table.has_value());
    const CrossTableView view = cross_table_view(*table);
    EXPECT_EQ(view.command1, "Spring Cup, Riga 2003 (average elo: 2288  II cat.)");
    EXPECT_EQ(view.command2, "rounds: 4;  players:4;  games: 6");
    // With ratings present, the Elo column is 600 wide. In the build test, which has no ratings,
    // it has width 0.
    EXPECT_EQ(view.grid.col_width[2], 600);
    EXPECT_EQ(view.grid.text(1, 1), "Arnold");
    EXPECT_EQ(view.grid.text(1, 2), "2400");
    EXPECT_EQ(view.grid.text(2, 2), "2400");
    // Arnold and Berg tie on 2 points: both show their SB; Clark and Dunn do not.
    EXPECT_EQ(view.grid.text(2, 7), "3");
    EXPECT_EQ(view.grid.text(4, 7), "2");
    EXPECT_EQ(view.grid.text(6, 7), "");
    EXPECT_EQ(view.grid.text(8, 7), "");
    // The status panel keeps the last text written to it during the build.
    EXPECT_EQ(window.status_panel(chess::message_panel), "Formatting table");
}

TEST_F(CrossTableFixture, DottedRoundsGoByRoundsWithoutTieBreak)
{
    // Game 21 belongs to Board Match, whose rounds are dotted. Columns 3 to 6 are slots 1 to 4.
    const auto table = make(21, listed());
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->dotted_rounds);
    const CrossTableView view = cross_table_view(*table);
    EXPECT_EQ(view.grid.text(0, 3), "1");
    EXPECT_EQ(view.grid.text(0, 6), "4");
    const int arnold = rank(*table, "Arnold");
    // Arnold: 1.1 won against Berg, 2.1 drawn with Clark, "-" in slots 2 and 4.
    EXPECT_EQ(view.grid.text(2 * arnold - 1, 3), "1");
    EXPECT_EQ(view.grid.text(2 * arnold - 1, 4), "-");
    EXPECT_EQ(view.grid.text(2 * arnold - 1, 5), half_point);
    EXPECT_EQ(view.grid.text(2 * arnold - 1, 6), "-");
    // Column 7 is the total. The second row of each player, which would hold the tie-break, stays
    // empty in every case here.
    for (int r = 2; r < view.grid.rows; r += 2) EXPECT_EQ(view.grid.text(r, 7), "") << r;
}

TEST_F(CrossTableFixture, MatchWithAGameWithoutResult)
{
    // Game 26 is in Title Match. Round r sits in column r + 2, so round 3 is column 5.
    const auto table = make(26, listed());
    ASSERT_TRUE(table.has_value());
    const CrossTableView view = cross_table_view(*table);
    const int karl = rank(*table, "Karl");
    const int lars = rank(*table, "Lars");
    // Round 3 has no result: "0" for both, no points.
    EXPECT_EQ(view.grid.text(2 * karl - 1, 5), "0");
    // A player's second row shows the opponent's rank followed by the player's colour in that
    // game.
    EXPECT_EQ(view.grid.text(2 * karl, 5), std::to_string(lars) + "w");
    EXPECT_EQ(view.grid.text(2 * lars - 1, 5), "0");
    EXPECT_EQ(view.grid.text(2 * lars, 5), std::to_string(karl) + "b");
    EXPECT_EQ(view.grid.text(2 * karl - 1, 4), half_point);
    // Tied: both show SB.
    EXPECT_EQ(view.grid.text(2 * karl - 1, 7), "1" + half_point);
    EXPECT_EQ(view.grid.text(2 * karl, 7), "2.25");
    EXPECT_EQ(view.grid.text(2 * lars, 7), "2.25");
    const CrossTableState state = cross_table_state(*table, base());
    // A game without a result is still found when its cell is clicked.
    EXPECT_EQ(cross_table_game(state, 2 * karl - 1, 5), 26);
}

TEST_F(CrossTableFixture, RoundsWithARestingPlayer)
{
    // Game 30 is in Swiss Open: 5 players and 3 rounds, so round r is column r + 2 and the total
    // is column 6.
    const auto table = make(30, listed());
    ASSERT_TRUE(table.has_value());
    const CrossTableView view = cross_table_view(*table);
    struct Rest {
        const char* name;
        int round;
    };
    for (const Rest& rest : {Rest{"Ivy", 1}, Rest{"Finn", 2}, Rest{"Gus", 3}}) {
        const int q = rank(*table, rest.name);
        EXPECT_EQ(view.grid.text(2 * q - 1, rest.round + 2), "-") << rest.name;
        EXPECT_EQ(view.grid.text(2 * q, rest.round + 2), "") << rest.name;
        const CrossTableState state = cross_table_state(*table, base());
        EXPECT_EQ(cross_table_game(state, 2 * q - 1, rest.round + 2), 0);
    }
    EXPECT_EQ(rank(*table, "Eve"), 1);
    EXPECT_EQ(rank(*table, "Hal"), 2);
    // Even rows of column 6 hold the tie-break. Eve and Hal tie on 2.5 and both show it. Ivy is
    // alone on 1 and shows none. Finn and Gus tie on 0 and show 0.
    EXPECT_EQ(view.grid.text(2, 6), "2.25");
    EXPECT_EQ(view.grid.text(4, 6), "1.25");
    EXPECT_EQ(view.grid.text(6, 6), "");  // Ivy, 1 point between 2.5 and 0
    EXPECT_EQ(view.grid.text(8, 6), "0");
    EXPECT_EQ(view.grid.text(10, 6), "0");
    // Eve: round 2 drawn with Hal as Black.
    EXPECT_EQ(view.grid.text(1, 4), half_point);
    EXPECT_EQ(view.grid.text(2, 4), "2b");
}

TEST_F(CrossTableFixture, WalkEndsAtTheListsEnds)
{
    const database::DatabaseState state = listed();
    // First and last rows: the same source further on does not join.
    for (std::int64_t given : {1, 34}) {
        const auto table = make(given, state);
        ASSERT_TRUE(table.has_value());
        ASSERT_EQ(table->games.size(), 1U);
        EXPECT_EQ(table->games[0].game, given);
        EXPECT_EQ(table->ct_players, 2);
    }
}

TEST_F(CrossTableFixture, SortedListWalksItsOwnOrder)
{
    database::DatabaseState state = listed();
    // After reversing the list, the rows that follow game 30's row hold games 29 and 28, and the
    // walk enters those first.
    std::reverse(state.list_columns.begin(), state.list_columns.end());
    const auto table = make(30, state);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->games.size(), 6U);
    EXPECT_DOUBLE_EQ(points(*table, "Eve"), 2.5);
    // Rows after game 30's row hold games 29 and 28.
    EXPECT_EQ(table->games.front().game, 29);
    // A list with the two Club Evening games side by side makes one tournament of them.
    state = listed();
    // Row 1 held game 2 and row 33 held game 34. After the swap, game 34 sits right next to game 1
    // in row 0.
    std::swap(state.list_columns[1], state.list_columns[33]);
    const auto club = make(1, state);
    ASSERT_TRUE(club.has_value());
    EXPECT_EQ(club->games.size(), 2U);
    EXPECT_DOUBLE_EQ(points(*club, "Olsen"), 2);
}

TEST_F(CrossTableFixture, FailuresShowTheirMessages)
{
    database::DatabaseState state = listed();
    // A game that is not in the list shows nothing.
    state.list_columns.pop_back();
    EXPECT_FALSE(make(34, state).has_value());
    EXPECT_TRUE(window.messages.empty());
    // A PGN database.
    state = listed();
    // A PGN-type database is refused with a message. The count of 1 shows this call did not run
    // its callback.
    state.database_type = database::type_pgn;
    EXPECT_FALSE(make(3, state).has_value());
    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0], "Convert to CBF first");
    EXPECT_EQ(unloads, 1);  // the earlier window stays only for this message
    // A missing base.
    CrossTableRequest request;
    request.base = (folder_ / "missing").string();
    request.game = 3;
    // An empty callback is passed here, so these calls leave unloads untouched.
    EXPECT_FALSE(make_cross_table(request, listed(), window, {}).has_value());
    ASSERT_EQ(window.messages.size(), 2U);
    EXPECT_EQ(window.message_icons[1], chess::MessageIcon::information);
    // A damaged index.
    const fs::path damaged = folder_ / "damaged";
    // A valid .cbf is copied next to a new six-byte index file. The test expects this index to be
    // reported as damaged, with a critical icon.
    fs::copy_file(folder_ / "temp.cbf", damaged.string() + ".cbf", fs::copy_options::overwrite_existing);
    {
        std::ofstream cbi(damaged.string() + ".cbi", std::ios::binary);
        cbi.write("\x00\x00\x00\x05\x00\x00", 6);
    }
    request.base = damaged.string();
    EXPECT_FALSE(make_cross_table(request, listed(), window, {}).has_value());
    ASSERT_EQ(window.messages.size(), 3U);
    EXPECT_EQ(window.messages[2].rfind("Damaged index:", 0), 0U) << window.messages[2];
    EXPECT_EQ(window.message_icons[2], chess::MessageIcon::critical);
    // An index without games.
    {
        // The index is truncated and rewritten with four bytes. The expected message joins "No
        // games:", CR LF and the index path.
        std::ofstream cbi(damaged.string() + ".cbi", std::ios::binary | std::ios::trunc);
        cbi.write("\x00\x00\x00\x00", 4);
    }
    EXPECT_FALSE(make_cross_table(request, listed(), window, {}).has_value());
    ASSERT_EQ(window.messages.size(), 4U);
    EXPECT_EQ(window.messages[3], "No games:\r\n" + damaged.string() + ".cbi");
    EXPECT_FALSE(window.busy_pointer);
}

// A tournament longer than the walk: at most 5000 games are entered.
TEST(CrossTableWalk, AtMostFiveThousandGames)
{
    // This test does not use the fixture class, so it writes and imports its own PGN in a folder
    // named after the process id.
    const fs::path folder = fs::temp_directory_path() / ("korvane_cross_table_long_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    constexpr int games = 5003;  // game 1 elsewhere, games 2..5003 in one tournament
    {
        std::ofstream pgn(folder / "long.pgn");
        for (int g = 1; g <= games; ++g) {
            // Game 1 has a different Event from the others, so the walk cannot join it to the
            // rest. Colours alternate and the round equals the game number.
            pgn << "[Event \"" << (g == 1 ? "Elsewhere" : "Marathon") << "\"]\n[Site \"Here\"]\n[Round \"" << g
                << "\"]\n[White \"" << (g % 2 ? "Adams" : "Brown") << "\"]\n[Black \"" << (g % 2 ? "Brown" : "Adams")
                << "\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n";
        }
    }
    const std::string command = std::string("\"") + KORVANE_PGN_DRIVER + "\" import \"" + (folder / "long.pgn").string() +
                                "\" \"" + folder.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    database::DatabaseState state;
    state.database_name = (folder / "temp").string();
    state.database_type = database::type_cbf;
    state.game_count = games;
    // Row k of the list holds game k + 1, just as in listed().
    state.list_columns.resize(games);
    std::iota(state.list_columns.begin(), state.list_columns.end(), 1);
    struct Case {
        std::int64_t given;
        std::int64_t first_entered;
        std::int64_t last_entered;
    };
    // Given game 2 or 3: 5000 games follow it, the walk ends there without it.
    // Given 4: 4999 follow, then the given game. Given the last: it and the 4999 before it.
    for (const Case& c : {Case{2, 3, 5002}, Case{3, 4, 5003}, Case{4, 5, 4}, Case{5003, 5003, 4}}) {
        chess::HeadlessWindow window;
        CrossTableRequest request;
        request.base = state.database_name;
        request.game = c.given;
        const auto table = make_cross_table(request, state, window, {});
        ASSERT_TRUE(table.has_value()) << c.given;
        ASSERT_EQ(table->games.size(), 5000U) << c.given;
        EXPECT_EQ(table->games.front().game, c.first_entered) << c.given;
        EXPECT_EQ(table->games.back().game, c.last_entered) << c.given;
        EXPECT_EQ(table->ct_players, 2);
        EXPECT_TRUE(window.messages.empty());
    }
    fs::remove_all(folder);
}

// scid's crosstable of the same PGN: points and tie-break of every player,
// and in the round robins every cell.
struct ScidRow {
    double points = 0;
    double tie = 0;
    std::vector<std::string> cells;
};

// Writes a Tcl script that creates a scid base, imports the fixture, and prints each tournament's
// crosstable under a "=== event" line, loading the tournament's first game first. It then parses
// the rows by event and name. order receives "event/name" keys in scid's row order.
std::map<std::string, std::map<std::string, ScidRow>> scid_tables(const fs::path& folder, std::vector<std::string>& order)
{
    const fs::path script = folder / "crosstable.tcl";
    {
        std::ofstream out(script);
        out << "set id [sc_base create " << (folder / "scid").string() << "]\n"
            << "sc_base import $id " << fixture << "\n"
            << "sc_base switch $id\n";
        for (const Tournament& t : tournaments()) {
            out << "sc_game load " << t.first << "\n"
                << "puts \"=== " << t.event << "\"\n"
                << "puts [sc_game crosstable plain score allplay +breaks]\n";
        }
        out << "exit\n";
    }
    // Standard error is merged into the output. Lines that match neither the heading nor the row
    // pattern are skipped.
    std::istringstream lines(run(std::string("\"") + TKSCID + "\" " + script.string() + " 2>&1"));
    std::map<std::string, std::map<std::string, ScidRow>> tables;
    // The pattern reads a row number with a colon, a name with no spaces, an optional four-digit
    // rating, points with one decimal, a slash and a game count, the tie-break, and then the rest
    // of the line.
    const std::regex row(R"(^\s*\d+:\s+(\S+)\s+(?:\d{4}\s+)?(\d+\.\d)\s*/\s*\d+\s+(\d+\.\d+)\s+(.*)$)");
    std::string event;
    std::string line;
    while (std::getline(lines, line)) {
        // Each heading line sets the event for the rows that follow it.
        if (line.rfind("=== ", 0) == 0) {
            event = line.substr(4);
            continue;
        }
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        ScidRow r;
        r.points = std::stod(m[2]);
        r.tie = std::stod(m[3]);
        std::istringstream cells(m[4]);
        std::string cell;
        while (cells >> cell && cell.find('%') == std::string::npos) r.cells.push_back(cell);
        tables[event][m[1]] = r;
        // Recording scid's row order lets the test rebuild its column order, since scid's columns
        // follow its rows.
        order.push_back(event + "/" + std::string(m[1]));
    }
    return tables;
}

TEST_F(CrossTableFixture, AgreesWithScid)
{
#ifndef TKSCID
    GTEST_SKIP() << "scid is not installed";
#else
    std::vector<std::string> scid_order;
    const auto scid = scid_tables(folder_, scid_order);
    // scid must have printed exactly one table per tournament.
    ASSERT_EQ(scid.size(), tournaments().size());
    for (const Tournament& t : tournaments()) {
        const auto table = make(t.first, listed());
        ASSERT_TRUE(table.has_value()) << t.event;
        const auto& theirs = scid.at(t.event);
        ASSERT_EQ(static_cast<int>(theirs.size()), table->ct_players) << t.event;
        // scid lists its columns in the order of its rows.
        std::vector<std::string> columns;
        for (const std::string& key : scid_order) {
            // Keeps keys starting with "event/" and strips that prefix, which leaves the player
            // names in column order.
            if (key.rfind(std::string(t.event) + "/", 0) == 0) columns.push_back(key.substr(std::string(t.event).size() + 1));
        }
        const CrossTableView view = cross_table_view(*table);
        const int n = table->ct_players;
        for (const auto& [name, row] : theirs) {
            EXPECT_DOUBLE_EQ(points(*table, name), row.points) << t.event << " " << name;
            EXPECT_DOUBLE_EQ(sb(*table, name), row.tie) << t.event << " " << name;
            // For non-round-robin tournaments only points and tie-break are compared. Only round
            // robins have one column per opponent to match cells against.
            if (!t.round_robin) continue;
            // Its cells, then rating columns.
            ASSERT_GE(row.cells.size(), columns.size()) << t.event << " " << name;
            const int q = rank(*table, name);
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const int o = rank(*table, columns[j]);
                std::string ours;
                for (int group = 0; group < (t.double_round ? 2 : 1); ++group) {
                    // A player's result row is 2q - 1. The column for opponent o is o + 2, plus n
                    // more for the second group of a double round robin.
                    const std::string cell = view.grid.text(2 * q - 1, o + 2 + group * n);
                    // The own-cell becomes "X" and a half point becomes "=", so our text uses the
                    // same symbols as scid's cell. A double round robin gives two characters.
                    ours += q == o ? "X" : cell == half_point ? "=" : cell;
                }
                // The walk enters the games after the given one first, so the
                // two games of a pair may stand in either group.
                std::string scids = row.cells[j];
                // Sorting both strings compares the set of results regardless of which group each
                // game landed in.
                std::sort(ours.begin(), ours.end());
                std::sort(scids.begin(), scids.end());
                EXPECT_EQ(ours, scids) << t.event << " " << name << " against " << columns[j];
            }
        }
    }
#endif
}

}  // namespace
}  // namespace korvane::statistics
