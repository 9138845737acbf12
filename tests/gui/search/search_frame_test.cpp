// The search-and-export frame with test functions of the test's own: file
// choice ("$", archives, the target left out), the target written by the
// pair writers (new, appended, kept when nothing matched or when killed),
// stop, cancel, a command's own write and no-match text.
#include "search/search_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "case_names.h"
#include "database/list_columns.h"
#include "database/list_pages.h"
#include "database_fixture.h"
#include "database/merge_databases.h"
#include "database/open_database.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_pair_writer.h"
#include "gamefiles/writer_lock.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/file_replacing.h"
#include "made_up_user.h"
#include "search/header_search.h"
#include "search/position_commands.h"
#include "search_fixture.h"

namespace korvane::search {
namespace {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;
using database::TargetAnswer;
using database::TargetDialog;
using database::TargetQuestion;
using database::TargetReply;
using database::testing::Harness;
using database::testing::make_record;
using database::testing::RecordFields;
using database::testing::write_database;

using Bytes = std::vector<std::uint8_t>;

// Records "<prefix><k>-Black" whose stored form differs from game to game.
std::vector<gf::CbfRecord> named_records(const std::string& prefix, int n) {
    std::vector<gf::CbfRecord> records;
    for (int k = 1; k <= n; ++k) {
        RecordFields fields;
        fields.player = prefix + std::to_string(k) + "-Black";
        fields.source = "Event " + std::to_string(k);
        fields.eco = k % 500 + 1;
        fields.move_bytes.assign(static_cast<std::size_t>(k % 7 + 1), static_cast<std::uint8_t>(k));
        records.push_back(make_record(fields));
    }
    return records;
}

// The stored bytes of every game of a pair, in order; empty when it does not open.
std::vector<Bytes> stored_games(const fs::path& base) {
    gf::CbfCodecState codec;
    auto index = gf::read_cbi_index_file(codec, base);
    if (!std::holds_alternative<gf::CbiIndex>(index)) return {};
    gf::CbfRecordReader reader;
    if (reader.open(codec, base)) return {};
    std::vector<Bytes> games;
    for (std::int64_t g = 1; g <= reader.game_count(); ++g) {
        auto stored = reader.stored(g);
        if (!std::holds_alternative<std::span<const std::uint8_t>>(stored)) return {};
        const auto bytes = std::get<std::span<const std::uint8_t>>(stored);
        games.emplace_back(bytes.begin(), bytes.end());
    }
    return games;
}

// The player string of a stored record.
std::string player_of(const Bytes& stored) {
    gf::CbfCodecState codec;
    auto record = gf::decode_record(codec, stored);
    return std::holds_alternative<gf::CbfRecord>(record) ? std::get<gf::CbfRecord>(record).player : "?";
}

struct FrameHarness : Harness {
    std::string target = path("export").string();
    std::vector<TargetQuestion> questions;
    // Every call of the test function: file base name and game number.
    std::vector<std::pair<std::string, std::int64_t>> tested;

