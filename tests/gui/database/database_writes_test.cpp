// The commands that write a database: the index words of delete, save game,
// export and append; the target question; the clean of one record; stops,
// answers and bad input that leave the base as it was; the PGN merge's bytes,
// a replacement left pending, a live writer holding the target, still
// copying or with its index pending (each command's own writer wait, after
// one that gave up; two bases held at once; a book line's base held), an
// index without its header, and a base changed on disk after its list was loaded
// (every command that takes games by list row, a click on a row included),
// and a source record that does not decode in every command that writes
// games of one base into another (the searches and the book's commands too).
#include "case_names.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <thread>

#include "database/clean_database.h"
#include "database/doubles.h"
#include "database/export_games.h"
#include "database/list_columns.h"
#include "database/list_events.h"
#include "database/list_marks.h"
#include "database/list_pages.h"
#include "database/list_sorting.h"
#include "database/merge_databases.h"
#include "database/open_database.h"
#include "database/save_game.h"
#include "database/record_copy.h"
#include "database/write_targets.h"
#include "database_fixture.h"
#include "live_writer.h"
#include "gamefiles/cbf_record_reader.h"
#include "openings/book_file.h"
#include "openings/book_record.h"
#include "openings/create_book.h"
#include "pgn/pgn_import.h"
#include "../search/search_fixture.h"
#include "search/header_search.h"
#include "search/position_commands.h"

namespace korvane::database {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using korvane::testing::FirstLockTry;
using korvane::testing::LiveWriter;
using korvane::testing::WriterPhase;
using korvane::testing::writer_waits_of;

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The big-endian words of an index file.
std::vector<std::uint32_t> index_words(const fs::path& path) {
    const auto bytes = bytes_of(path);
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        words.push_back(std::uint32_t{bytes[i]} << 24 | std::uint32_t{bytes[i + 1]} << 16 |
                        std::uint32_t{bytes[i + 2]} << 8 | bytes[i + 3]);
    }
    return words;
}

// A record whose stored form is exactly length bytes (player "A-B", no source).
gf::CbfRecord record_of_length(int length, std::uint8_t fill) {
    RecordFields fields;
    fields.player = "A-B";
    fields.move_bytes.assign(static_cast<std::size_t>(length - gf::cbf_header_size - 3), fill);
    return make_record(fields);
}

struct WriteHarness : Harness {
    fs::path base = path("games");
    void open(const fs::path& file) {
        const auto opened = open_database(db, dw, options, file.string());
        ASSERT_TRUE(opened.opened) << opened.message;
        window.messages.clear();
    }
    void write_and_open(const std::vector<gf::CbfRecord>& records) {
        write_database(base, records);
        open(gf::cbf_path(base));
    }
    TargetDialog answer(TargetAnswer a, std::string new_base = {}) {
        return [this, a, new_base](const TargetQuestion& q) {
            questions.push_back(q);
            return TargetReply{a, new_base};
        };
    }
    std::vector<TargetQuestion> questions;
    int header_dialogs = 0;  // the header dialogs of Save game shown
    std::int32_t book_line = 0;  // the book's record whose line's games are loaded
};

TEST(DatabaseWrites, DeleteGameIndexWords) {
    struct Case {
        const char* name;
        std::int64_t game;
        std::vector<std::uint32_t> words;
        std::uintmax_t data_size;
    };
    // Records of 100, 200 and 300 bytes; the rewritten files end at their end of data.
    const Case cases[] = {
        {"first", 1, {3, 2, 203, 504}, 500},
        {"middle", 2, {3, 2, 103, 404}, 400},
        {"last", 3, {3, 2, 103, 304}, 300},
    };
    for (const auto& c : cases) {
        WriteHarness h;
        h.write_and_open({record_of_length(100, 1), record_of_length(200, 2), record_of_length(300, 3)});
        const auto before = bytes_of(gf::cbf_path(h.base));
        h.window.yes_no_answers = {true};
        EXPECT_TRUE(delete_game(h.db, h.dw, h.options, c.game)) << c.name;
        EXPECT_EQ(index_words(gf::cbi_path(h.base)), c.words) << c.name;
        EXPECT_EQ(fs::file_size(gf::cbf_path(h.base)), c.data_size) << c.name;
        // The other records keep their bytes.
        std::vector<std::uint8_t> expected;
        const std::size_t starts[] = {0, 100, 300, 600};
        for (std::int64_t g = 1; g <= 3; ++g) {
            if (g == c.game) continue;
            expected.insert(expected.end(), before.begin() + static_cast<std::ptrdiff_t>(starts[g - 1]),
                            before.begin() + static_cast<std::ptrdiff_t>(starts[g]));
        }
        EXPECT_EQ(bytes_of(gf::cbf_path(h.base)), expected) << c.name;
        EXPECT_EQ(h.db.state.game_count, 2) << c.name;
        EXPECT_EQ(h.window.questions,
                  (std::vector<std::string>{"Are you sure ?\r\nDelete game " + std::to_string(c.game) + ": A - B"}))
            << c.name;
    }
}

TEST(DatabaseWrites, DeleteTheOnlyGameLeavesABaseWithoutGames) {
    WriteHarness h;
    h.write_and_open({record_of_length(100, 1)});
    h.window.yes_no_answers = {true};
    EXPECT_TRUE(delete_game(h.db, h.dw, h.options, 1));
    EXPECT_EQ(index_words(gf::cbi_path(h.base)), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(fs::file_size(gf::cbf_path(h.base)), 0u);
}

TEST(DatabaseWrites, DeleteAnsweredNoOrOnAPgnFileChangesNothing) {
    WriteHarness h;
    h.write_and_open(numbered_records(3));
    const auto data = bytes_of(gf::cbf_path(h.base));
    const auto index = bytes_of(gf::cbi_path(h.base));
    EXPECT_FALSE(delete_game(h.db, h.dw, h.options, 2));  // No is the default
    EXPECT_EQ(bytes_of(gf::cbf_path(h.base)), data);
    EXPECT_EQ(bytes_of(gf::cbi_path(h.base)), index);
    EXPECT_TRUE(h.window.messages.empty());

    korvane::testing::write_file(h.path("games.pgn"), "[Event \"x\"]\n\n1. e4 e5 1-0\n");
    h.open(h.path("games.pgn"));
    EXPECT_FALSE(delete_game(h.db, h.dw, h.options, 1));
    EXPECT_FALSE(delete_marked_games(h.db, h.dw, h.options));
    EXPECT_EQ(h.window.messages,
              (std::vector<std::string>{convert_to_cbf_first_message, convert_to_cbf_first_message}));
}

TEST(DatabaseWrites, DeleteMarkedKeepsTheUnmarkedGamesOrNothingWhenStopped) {
    WriteHarness h;
    h.write_and_open(numbered_records(250));
    const auto data = bytes_of(gf::cbf_path(h.base));
    const auto index = bytes_of(gf::cbi_path(h.base));
    for (std::int64_t g : {2, 5, 250}) h.db.state.game_marks[static_cast<std::size_t>(g - 1)] = true;
    // A stop during the copy leaves the base as it was.
    h.window.yes_no_answers = {true, true};
    h.progress.stop_after_polls = 100;
    EXPECT_FALSE(delete_marked_games(h.db, h.dw, h.options));
    EXPECT_EQ(bytes_of(gf::cbf_path(h.base)), data);
    EXPECT_EQ(bytes_of(gf::cbi_path(h.base)), index);
    EXPECT_EQ(h.db.state.game_count, 250);
    h.progress.stop_after_polls = -1;
    for (std::int64_t g : {2, 5, 250}) h.db.state.game_marks[static_cast<std::size_t>(g - 1)] = true;
    EXPECT_TRUE(delete_marked_games(h.db, h.dw, h.options));
    EXPECT_EQ(h.db.state.game_count, 247);
    EXPECT_EQ(h.window.questions.back(), delete_marked_warning);
    EXPECT_EQ(h.window.messages.back(), "247 games saved to " + h.base.string());
}

TEST(DatabaseWrites, DeleteMarkedWithEveryGameMarkedChangesNothing) {
    WriteHarness h;
    h.write_and_open(numbered_records(3));
    const auto data = bytes_of(gf::cbf_path(h.base));
    h.db.state.game_marks.assign(3, true);
    h.window.yes_no_answers = {true};
    EXPECT_FALSE(delete_marked_games(h.db, h.dw, h.options));
    EXPECT_EQ(bytes_of(gf::cbf_path(h.base)), data);
    EXPECT_EQ(h.window.messages, (std::vector<std::string>{no_matches_message}));
}

TEST(DatabaseWrites, ExportIntoANewTargetThenAppend) {
    WriteHarness h;
    h.write_and_open(numbered_records(4));
    const fs::path target = h.path("out");
    auto outcome = export_game_range(h.db, h.dw, h.options, target.string(), h.answer(TargetAnswer::cancelled), 0, 0);
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(h.questions.empty());  // a new target asks nothing
    const auto first_words = index_words(gf::cbi_path(target));
    ASSERT_EQ(first_words.size(), 6u);
    EXPECT_EQ(first_words[0], 5u);
    EXPECT_EQ(first_words[1], 2u);
    EXPECT_EQ(h.db.state.database_name, target.string());
    EXPECT_EQ(h.window.messages.back(), "4 games saved to " + target.string());

    // The target is now the open base: Overwrite is not offered; Append adds the games again.
    outcome = export_game_range(h.db, h.dw, h.options, target.string(), h.answer(TargetAnswer::append), 0, 0);
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_FALSE(h.questions[0].overwrite_allowed);
    EXPECT_EQ(h.questions[0].text, "File  <" + target.string() +
                                       ">  already exists.\r\nDo you want to append or create a new file ?");
    const auto words = index_words(gf::cbi_path(target));
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[0], 9u);
    for (std::size_t k = 1; k < first_words.size(); ++k) EXPECT_EQ(words[k], first_words[k] + (k == 5 ? 0 : 0));
    EXPECT_EQ(h.db.state.game_count, 8);
    EXPECT_EQ(h.window.messages.back(), "4 games appended to " + target.string());
}

// Panel 9 counts the games of an export every hundred games and ends on the
// last one: 250 games read 250, not 200.
struct ExportCountCase {
    const char* name;
    int games;
    const char* shown;
};

class ExportFinalCount : public ::testing::TestWithParam<ExportCountCase> {};

