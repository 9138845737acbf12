/*
 * Converts one game record between its plain parts and the stored bytes of a CBF data file, using
 * the codec state's buffers (header, player, source, comments) as the working area. encode_record
 * fills the header's length and check fields, scrambles the header, strings and moves, and lays
 * the parts out in order. decode_record reads the header through decode_record_head, checks every
 * length against the stored bytes, then unscrambles strings and moves into a CbfRecord. Each call
 * overwrites those state buffers, so they hold only the last record handled.
 */
#include "gamefiles/cbf_record.h"

#include <algorithm>
#include <cassert>

namespace korvane::gamefiles {

namespace {

// Text longer than cbf_string_max is cut. Each char is copied as its raw byte, so any encoding
// passes through unchanged.
std::vector<std::uint8_t> to_bytes(const std::string& text)
{
    const std::size_t length = std::min<std::size_t>(text.size(), cbf_string_max);
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(text[i]);
    }
    return bytes;
}

std::string to_text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Copies the stored player and source strings that begin at pos into the
// codec state and unscrambles them there.
void unscramble_strings_at(CbfCodecState& state, std::span<const std::uint8_t> stored, std::size_t pos,
                           std::size_t player_len, std::size_t source_len)
{
    // The caller must already have checked that pos plus both lengths lie within stored.
    // scramble_strings works on player_bytes and source_bytes in place, so both must be loaded
    // before it runs.
    state.player_bytes.assign(stored.begin() + static_cast<std::ptrdiff_t>(pos),
                              stored.begin() + static_cast<std::ptrdiff_t>(pos + player_len));
    pos += player_len;
    state.source_bytes.assign(stored.begin() + static_cast<std::ptrdiff_t>(pos),
                              stored.begin() + static_cast<std::ptrdiff_t>(pos + source_len));
    state.cbf_source_len = static_cast<int>(source_len);
    scramble_strings(state);
}

}  // namespace

std::optional<std::string> decode_record_head(CbfCodecState& state, std::span<const std::uint8_t> stored,
                                              bool strings)
{
    // This check must come before copy_n reads the header bytes out of stored.
    if (stored.size() < cbf_header_size) {
        return std::string("the record is shorter than its 14 header bytes");
    }
    std::copy_n(stored.begin(), cbf_header_size, state.cbf_header_buf.begin());
    // An all-zero header is refused before unscrambling and gets its own message
    // (zero_header_cause).
    if (std::all_of(state.cbf_header_buf.begin(), state.cbf_header_buf.end(),
                    [](std::uint8_t b) { return b == 0; })) {
        return std::string(zero_header_cause);
    }
    unscramble_header(state);
    header_buf_to_info(state);
    if (!strings) {
        return std::nullopt;
    }
    const CbfHeaderInfo& h = state.cbf_header_info;
    // Only the low six bits are the string's length; the top two bits carry other header data. A
    // byte of 0x85, for example, gives a length of 5.
    const std::size_t player_len = h.player_len_byte & 63;
    const std::size_t source_len = h.source_len_byte & 63;
    const std::size_t needed = cbf_header_size + player_len + source_len;
    if (needed > stored.size()) {
        return "the record's strings need " + std::to_string(needed) + " bytes but the record has " +
               std::to_string(stored.size());
    }
    unscramble_strings_at(state, stored, cbf_header_size, player_len, source_len);
    return std::nullopt;
}

