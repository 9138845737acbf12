// The first page of a CBF database: the 15 columns of known games, the
// number widths, the moves and ending columns, and pages in list order.
#include <gtest/gtest.h>

#include <numeric>
#include <span>

#include "case_names.h"
#include "chess/game_summary.h"
#include "database/list_pages.h"
#include "database/list_rows.h"
#include "database/open_database.h"
#include "database_fixture.h"
#include "pgn/pgn_import.h"

namespace korvane::database {
namespace {

using namespace testing;
using Row = std::array<std::string, list_column_count>;

// Five records chosen to exercise each column in the expected rows of the test below. Players are
// split at '-', and a bracketed part of the source becomes the annotator. The year is 1900 plus
// the signed year byte (96 gives 1996, 200 gives 1844, 126 gives 2026). Each Elo byte shows as
// 1600 plus 5 times its value (180 gives 2500, 1 gives 1605, 255 gives 2875). Result 2, 1 and 0
// show as "1-0", "1/2" and "0-1".
std::vector<gf::CbfRecord> known_games() {
    std::vector<gf::CbfRecord> records;
    RecordFields a;
    a.player = "Alpha_A-Beta_B";
    a.source = "Open [Annot]";
    a.eco = 1;
    a.year_byte = 96;
    a.white_elo = 180;
    a.result = 2;
    // byte12 is shown padded to three digits, as "041".
    a.byte12 = 41;
    a.comments = true;
    records.push_back(make_record(a));

    RecordFields b;
    b.player = "Kasparov-Karpov";
    b.source = "Linares (3)";
    b.eco = 500;
    b.subcode = 32;
    b.year_byte = 200;  // signed: 1844
    b.black_elo = 1;
    b.result = 1;
    b.byte12 = 7;
    // Comments without a bracketed annotator are expected to show "?" in the annotator column.
    b.comments = true;
    records.push_back(make_record(b));

    RecordFields c;
    c.player = "Solo";
    c.source = "Study";
    c.eco = 113;  // B12, hidden by the set-up position
    c.setup = true;
    c.result = 0;
    records.push_back(make_record(c));

    RecordFields d;
    d.player = "Smith_J-Jones_K";
    d.source = "Club";
    d.eco = 113;
    d.subcode = 5;
    d.year_byte = 126;
    d.white_elo = 255;
    d.black_elo = 255;
    d.result = 2;
    d.byte12 = 255;
    records.push_back(make_record(d));

    RecordFields e;
    // A lone "-" leaves White and Black empty, and year byte 0 shows as "?".
    e.player = "-";
    e.source = "";
    e.eco = 0;
    e.subcode = 0;
    e.result = 1;
    records.push_back(make_record(e));
    return records;
}

TEST(CbfGameList, FirstPageShowsTheColumnsOfKnownGames) {
    Harness h;
    write_database(h.path("known"), known_games());
    const auto opened = open_database(h.db, h.dw, h.options, h.path("known.cbf").string());
    ASSERT_TRUE(opened.opened) << opened.message;
    const std::vector<Row> expected = {
        {"1", "Alpha_A", "2500", "Beta_B", "", "Open", "A00", "1996", "1-0", "041", "Annot", "", "",
         "", ""},
        {"2", "Kasparov", "", "Karpov", "1605", "Linares (3)", "E99", "1844", "1/2", "007", "?", "",
         "", "", ""},
        {"3", "Solo", "", "", "", "Study", "pos", "?", "0-1", "000", "", "", "", "", ""},
        {"4", "Smith_J", "2875", "Jones_K", "2875", "Club", "B12/05", "2026", "1-0", "255", "", "",
         "", "", ""},
        {"5", "", "", "", "", "", "", "?", "1/2", "000", "", "", "", "", ""},
    };
    // Every row's fifteen texts are compared, and no row may start out marked.
    ASSERT_EQ(h.db.model.rows().size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(h.db.model.rows()[r].texts, expected[r]) << "row " << r + 1;
        EXPECT_FALSE(h.db.model.rows()[r].marked);
    }
    EXPECT_EQ(h.db.state.game_count, 5);
    EXPECT_TRUE(h.db.list_visible);
    EXPECT_EQ(h.window.status_panel(game_count_panel), "5");
    // The label panel shows the database's .cbf name with a trailing space.
    EXPECT_EQ(h.window.status_panel(database_label_panel), h.path("known").string() + ".cbf ");
    EXPECT_FALSE(h.window.busy_pointer);
    EXPECT_TRUE(h.window.messages.empty());
}

TEST(CbfGameList, NumbersArePaddedToTheDigitsOfTheGameCount) {
    struct Case {
        int games;
        std::string first, last;
    };
    for (const Case& c : {Case{5, "1", "5"}, Case{10, "01", "10"}, Case{150, "001", "150"},
                          Case{1000, "0001", "1000"}}) {
        Harness h;
        // Page rows are raised to 2000 so that even 1000 games fit on one page and the last number
        // is on it.
        h.db.state.list_page_rows = 2000;
        write_database(h.path("n"), numbered_records(c.games));
        ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("n.cbf").string()).opened);
        ASSERT_EQ(h.db.model.rows().size(), static_cast<std::size_t>(c.games));
        EXPECT_EQ(cell(h.db, 0, col_number), c.first);
        // Numbers are padded to the digits of the game count: 10 games give "01", and 1000 give
        // "0001".
        EXPECT_EQ(cell(h.db, c.games - 1, col_number), c.last);
    }
}

