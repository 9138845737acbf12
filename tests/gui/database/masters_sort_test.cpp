// Real data: the masters collection imported into one CBF base and sorted
// by column (checked against LC_ALL=C sort), the doubles of Karpov's and
// Kasparov's games checked against pgn-extract's duplicate detection, and a
// master file imported twice.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "database/doubles.h"
#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/list_rows.h"
#include "gamefiles/cbf_record_reader.h"
#include "database/list_sorting.h"
#include "database/open_database.h"
#include "database_fixture.h"
#include "pgn/pgn_import.h"

namespace korvane::database {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr std::int64_t masters_games = 35277;

// Collects the .pgn files of KORVANE_MASTERS_FOLDER and joins their text. An empty `names` takes
// every .pgn file; otherwise only files whose name is in `names` are taken, and a name that
// matches no file is left out without notice.
std::string masters_text(const std::vector<std::string>& names) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(KORVANE_MASTERS_FOLDER)) {
        // The extension comparison is exact, so a file ending in ".PGN" is not taken.
        if (entry.path().extension() != ".pgn") continue;
        if (names.empty() ||
            std::find(names.begin(), names.end(), entry.path().filename().string()) != names.end()) {
            files.push_back(entry.path());
        }
    }
    // directory_iterator gives no fixed order, so the paths are sorted. This keeps game numbers
    // the same from run to run and between the two imports of the last test.
    std::sort(files.begin(), files.end());
    std::string text;
    // Files are appended back to back, with nothing put between them.
    for (const auto& file : files) text += korvane::testing::read_file(file);
    return text;
}

// Imports PGN text into the base "base" of the harness folder and opens it
// with pages of 30 rows.
pgn::ImportResult import_and_open(Harness& h, const std::string& text) {
    // The text is kept as in.pgn, and the doubles test later gives this same file to pgn-extract,
    // so both tools read identical games.
    korvane::testing::write_file(h.path("in.pgn"), text);
    pgn::ImportRequest request;
    request.pgn_file = h.path("in.pgn");
    request.private_folder = h.dir.path();
    // The converter leaves temp.cbf and temp.cbi in the private folder, which here is the harness
    // folder. They are renamed to "base" so that open_database and whole_column find one name.
    pgn::ImportResult converted = pgn::convert_pgn(request, h.window, h.progress);
    EXPECT_FALSE(converted.failure.has_value());
    fs::rename(h.path("temp.cbf"), h.path("base.cbf"));
    fs::rename(h.path("temp.cbi"), h.path("base.cbi"));
    // Set before opening, so the first page is built with 30 rows.
    h.db.state.list_page_rows = 30;
    const OpenResult opened = open_database(h.db, h.dw, h.options, h.path("base.cbf").string());
    EXPECT_TRUE(opened.opened) << opened.message;
    // The conversion result is returned so callers can check games_written and map PGN games to
    // records through written_games.
    return converted;
}

// Column `column` (0-based) down the whole list, each row as the list
// shows it.
std::vector<std::string> whole_column(Harness& h, int column) {
    // Reads every record from disk in list order and formats it with cbf_list_row. This gives the
    // whole column, while the model only holds the page on screen.
    gf::CbfCodecState codec;
    const auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.path("base")));
    gf::CbfRecordReader reader;
    EXPECT_FALSE(reader.open(codec, h.path("base")).has_value());
    std::vector<std::string> texts;
    // list_columns holds game numbers in list order; after a sort, the test checks that it is a
    // permutation of 1..n.
    for (const std::int64_t g : h.db.state.list_columns) {
        const auto record = std::get<gf::CbfRecord>(reader.read(codec, g));
        texts.push_back(cbf_list_row(record, g, 5, h.options, *h.db.work).texts[static_cast<std::size_t>(column)]);
    }
    // The page shown is the head of the same column.
    const auto& rows = h.db.model.rows();
    // Only the rows of the shown page are compared (at most 30 here), checking that the screen
    // agrees with the head of the column built from disk.
    for (std::size_t r = 0; r < rows.size() && r < texts.size(); ++r) {
        EXPECT_EQ(rows[r].texts[static_cast<std::size_t>(column)], texts[r]);
    }
    return texts;
}

