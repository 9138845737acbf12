// The commands that write, on bases imported from real PGN files, compared
// with pgn-extract reading the same games (both sides without tags): save
// as both ways, delete game n, export of marked games and in a list order,
// an append, each clean, and the PGN merge of whole folders.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <fstream>
#include <iterator>

#include "database/clean_database.h"
#include "database/export_games.h"
#include "database/merge_databases.h"
#include "database/open_database.h"
#include "database/save_game.h"
#include "database_fixture.h"
#include "pgn/pgn_export.h"
#include "pgn/pgn_games.h"
#include "run_program.h"

namespace korvane::database {
namespace {

using namespace testing;
using korvane::testing::read_file;
using korvane::testing::write_file;
namespace fs = std::filesystem;

const fs::path masters = KORVANE_MASTERS_FOLDER;
const fs::path samples = KORVANE_SAMPLES_FOLDER;
const fs::path annotated = KORVANE_FIXTURES_FOLDER "/annotated.pgn";

// A PGN_EXTRACT value containing "NOTFOUND" counts as the program being absent; the fixture's
// SetUp then skips every test.
bool have_pgn_extract() { return std::string(PGN_EXTRACT).find("NOTFOUND") == std::string::npos; }

// pgn-extract's reading of a file without tags, with extra options.
std::string extract(const fs::path& file, std::vector<std::string> options = {}) {
    // Both sides of each comparison go through these same base arguments; the extra options come
    // before the file name, which is always last.
    std::vector<std::string> argv{PGN_EXTRACT, "--notags", "-s"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file.string());
    auto output = gamefiles::run_program(argv);
    // When the run fails, the test is marked failed but an empty string is still returned, so the
    // comparison that follows runs and shows the empty output.
    EXPECT_TRUE(output.has_value()) << "pgn-extract failed on " << file;
    return output.value_or("");
}

struct OracleHarness : Harness {
    void SetUp() {}
    void open(const fs::path& file) {
        const auto opened = open_database(db, dw, options, file.string());
        // An ASSERT inside this helper returns only from open, not from the test that called it,
        // so the test goes on after a failed open.
        ASSERT_TRUE(opened.opened) << opened.message;
        // Messages are cleared so that later checks see only what later commands write.
        window.messages.clear();
    }
    // Imports a PGN file into base.cbf through Save as and opens the base.
    void import(const fs::path& pgn, const std::string& base) {
        open(pgn);
        // Save as to a .cbf name converts the open PGN; database_name matching the path without
        // its extension shows that the new base is now the one open.
        ASSERT_TRUE(save_database_as(db, dw, options, path(base + ".cbf").string()));
        ASSERT_EQ(db.state.database_name, path(base).string());
        window.messages.clear();
    }
    // Our PGN export of a base (every game in file order).
    fs::path exported(const std::string& base, const std::string& name) {
        // The export goes straight to pgn::export_pgn with the base path, so it reads what was
        // written on disk.
        pgn::ExportRequest request;
        request.base = path(base);
        request.output_file = path(name);
        const auto result = pgn::export_pgn(request, window, progress);
        // The streamed message is evaluated only when the expectation fails, that is only when
        // failure holds a value, so the dereference happens only then.
        EXPECT_FALSE(result.failure.has_value()) << *result.failure;
        return request.output_file;
    }
};

class DatabaseWritesOracle : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have_pgn_extract()) GTEST_SKIP() << "pgn-extract is not installed";
    }
    OracleHarness h;
};

TEST_F(DatabaseWritesOracle, SaveAsBothWaysKeepsTheMainLines) {
    SKIP_WITHOUT_SHARED_DATA();
    h.import(masters / "Morphy.pgn", "morphy");
    // Morphy.pgn imports as 211 games; saving again as PGN must keep that count.
    EXPECT_EQ(h.db.state.game_count, 211);
    ASSERT_TRUE(save_database_as(h.db, h.dw, h.options, h.path("morphy2.pgn").string()));
    EXPECT_EQ(h.db.state.database_type, "pgn");
    EXPECT_EQ(h.db.state.game_count, 211);
    // -C, -N and -V drop comments, NAGs and variations (the same flags the clean cases use), so
    // only the main lines are compared.
    const std::vector<std::string> main_line{"-Wuci", "-C", "-N", "-V"};
    EXPECT_EQ(extract(h.path("morphy2.pgn"), main_line), extract(masters / "Morphy.pgn", main_line));
    // PGN to PGN is a copy.
    ASSERT_TRUE(save_database_as(h.db, h.dw, h.options, h.path("morphy3.PGN").string()));
    EXPECT_EQ(read_file(h.path("morphy3.pgn")), read_file(h.path("morphy2.pgn")));
}