    TargetDialog answer(TargetAnswer a) {
        return [this, a](const TargetQuestion& q) {
            questions.push_back(q);
            return TargetReply{a, {}};
        };
    }
    // A command whose test passes the games `pass` says.
    SearchCommand command(std::function<bool(const SearchGame&)> pass) {
        SearchCommand c;
        c.test = [this, pass](SearchGame& game) {
            tested.emplace_back(fs::path(game.base).filename().string(), game.number);
            return pass(game) ? GameVerdict::match : GameVerdict::no_match;
        };
        return c;
    }
    SearchOutcome run(const std::string& chosen, const SearchCommand& c,
                      TargetAnswer a = TargetAnswer::overwrite) {
        return run_search(db, dw, options, chosen, target, answer(a), c);
    }
};

bool every_game(const SearchGame&) { return true; }
bool even_game(const SearchGame& g) { return g.number % 2 == 0; }

TEST(SearchFrame, MatchesAreCopiedByteForByteIntoANewTargetThatOpens) {
    FrameHarness h;
    const auto records = named_records("W", 9);
    write_database(h.path("club"), records);
    const auto source = stored_games(h.path("club"));
    const SearchOutcome outcome = h.run(h.path("club.cbf").string(), h.command(even_game));
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.matches, 4);
    EXPECT_TRUE(h.questions.empty());  // no target yet: nothing to ask
    const auto copied = stored_games(h.target);
    ASSERT_EQ(copied.size(), 4u);
    for (std::size_t k = 0; k < copied.size(); ++k) EXPECT_EQ(copied[k], source[2 * k + 1]);
    EXPECT_EQ(h.db.state.database_name, h.target);
    EXPECT_EQ(h.db.state.database_type, "cbf");
    EXPECT_EQ(h.db.state.game_count, 4);
    ASSERT_FALSE(h.window.messages.empty());
    EXPECT_EQ(h.window.messages.back(), "4 games saved to " + h.target);
    // Only "Stop search" lives meanwhile: the run is one long operation.
    EXPECT_EQ(h.long_operation_changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(h.window.status_panel(10), "");
}

// The panels while games are tested: by default panel 2 holds the file's
// games and panel 9 the matches every 10; a command may count every match
// in another panel and leave panel 2 alone (the position searches).
TEST(SearchFrame, StatusPanelsCountTheMatchesWhereTheCommandSays) {
    struct Seen {
        std::string games, every_ten, each_match;
        int game_writes = 0;
    };
    const auto run = [](bool position_like) {
        FrameHarness h;
        write_database(h.path("club"), named_records("W", 25));
        std::vector<Seen> seen;
        SearchCommand c = h.command(every_game);
        const auto pass = c.test;
        c.test = [&](SearchGame& game) {
            seen.push_back({h.window.status_panel(2), h.window.status_panel(9), h.window.status_panel(10),
                            h.window.status_writes(2)});
            return pass(game);
        };
        if (position_like) {
            c.activity = "";
            c.match_count_panel = database::activity_panel;
            c.match_count_step = 1;
            c.show_game_count = false;
        }
        EXPECT_EQ(h.run(h.path("club.cbf").string(), c).matches, 25);
        return seen;
    };
    const std::vector<Seen> standard = run(false);
    ASSERT_EQ(standard.size(), 25u);
    EXPECT_EQ(standard[0].games, "25 games");
    EXPECT_EQ(standard[10].every_ten, "10");
    EXPECT_EQ(standard[24].every_ten, "20");
    const std::vector<Seen> position = run(true);
    ASSERT_EQ(position.size(), 25u);
    for (std::size_t k = 1; k < position.size(); ++k) {
        EXPECT_EQ(position[k].each_match, std::to_string(k));
        EXPECT_EQ(position[k].game_writes, 0);
        EXPECT_EQ(position[k].every_ten, "");
    }
}

// Panel 9 ends on the run's final count, which its every tenth match may not
// have reached, and shows no count of a run before: 3,907 matches read 3907,
// not 3900.
struct FinalCountCase {
    const char* name;
    int games;
    int every;            // games 1, 1 + every, 1 + 2 * every ... match; 0: none
    const char* shown;    // panel 9 after the run
};

class SearchFrameFinalCount : public ::testing::TestWithParam<FinalCountCase> {};

TEST_P(SearchFrameFinalCount, PanelNineShowsTheFinalNumber) {
    const FinalCountCase& c = GetParam();
    FrameHarness h;
    write_database(h.path("club"), named_records("W", c.games));
    h.window.set_status_panel(9, "3900");  // left by the run before
    const int every = c.every;
    const SearchOutcome outcome =
        h.run(h.path("club.cbf").string(),
              h.command([every](const SearchGame& g) { return every > 0 && (g.number - 1) % every == 0; }));
    EXPECT_EQ(h.window.status_panel(9), c.shown);
    if (outcome.matches > 0) {
        EXPECT_EQ(std::to_string(outcome.matches), c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(SearchFrame, SearchFrameFinalCount,
                         ::testing::Values(FinalCountCase{"PastATen", 37, 1, "37"},
                                           FinalCountCase{"BelowTen", 17, 3, "6"},
                                           FinalCountCase{"ATen", 20, 1, "20"},
                                           FinalCountCase{"NoMatch", 12, 0, ""}),
                         korvane::testing::NamedCase{});

TEST(SearchFrame, AllFilesNameSearchesTheFolderInNameOrderWithoutTheTarget) {
    FrameHarness h;
    fs::create_directories(h.path("games"));
    write_database(h.path("games/b"), named_records("B", 2));
    write_database(h.path("games/a"), named_records("A", 3));
    write_database(h.path("games/C"), named_records("C", 1));  // upper-case name, sorted by bytes
    write_database(h.path("games/d"), named_records("D", 2));
    fs::rename(h.path("games/d.cbf"), h.path("games/d.CBF"));  // extensions in any case
    fs::rename(h.path("games/d.cbi"), h.path("games/d.CBI"));
    // The target in the same folder is skipped.
    h.target = h.path("games/export").string();
    write_database(h.target, named_records("X", 5));
    const SearchOutcome outcome = h.run(h.path("games/$.cbf").string(), h.command(every_game),
                                        TargetAnswer::append);
    ASSERT_TRUE(outcome.written);
    std::vector<std::string> order;
    for (const auto& [file, game] : h.tested) order.push_back(file + ":" + std::to_string(game));
    EXPECT_EQ(order, (std::vector<std::string>{"C:1", "a:1", "a:2", "a:3", "b:1", "b:2", "d:1", "d:2"}));
    const auto copied = stored_games(h.target);
    ASSERT_EQ(copied.size(), 13u);
    EXPECT_EQ(player_of(copied[5]), "C1-Black");
    EXPECT_EQ(player_of(copied[12]), "D2-Black");
    EXPECT_EQ(h.window.messages.back(), "8 games appended to " + h.target);
}

TEST(SearchFrame, AllFilesNameInAFolderWithoutFilesFindsNothing) {
    FrameHarness h;
    fs::create_directories(h.path("empty"));
    const SearchOutcome outcome = h.run(h.path("empty/$.cbf").string(), h.command(every_game));
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(h.window.messages, (std::vector<std::string>{"no matches found"}));
    EXPECT_FALSE(fs::exists(gf::cbf_path(h.target)));
}

TEST(SearchFrame, AppendingTwelveToFortyGivesFiftyTwo) {
    FrameHarness h;
    write_database(h.target, named_records("Old", 40));
    write_database(h.path("new"), named_records("New", 12));
    const auto old_games = stored_games(h.target);
    const auto new_games = stored_games(h.path("new"));
    const SearchOutcome outcome = h.run(h.path("new.cbf").string(), h.command(every_game), TargetAnswer::append);
    ASSERT_TRUE(outcome.written);
    ASSERT_EQ(h.questions.size(), 1u);
    const auto games = stored_games(h.target);
    ASSERT_EQ(games.size(), 52u);
    for (std::size_t k = 0; k < 40; ++k) EXPECT_EQ(games[k], old_games[k]);
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(games[40 + k], new_games[k]);
    // Word 0 of the index is the game count plus one.
    const std::string index = korvane::testing::read_file(gf::cbi_path(h.target));
    ASSERT_GE(index.size(), 4u);
    gf::CbfCodecState codec;
    auto checked = gf::decode_cbi_index(
        codec, std::span(reinterpret_cast<const std::uint8_t*>(index.data()), index.size()),
        static_cast<std::int64_t>(fs::file_size(gf::cbf_path(h.target))));
    ASSERT_TRUE(std::holds_alternative<gf::CbiIndex>(checked));
    EXPECT_EQ(std::get<gf::CbiIndex>(checked).game_count, 52);
    EXPECT_EQ(index.size(), 4u * 54u);
    EXPECT_EQ(h.window.messages.back(), "12 games appended to " + h.target);
    EXPECT_EQ(h.db.state.game_count, 52);
}

TEST(SearchFrame, StopInTheSecondFileKeepsWhatWasFound) {
    FrameHarness h;
    fs::create_directories(h.path("games"));
    write_database(h.path("games/f1"), named_records("A", 10));
    write_database(h.path("games/f2"), named_records("B", 10));
    write_database(h.path("games/f3"), named_records("C", 10));
    SearchCommand c = h.command(every_game);
    const auto inner = c.test;
    c.test = [&](SearchGame& game) {
        // "Stop search" chosen while game 5 of the second file is tested.
        if (fs::path(game.base).filename() == "f2" && game.number == 5) h.progress.stop_request = true;
        return inner(game);
    };
    const SearchOutcome outcome = h.run(h.path("games/$.cbf").string(), c);
    EXPECT_TRUE(outcome.stopped);
    ASSERT_TRUE(outcome.written);
    EXPECT_EQ(outcome.matches, 15);
    EXPECT_EQ(h.tested.size(), 15u);
    const auto games = stored_games(h.target);
    ASSERT_EQ(games.size(), 15u);
    EXPECT_EQ(player_of(games[14]), "B5-Black");
    EXPECT_EQ(h.window.messages.back(), "15 games saved to " + h.target);
    EXPECT_FALSE(h.progress.stop_request);  // the stop was taken
    EXPECT_EQ(h.db.state.database_name, h.target);
}

TEST(SearchFrame, ArchiveHoldingTheBaseUnderAShorterNameIsSearched) {
    FrameHarness h;
    fs::create_directories(h.path("src"));
    write_database(h.path("src/club"), named_records("Z", 6));
    korvane::testing::run_in(h.path("src"), "zip -q ../club1.zip club.cbf club.cbi");
    const auto source = stored_games(h.path("src/club"));
    const SearchOutcome outcome = h.run(h.path("club1.zip").string(), h.command(even_game));
    ASSERT_TRUE(outcome.written);
    const auto games = stored_games(h.target);
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0], source[1]);
    EXPECT_EQ(games[2], source[5]);
    // The unpacked copy is gone afterwards; temp/ keeps no folder of this run.
    const fs::path temp = h.db.private_folder / database::archive_folder_name;
    for (const auto& entry : fs::directory_iterator(temp)) ADD_FAILURE() << entry.path();
}

TEST(SearchFrame, ArchiveWithoutACbfEndsTheRun) {
    FrameHarness h;
    fs::create_directories(h.path("src"));
    korvane::testing::write_file(h.path("src/club.pgn"), "[Event \"x\"]\n\n1. e4 *\n\n");
    korvane::testing::run_in(h.path("src"), "zip -q ../club.zip club.pgn");
    const SearchOutcome outcome = h.run(h.path("club.zip").string(), h.command(every_game));
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(h.tested.empty());
    ASSERT_EQ(h.window.messages.size(), 2u);
    EXPECT_EQ(h.window.messages[0].rfind(database::archive_without_database_message, 0), 0u);
    EXPECT_EQ(h.window.messages[1], "no matches found");
}

TEST(SearchFrame, NoMatchesLeaveTheOldTargetAfterOverwriteAndAppend) {
    for (const TargetAnswer a : {TargetAnswer::overwrite, TargetAnswer::append}) {
        FrameHarness h;
        write_database(h.target, named_records("Old", 7));
        write_database(h.path("club"), named_records("W", 5));
        const std::string cbf_before = korvane::testing::read_file(gf::cbf_path(h.target));
        const std::string cbi_before = korvane::testing::read_file(gf::cbi_path(h.target));
        const SearchOutcome outcome = h.run(h.path("club.cbf").string(), h.command([](const SearchGame&) {
            return false;
        }), a);
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(h.tested.size(), 5u);
        EXPECT_EQ(korvane::testing::read_file(gf::cbf_path(h.target)), cbf_before);
        EXPECT_EQ(korvane::testing::read_file(gf::cbi_path(h.target)), cbi_before);
        EXPECT_EQ(h.window.messages, (std::vector<std::string>{"no matches found"}));
        EXPECT_TRUE(h.db.state.database_name.empty());  // nothing was opened
    }
}

TEST(SearchFrame, CancelledQuestionOrTestLeavesEverything) {
    FrameHarness h;
    write_database(h.target, named_records("Old", 3));
    write_database(h.path("club"), named_records("W", 5));
    const std::string before = korvane::testing::read_file(gf::cbf_path(h.target));
    SearchOutcome outcome = h.run(h.path("club.cbf").string(), h.command(every_game), TargetAnswer::cancelled);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(h.tested.empty());
    // A test that cancels after two matches: the target stays, nothing is said.
    SearchCommand c;
    c.test = [](SearchGame& game) { return game.number < 3 ? GameVerdict::match : GameVerdict::cancel; };
    outcome = h.run(h.path("club.cbf").string(), c, TargetAnswer::append);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(korvane::testing::read_file(gf::cbf_path(h.target)), before);
    EXPECT_EQ(stored_games(h.target).size(), 3u);
    EXPECT_TRUE(h.window.messages.empty());
}

TEST(SearchFrame, TheTargetItselfIsRefused) {
    FrameHarness h;
    write_database(h.target, named_records("Old", 3));
    const std::string before = korvane::testing::read_file(gf::cbf_path(h.target));
    const SearchOutcome outcome = h.run(h.target + ".CBF", h.command(every_game), TargetAnswer::append);
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(h.tested.empty());
    ASSERT_EQ(h.window.messages.size(), 1u);
    EXPECT_EQ(h.window.messages[0].rfind(target_is_source_message, 0), 0u);
    EXPECT_EQ(korvane::testing::read_file(gf::cbf_path(h.target)), before);
}

TEST(SearchFrame, EmptyAndDamagedIndexesAreSkippedAndErrorsReportedOnce) {
    FrameHarness h;
    fs::create_directories(h.path("games"));
    write_database(h.path("games/a"), named_records("A", 2));
    write_database(h.path("games/b"), {});  // no games: skipped
    write_database(h.path("games/c"), named_records("C", 3));
    korvane::testing::write_file(h.path("games/c.cbi"), std::string("\x00\x00\x00\x05\x00\x00\x00\x02", 8));  // damaged
    write_database(h.path("games/d"), named_records("D", 3));
    SearchCommand c = h.command(every_game);
    const auto inner = c.test;
    c.test = [&](SearchGame& game) {
        inner(game);
        return game.number == 2 ? GameVerdict::error : GameVerdict::match;
    };
    const SearchOutcome outcome = h.run(h.path("games/$.cbf").string(), c);
    ASSERT_TRUE(outcome.written);
    EXPECT_EQ(outcome.matches, 3);  // a:1, d:1, d:3
    ASSERT_EQ(h.window.messages.size(), 3u);
    EXPECT_EQ(h.window.messages[0].rfind("Damaged index:", 0), 0u);
    // A run over several files names the file of each bad game.
    EXPECT_EQ(h.window.messages[1], h.path("games/a.cbf").string() + "\r\nerror in game: 2\r\n" +
                                        h.path("games/d.cbf").string() + "\r\nerror in game: 2");
    EXPECT_EQ(h.window.messages[2], "3 games saved to " + h.target);
}

// How the bad records of a file are stored: each one's index is sound and
// its record does not decode.
enum class RecordDamage {
    cut,     // its last two bytes left out
    zeroed,  // its 14 header bytes zeroed, every other byte kept
};

// Writes the records as the pair at base; the games numbered in `damaged`
// are stored damaged as given.
void write_with_damaged_games(const fs::path& base, const std::vector<gf::CbfRecord>& records,
                              const std::set<std::int64_t>& damaged, RecordDamage damage) {
    gf::CbfCodecState codec;
    Bytes data;
    std::vector<std::int64_t> offsets(1, 0);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto game = static_cast<std::int64_t>(k + 1);
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        Bytes stored = gf::encode_record(codec, records[k]);
        if (damaged.count(game) != 0) {
            if (damage == RecordDamage::cut) stored.resize(stored.size() - 2);
            if (damage == RecordDamage::zeroed) std::fill_n(stored.begin(), gf::cbf_header_size, 0);
            ASSERT_TRUE(std::holds_alternative<std::string>(gf::decode_record(codec, stored))) << game;
        }
        data.insert(data.end(), stored.begin(), stored.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    ASSERT_FALSE(gf::write_cbf_pair(base, data, gf::encode_cbi_index(codec, offsets)).has_value());
}

// "$" over three files, each with bad games: a:2 and c:4, c:5 are bad by
// the command's own test (the classification: too long for the game model),
// b:2 and c:2, c:3 are matching records that do not decode. Each report
// names each file once, on a line before its games, and every game under
// its own file. The classification names the games it cannot classify in a
// report of its own, after the count of the games written.
struct BadGamesOfFilesCase {
    const char* name;
    bool classify;  // the classification of files, else a command that matches every good game
    RecordDamage damage;
};

class SearchFrameBadGamesOfFiles : public ::testing::TestWithParam<BadGamesOfFilesCase> {};

TEST_P(SearchFrameBadGamesOfFiles, AreNamedUnderTheirOwnFileOnce) {
    const BadGamesOfFilesCase& c = GetParam();
    FrameHarness h;
    fs::create_directories(h.path("games"));
    // The games the command's own test finds bad: for the classification,
    // move streams longer than the game model holds.
    const std::set<std::pair<std::string, std::int64_t>> own_bad{{"a", 2}, {"c", 4}, {"c", 5}};
    const auto records_of = [&](const std::string& file, int n) {
        auto records = named_records(file, n);
        for (const auto& [bad_file, game] : own_bad) {
            if (bad_file == file && c.classify)
                records[static_cast<std::size_t>(game - 1)].move_bytes.assign(chess::stream_size + 1, 1);
        }
        return records;
    };
    write_with_damaged_games(h.path("games/a"), records_of("a", 3), {}, c.damage);
    write_with_damaged_games(h.path("games/b"), records_of("b", 3), {2}, c.damage);
    write_with_damaged_games(h.path("games/c"), records_of("c", 5), {2, 3}, c.damage);
    ASSERT_FALSE(HasFatalFailure());
    const auto file = [&](const char* name) { return h.path(std::string("games/") + name + ".cbf").string() + "\r\n"; };
    const auto games = [](std::initializer_list<int> numbers) {
        std::string lines;
        for (const int n : numbers) lines += (lines.empty() ? "" : "\r\n") + std::string("error in game: ") + std::to_string(n);
        return lines;
    };
    const std::string chosen = h.path("games/$.cbf").string();
    std::vector<std::string> said;
    if (c.classify) {
        const SearchOutcome outcome =
            run_classify_files(h.db, h.dw, h.options, DATA_DIR "/books/ECOMast", chosen, h.target,
                               h.answer(TargetAnswer::overwrite), [] { return EcoAnswer::never_overwrite; });
        EXPECT_TRUE(outcome.written);
        said = {file("b") + games({2}) + "\r\n" + file("c") + games({2, 3}), "8 games saved to " + h.target,
                file("a") + games({2}) + "\r\n" + file("c") + games({4, 5})};
    } else {
        SearchCommand command;
        command.test = [&](SearchGame& game) {
            const std::string name = fs::path(game.base).filename().string();
            return own_bad.count({name, game.number}) != 0 ? GameVerdict::error : GameVerdict::match;
        };
        EXPECT_TRUE(h.run(chosen, command).written);
        said = {file("a") + games({2}) + "\r\n" + file("b") + games({2}) + "\r\n" + file("c") + games({2, 3, 4, 5}),
                "5 games saved to " + h.target};
    }
    EXPECT_EQ(h.window.messages, said);
}

INSTANTIATE_TEST_SUITE_P(
    SearchFrame, SearchFrameBadGamesOfFiles,
    ::testing::Values(BadGamesOfFilesCase{"CutRecords", false, RecordDamage::cut},
                      BadGamesOfFilesCase{"ZeroedHeaders", false, RecordDamage::zeroed},
                      BadGamesOfFilesCase{"ClassifyCutRecords", true, RecordDamage::cut},
                      BadGamesOfFilesCase{"ClassifyZeroedHeaders", true, RecordDamage::zeroed}),
    korvane::testing::NamedCase{});

// "$" over archives: the report of bad games names each archive and its
// member, not the copy unpacked from it; a run over one archive names no file.
TEST(SearchFrame, BadGamesOfArchivesAreNamedByTheArchiveAndItsMember) {
    const auto named = [](const FrameHarness& h, const char* archive, const char* member) {
        return database::archive_member_name(h.path(archive).string(), member) + "\r\nerror in game: 2";
    };
    const struct {
        const char* chosen;
        std::function<std::string(const FrameHarness&)> report;
    } cases[] = {
        {"zips/$.zip",
         [&](const FrameHarness& h) { return named(h, "zips/a.zip", "a.cbf") + "\r\n" + named(h, "zips/b.zip", "b.cbf"); }},
        {"zips/a.zip", [](const FrameHarness&) { return std::string("error in game: 2"); }},
    };
    for (const auto& c : cases) {
        FrameHarness h;
        fs::create_directories(h.path("src"));
        fs::create_directories(h.path("zips"));
        write_database(h.path("src/a"), named_records("A", 3));
        write_database(h.path("src/b"), named_records("B", 3));
        korvane::testing::run_in(h.path("src"), "zip -q ../zips/a.zip a.cbf a.cbi && zip -q ../zips/b.zip b.cbf b.cbi");
        SearchCommand command;
        command.test = [](SearchGame& game) { return game.number == 2 ? GameVerdict::error : GameVerdict::match; };
        EXPECT_TRUE(h.run(h.path(c.chosen).string(), command).written) << c.chosen;
        ASSERT_EQ(h.window.messages.size(), 2u) << c.chosen << ::testing::PrintToString(h.window.messages);
        EXPECT_EQ(h.window.messages[0], c.report(h)) << c.chosen;
    }
}

TEST(SearchFrame, MissingFileEndsTheRunWithItsMessage) {
    FrameHarness h;
    const SearchOutcome outcome = h.run(h.path("nothere.cbf").string(), h.command(every_game));
    EXPECT_FALSE(outcome.written);
    ASSERT_EQ(h.window.messages.size(), 2u);
    EXPECT_EQ(h.window.messages[1], "no matches found");
}

// A base that a writer holds with its index pending for longer than a
// reader waits is not searched: the run ends with that message alone, no
// "no matches found" after it, and the target stays as it was.
TEST(SearchFrame, ABaseCaughtInAChangeEndsTheRunWithItsMessageAlone) {
    using namespace std::chrono_literals;
    FrameHarness h;
    write_database(h.path("club"), named_records("W", 3));
    const auto old_wait = gf::pair_lock_wait();
    gf::set_pair_lock_wait(100ms);
    // The writer, in a thread of its own (the lock nests within a thread).
    std::promise<void> holding;
    std::promise<void> done;
    auto writer = std::async(std::launch::async, [&] {
        gf::WriterLock lock;
        const auto outcome = lock.take(gf::pair_lock_path(h.path("club")), 0ms);
        fs::copy_file(gf::cbi_path(h.path("club")), gf::cbi_pending_path(h.path("club")));
        holding.set_value();
        done.get_future().wait();
        fs::remove(gf::cbi_pending_path(h.path("club")));
        return outcome;
    });
    holding.get_future().wait();
    const SearchOutcome outcome = h.run(h.path("club.cbf").string(), h.command(every_game));
    done.set_value();
    EXPECT_EQ(writer.get(), gf::WriterLock::Outcome::taken);
    gf::set_pair_lock_wait(old_wait);
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(h.tested.empty());
    EXPECT_EQ(h.window.messages, (std::vector<std::string>{gf::pair_busy_failure(h.path("club"))}));
    EXPECT_FALSE(fs::exists(gf::cbf_path(h.target)));
}

// A base that a killed writer left with its index pending, in a folder
// this user may not write: the change cannot be completed and no writer is
// at work on it. The run ends with that message alone, no "no matches
// found" after it; the target is not made and the pending index stays for
// the next writer.
TEST(SearchFrame, ABaseHoldingAnUnfinishedChangeEndsTheRunWithItsMessageAlone) {
    FrameHarness h;
    const fs::path base = h.path("games/club");
    fs::create_directories(base.parent_path());
    write_database(base, named_records("W", 3));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The 4th step of the replacement: the new data is in place, its index pending.
        auto steps = std::make_shared<int>(0);
        gf::set_file_step_hook([steps] {
            if (++*steps == 4) _exit(9);
        });
        write_database(base, named_records("New", 5));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    ASSERT_TRUE(fs::exists(gf::cbi_pending_path(base)));
    // The base's files may be read by all, its folder written by none but
    // root; the target's folder may be written by all.
    const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read;
    const auto passable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    for (const auto& entry : fs::directory_iterator(base.parent_path())) fs::permissions(entry.path(), readable);
    fs::permissions(base.parent_path(), passable & ~fs::perms::owner_write);
    fs::permissions(h.dir.path(), passable);
    fs::create_directories(h.path("out"));
    fs::permissions(h.path("out"), fs::perms::all);
    h.target = h.path("out/export").string();
    SearchOutcome outcome;
    {
        // Root writes any folder: the run then takes the rights of a made-up user.
        korvane::testing::MadeUpUser user(korvane::testing::free_user_id(), korvane::testing::free_group_id());
        if (::geteuid() == 0) {
            GTEST_SKIP() << "root writes any folder, and the rights of a made-up user cannot be taken";
        }
        outcome = h.run(gf::cbf_path(base).string(), h.command(every_game));
    }
    fs::permissions(base.parent_path(), fs::perms::owner_all);
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(h.tested.empty());
    EXPECT_EQ(h.window.messages,
              (std::vector<std::string>{gf::pair_pending_failure(base, gf::PendingReplacement::unfinished)}));
    EXPECT_FALSE(fs::exists(gf::cbf_path(h.target)));
    EXPECT_TRUE(fs::exists(gf::cbi_pending_path(base)));
}

// A target whose index has room for two more games, and five matches: the
// limit's message, and the two games that fit are kept in the target and
// counted. The target's one old game is a sparse record just short of the
// limit, so nothing big is written.
TEST(SearchFrame, MatchesBeyondTheTargetsIndexLimitStopTheRunWithTheGamesThatFit) {
    FrameHarness h;
    write_database(h.path("club"), named_records("W", 5));
    const auto source = stored_games(h.path("club"));
    ASSERT_EQ(source.size(), 5u);
    // Every index word stays below 2^31; the last is the end of the data
    // plus the game count plus 2. With the old game ending at `end`, the
    // first two matches fit and the third does not.
    const std::int64_t word_limit = std::int64_t{1} << 31;
    const auto size = [&](std::size_t k) { return static_cast<std::int64_t>(source[k].size()); };
    const std::int64_t end = word_limit - size(0) - size(1) - 6;
    { std::ofstream(gf::cbf_path(h.target), std::ios::binary); }
    fs::resize_file(gf::cbf_path(h.target), static_cast<std::uintmax_t>(end));
    gf::CbfCodecState codec;
    const auto index = gf::encode_cbi_index(codec, std::vector<std::int64_t>{0, 0, end});
    korvane::testing::write_file(gf::cbi_path(h.target), std::string(index.begin(), index.end()));

    const SearchOutcome outcome = h.run(h.path("club.cbf").string(), h.command(every_game), TargetAnswer::append);
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.matches, 2);
    EXPECT_EQ(h.tested.size(), 3u);  // the third match ended the run
    const std::vector<std::string> said{gf::index_limit_failure(h.target), "2 games appended to " + h.target};
    EXPECT_EQ(h.window.messages, said);
    // The old game and the two that fit, whole (the old one is not read).
    gf::CbfRecordReader written;
    ASSERT_FALSE(written.open(codec, h.target).has_value());
    ASSERT_EQ(written.game_count(), 3);
    EXPECT_EQ(written.index().offsets[2], end);
    for (std::int64_t game = 2; game <= 3; ++game) {
        auto stored = written.stored(game);
        ASSERT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(stored));
        const auto bytes = std::get<std::span<const std::uint8_t>>(stored);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), source[static_cast<std::size_t>(game - 2)]) << game;
    }
}

