/*
 * Builds small databases with the fixture's write_database, loads one game through read_cbf_game
 * and apply_cbf_game, and checks the header strings, the move stream, the comment records and the
 * notes the loader returns. read_cbf_game only reads: it yields either a LoadedGame or an error
 * message, and only apply_cbf_game then copies that game into the GameState and the subsystem
 * state. Later tests damage the written files by hand and check that a refused load leaves both
 * the game and the files as they were. One parameterised suite compares the loader with a
 * CbfRecordReader opened on the same pair, game by game.
 */
#include "gamefiles/game_loader.h"

#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/comment_codec.h"

#include <algorithm>
#include <span>

#include "case_names.h"
#include "game_files_fixture.h"

namespace korvane::gamefiles {
namespace {

namespace fs = std::filesystem;

// One record with the given player and source texts, year byte 85 (read back as 1985), a drawn
// result and three move bytes, so a loaded game has three plies followed by a zero.
CbfRecord record_of(const std::string& player, const std::string& source)
{
    CbfRecord record;
    record.player = player;
    record.source = source;
    record.header.year = 85;
    record.header.result = cbf_result_draw;
    record.move_bytes = {12, 5, 7};
    return record;
}

class GameLoader : public GameFilesTest {
protected:
    // Loads game n of the database at base into the game; returns the notes.
    std::vector<std::string> load(const fs::path& base, std::int64_t n)
    {
        // The read comes first, so on error the game is never touched; the error becomes a test
        // failure and an empty note list is returned, which callers cannot tell from a clean load
        // except by that failure.
        auto loaded = read_cbf_game(files, base, n);
        if (auto* message = std::get_if<std::string>(&loaded)) {
            ADD_FAILURE() << *message;
            return {};
        }
        return apply_cbf_game(*game, files, std::get<LoadedGame>(loaded));
    }

