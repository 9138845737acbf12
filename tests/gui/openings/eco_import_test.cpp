/*
 * Tests the import of an ECO text table into a base of games. parse_eco_lines turns raw lines into
 * openings with code, name and move text, and eco_table_number maps a code to a number.
 * eco_opening_record builds one CBF record per opening, whose encoded header the parameterized
 * test checks. convert_eco_file runs the whole path from a text file to a .cbf base and its index,
 * naming the openings it could not convert in one message before the closing one.
 */
#include "book_fixture.h"
#include "gamefiles/cbf_format.h"
#include "openings/eco_import.h"
#include "pgn/text_reader.h"

#include <fstream>

namespace korvane::openings {
namespace {

TEST(EcoTable, LineKinds)
{
    const std::vector<std::string> lines = {
        "1.e2e4",  // before the first name line: skipped
        "------------------------------------ A00",
        "A00 Polish",
        "1.e2e4 e7e5",
        "g1f3 b8c6",
        "  B22 Name after",
        "------------------------------------ B22",
        "   1.c2c4",
        "F00 not a name",
        "\tA00 tab",
        "x",
        "-----",
        "C00 No moves",
    };
    const EcoTable table = parse_eco_lines(lines);
    // Three openings come out: A00 Polish, B22 Name after and C00 No moves. Leading blanks still
    // allow a name line but a leading tab does not, and F lies outside A to E.
    ASSERT_EQ(table.openings.size(), 3U);
    EXPECT_EQ(table.orphan_move_lines, std::vector<std::int64_t>({1}));
    EXPECT_EQ(table.openings[0].name, "A00 Polish");
    EXPECT_EQ(table.openings[0].eco_text, "A00");
    // Move lines are joined with the "1." prefix dropped and a blank after each move.
    EXPECT_EQ(table.openings[0].move_text, "e2e4 e7e5 g1f3 b8c6 ");
    // Tokenizing that text gives the four moves.
    EXPECT_EQ(eco_move_tokens(table.openings[0].move_text).size(), 4U);
    // The ECO line read last before the first move line counts, even after the name.
    EXPECT_EQ(table.openings[1].name, "B22 Name after");
    EXPECT_EQ(table.openings[1].eco_text, "B22");
    // Leading blanks and the "1." prefix are dropped from the move line.
    EXPECT_EQ(table.openings[1].move_text, "c2c4 ");
    // A short ECO line sets the empty text; an opening without move line keeps "".
    EXPECT_EQ(table.openings[2].eco_text, "");
    EXPECT_EQ(table.openings[2].move_text, "");
}

TEST(EcoTable, Numbers)
{
    // Codes number from 1 as letter index times 100 plus the two digits plus 1: B22 gives 1*100 +
    // 22 + 1 = 123 and E99 gives 4*100 + 99 + 1 = 500. Any other text gives 0.
    EXPECT_EQ(eco_table_number("A00"), 1);
    EXPECT_EQ(eco_table_number("E99"), 500);
    EXPECT_EQ(eco_table_number("B22"), 123);
    EXPECT_EQ(eco_table_number(""), 0);
    EXPECT_EQ(eco_table_number("F00"), 0);
    EXPECT_EQ(eco_table_number("A0x"), 0);
    EXPECT_EQ(eco_table_number("A 1"), 0);
}

struct HeaderCase {
    const char* name;
    const char* eco;
    const char* moves;
    int byte4;
    int byte5_bits;
    int byte10;
    int byte12;
};

class EcoRecordTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(EcoRecordTable, Header)
{
    const HeaderCase& c = GetParam();
    auto work = std::make_unique<chess::GameState>();
    // An 80-character name checks that the stored name is cut to 63 characters.
    EcoOpening opening{std::string(80, 'N'), c.eco, c.moves, 1};
    auto made = eco_opening_record(opening, *work);
    ASSERT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(made));
    gamefiles::CbfCodecState codec;
    const auto stored = gamefiles::encode_record(codec, std::get<gamefiles::CbfRecord>(made));
    const auto& h = codec.cbf_header_info;
    EXPECT_EQ(h.player_len_byte, c.byte4);
    EXPECT_EQ(h.source_len_byte, 63 + c.byte5_bits);  // the name cut to 63
    EXPECT_EQ(h.flags, c.byte10);
    EXPECT_EQ(h.byte12, c.byte12);
    EXPECT_EQ(h.year, 127);
    EXPECT_EQ(h.result, 3);
    EXPECT_EQ(h.eco_sub, 0);
    EXPECT_EQ(h.comments_len, 0);
    const int n = static_cast<int>(eco_move_tokens(c.moves).size());
    EXPECT_EQ(h.moves, n + 1);
    // Each move takes one byte after the fixed parts and the 63-character name.
    EXPECT_EQ(stored.size(), 14U + 13U + 63U + static_cast<std::size_t>(n));
}

INSTANTIATE_TEST_SUITE_P(
    Eco, EcoRecordTable,
    ::testing::Values(HeaderCase{"A00TwoMoves", "A00", "e2e4 e7e5 ", 13, 0, 2, 1},
                      HeaderCase{"E99", "E99", "d2d4 ", 13 + 192, 192, 40, 1},
                      HeaderCase{"B22", "B22", "e2e4 c7c5 c2c3 ", 13 + 192, 0, 54, 2},
                      HeaderCase{"NoEco", "", "e2e4 ", 13, 0, 0, 1},
                      HeaderCase{"NoMoves", "C20", "", 141, 64, 58, 0}),
    [](const ::testing::TestParamInfo<HeaderCase>& param_info) { return std::string(param_info.param.name); });

TEST(EcoImport, CastlingAndBadMoves)
{
    korvane::testing::ScratchDir dir;
    {
        std::ofstream out(dir / "t.txt", std::ios::binary);
        out << "------------------------------------ C65\r\n"
               "C65 Berlin\r\n"
               "1.e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 e1g1\r\n"
               "------------------------------------ A00\r\n"
               "A00 Broken\r\n"
               "1.e2e5\r\n"
               "A00 Empty\r\n";
    }
    chess::HeadlessWindow window;
    // The base name has no extension: the run writes temp_eco.cbf and an index that is read back
    // as temp_eco.
    const EcoImportResult result = convert_eco_file(dir / "t.txt", dir / "temp_eco", window);
    ASSERT_TRUE(result.converted);
    // 1.e2e5 is illegal, so A00 Broken is named in the first message. A00 Empty has no move line
    // but still converts, giving 2 games.
    EXPECT_EQ(result.games, 2);
    ASSERT_EQ(window.messages.size(), 2U);
    EXPECT_NE(window.messages[0].find("A00 Broken"), std::string::npos);
    EXPECT_EQ(window.messages[1], "File converted to " + (dir / "temp_eco.cbf").string());
    gamefiles::CbfCodecState codec;
    auto index = gamefiles::read_cbi_index_file(codec, dir / "temp_eco");
    ASSERT_TRUE(std::holds_alternative<gamefiles::CbiIndex>(index));
    const auto& checked = std::get<gamefiles::CbiIndex>(index);
    ASSERT_EQ(checked.game_count, 2);
    auto record = gamefiles::read_cbf_record_file(codec, dir / "temp_eco", 1);
    ASSERT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(record));
    const auto& r = std::get<gamefiles::CbfRecord>(record);
    // All seven moves are stored, castling included.
    EXPECT_EQ(r.move_bytes.size(), 7U);
    EXPECT_EQ(r.source, "C65 Berlin");
    EXPECT_EQ(r.player, "white - black");
    // 266 is the table number of C65: 2*100 + 65 + 1.
    EXPECT_EQ(gamefiles::eco_number_from_header(r.header.player_len_byte, r.header.source_len_byte, r.header.flags),
              266);
}

