// Every PGN file of the shared test data: the games listed are the games
// imported plus the games skipped (each with its reason) and the games
// pgn-extract reads; every game imported has pgn-extract's main line, or a
// prefix of it for a game reported cut.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

#include "database/pgn_game_list.h"
#include "pgn_conversion_fixture.h"
#include "scratch_dir.h"

namespace korvane::pgn {
namespace {

using korvane::testing::ScratchDir;
using namespace testing;

const std::filesystem::path data_folder = KORVANE_SHARED_DATA;

std::vector<std::string> collection_files() {
    std::vector<std::string> files;
    for (const char* sub : {"masters", "samples"}) {
        const auto folder = data_folder / "pgn" / sub;
        if (!std::filesystem::exists(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".pgn")
                files.push_back(std::string(sub) + "/" + entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) files.push_back("none");  // one case, skipped without the shared folder
    return files;
}

// The moves of a pgn-extract main line without its result.
std::string moves_of(const std::string& line) {
    const std::size_t last = line.find_last_of(' ');
    return last == std::string::npos ? std::string() : line.substr(0, last);
}

class Collection : public ::testing::TestWithParam<std::string> {};

TEST_P(Collection, ListedImportedSkippedAndPgnExtractAgree) {
    SKIP_WITHOUT_SHARED_DATA();
    const std::filesystem::path file = data_folder / "pgn" / GetParam();
    ScratchDir dir;
    auto listed = database::list_pgn_file(file);
    ASSERT_TRUE(std::holds_alternative<database::PgnListing>(listed));
    const std::int64_t games = std::get<database::PgnListing>(listed).index.game_count();

    ImportRun run;
    run_import(run, file, dir.path());
    ASSERT_FALSE(run.result.failure.has_value()) << *run.result.failure;
    EXPECT_EQ(run.result.games_read, games);
    std::set<std::int64_t> cut;
    std::int64_t skipped = 0;
    for (const ImportIssue& issue : run.result.issues) {
        EXPECT_FALSE(issue.reason.empty());
        if (issue.kind == ImportIssue::Kind::skipped) ++skipped;
        if (issue.kind == ImportIssue::Kind::cut || issue.kind == ImportIssue::Kind::variation_cut)
            cut.insert(issue.game);
    }
    EXPECT_EQ(run.result.games_written + skipped, games);

    if (!have_pgn_extract()) GTEST_SKIP() << "pgn-extract not found";
    const std::vector<std::string> original = pgn_extract_main_lines(dir.path(), file);
    if (GetParam() == "samples/irregular.pgn") {
        // pgn-extract reads neither ";" comments nor "%" lines and makes
        // games of the stray text and the pieces they leave; the games of
        // this file are compared one by one in the round-trip test.
        EXPECT_EQ(games, 15);
        return;
    }
    ASSERT_EQ(static_cast<std::int64_t>(original.size()), games);

    chess::HeadlessWindow window;
    run_export(import_scratch_path(dir.path()), dir / "out.pgn", window);
    const std::vector<std::string> ours = pgn_extract_main_lines(dir.path(), dir / "out.pgn");
    ASSERT_EQ(ours.size(), run.result.written_games.size());
    for (std::size_t k = 0; k < ours.size(); ++k) {
        const std::int64_t game = run.result.written_games[k];
        const std::string& expected = original[static_cast<std::size_t>(game - 1)];
        if (cut.count(game) != 0) {
            EXPECT_EQ(expected.rfind(moves_of(ours[k]), 0), 0U) << "game " << game;
        } else {
            EXPECT_EQ(moves_of(ours[k]), moves_of(expected)) << "game " << game;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SharedData, Collection, ::testing::ValuesIn(collection_files()),
                         [](const auto& param_info) {
                             std::string name = param_info.param;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                                 '_');
                             return name;
                         });

}  // namespace
}  // namespace korvane::pgn
