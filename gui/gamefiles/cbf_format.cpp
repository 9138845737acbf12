/*
 * Converts between plain values and the byte encodings of CBF/CBI records, working on the shared
 * buffers of a CbfCodecState. Index words go big-endian through cbi_word, and header fields move
 * between cbf_header_info and the 14-byte cbf_header_buf. A writer fills the info, calls
 * header_info_to_buf, then scramble_header; a reader calls unscramble_header, then
 * header_buf_to_info. Free helpers mask string and move bytes and code ECO numbers, Elo ratings,
 * years and set-up positions into header bits and back.
 */
#include "gamefiles/cbf_format.h"

#include "gamefiles/leading_number.h"

#include <cassert>
#include <cmath>

namespace korvane::gamefiles {

// These checks tie the buffer sizes and the Elo ceiling to the format constants, so changing
// either side alone fails to compile.
static_assert(sizeof(CbfCodecState::cbi_word) == cbi_word_size);
static_assert(sizeof(CbfCodecState::cbf_header_buf) == cbf_header_size);
static_assert(sizeof(CbfCodecState::setup_bytes) == cbf_setup_size);
static_assert(cbf_elo_max == 2875);

// Big-endian: 0x01020304 is stored as bytes 1, 2, 3, 4, and get_cbi_word reverses it.
void put_cbi_word(CbfCodecState& state, std::uint32_t value)
{
    state.cbi_word[0] = static_cast<std::uint8_t>(value >> 24);
    state.cbi_word[1] = static_cast<std::uint8_t>(value >> 16);
    state.cbi_word[2] = static_cast<std::uint8_t>(value >> 8);
    state.cbi_word[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t get_cbi_word(const CbfCodecState& state)
{
    return (std::uint32_t{state.cbi_word[0]} << 24) | (std::uint32_t{state.cbi_word[1]} << 16) |
           (std::uint32_t{state.cbi_word[2]} << 8) | std::uint32_t{state.cbi_word[3]};
}

// Only low bytes are kept: a year of -1 becomes 255, and moves or comments_len above 65535 lose
// their high bits.
void header_info_to_buf(CbfCodecState& state)
{
    const CbfHeaderInfo& h = state.cbf_header_info;
    auto& b = state.cbf_header_buf;
    b[hdr_year_byte] = static_cast<std::uint8_t>(h.year);
    b[hdr_result_byte] = h.result;
    b[hdr_moves_high] = static_cast<std::uint8_t>(h.moves >> 8);
    b[hdr_moves_low] = static_cast<std::uint8_t>(h.moves);
    b[hdr_player_len_byte] = h.player_len_byte;
    b[hdr_source_len_byte] = h.source_len_byte;
    b[hdr_comments_len_high] = static_cast<std::uint8_t>(h.comments_len >> 8);
    b[hdr_comments_len_low] = static_cast<std::uint8_t>(h.comments_len);
    b[hdr_white_elo_byte] = h.white_elo;
    b[hdr_black_elo_byte] = h.black_elo;
    b[hdr_flags_byte] = h.flags;
    b[hdr_eco_sub_byte] = h.eco_sub;
    b[hdr_byte12_byte] = h.byte12;
    b[hdr_check_byte] = h.check;
}

void header_buf_to_info(CbfCodecState& state)
{
    CbfHeaderInfo& h = state.cbf_header_info;
    const auto& b = state.cbf_header_buf;
    // Sign-extends the year byte: 200 becomes -56 and 127 stays 127, the unknown marker.
    h.year = static_cast<std::int16_t>(b[hdr_year_byte] > 127 ? b[hdr_year_byte] - 256 : b[hdr_year_byte]);
    h.result = b[hdr_result_byte];
    // Two bytes, high first: 1 and 2 give 258.
    h.moves = b[hdr_moves_high] * 256 + b[hdr_moves_low];
    h.player_len_byte = b[hdr_player_len_byte];
    h.source_len_byte = b[hdr_source_len_byte];
    h.comments_len = b[hdr_comments_len_high] * 256 + b[hdr_comments_len_low];
    h.white_elo = b[hdr_white_elo_byte];
    h.black_elo = b[hdr_black_elo_byte];
    h.flags = b[hdr_flags_byte];
    h.eco_sub = b[hdr_eco_sub_byte];
    h.byte12 = b[hdr_byte12_byte];
    h.check = b[hdr_check_byte];
}

std::uint8_t cbf_check_byte(std::uint8_t year, std::uint8_t white_elo, std::uint8_t moves_low)
{
    // Only the low byte matters, so 32-bit products give the same result as
    // the 16-bit intermediate products of the original writers.
    std::uint32_t product = year;
    // If any factor is zero, for example year byte 0 or moves_low 0, the check byte is 0.
    product = (product * (white_elo + 1u)) & 0xFFFFu;
    product = (product * moves_low) & 0xFFFFu;
    product = (product * static_cast<std::uint32_t>(cbf_check_factor)) & 0xFFFFu;
    return static_cast<std::uint8_t>(product);
}

namespace {

// Applies the running header masks 101, 47, 141, ... to bytes 13 down to 0.
void apply_header_masks(std::array<std::uint8_t, cbf_header_size>& buf)
{
    std::uint8_t mask = cbf_header_mask_seed;
    // XOR with a fixed mask sequence undoes itself, so scrambling and unscrambling both call this.
    for (int i = cbf_header_size - 1; i >= 0; --i) {
        buf[static_cast<std::size_t>(i)] ^= mask;
        mask = static_cast<std::uint8_t>(mask * cbf_header_mask_factor);
    }
}

// The value that the eco_sub byte is XORed with: P + S + 14.
std::uint8_t eco_sub_mask(const std::array<std::uint8_t, cbf_header_size>& buf)
{
    // Only the low six bits of bytes 4 and 5 count: P = 10 and S = 20 give 44. Those bytes must be
    // plain, which is why the callers run this step before masking and after unmasking.
    return static_cast<std::uint8_t>((buf[hdr_player_len_byte] & 63) + (buf[hdr_source_len_byte] & 63) +
                                     cbf_header_size);
}

}  // namespace

void scramble_header(CbfCodecState& state)
{
    auto& buf = state.cbf_header_buf;
    buf[hdr_eco_sub_byte] ^= eco_sub_mask(buf);
    apply_header_masks(buf);
}

void unscramble_header(CbfCodecState& state)
{
    auto& buf = state.cbf_header_buf;
    apply_header_masks(buf);
    buf[hdr_eco_sub_byte] ^= eco_sub_mask(buf);
}

void scramble_strings(CbfCodecState& state)
{
    const std::size_t total = state.player_bytes.size() + state.source_bytes.size();
    // The seed comes from the combined length: 5 bytes give 15, then 45, 135. Both directions use
    // the same order, so the step is its own inverse. With both strings empty, no byte changes.
    state.cbf_running_mask = static_cast<std::uint8_t>(total * cbf_string_mask_factor);
    for (auto it = state.source_bytes.rbegin(); it != state.source_bytes.rend(); ++it) {
        *it ^= state.cbf_running_mask;
        state.cbf_running_mask = static_cast<std::uint8_t>(state.cbf_running_mask * cbf_string_mask_factor);
    }
    for (auto it = state.player_bytes.rbegin(); it != state.player_bytes.rend(); ++it) {
        *it ^= state.cbf_running_mask;
        state.cbf_running_mask = static_cast<std::uint8_t>(state.cbf_running_mask * cbf_string_mask_factor);
    }
}

void scramble_move_bytes(std::span<std::uint8_t> move_bytes)
{
    const std::size_t count = move_bytes.size();
    // Example count 3: the seed is 4 * 49 = 196. Byte 2 is XORed with 196, the mask becomes 1372 &
    // 255 = 92, and byte 1 is XORed with 92. The loop stops before byte 0, and with count 0 or 1
    // no byte changes.
    auto mask = static_cast<std::uint8_t>((count + 1) * cbf_move_mask_seed_factor);
    for (std::size_t i = count; i-- > 1;) {
        move_bytes[i] ^= mask;
        mask = static_cast<std::uint8_t>(mask * cbf_move_mask_factor);
    }
}

std::uint8_t move_byte_mask(std::size_t count, std::size_t i)
{
    assert(i >= 1 && i < count);
    // 7 to the power count - 1 - i by squaring; only the low byte matters.
    std::uint32_t power = 1;
    std::uint32_t base = cbf_move_mask_factor;
    // Square-and-multiply over the exponent bits. For count 3 and i = 1 the exponent is 1, so
    // power is 7 and the mask is 196 * 7 mod 256 = 92, matching scramble_move_bytes.
    for (std::size_t e = count - 1 - i; e != 0; e >>= 1) {
        if ((e & 1) != 0) power = (power * base) & 0xFFu;
        base = (base * base) & 0xFFu;
    }
    return static_cast<std::uint8_t>(((count + 1) * cbf_move_mask_seed_factor * power) & 0xFFu);
}

void unscramble_move_prefix(std::span<std::uint8_t> prefix, std::size_t count)
{
    assert(prefix.size() <= count);
    // Byte 0 is never scrambled, so a prefix of 0 or 1 bytes needs nothing.
    if (prefix.size() < 2) return;
    // Going forward each mask is the next one times the inverse of 7 mod 256.
    constexpr std::uint8_t inverse_of_factor = 183;
    static_assert(static_cast<std::uint8_t>(cbf_move_mask_factor * inverse_of_factor) == 1);
    // Starts from byte 1's mask and walks forward. 92 * 183 mod 256 = 196 gives byte 2's mask in
    // the count-3 example.
    std::uint8_t mask = move_byte_mask(count, 1);
    for (std::size_t i = 1; i < prefix.size(); ++i) {
        prefix[i] ^= mask;
        mask = static_cast<std::uint8_t>(mask * inverse_of_factor);
    }
}

int eco_number_from_header(std::uint8_t player_len_byte, std::uint8_t source_len_byte, std::uint8_t flags)
{
    // In a set-up record bits 1-5 of the flags hold the side to move and the
    // castling rights: the number formed with them would be a wrong code.
    if ((flags & cbf_flag_setup) != 0) return 0;
    // Example: source bits 6-7 equal 1, player bits 6-7 equal 2, flags bits 1-5 equal 5, giving
    // 128 + 64 + 5 = 197.
    return 128 * (source_len_byte >> 6) + 32 * (player_len_byte >> 6) + ((flags >> 1) & 31);
}

EcoHeaderBits eco_header_bits(int eco_number)
{
    assert(eco_number >= 0 && eco_number <= cbf_eco_max);
    EcoHeaderBits bits;
    // Inverse of eco_number_from_header: 197 gives source bits 64, player bits 64 * (6 % 4) = 128
    // and flags bits 2 * 5 = 10.
    bits.source_len_bits = static_cast<std::uint8_t>(64 * (eco_number / 128));
    bits.player_len_bits = static_cast<std::uint8_t>(64 * ((eco_number / 32) % 4));
    bits.flags_bits = static_cast<std::uint8_t>(2 * (eco_number % 32));
    return bits;
}

std::string eco_text(int eco_number)
{
    if (eco_number <= 0) {
        return {};
    }
    // 197 gives letter 'A' + 1 and rest 96, so "B96". 1 gives "A00", 500 gives "E99", and 501..511
    // give "F00".."F10".
    const int rest = (eco_number - 1) % 100;
    std::string text;
    text += static_cast<char>('A' + (eco_number - 1) / 100);
    text += static_cast<char>('0' + rest / 10);
    text += static_cast<char>('0' + rest % 10);
    return text;
}

int eco_number_from_text(std::string_view text)
{
    if (text.empty() || text[0] < 'A' || text[0] > 'E') {
        return 0;
    }
    // A NaN or out-of-range number fails the test below and gives 0. A fractional value is
    // truncated by the cast, and "B12" gives 100 + 12 + 1 = 113.
    const double number = leading_number(text.substr(1));
    if (!(number >= 0.0 && number <= 99.0)) {
        return 0;
    }
    return 100 * (text[0] - 'A') + static_cast<int>(number) + 1;
}

std::uint8_t pack_eco_subcode(int subcode)
{
    assert(subcode >= 0 && subcode <= cbf_eco_subcode_max);
    // Bit 6 of the sub-code moves to bit 7 and bits 0-5 stay put: 70 packs to 134, and
    // unpack_eco_subcode(134) gives 64 + 6 = 70.
    return static_cast<std::uint8_t>(128 * (subcode / 64) + subcode % 64);
}

int unpack_eco_subcode(std::uint8_t eco_sub)
{
    return (eco_sub & 128) / 2 + (eco_sub & 63);
}

std::uint8_t elo_code(double rating)
{
    // The negated comparison also sends NaN to code 0.
    if (!(rating > cbf_elo_base)) {
        return 0;
    }
    if (rating > cbf_elo_max) {
        return cbf_elo_code_max;
    }
    const double quotient = (rating - cbf_elo_base) / cbf_elo_step;
    double whole = std::floor(quotient);
    const double fraction = quotient - whole;
    // Half-way cases go to the even code: 1612.5 gives 2.5, which stays 2, and 1617.5 gives 3.5,
    // which becomes 4.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    return static_cast<std::uint8_t>(whole);
}

int elo_from_code(std::uint8_t code)
{
    // Code 255 reads back as 2875, the highest rating elo_code keeps exactly.
    return code * cbf_elo_step + cbf_elo_base;
}

std::uint8_t year_code(std::optional<int> year)
{
    // 1772..2026 maps to -128..126, so a real year never produces 127, the unknown marker. 1772 is
    // stored as byte 128.
    if (!year || *year < cbf_year_min || *year > cbf_year_max) {
        return cbf_year_unknown;
    }
    return static_cast<std::uint8_t>(*year - cbf_year_base);
}

std::optional<int> year_from_code(std::uint8_t code)
{
    if (code == cbf_year_unknown) {
        return std::nullopt;
    }
    // Byte 128 reads as -128 + 1900 = 1772.
    return (code > 127 ? code - 256 : code) + cbf_year_base;
}

std::uint8_t setup_flags_byte(const CbfSetupState& setup)
{
    // The set-up bit is always set, so readers take bits 1-5 as side and castling rather than ECO
    // bits.
    std::uint8_t flags = cbf_flag_setup;
    if (!setup.white_to_move) {
        flags |= cbf_flag_black_to_move;
    }
    if (setup.white_castle_long) {
        flags |= cbf_flag_white_castle_long;
    }
    if (setup.white_castle_short) {
        flags |= cbf_flag_white_castle_short;
    }
    if (setup.black_castle_long) {
        flags |= cbf_flag_black_castle_long;
    }
    if (setup.black_castle_short) {
        flags |= cbf_flag_black_castle_short;
    }
    return flags;
}

std::uint8_t setup_ep_addend(const CbfSetupState& setup)
{
    // The board keeps files as indices 3..10; the record counts them 1..8.
    return setup.ep_file > 2 ? static_cast<std::uint8_t>(setup.ep_file - 2) : 0;
}

CbfSetupState setup_state_from_header(std::uint8_t flags, std::uint8_t eco_sub)
{
    CbfSetupState setup;
    setup.white_to_move = (flags & cbf_flag_black_to_move) == 0;
    setup.white_castle_long = (flags & cbf_flag_white_castle_long) != 0;
    setup.white_castle_short = (flags & cbf_flag_white_castle_short) != 0;
    setup.black_castle_long = (flags & cbf_flag_black_castle_long) != 0;
    setup.black_castle_short = (flags & cbf_flag_black_castle_short) != 0;
    // The low four bits of eco_sub are the e.p. file: 0 means none, and 1 maps back to board index
    // 3.
    setup.ep_file = (eco_sub & 15) != 0 ? (eco_sub & 15) + 2 : 0;
    return setup;
}

std::uint8_t setup_nibble(std::span<const std::uint8_t, cbf_setup_size> setup, int square)
{
    assert(square >= 0 && square < 64);
    // Two squares share a byte, with the even square in the high nibble: square 5 is the low
    // nibble of byte 2. Only bytes 0..31 are reached.
    const std::uint8_t byte = setup[static_cast<std::size_t>(square / 2)];
    return square % 2 == 0 ? static_cast<std::uint8_t>(byte >> 4) : static_cast<std::uint8_t>(byte & 15);
}

void set_setup_nibble(std::span<std::uint8_t, cbf_setup_size> setup, int square, std::uint8_t nibble)
{
    assert(square >= 0 && square < 64 && nibble < 16);
    std::uint8_t& byte = setup[static_cast<std::size_t>(square / 2)];
    if (square % 2 == 0) {
        // Masking keeps the neighbouring square's nibble in the same byte unchanged.
        byte = static_cast<std::uint8_t>((byte & 0x0F) | (nibble << 4));
    } else {
        byte = static_cast<std::uint8_t>((byte & 0xF0) | nibble);
    }
}

}  // namespace korvane::gamefiles
