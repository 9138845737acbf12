/*
 * Opens an opening book of fixed-size records, maps it read-only when it can and otherwise reads
 * it with pread, and finds positions by binary search over records sorted by position key. open
 * checks that the file exists and that its length is a whole number of records before handing the
 * descriptor to a BookFile. A BookFile owns that descriptor and any mapping, and releases both
 * when it is destroyed or move-assigned. read, write_eco and search take 1-based record numbers.
 * probe_book opens the book on each call and reports failures through the window's message box.
 */
#include "openings/book_file.h"

#include "gamefiles/cbf_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korvane::openings {

namespace fs = std::filesystem;

namespace {

const std::string crlf = "\r\n";

// Loops until exactly size bytes have arrived from offset at, retrying after EINTR and after short
// reads; a read error or end of file before size bytes gives false.
bool pread_all(int fd, std::uint8_t* data, std::size_t size, off_t at)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

fs::path book_path(const std::string& book_name) { return gamefiles::existing_with_suffix(book_name, book_extension); }

std::string missing_book_message(const std::string& book_name)
{
    return "Cannot find file:" + crlf + "\"" + book_name + book_extension + "\"" + crlf + "please load a book" + crlf;
}

// An empty book or a failed mmap leaves map_ null, so read falls back to pread; the constructor
// itself never fails.
BookFile::BookFile(int fd, fs::path path, std::int32_t count) : fd_(fd), path_(std::move(path)), count_(count)
{
    const std::size_t size = static_cast<std::size_t>(count_) * book_record_size;
    if (size == 0) return;
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) return;
    map_ = static_cast<const std::uint8_t*>(map);
    map_size_ = size;
}

// Messages starting with one of these prefixes get the critical icon, any other the information
// icon; "Damaged book:..." matches through its "Damaged" prefix.
chess::MessageIcon file_message_icon(std::string_view message)
{
    for (const std::string_view start : {"Cannot find file:", "File is locked", "Damaged", "No games:"}) {
        if (message.substr(0, start.size()) == start) return chess::MessageIcon::critical;
    }
    return chess::MessageIcon::information;
}

// The source is left with fd -1 and a null map, so its destructor releases nothing.
BookFile::BookFile(BookFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      count_(other.count_),
      map_(std::exchange(other.map_, nullptr)),
      map_size_(std::exchange(other.map_size_, 0))
{
}

BookFile& BookFile::operator=(BookFile&& other) noexcept
{
    if (this != &other) {
        // This object's own mapping and descriptor are released before it takes the other's.
        if (map_ != nullptr) ::munmap(const_cast<std::uint8_t*>(map_), map_size_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        count_ = other.count_;
        map_ = std::exchange(other.map_, nullptr);
        map_size_ = std::exchange(other.map_size_, 0);
    }
    return *this;
}

BookFile::~BookFile()
{
    if (map_ != nullptr) ::munmap(const_cast<std::uint8_t*>(map_), map_size_);
    if (fd_ >= 0) ::close(fd_);
}

// Record numbers are 1-based, so record 1 starts at byte 0 and record 3 at byte 112; the caller
// checks the range, and null means no mapping.
const std::uint8_t* BookFile::mapped(std::int32_t n) const
{
    if (map_ == nullptr) return nullptr;
    return map_ + static_cast<std::size_t>(n - 1) * book_record_size;
}

std::variant<BookFile, std::string> BookFile::open(const std::string& book_name, bool for_writing)
{
    const fs::path path = book_path(book_name);
    std::error_code error;
    // Checked before open, so a missing book gives the load-a-book message rather than an open
    // failure.
    if (!fs::is_regular_file(path, error)) return missing_book_message(book_name);
    const int fd = ::open(path.c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return gamefiles::open_failure(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return gamefiles::open_failure(path, e);
    }
    const auto size = static_cast<std::int64_t>(st.st_size);
    const auto record = static_cast<std::int64_t>(book_record_size);
    // A 112-byte file holds 2 records, while a 100-byte file is rejected; the INT32_MAX bound
    // keeps the count within int32_t record numbers.
    if (size % record != 0 || size / record > INT32_MAX) {
        ::close(fd);
        return "Damaged book:" + crlf + path.string() + crlf + "its length is not a whole number of 56-byte records";
    }
    return BookFile(fd, path, static_cast<std::int32_t>(size / record));
}

bool BookFile::read(std::int32_t n, CbkEntry& record) const
{
    // Numbers out of range, 0 included, give false without touching the file.
    if (n < 1 || n > count_) return false;
    if (const std::uint8_t* bytes = mapped(n)) {
        std::memcpy(record.bytes.data(), bytes, book_record_size);
        return true;
    }
    // Same offset as the mapped path: record 2 is read from byte 56.
    return pread_all(fd_, record.bytes.data(), book_record_size, static_cast<off_t>(n - 1) * 56);
}

bool BookFile::write_eco(std::int32_t n, std::int16_t eco) const
{
    if (n < 1 || n > count_) return false;
    const auto u = static_cast<std::uint16_t>(eco);
    // The 16-bit ECO value is written low byte first; the result is true only when both bytes were
    // written.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
    const off_t at = static_cast<off_t>(n - 1) * 56 + static_cast<off_t>(eco_offset);
    return ::pwrite(fd_, bytes, 2, at) == 2;
}

// Needs the records sorted in compare_position_keys order, where c > 0 means the record sorts
// after the key. Returns the matching record number, or 0 on a miss or a failed read.
std::int32_t BookFile::search(const CbkEntry& key, CbkEntry& record) const
{
    std::int32_t lo = 1;
    std::int32_t hi = count_;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (!read(mid, record)) return 0;
        const int c = chess::compare_position_keys(record, key);
        if (c == 0) return mid;
        if (c > 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return 0;
}

std::string record_out_of_range_message(const BookFile& book, std::int32_t n)
{
    return "Damaged book:" + crlf + book.path().string() + crlf + "record " + std::to_string(n) +
           " is not in the book (" + std::to_string(book.record_count()) + " records)";
}

std::string parent_loop_message(const BookFile& book, std::int32_t n)
{
    return "Damaged book:" + crlf + book.path().string() + crlf + "the parent links of record " + std::to_string(n) +
           " lead back to it";
}

std::int32_t probe_book(const std::string& book_name, const CbkEntry& key, BookMoves& moves, std::string& eco_text,
                        chess::WindowServices& window)
{
    auto opened = BookFile::open(book_name);
    if (auto* message = std::get_if<std::string>(&opened)) {
        window.message_box(*message, file_message_icon(*message));
        return 0;
    }
    const BookFile& book = std::get<BookFile>(opened);
    CbkEntry record;
    std::int32_t lo = 1;
    std::int32_t hi = book.record_count();
    std::int32_t result = 0;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (!book.read(mid, record)) break;
        // Copied for every probed record, so on a miss moves holds the slots of the last record
        // read, while eco_text is set only on a hit.
        const auto slots = next_moves(record);
        std::copy(slots.begin(), slots.end(), moves.begin());
        const int c = chess::compare_position_keys(record, key);
        if (c == 0) {
            result = mid;
            eco_text = book_eco_text(eco_field(record));
            break;
        }
        if (c > 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return result;
}

}  // namespace korvane::openings