TEST(CbfGameList, PagesCutAtTheGameCountAndFollowTheListOrder) {
    Harness h;
    write_database(h.path("n"), numbered_records(12));
    h.db.state.list_page_rows = 5;
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("n.cbf").string()).opened);
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    // Twelve games at five per page need more than one page, so the scroll bar is shown.
    EXPECT_TRUE(h.db.scroll.visible);

    // The requested range 10 to 99 is cut at the game count of 12.
    EXPECT_TRUE(load_game_list(h.db, h.window, h.options, h.db.state.database_name, 10, 99, false));
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{10, 11, 12}));
    // A first game after the last gives an empty page.
    EXPECT_TRUE(load_game_list(h.db, h.window, h.options, h.db.state.database_name, 7, 6, false));
    EXPECT_TRUE(h.db.model.rows().empty());

    // A sort's order and marks are kept by a page without reload.
    h.db.state.list_columns = {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // The second row, game 11, is expected to be the marked one, so entry 10 stands for game 11.
    h.db.state.game_marks[10] = true;
    EXPECT_TRUE(load_game_list(h.db, h.window, h.options, h.db.state.database_name, 1, 3, false));
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{12, 11, 10}));
    EXPECT_TRUE(h.db.model.rows()[1].marked);
    EXPECT_EQ(cell(h.db, 1, col_white), "White11");
    // A reload starts again in file order without marks.
    EXPECT_TRUE(load_game_list(h.db, h.window, h.options, h.db.state.database_name, 1, 3, true));
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_FALSE(h.db.state.game_marks[10]);
}

// A record that cannot be read (here its header zeroed) keeps its row with
// its number alone, padded as the numbers of the rows around it: the games
// after it stay listed in their places, on its page and the pages after.
struct DamagedListCase {
    const char* name;
    int games;
    int damaged_game;
    // The number text expected in the damaged game's row, padded to the width of the game count.
    const char* number;
};

class DamagedRecordInTheList : public ::testing::TestWithParam<DamagedListCase> {};

TEST_P(DamagedRecordInTheList, KeepsItsRowWithItsNumberAlone) {
    const DamagedListCase& c = GetParam();
    Harness h;
    write_database(h.path("d"), numbered_records(c.games));
    gf::CbfCodecState codec;
    // The index gives each record's offset in the data file, so exactly that record's header can
    // be zeroed.
    auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.path("d")));
    std::string data = korvane::testing::read_file(h.path("d.cbf"));
    const auto start = static_cast<std::size_t>(index.offsets[static_cast<std::size_t>(c.damaged_game)]);
    for (int k = 0; k < gf::cbf_header_size; ++k) data[start + static_cast<std::size_t>(k)] = 0;
    korvane::testing::write_file(h.path("d.cbf"), data);
    // Four rows a page puts the damaged game on the first page or on a later one, depending on the
    // case.
    h.db.state.list_page_rows = 4;
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("d.cbf").string()).opened);
    EXPECT_EQ(h.db.state.game_count, c.games);
    EXPECT_EQ(page_games(h.db), (std::vector<std::int64_t>{1, 2, 3, 4}));
    std::vector<std::int64_t> listed;
    // Every page is walked in turn, so the collected game numbers can be compared with 1 to the
    // game count.
    for (int first = 1; first <= c.games; first += 4) {
        if (first > 1) {
            ASSERT_TRUE(load_game_list(h.db, h.window, h.options, h.db.state.database_name, first, first + 3,
                                       false));
        }
        const std::vector<std::int64_t> games = page_games(h.db);
        listed.insert(listed.end(), games.begin(), games.end());
        for (int row = 0; row < static_cast<int>(games.size()); ++row) {
            const std::int64_t game = games[static_cast<std::size_t>(row)];
            if (game != c.damaged_game) {
                EXPECT_EQ(cell(h.db, row, col_white), "White" + std::to_string(game));
                continue;
            }
            EXPECT_EQ(cell(h.db, row, col_number), c.number);
            EXPECT_EQ(cell(h.db, row, col_white), "");
            // The row above is taken, or the row below on a page's first row, to check that the
            // damaged row's number has the same width as its neighbour's.
            const int neighbour = row > 0 ? row - 1 : row + 1;
            EXPECT_EQ(cell(h.db, row, col_number).size(), cell(h.db, neighbour, col_number).size());
        }
    }
    std::vector<std::int64_t> all(static_cast<std::size_t>(c.games));
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(listed, all);
    EXPECT_TRUE(h.window.messages.empty()) << ::testing::PrintToString(h.window.messages);
}