// Panel 1 names each file while it is searched. A header search that
// opens no target (its file missing, or nothing matched) leaves it naming
// the base that is open, as the list shows.
struct LabelCase {
    std::string name;
    std::string chosen;  // in the harness's folder
    const char* player;  // the player searched for
};

class SearchLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(SearchLabel, NamesTheBaseTheListShows) {
    const LabelCase& c = GetParam();
    FrameHarness h;
    write_database(h.path("first"), named_records("F", 3));
    write_database(h.path("club"), named_records("W", 5));
    korvane::testing::write_file(h.path("club.pgn"), "[Event \"x\"]\n[White \"W1\"]\n\n1. e4 *\n\n");
    ASSERT_TRUE(database::open_database(h.db, h.dw, h.options, h.path("first.cbf").string()).opened);
    SearchCriteria criteria;
    criteria.search_both_colours = true;
    criteria.search_player1 = c.player;
    const SearchOutcome outcome = run_header_search(h.db, h.dw, h.options, h.path(c.chosen).string(), h.target,
                                                    h.answer(TargetAnswer::overwrite), criteria, false);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(h.window.status_panel(database::database_label_panel), h.path("first").string() + ".cbf ");
    EXPECT_EQ(h.db.state.database_name, h.path("first").string());
}

INSTANTIATE_TEST_SUITE_P(SearchFrame, SearchLabel,
                         ::testing::Values(LabelCase{"MissingCbfFile", "nothere.cbf", ""},
                                           LabelCase{"MissingPgnFile", "nothere.pgn", ""},
                                           LabelCase{"NoMatchInACbfFile", "club.cbf", "Nobody"},
                                           LabelCase{"NoMatchInAPgnFile", "club.pgn", "Nobody"}),
                         korvane::testing::NamedCase{});

