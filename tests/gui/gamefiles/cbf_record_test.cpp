/*
 * Tests the game-record codec and the game index. Records built in memory go through encode_record
 * and back through decode_record, and the tests check the stored bytes, lengths, header fields and
 * error messages. Each test makes its own CbfCodecState, because encode_record advances cbf_pos in
 * it and decode_record leaves values such as cbf_source_len there. The index tests pass offset
 * lists through encode_cbi_index and decode_cbi_index together with the data file's size, then
 * check game counts and the messages given for bad words, offsets and sizes.
 */
#include "gamefiles/cbf_record.h"
#include "gamefiles/cbi_index.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace korvane::gamefiles {
namespace {

// Builds a record with every part except a set-up position: a 14-byte player, a 16-byte source, 7
// move bytes and a 3-byte comments block. The ECO number 234 is spread over the two length bytes
// and the flags. The golden bytes in StoredBytesOfAWholeRecord come from exactly this record, so
// changing any value here breaks that test.
CbfRecord sample_record()
{
    CbfRecord record;
    record.header.year = 85;
    record.header.result = cbf_result_white_won;
    record.header.white_elo = 170;
    record.header.black_elo = 3;
    // Only the ECO bits go into the length bytes here; the round-trip test reads the string
    // lengths back from their low six bits, so encode_record fills those in.
    const EcoHeaderBits eco = eco_header_bits(234);
    record.header.player_len_byte = eco.player_len_bits;
    record.header.source_len_byte = eco.source_len_bits;
    record.header.flags = eco.flags_bits;
    record.header.eco_sub = pack_eco_subcode(5);
    record.header.byte12 = 3;
    record.player = "Smith-Jones_Jr";
    record.source = "Open (3) [Smith]";
    record.move_bytes = {12, 5, 255, 7, 128, 140, 9};
    record.comments_block = {255, 1, 255};
    return record;
}

// Unwraps decode_record's variant: a string alternative is an error message, reported as a test
// failure, and an empty record is returned so later checks fail instead of std::get throwing.
CbfRecord decoded(CbfCodecState& state, const std::vector<std::uint8_t>& stored)
{
    auto result = decode_record(state, stored);
    if (auto* message = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *message;
        return {};
    }
    return std::get<CbfRecord>(result);
}

TEST(CbfRecord, WriteReadRoundTripKeepsEveryPart)
{
    CbfCodecState state;
    CbfRecord record = sample_record();
    const auto stored = encode_record(state, record);
    // 14 header bytes, then player 14, source 16, moves 7 and comments 3; no set-up bytes, because
    // setup is empty.
    EXPECT_EQ(stored.size(), 14u + 14 + 16 + 7 + 3);
    // encode_record advances cbf_pos by the bytes it writes, so starting from zero it ends at the
    // record's size.
    EXPECT_EQ(state.cbf_pos, static_cast<std::int64_t>(stored.size()));

    CbfCodecState reader;
    const CbfRecord back = decoded(reader, stored);
    EXPECT_EQ(back.player, record.player);
    EXPECT_EQ(back.source, record.source);
    EXPECT_EQ(back.move_bytes, record.move_bytes);
    EXPECT_EQ(back.comments_block, record.comments_block);
    EXPECT_FALSE(back.setup.has_value());
    EXPECT_EQ(back.header.player_len_byte & 63, 14);
    EXPECT_EQ(back.header.source_len_byte & 63, 16);
    EXPECT_EQ(eco_number_from_header(back.header.player_len_byte, back.header.source_len_byte, back.header.flags), 234);
    EXPECT_EQ(unpack_eco_subcode(back.header.eco_sub), 5);
    // The header's move count is one more than the number of move bytes: 7 bytes give 8, and an
    // empty game gives 1.
    EXPECT_EQ(back.header.moves, 8);
    EXPECT_EQ(back.header.comments_len, 3);
    // The check byte is derived from the year, the white rating and the move count.
    EXPECT_EQ(back.header.check, cbf_check_byte(85, 170, 8));
    EXPECT_EQ(reader.cbf_source_len, 16);
    // Writing what was read gives the same bytes again.
    CbfCodecState writer;
    // A fresh writer starts cbf_pos at zero again, as the first encode did, so the output can be
    // compared byte for byte.
    EXPECT_EQ(encode_record(writer, back), stored);
}

TEST(CbfRecord, StoredBytesOfAWholeRecord)
{
    // Worked out by hand from the format's four algorithms.
    const std::vector<std::uint8_t> golden{
        106, 23,  7,   165, 65,  213, 215, 158, 117, 246, 179, 164, 44,  93,  253, 87,  215, 158,
        38,  55,  20,  165, 128, 159, 141, 245, 196, 168, 209, 250, 75,  212, 30,  66,  253, 179,
        254, 17,  61,  23,  23,  94,  102, 7,   12,  189, 119, 63,  136, 52,  129, 255, 1,   255,
    };
    CbfCodecState state;
    // Any change to the scrambling, the header layout or sample_record changes these bytes.
    EXPECT_EQ(encode_record(state, sample_record()), golden);
}

TEST(CbfRecord, StringsAreStoredScrambledNotPlain)
{
    CbfCodecState state;
    const auto stored = encode_record(state, sample_record());
    // Viewed as text, the stored bytes must not contain the player name in the clear.
    const std::string as_text(stored.begin(), stored.end());
    EXPECT_EQ(as_text.find("Smith"), std::string::npos);
    // The first player byte: P + S = 30, m = 90 and 3 * per source byte.
    std::uint8_t mask = 90;
    // The mask starts at 90 and is tripled 29 times (16 + 13), wrapping at 256 through the uint8_t
    // cast; XORed with 'S', it must give the first player byte at offset 14.
    for (int i = 0; i < 16 + 13; ++i) {
        mask = static_cast<std::uint8_t>(mask * 3);
    }
    EXPECT_EQ(stored[14], 'S' ^ mask);
}

TEST(CbfRecord, StringScramblingRoundTripsEveryLengthAndByte)
{
    // Player lengths run 0, 7, ... 63 and source lengths 0, 9, ... 63, so both zero and the 63
    // maximum are covered. The generated bytes go above 127, so every byte value, not just text,
    // must survive scrambling.
    for (int p = 0; p <= 63; p += 7) {
        for (int s = 0; s <= 63; s += 9) {
            CbfRecord record;
            record.move_bytes = {1};
            for (int i = 0; i < p; ++i) {
                record.player += static_cast<char>((i * 37 + p) % 256);
            }
            for (int i = 0; i < s; ++i) {
                record.source += static_cast<char>((i * 91 + s + 128) % 256);
            }
            CbfCodecState state;
            const CbfRecord back = decoded(state, encode_record(state, record));
            EXPECT_EQ(back.player, record.player) << p << " " << s;
            EXPECT_EQ(back.source, record.source) << p << " " << s;
        }
    }
}

// Strings longer than 63 bytes are cut on writing, and their leading bytes are kept.
TEST(CbfRecord, LongStringsAreCutTo63Bytes)
{
    CbfRecord record;
    record.player = std::string(80, 'w');
    record.source = std::string(70, 's');
    CbfCodecState state;
    const CbfRecord back = decoded(state, encode_record(state, record));
    EXPECT_EQ(back.player, std::string(63, 'w'));
    EXPECT_EQ(back.source, std::string(63, 's'));
}

// A set-up position of cbf_setup_size bytes (33, by the size check) is stored right after the
// comments block. Here that block is empty, so setup byte i sits at stored offset 14 + 1 + i.
TEST(CbfRecord, SetUpPositionFollowsTheCommentsBlock)
{
    CbfRecord record;
    record.move_bytes = {3};
    // setup_flags_byte turns the set-up state into header flags that tell the decoder a position
    // follows.
    record.header.flags = setup_flags_byte(CbfSetupState{false, false, true, false, false, 0});
    std::array<std::uint8_t, cbf_setup_size> setup{};
    setup[2] = 0x10;
    setup[30] = 0x90;
    record.setup = setup;
    CbfCodecState state;
    const auto stored = encode_record(state, record);
    ASSERT_EQ(stored.size(), 14u + 1 + 33);
    EXPECT_EQ(stored[15 + 2], 0x10);
    EXPECT_EQ(stored[15 + 30], 0x90);
    const CbfRecord back = decoded(state, stored);
    ASSERT_TRUE(back.setup.has_value());
    EXPECT_EQ(*back.setup, setup);
    EXPECT_EQ(back.header.flags, 11);
}

// With no move bytes the record is only the 14 header bytes, yet the move count still reads 1.
TEST(CbfRecord, EmptyGameHasNoMoveBytes)
{
    CbfRecord record;
    CbfCodecState state;
    const auto stored = encode_record(state, record);
    EXPECT_EQ(stored.size(), 14u);
    const CbfRecord back = decoded(state, stored);
    EXPECT_TRUE(back.move_bytes.empty());
    EXPECT_EQ(back.header.moves, 1);
}

struct BadRecordCase {
    const char* name;
    int cut;          // bytes removed from the end of the stored record
    // When true, the first 14 stored bytes are overwritten with zeros after encoding.
    bool zero_header;
    // A piece of text that must appear in decode_record's error message.
    const char* message_part;
};

TEST(CbfRecord, BadRecordsGiveAMessage)
{
    // The sample record is 54 bytes long. Cutting 1 leaves 53, short of what the header's lengths
    // need, and cutting 45 leaves 9, fewer than a header. An all-zero header gets a message of its
    // own.
    const BadRecordCase cases[] = {
        {"parts longer than the record", 1, false, "the record's parts need 54 bytes but the record has 53"},
        {"shorter than a header", 45, false, "shorter than its 14 header bytes"},
        {"zero header", 0, true, "its 14 header bytes are all zero"},
    };
    // Each case encodes with a fresh state, so cbf_pos and the other state values do not carry
    // over between cases.
    for (const auto& c : cases) {
        CbfCodecState state;
        auto stored = encode_record(state, sample_record());
        stored.resize(stored.size() - static_cast<std::size_t>(c.cut));
        if (c.zero_header) {
            std::fill_n(stored.begin(), 14, 0);
        }
        auto result = decode_record(state, stored);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name;
        EXPECT_NE(std::get<std::string>(result).find(c.message_part), std::string::npos)
            << c.name << ": " << std::get<std::string>(result);
    }
}

// Builds only a header, with every field at its default except the year, by filling cbf_header_buf
// with header_info_to_buf and then scrambling that buffer in place. The order matters, because
// scramble_header works on the filled buffer. The decoder must refuse the move count of 0 with
// exactly this message.
TEST(CbfRecord, MoveCountZeroIsRefused)
{
    CbfCodecState state;
    state.cbf_header_info = CbfHeaderInfo{};
    state.cbf_header_info.year = 85;
    header_info_to_buf(state);
    scramble_header(state);
    const std::vector<std::uint8_t> stored(state.cbf_header_buf.begin(), state.cbf_header_buf.end());
    auto result = decode_record(state, stored);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), "the record's move count is 0");
}

