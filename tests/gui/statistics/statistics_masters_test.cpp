// Real data: the master games as one PGN file, as a copy with CR LF line
// ends and as the CBF base imported from it. "ECO statistics" for all
// players counts every code as the files' own ECO tags do, in every form;
// "Player statistics" for Kasparov finds the games pgn-extract finds, with
// the same points.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "database_fixture.h"
#include "pgn/pgn_import.h"
#include "statistics/player_statistics.h"

namespace korvane::statistics {
namespace {

namespace fs = std::filesystem;
using database::testing::Harness;

// The number of games in the joined masters text, given to every scan as the state's game count
// and expected back as stat_games.
constexpr std::int64_t masters_games = 35277;

// Joins every .pgn file of the masters folder in sorted path order, so the text and the order of
// its games are the same on every run.
std::string masters_text() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(KORVANE_MASTERS_FOLDER)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& file : files) text += korvane::testing::read_file(file);
    return text;
}

// The per-code counts of the text's own ECO tags, and how many tags there are.
std::array<std::int64_t, eco_code_count> tag_counts(const std::string& text, std::int64_t& tags) {
    std::array<std::int64_t, eco_code_count> counts{};
    std::istringstream in(text);
    tags = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[ECO \"", 0) != 0) continue;
        ++tags;
        // Without a closing quote, find gives npos and substr takes the rest of the line.
        const std::string value = line.substr(6, line.find('"', 6) - 6);
        if (const auto index = eco_code_index(value.substr(0, value.find('/')))) {
            ++counts[static_cast<std::size_t>(*index)];
        }
    }
    return counts;
}

// The code index divided by 100 gives the letter: 133 falls under B.
std::array<std::int64_t, eco_letter_count> letter_totals(const std::array<std::int64_t, eco_code_count>& counts) {
    std::array<std::int64_t, eco_letter_count> totals{};
    for (int i = 0; i < eco_code_count; ++i) totals[static_cast<std::size_t>(i / 100)] += counts[static_cast<std::size_t>(i)];
    return totals;
}

// Builds the data once: the joined text as masters.pgn, its CR LF copy, and a CBF base imported
// from masters.pgn.
struct Masters {
    Harness h;
    std::string text;
    Masters() {
        text = masters_text();
        korvane::testing::write_file(h.path("masters.pgn"), text);
        std::string crlf;
        // Reserves about 5% extra for the added CRs; the string still grows if the lines are
        // shorter.
        crlf.reserve(text.size() + text.size() / 20);
        for (const char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        korvane::testing::write_file(h.path("masters_crlf.pgn"), crlf);
        pgn::ImportRequest request;
        request.pgn_file = h.path("masters.pgn");
        request.private_folder = h.dir.path();
        request.output_base = h.path("masters");
        // The import must succeed, or the CBF scans below would read a missing base.
        const pgn::ImportResult converted = pgn::convert_pgn(request, h.window, h.progress);
        EXPECT_FALSE(converted.failure.has_value());
    }
    // Each call sets the base, its type and the fixed game count, then collects with a default
    // request.
    PlayerStatistics collect(const std::string& base, const char* type, const std::string& name) {
        h.db.state.database_name = h.path(base).string();
        h.db.state.database_type = type;
        h.db.state.game_count = masters_games;
        PlayerStatistics stats;
        CollectRequest request;
        request.name = name;
        collect_player_games(stats, h.db, h.dw, request);
        return stats;
    }
};

// One import for the suite, removed with its scratch folder at the end.
class MastersStatistics : public ::testing::Test {
  protected:
    // Set up once for the whole suite; data_ stays null when the shared data is missing.
    static void SetUpTestSuite() {
        SKIP_WITHOUT_SHARED_DATA();
        data_ = new Masters();
    }
    // Deleting the data drops the harness and with it the scratch folder.
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    static Masters& masters() { return *data_; }

  private:
    static Masters* data_;
};

Masters* MastersStatistics::data_ = nullptr;

TEST_F(MastersStatistics, EcoCountsOfEveryScanEqualTheFilesOwnTags) {
    // Checked again in each test, so masters() is reached only with data_ set.
    SKIP_WITHOUT_SHARED_DATA();
    Masters& m = masters();
    std::int64_t tags = 0;
    const auto expected = tag_counts(m.text, tags);
    // 35273 tags in 35277 games: four games carry no ECO tag and count in no code.
    EXPECT_EQ(tags, 35273);
    EXPECT_EQ(letter_totals(expected), (std::array<std::int64_t, 5>{6981, 7705, 7628, 7198, 5761}));
    struct Scan {
        const char* base;
        const char* type;
    };
    // The CBF base, the LF text and the CR LF text must each give the file's own counts and raise
    // no message.
    for (const Scan scan : {Scan{"masters", database::type_cbf}, Scan{"masters", database::type_pgn},
                            Scan{"masters_crlf", database::type_pgn}}) {
        const PlayerStatistics stats = m.collect(scan.base, scan.type, "");
        EXPECT_EQ(stats.stat_games, masters_games) << scan.base << " " << scan.type;
        EXPECT_TRUE(stats.eco_stats_count == expected) << scan.base << " " << scan.type;
        EXPECT_TRUE(m.h.window.messages.empty());
    }
}

TEST_F(MastersStatistics, KasparovAsPgnExtractFindsHimWithHisPoints) {
    SKIP_WITHOUT_SHARED_DATA();
    Masters& m = masters();
    std::int64_t extracted = -1;
#ifdef PGN_EXTRACT
    {
        // pgn-extract is asked, silently, for games with Kasparov as a player, and its games are
        // counted by their Event tag lines; without the macro, extracted stays -1 and only the
        // fixed count is checked.
        const std::string command = std::string(PGN_EXTRACT) + " -s -TpKasparov '" + m.h.path("masters.pgn").string() +
                                    "' -o '" + m.h.path("kasparov.pgn").string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::istringstream in(korvane::testing::read_file(m.h.path("kasparov.pgn")));
        extracted = 0;
        for (std::string line; std::getline(in, line);) extracted += line.rfind("[Event ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(extracted, 2539);
    }
#endif
    for (const char* type : {database::type_cbf, database::type_pgn}) {
        const PlayerStatistics stats = m.collect("masters", type, "Kasparov");
        EXPECT_EQ(stats.stat_games, 2539) << type;
        if (extracted >= 0) {
            EXPECT_EQ(stats.stat_games, extracted) << type;
        }
        double points = 0;
        std::int64_t wins = 0;
        std::int64_t draws = 0;
        for (const auto& score : stats.stat_game_score) {
            points += score.value_or(0);
            wins += score == 1.0 ? 1 : 0;
            draws += score == 0.5 ? 1 : 0;
        }
        // 801 + 374 wins and 1120 draws give 1175 + 560 = 1735 points.
        EXPECT_EQ(points, 1735) << type;
        EXPECT_EQ(wins, 801 + 374) << type;
        EXPECT_EQ(draws, 1120) << type;
        // Every game has an Elo entry; the curve's axis lies within the ratings.
        const chess::EloCurve curve = elo_curve(stats);
        // A named scan gives every game an Elo entry, so the curve has one per game.
        EXPECT_EQ(curve.elo.size(), 2539u);
        EXPECT_GT(curve.maximum, 2800);
        EXPECT_LT(curve.minimum, curve.maximum);
    }
}

}  // namespace
}  // namespace korvane::statistics
