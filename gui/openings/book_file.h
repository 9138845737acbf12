// Reading a ".cbk" opening book on disk: opening it with the user's
// messages, reading records, and the binary search of probe_book. A book is
// never copied into memory: an open book is mapped, so its records are read
// straight from the file's pages and every write to the file (write_eco, or
// another open of the same file) shows at once; every probe opens, searches
// and closes the file.
#pragma once

#include "chess/window_services.h"
#include "openings/book_record.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane::openings {

inline constexpr const char* book_extension = ".cbk";

// The book file of a book name (path without ".cbk"); a file whose extension
// differs only in letter case (Main.CBK) is found too.
std::filesystem::path book_path(const std::string& book_name);
// "Cannot find file:" CRLF, the path in double quotes, CRLF, "please load a book" CRLF.
std::string missing_book_message(const std::string& book_name);

// The icon of a message about a book or base that cannot be used: the
// critical one for a missing or locked file, a damaged one and a base
// without games; the information one for any other failure the system
// describes.
chess::MessageIcon file_message_icon(std::string_view message);

// One open book file. Records are numbered from 1.
class BookFile {
public:
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;
    BookFile(BookFile&& other) noexcept;
    BookFile& operator=(BookFile&& other) noexcept;
    ~BookFile();

    // Opens the book of book_name for reading (for_writing: for reading and
    // writing in place). Returns the file, or the message for the user: the
    // missing-book text, "File is locked - cannot access:" CRLF path, the
    // system's description of another failure, or "Damaged book:" when the
    // length is not a whole number of records.
    static std::variant<BookFile, std::string> open(const std::string& book_name, bool for_writing = false);

    std::int32_t record_count() const { return count_; }
    const std::filesystem::path& path() const { return path_; }
    // Reads record n (1..record_count) whole; false outside the file or on a read error.
    bool read(std::int32_t n, CbkEntry& record) const;
    // Writes the eco field of record n in place; false on failure.
    bool write_eco(std::int32_t n, std::int16_t eco) const;
    // Binary search for the key of key (book order): the record number of
    // the record with an equal key, read into record, or 0. Reads at most
    // about log2(N) + 1 records.
    std::int32_t search(const CbkEntry& key, CbkEntry& record) const;

private:
    BookFile(int fd, std::filesystem::path path, std::int32_t count);
    // The record bytes of record n (1..count) in the mapping, or nullptr
    // when the book is not mapped (it is then read with pread).
    const std::uint8_t* mapped(std::int32_t n) const;

    int fd_ = -1;
    std::filesystem::path path_;
    std::int32_t count_ = 0;
    // The whole file mapped shared and read-only (nullptr when empty or
    // when the mapping failed).
    const std::uint8_t* map_ = nullptr;
    std::size_t map_size_ = 0;
};

// "Damaged book:" CRLF path CRLF cause, for a record number that lies outside the book.
std::string record_out_of_range_message(const BookFile& book, std::int32_t n);
// The same for record n, whose chain of parent links comes back to itself.
std::string parent_loop_message(const BookFile& book, std::int32_t n);

using BookMoves = std::array<std::uint8_t, next_moves_size>;

// Looks the key of key up in the book book_name: returns the record number
// (1 = first) with moves = its next_moves and eco_text = its ECO text; or 0
// on a miss (eco_text unchanged; moves hold the last record read). A book
// that cannot be opened shows its message in window and returns 0 with
// moves and eco_text unchanged. No window events run during a probe.
std::int32_t probe_book(const std::string& book_name, const CbkEntry& key, BookMoves& moves, std::string& eco_text,
                        chess::WindowServices& window);

}  // namespace korvane::openings
