#pragma once

// The ".cbi" index: reading with every word checked, and writing.

#include "gamefiles/cbf_format.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace korvane::gamefiles {

// A checked index: offsets[k] is the 0-based offset of game k in the data
// file for k = 1 .. game_count + 1 (the last one is the end of the data);
// offsets[0] is unused. Offsets rise strictly and lie inside the data file.
struct CbiIndex {
    std::int64_t game_count = 0;
    LargeVector<std::int64_t> offsets;
};

// Reads index bytes through the codec state and checks them against the
// index size and the data file's size: the word count that word 0 asks for
// must fit the index, every word must be below 2^31, and the offsets must
// rise and stay inside the data file. A word 0 of 0 or 1 (or an empty
// index) gives an index without games. On failure returns the cause.
std::variant<CbiIndex, std::string> decode_cbi_index(CbfCodecState& state, std::span<const std::uint8_t> bytes,
                                                     std::int64_t data_size);

// The index bytes of games at the given offsets: offsets[k] for k = 1 .. G
// and offsets[G + 1] the end of the data (offsets[0] unused).
std::vector<std::uint8_t> encode_cbi_index(CbfCodecState& state, std::span<const std::int64_t> offsets);

}  // namespace korvane::gamefiles
