#pragma once

// Reading the records of a pair one after another: the data file stays open
// over a checked index and is read in blocks (large ones while the records
// come in file order), so a run over every game of a big database reads
// each byte once and a page of a list opens the file once.

#include "gamefiles/cbf_record.h"
#include "gamefiles/cbi_index.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace korvane::gamefiles {

class CbfRecordReader {
public:
    CbfRecordReader() = default;
    CbfRecordReader(const CbfRecordReader&) = delete;
    CbfRecordReader& operator=(const CbfRecordReader&) = delete;
    CbfRecordReader(CbfRecordReader&& other) noexcept;
    CbfRecordReader& operator=(CbfRecordReader&& other) noexcept;
    ~CbfRecordReader();

    // Opens the data file of the pair at base, whose index was read and
    // checked by read_cbi_index_file. Returns the failure message or nothing.
    std::optional<std::string> open(const std::filesystem::path& base, const CbiIndex& index);
    // The same, taking the index over instead of copying it (a big base's
    // offsets are megabytes).
    std::optional<std::string> open(const std::filesystem::path& base, CbiIndex&& index);
    void close();

    // The stored bytes of game (1-based): every byte from its offset to the
    // next one. Valid until the next call. Returns the message for the user
    // ("Game file not found", or "Damaged game record:" with the path, game
    // and cause) on failure.
    std::variant<std::span<const std::uint8_t>, std::string> stored(std::int64_t game);

    // Reads and decodes game (1-based); the same messages as
    // read_cbf_record_file. Bytes past the longest record a header can
    // describe are not decoded.
    std::variant<CbfRecord, std::string> read(CbfCodecState& state, std::int64_t game);

    std::int64_t game_count() const { return index_.game_count; }
    const CbiIndex& index() const { return index_; }
    const std::filesystem::path& data_path() const { return data_path_; }

private:
    // The first limit stored bytes of game (all of them when shorter).
    std::variant<std::span<const std::uint8_t>, std::string> bytes_of(std::int64_t game, std::int64_t limit);
    std::string damaged(std::int64_t game, const std::string& cause) const;

    std::filesystem::path data_path_;
    CbiIndex index_;
    int fd_ = -1;
    std::vector<std::uint8_t> block_;  // bytes of the data file from block_start_
    std::int64_t block_start_ = 0;
};

}  // namespace korvane::gamefiles
