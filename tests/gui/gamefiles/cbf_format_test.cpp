/*
 * Tests of the format's low-level encoding: index words, header, move and string scrambling, the
 * check byte, ECO numbers packed into header bits, Elo and year codes, and the setup board with
 * its flags. Most functions work in place on buffers held in a CbfCodecState or on plain vectors.
 * Move bytes and strings are scrambled by XOR, so one call on scrambled data restores it, while
 * the header has separate scramble_header and unscramble_header calls and header_info_to_buf and
 * header_buf_to_info convert between plain fields and the 14-byte buffer.
 */
#include "gamefiles/cbf_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace korvane::gamefiles {
namespace {

TEST(CbiWord, StoresMostSignificantByteFirst)
{
    CbfCodecState state;
    // 0x01020304 lands as bytes 1, 2, 3, 4, so reading a word back and the index offsets in files
    // both depend on this byte order.
    put_cbi_word(state, 0x01020304u);
    EXPECT_EQ(state.cbi_word, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(get_cbi_word(state), 0x01020304u);
    put_cbi_word(state, 103);
    EXPECT_EQ(state.cbi_word, (std::array<std::uint8_t, 4>{0, 0, 0, 103}));
}

TEST(HeaderScrambling, MasksOfAZeroHeaderFollowTheSequence)
{
    // A plain header of zeros with P = S = 0: eco_sub is first XORed with 14,
    // then bytes 13 down to 0 take the masks 101, 47, 141, ...
    constexpr std::array<std::uint8_t, 14> masks_from_13{101, 47, 141, 167, 245, 223, 157, 215, 133, 143, 173, 7, 21, 63};
    CbfCodecState state;
    state.cbf_header_buf.fill(0);
    scramble_header(state);
    // k walks the masks while byte runs from 13 down to 0; the eco_sub byte is the one place where
    // the extra XOR with 14 shows.
    for (int k = 0; k < 14; ++k) {
        const int byte = 13 - k;
        const std::uint8_t expected = byte == hdr_eco_sub_byte ? static_cast<std::uint8_t>(14 ^ masks_from_13[k])
                                                               : masks_from_13[k];
        EXPECT_EQ(state.cbf_header_buf[static_cast<std::size_t>(byte)], expected) << "byte " << byte;
    }
}

TEST(HeaderScrambling, EcoSubStepUsesPlainLengths)
{
    CbfCodecState state;
    state.cbf_header_buf.fill(0);
    // The length sits in the low six bits, so 0xC5 gives P = 5 and 0x43 gives S = 3 while the top
    // two bits carry ECO.
    state.cbf_header_buf[hdr_player_len_byte] = 0xC5;  // P = 5 plus ECO bits
    state.cbf_header_buf[hdr_source_len_byte] = 0x43;  // S = 3 plus ECO bits
    state.cbf_header_buf[hdr_eco_sub_byte] = 7;
    scramble_header(state);
    // 7 ^ (5 + 3 + 14) = 7 ^ 22 = 17, then 17 ^ 141 = 156; unscrambling must restore the length
    // bytes before undoing this step for 7 to come back.
    EXPECT_EQ(state.cbf_header_buf[hdr_eco_sub_byte], (7 ^ (5 + 3 + 14)) ^ 141);
    unscramble_header(state);
    EXPECT_EQ(state.cbf_header_buf[hdr_eco_sub_byte], 7);
    EXPECT_EQ(state.cbf_header_buf[hdr_player_len_byte], 0xC5);
}

TEST(HeaderScrambling, RoundTripOfPlainValues)
{
    CbfCodecState state;
    state.cbf_header_info = CbfHeaderInfo{-56, 23, 300, 0x85, 0x4A, 1234, 170, 0, 0x14, 0x85, 40, 0};
    header_info_to_buf(state);
    const auto plain = state.cbf_header_buf;
    scramble_header(state);
    // Scrambling is deterministic: the same plain buffer always gives the same stored bytes, and
    // header_buf_to_info rebuilds every field, including a negative year and values above 255.
    EXPECT_NE(state.cbf_header_buf, plain);
    const auto stored = state.cbf_header_buf;
    unscramble_header(state);
    EXPECT_EQ(state.cbf_header_buf, plain);
    scramble_header(state);
    EXPECT_EQ(state.cbf_header_buf, stored);
    unscramble_header(state);
    const CbfHeaderInfo before = state.cbf_header_info;
    header_buf_to_info(state);
    EXPECT_EQ(state.cbf_header_info, before);
    EXPECT_EQ(state.cbf_header_info.year, -56);
    EXPECT_EQ(state.cbf_header_info.moves, 300);
    EXPECT_EQ(state.cbf_header_info.comments_len, 1234);
}

TEST(CheckByte, ProductOfYearEloAndMovesLowByte)
{
    // The expected bytes are written out as products truncated to one byte, with the last case
    // spelling out the wraps at 65536 between the multiplications.
    EXPECT_EQ(cbf_check_byte(85, 170, 41), 31);
    EXPECT_EQ(cbf_check_byte(0, 200, 41), 0);
    EXPECT_EQ(cbf_check_byte(127, 0, 1), static_cast<std::uint8_t>(127 * 7873));
    EXPECT_EQ(cbf_check_byte(200, 255, 255), static_cast<std::uint8_t>((200 * 256 % 65536) * 255 % 65536 * 7873));
}

TEST(MoveScrambling, FourBytesTakeMasks245And179And229)
{
    std::vector<std::uint8_t> moves{12, 0, 0, 0};
    // The first byte stays plain and the rest are XORed with masks running backwards from the last
    // byte, so a second call restores the input.
    scramble_move_bytes(moves);
    EXPECT_EQ(moves, (std::vector<std::uint8_t>{12, 229, 179, 245}));
    scramble_move_bytes(moves);
    EXPECT_EQ(moves, (std::vector<std::uint8_t>{12, 0, 0, 0}));
}

TEST(MoveScrambling, SingleByteIsStoredPlainAndEmptyIsFine)
{
    std::vector<std::uint8_t> one{77};
    scramble_move_bytes(one);
    EXPECT_EQ(one, std::vector<std::uint8_t>{77});
    std::vector<std::uint8_t> none;
    scramble_move_bytes(none);
    EXPECT_TRUE(none.empty());
}

TEST(MoveScrambling, PrefixUnscramblingAgreesWithTheWholeStream)
{
    for (const std::size_t count : {std::size_t{2}, std::size_t{5}, std::size_t{77}, std::size_t{300}, std::size_t{2048}}) {
        std::vector<std::uint8_t> plain(count);
        for (std::size_t i = 0; i < count; ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
        std::vector<std::uint8_t> stored = plain;
        scramble_move_bytes(stored);
        for (std::size_t i = 1; i < count; ++i) {
            // move_byte_mask depends on the total count as well as the position, so a byte cannot
            // be decoded without knowing the length of the whole stream.
            EXPECT_EQ(static_cast<std::uint8_t>(stored[i] ^ plain[i]), move_byte_mask(count, i)) << count << " " << i;
        }
        for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, count / 2, count}) {
            std::vector<std::uint8_t> copy = stored;
            // Decodes only the first n bytes given the total count, leaving the rest as stored, so
            // a reader can decode the start of a stream on its own; n covers 0, 1, 2, half and
            // all.
            unscramble_move_prefix(std::span<std::uint8_t>(copy.data(), n), count);
            EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(n), plain.begin()))
                << count << " " << n;
            EXPECT_TRUE(std::equal(copy.begin() + static_cast<std::ptrdiff_t>(n), copy.end(),
                                   stored.begin() + static_cast<std::ptrdiff_t>(n)));
        }
    }
}

