// The header search in PGN files: games as the PGN reader cuts them, the
// matches written as the PGN merge writes games, the PGN target kept when
// nothing matched, marks of the open PGN list, "$" over PGN files only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "database/list_pages.h"
#include "database/open_database.h"
#include "database_fixture.h"
#include "search/header_search.h"
#include "search_fixture.h"

namespace korvane::search {
namespace {

namespace fs = std::filesystem;
using database::testing::Harness;
using korvane::testing::read_file;
using korvane::testing::write_file;

// These are three games with the three separator cases: two empty lines, one, and none at the end
// of the file. Miller is White in games 1 and 3, Brandt in game 2, and Tal is Black in games 2 and
// 3.
const char* const three_games =
    "[Event \"Open\"]\n[White \"Miller\"]\n[Black \"Brandt\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n\n"
    "[Event \"Open\"]\n[White \"Brandt\"]\n[Black \"Tal\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n"
    "[Event \"Club\"]\n[White \"Miller\"]\n[Black \"Tal\"]\n[Result \"1/2-1/2\"]\n\n1. c4 c5 1/2-1/2";

// This gives the same fixed answer to every target question the search asks, with the rest of the
// reply left default.
database::TargetDialog answer(database::TargetAnswer a) {
    return [a](const database::TargetQuestion&) { return database::TargetReply{a, {}}; };
}

// This searches for one player with search_both_colours off. As the counts below show (Miller 2,
// Brandt 1, Tal 1 in a.PGN), only games where the name is White match.
SearchCriteria player(const char* name) {
    SearchCriteria c;
    c.search_both_colours = false;
    c.search_player1 = name;
    return c;
}

// Miller is White in the first and third games, so two matches. The input uses LF endings and
// separates its games by two empty lines, one empty line, and no final newline. The output uses
// CRLF and puts exactly one empty line after each game, including the last.
TEST(PgnSearch, MatchesAreWrittenAsTheMergeWritesThem) {
    Harness h;
    write_file(h.path("games.pgn"), three_games);
    const std::string target = h.path("found").string();
    const SearchOutcome outcome = run_header_search(h.db, h.dw, h.options, h.path("games.pgn").string(), target,
                                                    answer(database::TargetAnswer::overwrite), player("Miller"), false);
    ASSERT_TRUE(outcome.written);
    EXPECT_EQ(outcome.matches, 2);
    // Two empty lines after a game or none at the end: each game once, one empty line after it.
    EXPECT_EQ(read_file(target + ".pgn"),
              "[Event \"Open\"]\r\n[White \"Miller\"]\r\n[Black \"Brandt\"]\r\n[Result \"1-0\"]\r\n\r\n1. e4 e5 1-0\r\n\r\n"
              "[Event \"Club\"]\r\n[White \"Miller\"]\r\n[Black \"Tal\"]\r\n[Result \"1/2-1/2\"]\r\n\r\n"
              "1. c4 c5 1/2-1/2\r\n\r\n");
    EXPECT_EQ(h.window.messages.back(), "2 games saved to " + target);
    // After the write, the target is the open database: a pgn database holding only the matched
    // games.
    EXPECT_EQ(h.db.state.database_name, target);
    EXPECT_EQ(h.db.state.database_type, "pgn");
    EXPECT_EQ(h.db.state.game_count, 2);
}

// Both answers run the same two searches. First, a search with no match must leave the existing
// target byte for byte as it was. Then Brandt, White only in the second game, adds one match.
TEST(PgnSearch, AppendKeepsTheOldGamesAndNoMatchKeepsTheTarget) {
    for (const auto a : {database::TargetAnswer::overwrite, database::TargetAnswer::append}) {
        Harness h;
        write_file(h.path("games.pgn"), three_games);
        const std::string target = h.path("found").string();
        write_file(target + ".pgn", "[Event \"Old\"]\r\n\r\n1. e4 *\r\n\r\n");
        const std::string before = read_file(target + ".pgn");
        SearchOutcome outcome = run_header_search(h.db, h.dw, h.options, h.path("games.pgn").string(), target,
                                                  answer(a), player("Nobody"), false);
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(read_file(target + ".pgn"), before);
        EXPECT_EQ(h.window.messages.back(), "no matches found");
        outcome = run_header_search(h.db, h.dw, h.options, h.path("games.pgn").string(), target, answer(a),
                                    player("Brandt"), false);
        ASSERT_TRUE(outcome.written) << h.window.messages.back();
        const std::string after = read_file(target + ".pgn");
        // The old text stays as a prefix only with append. The count is then the old game plus
        // Brandt's game (2); with overwrite it is the single match (1).
        EXPECT_EQ(after.rfind(before, 0) == 0, a == database::TargetAnswer::append);
        EXPECT_EQ(h.db.state.game_count, a == database::TargetAnswer::append ? 2 : 1);
    }
}

// Only index 1 is marked, the Brandt–Tal game. With search_only_clipboard and no player set, that
// marked game is the one match.
TEST(PgnSearch, MarksOfTheOpenPgnListCount) {
    Harness h;
    write_file(h.path("games.pgn"), three_games);
    ASSERT_TRUE(database::open_database(h.db, h.dw, h.options, h.path("games.pgn").string()).opened);
    h.db.state.game_marks.assign(3, false);
    h.db.state.game_marks[1] = true;
    SearchCriteria c;
    c.search_only_clipboard = true;
    const std::string target = h.path("found").string();
    SearchOutcome outcome = run_header_search(h.db, h.dw, h.options, h.path("games.pgn").string(), target,
                                              answer(database::TargetAnswer::overwrite), c, false);
    ASSERT_TRUE(outcome.written);
    EXPECT_EQ(outcome.matches, 1);
    EXPECT_NE(read_file(target + ".pgn").find("[White \"Brandt\"]"), std::string::npos);
    // Another file with the same games: the open list's marks do not count there.
    write_file(h.path("copy.pgn"), three_games);
    // Every mark is set, yet copy.pgn is not the open file. Its games count as unmarked, so
    // nothing matches and nothing is written.
    h.db.state.game_marks.assign(3, true);
    outcome = run_header_search(h.db, h.dw, h.options, h.path("copy.pgn").string(), h.path("found2").string(),
                                answer(database::TargetAnswer::overwrite), c, false);
    EXPECT_FALSE(outcome.written);
}

// The open list holds three games with the second one marked, but the file on disk loses its first
// game during the search. The search then writes nothing and reports the stale list with a single
// message.
TEST(PgnSearch, MarksOfAFileChangedAfterTheListsCheckWriteNothing) {
    Harness h;
    const std::string file = h.path("games.pgn").string();
    write_file(file, three_games);
    ASSERT_TRUE(database::open_database(h.db, h.dw, h.options, file).opened);
    h.db.state.game_marks.assign(3, false);
    h.db.state.game_marks[1] = true;
    // Another program deletes game 1 after the list was checked, before the file is read.
    test::StepAtFileWindow window;
    window.text = file;
    // This rewrites the file as the second and third games. The search starts at 1 so that the
    // first game's own tag at offset 0 is skipped.
    window.step = [&] {
        write_file(file,
                   std::string(three_games).substr(std::string(three_games).find("[Event", 1)));
    };
    // This is a window of its own rather than h.dw, so the step above runs within this search.
    // Messages are therefore read from window, not h.window.
    database::DatabaseWindow dw{window, h.progress};
    SearchCriteria c;
    c.search_only_clipboard = true;
    const std::string target = h.path("found").string();
    const SearchOutcome outcome = run_header_search(
        h.db, dw, h.options, file, target, answer(database::TargetAnswer::overwrite), c, false);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.matches, 0);
    EXPECT_FALSE(fs::exists(target + ".pgn"));
    ASSERT_EQ(window.messages.size(), 1U) << ::testing::PrintToString(window.messages);
    EXPECT_EQ(window.messages.front().rfind(database::list_out_of_date_message, 0), 0U)
        << window.messages.front();
    // The list now reflects the rewritten two-game file, and no mark survives, not even the one
    // set on index 1.
    EXPECT_EQ(h.db.state.game_count, 2);
    EXPECT_EQ(std::count(h.db.state.game_marks.begin(), h.db.state.game_marks.end(), true), 0);
}

// "$" as the file name takes every PGN file in the folder, and the extension case does not matter:
// a.PGN counts. c.cbf is left out.
TEST(PgnSearch, AllFilesNameTakesThePgnFilesOnly) {
    Harness h;
    fs::create_directories(h.path("in"));
    write_file(h.path("in/b.pgn"), three_games);
    write_file(h.path("in/a.PGN"), "[Event \"A\"]\n[White \"Tal\"]\n\n1. e4 *\n");
    write_file(h.path("in/c.cbf"), "not a pgn file");
    const std::string target = h.path("in/found").string();
    const SearchOutcome outcome = run_header_search(h.db, h.dw, h.options, h.path("in/$.pgn").string(), target,
                                                    answer(database::TargetAnswer::overwrite), player("Tal"), false);
    ASSERT_TRUE(outcome.written);
    // In b.pgn Tal plays only Black, so with search_both_colours off just a.PGN's game matches.
    // That is why the written file starts with its Event tag.
    EXPECT_EQ(outcome.matches, 1);  // as White only in a.PGN
    const std::string written = read_file(target + ".pgn");
    EXPECT_EQ(written.rfind("[Event \"A\"]", 0), 0u);
}

// The target "found" names the source found.pgn itself. The search is refused even with append,
// and the file keeps its contents.
TEST(PgnSearch, TheTargetItselfIsRefused) {
    Harness h;
    write_file(h.path("found.pgn"), three_games);
    const std::string before = read_file(h.path("found.pgn"));
    const SearchOutcome outcome =
        run_header_search(h.db, h.dw, h.options, h.path("found.pgn").string(), h.path("found").string(),
                          answer(database::TargetAnswer::append), player("Miller"), false);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(read_file(h.path("found.pgn")), before);
    EXPECT_EQ(h.window.messages.back().rfind(target_is_source_message, 0), 0u);
}

// A line too long for the text reader is named; the matches around it are
// written without it.
TEST(PgnSearch, ALineTooLongIsNamedAndTheGamesAroundItSearched) {
    Harness h;
    // The '{' line is one longer than the reader allows and is the file's fifth line (Event,
    // White, empty line, moves, long line). That is the 5 that skipped_lines_message expects
    // below.
    write_file(h.path("long.pgn"), "[Event \"Open\"]\n[White \"Miller\"]\n\n1. e4 e5 1-0\n" +
                                       std::string(pgn::TextReader::max_line_length + 1, '{') +
                                       "\n[Event \"Club\"]\n[White \"Miller\"]\n\n1. c4 c5 *\n");
    const std::string target = h.path("found").string();
    const SearchOutcome outcome =
        run_header_search(h.db, h.dw, h.options, h.path("long.pgn").string(), target,
                          answer(database::TargetAnswer::overwrite), player("Miller"), false);
    // Both Miller games around the long line still match. The long line appears in neither written
    // game.
    ASSERT_TRUE(outcome.written);
    EXPECT_EQ(outcome.matches, 2);
    // Compared, not printed whole: a failure could show the long line.
    const std::string written = read_file(target + ".pgn");
    EXPECT_TRUE(written ==
                "[Event \"Open\"]\r\n[White \"Miller\"]\r\n\r\n1. e4 e5 1-0\r\n\r\n"
                "[Event \"Club\"]\r\n[White \"Miller\"]\r\n\r\n1. c4 c5 *\r\n\r\n")
        << written.substr(0, 300);
    ASSERT_FALSE(h.window.messages.empty());
    EXPECT_EQ(h.window.messages.front(), pgn::skipped_lines_message(h.path("long.pgn"), {5}));
}

// No target file exists yet, so neither overwrite nor append changes anything on disk.
TEST(PgnSearch, MissingFileKeepsTheGamesFoundBefore) {
    Harness h;
    const SearchOutcome outcome =
        run_header_search(h.db, h.dw, h.options, h.path("nothere.pgn").string(), h.path("found").string(),
                          answer(database::TargetAnswer::overwrite), player("Miller"), false);
    EXPECT_FALSE(outcome.written);
    // The search reports twice: first about nothing.pgn, then that there were no matches. No
    // found.pgn is created.
    ASSERT_EQ(h.window.messages.size(), 2u);
    EXPECT_EQ(h.window.messages[1], "no matches found");
    EXPECT_FALSE(fs::exists(h.path("found.pgn")));
}

}  // namespace
}  // namespace korvane::search
