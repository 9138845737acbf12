// Round trips on real data, with pgn-extract as the independent reader: a
// PGN file is imported and exported again, and pgn-extract must read the
// same main lines, game count, results and players from both.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <set>
#include <string>
#include <vector>

#include "case_names.h"
#include "pgn/pgn_headers.h"
#include "pgn_conversion_fixture.h"

namespace korvane::pgn {
namespace {

using korvane::testing::read_file;
using korvane::testing::ScratchDir;
using namespace korvane::pgn::testing;

const std::filesystem::path data_folder = KORVANE_SHARED_DATA;

// Blanks and tabs off both ends.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The White and Black names the export gives back for the original tags:
// the writer's name rules, the 63-character player string, split at its
// first "-", trimmed, "?" for nothing.
std::pair<std::string, std::string> expected_players(
    const std::map<std::string, std::string>& tags) {
    auto value = [&](const char* name) {
        const auto it = tags.find(name);
        return it == tags.end() ? std::string() : it->second;
    };
    const std::string white = record_player_name(trimmed(value("White")));
    const std::string black = record_player_name(trimmed(value("Black")));
    const std::string player = record_player_string(white, black);
    const std::size_t dash = player.find('-');
    std::string w = trimmed(player.substr(0, dash));
    std::string b = dash == std::string::npos ? std::string() : trimmed(player.substr(dash + 1));
    return {w.empty() ? "?" : w, b.empty() ? "?" : b};
}

std::string expected_result(const std::map<std::string, std::string>& tags) {
    const auto it = tags.find("Result");
    if (it == tags.end()) return "*";
    const std::string& r = it->second;
    return r == "1-0" || r == "0-1" || r == "1/2-1/2" ? r : std::string("*");
}

class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, FileThroughPgnExtract) {
    SKIP_WITHOUT_SHARED_DATA();
    if (!have_pgn_extract()) GTEST_SKIP() << "pgn-extract not found";
    ScratchDir dir;
    const std::filesystem::path original = data_folder / "pgn" / GetParam();
    ImportRun run;
    run_import(run, original, dir.path());
    ASSERT_FALSE(run.result.failure.has_value());
    EXPECT_TRUE(run.result.issues.empty()) << run.result.issues.front().reason;
    chess::HeadlessWindow window;
    const ExportResult exported = run_export(dir / "temp", dir / "out.pgn", window);
    ASSERT_FALSE(exported.failure.has_value());
    EXPECT_TRUE(exported.issues.empty());
    EXPECT_EQ(exported.games_written, run.result.games_written);

    const std::vector<std::string> want = pgn_extract_main_lines(dir.path(), original);
    const std::vector<std::string> got = pgn_extract_main_lines(dir.path(), dir / "out.pgn");
    EXPECT_EQ(static_cast<std::int64_t>(want.size()), run.result.games_read);
    ASSERT_EQ(got.size(), want.size());
    int differences = 0;
    for (std::size_t k = 0; k < want.size() && differences < 5; ++k) {
        if (got[k] != want[k]) {
            ++differences;
            ADD_FAILURE() << "game " << k + 1 << "\n want " << want[k] << "\n got  " << got[k];
        }
    }