TEST(EcoImport, ALineTooLongIsNamedAndTheOpeningsAroundItConverted)
{
    korvane::testing::ScratchDir dir;
    {
        std::ofstream out(dir / "t.txt", std::ios::binary);
        out << "------------------------------------ C65\r\n"
               "C65 Berlin\r\n"
               "1.e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 e1g1\r\n"
            << std::string(pgn::TextReader::max_line_length + 1, 'x')
            << "\r\n------------------------------------ C20\r\n"
               "C20 King's pawn\r\n"
               "1.e2e4 e7e5\r\n";
    }
    chess::HeadlessWindow window;
    const EcoImportResult result = convert_eco_file(dir / "t.txt", dir / "temp_eco", window);
    ASSERT_TRUE(result.converted);
    EXPECT_EQ(result.games, 2);
    ASSERT_EQ(window.messages.size(), 2U);
    EXPECT_EQ(window.messages[0], "Openings not converted:\r\nline 4: longer than 1 MB\r\n");
}

TEST(EcoImport, MissingTableDoesNothing)
{
    korvane::testing::ScratchDir dir;
    chess::HeadlessWindow window;
    // A missing table writes no message and creates no base.
    const EcoImportResult result = convert_eco_file(dir / "none.txt", dir / "temp_eco", window);
    EXPECT_FALSE(result.converted);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "temp_eco.cbf"));
}

}  // namespace
}  // namespace korvane::openings