TEST(SearchFrame, CommandsOwnWriteAndNoMatchText) {
    FrameHarness h;
    write_database(h.path("club"), named_records("W", 4));
    const auto source = stored_games(h.path("club"));
    SearchCommand c;
    c.no_matches_text = "nothing here";
    c.test = [](SearchGame&) { return GameVerdict::no_match; };
    h.run(h.path("club.cbf").string(), c);
    EXPECT_EQ(h.window.messages, (std::vector<std::string>{"nothing here"}));
    // Every game written by the command itself, the second one twice.
    h.window.messages.clear();
    c.test = [](SearchGame&) { return GameVerdict::match; };
    c.write = [](SearchGame& game, const CheckedAdd& add) -> std::optional<database::RefusedRecord> {
        auto stored = game.records.stored(game.number);
        const auto bytes = std::get<std::span<const std::uint8_t>>(stored);
        const Bytes copy(bytes.begin(), bytes.end());
        if (auto refused = add(copy)) return refused;
        if (game.number == 2) return add(copy);
        return std::nullopt;
    };
    const SearchOutcome outcome = h.run(h.path("club.cbf").string(), c);
    EXPECT_EQ(outcome.matches, 5);
    const auto games = stored_games(h.target);
    ASSERT_EQ(games.size(), 5u);
    EXPECT_EQ(games[2], source[1]);
    EXPECT_EQ(h.window.messages.back(), "5 games saved to " + h.target);
}