    const auto original_tags = read_tag_sections(read_file(original));
    const auto exported_tags = read_tag_sections(read_file(dir / "out.pgn"));
    ASSERT_EQ(exported_tags.size(), original_tags.size());
    for (std::size_t k = 0; k < original_tags.size() && differences < 5; ++k) {
        const auto [white, black] = expected_players(original_tags[k]);
        const auto& tags = exported_tags[k];
        if (tags.at("White") != white || tags.at("Black") != black ||
            tags.at("Result") != expected_result(original_tags[k])) {
            ++differences;
            ADD_FAILURE() << "game " << k + 1 << ": " << tags.at("White") << " - "
                          << tags.at("Black") << " " << tags.at("Result") << ", want " << white
                          << " - " << black << " " << expected_result(original_tags[k]);
        }
    }
}

// Each file's case is named after its path ("masters_Morphy_pgn").
std::string file_case_name(const ::testing::TestParamInfo<const char*>& info) {
    return korvane::testing::case_name(info.param);
}

// CI runs a subset; the benchmark takes every file.
#ifdef KORVANE_SANITIZE
INSTANTIATE_TEST_SUITE_P(RealGames, RoundTrip,
                         ::testing::Values("masters/Morphy.pgn", "samples/lichess-100.pgn"),
                         file_case_name);
#else
INSTANTIATE_TEST_SUITE_P(RealGames, RoundTrip,
                         ::testing::Values("masters/Morphy.pgn", "masters/Fischer.pgn",
                                           "masters/Euwe.pgn", "samples/lichess-100.pgn"),
                         file_case_name);
#endif

// The first 50 characters of an Event value, which tell the games of
// irregular.pgn apart and survive the source string's cut.
std::string event_key(const std::string& event) {
    return event.substr(0, 50);
}

TEST(IrregularFile, ImportsAndAgreesWithPgnExtract) {
    SKIP_WITHOUT_SHARED_DATA();
    ScratchDir dir;
    const std::filesystem::path original = data_folder / "pgn" / "samples" / "irregular.pgn";
    ImportRun run;
    run_import(run, original, dir.path());
    ASSERT_FALSE(run.result.failure.has_value());
    // pgn-extract finds more "games" in the stray text, the ";" comments and
    // the "%" lines, which it does not read; ours are the fifteen tag sections.
    EXPECT_EQ(run.result.games_read, 15);
    EXPECT_EQ(run.result.games_written, 15);

    // Every game cut or skipped is named with its reason.
    std::set<std::int64_t> incomplete;
    for (const ImportIssue& issue : run.result.issues) {
        EXPECT_FALSE(issue.reason.empty());
        RecordProperty("game" + std::to_string(issue.game), issue.reason);
        // Its long Event values are cut to the source field, with a note.
        if (issue.kind == ImportIssue::Kind::note) {
            EXPECT_EQ(issue.reason, source_cut_note) << "game " << issue.game;
            continue;
        }
        if (issue.kind != ImportIssue::Kind::variation_cut) incomplete.insert(issue.game);
    }
    EXPECT_GT(run.result.games_with_cut_names, 0);
    // The tags packed on one line with their moves ('[Event"..."][Round
    // "11"]a4(b4$6)a6!?{comment}a5*[Event"...') and the tags with blanks
    // inside ("[ Event  ...]") start games of their own, read whole.
    EXPECT_EQ(incomplete, (std::set<std::int64_t>{}));

    chess::HeadlessWindow window;
    const ExportResult exported = run_export(dir / "temp", dir / "out.pgn", window);
    ASSERT_FALSE(exported.failure.has_value());
    EXPECT_EQ(exported.games_written, 15);
    if (!have_pgn_extract()) GTEST_SKIP() << "pgn-extract not found";

    // pgn-extract's reading of the original, game by game with its Event.
    const std::string listing = korvane::testing::run_in(
        dir.path(), std::string("'") + PGN_EXTRACT_EXECUTABLE + "' -s -Wuci '" + original.string() +
                        "' 2>/dev/null");
    std::map<std::string, std::string> reference;  // event key -> main line
    std::string event;
    std::size_t at = 0;
    while (at < listing.size()) {
        std::size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(at, end - at);
        at = end + 1;
        if (line.rfind("[Event \"", 0) == 0) {
            event = line.substr(8, line.size() - 10);
        } else if (!line.empty() && line.front() != '[' && event != "?") {
            reference[event_key(event)] = line;
        }
    }

    // Our games, in order, with pgn-extract's reading of our export.
    const auto ours = read_tag_sections(read_file(dir / "out.pgn"));
    const std::vector<std::string> our_lines = pgn_extract_main_lines(dir.path(), dir / "out.pgn");
    int compared = 0;
    for (std::size_t k = 0; k < ours.size(); ++k) {
        const std::int64_t game = run.result.written_games[k];
        if (incomplete.count(game) != 0) continue;
        for (const auto& [key, line] : reference) {
            if (ours[k].at("Event").rfind(key, 0) != 0) continue;
            // pgn-extract reads some of the original's games without moves
            // (a ";" comment, a null move in the main line): nothing to compare.
            if (line.find(' ') == std::string::npos) continue;
            ++compared;
            EXPECT_NE(std::find(our_lines.begin(), our_lines.end(), line), our_lines.end())
                << "game " << game << ": pgn-extract reads " << line;
        }
    }
    EXPECT_GE(compared, 4);
}

}  // namespace
}  // namespace korvane::pgn