// The lines sorted by `LC_ALL=C sort`.
std::vector<std::string> c_sorted(const Harness& h, const std::vector<std::string>& lines) {
    // Writes one entry per line and sorts with LC_ALL=C, which orders by bytes. The paths are in
    // single quotes so a folder with spaces still works.
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    korvane::testing::write_file(h.path("column.txt"), text);
    const std::string command = "LC_ALL=C sort '" + h.path("column.txt").string() + "' > '" +
                                h.path("sorted.txt").string() + "'";
    // A nonzero exit only fails the expectation; the function then reads whatever sorted.txt
    // holds.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::istringstream in(korvane::testing::read_file(h.path("sorted.txt")));
    std::vector<std::string> sorted;
    for (std::string line; std::getline(in, line);) sorted.push_back(line);
    return sorted;
}

// Imports the whole collection, sorts by white, black and ECO against the C sort, checks years and
// their reversal, and finally that the game on the board is unchanged.
TEST(MastersSort, ColumnsSortAsLcAllCSortAndEveryGameStays) {
    SKIP_WITHOUT_SHARED_DATA();
    Harness h;
    const auto converted = import_and_open(h, masters_text({}));
    const std::int64_t n = h.db.state.game_count;
    EXPECT_EQ(n, masters_games);
    // A game on the board before the sorts.
    ASSERT_EQ(game_list_click(h.db, h.dw, *h.game, h.files, 5, false).action, ClickAction::loaded);
    const chess::GameHeader header = h.game->header;
    const auto moves = h.game->move_bytes;
    const auto ply_count = h.game->ply_count;

    for (const int column : {col_white, col_black, col_eco}) {
        ASSERT_EQ(list_column_click(h.db, h.dw, h.options, 1), ColumnClickEffect::sorted);
        const auto before = whole_column(h, column);
        ASSERT_EQ(static_cast<std::int64_t>(before.size()), n);
        h.db.state.list_sort_column = 0;  // each column's first click sorts ascending
        h.db.state.list_sort_toggle = {};
        ASSERT_EQ(list_column_click(h.db, h.dw, h.options, column + 1), ColumnClickEffect::sorted);
        // Whole-vector equality still holds when rows tie, because tied rows have equal texts and
        // can come in any game order.
        EXPECT_TRUE(whole_column(h, column) == c_sorted(h, before)) << "column " << column;
        // Sorting a copy of the list order must give exactly 1..n, so no game is lost or repeated.
        // For example, {2,3,1} sorts to {1,2,3}.
        auto order = h.db.state.list_columns;
        std::sort(order.begin(), order.end());
        for (std::int64_t g = 1; g <= n; ++g) ASSERT_EQ(order[static_cast<std::size_t>(g - 1)], g);
    }

    // Years numerically, unknown years last; a second click reverses.
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, col_year + 1), ColumnClickEffect::sorted);
    const auto years = whole_column(h, col_year);
    const auto ascending_order = h.db.state.list_columns;
    // `previous` starts at 0, so the first known year only has to be non-negative.
    int previous = 0;
    bool unknown_seen = false;
    for (const auto& year : years) {
        if (year == "?") {
            unknown_seen = true;
            continue;
        }
        ASSERT_FALSE(unknown_seen) << "a year after an unknown one";
        // std::stoi compares numerically, so "999" must come before "1851", although "1851" comes
        // first as text.
        ASSERT_GE(std::stoi(year), previous);
        previous = std::stoi(year);
    }
    // A second click on the same column must give the exact reverse of the whole order, ties
    // included.
    ASSERT_EQ(list_column_click(h.db, h.dw, h.options, col_year + 1), ColumnClickEffect::sorted);
    auto reversed = h.db.state.list_columns;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, ascending_order);

    // Every header field is turned into a string (the byte through to_string), so one comparison
    // covers them all and a failure shows which field differs.
    const auto fields = [](const chess::GameHeader& x) {
        return std::vector<std::string>{x.hdr_source, x.hdr_white, x.hdr_white_elo, x.hdr_black,
                                        x.hdr_black_elo, x.hdr_year, x.hdr_result, x.hdr_eval,
                                        x.hdr_eco, x.hdr_eco_sub, x.hdr_round, x.hdr_annotator,
                                        x.hdr_site, x.hdr_date, std::to_string(x.hdr_byte12)};
    };
    EXPECT_EQ(fields(h.game->header), fields(header));
    EXPECT_EQ(h.game->move_bytes, moves);
    EXPECT_EQ(h.game->ply_count, ply_count);
    // The import and all the sorts must pass without a single message to the user.
    EXPECT_TRUE(h.window.messages.empty());
    (void)converted;
}

