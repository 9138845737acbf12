/*
 * Tests the writer of the scratch game record. Each test fills a game, calls write_temp_game to
 * write the temp1 .cbf and .cbi pair into the private folder, and reads it back through the codec
 * the loader uses. Tables of cases pin down how header texts become record bytes, and how the
 * writer also rewrites some header fields in the game itself. Other tests cover the main-line move
 * count, set-up positions, the comments block, a failed write, and a full load through
 * read_cbf_game and apply_cbf_game.
 */
#include "gamefiles/temp_game_writer.h"

#include "gamefiles/game_loader.h"

#include "case_names.h"
#include "game_files_fixture.h"

namespace korvane::gamefiles {
namespace {

namespace fs = std::filesystem;

// Every test starts from the same header (Smith against Jones, 1985, 1-0, B12) and the three move
// bytes 12, 5, 7, and changes only the fields it checks.
class TempGameWriter : public GameFilesTest {
protected:
    TempGameWriter()
    {
        chess::GameHeader& h = game->header;
        h.hdr_white = "Smith";
        h.hdr_black = "Jones";
        h.hdr_white_elo = "2450";
        h.hdr_black_elo = "";
        h.hdr_year = "1985";
        h.hdr_result = "1-0";
        h.hdr_eval = "0";
        h.hdr_source = "Open";
        h.hdr_eco = "B12";
        h.hdr_eco_sub = "\\05";
        game->ply_count = 3;
        game->move_bytes[0] = 12;
        game->move_bytes[1] = 5;
        game->move_bytes[2] = 7;
    }

    fs::path base() const { return files.private_folder / "temp1"; }