TEST(StringScrambling, OneRunningMaskFromTheSourceEnd)
{
    CbfCodecState state;
    state.player_bytes = {'A'};
    state.source_bytes = {'B'};
    scramble_strings(state);  // m = 6 for the source, 18 for the player
    EXPECT_EQ(state.source_bytes, std::vector<std::uint8_t>{'B' ^ 6});
    EXPECT_EQ(state.player_bytes, std::vector<std::uint8_t>{'A' ^ 18});
    scramble_strings(state);
    EXPECT_EQ(state.source_bytes, std::vector<std::uint8_t>{'B'});
    EXPECT_EQ(state.player_bytes, std::vector<std::uint8_t>{'A'});
}

TEST(Eco, NumberFromThreeHeaderBytes)
{
    // 0xC5, 0x43 and 0x14 combine to 234, shown as C33; length bytes with clear top bits give 0,
    // meaning no ECO.
    EXPECT_EQ(eco_number_from_header(0xC5, 0x43, 0x14), 234);
    EXPECT_EQ(eco_text(234), "C33");
    EXPECT_EQ(eco_number_from_header(0x05, 0x03, 0x01), 0);
}

struct EcoCase {
    int number;
    const char* text;
};

TEST(Eco, TextsAndPackingRoundTrip)
{
    // Numbers 1..100 are A00..A99, so text is letter (n - 1) / 100 and digits (n - 1) % 100: 234
    // gives 233, C33; numbers past 500 reach F, and 0 shows as empty text.
    const EcoCase cases[] = {{0, ""}, {1, "A00"}, {100, "A99"}, {101, "B00"}, {234, "C33"}, {500, "E99"}, {501, "F00"}, {511, "F10"}};
    for (const auto& c : cases) {
        EXPECT_EQ(eco_text(c.number), c.text) << c.number;
        const EcoHeaderBits bits = eco_header_bits(c.number);
        // ORing the packed bits with lengths 5 and 3 checks that the ECO bits and the length bits
        // do not overlap.
        EXPECT_EQ(eco_number_from_header(bits.player_len_bits | 5, bits.source_len_bits | 3, bits.flags_bits), c.number);
        if (c.number >= 1 && c.number <= 500) {
            EXPECT_EQ(eco_number_from_text(c.text), c.number);
        }
    }
    EXPECT_EQ(eco_number_from_text(""), 0);
    EXPECT_EQ(eco_number_from_text("Z12"), 0);
    // Parsing reads the letter and two digits, ignoring the suffix: B12 is 100 + 12 + 1 = 113; an
    // unknown letter gives 0.
    EXPECT_EQ(eco_number_from_text("B12/3"), 113);
}