TEST_P(ExportFinalCount, PanelNineEndsOnTheLastGame) {
    WriteHarness h;
    h.write_and_open(numbered_records(GetParam().games));
    const fs::path target = h.path("out");
    const auto outcome =
        export_game_range(h.db, h.dw, h.options, target.string(), h.answer(TargetAnswer::cancelled), 0, 0);
    ASSERT_TRUE(outcome.written);
    EXPECT_EQ(h.window.status_panel(9), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(DatabaseWrites, ExportFinalCount,
                         ::testing::Values(ExportCountCase{"PastAHundred", 250, "250"},
                                           ExportCountCase{"AHundred", 200, "200"},
                                           ExportCountCase{"BelowAHundred", 7, "7"}),
                         korvane::testing::NamedCase{});

TEST(DatabaseWrites, ExportFollowsTheListOrderAndTheMarks) {
    WriteHarness h;
    h.write_and_open(numbered_records(5));
    h.db.state.list_columns = {5, 3, 1, 4, 2};
    h.db.state.game_marks = {true, false, true, false, true};
    const fs::path target = h.path("marked");
    EXPECT_TRUE(export_marked_games(h.db, h.dw, h.options, target.string(), nullptr).written);
    EXPECT_EQ(h.db.state.game_count, 3);
    gf::CbfCodecState codec;
    const auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, target));
    std::vector<std::string> players;
    for (std::int64_t g = 1; g <= 3; ++g) {
        players.push_back(std::get<gf::CbfRecord>(gf::read_cbf_record_file(codec, target, g)).player);
    }
    EXPECT_EQ(players, (std::vector<std::string>{"White5-Black5", "White3-Black3", "White1-Black1"}));
    EXPECT_TRUE(std::none_of(h.db.state.game_marks.begin(), h.db.state.game_marks.end(), [](bool m) { return m; }));
}

TEST(DatabaseWrites, ExportStoppedKeepsTheGamesDoneAndCancelWritesNothing) {
    WriteHarness h;
    h.write_and_open(numbered_records(30));
    const fs::path target = h.path("out");
    h.progress.stop_after_polls = 10;
    auto outcome = export_game_range(h.db, h.dw, h.options, target.string(), nullptr, 0, 0);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.added, 10);
    EXPECT_EQ(index_words(gf::cbi_path(target))[0], 11u);

    h.open(gf::cbf_path(h.base));
    h.progress.stop_after_polls = -1;
    const auto data = bytes_of(gf::cbf_path(target));
    outcome = export_game_range(h.db, h.dw, h.options, target.string(), h.answer(TargetAnswer::cancelled), 0, 0);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(bytes_of(gf::cbf_path(target)), data);
    EXPECT_EQ(h.db.state.database_name, h.base.string());

    // Overwrite replaces the target; New file writes the chosen one.
    outcome = export_game_range(h.db, h.dw, h.options, target.string(), h.answer(TargetAnswer::overwrite), 0, 0);
    EXPECT_EQ(index_words(gf::cbi_path(target))[0], 31u);
    h.open(gf::cbf_path(h.base));
    const fs::path other = h.path("other");
    outcome = export_game_range(h.db, h.dw, h.options, target.string(),
                                h.answer(TargetAnswer::new_file, other.string()), 0, 0);
    EXPECT_EQ(index_words(gf::cbi_path(other))[0], 31u);
    EXPECT_EQ(h.db.state.database_name, other.string());
}

TEST(DatabaseWrites, ADamagedIndexStopsTheCommandBeforeAnythingIsWritten) {
    WriteHarness h;
    h.write_and_open(numbered_records(3));
    const fs::path target = h.path("target");
    write_database(target, numbered_records(2));
    fs::resize_file(gf::cbf_path(target), 5);
    const auto data = bytes_of(gf::cbf_path(target));
    export_game_range(h.db, h.dw, h.options, target.string(), h.answer(TargetAnswer::append), 0, 0);
    ASSERT_FALSE(h.window.messages.empty());
    EXPECT_EQ(h.window.messages.back().rfind("Damaged index:", 0), 0u) << h.window.messages.back();
    EXPECT_EQ(bytes_of(gf::cbf_path(target)), data);
    EXPECT_EQ(h.db.state.database_name, h.base.string());
}

TEST(DatabaseWrites, CleanRecordRemovesVariationsAndComments) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> moves;
        std::vector<std::uint8_t> comments;
        bool no_comments, no_variations;
        std::vector<std::uint8_t> moves_after;
        std::vector<std::uint8_t> comments_after;
    };
    const std::uint8_t m1 = 5, m2 = 7, m3 = 9;
    const Case cases[] = {
        {"OneMoveVariation", {m1, 255, m2, 128, m3}, {}, false, true, {m1, m3}, {}},
        {"NestedVariations", {m1, 255, m2, 255, m3, 128, m2, 128, m3}, {}, false, true, {m1, m3}, {}},
        // The record of a flagged move inside the variation leaves with it.
        {"CommentInsideVariation",
         {m1 | 128, 255, m2 | 128, 128, m3 | 128},
         {255, 1, 255, 2, 255, 3, 255},
         false,
         true,
         {m1 | 128, m3 | 128},
         {255, 1, 255, 3, 255}},
        {"CommentsOnly", {m1 | 128, 255, m2, 128, m3}, {255, 1, 255}, true, false, {m1, 255, m2, 128, m3}, {}},
        {"Both", {m1 | 128, 255, m2 | 128, 128, m3}, {255, 1, 255, 2, 255}, true, true, {m1, m3}, {}},
    };
    for (const auto& c : cases) {
        gf::CbfRecord record;
        record.player = "A-B";
        record.source = "Event [Annotator] ";
        record.move_bytes = c.moves;
        record.comments_block = c.comments;
        clean_record(record, c.no_comments, c.no_variations);
        EXPECT_EQ(record.move_bytes, c.moves_after) << c.name;
        EXPECT_EQ(record.comments_block, c.comments_after) << c.name;
        EXPECT_EQ(record.source, c.no_comments ? "Event" : "Event [Annotator] ") << c.name;
    }
}

TEST(DatabaseWrites, CleanRewritesTheBaseInListOrder) {
    WriteHarness h;
    auto records = numbered_records(3);
    records[1].move_bytes = {5 | 128, 255, 7, 128, 9};
    records[1].comments_block = {255, 1, 255};
    records[1].source = "Event 2 [Someone]";
    h.write_and_open(records);
    h.db.state.list_columns = {3, 2, 1};
    h.window.yes_no_answers = {true};
    EXPECT_TRUE(clean_database(h.db, h.dw, h.options, true, true));
    EXPECT_EQ(h.window.questions, (std::vector<std::string>{clean_all_question}));
    gf::CbfCodecState codec;
    const auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.base));
    ASSERT_EQ(index.game_count, 3);
    const auto cleaned = std::get<gf::CbfRecord>(gf::read_cbf_record_file(codec, h.base, 2));
    EXPECT_EQ(cleaned.player, "White2-Black2");
    EXPECT_EQ(cleaned.source, "Event 2");
    EXPECT_EQ(cleaned.move_bytes, (std::vector<std::uint8_t>{5, 9}));
    EXPECT_TRUE(cleaned.comments_block.empty());
    EXPECT_EQ(std::get<gf::CbfRecord>(gf::read_cbf_record_file(codec, h.base, 1)).player, "White3-Black3");
    EXPECT_EQ(h.db.state.game_count, 3);
    EXPECT_EQ(h.db.state.list_columns, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(DatabaseWrites, CleanAnsweredNoOrStoppedLeavesTheBase) {
    WriteHarness h;
    h.write_and_open(numbered_records(150));
    const auto data = bytes_of(gf::cbf_path(h.base));
    EXPECT_FALSE(clean_database(h.db, h.dw, h.options, true, false));
    h.window.yes_no_answers = {true};
    h.progress.stop_after_polls = 120;
    EXPECT_FALSE(clean_database(h.db, h.dw, h.options, false, true));
    EXPECT_EQ(bytes_of(gf::cbf_path(h.base)), data);
    EXPECT_FALSE(fs::exists(gf::cbf_new_path(h.base)));
}

TEST(DatabaseWrites, SaveGameIndexWordsIntoANewBase) {
    WriteHarness h;
    SaveGameDialogs dialogs;
    const fs::path target = h.path("saved");
    dialogs.choose_new_file = [&] { return std::optional<std::string>(target.string()); };
    dialogs.edit_header = [] { return true; };
    h.game->header.hdr_white = "Smith, J.";
    EXPECT_TRUE(save_game(h.db, h.dw, h.options, *h.game, dialogs));
    const auto size1 = fs::file_size(gf::cbf_path(target));
    EXPECT_EQ(index_words(gf::cbi_path(target)), (std::vector<std::uint32_t>{2, 2, std::uint32_t(size1 + 3)}));
    EXPECT_EQ(h.db.state.database_name, target.string());
    EXPECT_EQ(h.db.state.database_type, "cbf");
    // The open base is the target now: the second game is appended.
    EXPECT_TRUE(save_game(h.db, h.dw, h.options, *h.game, dialogs));
    const auto size2 = fs::file_size(gf::cbf_path(target));
    EXPECT_EQ(index_words(gf::cbi_path(target)),
              (std::vector<std::uint32_t>{3, 2, std::uint32_t(size1 + 3), std::uint32_t(size2 + 4)}));
    EXPECT_EQ(h.db.state.game_count, 2);
    gf::CbfCodecState codec;
    const auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, target));
    EXPECT_EQ(std::get<gf::CbfRecord>(gf::read_cbf_record_file(codec, target, 2)).player, "Smith,J");
}

TEST(DatabaseWrites, SaveGameRefusalsChangeNothing) {
    WriteHarness h;
    h.write_and_open(numbered_records(2));
    korvane::testing::write_file(h.path("list.pgn"), "[Event \"x\"]\n\n1. e4 e5 1-0\n");
    h.open(h.path("list.pgn"));
    SaveGameDialogs dialogs;
    std::string chosen;
    dialogs.choose_new_file = [&] { return std::optional<std::string>(chosen); };
    bool header_asked = false;
    dialogs.edit_header = [&] {
        header_asked = true;
        return false;
    };
    // A .pgn name is refused.
    chosen = h.path("x.pgn").string();
    EXPECT_FALSE(save_game(h.db, h.dw, h.options, *h.game, dialogs));
    EXPECT_EQ(h.window.messages.back(), std::string(select_cbf_extension_message) + "\r\n" + chosen);
    EXPECT_EQ(h.db.state.database_name, h.path("list").string());
    EXPECT_EQ(h.db.state.database_type, "pgn");
    // Cancel in the header dialog writes nothing and keeps the PGN file open.
    chosen = h.path("NEW.CBF").string();
    EXPECT_FALSE(save_game(h.db, h.dw, h.options, *h.game, dialogs));
    EXPECT_TRUE(header_asked);
    EXPECT_FALSE(fs::exists(h.path("NEW.CBF")));
    EXPECT_EQ(h.db.state.database_type, "pgn");
    // A .cbf without its .cbi is overwritten only after Yes.
    korvane::testing::write_file(h.path("lone.cbf"), "old data");
    chosen = h.path("lone.cbf").string();
    dialogs.edit_header = [] { return true; };
    EXPECT_FALSE(save_game(h.db, h.dw, h.options, *h.game, dialogs));
    EXPECT_EQ(h.window.questions.back(),
              std::string(cbi_missing_message) + "\r\n" + h.path("lone.cbf").string() + "\r\n" + overwrite_cbf_question);
    EXPECT_EQ(bytes_of(h.path("lone.cbf")).size(), 8u);
    h.window.yes_no_answers = {true};
    EXPECT_TRUE(save_game(h.db, h.dw, h.options, *h.game, dialogs));
    ASSERT_FALSE(index_words(gf::cbi_path(h.path("lone"))).empty()) << ::testing::PrintToString(h.window.messages);
    EXPECT_EQ(index_words(gf::cbi_path(h.path("lone")))[0], 2u);
}

