#include "gamefiles/cbf_pair_writer.h"

#include "gamefiles/cbf_files.h"
#include "gamefiles/cbi_index.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <variant>

namespace korvane::gamefiles {

namespace fs = std::filesystem;

namespace {

// Every index word must stay below this.
constexpr std::int64_t index_word_limit = std::int64_t{1} << 31;

// The bytes of path from offset from up to offset to; nothing (errno set)
// when they cannot be read.
std::optional<std::vector<std::uint8_t>> read_tail(const fs::path& path, std::int64_t from, std::int64_t to)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, to - from)));
    if (bytes.empty()) {
        return bytes;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(from) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

void CbfPairWriter::restore_data()
{
    const fs::path data_path = cbf_path(base_);
    // The records went to the file that was in place when the append
    // began; a file put there since is not this append's to change.
    struct stat now {};
    if (::stat(data_path.c_str(), &now) != 0 || now.st_dev != data_device_ || now.st_ino != data_inode_) {
        return;
    }
    // Nothing that the index on disk counts is cut or written over. With
    // the writer lock no other writer can have added games meanwhile, but
    // one that ignores the lock may have; when the index cannot be read,
    // the appended bytes stay after the end of data, where no reader looks.
    CbfCodecState state;
    const auto index = read_cbi_index_file(state, base_);
    const CbiIndex* checked = std::get_if<CbiIndex>(&index);
    if (checked == nullptr) {
        return;
    }
    const std::int64_t counted = checked->game_count > 0 ? checked->offsets.back() : 0;
    const std::int64_t tail_start = old_data_size_ - static_cast<std::int64_t>(old_tail_.size());
    const std::int64_t from = std::max(tail_start, counted);
    if (from < old_data_size_) {
        FlushedFile file;
        if (file.open_at(data_path, from) == 0) {
            file.write(std::span(old_tail_).subspan(static_cast<std::size_t>(from - tail_start)));
            file.finish();
        }
    }
    truncate_flushed_file(data_path, std::max(old_data_size_, counted));
}

std::string index_limit_failure(const fs::path& base)
{
    return "Cannot write file:\r\n" + cbi_path(base).string() +
           "\r\nThe database would pass the 2 GB limit of its index";
}

CbfPairWriter::~CbfPairWriter() { abandon(); }

std::optional<std::string> CbfPairWriter::begin_new(const fs::path& base)
{
    abandon();
    base_ = base;
    append_ = false;
    if (auto refusal = lock_pair(lock_, base)) {
        return refusal;
    }
    if (const int error = data_.create(cbf_new_path(base), cbf_write_path(base)); error != 0) {
        remove_quietly(cbf_new_path(base));
        lock_.release();
        return write_failure(cbf_path(base), error);
    }
    offsets_.assign(1, 0);
    first_game_count_ = 0;
    old_data_size_ = 0;
    old_tail_.clear();
    active_ = true;
    return std::nullopt;
}

std::optional<std::string> CbfPairWriter::begin_append(CbfCodecState& state, const fs::path& base)
{
    abandon();
    base_ = base;
    append_ = true;
    // The index is read under the lock, so the end of data it gives stays
    // the end until this append is done.
    if (auto refusal = lock_pair(lock_, base)) {
        return refusal;
    }
    auto failure = open_append(state);
    if (failure) {
        data_.close_quietly();
        lock_.release();
    }
    return failure;
}

std::optional<std::string> CbfPairWriter::open_append(CbfCodecState& state)
{
    auto read = read_cbi_index_file(state, base_);
    if (const std::string* failure = std::get_if<std::string>(&read)) {
        return *failure;
    }
    const CbiIndex& index = std::get<CbiIndex>(read);
    if (data_has_other_names(base_)) {
        return open_copy(index);
    }
    const fs::path data_path = cbf_path(base_);
    std::error_code size_error;
    const auto size = fs::file_size(data_path, size_error);
    if (size_error) {
        return write_failure(data_path, size_error.value());
    }
    old_data_size_ = static_cast<std::int64_t>(size);
    const std::int64_t end = index.game_count > 0 ? index.offsets[static_cast<std::size_t>(index.game_count + 1)] : 0;
    // The bytes after the end of data (left by earlier rewrites or a killed
    // run) are overwritten by the new records; they are kept so that a
    // failed append puts them back.
    if (auto tail = read_tail(data_path, end, old_data_size_)) {
        old_tail_ = std::move(*tail);
    } else {
        return write_failure(data_path, errno != 0 ? errno : EIO);
    }
    if (const int error = data_.open_at(data_path, end); error != 0) {
        return write_failure(data_path, error);
    }
    struct stat opened {};
    if (::stat(data_path.c_str(), &opened) != 0) {
        return write_failure(data_path, errno);
    }
    data_device_ = opened.st_dev;
    data_inode_ = opened.st_ino;
    offsets_.assign(index.offsets.begin(), index.offsets.end() - (index.game_count > 0 ? 1 : 0));
    if (offsets_.empty()) {
        offsets_.assign(1, 0);
    }
    first_game_count_ = index.game_count;
    active_ = true;
    return std::nullopt;
}

std::optional<std::string> CbfPairWriter::open_copy(const CbiIndex& index)
{
    // The games go into a new data file that begins with a copy of the
    // old games; finish() then replaces the pair as a rewrite does.
    append_ = false;
    const fs::path data_path = cbf_path(base_);
    if (const int error = data_.create(cbf_new_path(base_), cbf_write_path(base_)); error != 0) {
        remove_quietly(cbf_new_path(base_));
        return write_failure(cbf_path(base_), error);
    }
    const std::int64_t end = index.game_count > 0 ? index.offsets[static_cast<std::size_t>(index.game_count + 1)] : 0;
    constexpr std::int64_t chunk = std::int64_t{1} << 20;
    for (std::int64_t from = 0; from < end; from += chunk) {
        const auto bytes = read_tail(data_path, from, std::min(end, from + chunk));
        const int error = !bytes ? (errno != 0 ? errno : EIO) : data_.write(*bytes);
        if (error != 0) {
            data_.close_quietly();
            remove_quietly(cbf_new_path(base_));
            return write_failure(!bytes ? data_path : cbf_path(base_), error);
        }
    }
    offsets_.assign(index.offsets.begin(), index.offsets.end() - (index.game_count > 0 ? 1 : 0));
    if (offsets_.empty()) {
        offsets_.assign(1, 0);
    }
    first_game_count_ = index.game_count;
    old_data_size_ = 0;
    old_tail_.clear();
    active_ = true;
    return std::nullopt;
}

bool CbfPairWriter::fits(std::int64_t games, std::int64_t bytes) const
{
    // The largest word is the end of the data plus the game count plus 2.
    return data_end() + bytes + game_count() + games + 2 < index_word_limit;
}

std::optional<std::string> CbfPairWriter::add_record(std::span<const std::uint8_t> stored)
{
    if (!active_) {
        return write_failure(cbf_path(base_), EBADF);
    }
    if (!fits(1, static_cast<std::int64_t>(stored.size()))) {
        abandon();
        return index_limit_failure(base_);
    }
    offsets_.push_back(data_.position());
    if (const int error = data_.write(stored); error != 0) {
        abandon();
        return write_failure(cbf_path(base_), error);
    }
    return std::nullopt;
}

std::optional<std::string> CbfPairWriter::finish(CbfCodecState& state)
{
    if (!active_) {
        return write_failure(cbf_path(base_), EBADF);
    }
    const std::int64_t end = data_.position();
    if (const int error = data_.finish(); error != 0) {
        abandon();
        return write_failure(cbf_path(base_), error);
    }
    file_step_done();
    std::vector<std::int64_t> offsets = offsets_;
    offsets.push_back(end);
    std::vector<std::uint8_t> index_bytes;
    if (offsets.size() >= 2) {
        index_bytes = encode_cbi_index(state, offsets);
    }
    if (const int error = write_flushed_file(cbi_new_path(base_), index_bytes, cbi_write_path(base_)); error != 0) {
        abandon();
        return write_failure(cbi_path(base_), error);
    }
    file_step_done();
    active_ = false;
    auto failure = install_new_pair(base_, !append_);
    std::error_code error;
    if (failure && append_ && !fs::exists(cbi_pending_path(base_), error)) {
        // The old index is in place: put the data file back as it was.
        restore_data();
    }
    lock_.release();
    return failure;
}

void CbfPairWriter::abandon()
{
    if (active_) {
        active_ = false;
        if (append_) {
            data_.close_quietly();
            restore_data();
            file_step_done();
        } else {
            data_.close_quietly();
            remove_quietly(cbf_new_path(base_));
        }
        remove_quietly(cbi_new_path(base_));
    }
    lock_.release();
}

}  // namespace korvane::gamefiles