std::vector<std::uint8_t> encode_record(CbfCodecState& state, const CbfRecord& record)
{
    assert(record.move_bytes.size() <= cbf_move_bytes_max);
    assert(record.comments_block.size() <= cbf_comments_max);
    assert(((record.header.flags & cbf_flag_setup) != 0) == record.setup.has_value());

    state.player_bytes = to_bytes(record.player);
    state.source_bytes = to_bytes(record.source);

    CbfHeaderInfo& h = state.cbf_header_info;
    h = record.header;
    // Keeps the writer's top two bits and puts the cut string's length in the low bits.
    h.player_len_byte = static_cast<std::uint8_t>((h.player_len_byte & 0xC0) | state.player_bytes.size());
    h.source_len_byte = static_cast<std::uint8_t>((h.source_len_byte & 0xC0) | state.source_bytes.size());
    // The stored move count is the number of move bytes plus one, so 40 move bytes store 41.
    // decode_record subtracts one and refuses counts below 1.
    h.moves = static_cast<std::int32_t>(record.move_bytes.size() + 1);
    h.comments_len = static_cast<std::int32_t>(record.comments_block.size());
    // The check byte is taken from the plain serialized header, so header_info_to_buf must run
    // first and the check byte must be written in before scrambling.
    header_info_to_buf(state);
    h.check = cbf_check_byte(state.cbf_header_buf[hdr_year_byte], state.cbf_header_buf[hdr_white_elo_byte],
                             state.cbf_header_buf[hdr_moves_low]);
    state.cbf_header_buf[hdr_check_byte] = h.check;
    scramble_header(state);
    scramble_strings(state);

    std::vector<std::uint8_t> moves = record.move_bytes;
    scramble_move_bytes(moves);
    state.comments_bytes = record.comments_block;

    const std::size_t total = cbf_header_size + state.player_bytes.size() + state.source_bytes.size() +
                              moves.size() + state.comments_bytes.size() + (record.setup ? cbf_setup_size : 0);
    std::vector<std::uint8_t> out(total);
    // cbf_pos serves as the write cursor here and is left at total when encoding ends.
    state.cbf_pos = 0;
    auto append = [&](std::span<const std::uint8_t> part) {
        std::copy(part.begin(), part.end(), out.begin() + static_cast<std::ptrdiff_t>(state.cbf_pos));
        state.cbf_pos += static_cast<std::int64_t>(part.size());
    };
    append(state.cbf_header_buf);
    append(state.player_bytes);
    append(state.source_bytes);
    append(moves);
    append(state.comments_bytes);
    if (record.setup) {
        append(*record.setup);
    }
    assert(static_cast<std::size_t>(state.cbf_pos) == total);
    return out;
}

std::variant<CbfRecord, std::string> decode_record(CbfCodecState& state, std::span<const std::uint8_t> stored)
{
    if (auto failure = decode_record_head(state, stored, false)) {
        return *failure;
    }
    const CbfHeaderInfo& h = state.cbf_header_info;

    // Without this check, moves - 1 would wrap around in the size_t conversion below.
    if (h.moves < 1) {
        return std::string("the record's move count is 0");
    }
    const std::size_t player_len = h.player_len_byte & 63;
    const std::size_t source_len = h.source_len_byte & 63;
    const std::size_t move_count = static_cast<std::size_t>(h.moves - 1);
    const std::size_t comments_len = static_cast<std::size_t>(h.comments_len);
    const bool has_setup = (h.flags & cbf_flag_setup) != 0;
    const std::size_t needed = cbf_header_size + player_len + source_len + move_count + comments_len +
                               (has_setup ? cbf_setup_size : 0);
    // One check covers every part, so all of the slicing below stays within stored.
    if (needed > stored.size()) {
        return "the record's parts need " + std::to_string(needed) + " bytes but the record has " +
               std::to_string(stored.size());
    }

    CbfRecord record;
    record.header = h;
    std::size_t pos = cbf_header_size;
    unscramble_strings_at(state, stored, pos, player_len, source_len);
    pos += player_len + source_len;
    record.player = to_text(state.player_bytes);
    record.source = to_text(state.source_bytes);

    record.move_bytes.assign(stored.begin() + static_cast<std::ptrdiff_t>(pos),
                             stored.begin() + static_cast<std::ptrdiff_t>(pos + move_count));
    // The same scramble_move_bytes call is used on both the encode and decode paths.
    scramble_move_bytes(record.move_bytes);
    pos += move_count;

    state.comments_bytes.assign(stored.begin() + static_cast<std::ptrdiff_t>(pos),
                                stored.begin() + static_cast<std::ptrdiff_t>(pos + comments_len));
    record.comments_block = state.comments_bytes;
    pos += comments_len;

    if (has_setup) {
        std::array<std::uint8_t, cbf_setup_size> setup{};
        std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(pos), cbf_setup_size, setup.begin());
        record.setup = setup;
    }
    // This advances cbf_pos rather than setting it; the reader sets it to the record's offset
    // before decoding.
    state.cbf_pos += static_cast<std::int64_t>(needed);
    return record;
}

}  // namespace korvane::gamefiles
