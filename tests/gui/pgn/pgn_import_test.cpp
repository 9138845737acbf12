/*
 * Checks the PGN import end to end: the fixture writes five_games, run_import converts it into a
 * pair under the scratch folder, read_pair reads the CBF records back, and run_export turns a pair
 * into PGN again. ImportRun bundles the result with the headless window and progress services that
 * the conversion reports to, so one test can check counts, issues, messages and panel updates
 * together. Other tests call convert_pgn directly with an ImportRequest, compare a whole run
 * against one-game conversions, exercise BatchWorkers on its own, and measure the peak memory of a
 * long-line import in a forked child.
 */
#include <gtest/gtest.h>
#include "shared_data.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gamefiles/game_loader.h"
#include "pgn/batch_workers.h"
#include "pgn_conversion_fixture.h"

namespace korvane::pgn {
namespace {

using korvane::testing::read_file;
using korvane::testing::ScratchDir;
using korvane::testing::write_file;
using namespace korvane::pgn::testing;

// Five games: tags that must not carry over, a comment with a blank line, a
// refused FEN, an unreadable main-line move, a cut variation, CR and LF line
// ends, and a last game without a final line end.
const std::string five_games =
    "stray text before the first game\n"
    "[Event \"First\"]\n[Site \"Town\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n[WhiteElo \"2450\"]\n"
    "[Result \"1-0\"]\n[Date \"2003.05.12\"]\n\n"
    "1. e4 {a comment\nwith a blank line\n\ninside} e5 2. Nf3 $1 Nc6 1-0\n\n"
    "[Event \"Second\"]\r[WhiteTitle \"GM\"]\r\r1. d4 d5 *\r"
    "[Event \"Third\"]\r\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\r\n\r\n1. e4 *\r\n\r\n"
    "[Event \"Fourth\"]\n[White \"Gamma\"]\n[Result \"0-1\"]\n\n1. e4 e5 2. Ke3 Nf6 0-1\n"
    "[Event \"Fifth\"]\n[Black \"Delta\"]\n1. c4 (1. Ke2 {x}) e5";

// Each test gets the five games written to games.pgn in dir_; tests that need other input
// overwrite pgn_ after SetUp has run.
class PgnImport : public ::testing::Test {
  protected:
    void SetUp() override { write_file(pgn_, five_games); }