TEST(Eco, SubCodePacking)
{
    // Sub-codes 0..63 are stored as they are and 64..127 move up by 64 into bit 7, so 100 is
    // stored as 164.
    const std::pair<int, std::uint8_t> cases[] = {{0, 0}, {5, 5}, {63, 63}, {64, 128}, {100, 164}, {127, 191}};
    for (const auto& [sub, byte] : cases) {
        EXPECT_EQ(pack_eco_subcode(sub), byte) << sub;
        EXPECT_EQ(unpack_eco_subcode(byte), sub) << sub;
    }
    EXPECT_EQ(unpack_eco_subcode(64 | 5), 5);  // bit 6 is unused
}

TEST(Elo, CodesRoundHalvesToEvenAndCapAtTheHighestCode)
{
    // The code is (rating - 1600) / 5 rounded half to even: 1612.5 gives 2.5, rounded to 2, and
    // 1617.5 gives 3.5, rounded to 4; ratings below 1600 give 0 and above 2875 give 255.
    const std::pair<double, int> cases[] = {
        {0, 0},       {1550, 0},    {1600, 0},    {1605, 1},    {1612.5, 2},  {1617.5, 4},
        {2450, 170},  {2452, 170},  {2453, 171},  {2875, 255},  {2876, 255},  {2877, 255},
        {3100, 255},
    };
    for (const auto& [rating, code] : cases) {
        EXPECT_EQ(elo_code(rating), code) << rating;
    }
    EXPECT_EQ(elo_from_code(0), 1600);
    EXPECT_EQ(elo_from_code(170), 2450);
    EXPECT_EQ(elo_from_code(255), 2875);
}

TEST(Year, CodesOfRepresentableYearsAndUnknown)
{
    // The code is the year minus 1900 as a byte: 1844 gives -56, stored as 200, and 2026 gives
    // 126; 127 means unknown, so 2027, 1771, 0 and missing years all map to it.
    const std::pair<std::optional<int>, int> cases[] = {
        {1985, 85}, {1900, 0}, {1844, 200}, {1772, 128}, {2026, 126},
        {1771, 127}, {2027, 127}, {0, 127}, {std::nullopt, 127}, {-5, 127},
    };
    for (const auto& [year, code] : cases) {
        EXPECT_EQ(year_code(year), code) << year.value_or(-1);
    }
    EXPECT_EQ(year_from_code(127), std::nullopt);
    EXPECT_EQ(year_from_code(200), 1844);
    EXPECT_EQ(year_from_code(85), 1985);
    for (int year = cbf_year_min; year <= cbf_year_max; ++year) {
        EXPECT_EQ(year_from_code(year_code(year)), year);
    }
}

TEST(SetUp, KingsOnE1AndE8)
{
    std::array<std::uint8_t, cbf_setup_size> setup{};
    // e1 and f1 share byte 2, e1 in the high nibble; e8 takes the high nibble of byte 30, and
    // every other byte stays zero.
    set_setup_nibble(setup, setup_square(1, 5), 1);  // White king
    set_setup_nibble(setup, setup_square(8, 5), 9);  // Black king
    for (std::size_t i = 0; i < setup.size(); ++i) {
        const std::uint8_t expected = i == 2 ? 0x10 : i == 30 ? 0x90 : 0;
        EXPECT_EQ(setup[i], expected) << "byte " << i;
    }
    EXPECT_EQ(setup_nibble(setup, setup_square(1, 5)), 1);
    EXPECT_EQ(setup_nibble(setup, setup_square(8, 5)), 9);
    EXPECT_EQ(setup_nibble(setup, setup_square(1, 6)), 0);
    set_setup_nibble(setup, setup_square(1, 6), 14);  // f1 in the low nibble
    EXPECT_EQ(setup[2], 0x1E);
}

TEST(SetUp, FlagsAndEnPassantFile)
{
    CbfSetupState setup;
    EXPECT_EQ(setup_flags_byte(setup), 1);
    setup.white_to_move = false;
    setup.white_castle_short = true;
    EXPECT_EQ(setup_flags_byte(setup), 11);
    setup.white_castle_long = setup.black_castle_long = setup.black_castle_short = true;
    EXPECT_EQ(setup_flags_byte(setup), 63);
    // With the e-file set the en passant addend is 5, and setup_state_from_header(63, 5) rebuilds
    // this whole state; flags 1 with addend 0 give the default state.
    setup.ep_file = 7;  // e-file
    EXPECT_EQ(setup_ep_addend(setup), 5);
    EXPECT_EQ(setup_state_from_header(63, 5), setup);
    EXPECT_EQ(setup_state_from_header(1, 0), CbfSetupState{});
}

}  // namespace
}  // namespace korvane::gamefiles