// Each game gets a tag with its number, so that pgn-extract's output names it.
std::string numbered_games(const std::string& text) {
    // After each line that begins with "[Event " (rfind at 0 is a prefix test), inserts GameId n
    // with n counting from 1. Game k of the text therefore carries GameId k. Every line is written
    // back with "\n", whatever its original ending.
    std::istringstream in(text);
    std::string out;
    std::int64_t n = 0;
    for (std::string line; std::getline(in, line);) {
        out += line + "\n";
        if (line.rfind("[Event ", 0) == 0) out += "[GameId \"" + std::to_string(++n) + "\"]\n";
    }
    return out;
}

// Compares the program's doubles marks with the duplicates that pgn-extract finds in the same two
// files, game by game.
TEST(MastersDoubles, KarpovAndKasparovAgreeWithPgnExtract) {
    SKIP_WITHOUT_SHARED_DATA();
    Harness h;
    const std::string text = numbered_games(masters_text({"Karpov.pgn", "Kasparov.pgn"}));
    const auto converted = import_and_open(h, text);
    ASSERT_GT(converted.games_written, 5000);

    // pgn-extract's duplicates, each with the first game of the same hash code.
    const std::string command = std::string(PGN_EXTRACT_EXECUTABLE) + " -s --addhashcode -d '" +
                                h.path("dup.pgn").string() + "' -o '" + h.path("all.pgn").string() +
                                "' '" + h.path("in.pgn").string() + "'";
    // pgn-extract writes the duplicates to dup.pgn and the other games to all.pgn, each tagged
    // with its hash code; a nonzero exit stops the test.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Scans a file line by line and keeps the last GameId seen. At each HashCode tag it emits that
    // id with the hash, so it relies on GameId coming before HashCode within a game.
    const auto ids_and_hashes = [&](const fs::path& file) {
        std::vector<std::pair<std::int64_t, std::string>> games;
        std::istringstream in(korvane::testing::read_file(file));
        const std::regex id_tag("\\[GameId \"([0-9]+)\"\\]");
        const std::regex hash_tag("\\[HashCode \"([0-9a-f]+)\"\\]");
        std::int64_t id = 0;
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, id_tag)) id = std::stoll(m[1]);
            if (std::regex_search(line, m, hash_tag)) games.emplace_back(id, m[1]);
        }
        return games;
    };
    std::map<std::string, std::int64_t> first_of_hash;
    // emplace does not overwrite, so each hash keeps the first game that carries it in all.pgn.
    for (const auto& [id, hash] : ids_and_hashes(h.path("all.pgn"))) first_of_hash.emplace(hash, id);
    const auto duplicates = ids_and_hashes(h.path("dup.pgn"));
    // More than 100 duplicates are required, so the check below covers enough pairs.
    ASSERT_GT(duplicates.size(), 100u);

    DoublesCriteria criteria;
    criteria.mark_both = true;
    const DoublesResult run = mark_doubles(h.db, h.dw, h.options, criteria);
    ASSERT_TRUE(run.ran);

    // The record of each PGN game, and its keys.
    std::map<std::int64_t, std::int64_t> record_of;
    // written_games[r] is the PGN game that became record r+1, and this inverts it. If
    // written_games is {1,2,4}, then record_of[4] is 3, and a game that was not written has no
    // entry.
    for (std::size_t r = 0; r < converted.written_games.size(); ++r) {
        record_of[converted.written_games[r]] = static_cast<std::int64_t>(r) + 1;
    }
    gf::CbfCodecState codec;
    const auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.path("base")));
    gf::CbfRecordReader reader;
    ASSERT_FALSE(reader.open(codec, h.path("base")).has_value());
    // Reads one record and computes the key that the doubles search compares.
    const auto key_of = [&](std::int64_t record) {
        return doubles_key(std::get<gf::CbfRecord>(reader.read(codec, record)));
    };
    int compared = 0;
    for (const auto& [id, hash] : duplicates) {
        const std::int64_t first = first_of_hash.at(hash);
        // Pairs with either game missing from the base are skipped, since they cannot be marked.
        if (!record_of.count(id) || !record_of.count(first)) continue;
        const std::int64_t a = record_of[id];
        const std::int64_t b = record_of[first];
        // Only pairs whose keys the program itself accepts as candidates are checked, so
        // pgn-extract pairs that these keys would not pair do not count.
        if (!doubles_candidates(key_of(a), key_of(b), false)) continue;
        ++compared;
        // game_marks is indexed by record number minus one.
        EXPECT_TRUE(h.db.state.game_marks[static_cast<std::size_t>(a - 1)]) << "duplicate game " << id;
        EXPECT_TRUE(h.db.state.game_marks[static_cast<std::size_t>(b - 1)]) << "first copy " << first << " of " << id;
    }
    // run.pairs may be larger, because the base can find pairs that pgn-extract does not report;
    // it may not be smaller than the pairs checked.
    EXPECT_GT(compared, 100);
    EXPECT_GE(run.pairs, compared);
}