    ScratchDir dir_;
    std::filesystem::path pgn_ = dir_ / "games.pgn";
    // Base path of the pair that the import writes and read_pair reads back; tests without the
    // fixture use dir / "temp" in the same way.
    std::filesystem::path pair_ = dir_ / "temp";
};

// Only game 3 is refused, for its FEN. Game 4 is written up to its unreadable move and game 5
// loses its variation, so 4 of 5 games are written as numbers 1, 2, 4 and 5, and the three issues
// come in game order.
TEST_F(PgnImport, AllGamesOneBadGameNeverStopsTheRun) {
    ImportRun run;
    run_import(run, pgn_, dir_.path());
    const ImportResult& r = run.result;
    EXPECT_FALSE(r.failure.has_value());
    EXPECT_EQ(r.games_read, 5);
    EXPECT_EQ(r.games_written, 4);
    EXPECT_EQ(r.written_games, (std::vector<std::int64_t>{1, 2, 4, 5}));
    ASSERT_EQ(r.issues.size(), 3U);
    EXPECT_EQ(r.issues[0].game, 3);
    EXPECT_EQ(r.issues[0].kind, ImportIssue::Kind::skipped);
    EXPECT_NE(r.issues[0].reason.find("FEN"), std::string::npos);
    EXPECT_EQ(r.issues[1].game, 4);
    EXPECT_EQ(r.issues[1].kind, ImportIssue::Kind::cut);
    EXPECT_EQ(r.issues[2].game, 5);
    EXPECT_EQ(r.issues[2].kind, ImportIssue::Kind::variation_cut);
    // The messages of the run come once, at the end, each with its reason.
    ASSERT_EQ(run.window.messages.size(), 1U);
    // The variation_cut issue of game 5 is missing from the message: only the skipped and cut
    // issues appear there, joined by CR LF.
    EXPECT_EQ(run.window.messages[0], "error in game: 3 - skipped: " + r.issues[0].reason +
                                          "\r\nerror in game: 4 - cut: " + r.issues[1].reason);

    const std::vector<gamefiles::CbfRecord> records = read_pair(pair_);
    ASSERT_EQ(records.size(), 4U);
    // Player joins White and Black with '-', and source joins Event and Site with ", ".
    EXPECT_EQ(records[0].player, "Alpha-Beta");
    EXPECT_EQ(records[0].source, "First, Town");
    // Header fields hold codes rather than tag text. The cases here pair result 2 with 1-0, 3 with
    // * and 0 with 0-1, year 103 with 2003, and 127 with a game that has no Date tag.
    EXPECT_EQ(records[0].header.result, 2);
    EXPECT_EQ(records[0].header.year, 103);
    EXPECT_EQ(records[0].header.white_elo, 170);
    // Four bytes for e4 e5 Nf3 Nc6: the $1 glyph and the comment add no move bytes.
    EXPECT_EQ(records[0].move_bytes.size(), 4U);
    // Nothing of the first game carries over into the second.
    EXPECT_EQ(records[1].player, "?");
    EXPECT_EQ(records[1].source, "Second");
    EXPECT_EQ(records[1].header.result, 3);
    EXPECT_EQ(records[1].header.year, 127);
    // Game 2 has no Elo tag, so 0; a nonzero value here would mean game 1's WhiteElo leaked
    // through.
    EXPECT_EQ(records[1].header.white_elo, 0);
    EXPECT_TRUE(records[1].comments_block.empty());
    EXPECT_EQ(records[2].player, "Gamma");
    // Game 4 stops before Ke3, so only e4 e5 remain.
    EXPECT_EQ(records[2].move_bytes.size(), 2U);
    EXPECT_EQ(records[2].header.result, 0);
    // A missing White becomes "?" in front of the dash, while game 2, with both names missing, has
    // a bare "?".
    EXPECT_EQ(records[3].player, "?-Delta");
    EXPECT_EQ(records[3].move_bytes.size(), 4U);  // c4, an emptied variation, e5
    // The {x} comment went with the emptied variation.
    EXPECT_TRUE(records[3].comments_block.empty());
}

// The run reports once per game: progress runs 0..5 with five updates, the game-number panel is
// written five times and ends at "5", and events are processed five times. At the end the progress
// bar and the busy pointer are off again.
TEST_F(PgnImport, WindowServicesDuringTheRun) {
    ImportRun run;
    run_import(run, pgn_, dir_.path());
    EXPECT_EQ(run.progress.progress_minimum, 0);
    EXPECT_EQ(run.progress.progress_maximum, 5);
    EXPECT_EQ(run.progress.progress_value, 5);
    EXPECT_EQ(run.progress.progress_updates, 5);
    EXPECT_FALSE(run.progress.progress_visible);
    EXPECT_EQ(run.window.status_panel(game_number_panel), "5");
    EXPECT_EQ(run.window.status_writes(game_number_panel), 5);
    EXPECT_EQ(run.window.events_processed, 5);
    EXPECT_FALSE(run.window.busy_pointer);
}

// One run per game number. Game 6 does not exist and must name itself in the reason.
TEST_F(PgnImport, SingleGame) {
    struct Case {
        std::int64_t game;
        bool written;
        std::string player;
        std::string reason_part;
    };
    const Case cases[] = {
        {1, true, "Alpha-Beta", ""}, {2, true, "?", ""},       {3, false, "", "FEN"},
        {4, true, "Gamma", "Ke3"},   {5, true, "?-Delta", ""}, {6, false, "", "no game 6"},
    };
    for (const Case& c : cases) {
        ImportRun run;
        run_import(run, pgn_, dir_.path(), c.game);
        EXPECT_EQ(run.result.wanted_written, c.written) << c.game;
        // find of an empty string returns 0, so a case with an empty reason_part checks only
        // whether the game was written.
        EXPECT_NE(run.result.wanted_reason.find(c.reason_part), std::string::npos)
            << c.game << ": " << run.result.wanted_reason;
        // Reading stops at the wanted game or earlier, so at most one game is counted as read.
        EXPECT_LE(run.result.games_read, 1);
        EXPECT_FALSE(run.progress.progress_visible);
        const std::vector<gamefiles::CbfRecord> records = read_pair(pair_);
        ASSERT_EQ(records.size(), c.written ? 1U : 0U) << c.game;
        if (c.written) {
            EXPECT_EQ(records[0].player, c.player);
        }
        // game_not_loaded_message must appear exactly when the wanted game was not written.
        const bool not_loaded = std::find(run.window.messages.begin(), run.window.messages.end(),
                                          game_not_loaded_message) != run.window.messages.end();
        EXPECT_EQ(not_loaded, !c.written) << c.game;
    }
}

TEST_F(PgnImport, StopRequestEndsTheRunWithAnIndex) {
    ImportRun run;
    // The stop request turns on after two polls. The run ends with two games read and written,
    // marks itself stopped, and clears stop_request again.
    run.progress.stop_after_polls = 2;
    run_import(run, pgn_, dir_.path());
    EXPECT_TRUE(run.result.stopped);
    EXPECT_EQ(run.result.games_read, 2);
    EXPECT_EQ(read_pair(pair_).size(), 2U);
    EXPECT_FALSE(run.progress.stop_request);
}

// BatchWorkers runs a Job over items 0..count-1, passing the item index k and the worker index w.
TEST(BatchWorkers, EveryItemOnceOnItsWorkerInEveryBatch) {
    // Each batch run at once, or handed out and waited for after the caller
    // did work of its own (an item of the next batch may not start before).
    for (const bool handed_out : {false, true}) {
        for (const std::size_t helpers : {0U, 1U, 3U, 7U}) {
            BatchWorkers workers(helpers);
            // workers() counts the helpers plus one.
            ASSERT_EQ(workers.workers(), helpers + 1);
            // Count 0 is an empty batch. The trailing 3 after 1000 checks that the same workers
            // still handle a small batch after a large one.
            for (const std::size_t count : {0U, 1U, 2U, 5U, 256U, 1000U, 3U}) {
                // The counters are value-initialized to zero; each must end at exactly 1.
                std::vector<std::atomic<int>> done(count);
                std::atomic<bool> worker_in_range{true};
                const BatchWorkers::Job job = [&](std::size_t k, std::size_t w) {
                    done[k].fetch_add(1);
                    // w must stay below workers(); a flag is set rather than asserting, because
                    // the job runs on helper threads.
                    if (w >= workers.workers()) worker_in_range = false;
                };
                if (handed_out) {
                    workers.start(count, job);
                    // Lets helpers pick up items before the caller waits.
                    std::this_thread::yield();
                    workers.wait();
                    // No batch is pending, so this wait must return without running anything.
                    workers.wait();  // nothing left to wait for
                } else {
                    workers.run(count, job);
                }
                SCOPED_TRACE(std::string(handed_out ? "handed out, " : "run, ") + std::to_string(helpers) +
                             " helpers, " + std::to_string(count) + " items");
                EXPECT_TRUE(worker_in_range.load());
                for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(done[k].load(), 1) << k;
            }
        }
    }
}

// The same file is converted once whole and then one game at a time through the header index.
// Every game must give the same issues, in the same order, and the same record in both modes.
TEST(PgnImportBatches, AWholeRunGivesWhatOneGameAtATimeGives) {
    SKIP_WITHOUT_SHARED_DATA();
    // Real games and the five odd ones, again and again, so that the run
    // spans several batches with skipped, cut and shortened games in each.
    ScratchDir dir;
    const std::filesystem::path pgn = dir / "many.pgn";
    std::string text = read_file(std::filesystem::path(KORVANE_SHARED_DATA) / "pgn/masters/Morphy.pgn");
    ASSERT_FALSE(text.empty());
    // Seventy copies add 350 of the odd games after the real ones, so the test asserts more than
    // 500 games read.
    for (int k = 0; k < 70; ++k) text += "\n" + five_games + "\n";
    write_file(pgn, text);

    ImportRun whole;
    run_import(whole, pgn, dir.path());
    ASSERT_FALSE(whole.result.failure.has_value());
    ASSERT_GT(whole.result.games_read, 500);
    const std::vector<gamefiles::CbfRecord> records = read_pair(dir / "temp");
    ASSERT_EQ(records.size(), whole.result.written_games.size());

    auto indexed = index_pgn_headers(pgn);
    // index_pgn_headers gives either a PgnGameIndex or an error text.
    ASSERT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
    const PgnGameIndex& index = std::get<PgnGameIndex>(indexed);
    ASSERT_EQ(index.game_count(), whole.result.games_read);
    std::size_t record = 0;
    std::size_t issue = 0;
    for (std::int64_t game = 1; game <= index.game_count(); ++game) {
        ImportRun one;
        ImportRequest request;
        request.pgn_file = pgn;
        request.game_no = game;
        request.index = &index;
        request.private_folder = dir.path();
        // A different code page could change comment text and make the records differ for that
        // reason alone.
        request.alt_codepage = false;  // as run_import
        // Each single-game conversion rewrites the "temp" pair, so it is read right after this
        // call and holds only this game.
        one.result = convert_pgn(request, one.window, one.progress);
        SCOPED_TRACE("game " + std::to_string(game));
        // The issues of this game, in the order the whole run reported them.
        for (const ImportIssue& expected : one.result.issues) {
            ASSERT_LT(issue, whole.result.issues.size());
            EXPECT_EQ(whole.result.issues[issue++], expected);
        }
        // A game that is not written alone consumes no record, so written_games must skip its
        // number in the same way.
        if (!one.result.wanted_written) continue;
        ASSERT_LT(record, records.size());
        EXPECT_EQ(whole.result.written_games[record], game);
        const std::vector<gamefiles::CbfRecord> single = read_pair(dir / "temp");
        ASSERT_EQ(single.size(), 1U);
        EXPECT_EQ(records[record++], single[0]);
    }
    // Both cursors must reach the ends: no record or issue of the whole run may be left unmatched.
    EXPECT_EQ(record, records.size());
    EXPECT_EQ(issue, whole.result.issues.size());
}

// A line of 100 MB between two games, the shape of a file with no line end
// for gigabytes. The list and the import run in a process of their own, so
// that its peak memory is theirs alone: both games are written, the line is
// named, and the peak stays far below the line's size.
TEST(PgnImportLongLine, AHundredMegabyteLineBetweenTwoGames) {
    ScratchDir dir;
    const std::filesystem::path pgn = dir / "long.pgn";
    {
        std::ofstream out(pgn, std::ios::binary);
        out << "[Event \"A\"]\n[White \"Before\"]\n\n1. e4 e5 1-0\n\n";  // lines 1-5
        const std::string chunk(std::size_t{1} << 20, 'x');
        for (int k = 0; k < 100; ++k)
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        out << "\n[Event \"B\"]\n[White \"After\"]\n\n1. d4 d5 0-1\n";  // after line 6
    }
    const std::filesystem::path messages = dir / "messages.txt";
    // The child does the import, so wait4's rusage reports its peak memory alone and not the
    // parent's.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ImportRun run;
        run_import(run, pgn, dir.path());
        {
            std::ofstream out(messages, std::ios::binary);
            // The child's memory is not shared, so its messages reach the parent through this
            // file.
            for (const std::string& message : run.window.messages) out << message << "\n";
        }
        ::_exit(0);  // no destructor of the test's objects runs in the child
    }
    int status = 0;
    rusage usage{};
    // ru_maxrss is read in kilobytes here: the printout divides by 1024 for MB, and 64 * 1024 is a
    // 64 MB limit, well below the 100 MB line.
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Compared, not printed whole: a message could quote the long line.
    const std::string shown = read_file(messages);
    EXPECT_TRUE(shown == skipped_lines_message(pgn, {6}) + "\n") << shown.substr(0, 300);
    const std::vector<gamefiles::CbfRecord> records = read_pair(dir / "temp");
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].player, "Before");
    EXPECT_EQ(records[1].player, "After");
    std::cout << "peak resident memory of the list and import: " << usage.ru_maxrss / 1024
              << " MB\n";
