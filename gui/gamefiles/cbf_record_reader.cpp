#include "gamefiles/cbf_record_reader.h"

#include "gamefiles/cbf_files.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace korvane::gamefiles {

namespace fs = std::filesystem;

namespace {

// Bytes read ahead of the record asked for: a little after a jump (one
// record, or a page of a list in another order), much when the records
// are read in file order past the end of the bytes held.
constexpr std::int64_t jump_read_ahead = std::int64_t{1} << 16;
constexpr std::int64_t sequential_read_ahead = std::int64_t{1} << 20;

// Opens of a pair tried at least before a reader gives up on writers that
// keep replacing it.
constexpr int min_open_tries = 3;

std::function<void()>& open_hook()
{
    static std::function<void()> hook;
    return hook;
}

void pair_open_step()
{
    if (open_hook()) {
        open_hook()();
    }
}

// Whether path still names the file open as fd.
bool names_file(const fs::path& path, int fd)
{
    struct stat named {};
    struct stat opened {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

// Reads the whole file open as fd, or returns errno of the failure. The
// bytes go straight into a buffer of the file's size (grown should the file
// grow meanwhile), so a big index is read without copies.
std::variant<LargeVector<std::uint8_t>, int> read_whole_file(int fd)
{
    struct stat info {};
    const std::size_t expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    LargeVector<std::uint8_t> bytes(expected + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

void set_pair_open_hook(std::function<void()> hook) { open_hook() = std::move(hook); }

CbfRecordReader::CbfRecordReader(CbfRecordReader&& other) noexcept
    : data_path_(std::move(other.data_path_)),
      shown_name_(std::move(other.shown_name_)),
      index_(std::move(other.index_)),
      fd_(std::exchange(other.fd_, -1)),
      block_(std::move(other.block_)),
      block_start_(other.block_start_)
{
}

CbfRecordReader& CbfRecordReader::operator=(CbfRecordReader&& other) noexcept
{
    if (this != &other) {
        close();
        data_path_ = std::move(other.data_path_);
        shown_name_ = std::move(other.shown_name_);
        index_ = std::move(other.index_);
        fd_ = std::exchange(other.fd_, -1);
        block_ = std::move(other.block_);
        block_start_ = other.block_start_;
    }
    return *this;
}

CbfRecordReader::~CbfRecordReader() { close(); }

std::optional<std::string> CbfRecordReader::open(CbfCodecState& state, const fs::path& base)
{
    close();
    index_ = CbiIndex();
    // Writers replace a pair within moments; one that keeps replacing it
    // for longer than a writer waits for another makes the reader give up.
    // The attempts share that one wait (what the command has left of it).
    WriterWaitStep step;
    const auto deadline = std::chrono::steady_clock::now() + step.wait();
    for (int attempt = 1;; ++attempt) {
        const auto wait_left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now()),
                                        std::chrono::milliseconds(0));
        const PendingReplacement left_pending = finish_pending_replacement(base, wait_left);
        const fs::path index_path = cbi_path(base);
        data_path_ = cbf_path(base);
        const int index_fd = ::open(index_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (index_fd < 0) {
            return open_failure(index_path, errno);
        }
        pair_open_step();
        fd_ = ::open(data_path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            const int error = errno;
            ::close(index_fd);
            return open_failure(data_path_, error);
        }
        // A replacement renames the data before the index, so an index
        // opened first and still named, with no index pending, belongs to
        // the data file opened after it.
        struct stat pending {};
        const bool one_pair = ::stat(cbi_pending_path(base).c_str(), &pending) != 0 &&
                              names_file(index_path, index_fd) && names_file(data_path_, fd_);
        if (!one_pair) {
            ::close(index_fd);
            close();
            // A replacement that no writer is at work on is not waited for.
            if (attempt >= min_open_tries &&
                (left_pending == PendingReplacement::unfinished || std::chrono::steady_clock::now() > deadline)) {
                return pair_pending_failure(base, left_pending);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt < min_open_tries ? 0 : 1));
            continue;
        }
        step.done();
        auto index_bytes = read_whole_file(index_fd);
        ::close(index_fd);
        if (const int* error = std::get_if<int>(&index_bytes)) {
            close();
            return open_failure(index_path, *error);
        }
        struct stat data {};
        if (::fstat(fd_, &data) != 0) {
            const int error = errno;
            close();
            return open_failure(data_path_, error);
        }
        auto index = decode_cbi_index(state, std::get<LargeVector<std::uint8_t>>(index_bytes),
                                      static_cast<std::int64_t>(data.st_size));
        if (const std::string* cause = std::get_if<std::string>(&index)) {
            close();
            return "Damaged index:\r\n" + index_path.string() + "\r\n" + *cause;
        }
        index_ = std::move(std::get<CbiIndex>(index));
        state.game_offset = index_.offsets;
        pair_open_step();
        return std::nullopt;
    }
}

CbiIndex CbfRecordReader::take_index()
{
    close();
    return std::move(index_);
}

void CbfRecordReader::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    block_.clear();
    block_start_ = 0;
}

std::string CbfRecordReader::damaged(std::int64_t game, const std::string& cause) const
{
    return "Damaged game record:\r\n" + (shown_name_.empty() ? data_path_.string() : shown_name_) + "\r\ngame " +
           std::to_string(game) + ": " + cause;
}

std::variant<std::span<const std::uint8_t>, std::string> CbfRecordReader::stored(std::int64_t game)
{
    return bytes_of(game, index_.offsets.empty() ? 0 : index_.offsets.back());
}

std::variant<std::span<const std::uint8_t>, std::string> CbfRecordReader::bytes_of(std::int64_t game,
                                                                                   std::int64_t limit)
{
    if (game < 1 || game > index_.game_count || fd_ < 0) {
        return std::string("Game file not found");
    }
    const std::int64_t start = index_.offsets[static_cast<std::size_t>(game)];
    const std::int64_t end = index_.offsets[static_cast<std::size_t>(game + 1)];
    const std::int64_t length = std::min(end - start, limit);
    const std::int64_t block_end = block_start_ + static_cast<std::int64_t>(block_.size());
    if (start < block_start_ || start + length > block_end) {
        // Read the record and what follows it, up to the end of the data.
        const std::int64_t data_end = index_.offsets[static_cast<std::size_t>(index_.game_count + 1)];
        const bool sequential = !block_.empty() && start >= block_start_ && start <= block_end;
        const std::int64_t read_ahead = sequential ? sequential_read_ahead : jump_read_ahead;
        const std::int64_t want = std::max(length, std::min(read_ahead, data_end - start));
        block_.resize(static_cast<std::size_t>(want));
        block_start_ = start;
        std::size_t got = 0;
        while (got < block_.size()) {
            const ssize_t n = ::pread(fd_, block_.data() + got, block_.size() - got,
                                      static_cast<off_t>(start + static_cast<std::int64_t>(got)));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                const int error = errno;
                block_.clear();
                return damaged(game, std::strerror(error));
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        block_.resize(got);
        if (static_cast<std::int64_t>(got) < length) {
            block_.clear();
            return damaged(game, "the data file ends inside the record");
        }
    }
    return std::span<const std::uint8_t>(block_.data() + (start - block_start_), static_cast<std::size_t>(length));
}

std::variant<CbfRecord, std::string> CbfRecordReader::read(CbfCodecState& state, std::int64_t game)
{
    // No record needs more than its longest parts; bytes past them are not read.
    auto bytes = bytes_of(game, cbf_record_max);
    if (const std::string* failure = std::get_if<std::string>(&bytes)) {
        return *failure;
    }
    return decode(state, game, std::get<std::span<const std::uint8_t>>(bytes));
}

std::variant<CbfRecord, std::string> CbfRecordReader::decode(CbfCodecState& state, std::int64_t game,
                                                             std::span<const std::uint8_t> bytes) const
{
    assert(game >= 1 && game <= index_.game_count);
    state.cbf_pos = index_.offsets[static_cast<std::size_t>(game)];
    auto record = decode_record(state, bytes);
    if (const std::string* cause = std::get_if<std::string>(&record)) {
        return damaged(game, *cause);
    }
    return record;
}

}  // namespace korvane::gamefiles