    // The message of a load that must fail.
    std::string failure(const fs::path& base, std::int64_t n)
    {
        // A load that unexpectedly succeeds fails the expectation and yields an empty string,
        // which then also fails any message comparison in the caller.
        auto loaded = read_cbf_game(files, base, n);
        EXPECT_TRUE(std::holds_alternative<std::string>(loaded));
        return std::holds_alternative<std::string>(loaded) ? std::get<std::string>(loaded) : std::string();
    }
};

TEST_F(GameLoader, HeaderFieldsFromTheRecord)
{
    // The dash splits the player text into White and Black, the bracketed 5 becomes the round, and
    // the bracketed name at the end of the source becomes the annotator.
    CbfRecord record = record_of("Brown-Green (5)", "Open [Smith]");
    record.header.white_elo = 0;
    // Elo bytes are coded, not stored as ratings: 0 is expected to read 1600 and 170 to read 2450.
    record.header.black_elo = 170;
    // The ECO code is spread over the two length bytes and the flags byte; 234 is expected back as
    // C33.
    const EcoHeaderBits eco = eco_header_bits(234);
    record.header.player_len_byte = eco.player_len_bits;
    record.header.source_len_byte = eco.source_len_bits;
    record.header.flags = eco.flags_bits;
    // Subcode 5 is expected back as a backslash followed by 05.
    record.header.eco_sub = pack_eco_subcode(5);
    record.header.byte12 = 17;
    load(write_database("db", {record}), 1);
    const chess::GameHeader& h = game->header;
    EXPECT_EQ(h.hdr_white, "Brown");
    EXPECT_EQ(h.hdr_black, "Green");
    EXPECT_EQ(h.hdr_round, "5");
    EXPECT_EQ(h.hdr_source, "Open");
    EXPECT_EQ(h.hdr_annotator, "Smith");
    EXPECT_EQ(h.hdr_white_elo, "1600");
    EXPECT_EQ(h.hdr_black_elo, "2450");
    EXPECT_EQ(h.hdr_year, "1985");
    EXPECT_EQ(h.hdr_result, "1/2");
    EXPECT_EQ(h.hdr_eco, "C33");
    EXPECT_EQ(h.hdr_eco_sub, "\\05");
    EXPECT_EQ(h.hdr_byte12, 17);
    EXPECT_EQ(game->ply_count, 3);
    EXPECT_EQ(game->move_bytes[0], 12);
    EXPECT_EQ(game->move_bytes[2], 7);
    // The byte after the last of the three plies stays zero.
    EXPECT_EQ(game->move_bytes[3], 0);
    EXPECT_FALSE(game->setup_flag);
}

struct YearEcoCase {
    int year_byte;
    std::string year;
    int eco;
    std::string eco_text;
};

TEST_F(GameLoader, YearsAndEcoCodes)
{
    const YearEcoCase cases[] = {{127, "??", 0, ""}, {200, "1844", 501, "F00"}, {0, "1900", 500, "E99"}, {126, "2026", 1, "A00"}};
    for (const auto& c : cases) {
        CbfRecord record = record_of("A-B", "S");
        // Year bytes above 127 are stored as negative values: 200 becomes -56 and reads 1900 - 56
        // = 1844, while 0 and 126 give 1900 and 2026 and 127 means an unknown year.
        record.header.year = static_cast<std::int16_t>(c.year_byte > 127 ? c.year_byte - 256 : c.year_byte);
        const EcoHeaderBits eco = eco_header_bits(c.eco);
        record.header.player_len_byte = eco.player_len_bits;
        record.header.source_len_byte = eco.source_len_bits;
        record.header.flags = eco.flags_bits;
        // Each case writes a base under its own name, so no file is reused between iterations.
        load(write_database("db" + std::to_string(c.year_byte), {record}), 1);
        EXPECT_EQ(game->header.hdr_year, c.year) << c.year_byte;
        EXPECT_EQ(game->header.hdr_eco, c.eco_text) << c.eco;
    }
}

TEST_F(GameLoader, PlayerTextWithoutDashHasNoBlackName)
{
    // Without a dash the whole trimmed text goes to White and Black stays empty.
    load(write_database("db", {record_of(" Alone ", "?")}), 1);
    EXPECT_EQ(game->header.hdr_white, "Alone");
    EXPECT_EQ(game->header.hdr_black, "");
    EXPECT_EQ(game->header.hdr_source, "?");
}

TEST_F(GameLoader, CommentRecordsGoToTheFlaggedMovesInStreamOrder)
{
    CbfRecord record = record_of("A-B", "S");
    // Adding 128 flags a move as commented; plies 0, 2 and 4 carry the flag, while 255 at ply 1
    // and 128 at ply 3 are expected to take no record.
    record.move_bytes = {12 + 128, 255, 3 + 128, 128, 7 + 128};
    // After a lead 255, each record ends in 255: a single code, two codes, then four zero codes
    // followed by text. The records are handed to the flagged moves in stream order.
    const std::string block = byte_string({255, 1, 255, 0, 2, 255, 0, 0, 0, 0}) + "long text" + byte_string({255});
    record.comments_block.assign(block.begin(), block.end());
    EXPECT_TRUE(load(write_database("db", {record}), 1).empty());
    EXPECT_EQ(game->annotation_code[0], byte_string({1, 255}));
    EXPECT_EQ(game->comment_text[0], "!");
    EXPECT_EQ(game->annotation_code[2], byte_string({0, 2, 255}));
    EXPECT_EQ(game->comment_text[2], byte_string({177}));
    EXPECT_EQ(game->comment_text[4], "(long text)");
    EXPECT_EQ(game->annotation_code[1], "");
    // All three records also go to the subsystem's lists, the third displayed with its text in
    // brackets.
    EXPECT_EQ(files.comment_record_list.size(), 3u);
    EXPECT_EQ(files.comment_display_list[2], "(long text)");
}

TEST_F(GameLoader, FlaggedMoveWithoutRecordLosesItsFlagAndIsReported)
{
    CbfRecord record = record_of("A-B", "S");
    // Three flagged moves against only two complete records.
    record.move_bytes = {12 + 128, 5 + 128, 7 + 128};
    // The last record lacks its closing 255 and is lost.
    const std::string block = byte_string({255, 1, 255, 2, 255, 3});
    record.comments_block.assign(block.begin(), block.end());
    // The first two moves keep their records; the third loses its flag and record, and the
    // shortfall is reported as a single note with a count of one.
    const auto notes = load(write_database("db", {record}), 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("1 commented moves have no comment record"), std::string::npos) << notes[0];
    EXPECT_EQ(game->move_bytes[0], 12 + 128);
    EXPECT_EQ(game->move_bytes[1], 5 + 128);
    EXPECT_EQ(game->move_bytes[2], 7);
    EXPECT_EQ(game->annotation_code[2], "");
}

TEST_F(GameLoader, CommentsBlockOfJustTheLeadByteHoldsNoRecords)
{
    // A lone lead byte or an empty block yields nothing, and a trailing part without its closing
    // 255 is dropped.
    EXPECT_TRUE(split_comments_block({255}).empty());
    EXPECT_TRUE(split_comments_block({}).empty());
    EXPECT_EQ(split_comments_block({255, 1, 255, 4}), std::vector<std::string>{byte_string({1, 255})});
}

TEST_F(GameLoader, ReadingRecordsNeverChangesTheUsersPage)
{
    CbfRecord record = record_of("A-B", "S");
    record.move_bytes = {12 + 128, 5 + 128};
    // The first record switches the alternate page on; byte 195 then shows "..".
    const std::string block = byte_string({255, 0, 0, 0, 1, 'a', 'b', 'c', 'd', 255, 0, 0, 0, 0, 195, 'x', 'y', 255});
    record.comments_block.assign(block.begin(), block.end());
    // The user's page option starts off; the second record must be read in the page the first
    // switched on, without that switch reaching the option or the game's starting page.
    game->options.comment_alt_codepage = false;
    load(write_database("db", {record}), 1);
    EXPECT_FALSE(game->options.comment_alt_codepage);
    EXPECT_EQ(files.game_start_alt_page, false);
    EXPECT_EQ(game->comment_text[1], "(..xy)");
}

TEST_F(GameLoader, SetUpPositionAndItsLevelState)
{
    CbfRecord record = record_of("A-B", "S");
    CbfSetupState setup;
    setup.white_to_move = false;
    setup.black_castle_short = true;
    setup.ep_file = 5;
    record.header.flags = setup_flags_byte(setup);
    record.header.eco_sub = setup_ep_addend(setup);
    // Side to move, castling and en passant file are packed into the flags and ECO subcode bytes,
    // and the position bytes are expected in setup_bytes unchanged.
    std::array<std::uint8_t, cbf_setup_size> position{};
    position[2] = 0x10;
    position[30] = 0x90;
    record.setup = position;
    load(write_database("db", {record}), 1);
    EXPECT_TRUE(game->setup_flag);
    EXPECT_FALSE(game->level().white_to_move);
    EXPECT_TRUE(game->level().black_castle_short);
    EXPECT_FALSE(game->level().white_castle_short);
    EXPECT_EQ(game->level().ep_file, 5);
    EXPECT_EQ(game->setup_bytes[2], 0x10);
    EXPECT_EQ(game->setup_bytes[30], 0x90);
}

TEST_F(GameLoader, GameNumbersOutsideTheIndexAndEmptyDatabases)
{
    const fs::path base = write_database("db", {record_of("A-B", "S")});
    // Games count from 1, so 0 and 2 lie outside a one-game index and give the same message as a
    // missing game.
    EXPECT_EQ(failure(base, 0), "Game file not found");
    EXPECT_EQ(failure(base, 2), "Game file not found");
    const fs::path empty = write_database("empty", {});
    // An index with no games is named by its .cbi path after a CRLF.
    EXPECT_EQ(failure(empty, 1), "No games:\r\n" + (folder.path() / "empty.cbi").string());
}

// A record whose header is zeroed is shown as no game at all, as a game past
// the index is; the other games of the base still load.
TEST_F(GameLoader, ZeroedHeaderIsAGameNotFound)
{
    const fs::path base = write_database("db", {record_of("A-B", "S"), record_of("C-D", "S")});
    auto data = file_bytes(cbf_path(base));
    ASSERT_GT(data.size(), 2u * cbf_header_size);
    const std::size_t second = data.size() / 2;  // the records are of one length
    // Only the header of game 2 is zeroed; its move bytes stay as written.
    std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(second), cbf_header_size, 0);
    std::ofstream(cbf_path(base), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    EXPECT_EQ(failure(base, 2), "Game file not found");
    // Game 1 still loads from the same pair after game 2 is refused.
    load(base, 1);
    EXPECT_EQ(game->header.hdr_white, "A");
}

// A header with some zero bytes but not all is a game's: the loader answers
// as the reader does, the game or what is wrong with its record, never a game
// not found. The sample base's game 13 has one as it is; a made header keeps
// one byte, each of its bytes in turn.
struct PartlyZeroHeaderCase {
    std::string name;
    int kept_byte;  // the one byte of a made header left as it is; -1: game 13 of the sample base
};

std::vector<PartlyZeroHeaderCase> partly_zero_headers()
{
    std::vector<PartlyZeroHeaderCase> cases{{"SampleGame13", -1}};
    // One case per header byte, plus the sample game, so every position of a lone non-zero byte is
    // tried.
    for (int k = 0; k < cbf_header_size; ++k) {
        cases.push_back({"OnlyByte" + std::to_string(k) + "Kept", k});
    }
    return cases;
}

class PartlyZeroHeader : public GameLoader, public ::testing::WithParamInterface<PartlyZeroHeaderCase> {};

TEST_P(PartlyZeroHeader, IsLoadedAsAnyGame)
{
    const PartlyZeroHeaderCase& c = GetParam();
    fs::path base = folder.path() / "Morphy";
    std::int64_t number = 13;
    if (c.kept_byte < 0) {
        for (const char* extension : {".cbf", ".cbi"}) {
            fs::copy_file(fs::path(KORVANE_SOURCE_DATA_DIR "/sample/Morphy") += extension, fs::path(base) += extension);
        }
    } else {
        base = write_database("made", {record_of("A-B", "S"), record_of("C-D", "T")});
        number = 2;
        auto data = file_bytes(cbf_path(base));
        const std::size_t second = data.size() / 2;  // the records are of one length
        for (std::size_t k = 0; k < static_cast<std::size_t>(cbf_header_size); ++k) {
            // Every header byte but the kept one is zeroed.
            if (k != static_cast<std::size_t>(c.kept_byte)) data[second + k] = 0;
        }
        data[second + static_cast<std::size_t>(c.kept_byte)] |= 0x10;  // kept non-zero
        std::ofstream(cbf_path(base), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    CbfRecordReader pair;
    // The reader's own answer for the same game is taken first, and the pair is closed before the
    // loader opens it.
    ASSERT_FALSE(pair.open(files.codec, base).has_value());
    auto stored = pair.stored(number);
    ASSERT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(stored));
    const auto head = std::get<std::span<const std::uint8_t>>(stored).first(cbf_header_size);
    // Guards the case's premise: some but not all header bytes are zero, so a fully zeroed header
    // cannot pass as this case.
    ASSERT_EQ(std::ranges::count(head, 0) > 0 && std::ranges::count(head, 0) < cbf_header_size, true)
        << "header of game " << number << " is not partly zero";
    auto expected = pair.read(files.codec, number);
    pair.close();

    auto loaded = read_cbf_game(files, base, number);
    // Whatever the reader makes of the record, the loader must agree: the same game with the same
    // player text, or the same message.
    if (const auto* record = std::get_if<CbfRecord>(&expected)) {
        ASSERT_TRUE(std::holds_alternative<LoadedGame>(loaded)) << std::get<std::string>(loaded);
        EXPECT_EQ(std::get<LoadedGame>(loaded).game, number);
        EXPECT_EQ(std::get<LoadedGame>(loaded).record.player, record->player);
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
        EXPECT_EQ(std::get<std::string>(loaded), std::get<std::string>(expected));
    }
    // The sample game must also load in full through apply_cbf_game.
    if (c.kept_byte < 0) {
        EXPECT_TRUE(std::holds_alternative<LoadedGame>(loaded));
        load(base, number);
        EXPECT_EQ(game->header.hdr_white, "Morphy,Paul");
    }
}

INSTANTIATE_TEST_SUITE_P(GameLoader, PartlyZeroHeader, ::testing::ValuesIn(partly_zero_headers()),
                         korvane::testing::NamedCase{});

TEST_F(GameLoader, RecordLongerThanTheGameModelIsRefused)
{
    CbfRecord record = record_of("A-B", "S");
    // 2049 move bytes are one past what the loader accepts; the message names the count, and 2048
    // bytes still load.
    record.move_bytes.assign(2049, 1);
    const std::string message = failure(write_database("db", {record}), 1);
    EXPECT_TRUE(message.starts_with("Game too long:")) << message;
    EXPECT_NE(message.find("2049 move bytes"), std::string::npos) << message;
    record.move_bytes.assign(2048, 1);
    load(write_database("db2048", {record}), 1);
    EXPECT_EQ(game->ply_count, 2048);
}

// Damages to a database that the load must refuse without touching the game.
struct LoadDamageCase {
    const char* name;
    void (*damage)(const fs::path& base);
    const char* message_start;
};

TEST_F(GameLoader, BadIndexOrRecordChangesNothing)
{
    // Each damage is applied to a fresh two-game base; a truncated data file is caught as index
    // damage, and only the edited length field reaches the record check.
    const LoadDamageCase cases[] = {
        {"truncated data file", [](const fs::path& b) { fs::resize_file(fs::path(b) += ".cbf", 20); }, "Damaged index:"},
        {"huge word 0",
         [](const fs::path& b) {
             std::fstream f(fs::path(b) += ".cbi", std::ios::in | std::ios::out | std::ios::binary);
             f.put(0x7F);
         },
         "Damaged index:"},
        {"offset outside the data file",
         [](const fs::path& b) {
             std::fstream f(fs::path(b) += ".cbi", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4);
             f.put(0x01);
         },
         "Damaged index:"},
        {"record parts longer than the record",
         [](const fs::path& b) {
             std::fstream f(fs::path(b) += ".cbf", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(2);  // moves high byte: now far more move bytes than the record holds
             f.put(static_cast<char>(0x7F ^ 7));
         },
         "Damaged game record:"},
        {"missing index", [](const fs::path& b) { fs::remove(fs::path(b) += ".cbi"); }, "No such file or directory:"},
    };
    for (const auto& c : cases) {
        // The current game before the load.
        load(write_database("current", {record_of("Old-Game", "Before")}), 1);
        game->annotation_code[1] = "kept";
        const auto move_bytes_before = game->move_bytes;
        const fs::path base = write_database(std::string("bad") + c.name, {record_of("A-B", "S"), record_of("C-D", "T")});
        c.damage(base);
        // The files are read after the damage, so the comparisons below catch any write made by
        // the failed load.
        const auto data_before = file_bytes(fs::path(base) += ".cbf");
        const auto index_before = file_bytes(fs::path(base) += ".cbi");
        const std::string message = failure(base, 1);
        EXPECT_TRUE(message.starts_with(c.message_start)) << c.name << ": " << message;
        EXPECT_EQ(game->header.hdr_white, "Old") << c.name;
        EXPECT_EQ(game->header.hdr_source, "Before") << c.name;
        EXPECT_EQ(game->move_bytes, move_bytes_before) << c.name;
        EXPECT_EQ(game->annotation_code[1], "kept") << c.name;
        EXPECT_EQ(file_bytes(fs::path(base) += ".cbf"), data_before) << c.name;
        EXPECT_EQ(file_bytes(fs::path(base) += ".cbi"), index_before) << c.name;
    }
}

}  // namespace
}  // namespace korvane::gamefiles