TEST(SearchFrame, OpenDatabaseFlagFollowsTheFileNotTheName) {
    FrameHarness h;
    write_database(h.path("club"), named_records("W", 2));
    write_database(h.path("other"), named_records("O", 2));
    const auto opened = database::open_database(h.db, h.dw, h.options, h.path("club.cbf").string());
    ASSERT_TRUE(opened.opened);
    std::vector<bool> flags;
    const auto c = h.command([&](const SearchGame& g) {
        flags.push_back(g.open_database);
        return false;
    });
    h.run(h.path("club.cbf").string(), c);
    h.run(h.path("other.cbf").string(), c);
    EXPECT_EQ(flags, (std::vector<bool>{true, true, false, false}));
}

TEST(SearchFrame, MarksOfABaseReplacedAfterTheListsCheckWriteNothing) {
    FrameHarness h;
    const fs::path base = h.path("club");
    write_database(base, named_records("W", 5));
    ASSERT_TRUE(database::open_database(h.db, h.dw, h.options, gf::cbf_path(base).string()).opened);
    h.db.state.game_marks[1] = true;
    h.db.state.game_marks[2] = true;
    // Another program deletes game 1 after the list was checked, before the walk opens the base.
    auto others = named_records("W", 6);
    others.erase(others.begin());
    test::StepAtFileWindow window;
    window.text = gf::cbf_path(base).string();
    window.step = [&] { write_database(base, others); };
    database::DatabaseWindow dw{window, h.progress};
    SearchCriteria only_marked;
    only_marked.search_only_clipboard = true;
    const SearchOutcome outcome =
        run_header_search(h.db, dw, h.options, gf::cbf_path(base).string(), h.target,
                          h.answer(TargetAnswer::overwrite), only_marked, false);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.matches, 0);
    EXPECT_FALSE(fs::exists(gf::cbf_path(h.target)));
    EXPECT_FALSE(fs::exists(gf::cbi_path(h.target)));
    ASSERT_EQ(window.messages.size(), 1U) << ::testing::PrintToString(window.messages);
    EXPECT_EQ(window.messages.front().rfind(database::list_out_of_date_message, 0), 0U)
        << window.messages.front();
    // The list shows the base on disk, without marks.
    EXPECT_EQ(h.db.state.database_name, base.string());
    EXPECT_EQ(h.db.state.game_count, 5);
    EXPECT_EQ(database::testing::cell(h.db, 0, database::col_white), "W2");
    EXPECT_EQ(std::count(h.db.state.game_marks.begin(), h.db.state.game_marks.end(), true), 0);
}