TEST(DatabaseWrites, SaveAsRefusesTheOpenFileAndExistingTargets) {
    WriteHarness h;
    h.write_and_open(numbered_records(2));
    EXPECT_FALSE(save_database_as(h.db, h.dw, h.options, h.path("games.cbf").string()));
    EXPECT_EQ(h.window.messages.back(), cannot_overwrite_current_message);
    write_database(h.path("taken"), numbered_records(1));
    fs::remove(gf::cbf_path(h.path("taken")));
    EXPECT_FALSE(save_database_as(h.db, h.dw, h.options, h.path("taken.cbf").string()));
    EXPECT_EQ(h.window.messages.back(), "File already exists:\r\n" + h.path("taken").string());
    // A base whose writer was killed once its index was pending, before its
    // files got their names, is there too: it is refused as it was left.
    const fs::path killed = h.path("killed");
    write_database(killed, numbered_records(1));
    const fs::path data_left = gf::cbf_new_path(killed);
    const fs::path index_left = gf::cbi_pending_path(killed);
    fs::rename(gf::cbf_path(killed), data_left);
    fs::rename(gf::cbi_path(killed), index_left);
    EXPECT_FALSE(save_database_as(h.db, h.dw, h.options, h.path("killed.cbf").string()));
    EXPECT_EQ(h.window.messages.back(), "File already exists:\r\n" + killed.string());
    EXPECT_TRUE(fs::exists(data_left));
    EXPECT_TRUE(fs::exists(index_left));
    EXPECT_FALSE(fs::exists(gf::cbf_path(killed)));
    EXPECT_TRUE(save_database_as(h.db, h.dw, h.options, h.path("copy.CBF").string()));
    EXPECT_EQ(bytes_of(gf::cbf_path(h.path("copy"))), bytes_of(gf::cbf_path(h.base)));
    EXPECT_EQ(bytes_of(gf::cbi_path(h.path("copy"))), bytes_of(gf::cbi_path(h.base)));
    EXPECT_EQ(h.db.state.database_name, h.path("copy").string());
}

TEST(DatabaseWrites, MergeSourcesOfAFolderInNameOrderWithoutTheTarget) {
    WriteHarness h;
    for (const char* name : {"b", "a", "c", "target"}) write_database(h.path(name), numbered_records(1));
    korvane::testing::write_file(h.path("notes.txt"), "x");
    const auto sources = merge_sources(h.path("$.cbf").string(), h.path("target").string());
    EXPECT_EQ(sources, (std::vector<std::string>{h.path("a.cbf").string(), h.path("b.cbf").string(),
                                                 h.path("c.cbf").string()}));
    EXPECT_TRUE(merge_sources(h.path("missing.cbf").string(), "").empty());
}

TEST(DatabaseWrites, MergeAIntoANewTargetThenBAppended) {
    WriteHarness h;
    write_database(h.path("a"), numbered_records(3));
    write_database(h.path("b"), numbered_records(2));
    const fs::path target = h.path("merged");
    auto outcome = merge_databases(h.db, h.dw, h.options, h.path("a.cbf").string(), target.string(), nullptr);
    EXPECT_EQ(outcome.added, 3);
    const auto a_end = index_words(gf::cbi_path(target)).back() - 5;
    outcome = merge_databases(h.db, h.dw, h.options, h.path("b.cbf").string(), target.string(),
                              h.answer(TargetAnswer::append));
    EXPECT_EQ(outcome.added, 2);
    const auto words = index_words(gf::cbi_path(target));
    ASSERT_EQ(words.size(), 7u);
    EXPECT_EQ(words[0], 6u);
    EXPECT_EQ(words[4], a_end + 4 + 1);  // B's first record starts at A's end of data
    EXPECT_EQ(h.window.messages.back(), "2 games appended to " + target.string());
    EXPECT_EQ(h.db.state.database_name, target.string());
    EXPECT_EQ(h.db.state.game_count, 5);
}

// --- the PGN merge copies games byte for byte ------------------------------------------

// Games in UTF-8 (with and without a byte-order mark, CR LF and LF) and in
// Windows-1252, one file without a final line end.
const std::string utf8_games =
    "\xEF\xBB\xBF[Event \"Polish ch\"]\r\n[White \"Wojtaszek, Rados\xC5\x82" "aw\"]\r\n[Black \"\xC5\x81ukasz\"]\r\n"
    "[Result \"1-0\"]\r\n\r\n1. e4 {\xE2\x80\x9C" "best\xE2\x80\x9D \xC5\x81} e5 1-0\r\n\r\n"
    "[Event \"Second\"]\n[White \"\xC3\x9C" "ber\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. d4 *\n";
const std::string cp1252_games =
    "[Event \"Deutsche M\xFCnster\"]\r\n[White \"M\xFCller\"]\r\n[Black \"\x8A" "ahovi\xE6\"]\r\n"
    "[Result \"0-1\"]\r\n\r\n1. c4 {\x93gut\x94} c5 0-1";

struct MergeCase {
    const char* name;
    bool append;
};

class PgnMergeBytes : public ::testing::TestWithParam<MergeCase> {};

TEST_P(PgnMergeBytes, EachGameKeepsTheBytesOfItsSource) {
    WriteHarness h;
    fs::create_directories(h.path("sources"));
    korvane::testing::write_file(h.path("sources/a_cp1252.pgn"), cp1252_games);
    korvane::testing::write_file(h.path("sources/b_utf8.pgn"), utf8_games);
    const std::string old_games = "[Event \"Old \xC5\x81\"]\n[Result \"*\"]\n\n1. e4 *\n\n";
    korvane::testing::write_file(h.path("merged.pgn"), old_games);
    const auto outcome =
        merge_databases(h.db, h.dw, h.options, h.path("sources/$.pgn").string(), h.path("merged").string(),
                        h.answer(GetParam().append ? TargetAnswer::append : TargetAnswer::overwrite));
    ASSERT_TRUE(outcome.written) << ::testing::PrintToString(h.window.messages);
    EXPECT_EQ(outcome.added, 3);
    // Whole files in name order; the file without a final line end gets one.
    const std::string expected = (GetParam().append ? old_games : "") + cp1252_games + "\r\n" + utf8_games;
    const auto merged = bytes_of(h.path("merged.pgn"));
    EXPECT_EQ(std::string(merged.begin(), merged.end()), expected);
    EXPECT_EQ(h.db.state.game_count, GetParam().append ? 4 : 3);
}