TEST_F(DatabaseWritesOracle, DeleteGameEqualsSkippingIt) {
    SKIP_WITHOUT_SHARED_DATA();
    h.import(masters / "Morphy.pgn", "base");
    const fs::path before = h.exported("base", "before.pgn");
    // Numbers 1, 100 and 209: the first game, one in the middle, and, after two deletions leave
    // 211 - 2 = 209 games, the last one.
    for (const std::int64_t n : {1, 100, 209}) {
        // Each deletion asks for confirmation; the answer list and its use counter are reset every
        // round so that each round's question gets a yes.
        h.window.yes_no_answers = {true};
        h.window.yes_no_used = 0;
        ASSERT_TRUE(delete_game(h.db, h.dw, h.options, n)) << "game " << n;
        const fs::path after = h.exported("base", "after.pgn");
        const fs::path expected = h.path("expected.pgn");
        // pgn-extract's reading of the earlier export with game n skipped is written out and then
        // read again, so both sides pass through the same reading.
        write_file(expected, extract(before, {"--skipmatching", std::to_string(n)}));
        EXPECT_EQ(extract(after), extract(expected)) << "game " << n;
        // This round's result is the baseline for the next round, so each n counts games as they
        // are numbered after the earlier deletions.
        fs::copy_file(after, before, fs::copy_options::overwrite_existing);
    }
}

TEST_F(DatabaseWritesOracle, ExportOfMarkedGamesAndInAListOrder) {
    SKIP_WITHOUT_SHARED_DATA();
    h.import(masters / "Morphy.pgn", "base");
    const fs::path all = h.exported("base", "all.pgn");
    // game_marks is 0-based, so game g sits at g - 1; 211 marks the last game.
    for (const std::int64_t g : {3, 17, 50, 211}) h.db.state.game_marks[static_cast<std::size_t>(g - 1)] = true;
    ASSERT_TRUE(export_marked_games(h.db, h.dw, h.options, h.path("marked").string(), nullptr).written);
    EXPECT_EQ(extract(h.exported("marked", "marked.pgn")), extract(all, {"--selectonly", "3,17,50,211"}));

    // The later append check ends with the target's count of 422 in the state, so an export leaves
    // its target open; the base is opened again here before the second export.
    h.open(h.path("base.cbf"));
    const std::vector<std::int64_t> order{9, 2, 200, 5, 1};
    // The listed order 9, 2, 200, 5, 1 is set as list_columns; the expected text joins one
    // pgn-extract selection per game in that same order.
    h.db.state.list_columns.assign(order.begin(), order.end());
    ASSERT_TRUE(export_game_range(h.db, h.dw, h.options, h.path("ordered").string(), nullptr, 0, 0).written);
    std::string expected;
    for (const std::int64_t g : order) expected += extract(all, {"--selectonly", std::to_string(g)});
    EXPECT_EQ(extract(h.exported("ordered", "ordered.pgn")), expected);
}

TEST_F(DatabaseWritesOracle, AIntoANewTargetThenAAgainAppended) {
    SKIP_WITHOUT_SHARED_DATA();
    h.import(masters / "Morphy.pgn", "base");
    const std::string once = extract(h.exported("base", "all.pgn"));
    const fs::path target = h.path("target");
    // The first export creates the target; the second one's question callback answers append.
    ASSERT_TRUE(export_game_range(h.db, h.dw, h.options, target.string(), nullptr, 0, 0).written);
    h.open(h.path("base.cbf"));
    ASSERT_TRUE(export_game_range(h.db, h.dw, h.options, target.string(),
                                  [](const TargetQuestion&) { return TargetReply{TargetAnswer::append, {}}; }, 0, 0)
                    .written);
    // 422 = 211 + 211: the target, now open, holds both copies.
    EXPECT_EQ(h.db.state.game_count, 422);
    EXPECT_EQ(extract(h.exported("target", "twice.pgn")), once + once);
}

// Each clean equals the export before it read without comments and NAGs,
// without variations, or without all three.
struct CleanCase {
    // Used as the suffix of the test name.
    const char* name;
    bool no_comments, no_variations;
    // Options given to pgn-extract when it reads the export taken before the clean.
    std::vector<std::string> options;
};

