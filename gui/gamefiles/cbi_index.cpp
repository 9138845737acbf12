/*
 * Turns the bytes of a .cbi index into checked game offsets, and offsets back into index bytes.
 * Word 0 holds the game count plus one. Word k holds the offset of game k plus k + 1, and word G +
 * 1 marks the end of the data. decode_cbi_index reads the words straight from the bytes and passes
 * a word through the codec state only when it fails a check or is the last one. encode_cbi_index
 * writes every word through put_cbi_word and copies cbi_word out after each.
 */
#include "gamefiles/cbi_index.h"

#include <algorithm>
#include <cassert>

namespace korvane::gamefiles {

namespace {

// Loads word k of the index bytes into cbi_word and returns it.
std::uint32_t load_word(CbfCodecState& state, std::span<const std::uint8_t> bytes, std::int64_t k)
{
    const auto at = static_cast<std::size_t>(k) * cbi_word_size;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), cbi_word_size, state.cbi_word.begin());
    return get_cbi_word(state);
}

// Words at or above 2^31 are rejected when read and asserted against when written.
constexpr std::uint32_t word_limit = 0x80000000u;

}  // namespace

std::variant<CbiIndex, std::string> decode_cbi_index(CbfCodecState& state, std::span<const std::uint8_t> bytes,
                                                     std::int64_t data_size)
{
    CbiIndex index;
    if (bytes.size() < cbi_word_size) {
        return index;
    }
    const std::uint32_t word0 = load_word(state, bytes, 0);
    if (word0 >= word_limit) {
        return std::string("word 0 of the index is out of range");
    }
    if (word0 <= 1) {
        return index;
    }
    // Word 0 counts the games plus one. A word 0 of 3 gives 2 games, which need words 0..3, that
    // is games + 2 words.
    const std::int64_t games = static_cast<std::int64_t>(word0) - 1;
    const auto words_present = static_cast<std::int64_t>(bytes.size() / cbi_word_size);
    if (games + 2 > words_present) {
        return "word 0 of the index says " + std::to_string(games) + " games, but the index holds only " +
               std::to_string(words_present) + " words";
    }
    index.game_count = games;
    index.offsets.reserve(static_cast<std::size_t>(games + 2));
    index.offsets.push_back(0);
    // The words are read straight from the bytes; cbi_word ends holding the
    // last word read, as when each word goes through it.
    const std::uint8_t* word_bytes = bytes.data() + cbi_word_size;
    std::int64_t previous = -1;
    // The offset is word - k - 1, so word 53 at k = 2 gives offset 50. Because previous starts at
    // -1, game 1's offset must be at least 0: a word of 1 at k = 1 gives -1 and fails the rise
    // check.
    for (std::int64_t k = 1; k <= games + 1; ++k, word_bytes += cbi_word_size) {
        const std::uint32_t word = (std::uint32_t{word_bytes[0]} << 24) | (std::uint32_t{word_bytes[1]} << 16) |
                                   (std::uint32_t{word_bytes[2]} << 8) | std::uint32_t{word_bytes[3]};
        const std::int64_t offset = static_cast<std::int64_t>(word) - k - 1;
        if (word >= word_limit || offset <= previous || offset > data_size) {
            // On any failure the word goes through cbi_word before the message is returned, so the
            // state holds the failing word.
            load_word(state, bytes, k);
        }
        if (word >= word_limit) {
            return "word " + std::to_string(k) + " of the index is out of range";
        }
        if (offset <= previous) {
            return "the offset of game " + std::to_string(k) + " (" + std::to_string(offset) +
                   ") does not follow the one before it";
        }
        if (offset > data_size) {
            return "the offset of " + (k == games + 1 ? std::string("the end of the data") : "game " + std::to_string(k)) +
                   " (" + std::to_string(offset) + ") lies outside the data file of " + std::to_string(data_size) +
                   " bytes";
        }
        index.offsets.push_back(offset);
        previous = offset;
    }
    // After a full pass the state holds word games + 1, the end of the data.
    load_word(state, bytes, games + 1);
    return index;
}

std::vector<std::uint8_t> encode_cbi_index(CbfCodecState& state, std::span<const std::int64_t> offsets)
{
    // offsets needs at least the unused entry and the end of the data. A size of 2 writes the
    // single word 1, an index with no games.
    assert(offsets.size() >= 2);
    const auto games = static_cast<std::int64_t>(offsets.size()) - 2;
    std::vector<std::uint8_t> out;
    out.reserve(offsets.size() * cbi_word_size);
    auto emit = [&](std::int64_t value) {
        assert(value >= 0 && value < static_cast<std::int64_t>(word_limit));
        put_cbi_word(state, static_cast<std::uint32_t>(value));
        out.insert(out.end(), state.cbi_word.begin(), state.cbi_word.end());
    };
    // As a round trip, offsets {unused, 0, 50} give the words 2, 2, 53, which decode back to one
    // game at 0 that ends at 50.
    emit(games + 1);
    for (std::int64_t k = 1; k <= games + 1; ++k) {
        emit(offsets[static_cast<std::size_t>(k)] + k + 1);
    }
    return out;
}

}  // namespace korvane::gamefiles