// Six games give one-digit numbers, and twelve give two ("03", "09", "11").
INSTANTIATE_TEST_SUITE_P(CbfGameList, DamagedRecordInTheList,
                         ::testing::Values(DamagedListCase{"FirstGame", 6, 1, "1"},
                                           DamagedListCase{"ThirdGame", 6, 3, "3"},
                                           DamagedListCase{"ThirdOfTwelve", 12, 3, "03"},
                                           DamagedListCase{"NinthOfTwelve", 12, 9, "09"},
                                           DamagedListCase{"EleventhOfTwelve", 12, 11, "11"}),
                         korvane::testing::NamedCase{});

TEST(CbfGameList, MovesAndEndingColumnsComeFromTheMainLine) {
    Harness h;
    korvane::testing::write_file(
        h.path("g.pgn"),
        "[Event \"A\"]\n[White \"W\"]\n[Black \"B\"]\n\n"
        "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
        "[Event \"B\"]\n[FEN \"8/8/8/8/8/8/k7/K7 w - - 0 1\"]\n[SetUp \"1\"]\n\n"
        "1. Kb1 1/2-1/2\n");
    pgn::ImportRequest request;
    request.pgn_file = h.path("g.pgn");
    request.private_folder = h.dir.path();
    // The import must write both PGN games, the second from a set-up position, into the temp pair
    // opened next.
    ASSERT_EQ(pgn::convert_pgn(request, h.window, h.progress).games_written, 2);

    // With show_moves set, the list reads each game's moves to fill the moves column.
    h.options.show_moves = true;
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("temp.cbf").string()).opened);
    ASSERT_EQ(h.db.model.rows().size(), 2U);
    const std::string moves = cell(h.db, 0, col_move_list);
    EXPECT_NE(moves.find("e4"), std::string::npos) << moves;
    EXPECT_NE(moves.find("Bb5"), std::string::npos) << moves;
    // The same as a replay of the record by itself.
    gf::CbfCodecState codec;
    auto index = std::get<gf::CbiIndex>(gf::read_cbi_index_file(codec, h.path("temp")));
    auto record =
        std::get<gf::CbfRecord>(gf::read_cbf_record_file(codec, h.path("temp"), 1));
    auto work = std::make_unique<chess::GameState>();
    const auto summary = chess::summarize_game_moves(*work, record.move_bytes, h.options);
    EXPECT_EQ(moves, summary.moves_text);
    // The set-up game has no moves or ending columns.
    EXPECT_EQ(cell(h.db, 1, col_eco), "pos");
    EXPECT_EQ(cell(h.db, 1, col_move_list), "");
    EXPECT_EQ(cell(h.db, 1, col_ending_a), "");
    // With the moves column shown it is expected at position 1 with width 14000.
    EXPECT_EQ(h.db.columns.position[col_move_list], 1);
    EXPECT_EQ(h.db.columns.width[col_move_list], 14000);

    // With both checks clear no move data is read.
    h.options.show_moves = false;
    // The reload must run without show_moves, so the moves column is left empty and no move data
    // is read.
    ASSERT_TRUE(load_game_list(h.db, h.window, h.options, h.db.state.database_name, 1, 2, true));
    EXPECT_EQ(cell(h.db, 0, col_move_list), "");
    // The hidden moves column is expected back at position 14 with width 1200.
    EXPECT_EQ(h.db.columns.position[col_move_list], 14);
    EXPECT_EQ(h.db.columns.width[col_move_list], 1200);
}

}  // namespace
}  // namespace korvane::database
