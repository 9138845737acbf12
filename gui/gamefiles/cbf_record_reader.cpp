#include "gamefiles/cbf_record_reader.h"

#include "gamefiles/cbf_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

}  // namespace

CbfRecordReader::CbfRecordReader(CbfRecordReader&& other) noexcept
    : data_path_(std::move(other.data_path_)),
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
        index_ = std::move(other.index_);
        fd_ = std::exchange(other.fd_, -1);
        block_ = std::move(other.block_);
        block_start_ = other.block_start_;
    }
    return *this;
}

CbfRecordReader::~CbfRecordReader() { close(); }

std::optional<std::string> CbfRecordReader::open(const fs::path& base, const CbiIndex& index)
{
    return open(base, CbiIndex(index));
}

std::optional<std::string> CbfRecordReader::open(const fs::path& base, CbiIndex&& index)
{
    close();
    data_path_ = cbf_path(base);
    index_ = std::move(index);
    fd_ = ::open(data_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            return "File is locked - cannot access:\r\n" + data_path_.string();
        }
        return std::string(std::strerror(error)) + ":\r\n" + data_path_.string();
    }
    return std::nullopt;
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
    return "Damaged game record:\r\n" + data_path_.string() + "\r\ngame " + std::to_string(game) + ": " + cause;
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
    const auto record_bytes = std::get<std::span<const std::uint8_t>>(bytes);
    state.cbf_pos = index_.offsets[static_cast<std::size_t>(game)];
    auto record = decode_record(state, record_bytes);
    if (const std::string* cause = std::get_if<std::string>(&record)) {
        if (*cause == "Game file not found") {
            return *cause;
        }
        return damaged(game, *cause);
    }
    return record;
}

}  // namespace korvane::gamefiles