// Word 0 holds the game count plus one, and each later word i holds offset i plus i + 1. All words
// are big-endian and 32 bits wide, so offsets 0 and 100 at positions 1 and 2 become 2 and 103. The
// last offset is the end of the data.
TEST(CbiIndex, OneGameOfHundredBytesGivesWords2And2And103)
{
    CbfCodecState state;
    const std::vector<std::int64_t> offsets{0, 0, 100};
    const auto bytes = encode_cbi_index(state, offsets);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 103}));
    // The third argument is the data file's size, and the end offset must not lie past it.
    auto index = decode_cbi_index(state, bytes, 100);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index));
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, 1);
    EXPECT_EQ(std::get<CbiIndex>(index).offsets, offsets);
}

TEST(CbiIndex, SeveralGamesRoundTrip)
{
    CbfCodecState state;
    // A leading zero slot, three game starts and the end at 300; word 0 is therefore 4.
    const std::vector<std::int64_t> offsets{0, 0, 40, 95, 300};
    auto index = decode_cbi_index(state, encode_cbi_index(state, offsets), 300);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index));
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, 3);
    EXPECT_EQ(std::get<CbiIndex>(index).offsets, offsets);
}

struct BadIndexCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int64_t data_size;
    const char* message_part;
};

TEST(CbiIndex, BadIndexesGiveAMessage)
{
    // 0x7FFFFFFF less one gives 2147483646 games, more than the words present. A final 103 less 3
    // ends the data at 100, past a 99-byte file. Word 1 of 200 less 2 gives 198. Word 2 of 40 less
    // 3 gives 37, below game 1's 48, and word 1 of 1 gives -1. Words with the top bit set are out
    // of range.
    const BadIndexCase cases[] = {
        {"huge word 0", {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2, 0, 0, 0, 103}, 100, "says 2147483646 games"},
        {"word 0 out of range", {0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 2, 0, 0, 0, 103}, 100, "word 0 of the index is out of range"},
        {"end outside the data", {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 103}, 99, "end of the data (100) lies outside the data file of 99"},
        {"game outside the data", {0, 0, 0, 2, 0, 0, 0, 200, 0, 0, 1, 103}, 100, "game 1 (198) lies outside"},
        {"offsets not rising", {0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 40, 0, 0, 0, 104}, 100, "game 2 (37) does not follow"},
        {"negative offset", {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 103}, 100, "game 1 (-1) does not follow"},
        {"word out of range", {0, 0, 0, 2, 0x80, 0, 0, 2, 0, 0, 0, 103}, 100, "word 1 of the index is out of range"},
    };
    for (const auto& c : cases) {
        CbfCodecState state;
        auto index = decode_cbi_index(state, c.bytes, c.data_size);
        ASSERT_TRUE(std::holds_alternative<std::string>(index)) << c.name;
        EXPECT_NE(std::get<std::string>(index).find(c.message_part), std::string::npos)
            << c.name << ": " << std::get<std::string>(index);
    }
}

// An empty index, word 0 of 0, and word 0 of 1 (a count of 0) with only an end offset of 0 all
// decode as zero games.
TEST(CbiIndex, WordZeroOfZeroOrOneAndAnEmptyIndexHoldNoGames)
{
    CbfCodecState state;
    for (const auto& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0, 0, 0, 0},
                              std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 2}}) {
        auto index = decode_cbi_index(state, bytes, 0);
        ASSERT_TRUE(std::holds_alternative<CbiIndex>(index));
        EXPECT_EQ(std::get<CbiIndex>(index).game_count, 0);
    }
}

}  // namespace
}  // namespace korvane::gamefiles