    // Writes the current game and reads the scratch record back.
    CbfRecord write_and_read()
    {
        // The helper uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in
        // functions that return void; on a failed read it returns an empty CbfRecord, so the later
        // field checks fail instead of touching a missing value.
        const auto error = write_temp_game(*game, files);
        EXPECT_FALSE(error.has_value()) << error.value_or("");
        CbfCodecState reader;
        auto index = read_cbi_index_file(reader, base());
        EXPECT_TRUE(std::holds_alternative<CbiIndex>(index));
        if (!std::holds_alternative<CbiIndex>(index)) {
            return {};
        }
        auto record = read_cbf_record_file(reader, base(), 1);
        EXPECT_TRUE(std::holds_alternative<CbfRecord>(record));
        return std::holds_alternative<CbfRecord>(record) ? std::get<CbfRecord>(record) : CbfRecord{};
    }
};

TEST_F(TempGameWriter, IndexHoldsWords2And2AndLengthPlus3)
{
    const CbfRecord record = write_and_read();
    const auto data = file_bytes(fs::path(base()) += ".cbf");
    const auto index = file_bytes(fs::path(base()) += ".cbi");
    // Worked numbers: the data file is 14 + 11 + 4 + 3 = 32 bytes, where 11 is the length of
    // "Smith-Jones", 4 the length of "Open" and 3 the number of moves, so the last index word is
    // 35. The one-byte cast keeps this right only while the data file has at most 252 bytes.
    const auto end = static_cast<std::uint8_t>(data.size() + 3);
    EXPECT_EQ(index, (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, end}));
    EXPECT_EQ(record.move_bytes, (std::vector<std::uint8_t>{12, 5, 7}));
    EXPECT_EQ(record.player, "Smith-Jones");
    EXPECT_EQ(record.source, "Open");
    EXPECT_TRUE(record.comments_block.empty());
    EXPECT_EQ(data.size(), 14u + 11 + 4 + 3);
}

TEST_F(TempGameWriter, WithoutAPrivateFolderNothingIsWritten)
{
    // With no private folder the write must return an error and leave no temp1.cbf in the working
    // directory.
    files.private_folder.clear();
    const auto error = write_temp_game(*game, files);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(fs::exists("temp1.cbf"));
}

TEST_F(TempGameWriter, PrivateFolderIsCreatedForTheUserAlone)
{
    write_and_read();
    const auto perms = fs::status(files.private_folder).permissions();
    // The folder the writer creates must give no rights at all to the group or to others.
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(TempGameWriter, HeaderValuesAndFieldsTheWriterChanges)
{
    // The site is set only so the test can see the writer empty it.
    game->header.hdr_site = "Berlin";
    const CbfRecord record = write_and_read();
    const CbfHeaderInfo& h = record.header;
    EXPECT_EQ(h.year, 85);
    EXPECT_EQ(h.result, 2);
    EXPECT_EQ(h.white_elo, 170);
    EXPECT_EQ(h.black_elo, 0);
    EXPECT_EQ(eco_number_from_header(h.player_len_byte, h.source_len_byte, h.flags), 113);
    EXPECT_EQ(h.eco_sub, 0);  // the scratch record carries sub-code 0
    EXPECT_EQ(h.moves, 4);
    // The check byte is derived from the year, the White Elo code and the moves byte; the test
    // recomputes it with cbf_check_byte.
    EXPECT_EQ(h.check, cbf_check_byte(85, 170, 4));
    // Besides writing the bytes, the writer rewrites the game's own header: it builds the date
    // from the year, empties the site and the ECO sub-code, and sets the empty Black rating to
    // 1600.
    EXPECT_EQ(game->header.hdr_date, "1985.??.??");
    EXPECT_EQ(game->header.hdr_site, "");
    EXPECT_EQ(game->header.hdr_eco_sub, "");
    EXPECT_EQ(game->header.hdr_black_elo, "1600");
}

struct WrittenResultCase {
    std::string result;
    std::string eval;
    int byte;
};

TEST_F(TempGameWriter, ResultBytes)
{
    // Each case pairs a result text with an eval text because the byte can depend on both; "1/2"
    // and "1/2-1/2" are written alike.
    const WrittenResultCase cases[] = {{"1-0", "0", 2}, {"0-1", "0", 0}, {"1/2", "0", 1}, {"1/2-1/2", "0", 1},
                                {"*", "4", 3},   {"", "5", 23},   {"+-", "1", 7}};
    for (const auto& c : cases) {
        game->header.hdr_result = c.result;
        game->header.hdr_eval = c.eval;
        EXPECT_EQ(write_and_read().header.result, c.byte) << c.result;
    }
}

struct YearCase {
    std::string year;
    int byte;
};

TEST_F(TempGameWriter, YearBytesWithUnrepresentableYearsUnknown)
{
    // The cases fit the year minus 1900 kept in one byte: 1844 gives -56, read back as 200, and
    // 1772 gives -128, read back as 128. Years outside 1772 to 2026, and text that is not a year,
    // give 127.
    const YearCase cases[] = {{"??", 127}, {"1985", 85}, {"1844", 200}, {"2026", 126}, {"2027", 127}, {"1771", 127},
                              {"1772", 128}, {"", 127}};
    for (const auto& c : cases) {
        game->header.hdr_year = c.year;
        // Reading the field as an unsigned byte lets values above 127 compare equal to the table.
        EXPECT_EQ(static_cast<std::uint8_t>(write_and_read().header.year), c.byte) << c.year;
    }
}

struct EloCase {
    std::string rating;
    int code;
    std::string text_after;
};

TEST_F(TempGameWriter, EloCodes)
{
    // The cases fit the rating minus 1600, divided by 5, rounded and held to 0..255. So 2453 gives
    // 853 / 5 = 170.6, which is 171, and 2452 gives 170. An empty or low rating gives 0 and is
    // rewritten as "1600" in the header.
    const EloCase cases[] = {{"1550", 0, "1600"}, {"", 0, "1600"},      {"2450", 170, "2450"}, {"2452", 170, "2452"},
                             {"2453", 171, "2453"}, {"2875", 255, "2875"}, {"3100", 255, "3100"}};
    for (const auto& c : cases) {
        game->header.hdr_white_elo = c.rating;
        EXPECT_EQ(write_and_read().header.white_elo, c.code) << c.rating;
        EXPECT_EQ(game->header.hdr_white_elo, c.text_after) << c.rating;
    }
}

struct PlayerCase {
    std::string white;
    std::string black;
    std::string player;
    std::string white_after;
};

TEST_F(TempGameWriter, PlayerStrings)
{
    // Hyphens inside a name become underscores, since a hyphen separates the two players; spaces
    // and a trailing dot are dropped. A name that is "?" or empty is left out, and two empty names
    // give "?". The string is cut to 63 characters, but the game's White text, though cleaned the
    // same way, is not cut.
    const PlayerCase cases[] = {
        {"Smith-Jones, J.", "Brown", "Smith_Jones,J-Brown", "Smith_Jones,J"},
        {"", "", "?", ""},
        {"?", "Black", "?-Black", "?"},
        {"White", "?", "White", "White"},
        {"Kasparov, Garry", "Karpov,  A.", "Kasparov,Garry-Karpov,A", "Kasparov,Garry"},
        {std::string(70, 'w'), "b", std::string(63, 'w'), std::string(70, 'w')},
    };
    for (const auto& c : cases) {
        game->header.hdr_white = c.white;
        game->header.hdr_black = c.black;
        EXPECT_EQ(write_and_read().player, c.player) << c.white;
        EXPECT_EQ(game->header.hdr_white, c.white_after) << c.white;
    }
}

TEST_F(TempGameWriter, SourceStringWithRoundAndAnnotator)
{
    // The round goes in parentheses and the annotator in brackets after the source; a round of "?"
    // is left out, and an empty source is written as "?".
    game->header.hdr_round = "3";
    game->header.hdr_annotator = "Smith";
    EXPECT_EQ(write_and_read().source, "Open (3) [Smith]");
    game->header.hdr_source = "";
    game->header.hdr_round = "?";
    EXPECT_EQ(write_and_read().source, "? [Smith]");
}

// Byte 12 holds the full moves of the main line as the stream has it when
// it is written, whatever count the game was read with (an edit may have
// changed the main line since), and at most 255.
struct MainLineCase {
    const char* name;
    std::vector<std::uint8_t> stream;
    int full_moves;
};

class TempGameMoveCount : public TempGameWriter, public ::testing::WithParamInterface<MainLineCase> {};

TEST_P(TempGameMoveCount, ByteTwelveCountsTheMainLine)
{
    const MainLineCase& c = GetParam();
    // The preset count of 20 must be replaced, both in the written byte and in the game's header.
    game->header.hdr_byte12 = 20;  // the count the game was read with
    game->ply_count = static_cast<int>(c.stream.size());
    std::copy(c.stream.begin(), c.stream.end(), game->move_bytes.begin());
    EXPECT_EQ(write_and_read().header.byte12, c.full_moves);
    EXPECT_EQ(game->header.hdr_byte12, c.full_moves);
}

std::vector<std::uint8_t> plies(std::size_t n)
{
    return std::vector<std::uint8_t>(n, 7);
}

// The cases fit full moves = (main-line plies + 1) / 2, capped at 255. In VariationLeftOut, 255
// opens and 128 closes a variation, leaving 12, 5, 7, 7, 7: five plies and three moves. A
// commented ply such as 140 and a null move 0 still count. 507 plies give 254, while 600 would
// give 300 and is capped.
INSTANTIATE_TEST_SUITE_P(
    TempGameWriter, TempGameMoveCount,
    ::testing::Values(MainLineCase{"Empty", {}, 0},
                      MainLineCase{"ThreePlies", {12, 5, 7}, 2},
                      MainLineCase{"VariationLeftOut", {12, 5, 255, 9, 9, 9, 128, 7, 7, 7}, 3},
                      MainLineCase{"NestedVariation", {12, 255, 9, 255, 9, 9, 128, 9, 128, 5, 7, 7}, 2},
                      MainLineCase{"CommentedMovesCount", {140, 133, 135, 136}, 2},
                      MainLineCase{"NullMoveCounts", {12, 0, 7}, 2},
                      MainLineCase{"CappedAt255", plies(600), 255},
                      MainLineCase{"BelowTheCap", plies(507), 254},
                      MainLineCase{"EightyOnePlies", plies(81), 41}),
    korvane::testing::NamedCase{});

TEST_F(TempGameWriter, SetUpGameCarriesSideCastlingAndEnPassant)
{
    game->setup_flag = true;
    // Set-up bytes 2 and 30 hold arbitrary values that must be copied unchanged into the record's
    // set-up block.
    game->setup_bytes[2] = 0x10;
    game->setup_bytes[30] = 0x90;
    // The start position's snapshot keeps the side to move inverted.
    chess::Position& start = game->ply_history[chess::first_ply];
    start.white_to_move = true;
    start.white_castle_short = true;
    // The current level (after some moves) does not count.
    game->level().white_to_move = true;
    game->level().black_castle_long = true;
    game->level().ep_file = 4;
    CbfRecord record = write_and_read();
    EXPECT_EQ(record.header.flags, 11);
    EXPECT_EQ(record.header.eco_sub, 0);
    ASSERT_TRUE(record.setup.has_value());
    EXPECT_EQ((*record.setup)[2], 0x10);
    EXPECT_EQ((*record.setup)[30], 0x90);
    // An en passant file set on the start snapshot must come back through the header flags and
    // eco_sub, decoded by setup_state_from_header.
    start.ep_file = 7;
    record = write_and_read();
    EXPECT_EQ(setup_state_from_header(record.header.flags, record.header.eco_sub).ep_file, 7);
}

TEST_F(TempGameWriter, CommentsOnTwoMovesMakeABlockOfBothRecords)
{
    // Adding 128 flags moves 0 and 2 as commented; each annotation_code entry ends in 255.
    game->move_bytes[0] = 12 + 128;
    game->move_bytes[2] = 7 + 128;
    game->annotation_code[0] = byte_string({1, 255});
    game->annotation_code[2] = byte_string({0, 0, 0, 0}) + "good" + byte_string({255});
    const CbfRecord record = write_and_read();
    // The block starts with a single 255 byte and then holds the records in move order;
    // comments_len 1 + 2 + 9 counts that byte, the two-byte first record and the nine-byte second
    // one ("good" plus five bytes).
    const std::string expected = byte_string({255, 1, 255, 0, 0, 0, 0}) + "good" + byte_string({255});
    EXPECT_EQ(std::string(record.comments_block.begin(), record.comments_block.end()), expected);
    EXPECT_EQ(record.header.comments_len, 1 + 2 + 9);
}

TEST_F(TempGameWriter, FlaggedMoveWithoutRecordKeepsTheLaterRecordsInPlace)
{
    game->move_bytes[0] = 12 + 128;
    game->move_bytes[2] = 7 + 128;
    game->annotation_code[2] = byte_string({2, 255});
    const CbfRecord record = write_and_read();
    // Move 0 is flagged but has no annotation code, so 0, 255 is written in its place, keeping
    // move 2's record second in the block.
    EXPECT_EQ(record.comments_block, (std::vector<std::uint8_t>{255, 0, 255, 2, 255}));
}

TEST_F(TempGameWriter, VariationMarkersAreNotFlaggedMoves)
{
    game->ply_count = 5;
    // 255 and 128 open and close a variation; even though 128 has the comment bit set, it must be
    // written unchanged and must get no comments record.
    game->move_bytes[1] = 255;
    game->move_bytes[3] = 128;
    game->move_bytes[4] = 9;
    const CbfRecord record = write_and_read();
    EXPECT_EQ(record.move_bytes, (std::vector<std::uint8_t>{12, 255, 7, 128, 9}));
    EXPECT_TRUE(record.comments_block.empty());
}

TEST_F(TempGameWriter, FailedWriteIsReportedAndLeavesTheOldPair)
{
    write_and_read();
    const auto before = file_bytes(fs::path(base()) += ".cbf");
    // A folder in the way of the temporary data file makes the write fail.
    const fs::path blocker = fs::path(base()) += ".cbf.new";
    fs::create_directory(blocker);
    std::ofstream(blocker / "keep") << "x";
    game->move_bytes[0] = 1;
    const auto error = write_temp_game(*game, files);
    // The blocker is removed before the asserts, so a failing assert cannot leave it in the
    // folder.
    fs::remove_all(blocker);
    ASSERT_TRUE(error.has_value());
    // The error must name the data file, and the earlier pair must stay the same byte for byte.
    EXPECT_NE(error->find("temp1.cbf"), std::string::npos) << *error;
    EXPECT_EQ(file_bytes(fs::path(base()) += ".cbf"), before);
}

TEST_F(TempGameWriter, WrittenGameLoadsBackWithTheSameHeaderMovesAndComments)
{
    game->move_bytes[1] = 5 + 128;
    game->annotation_code[1] = byte_string({3, 1, 0, 0}) + "Idea" + byte_string({255});
    game->header.hdr_round = "4";
    game->header.hdr_annotator = "Ann";
    game->header.hdr_result = "";
    game->header.hdr_eval = "7";
    ASSERT_FALSE(write_temp_game(*game, files).has_value());

    // read_cbf_game gives either the game or an error text; apply_cbf_game must then report
    // nothing for a record the writer made.
    auto loaded = read_cbf_game(files, base(), 1);
    ASSERT_TRUE(std::holds_alternative<LoadedGame>(loaded)) << std::get<std::string>(loaded);
    auto other = std::make_unique<chess::GameState>();
    EXPECT_TRUE(apply_cbf_game(*other, files, std::get<LoadedGame>(loaded)).empty());
    const chess::GameHeader& h = other->header;
    EXPECT_EQ(h.hdr_white, "Smith");
    EXPECT_EQ(h.hdr_black, "Jones");
    EXPECT_EQ(h.hdr_white_elo, "2450");
    // The empty Black rating comes back as the 1600 the writer put in its place, and the ECO
    // sub-code comes back empty because the scratch record carries 0.
    EXPECT_EQ(h.hdr_black_elo, "1600");
    EXPECT_EQ(h.hdr_year, "1985");
    EXPECT_EQ(h.hdr_source, "Open");
    EXPECT_EQ(h.hdr_round, "4");
    EXPECT_EQ(h.hdr_annotator, "Ann");
    EXPECT_EQ(h.hdr_eco, "B12");
    EXPECT_EQ(h.hdr_eco_sub, "");
    EXPECT_EQ(h.hdr_eval, "7");
    EXPECT_EQ(h.hdr_result, std::string(1, static_cast<char>(181)));
    EXPECT_EQ(other->ply_count, 3);
    EXPECT_EQ(other->move_bytes, game->move_bytes);
    EXPECT_EQ(other->annotation_code[1], game->annotation_code[1]);
    EXPECT_EQ(other->comment_text[1], "!?+-(Idea)");
}

}  // namespace
}  // namespace korvane::gamefiles