#ifndef KORVANE_SANITIZE
    // The sanitizers' own memory would count too.
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "kB";
#endif
}

// The only game has a bad FEN, so nothing is written and the pair stays empty. Exporting that pair
// must then fail with a text that starts "No games:\r\n", which rfind at position 0 checks as a
// prefix.
TEST_F(PgnImport, NoGameWrittenSaysGameNotLoaded) {
    write_file(pgn_, "[Event \"x\"]\n[FEN \"bad\"]\n\n1. e4 *\n");
    ImportRun run;
    run_import(run, pgn_, dir_.path());
    EXPECT_EQ(run.result.games_written, 0);
    EXPECT_EQ(run.window.messages.back(), game_not_loaded_message);
    EXPECT_TRUE(read_pair(pair_).empty());
    chess::HeadlessWindow window;
    const ExportResult exported = run_export(pair_, dir_ / "out.pgn", window);
    ASSERT_TRUE(exported.failure.has_value());
    EXPECT_EQ(exported.failure->rfind("No games:\r\n", 0), 0U) << *exported.failure;
}

// No index and no game number are set, and the file does not exist: the result carries a failure,
// writes nothing and still shows the not-loaded message.
TEST_F(PgnImport, MissingFile) {
    ImportRun run;
    ImportRequest request;
    request.pgn_file = dir_ / "missing.pgn";
    request.private_folder = dir_.path();
    run.result = convert_pgn(request, run.window, run.progress);
    EXPECT_TRUE(run.result.failure.has_value());
    EXPECT_EQ(run.result.games_written, 0);
    EXPECT_EQ(run.window.messages.back(), game_not_loaded_message);
}

