/*
 * Tests the opening table and the other book commands on a small book built here. write_book feeds
 * a dozen ECO-coded games to BookBuilder and writes dir/book.cbk. TableRun runs make_opening_table
 * with two branches and one game per line, and keeps its state between runs. The file's bytes,
 * taken before and after each run, show what refine and unrefine change. Grid tests build
 * OpeningTable values by hand and check the cells that opening_table_grid lays out. Parameterised
 * suites check that a looped parent chain, or a missing or unreadable book, ends in exactly one
 * message and leaves the file as it was.
 */
#include "../support/ordinary_user.h"
#include "book_fixture.h"
#include "database/game_database.h"
#include "openings/book_builder.h"
#include "openings/book_file.h"
#include "openings/classify_game.h"
#include "openings/opening_table.h"
#include "openings/opening_tree.h"

#include <functional>
#include <optional>

#include <QCoreApplication>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace korvane::openings {
namespace {

// Reads the whole file. A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A book of a few lines with ECO codes, written as dir/book.cbk.
std::string write_book(const korvane::testing::ScratchDir& dir)
{
    // The repeats make 1.e4 e5 2.Nf3 Nc6 3.Bb5 (three games) and 1.e4 c5 2.Nf3 d6 (two) the most
    // played lines. RowsNameTheirLines relies on the first of these heading the table.
    const std::vector<std::pair<std::string, int>> games = {
        {"e2e4 e7e5 g1f3 b8c6 f1b5", 261}, {"e2e4 e7e5 g1f3 b8c6 f1c4", 251}, {"e2e4 e7e5 g1f3 b8c6 f1b5", 261},
        {"e2e4 e7e5 g1f3 g8f6", 243},      {"e2e4 c7c5 g1f3 d7d6", 151},      {"e2e4 c7c5 b1c3", 124},
        {"d2d4 d7d5 c2c4 e7e6", 331},      {"d2d4 d7d5 c2c4 c7c6", 311},      {"d2d4 g8f6 c2c4 e7e6", 401},
        {"d2d4 g8f6 c2c4 g7g6", 471},      {"e2e4 e7e5 g1f3 b8c6 f1b5", 261}, {"e2e4 c7c5 g1f3 d7d6", 151},
    };
    BookBuilder builder(40, 100000);
    std::int32_t n = 0;
    // Game numbers run from 1 to 12 in list order.
    for (const auto& [moves, eco] : games) EXPECT_TRUE(builder.add_game(++n, eco, test::game_record(test::TestGame{moves}).move_bytes));
    const auto bytes = builder.book_bytes();
    std::ofstream out(dir / "book.cbk", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Returns the name without the .cbk extension, which is the form the book commands take.
    return (dir / "book").string();
}

// Keeps the database, window, progress and tree state across calls to run, so a second run sees
// what the first left. The tests read state.opening_table_records and window.messages afterwards.
struct TableRun {
    database::GameDatabase db;
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    BookTreeState state;
    MakeOpeningTableResult run(const std::string& book, bool refine, bool table)
    {
        MakeOpeningTableRequest request;
        request.book_name = book;
        request.refine = refine;
        request.show_table = table;
        request.book_branches = 2;
        request.book_games_in_line = 1;
        return make_opening_table(state, request, db, chess::GameOptions{}, window, progress);
    }
};

TEST(OpeningTable, RefineTwiceAndUnrefineRestore)
{
    korvane::testing::ScratchDir dir;
    const std::string book = write_book(dir);
    // Snapshot of the book as built, before any refine.
    const auto built = file_bytes(dir / "book.cbk");
    TableRun r;
    const auto first = r.run(book, true, false);
    ASSERT_TRUE(first.ran) << first.error;
    const auto refined = file_bytes(dir / "book.cbk");
    EXPECT_NE(refined, built);
    // Sub-codes count down from 99 per ECO code.
    bool saw_99 = false;
    // Reads the file as 56-byte records, each with a little-endian 16-bit ECO value at bytes
    // 14-15. A trailing partial record is ignored.
    for (std::size_t i = 0; i + 56 <= refined.size(); i += 56) {
        const auto eco = static_cast<std::int16_t>(refined[i + 14] | (refined[i + 15] << 8));
        if (eco_subcode_of(eco) == 99) saw_99 = true;
        EXPECT_TRUE(eco_subcode_of(eco) == 0 || eco_subcode_of(eco) >= 90);
    }
    EXPECT_TRUE(saw_99);
    // A second refine must leave the bytes exactly as the first did.
    EXPECT_TRUE(r.run(book, true, false).ran);
    EXPECT_EQ(file_bytes(dir / "book.cbk"), refined);
    // An empty string means success. Unrefine must bring back the bytes from before refining, and
    // a second unrefine must change nothing.
    EXPECT_EQ(unrefine_book(book, r.window, r.progress), "");
    EXPECT_EQ(file_bytes(dir / "book.cbk"), built);
    EXPECT_EQ(unrefine_book(book, r.window, r.progress), "");
    EXPECT_EQ(file_bytes(dir / "book.cbk"), built);
}

// A book file that may not be written is not refined, even in a folder where
// a new file could replace it: the error, and the book as it was.
TEST(OpeningTable, ReadOnlyBookIsNotRefined)
{
    korvane::testing::ScratchDir dir;
    const std::string book = write_book(dir);
    namespace fs = std::filesystem;
    // The folder is left writable by all, so only the read-only file itself can stop the refine.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "book.cbk", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto built = file_bytes(dir / "book.cbk");
    TableRun r;
    MakeOpeningTableResult result;
    {
        // The run is made under OrdinaryUser because permission bits need not bind a user with
        // more rights. The object lives only for this block.
        korvane::testing::OrdinaryUser user;
        if (user.failed()) GTEST_SKIP() << "cannot take the rights of an ordinary user";
        result = r.run(book, true, false);
    }
    // A failed refine reports an error and leaves the file byte for byte as built.
    EXPECT_NE(result.error, "");
    EXPECT_EQ(file_bytes(dir / "book.cbk"), built);
}

TEST(OpeningTable, RowsNameTheirLines)
{
    korvane::testing::ScratchDir dir;
    const std::string book = write_book(dir);
    TableRun r;
    // The first run refines the book. The second run only builds the table from the refined book.
    ASSERT_TRUE(r.run(book, true, false).ran);
    const auto result = r.run(book, false, true);
    ASSERT_TRUE(result.ran);
    ASSERT_FALSE(result.table.rows.empty());
    // One record more than there are rows.
    EXPECT_EQ(r.state.opening_table_records.size(), result.table.rows.size() + 1);
    for (const OpeningTableRow& row : result.table.rows) {
        // steps[0] is the depth as text. steps[1..depth-1] are the moves from last to first, and
        // steps[depth] is an empty string for the initial position. For the Bb5 line, the depth is
        // 6, steps[1] is "Bf1-b5" and steps[5] is "e2-e4".
        EXPECT_EQ(row.steps[0], std::to_string(row.depth()));
        EXPECT_EQ(row.steps.back(), "");  // the initial position
        for (int j = 1; j < row.depth(); ++j) EXPECT_NE(row.steps[static_cast<std::size_t>(j)], "") << j;
        // Codes have the form of three characters, a slash and two digits, as in "C60/99".
        EXPECT_EQ(row.code.size(), 6U);
        EXPECT_EQ(row.code[3], '/');
    }
    // The first row is the most played line: 1.e4 e5 2.Nf3 Nc6 3.Bb5 (C60/99).
    EXPECT_EQ(result.table.rows[0].code, "C60/99");
    EXPECT_EQ(result.table.rows[0].steps[1], "Bf1-b5");
    EXPECT_EQ(result.table.rows[0].steps[5], "e2-e4");
}

// Builds one row per depth, shaped like a real row: the depth text, d-1 alternating moves and a
// closing empty step. Depth 0 gives a row holding only "0". max_depth tracks the largest depth.
OpeningTable table_of_depths(const std::vector<int>& depths)
{
    OpeningTable t;
    for (const int d : depths) {
        OpeningTableRow row;
        row.code = "C20/99";
        row.steps.push_back(std::to_string(d));
        for (int j = 1; j < d; ++j) row.steps.push_back(j % 2 ? "e2-e4" : "e7-e5");
        if (d > 0) row.steps.push_back("");
        t.rows.push_back(row);
        t.max_depth = std::max(t.max_depth, d);
    }
    return t;
}

// cols is the expected column count, headers the number of numbered header columns, and key_col
// the column headed "key".
struct GridCase {
    const char* name;
    int depth;
    int cols;
    int headers;
    int key_col;
};

class OpeningGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(OpeningGrid, Columns)
{
    const GridCase& c = GetParam();
    // Depth 0 uses an empty table, so no row is added.
    const OpeningTable t = c.depth == 0 ? OpeningTable{} : table_of_depths({c.depth});
    const GridContents g = opening_table_grid(t, false);
    EXPECT_EQ(g.cols, c.cols);
    // Two rows more than the table has lines.
    EXPECT_EQ(g.rows, static_cast<int>(t.rows.size()) + 2);
    EXPECT_EQ(g.merge_cells, 3);
    EXPECT_EQ(g.col_width[0], 400);
    // Column 0 is 400 wide and each numbered header column 700. From the cases: depth 0 gives 2
    // headers, key at 3 and 5 columns. Depth 4 gives 4 headers, key at 5 and 7 columns. Depth 5
    // still gives 4 headers, but the key moves to 6 and there are 8 columns.
    for (int j = 1; j <= c.headers; ++j) {
        EXPECT_EQ(g.text(0, j), std::to_string(j));
        EXPECT_EQ(g.col_width[static_cast<std::size_t>(j)], 700);
    }
    EXPECT_EQ(g.text(0, c.key_col), "key");
    for (int j = c.headers + 1; j < c.cols; ++j) {
        if (j != c.key_col) {
            EXPECT_EQ(g.text(0, j), "") << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OpeningGrid,
                         ::testing::Values(GridCase{"D0", 0, 5, 2, 3}, GridCase{"D4", 4, 7, 4, 5},
                                           GridCase{"D5", 5, 8, 4, 6}),
                         [](const ::testing::TestParamInfo<GridCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// Steps are read from the back, and long notation is shortened ("Ng1-f3" becomes "Nf3", "e2-e4"
// becomes "e4"). A pair is the first move padded to 8 characters, a space, then the second move. A
// lone move is padded to 8 characters.
TEST(OpeningGrid, MoveCells)
{
    // d = 5 (four half-moves): cells 1 and 2 hold two moves each, cell 3 is empty.
    OpeningTable t;
    OpeningTableRow row;
    row.code = "C42/07";
    row.steps = {"5", "Nb8-c6", "Ng1-f3", "e7-e5", "e2-e4", ""};
    t.rows.push_back(row);
    // d = 4 (three half-moves): cell 1 two moves, cell 2 the last one alone.
    OpeningTableRow three;
    three.steps = {"4", "Ng1-f3", "e7-e5", "e2-e4", ""};
    t.rows.push_back(three);
    t.max_depth = 5;
    const GridContents g = opening_table_grid(t, false);
    EXPECT_EQ(g.text(1, 0), "1");
    EXPECT_EQ(g.text(1, 1), "e4       e5");
    EXPECT_EQ(g.text(1, 2), "Nf3      Nc6");
    EXPECT_EQ(g.text(1, 3), "");
    // With max_depth 5 the code sits in column 6, the key column of the D5 case.
    EXPECT_EQ(g.text(1, 6), "C42/07");
    EXPECT_EQ(g.text(2, 1), "e4       e5");
    EXPECT_EQ(g.text(2, 2), "Nf3     ");
    ASSERT_NE(g.cell(1, 1), nullptr);
    EXPECT_EQ(g.cell(1, 1)->font_name, "KorvaneFonts");
    EXPECT_EQ(g.cell(1, 1)->font_size, 9);
    EXPECT_EQ(g.row_height[1], 400);
}

// With a 100th line the table stops: rows 1..99 hold lines and row 100 only its number.
TEST(OpeningGrid, RowAfterTheLastLineShowsItsNumber)
{
    // table_rows_max - 1 one-move lines fill grid rows 1 to 99. With reached_limit set, the grid
    // adds row 100, holding only its number, and a blank final row 101.
    OpeningTable t;
    for (int i = 0; i < table_rows_max - 1; ++i) {
        OpeningTableRow row;
        row.code = "C42/07";
        row.steps = {"2", "e2-e4", ""};
        t.rows.push_back(row);
    }
    t.max_depth = 2;
    t.reached_limit = true;
    const GridContents g = opening_table_grid(t, false);
    EXPECT_EQ(g.rows, table_rows_max + 2);
    EXPECT_EQ(g.text(99, 0), "99");
    EXPECT_EQ(g.text(99, 1), "e4      ");
    EXPECT_EQ(g.text(100, 0), "100");
    for (int c = 1; c < g.cols; ++c) EXPECT_EQ(g.text(100, c), "") << c;
    EXPECT_EQ(g.text(101, 0), "");
    t.reached_limit = false;
    // Without the limit flag, rows 100 and 101 give way to a single final row.
    EXPECT_EQ(opening_table_grid(t, false).rows, table_rows_max + 1);
}

// A book edited so that its parent links loop: A's parent is B, B's parent
// is A, and A's second parent is the root. "Show opening table" and "Refine
// book keys" name the damage and change nothing; they never climb round the
// loop for ever (the test's time limit ends a hang).
struct ParentLoopCase {
    const char* name;
    bool refine;
    bool show_table;
};

// Lets gtest print a case by its name.
void PrintTo(const ParentLoopCase& c, std::ostream* os) { *os << c.name; }

class ParentLoop : public ::testing::TestWithParam<ParentLoopCase> {};

TEST_P(ParentLoop, IsNamedAsDamage)
{
    const ParentLoopCase& c = GetParam();
    korvane::testing::ScratchDir dir;
    const std::string book = write_book(dir);
    // Edits the book in place. A positive loop.b shows the helper found records to link.
    const test::ParentLoopRecords loop = test::make_parent_loop(dir / "book.cbk");
    ASSERT_GT(loop.b, 0);
    // Snapshot after the edit, so the last check shows the command wrote nothing.
    const auto edited = file_bytes(dir / "book.cbk");

    TableRun r;
    const MakeOpeningTableResult result = r.run(book, c.refine, c.show_table);
    EXPECT_FALSE(result.ran);
    EXPECT_TRUE(result.table.rows.empty());
    // Exactly one message, and it is the error that was returned.
    ASSERT_EQ(r.window.messages.size(), 1U);
    EXPECT_EQ(r.window.messages[0], result.error);
    EXPECT_EQ(result.error.rfind("Damaged book:\r\n", 0), 0U) << result.error;
    EXPECT_NE(result.error.find("the parent links of record "), std::string::npos) << result.error;
    EXPECT_EQ(file_bytes(dir / "book.cbk"), edited);
}

INSTANTIATE_TEST_SUITE_P(Book, ParentLoop,
                         ::testing::Values(ParentLoopCase{"ShowOpeningTable", false, true},
                                           ParentLoopCase{"Refine", true, false}),
                         [](const ::testing::TestParamInfo<ParentLoopCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// Every book command that cannot open the book says so with the critical
// icon, both when the book is missing and when it may not be read.
struct BookMessageCase {
    const char* name;
    bool locked;
    const char* text_start;
};

class BookMessages : public ::testing::TestWithParam<BookMessageCase> {};

TEST_P(BookMessages, TakeTheCriticalIcon)
{
    const BookMessageCase& c = GetParam();
    korvane::testing::ScratchDir dir;
    // The missing case uses a name that is never written. The locked case writes the book, then
    // takes every permission off the file while leaving the folder open.
    std::string book = (dir / "none").string();
    if (c.locked) {
        book = write_book(dir);
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        std::filesystem::permissions(dir / "book.cbk", std::filesystem::perms::none);
    }
    TableRun r;
    auto g = std::make_unique<chess::GameState>();
    g->window = &r.window;
    g->ply_count = 1;
    // Each command is named for the failure output. Every one must leave exactly one message,
    // starting with the case's text and carrying the critical icon.
    std::vector<std::pair<std::string, std::function<void()>>> commands = {
        {"probe", [&] {
             BookMoves moves{};
             std::string eco;
             (void)probe_book(book, CbkEntry{}, moves, eco, r.window);
         }},
        {"table", [&] { (void)r.run(book, false, true); }},
        {"refine", [&] { (void)r.run(book, true, false); }},
        {"unrefine", [&] { (void)unrefine_book(book, r.window, r.progress); }},
        {"browse", [&] {
             std::int32_t parent = 0;
             std::int32_t out = 0;
             (void)book_move_from_parent(book, 1, parent, out, *g, r.window);
         }},
        {"classify", [&] { (void)classify_game_opening(*g, book, "", {}); }},
    };
    // OrdinaryUser is taken only in the locked case, after the commands are built and before any
    // runs. Without it, the permissions alone might not block the read.
    std::optional<korvane::testing::OrdinaryUser> user;
    if (c.locked) user.emplace();
    if (user && user->failed()) GTEST_SKIP() << "cannot take the rights of an ordinary user";
    for (const auto& [name, command] : commands) {
        // Cleared before each command, so each message is counted on its own.
        r.window.messages.clear();
        r.window.message_icons.clear();
        command();
        ASSERT_EQ(r.window.messages.size(), 1U) << name;
        EXPECT_EQ(r.window.messages[0].rfind(c.text_start, 0), 0U) << name << ": " << r.window.messages[0];
        EXPECT_EQ(r.window.message_icons[0], chess::MessageIcon::critical) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Book, BookMessages,
                         ::testing::Values(BookMessageCase{"Missing", false, "Cannot find file:\r\n"},
                                           BookMessageCase{"Locked", true, "File is locked - cannot access:\r\n"}),
                         [](const ::testing::TestParamInfo<BookMessageCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// Another failure to open the book is told with the information icon, as
// the system describes it.
TEST(BookMessages, IconOfEachKindOfMessage)
{
    // The four prefixes the book commands use take the critical icon. Any other text, such as a
    // system's own description, takes the information icon.
    EXPECT_EQ(file_message_icon("Cannot find file:\r\n\"x.cbk\""), chess::MessageIcon::critical);
    EXPECT_EQ(file_message_icon("File is locked - cannot access:\r\nx.cbk"), chess::MessageIcon::critical);
    EXPECT_EQ(file_message_icon("Damaged book:\r\nx.cbk"), chess::MessageIcon::critical);
    EXPECT_EQ(file_message_icon("No games:\r\nx.cbi"), chess::MessageIcon::critical);
    EXPECT_EQ(file_message_icon("Input/output error"), chess::MessageIcon::information);
}

}  // namespace
}  // namespace korvane::openings
