#pragma once

// One game record of a ".cbf" file as plain parts, and its stored form.

#include "gamefiles/cbf_format.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace korvane::gamefiles {

// A record with every part plain. The header's length fields (the low six
// bits of player_len_byte and source_len_byte, moves, comments_len, check)
// follow the parts; its ECO bits, year, result, ratings, flags, eco_sub and
// byte12 are the writer's.
struct CbfRecord {
    CbfHeaderInfo header;
    std::string player;                      // White "-" Black, one byte a character
    std::string source;                      // event, site, round, annotator
    std::vector<std::uint8_t> move_bytes;    // the move-byte stream, plain
    std::vector<std::uint8_t> comments_block;  // empty, or 255 and the records
    std::optional<std::array<std::uint8_t, cbf_setup_size>> setup;

    bool operator==(const CbfRecord&) const = default;
};

// Builds the stored bytes of a record: fills the length fields and the check
// byte of the header, scrambles header, strings and move bytes through the
// codec state, and lays out the parts in order. Strings longer than 63
// bytes are cut. The record must fit the format (move bytes and comments
// block within their 16-bit limits, set-up flag matching the set-up part).
std::vector<std::uint8_t> encode_record(CbfCodecState& state, const CbfRecord& record);

// Reads a stored record of exactly the bytes between its offset and the next
// one: unscrambles it through the codec state (cbf_header_info,
// player_bytes, source_bytes, comments_bytes, cbf_source_len) and returns
// its plain parts, or a message that says what is wrong with it; cbf_pos
// advances past the record's parts. A header of 14 zero bytes is damage like
// any other (zero_header_cause): the record has bytes, so its game is not
// missing from the index.
std::variant<CbfRecord, std::string> decode_record(CbfCodecState& state, std::span<const std::uint8_t> stored);

// What decode_record says of a record whose 14 header bytes are all zero.
inline constexpr const char* zero_header_cause = "its 14 header bytes are all zero";

// Reads only the head of a stored record, as the scans over every game of a
// base do: the header unscrambled into cbf_header_info and, with strings,
// the player and source strings unscrambled into player_bytes and
// source_bytes; moves and comments are not touched. Returns the message
// decode_record gives for a header of 14 zero bytes or a record too short
// for these parts, else nothing.
std::optional<std::string> decode_record_head(CbfCodecState& state, std::span<const std::uint8_t> stored,
                                              bool strings);

}  // namespace korvane::gamefiles