// The export writes CR LF lines. Event and Site come back merged into Event with Site "?", the
// Date keeps only the year, and the tags follow in a fixed order ending with WhiteElo and
// PlyCount. The comment's line ends become spaces, so the blank line leaves two, and the comment
// stands on its own line.
TEST_F(PgnImport, ExportWritesStandardPgn) {
    ImportRun run;
    run_import(run, pgn_, dir_.path());
    chess::HeadlessWindow window;
    const ExportResult exported = run_export(pair_, dir_ / "out.pgn", window);
    EXPECT_FALSE(exported.failure.has_value());
    EXPECT_EQ(exported.games_written, 4);
    EXPECT_TRUE(exported.issues.empty());
    const std::string text = read_file(dir_ / "out.pgn");
    const std::string first =
        "[Event \"First, Town\"]\r\n[Site \"?\"]\r\n[Date \"2003.??.??\"]\r\n[Round \"?\"]\r\n"
        "[White \"Alpha\"]\r\n[Black \"Beta\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"2450\"]\r\n"
        "[PlyCount \"4\"]\r\n\r\n"
        "1.e4 \r\n{a comment with a blank line  inside} \r\ne5 2.Nf3 $1 Nc6 1-0\r\n\r\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    // Game 2 gets "?" names and a "*" result; game 5 comes back without its cut variation.
    EXPECT_NE(text.find("[White \"?\"]\r\n[Black \"?\"]\r\n[Result \"*\"]\r\n[PlyCount "
                        "\"2\"]\r\n\r\n1.d4 d5 *\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("1.c4 e5 *\r\n"), std::string::npos);

    // The list order decides the order of the games.
    const ExportResult reordered = run_export(pair_, dir_ / "order.pgn", window, {2, 1});
    EXPECT_EQ(reordered.games_written, 2);
    const auto tags = read_tag_sections(read_file(dir_ / "order.pgn"));
    ASSERT_EQ(tags.size(), 2U);
    EXPECT_EQ(tags[0].at("Event"), "Second");
    EXPECT_EQ(tags[1].at("Event"), "First, Town");
}

// Quotes escaped inside a tag come back unescaped. Player names are rewritten (", " becomes ",",
// the trailing '.' is dropped, '-' becomes '_'), the date keeps only its year, and a missing
// WhiteElo stays missing. High bytes in the comment pass through unchanged.
TEST_F(PgnImport, TagValuesAndCommentsRoundTrip) {
    write_file(
        pgn_,
        "[Event \"Cup \\\"A\\\"\"]\n[Round \"4\"]\n[White \"Smith, J.\"]\n[Black \"Doe-Roe, A\"]\n"
        "[Result \"1/2-1/2\"]\n[ECO \"B12/05\"]\n[Annotator \"Ann\"]\n[Date \"1899.01.01\"]\n"
        "[BlackElo \"2300\"]\n\n1. e4 {\xD6\xE9 a} c6 $14 1/2-1/2\n");
    ImportRun run;
    run_import(run, pgn_, dir_.path());
    ASSERT_EQ(run.result.games_written, 1);
    chess::HeadlessWindow window;
    run_export(pair_, dir_ / "out.pgn", window);
    const std::string text = read_file(dir_ / "out.pgn");
    const auto tags = read_tag_sections(text);
    ASSERT_EQ(tags.size(), 1U);
    EXPECT_EQ(tags[0].at("Event"), "Cup \"A\"");
    EXPECT_EQ(tags[0].at("Round"), "4");
    EXPECT_EQ(tags[0].at("White"), "Smith,J");
    EXPECT_EQ(tags[0].at("Black"), "Doe_Roe,A");
    EXPECT_EQ(tags[0].at("Result"), "1/2-1/2");
    EXPECT_EQ(tags[0].at("ECO"), "B12/05");
    EXPECT_EQ(tags[0].at("Annotator"), "Ann");
    EXPECT_EQ(tags[0].at("Date"), "1899.??.??");
    EXPECT_EQ(tags[0].at("BlackElo"), "2300");
    EXPECT_EQ(tags[0].count("WhiteElo"), 0U);
    EXPECT_NE(text.find("1.e4 {\xD6\xE9 a} c6 $14 1/2-1/2\r\n"), std::string::npos) << text;
}

// A game set up with Black to move keeps its SetUp and FEN tags. Its first move is numbered
// "1...", and the Black move after the variation is numbered again as "2...".
TEST_F(PgnImport, SetUpGameWithBlackToMoveNumbersItsMoves) {
    write_file(pgn_,
               "[Event \"E\"]\n[SetUp \"1\"]\n[FEN \"rq4k1/6pp/p1p2r2/7R/4n3/1P2QP2/1P3P1P/RN4K1 b "
               "- - 0 1\"]\n\n"
               "1... Rg6+ 2. Kh1 (2. Kf1 Qd6) 2... Qf4 0-1\n");
    ImportRun run;
    run_import(run, pgn_, dir_.path());
    chess::HeadlessWindow window;
    run_export(pair_, dir_ / "out.pgn", window);
    const std::string text = read_file(dir_ / "out.pgn");
    EXPECT_NE(
        text.find(
            "[SetUp \"1\"]\r\n[FEN \"rq4k1/6pp/p1p2r2/7R/4n3/1P2QP2/1P3P1P/RN4K1 b - - 0 1\"]\r\n"),
        std::string::npos)
        << text;
    // No Result tag: the result is the marker the move text ends with.
    EXPECT_NE(text.find("1...Rg6+ 2.Kh1 \r\n( 2.Kf1 Qd6 ) \r\n2...Qf4 0-1\r\n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace korvane::pgn

namespace korvane::pgn {
namespace {

using korvane::testing::ScratchDir;
using korvane::testing::write_file;
using namespace korvane::pgn::testing;

// A click on a game of a PGN game list: the game alone goes into the scratch
// pair, then it is loaded from there as record 1.
TEST(PgnGameClick, ConvertedGameLoads) {
    ScratchDir dir;
    write_file(dir / "g.pgn",
               "[Event \"A\"]\n\n1. e4 e5\n\n"
               "[Event \"B\"]\n[White \"W\"]\n[Black \"K\"]\n\n"
               "1. e4 {first} (1. d4 {queen pawn} d5 $1) 1... e5 $14 {open} 2. Nf3 *\n");
    ImportRun run;
    // Game number 2 puts only game B into the scratch pair, so it is loaded as record 1.
    run_import(run, dir / "g.pgn", dir.path(), 2);
    ASSERT_TRUE(run.result.wanted_written) << run.result.wanted_reason;

    auto g = std::make_unique<chess::GameState>();
    chess::HeadlessWindow window;
    g->window = &window;
    gamefiles::GameFilesState files;
    files.private_folder = dir.path();
    const gamefiles::LoadResult loaded =
        gamefiles::load_cbf_game(*g, files, import_scratch_path(dir.path()), 1);
    ASSERT_TRUE(loaded.loaded) << loaded.error;
    EXPECT_TRUE(loaded.notes.empty());
    // Hmm—existing comment already covers this line's count; the line below adds the ordering
    // check.
    EXPECT_EQ(g->ply_count, 7);  // e4 ( d4 d5 ) e5 Nf3
    const std::string text = window.move_text_plain();
    // Comments must come back in move order, with the one inside the variation between the two
    // around e5.
    const std::size_t first = text.find("first");
    const std::size_t queen = text.find("queen pawn");
    const std::size_t open = text.find("open");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_LT(first, queen) << text;
    EXPECT_LT(queen, open) << text;
    EXPECT_NE(text.find("Nf3"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvane::pgn

namespace korvane::pgn {
namespace {

using korvane::testing::read_file;
using korvane::testing::ScratchDir;
using namespace korvane::pgn::testing;

// A pair of hand-made records whose move bytes the export cannot replay
// whole: each game is reported, written up to there with its brackets
// closed, and the export goes on.
TEST(PgnExportBadStreams, GamesAreCutAndReported) {
    // Four records are built by hand and written as a pair; the export reports rows 1, 2 and 4.
    // The empty stream of row 3 gives a game with no moves and no issue, and every game still gets
    // its tag section.
    ScratchDir dir;
    std::vector<std::vector<std::uint8_t>> streams = {
        {255, 1, 128},  // a variation before any move
        {1, 127},       // a list index the position does not have
        {},             // nothing
    };
    std::vector<std::uint8_t> deep;
    for (int k = 0; k < 25; ++k) {
        deep.push_back(1);
        deep.push_back(255);
    }
    deep.push_back(1);
    for (int k = 0; k < 25; ++k) deep.push_back(128);
    // Twenty-five nested variations, one opened after each move, then closed in turn.
    streams.push_back(deep);

    gamefiles::CbfCodecState codec;
    std::vector<std::uint8_t> data;
    // offsets starts with a 0 before each record's start and ends with the total size: six entries
    // for four records.
    std::vector<std::int64_t> offsets(1, 0);
    for (const auto& stream : streams) {
        gamefiles::CbfRecord record;
        record.header.year = 127;
        record.header.result = 3;
        record.player = "W-B";
        record.source = "S";
        record.move_bytes = stream;
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto bytes = gamefiles::encode_record(codec, record);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    // A value that tests false means the pair was written.
    ASSERT_FALSE(
        gamefiles::write_cbf_pair(dir / "bad", data, gamefiles::encode_cbi_index(codec, offsets)));

    chess::HeadlessWindow window;
    const ExportResult result = run_export(dir / "bad", dir / "out.pgn", window);
    EXPECT_EQ(result.games_written, 4);
    ASSERT_EQ(result.issues.size(), 3U);
    EXPECT_EQ(result.issues[0].row, 1);
    EXPECT_EQ(result.issues[1].row, 2);
    EXPECT_EQ(result.issues[2].row, 4);
    EXPECT_EQ(
        window.messages,
        (std::vector<std::string>{"error in game: 1\r\nerror in game: 2\r\nerror in game: 4"}));
    const std::string text = read_file(dir / "out.pgn");
    // Equal counts show that each variation opened in the cut output was closed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '('), std::count(text.begin(), text.end(), ')'));
    EXPECT_EQ(read_tag_sections(text).size(), 4U);
}

}  // namespace
}  // namespace korvane::pgn