INSTANTIATE_TEST_SUITE_P(Answers, PgnMergeBytes,
                         ::testing::Values(MergeCase{"Overwrite", false}, MergeCase{"Append", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- a kill between renames, an index without its header ------------------------------

TEST(DatabaseWrites, OpenAndSaveGameFinishAReplacementLeftPending) {
    for (const bool through_save : {false, true}) {
        WriteHarness h;
        write_database(h.base, numbered_records(10));
        write_database(h.path("new"), numbered_records(4));
        // Killed after the new data replaced the old, before the pending index did.
        fs::rename(gf::cbf_path(h.path("new")), gf::cbf_path(h.base));
        fs::rename(gf::cbi_path(h.path("new")), gf::cbi_pending_path(h.base));
        fs::remove(h.path("games.cbi"));
        if (through_save) {
            SaveGameDialogs dialogs;
            dialogs.choose_new_file = [&] { return std::optional<std::string>(gf::cbf_path(h.base).string()); };
            dialogs.edit_header = [] { return true; };
            EXPECT_TRUE(save_game(h.db, h.dw, h.options, *h.game, dialogs)) << ::testing::PrintToString(h.window.messages);
            EXPECT_TRUE(h.window.questions.empty()) << h.window.questions.front();
            EXPECT_EQ(h.db.state.game_count, 5);
        } else {
            const auto opened = open_database(h.db, h.dw, h.options, gf::cbf_path(h.base).string());
            EXPECT_TRUE(opened.opened) << opened.message;
            EXPECT_EQ(h.db.state.game_count, 4);
        }
        EXPECT_FALSE(fs::exists(gf::cbi_pending_path(h.base)));
    }
}

// A writer that holds the base with its index pending for longer than a
// reader waits (one stopped at its last steps): opening the base for its
// list waits one writer wait in all, then says that another program changes
// the base. The cleanup before the open and each of the open's three tries
// waited a whole wait before.
TEST(DatabaseWrites, OpenWaitsOneWriterWaitInAllForAWriterHoldingItsIndexPending) {
    using namespace std::chrono_literals;
    WriteHarness h;
    write_database(h.base, numbered_records(3));
    const auto writer_wait = 600ms;
    const auto old_wait = gf::pair_lock_wait();
    gf::set_pair_lock_wait(writer_wait);
    // The writer, in a thread of its own (the lock nests within a thread).
    std::promise<void> holding;
    std::promise<void> done;
    auto writer = std::async(std::launch::async, [&] {
        gf::WriterLock lock;
        const auto outcome = lock.take(gf::pair_lock_path(h.base), 0ms);
        fs::copy_file(gf::cbi_path(h.base), gf::cbi_pending_path(h.base));
        holding.set_value();
        done.get_future().wait();
        fs::remove(gf::cbi_pending_path(h.base));
        return outcome;
    });
    holding.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    const auto opened = open_database(h.db, h.dw, h.options, gf::cbf_path(h.base).string());
    const auto waited = std::chrono::steady_clock::now() - start;
    done.set_value();
    EXPECT_EQ(writer.get(), gf::WriterLock::Outcome::taken);
    gf::set_pair_lock_wait(old_wait);
    EXPECT_FALSE(opened.opened);
    EXPECT_EQ(opened.message, "The database is being changed by another program: " + gf::cbf_path(h.base).string());
    EXPECT_LT(waited, 2 * writer_wait);
}

struct HeaderlessIndex {
    const char* name;
    std::string bytes;
};

// The commands that append to a CBF base, run into the base "lone" with the
// dialogs answered for an append: the current game saved, a base of three
// games merged, the three games of the open base exported.
struct AppendCommand {
    const char* name;
    std::int64_t games;  // games the command writes
    std::function<bool(WriteHarness&)> run;
};

const std::vector<AppendCommand>& append_commands() {
    static const std::vector<AppendCommand> commands{
        {"SaveGame", 1,
         [](WriteHarness& h) {
             SaveGameDialogs dialogs;
             dialogs.choose_new_file = [&] { return std::optional<std::string>(h.path("lone.cbf").string()); };
             dialogs.edit_header = [&] { return ++h.header_dialogs > 0; };
             return save_game(h.db, h.dw, h.options, *h.game, dialogs);
         }},
        {"MergeAppend", 3,
         [](WriteHarness& h) {
             write_database(h.path("source"), numbered_records(3));
             return merge_databases(h.db, h.dw, h.options, h.path("source.cbf").string(), h.path("lone").string(),
                                    h.answer(TargetAnswer::append))
                 .written;
         }},
        {"ExportAppend", 3,
         [](WriteHarness& h) {
             if (!database_loaded(h.db.state)) h.write_and_open(numbered_records(3));
             return export_game_range(h.db, h.dw, h.options, h.path("lone").string(), h.answer(TargetAnswer::append),
                                      0, 0)
                 .written;
         }},
    };
    return commands;
}

class AppendIntoHeaderlessIndex : public ::testing::TestWithParam<std::tuple<AppendCommand, HeaderlessIndex>> {};

TEST_P(AppendIntoHeaderlessIndex, AsksBeforeItOverwritesTheData) {
    const auto& [command, index] = GetParam();
    WriteHarness h;
    korvane::testing::write_file(h.path("lone.cbf"), "old data, not to be written over");
    korvane::testing::write_file(h.path("lone.cbi"), index.bytes);
    EXPECT_FALSE(command.run(h));  // No is the default
    ASSERT_EQ(h.window.questions.size(), 1U);
    EXPECT_EQ(h.window.questions.back(),
              std::string(cbi_missing_message) + "\r\n" + h.path("lone.cbf").string() + "\r\n" + overwrite_cbf_question);
    const auto data = bytes_of(h.path("lone.cbf"));
    EXPECT_EQ(std::string(data.begin(), data.end()), "old data, not to be written over");
    EXPECT_EQ(bytes_of(h.path("lone.cbi")).size(), index.bytes.size());
    h.window.messages.clear();
    h.window.yes_no_answers = {true};
    EXPECT_TRUE(command.run(h)) << ::testing::PrintToString(h.window.messages);
    // The data file was written anew: its games alone, each whole.
    gf::CbfCodecState codec;
    auto read = gf::read_cbi_index_file(codec, h.path("lone"));
    ASSERT_TRUE(std::holds_alternative<gf::CbiIndex>(read)) << std::get<std::string>(read);
    const auto& written = std::get<gf::CbiIndex>(read);
    EXPECT_EQ(written.game_count, command.games);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(h.path("lone.cbf"))), written.offsets.back());
    if (std::string(command.name) != "SaveGame") {
        EXPECT_EQ(h.window.messages.back(), games_written_message(command.games, false, h.path("lone").string()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, AppendIntoHeaderlessIndex,
    ::testing::Combine(::testing::ValuesIn(append_commands()),
                       ::testing::Values(HeaderlessIndex{"Empty", ""},
                                         HeaderlessIndex{"WordZeroIsZero", std::string(8, '\0')},
                                         HeaderlessIndex{"ShorterThanItsHeader", std::string("\0\0\0", 3)})),
    [](const auto& param_info) {
        return std::string(std::get<0>(param_info.param).name) + std::get<1>(param_info.param).name;
    });

// --- the sources of the searches ------------------------------------------------------

// Three games of Morphy's, each playing 1. e4 e5 2. Nf3; the second
// (against Anderssen) has a comment.
constexpr const char* morphy_games =
    "[White \"Morphy\"]\n[Black \"Duke\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 d6 1-0\n\n"
    "[White \"Morphy\"]\n[Black \"Anderssen\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 {a comment} Nc6 1-0\n\n"
    "[White \"Morphy\"]\n[Black \"Count\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 d6 3. d4 1-0\n";

// The games above as the pair at base, every record whole.
void write_morphy_games(WriteHarness& h, const fs::path& base) {
    const fs::path imported = search::test::import_pgn(h.dir, morphy_games, "morphy.pgn");
    fs::rename(gf::cbf_path(imported), base.string() + ".cbf");
    fs::rename(gf::cbi_path(imported), base.string() + ".cbi");
}

// A header search for a player over the open source; the target, when it exists, appended to.
bool header_search_for(WriteHarness& h, const fs::path& source, const fs::path& target, const char* player) {
    h.open(gf::cbf_path(source));
    search::SearchCriteria criteria;
    criteria.search_both_colours = true;
    criteria.search_player1 = player;
    return search::run_header_search(h.db, h.dw, h.options, gf::cbf_path(source).string(), target.string(),
                                     h.answer(TargetAnswer::append), criteria, false)
        .written;
}

// A position or pawn-structure search for the position after the moves, over
// the open source; an existing target is overwritten unless answer says otherwise.
bool position_search_for(WriteHarness& h, const fs::path& source, const fs::path& target,
                         search::PositionSearchKind kind, const std::string& moves,
                         TargetAnswer answer = TargetAnswer::overwrite) {
    h.open(gf::cbf_path(source));
    const auto shown = search::test::board_after(moves);
    return search::run_position_search(h.db, h.dw, h.options, *shown, kind, 4, gf::cbf_path(source).string(),
                                       target.string(), h.answer(answer))
        .written;
}

// A book made of the source; the record of its line of 1. e4 (every game
// above plays it).
std::int32_t book_of(WriteHarness& h, const fs::path& source) {
    openings::CreateBookRequest create;
    create.database_name = source.string();
    create.book_name = h.path("book").string();
    create.book_depth = 12;
    EXPECT_TRUE(openings::create_book(create, h.window, h.progress).written);
    auto opened = openings::BookFile::open(create.book_name);
    EXPECT_TRUE(std::holds_alternative<openings::BookFile>(opened));
    const openings::BookFile& book = std::get<openings::BookFile>(opened);
    std::int32_t line = 0;
    openings::CbkEntry entry;
    for (std::int32_t n = 1; n <= book.record_count() && line == 0; ++n) {
        if (book.read(n, entry) && openings::record_ply(entry) == 0) line = n;
    }
    EXPECT_GT(line, 0);
    return line;
}

// Load games of that line of the book, into target, with the source open.
bool book_line_games_into(WriteHarness& h, std::int32_t line, const fs::path& target,
                          TargetAnswer answer = TargetAnswer::append) {
    return search::load_book_line_games(h.db, h.dw, h.options, h.path("book").string(), line, target.string(),
                                        h.answer(answer))
        .written;
}

// The book made and the source opened, then Load games of its line into target.
bool book_line_games_for(WriteHarness& h, const fs::path& source, const fs::path& target) {
    const std::int32_t line = book_of(h, source);
    h.open(gf::cbf_path(source));
    return book_line_games_into(h, line, target);
}

// --- a live writer holding the target ------------------------------------------------

// A command that writes into the base "lone" (three games) while a writer of
// another program holds it: the commands that append into it, the current
// game saved into it as the open base, the marked games exported, the
// searches that write their games (each search's three matches), Load games
// of a book line (the three games of 1. e4), and Save database as, which
// refuses a target that is there.
struct HeldTargetCommand {
    AppendCommand command;
    bool target_open;              // "lone" is the open base
    bool asks = false;             // the command asks whether to overwrite, append or make a new file
    bool refuses_at_once = false;  // a target that is there is refused without waiting for its writer
    bool edits_header = false;     // Save game: the header dialog comes before the write
};

std::vector<HeldTargetCommand> held_target_commands() {
    std::vector<HeldTargetCommand> commands{{{"SaveGameIntoTheOpenBase", 1,
                                              [](WriteHarness& h) {
                                                  SaveGameDialogs dialogs;
                                                  dialogs.edit_header = [&h] { return ++h.header_dialogs > 0; };
                                                  return save_game(h.db, h.dw, h.options, *h.game, dialogs);
                                              }},
                                             true, false, false, true}};
    for (AppendCommand command : append_commands()) {
        // The current game saved into a base chosen in frmNewfile.
        const bool chosen_in_new_file = std::string(command.name) == "SaveGame";
        if (chosen_in_new_file) command.name = "SaveGameIntoAChosenBase";
        commands.push_back({command, false, !chosen_in_new_file, false, chosen_in_new_file});
    }
    const auto lone = [](const WriteHarness& h) { return h.path("lone"); };
    const auto searched = [](WriteHarness& h) {
        write_morphy_games(h, h.path("source"));
        return h.path("source");
    };
    commands.push_back({{"ExportMarked", 2,
                         [lone](WriteHarness& h) {
                             h.write_and_open(numbered_records(3));
                             h.db.state.game_marks = {true, false, true};
                             return export_marked_games(h.db, h.dw, h.options, lone(h).string(),
                                                        h.answer(TargetAnswer::append))
                                 .written;
                         }},
                        false, true});
    commands.push_back({{"HeaderSearch", 3,
                         [lone, searched](WriteHarness& h) {
                             return header_search_for(h, searched(h), lone(h), "Morphy");
                         }},
                        false, true});
    commands.push_back({{"PositionSearch", 3,
                         [lone, searched](WriteHarness& h) {
                             return position_search_for(h, searched(h), lone(h), search::PositionSearchKind::position,
                                                        "e4 e5 Nf3", TargetAnswer::append);
                         }},
                        false, true});
    commands.push_back({{"PawnStructureSearch", 3,
                         [lone, searched](WriteHarness& h) {
                             return position_search_for(h, searched(h), lone(h),
                                                        search::PositionSearchKind::pawn_structure, "e4 e5",
                                                        TargetAnswer::append);
                         }},
                        false, true});
    commands.push_back({{"Classify", 3,
                         [lone, searched](WriteHarness& h) {
                             const fs::path source = searched(h);
                             h.open(gf::cbf_path(source));
                             return search::run_classify_files(h.db, h.dw, h.options, DATA_DIR "/books/ECOMast",
                                                               gf::cbf_path(source).string(), lone(h).string(),
                                                               h.answer(TargetAnswer::append), {})
                                 .written;
                         }},
                        false, true});
    commands.push_back({{"LoadGamesOfABookLine", 3,
                         [lone, searched](WriteHarness& h) { return book_line_games_for(h, searched(h), lone(h)); }},
                        false, true});
    commands.push_back({{"SaveDatabaseAs", 0,
                         [lone](WriteHarness& h) {
                             h.write_and_open(numbered_records(3));
                             return save_database_as(h.db, h.dw, h.options, lone(h).string() + ".cbf");
                         }},
                        false, false, true});
    return commands;
}

void PrintTo(const HeldTargetCommand& held, std::ostream* out) { *out << held.command.name; }

struct HeldFor {
    const char* name;
    WriterPhase phase;
    bool finishes;  // the writer finishes once the command looks at its lock, else after the command
                    // (a killed one is gone: the command goes on at once)
};

void PrintTo(const HeldFor& held_for, std::ostream* out) { *out << held_for.name; }

class HeldTarget : public ::testing::TestWithParam<std::tuple<HeldTargetCommand, HeldFor>> {};

// The command waits for the writer one writer wait in all, whether the
// writer has its index pending or is still writing its new files: it goes
// on when the writer finishes within it (asking what to do with the target
// as it does when no writer is there), else it is told that another program
// changes the base, asks nothing (Save game shows no header dialog) and
// writes nothing. Its steps (the cleanup of the chosen target, the check
// whether it exists, the read of its index, its lock) each waited a whole
// wait before, two or three in a row; a command that asks about the target
// asked after the wait even where the base was still held, and at a writer
// still copying it asked before it waited at all. Save database as refuses
// the target that is there at once, held or not. A reader of the base and
// the lock file of a killed writer are no writer at work: the command goes
// on at once. The writer waits are counted as they are taken, whatever else
// the command takes on a loaded machine.
TEST_P(HeldTarget, TheCommandWaitsOneWriterWaitInAll) {
    using namespace std::chrono_literals;
    const auto& [held, writer_holds] = GetParam();
    WriteHarness h;
    const fs::path lone = h.path("lone");
    write_database(lone, numbered_records(3));
    if (held.target_open) h.open(gf::cbf_path(lone));
    const auto data = bytes_of(gf::cbf_path(lone));
    const auto index = bytes_of(gf::cbi_path(lone));
    const auto writer_wait = 600ms;
    const auto old_wait = gf::pair_lock_wait();
    gf::set_pair_lock_wait(writer_wait);
    bool written = false;
    std::chrono::steady_clock::duration waited{};
    bool writer_file_kept = false;
    {
        // A reader of the base, which holds no lock, is there all along.
        gf::CbfRecordReader reader;
        gf::CbfCodecState reader_codec;
        ASSERT_EQ(reader.open(reader_codec, lone), std::nullopt);
        FirstLockTry first_try;
        std::optional<LiveWriter> writer;
        if (writer_holds.phase == WriterPhase::killed) {
            korvane::testing::write_file(gf::pair_lock_path(lone), "");
            korvane::testing::write_file(gf::cbf_new_path(lone), "games being copied");
        } else {
            writer.emplace(lone, writer_holds.phase,
                           writer_holds.finishes ? std::optional(first_try.tried()) : std::nullopt);
        }
        first_try.arm();
        waited = writer_waits_of([&] { written = held.command.run(h); });
        writer_file_kept = writer_holds.finishes || writer->own_file_whole();
        if (writer) {
            EXPECT_EQ(writer->end(), gf::WriterLock::Outcome::taken);
        }
    }
    gf::set_pair_lock_wait(old_wait);
    EXPECT_LT(waited, writer_holds.phase == WriterPhase::killed ? writer_wait / 2 : writer_wait * 3 / 2);
    EXPECT_TRUE(writer_file_kept);
    EXPECT_TRUE(h.window.questions.empty()) << ::testing::PrintToString(h.window.questions);
    if (held.refuses_at_once) {
        EXPECT_LT(waited, writer_wait / 2);
        EXPECT_FALSE(written);
        EXPECT_TRUE(h.questions.empty());
        EXPECT_EQ(h.window.messages, (std::vector<std::string>{target_exists_failure(lone.string())}));
        EXPECT_EQ(bytes_of(gf::cbf_path(lone)), data);
        EXPECT_EQ(bytes_of(gf::cbi_path(lone)), index);
    } else if (writer_holds.finishes) {
        EXPECT_TRUE(written) << ::testing::PrintToString(h.window.messages);
        EXPECT_EQ(h.questions.size(), held.asks ? 1U : 0U);
        EXPECT_EQ(h.header_dialogs, held.edits_header ? 1 : 0);
        gf::CbfCodecState codec;
        auto read = gf::read_cbi_index_file(codec, lone);
        ASSERT_TRUE(std::holds_alternative<gf::CbiIndex>(read)) << std::get<std::string>(read);
        EXPECT_EQ(std::get<gf::CbiIndex>(read).game_count, 3 + held.command.games);
    } else {
        EXPECT_GE(waited, writer_wait * 9 / 10);
        EXPECT_FALSE(written);
        EXPECT_TRUE(h.questions.empty()) << h.questions.front().text;
        EXPECT_EQ(h.header_dialogs, 0);
        EXPECT_EQ(h.window.messages,
                  (std::vector<std::string>{"The database is being changed by another program: " +
                                            gf::cbf_path(lone).string()}));
        EXPECT_EQ(bytes_of(gf::cbf_path(lone)), data);
        EXPECT_EQ(bytes_of(gf::cbi_path(lone)), index);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LiveWriter, HeldTarget,
    ::testing::Combine(::testing::ValuesIn(held_target_commands()),
                       ::testing::Values(HeldFor{"KeepsItsIndexPending", WriterPhase::pending, false},
                                         HeldFor{"FinishesWithinTheWait", WriterPhase::pending, true},
                                         HeldFor{"KeepsCopyingItsGames", WriterPhase::copying, false},
                                         HeldFor{"FinishesCopyingWithinTheWait", WriterPhase::copying, true},
                                         HeldFor{"WasKilledWhileCopying", WriterPhase::killed, true})),
    [](const auto& param_info) {
        return std::string(std::get<0>(param_info.param).command.name) + std::get<1>(param_info.param).name;
    });

// Two commands in one run: a command that gave up at a live writer spent its
// own writer wait, not the next one's. A merge into that base, then an open
// of it, each meet a writer that finishes within their wait, and go on.
TEST(DatabaseWrites, EachCommandWaitsItsOwnWriterWaitAfterOneGaveUp) {
    using namespace std::chrono_literals;
    WriteHarness h;
    const fs::path lone = h.path("lone");
    write_database(lone, numbered_records(3));
    write_database(h.path("source"), numbered_records(2));
    h.write_and_open(numbered_records(3));
    const auto writer_wait = 600ms;
    const auto old_wait = gf::pair_lock_wait();
    gf::set_pair_lock_wait(writer_wait);
    {
        LiveWriter writer(lone, WriterPhase::pending);
        EXPECT_FALSE(export_game_range(h.db, h.dw, h.options, lone.string(), h.answer(TargetAnswer::append), 0, 0)
                         .written);
        EXPECT_EQ(writer.end(), gf::WriterLock::Outcome::taken);
    }
    EXPECT_EQ(h.window.messages,
              (std::vector<std::string>{"The database is being changed by another program: " +
                                        gf::cbf_path(lone).string()}));
    MergeOutcome merged;
    {
        FirstLockTry first_try;
        LiveWriter writer(lone, WriterPhase::pending, first_try.tried());
        first_try.arm();
        merged = merge_databases(h.db, h.dw, h.options, h.path("source.cbf").string(), lone.string(),
                                 h.answer(TargetAnswer::append));
        EXPECT_EQ(writer.end(), gf::WriterLock::Outcome::taken);
    }
    EXPECT_TRUE(merged.written) << ::testing::PrintToString(h.window.messages);
    EXPECT_EQ(merged.added, 2);
    EXPECT_EQ(h.questions.size(), 1U);
    h.open(gf::cbf_path(h.base));
    OpenResult opened;
    {
        FirstLockTry first_try;
        LiveWriter writer(lone, WriterPhase::pending, first_try.tried());
        first_try.arm();
        opened = open_database(h.db, h.dw, h.options, gf::cbf_path(lone).string());
        EXPECT_EQ(writer.end(), gf::WriterLock::Outcome::taken);
    }
    gf::set_pair_lock_wait(old_wait);
    EXPECT_TRUE(opened.opened) << opened.message;
    EXPECT_EQ(h.db.state.game_count, 5);
}

// Load games of a book line whose base (the open one) a writer holds with
// its index pending: the marking's read of the base waits one writer wait,
// then says once that another program changes the base; the list's page is
// not read again (that read waited a second wait and said so again), and
// its rows lose the marks that the command cleared.
TEST(DatabaseWrites, BookLineGamesAtAHeldBaseWaitOnceAndSaySoOnce) {
    using namespace std::chrono_literals;
    WriteHarness h;
    const fs::path source = h.path("source");
    write_morphy_games(h, source);
    const std::int32_t line = book_of(h, source);
    h.open(gf::cbf_path(source));
    ASSERT_TRUE(mark_game(h.db, 2, true));
    const auto writer_wait = 600ms;
    const auto old_wait = gf::pair_lock_wait();
    gf::set_pair_lock_wait(writer_wait);
    bool written = true;
    std::chrono::steady_clock::duration waited{};
    {
        LiveWriter writer(source, WriterPhase::pending);
        waited = writer_waits_of([&] { written = book_line_games_into(h, line, h.path("out")); });
        EXPECT_EQ(writer.end(), gf::WriterLock::Outcome::taken);
    }
    gf::set_pair_lock_wait(old_wait);
    EXPECT_FALSE(written);
    EXPECT_GE(waited, writer_wait * 9 / 10);
    EXPECT_LT(waited, writer_wait * 3 / 2);
    EXPECT_EQ(h.window.messages, (std::vector<std::string>{gf::pair_busy_failure(source)}));
    EXPECT_TRUE(h.questions.empty());
    EXPECT_FALSE(fs::exists(gf::cbf_path(h.path("out"))));
    ASSERT_FALSE(h.db.model.rows().empty());
    for (const ListRow& row : h.db.model.rows()) EXPECT_FALSE(row.marked) << row.game;
}

// A command whose open base and target are both held by writers of other
// programs: the open base's writer has its index pending, the target's is
// still copying its games. The writer of the base the command looks at
// first finishes half a writer wait after the command first looks at a
// lock; the other keeps its base. The command waits one writer wait in all
// and gives up at the base still held; waiting a fresh wait there, it took
// one and a half.
struct TwoHeldBasesCommand {
    const char* name;
    // Opens the base the command reads and returns it with the command's target.
    std::function<std::pair<fs::path, fs::path>(WriteHarness&)> prepare;
    std::function<bool(WriteHarness&, const fs::path& target)> run;
    bool target_first = false;  // the target is looked at (and asked about) before the open base is read
};

void PrintTo(const TwoHeldBasesCommand& c, std::ostream* out) { *out << c.name; }

class TwoHeldBases : public ::testing::TestWithParam<TwoHeldBasesCommand> {};

TEST_P(TwoHeldBases, TheCommandGivesUpAfterOneWriterWaitInAll) {
    using namespace std::chrono_literals;
    WriteHarness h;
    const auto [open_base, target] = GetParam().prepare(h);
    const bool target_first = GetParam().target_first;
    const auto open_data = bytes_of(gf::cbf_path(open_base));
    const bool target_there = fs::exists(gf::cbf_path(target));
    const auto target_data = bytes_of(gf::cbf_path(target));
    const auto writer_wait = 800ms;
    const auto old_wait = gf::pair_lock_wait();
    gf::set_pair_lock_wait(writer_wait);
    bool written = true;
    std::chrono::steady_clock::duration waited{};
    {
        FirstLockTry first_try;
        const auto finishes = [&](bool first) {
            return first ? std::optional(first_try.tried()) : std::nullopt;
        };
        LiveWriter open_writer(open_base, WriterPhase::pending, finishes(!target_first), writer_wait / 2);
        LiveWriter target_writer(target, WriterPhase::copying, finishes(target_first), writer_wait / 2);
        first_try.arm();
        waited = writer_waits_of([&] { written = GetParam().run(h, target); });
        EXPECT_TRUE((target_first ? open_writer : target_writer).own_file_whole());
        EXPECT_EQ(target_writer.end(), gf::WriterLock::Outcome::taken);
        EXPECT_EQ(open_writer.end(), gf::WriterLock::Outcome::taken);
    }
    gf::set_pair_lock_wait(old_wait);
    EXPECT_FALSE(written);
    EXPECT_GE(waited, writer_wait * 9 / 10);
    EXPECT_LT(waited, writer_wait * 5 / 4);
    EXPECT_EQ(h.window.messages,
              (std::vector<std::string>{gf::pair_busy_failure(target_first ? open_base : target)}));
    EXPECT_EQ(h.questions.size(), target_first ? 1U : 0U);
    EXPECT_EQ(bytes_of(gf::cbf_path(open_base)), open_data);
    EXPECT_EQ(fs::exists(gf::cbf_path(target)), target_there);
    EXPECT_EQ(bytes_of(gf::cbf_path(target)), target_data);
}

INSTANTIATE_TEST_SUITE_P(
    LiveWriters, TwoHeldBases,
    ::testing::Values(
        // Save database as into a base that another program is making.
        TwoHeldBasesCommand{"SaveDatabaseAs",
                            [](WriteHarness& h) {
                                h.write_and_open(numbered_records(3));
                                return std::pair{h.base, h.path("made")};
                            },
                            [](WriteHarness& h, const fs::path& target) {
                                return save_database_as(h.db, h.dw, h.options, target.string() + ".cbf");
                            }},
        TwoHeldBasesCommand{"PositionSearch",
                            [](WriteHarness& h) {
                                write_morphy_games(h, h.path("source"));
                                write_database(h.path("lone"), numbered_records(3));
                                h.open(gf::cbf_path(h.path("source")));
                                return std::pair{h.path("source"), h.path("lone")};
                            },
                            [](WriteHarness& h, const fs::path& target) {
                                const auto shown = search::test::board_after("e4 e5 Nf3");
                                return search::run_position_search(
                                           h.db, h.dw, h.options, *shown, search::PositionSearchKind::position, 4,
                                           gf::cbf_path(h.path("source")).string(), target.string(),
                                           h.answer(TargetAnswer::append))
                                    .written;
                            },
                            true},
        TwoHeldBasesCommand{"ExportMarked",
                            [](WriteHarness& h) {
                                h.write_and_open(numbered_records(3));
                                h.db.state.game_marks = {true, false, true};
                                write_database(h.path("lone"), numbered_records(3));
                                return std::pair{h.base, h.path("lone")};
                            },
                            [](WriteHarness& h, const fs::path& target) {
                                return export_marked_games(h.db, h.dw, h.options, target.string(),
                                                           h.answer(TargetAnswer::append))
                                    .written;
                            },
                            true},
        TwoHeldBasesCommand{"LoadGamesOfABookLine",
                            [](WriteHarness& h) {
                                write_morphy_games(h, h.path("source"));
                                write_database(h.path("lone"), numbered_records(3));
                                h.book_line = book_of(h, h.path("source"));
                                h.open(gf::cbf_path(h.path("source")));
                                return std::pair{h.path("source"), h.path("lone")};
                            },
                            [](WriteHarness& h, const fs::path& target) {
                                return book_line_games_into(h, h.book_line, target);
                            }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- a base changed on disk after its list was loaded ----------------------------------

struct ListCommand {
    const char* name;
    std::function<bool(WriteHarness&)> run;
};

const ListCommand list_commands[] = {
    {"Delete", [](WriteHarness& h) { return delete_game(h.db, h.dw, h.options, 2); }},
    {"DeleteMarked",
     [](WriteHarness& h) {
         h.db.state.game_marks[1] = true;
         return delete_marked_games(h.db, h.dw, h.options);
     }},
    {"Clean", [](WriteHarness& h) { return clean_database(h.db, h.dw, h.options, true, true); }},
    {"Export",
     [](WriteHarness& h) {
         return export_game_range(h.db, h.dw, h.options, h.path("out").string(), h.answer(TargetAnswer::overwrite), 0,
                                  0)
             .written;
     }},
    {"ExportMarked",
     [](WriteHarness& h) {
         h.db.state.game_marks[1] = true;
         return export_marked_games(h.db, h.dw, h.options, h.path("out").string(), h.answer(TargetAnswer::overwrite))
             .written;
     }},
    // "Export games" as the window runs it: the rows are asked after the target.
    {"ExportRowsAsked",
     [](WriteHarness& h) {
         const RangeDialog rows = [](std::int64_t) {
             return std::make_optional(std::pair<std::int64_t, std::int64_t>{1, 4});
         };
         return export_game_range(h.db, h.dw, h.options, h.path("out").string(), h.answer(TargetAnswer::overwrite),
                                  rows)
             .written;
     }},
    // A click loads the game its row names, or nothing.
    {"ClickOnARow",
     [](WriteHarness& h) {
         const std::string named = cell(h.db, 1, col_white);
         const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, 1, false);
         return click.action == ClickAction::loaded && h.game->header.hdr_white == named;
     }},
    {"RightClickOnARow",
     [](WriteHarness& h) {
         return game_list_click(h.db, h.dw, *h.game, h.files, 1, true).action == ClickAction::show_popup;
     }},
    {"NextSource",
     [](WriteHarness& h) {
         return find_next_game_change(h.db, h.dw, h.options, h.db.state.list_base, 2, NextChangeKind::source);
     }},
    {"NextOpening",
     [](WriteHarness& h) {
         return find_next_game_change(h.db, h.dw, h.options, h.db.state.list_base, 2, NextChangeKind::opening);
     }},
    {"Doubles", [](WriteHarness& h) { return mark_doubles(h.db, h.dw, h.options, DoublesCriteria{}).ran; }},
};

class ChangedSinceListed : public ::testing::TestWithParam<ListCommand> {};

TEST_P(ChangedSinceListed, IsRefusedAndTheListLoadedAgain) {
    WriteHarness h;
    h.write_and_open(numbered_records(5));
    // Another program replaces the base: game 2 is now another game.
    auto others = numbered_records(6);
    others.erase(others.begin());
    write_database(h.base, others);
    const auto data = bytes_of(gf::cbf_path(h.base));
    const auto index = bytes_of(gf::cbi_path(h.base));
    h.window.yes_no_answers = {true, true};
    EXPECT_FALSE(GetParam().run(h));
    ASSERT_FALSE(h.window.messages.empty());
    EXPECT_EQ(h.window.messages.front().rfind(list_out_of_date_message, 0), 0U) << h.window.messages.front();
    EXPECT_EQ(bytes_of(gf::cbf_path(h.base)), data);
    EXPECT_EQ(bytes_of(gf::cbi_path(h.base)), index);
    EXPECT_FALSE(fs::exists(h.path("out.cbf")));
    // No game was loaded and nothing marked.
    EXPECT_EQ(h.game->header.hdr_white, "");
    // The list now shows the base on disk; the command runs on it.
    EXPECT_EQ(h.db.state.game_count, 5);
    EXPECT_EQ(cell(h.db, 0, col_white), "White2");
    EXPECT_EQ(std::count(h.db.state.game_marks.begin(), h.db.state.game_marks.end(), true), 0);
    h.window.messages.clear();
    h.window.yes_no_answers = {true, true};
    EXPECT_TRUE(GetParam().run(h)) << ::testing::PrintToString(h.window.messages);
}

INSTANTIATE_TEST_SUITE_P(Commands, ChangedSinceListed, ::testing::ValuesIn(list_commands),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A window that runs a step once, when the busy pointer is next set: the
// game loader sets it after the click checked the list and before it reads.
struct StepAtBusyWindow : chess::HeadlessWindow {
    std::function<void()> step;
    void set_busy_pointer(bool busy) override {
        if (busy && step) std::exchange(step, nullptr)();
        chess::HeadlessWindow::set_busy_pointer(busy);
    }
};

TEST(ChangedSinceListed, ABaseReplacedBetweenTheClicksCheckAndItsReadShowsNoOtherGame) {
    WriteHarness h;
    h.write_and_open(numbered_records(5));
    auto others = numbered_records(6);
    others.erase(others.begin());
    StepAtBusyWindow loader_window;
    loader_window.step = [&] { write_database(h.base, others); };
    h.game->window = &loader_window;
    const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, 1, false);
    EXPECT_NE(click.action, ClickAction::loaded);
    EXPECT_TRUE(click.list_reloaded);
    EXPECT_EQ(h.game->header.hdr_white, "");
    ASSERT_EQ(h.window.messages.size(), 1U) << ::testing::PrintToString(h.window.messages);
    EXPECT_EQ(h.window.messages.front().rfind(list_out_of_date_message, 0), 0U) << h.window.messages.front();
    EXPECT_EQ(cell(h.db, 1, col_white), "White3");
}

// --- the base is free once written ----------------------------------------------------

// A window that notes, for each message, whether the base's writer lock file
// is there (held by a writer).
struct LockWatchingWindow : chess::HeadlessWindow {
    fs::path lock_file;
    std::vector<bool> locked_at_message;
    void message_box(std::string_view text, chess::MessageIcon icon) override {
        locked_at_message.push_back(fs::exists(lock_file));
        chess::HeadlessWindow::message_box(text, icon);
    }
};

TEST(DatabaseWrites, WhileTheClosingMessageWaitsTheBaseIsFreeForAnotherWriter) {
    korvane::testing::ScratchDir dir;
    const fs::path base = dir / "games";
    write_database(base, numbered_records(4));
    GameDatabase db;
    db.private_folder = dir / "private";
    fs::create_directories(db.private_folder);
    LockWatchingWindow window;
    window.lock_file = gf::pair_lock_path(base);
    pgn::HeadlessConversionServices progress;
    DatabaseWindow dw{window, progress};
    chess::GameOptions options;
    ASSERT_TRUE(open_database(db, dw, options, gf::cbf_path(base).string()).opened);
    window.messages.clear();
    window.locked_at_message.clear();
    window.yes_no_answers = {true};
    db.state.game_marks[1] = true;
    EXPECT_TRUE(delete_marked_games(db, dw, options));
    EXPECT_EQ(window.messages, (std::vector<std::string>{"3 games saved to " + base.string()}));
    EXPECT_EQ(window.locked_at_message, (std::vector<bool>{false}));
    EXPECT_FALSE(fs::exists(window.lock_file));
}

// --- a new target that another program makes meanwhile ----------------------------------

TEST(DatabaseWrites, SaveGameIntoANewBaseMadeMeanwhileAddsTheGameToIt) {
    WriteHarness h;
    const fs::path target = h.path("fresh");
    SaveGameDialogs dialogs;
    dialogs.choose_new_file = [&] { return std::optional<std::string>(target.string() + ".cbf"); };
    // While the header is edited, another program writes the base.
    dialogs.edit_header = [&] {
        write_database(target, numbered_records(2));
        return true;
    };
    EXPECT_TRUE(save_game(h.db, h.dw, h.options, *h.game, dialogs)) << ::testing::PrintToString(h.window.messages);
    gf::CbfCodecState codec;
    const auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, target));
    ASSERT_EQ(index.game_count, 3);
    EXPECT_EQ(std::get<gf::CbfRecord>(gf::read_cbf_record_file(codec, target, 2)).player, "White2-Black2");
}

class NewTargetMadeMeanwhile : public ::testing::TestWithParam<ListCommand> {};

TEST_P(NewTargetMadeMeanwhile, IsNotReplaced) {
    WriteHarness h;
    h.write_and_open(numbered_records(4));
    write_database(h.path("source"), numbered_records(3));
    const fs::path target = h.path("out");
    // Once the command has chosen its new target, another program writes it.
    h.db.on_long_operation = [&](bool running) {
        if (running && !fs::exists(gf::cbf_path(target))) write_database(target, numbered_records(2));
    };
    EXPECT_FALSE(GetParam().run(h));
    EXPECT_EQ(h.window.messages.back(), "File already exists:\r\n" + target.string());
    gf::CbfCodecState codec;
    EXPECT_EQ(std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, target)).game_count, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NewTargetMadeMeanwhile,
    ::testing::Values(ListCommand{"Export",
                                  [](WriteHarness& h) {
                                      return export_game_range(h.db, h.dw, h.options, h.path("out").string(),
                                                               nullptr, 0, 0)
                                          .written;
                                  }},
                      ListCommand{"Merge",
                                  [](WriteHarness& h) {
                                      return merge_databases(h.db, h.dw, h.options, h.path("source.cbf").string(),
                                                             h.path("out").string(), nullptr)
                                          .written;
                                  }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- names and paths longer than the system takes -------------------------------------

// A writing command on a base whose name has base_length characters (0: the
// base "games" in a folder whose path comes near the system's limit).
struct LongPathCase {
    std::string command;  // SaveGame, MergeAppend, Export, Delete, Clean
    int base_length;
    bool written;  // the name leaves room for the files written beside the base
};

std::string long_path_case_name(const LongPathCase& c) {
    return c.command + (c.base_length == 0 ? "DeepFolder" : "Name" + std::to_string(c.base_length));
}

// Every file under folder with its bytes.
std::map<std::string, std::vector<std::uint8_t>> folder_bytes(const fs::path& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string()] = bytes_of(entry.path());
    }
    return files;
}

// A folder under parent whose path is `length` characters long.
fs::path folder_of_length(const fs::path& parent, std::size_t length) {
    fs::path folder = parent;
    while (folder.native().size() + 1 < length) {
        const std::size_t room = length - folder.native().size() - 1;
        // Names of 200 characters, the last one of what is left.
        const std::size_t name = room > 210 ? 200 : room;
        folder /= std::string(name, 'd');
    }
    fs::create_directories(folder);
    return folder;
}

class LongPaths : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongPaths, GiveAMessageAndChangeNothing) {
    const LongPathCase& c = GetParam();
    WriteHarness h;
    // The folder holds only the base; its path and name are chosen so that
    // the base's files fit while the files beside them may not.
    fs::path folder = h.path("long");
    std::string name = std::string(static_cast<std::size_t>(c.base_length), 'g');
    if (c.base_length == 0) {
        // PATH_MAX counts the closing zero: folder/games.cbf fits, folder/games.cbi.pending does not.
        folder = folder_of_length(h.path("deep"), PATH_MAX - 14);
        name = "games";
    }
    fs::create_directories(folder);
    const fs::path base = folder / name;
    const bool base_exists = c.base_length <= 251;
    if (base_exists) {
        // Written under a short name, then moved: the writers refuse such a
        // base. One annotator, for the clean to take away.
        auto records = numbered_records(3);
        records[0].source += " [Annotator]";
        write_database(h.path("short"), records);
        fs::rename(h.path("short.cbf"), base.string() + ".cbf");
        fs::rename(h.path("short.cbi"), base.string() + ".cbi");
    }
    write_database(h.path("source"), numbered_records(2));
    const auto before = folder_bytes(folder);
    bool done = false;
    if (c.command == "SaveGame") {
        SaveGameDialogs dialogs;
        dialogs.choose_new_file = [&] { return std::optional<std::string>(base.string() + ".cbf"); };
        dialogs.edit_header = [] { return true; };
        done = save_game(h.db, h.dw, h.options, *h.game, dialogs);
    } else if (c.command == "MergeAppend") {
        done = merge_databases(h.db, h.dw, h.options, h.path("source.cbf").string(), base.string(),
                               h.answer(TargetAnswer::append))
                   .written;
    } else if (c.command == "Export") {
        h.open(gf::cbf_path(h.path("source")));
        done = export_game_range(h.db, h.dw, h.options, base.string(), h.answer(TargetAnswer::append), 0, 0).written;
    } else {
        h.open(gf::cbf_path(base));
        h.window.yes_no_answers = {true};
        done = c.command == "Delete" ? delete_game(h.db, h.dw, h.options, 2)
                                     : clean_database(h.db, h.dw, h.options, true, true);
    }
    if (c.written) {
        EXPECT_TRUE(done) << ::testing::PrintToString(h.window.messages);
        EXPECT_TRUE(folder_bytes(folder) != before);
        return;
    }
    EXPECT_FALSE(done);
    ASSERT_FALSE(h.window.messages.empty());
    const std::string& message = h.window.messages.front();
    EXPECT_EQ(message.rfind("Cannot write file:\r\n" + base.string() + ".cb", 0), 0U) << message;
    EXPECT_TRUE(message.ends_with("\r\nFile name too long")) << message;
    EXPECT_TRUE(folder_bytes(folder) == before);
}

std::vector<LongPathCase> long_path_cases() {
    std::vector<LongPathCase> cases;
    for (const char* command : {"SaveGame", "MergeAppend", "Export", "Delete", "Clean"}) {
        const bool rewrites_open_base = std::string(command) == "Delete" || std::string(command) == "Clean";
        // 243: with ".cbi.pending" the longest name is 255 characters.
        for (const int length : {200, 243, 244, 247, 251, 252, 255}) {
            if (rewrites_open_base && length > 251) continue;  // such a base cannot be opened
            cases.push_back({command, length, length <= 243});
        }
        cases.push_back({command, 0, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, LongPaths, ::testing::ValuesIn(long_path_cases()),
                         [](const auto& param_info) { return long_path_case_name(param_info.param); });


// --- a source record that does not decode --------------------------------------------

// Morphy's games above; in the source written below the second one's
// record is longer than the bytes its index gives it.
// How game 2 of the source is damaged. Either way the index is sound and
// the record does not decode.
enum class SourceDamage {
    cut,     // only the start of its record: header, names and moves whole, the comment cut short;
             // a header or position search still reads it
    zeroed,  // its 14 header bytes zeroed, every other byte kept: nothing of it can be read
};

void PrintTo(SourceDamage damage, std::ostream* out) {
    *out << (damage == SourceDamage::zeroed ? "zeroed header" : "cut record");
}

// A source of those games whose game 2 is damaged as given.
void write_source_with_undecodable_game(const fs::path& base, SourceDamage damage = SourceDamage::cut) {
    const fs::path folder = base.string() + "_import";
    fs::create_directories(folder);
    korvane::testing::write_file(folder / "games.pgn", morphy_games);
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ImportRequest request;
    request.pgn_file = folder / "games.pgn";
    request.private_folder = folder;
    ASSERT_EQ(pgn::convert_pgn(request, window, progress).games_written, 3);
    gf::CbfCodecState codec;
    gf::CbfRecordReader imported;
    ASSERT_FALSE(imported.open(codec, pgn::import_scratch_path(folder)).has_value());
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets(1, 0);
    for (std::int64_t game = 1; game <= 3; ++game) {
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        auto stored = imported.stored(game);
        ASSERT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(stored));
        auto bytes = std::get<std::span<const std::uint8_t>>(stored);
        const std::size_t start = data.size();
        if (game == 2 && damage == SourceDamage::cut) bytes = bytes.first(bytes.size() - 2);
        data.insert(data.end(), bytes.begin(), bytes.end());
        if (game == 2 && damage == SourceDamage::zeroed)
            std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(start), gf::cbf_header_size, 0);
        if (game == 2) {
            const auto damaged = std::span<const std::uint8_t>(data).subspan(start);
            ASSERT_TRUE(std::holds_alternative<std::string>(gf::decode_record(codec, damaged)));
        }
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    imported.close();
    fs::remove_all(folder);
    ASSERT_FALSE(gf::write_cbf_pair(base, data, gf::encode_cbi_index(codec, offsets)).has_value());
}

// What a command does with a source game whose record does not decode.
enum class OnUndecodable {
    refuses,     // "Damaged game record:" for game 2, nothing written
    leaves_out,  // games 1 and 3 written, game 2 named among the bad games
    no_match,    // game 2 was the only match: its error, the no-match text, nothing written
};

struct UndecodableCopy {
    const char* name;
    bool target_exists;
    std::function<bool(WriteHarness&, const fs::path& source, const fs::path& target)> run;
    OnUndecodable outcome = OnUndecodable::refuses;
    const char* no_match_text = no_matches_message;  // the start of the command's no-match text
    // The outcome when game 2's header is zeroed, where it differs: a
    // command that cannot read the game at all leaves it out where one that
    // reads its head goes on with it.
    std::optional<OnUndecodable> zeroed_outcome = std::nullopt;
    // The command reads the source from the archive source.zip beside it:
    // messages name the archive and its member, not the copy unpacked.
    bool from_archive = false;
};

void PrintTo(const UndecodableCopy& c, std::ostream* out) { *out << c.name; }

class UndecodableSourceRecord
    : public ::testing::TestWithParam<std::tuple<UndecodableCopy, SourceDamage>> {};

TEST_P(UndecodableSourceRecord, LeavesNothingDamagedInTheTargetAndCountsWhatItWrote) {
    const UndecodableCopy& c = std::get<0>(GetParam());
    const SourceDamage damage = std::get<1>(GetParam());
    const OnUndecodable outcome =
        damage == SourceDamage::zeroed ? c.zeroed_outcome.value_or(c.outcome) : c.outcome;
    WriteHarness h;
    const fs::path source = h.path("source");
    const fs::path target = h.path("target");
    write_source_with_undecodable_game(source, damage);
    const std::int64_t old_games = c.target_exists ? 2 : 0;
    if (c.target_exists) write_database(target, numbered_records(2));
    const auto data = bytes_of(gf::cbf_path(target));
    const auto index = bytes_of(gf::cbi_path(target));
    const bool written = c.run(h, source, target);
    const std::vector<std::string>& messages = h.window.messages;
    const auto shown = [&](const std::string& start) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.rfind(start, 0) == 0; });
    };
    const std::string bad_game = std::string(pgn::error_in_game_message) + "2";
    // The lines of all messages that name game 2 as a bad game: it is named once.
    const auto bad_game_lines = [&] {
        int lines = 0;
        for (const std::string& message : messages) {
            std::size_t from = 0;
            for (;;) {
                const std::size_t end = message.find("\r\n", from);
                if (message.substr(from, end - from) == bad_game) ++lines;
                if (end == std::string::npos) break;
                from = end + 2;
            }
        }
        return lines;
    };
    if (outcome == OnUndecodable::leaves_out) {
        // Game 2 is left out and named once; every game written decodes, and
        // the one count said is the number written.
        EXPECT_TRUE(written);
        EXPECT_EQ(bad_game_lines(), 1) << ::testing::PrintToString(messages);
        gf::CbfCodecState codec;
        gf::CbfRecordReader written_pair;
        ASSERT_FALSE(written_pair.open(codec, target).has_value());
        for (std::int64_t game = 1; game <= written_pair.game_count(); ++game) {
            const auto decoded = written_pair.read(codec, game);
            EXPECT_TRUE(std::holds_alternative<gf::CbfRecord>(decoded))
                << "game " << game << ": " << std::get<std::string>(decoded);
        }
        const std::int64_t added = written_pair.game_count() - old_games;
        EXPECT_EQ(added, 2);
        const std::string count = games_written_message(added, c.target_exists, target.string());
        for (const std::string& message : messages) {
            if (message.find(" games ") != std::string::npos) {
                EXPECT_EQ(message, count);
            }
        }
        EXPECT_TRUE(shown(count)) << ::testing::PrintToString(messages);
        return;
    }
    EXPECT_FALSE(written);
    if (outcome == OnUndecodable::refuses) {
        const std::string file = c.from_archive
                                     ? archive_member_name(h.path("source.zip").string(), gf::cbf_path(source))
                                     : gf::cbf_path(source).string();
        EXPECT_TRUE(shown("Damaged game record:\r\n" + file + "\r\ngame 2: ")) << ::testing::PrintToString(messages);
    } else {
        EXPECT_EQ(bad_game_lines(), 1) << ::testing::PrintToString(messages);
        EXPECT_TRUE(shown(c.no_match_text)) << ::testing::PrintToString(messages);
    }
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find(" games "), std::string::npos) << message;  // no count of games written
    }
    EXPECT_EQ(fs::exists(gf::cbf_path(target)), c.target_exists);
    EXPECT_EQ(bytes_of(gf::cbf_path(target)), data);
    EXPECT_EQ(bytes_of(gf::cbi_path(target)), index);
    for (const char* leftover : {".cbf.new", ".cbi.new", ".cbi.pending", ".cbi.lock"}) {
        EXPECT_FALSE(fs::exists(target.string() + leftover)) << leftover;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UndecodableSourceRecord,
    ::testing::Combine(::testing::Values(
        UndecodableCopy{"MergeAppend", true,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            return merge_databases(h.db, h.dw, h.options, gf::cbf_path(source).string(),
                                                   target.string(), h.answer(TargetAnswer::append))
                                .written;
                        }},
        UndecodableCopy{"MergeFromArchive", true,
                        [](WriteHarness& h, const fs::path&, const fs::path& target) {
                            korvane::testing::run_in(h.path(""), "zip -q source.zip source.cbf source.cbi");
                            return merge_databases(h.db, h.dw, h.options, h.path("source.zip").string(),
                                                   target.string(), h.answer(TargetAnswer::append))
                                .written;
                        },
                        OnUndecodable::refuses, no_matches_message, std::nullopt, true},
        UndecodableCopy{"MergeOverwrite", true,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            return merge_databases(h.db, h.dw, h.options, gf::cbf_path(source).string(),
                                                   target.string(), h.answer(TargetAnswer::overwrite))
                                .written;
                        }},
        UndecodableCopy{"ExportAppend", true,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            h.open(gf::cbf_path(source));
                            return export_game_range(h.db, h.dw, h.options, target.string(),
                                                     h.answer(TargetAnswer::append), 0, 0)
                                .written;
                        }},
        UndecodableCopy{"SaveDatabaseAs", false,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            h.open(gf::cbf_path(source));
                            return save_database_as(h.db, h.dw, h.options, gf::cbf_path(target).string());
                        }},
        UndecodableCopy{"LoadGamesOfABookLine", true,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            return book_line_games_for(h, source, target);
                        },
                        // A zeroed game is not marked: the games marked are written.
                        OnUndecodable::refuses, no_matches_message, OnUndecodable::leaves_out},
        UndecodableCopy{"HeaderSearchAppend", true,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            return header_search_for(h, source, target, "Morphy");
                        },
                        OnUndecodable::leaves_out},
        UndecodableCopy{"HeaderSearchOnlyThatGame", false,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            return header_search_for(h, source, target, "Anderssen");
                        },
                        OnUndecodable::no_match},
        UndecodableCopy{"PositionSearch", false,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            return position_search_for(h, source, target, search::PositionSearchKind::position,
                                                       "e4 e5 Nf3");
                        },
                        OnUndecodable::leaves_out},
        UndecodableCopy{"PositionSearchOnlyThatGame", true,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            return position_search_for(h, source, target, search::PositionSearchKind::position,
                                                       "e4 e5 Nf3 Nc6");
                        },
                        OnUndecodable::no_match, "No matches found"},
        UndecodableCopy{"PawnStructureSearch", false,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            return position_search_for(h, source, target,
                                                       search::PositionSearchKind::pawn_structure, "e4 e5");
                        },
                        OnUndecodable::leaves_out},
        UndecodableCopy{"ClassifiedCopy", false,
                        [](WriteHarness& h, const fs::path& source, const fs::path& target) {
                            h.open(gf::cbf_path(source));
                            return search::run_classify_files(h.db, h.dw, h.options, DATA_DIR "/books/ECOMast",
                                                              gf::cbf_path(source).string(), target.string(),
                                                              h.answer(TargetAnswer::overwrite), {})
                                .written;
                        },
                        OnUndecodable::leaves_out}),
                       ::testing::Values(SourceDamage::cut, SourceDamage::zeroed)),
    [](const auto& param_info) {
        const bool zeroed = std::get<1>(param_info.param) == SourceDamage::zeroed;
        return std::string(std::get<0>(param_info.param).name) + (zeroed ? "ZeroedHeader" : "");
    });