// Derives from DatabaseWritesOracle, so each case inherits its harness and its pgn-extract skip.
class DatabaseCleanOracle : public DatabaseWritesOracle, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(DatabaseCleanOracle, CleanEqualsTheExportBeforeIt) {
    SKIP_WITHOUT_SHARED_DATA();
    // The fixture with comments and variations, then master games with a comment on every move.
    const fs::path commented = h.path("commented.pgn");
    // The annotated fixture is followed by the Morphy games as pgn-extract writes them with
    // --fencomments; if that run fails, only the fixture is imported.
    write_file(commented, read_file(annotated) + "\n" +
                              gamefiles::run_program({PGN_EXTRACT, "--fencomments", "-s",
                                                      (masters / "Morphy.pgn").string()})
                                  .value_or(""));
    h.import(commented, "base");
    const fs::path before = h.exported("base", "before.pgn");
    // The clean asks one yes/no question, which is answered yes.
    h.window.yes_no_answers = {true};
    ASSERT_TRUE(clean_database(h.db, h.dw, h.options, GetParam().no_comments, GetParam().no_variations));
    EXPECT_EQ(extract(h.exported("base", "after.pgn")), extract(before, GetParam().options));
    // 214 is the 211 Morphy games plus the fixture's games, so the fixture is expected to hold
    // three.
    EXPECT_EQ(h.db.state.game_count, 214);
}

// The lambda turns each case's name into the test name suffix: Comments, Variants or
// CommentsAndVariants.
INSTANTIATE_TEST_SUITE_P(Cleans, DatabaseCleanOracle,
                         ::testing::Values(CleanCase{"Comments", true, false, {"-C", "-N"}},
                                           CleanCase{"Variants", false, true, {"-V"}},
                                           CleanCase{"CommentsAndVariants", true, true, {"-C", "-V", "-N"}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The games of a PGN file as our import reads them, each as its lines.
std::vector<std::vector<std::string>> games_of(const fs::path& file) {
    std::vector<std::vector<std::string>> games;
    // open returns a variant; any other alternative than a reader fails the check and yields no
    // games.
    auto opened = pgn::PgnGameReader::open(file);
    EXPECT_TRUE(std::holds_alternative<pgn::PgnGameReader>(opened));
    if (!std::holds_alternative<pgn::PgnGameReader>(opened)) return games;
    auto& reader = std::get<pgn::PgnGameReader>(opened);
    pgn::PgnGame game;
    while (reader.next_game(game)) {
        // Trailing lines that are empty or hold only spaces and tabs are dropped before the game
        // is stored.
        while (!game.lines.empty() && game.lines.back().find_first_not_of(" \t") == std::string::npos) {
            game.lines.pop_back();
        }
        games.push_back(game.lines);
    }
    return games;
}

// The merge copies each PGN file whole, byte for byte (text before a file's
// first game included), and counts the games our import finds in each.
TEST_F(DatabaseWritesOracle, PgnMergeOfIrregularFilesCopiesEachFileWhole) {
    SKIP_WITHOUT_SHARED_DATA();
    const std::string text = read_file(samples / "irregular.pgn");
    std::string crlf;
    // Every '\n' becomes "\r\n", so b.pgn holds the same games with CRLF line ends.
    for (const char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const fs::path folder = h.path("sources");
    fs::create_directories(folder);
    write_file(folder / "a.pgn", text);
    write_file(folder / "b.pgn", crlf);
    // The test expects both files in the folder to be merged, a.pgn before b.pgn, as the byte
    // comparison with text + crlf below shows.
    const auto outcome =
        merge_databases(h.db, h.dw, h.options, (folder / "$.pgn").string(), h.path("merged").string(), nullptr);
    ASSERT_TRUE(outcome.written);
    const auto games = games_of(folder / "a.pgn").size() + games_of(folder / "b.pgn").size();
    EXPECT_EQ(outcome.added, static_cast<std::int64_t>(games));
    // The merged file must be exactly a.pgn's bytes followed by b.pgn's.
    EXPECT_EQ(read_file(h.path("merged.pgn")), text + crlf);
    EXPECT_EQ(h.db.state.database_type, "pgn");
    EXPECT_EQ(h.db.state.game_count, static_cast<std::int64_t>(games));
}

TEST_F(DatabaseWritesOracle, PgnMergeOfTheMastersGivesEveryGameOnce) {
    SKIP_WITHOUT_SHARED_DATA();
#ifdef KORVANE_SANITIZE
    // Sanitizer builds skip this test.
    GTEST_SKIP() << "the whole collection is merged in the release build";
#endif
    const auto outcome =
        merge_databases(h.db, h.dw, h.options, (masters / "$.pgn").string(), h.path("all").string(), nullptr);
    ASSERT_TRUE(outcome.written);
    // 35277 is the number of games expected across all the master files.
    EXPECT_EQ(outcome.added, 35277);
    std::vector<std::string> argv{PGN_EXTRACT, "--notags", "-s"};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(masters)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    // Sorted by path, so pgn-extract reads the files in the order the merge is expected to have
    // used.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) argv.push_back(file.string());
    const auto all_sources = gamefiles::run_program(argv);
    ASSERT_TRUE(all_sources.has_value());
    // EXPECT_TRUE on == instead of EXPECT_EQ keeps both very large strings out of the failure
    // message.
    EXPECT_TRUE(extract(h.path("all.pgn")) == *all_sources);
}

}  // namespace
}  // namespace korvane::database