// Imports Morphy.pgn once and notes which games stay unmarked. In a base holding the file twice,
// exactly the second copies of those games must stay unmarked. For example, with m = 3 and only
// game 2 marked alone, the expected set is {4,6}.
TEST(MastersDoubles, AFileTwiceLeavesTheSecondCopiesOfItsUnmarkedGames) {
    SKIP_WITHOUT_SHARED_DATA();
    const std::string a = masters_text({"Morphy.pgn"});
    Harness once;
    const auto single = import_and_open(once, a);
    const std::int64_t m = single.games_written;
    ASSERT_GT(m, 100);
    ASSERT_TRUE(mark_doubles(once.db, once.dw, once.options, DoublesCriteria{}).ran);
    std::set<std::int64_t> expected;
    for (std::int64_t g = 1; g <= m; ++g) {
        if (!once.db.state.game_marks[static_cast<std::size_t>(g - 1)]) expected.insert(m + g);
    }

    Harness twice;
    // The copies are joined with a newline so the second one starts on a line of its own.
    const auto doubled = import_and_open(twice, a + "\n" + a);
    ASSERT_EQ(doubled.games_written, 2 * m);
    ASSERT_TRUE(mark_doubles(twice.db, twice.dw, twice.options, DoublesCriteria{}).ran);
    std::set<std::int64_t> unmarked;
    for (std::int64_t g = 1; g <= 2 * m; ++g) {
        if (!twice.db.state.game_marks[static_cast<std::size_t>(g - 1)]) unmarked.insert(g);
    }
    EXPECT_EQ(unmarked, expected);
}

}  // namespace
}  // namespace korvane::database