// A run in a child process killed by SIGKILL at a chosen moment; the target
// must then open with its old games (or, once the new index was installed,
// with all of them).
enum class KillAt { while_copying, file_step };

// Returns whether the child was killed.
bool killed_run(FrameHarness& h, TargetAnswer a, KillAt at, int when) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (at == KillAt::file_step) {
            auto steps = std::make_shared<int>(0);
            gf::set_file_step_hook([steps, when] {
                if (++*steps == when) raise(SIGKILL);
            });
        }
        SearchCommand c;
        int matches = 0;
        c.test = [&](SearchGame&) {
            if (at == KillAt::while_copying && ++matches == when) raise(SIGKILL);
            return GameVerdict::match;
        };
        h.window.messages.clear();
        run_search(h.db, h.dw, h.options, h.path("club.cbf").string(), h.target, h.answer(a), c);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(SearchFrameSafety, KilledRunLeavesATargetThatOpens) {
    const auto old_records = named_records("Old", 40);
    const auto new_records = named_records("New", 30);
    for (const TargetAnswer a : {TargetAnswer::append, TargetAnswer::overwrite}) {
        for (const auto& [at, when] : std::vector<std::pair<KillAt, int>>{{KillAt::while_copying, 1},
                                                                          {KillAt::while_copying, 17},
                                                                          {KillAt::while_copying, 30},
                                                                          {KillAt::file_step, 1},
                                                                          {KillAt::file_step, 2},
                                                                          {KillAt::file_step, 3},
                                                                          {KillAt::file_step, 4},
                                                                          {KillAt::file_step, 5}}) {
            SCOPED_TRACE((a == TargetAnswer::append ? "append " : "overwrite ") +
                         std::string(at == KillAt::file_step ? "step " : "copy ") + std::to_string(when));
            FrameHarness h;
            write_database(h.target, old_records);
            write_database(h.path("club"), new_records);
            const auto old_games = stored_games(h.target);
            const auto new_games = stored_games(h.path("club"));
            const bool killed = killed_run(h, a, at, when);
            if (at == KillAt::while_copying || when <= 2) {
                EXPECT_TRUE(killed);
            }
            const auto games = stored_games(h.target);
            std::vector<Bytes> complete = a == TargetAnswer::append ? old_games : std::vector<Bytes>{};
            complete.insert(complete.end(), new_games.begin(), new_games.end());
            if (at == KillAt::while_copying) {
                EXPECT_EQ(games, old_games);
            } else {
                EXPECT_TRUE(games == old_games || games == complete) << games.size() << " games";
            }
        }
    }
}

}  // namespace
}  // namespace korvane::search