// Delete game, delete marked and clean rewrite the base into itself: a
// damaged record of the base's own (not one deleted) stays as it was and is
// reported by the number it has after the command; nothing new is damaged.
struct OwnDamage {
    const char* name;
    std::function<bool(WriteHarness&)> run;
    std::vector<std::int64_t> order;  // the games of the base (game 2 does not decode) as the command leaves them
    std::int64_t reported;            // the damaged game's number after the command
};

class OwnUndecodableRecord : public ::testing::TestWithParam<OwnDamage> {};

TEST_P(OwnUndecodableRecord, StaysAsItWasAndIsReported) {
    const OwnDamage& c = GetParam();
    WriteHarness h;
    write_source_with_undecodable_game(h.base);
    h.open(gf::cbf_path(h.base));
    const auto data = bytes_of(gf::cbf_path(h.base));
    gf::CbfCodecState codec;
    const auto offsets = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.base)).offsets;
    h.window.yes_no_answers = {true};
    EXPECT_TRUE(c.run(h));
    EXPECT_EQ(h.db.state.game_count, static_cast<std::int64_t>(c.order.size()));
    // Every record is kept as stored, in the order the command leaves.
    std::vector<std::uint8_t> kept;
    for (const std::int64_t g : c.order) {
        kept.insert(kept.end(), data.begin() + offsets[static_cast<std::size_t>(g)],
                    data.begin() + offsets[static_cast<std::size_t>(g + 1)]);
    }
    EXPECT_EQ(bytes_of(gf::cbf_path(h.base)), kept);
    const std::string report = pgn::error_in_game_message + std::to_string(c.reported);
    EXPECT_EQ(std::count_if(h.window.messages.begin(), h.window.messages.end(),
                            [](const std::string& m) { return m.starts_with(pgn::error_in_game_message); }),
              1)
        << ::testing::PrintToString(h.window.messages);
    EXPECT_NE(std::find(h.window.messages.begin(), h.window.messages.end(), report), h.window.messages.end())
        << ::testing::PrintToString(h.window.messages);
}

