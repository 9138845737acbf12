#pragma once

// Reading a pair: its index and its data file are opened as one pair, then
// the records are read one after another through the data file opened. The
// data file is read in blocks (large ones while the records come in file
// order), so a run over every game of a big database reads each byte once
// and a page of a list opens the file once.
//
// A writer replaces a pair by three renames (cbf_files.h): new index to
// pending, new data over the data, pending over the index. A reader that
// opened the index before a replacement and the data file after it would
// read the new data at the old offsets. So open() opens the index, then the
// data file, then checks that no index is pending and that both names still
// name the files opened (device and inode); otherwise it opens again. Once
// open, the reader keeps reading the files it opened: a replacement
// installed meanwhile renames other files over the names and leaves these
// whole, and an append writes only after the end of data that the index
// read counts. So a reader sees the old pair or the new one, never a mix.

#include "gamefiles/cbf_record.h"
#include "gamefiles/cbi_index.h"

#include <cstdint>
#include <filesystem>
#include <functional>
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

    // Opens the pair at base as one (see above; after finishing a pending
    // replacement) and reads and checks its index through the codec state.
    // All its tries together wait at most one writer wait (pair_lock_wait),
    // or what the thread's command has left of it (WriterWaitStep).
    // Returns the message for the user or nothing: "File is locked - cannot
    // access:" or the system's description of an open failure, "Damaged
    // index:" with the path and the cause, or pair_pending_failure: the busy
    // message of the pair when writers kept replacing it through that wait,
    // the unfinished one for a killed writer's replacement that this user
    // cannot complete.
    std::optional<std::string> open(CbfCodecState& state, const std::filesystem::path& base);
    void close();
    // Closes the data file and hands the index over (a big base's offsets
    // are megabytes).
    CbiIndex take_index();

    // The stored bytes of game (1-based): every byte from its offset to the
    // next one. Valid until the next call. Returns the message for the user
    // on failure: "Game file not found" for a game outside the index, or
    // "Damaged game record:" with the data file, the game and the cause.
    std::variant<std::span<const std::uint8_t>, std::string> stored(std::int64_t game);

    // Reads and decodes game (1-based); the same messages as stored: a
    // record of the index that does not decode (its header zeroed among
    // them) is "Damaged game record:". Bytes past the longest record a
    // header can describe are not decoded.
    std::variant<CbfRecord, std::string> read(CbfCodecState& state, std::int64_t game);
    // Decodes bytes as the record of game (1-based): its stored bytes, or
    // bytes made from them. The same messages as read.
    std::variant<CbfRecord, std::string> decode(CbfCodecState& state, std::int64_t game,
                                                std::span<const std::uint8_t> bytes) const;

    std::int64_t game_count() const { return index_.game_count; }
    const CbiIndex& index() const { return index_; }
    const std::filesystem::path& data_path() const { return data_path_; }
    // The name "Damaged game record:" gives the data file when it is not the
    // file the user chose (one unpacked from an archive: the archive and its
    // member); empty names the data file. Kept by open and close.
    void set_shown_name(std::string name) { shown_name_ = std::move(name); }

private:
    // The first limit stored bytes of game (all of them when shorter).
    std::variant<std::span<const std::uint8_t>, std::string> bytes_of(std::int64_t game, std::int64_t limit);
    std::string damaged(std::int64_t game, const std::string& cause) const;

    std::filesystem::path data_path_;
    std::string shown_name_;
    CbiIndex index_;
    int fd_ = -1;
    std::vector<std::uint8_t> block_;  // bytes of the data file from block_start_
    std::int64_t block_start_ = 0;
};

// For tests: a function called at each step of opening a pair: once the
// index file is open (before the data file is opened), and once the pair is
// open and checked. Empty (the default) calls nothing.
void set_pair_open_hook(std::function<void()> hook);

}  // namespace korvane::gamefiles
