#pragma once

// Writing game records to a CBF/CBI pair one after another, in the two forms
// a database is changed by:
//  - a new pair (begin_new): the records go to base.cbf.new as they come, so
//    no database is held in memory; finish() writes base.cbi.new and
//    replaces the pair in the safe order of cbf_files.h, so a kill leaves the
//    old pair or the new one;
//  - an append (begin_append): the records go after the end of the data of
//    the existing pair, where no reader looks; finish() replaces only the
//    index the same way. A failure puts the data file back byte for byte:
//    the bytes the records overwrote after the end of data, and its length.
//    A data file that another pair also names (a hard link, or a link to
//    another pair's data file) is not written in place: the append copies
//    the old games into a new pair, so the other pair's games stay whole.
// Both refuse a pair whose files the user may not write or whose companion
// files could not be named, keep the files' permission bits and group, and
// write through symbolic links to the files they name. Each holds the pair's
// writer lock (cbf_files.h) from begin to finish or abandon, so a second
// writer of the pair waits and is then refused. A writer dropped before
// finish() abandons its work and leaves the old pair.

#include "gamefiles/cbf_format.h"
#include "gamefiles/cbi_index.h"
#include "gamefiles/file_replacing.h"
#include "gamefiles/writer_lock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::gamefiles {

// The message for a pair whose index could not hold its games: every index
// word must stay below 2^31.
std::string index_limit_failure(const std::filesystem::path& base);

class CbfPairWriter {
public:
    CbfPairWriter() = default;
    CbfPairWriter(const CbfPairWriter&) = delete;
    CbfPairWriter& operator=(const CbfPairWriter&) = delete;
    ~CbfPairWriter();

    // Starts a new pair that will replace (or create) the pair at base.
    // Returns the failure message or nothing.
    std::optional<std::string> begin_new(const std::filesystem::path& base);
    // Starts adding games to the existing pair at base, whose index is read
    // and checked first ("Damaged index:" and the like stop it). Returns the
    // failure message or nothing.
    std::optional<std::string> begin_append(CbfCodecState& state, const std::filesystem::path& base);

    // Adds one stored record (as encode_record gives it or as copied from
    // another pair) as the next game. Returns the failure message or nothing;
    // after a failure the writer is abandoned.
    std::optional<std::string> add_record(std::span<const std::uint8_t> stored);
    // Whether games more records with total bytes more would still fit the index.
    bool fits(std::int64_t games, std::int64_t bytes) const;

    // Completes the pair (see above). Returns the failure message or nothing;
    // after a failure the old pair is as it was.
    std::optional<std::string> finish(CbfCodecState& state);
    // Drops the work: removes the new files, or cuts appended data back.
    void abandon();

    bool active() const { return active_; }
    // Games in the pair being written (old games of an append included).
    std::int64_t game_count() const { return static_cast<std::int64_t>(offsets_.size()) - 1; }
    // Games added by this writer.
    std::int64_t games_added() const { return game_count() - first_game_count_; }
    // Offset just past the last record.
    std::int64_t data_end() const { return data_.position(); }
    const std::filesystem::path& base() const { return base_; }

private:
    // The rest of begin_append once the lock is held: reads the index and
    // opens the data file at its end of data.
    std::optional<std::string> open_append(CbfCodecState& state);
    // The rest of open_append for a data file that another pair also names
    // (data_has_other_names): the old games are copied into a new data
    // file, and the pair is replaced as a whole when finished.
    std::optional<std::string> open_copy(const CbiIndex& index);
    // Puts the data file of an append back as it was before it, as far as
    // no index on disk counts its bytes.
    void restore_data();

    std::filesystem::path base_;
    FlushedFile data_;
    // offsets_[k] for k = 1 .. games: start of game k ([0] unused).
    std::vector<std::int64_t> offsets_;
    std::int64_t first_game_count_ = 0;
    std::int64_t old_data_size_ = 0;  // length of the data file before an append
    std::vector<std::uint8_t> old_tail_;  // its bytes after the end of data
    dev_t data_device_ = 0;               // the data file an append writes into
    ino_t data_inode_ = 0;
    WriterLock lock_;
    bool append_ = false;
    bool active_ = false;
};

}  // namespace korvane::gamefiles