// Deletes the game with the given number, by its row or by its mark.
std::function<bool(WriteHarness&)> delete_one(std::int64_t game, bool marked) {
    return [game, marked](WriteHarness& h) {
        if (!marked) return delete_game(h.db, h.dw, h.options, game);
        h.db.state.game_marks[static_cast<std::size_t>(game - 1)] = true;
        return delete_marked_games(h.db, h.dw, h.options);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OwnUndecodableRecord,
    ::testing::Values(OwnDamage{"DeleteGame", delete_one(3, false), {1, 2}, 2},
                      OwnDamage{"DeleteMarked", delete_one(3, true), {1, 2}, 2},
                      OwnDamage{"DeleteGameBefore", delete_one(1, false), {2, 3}, 1},
                      OwnDamage{"DeleteMarkedBefore", delete_one(1, true), {2, 3}, 1},
                      // Clean writes the games in the order of the list: game 3 first.
                      OwnDamage{"CleanAfterASort",
                                [](WriteHarness& h) {
                                    // The marked game comes first.
                                    h.db.state.game_marks[1] = true;
                                    if (!sort_games_by_clipboard(h.db, h.dw, h.options)) return false;
                                    EXPECT_EQ(std::vector<std::int64_t>(h.db.state.list_columns.begin(),
                                                                        h.db.state.list_columns.end()),
                                              (std::vector<std::int64_t>{2, 3, 1}));
                                    return clean_database(h.db, h.dw, h.options, true, true);
                                },
                                {2, 3, 1},
                                1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace korvane::database
