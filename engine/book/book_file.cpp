// The opening-book file: header checks, entry reads and writes, the chain
// walks of a lookup, and the add of an entry to a book opened for update.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/book/book.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"

namespace vlek {

// The books in use; book_choice reads both, and book_file_open fills or clears them.
book_file main_book;
book_file learn_book;
BookSettings book_settings;

namespace {

// Stores v as four bytes, low byte first, so the file layout does not depend on the host's byte
// order.
void put_u32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t get_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Prefix of the book messages under UCI.
const char* info_prefix() {
    return driver.uci_mode != 0 ? "info string " : "";
}

// Whether the entry lies inside the entries the header counts.
bool index_in_book(const book_file& book, std::uint32_t index) {
    // Entries at next_free and beyond lie outside what the header counts; a next field pointing
    // there is treated as a chain end.
    return index < book.next_free;
}

}  // namespace

// Entry layout: key_lo, key_hi, next and count as 4-byte little-endian words at 0, 4, 8 and 12,
// the move in two bytes at 16, side at 18 and the signed flag at 19.
void book_entry_pack(const book_entry& entry, unsigned char* bytes) {
    put_u32(bytes, entry.key_lo);
    put_u32(bytes + 4, entry.key_hi);
    put_u32(bytes + 8, entry.next);
    put_u32(bytes + 12, entry.count);
    bytes[16] = static_cast<unsigned char>(entry.move & 0xFF);
    bytes[17] = static_cast<unsigned char>(entry.move >> 8);
    bytes[18] = entry.side;
    bytes[19] = static_cast<unsigned char>(entry.flags);
}

book_entry book_entry_unpack(const unsigned char* bytes) {
    book_entry entry;
    entry.key_lo = get_u32(bytes);
    entry.key_hi = get_u32(bytes + 4);
    entry.next = get_u32(bytes + 8);
    entry.count = get_u32(bytes + 12);
    entry.move = static_cast<std::uint16_t>(bytes[16] | (bytes[17] << 8));
    entry.side = bytes[18];
    // The flag byte is read back as signed so annotations -3..-1 survive the round trip.
    entry.flags = static_cast<std::int8_t>(bytes[19]);
    return entry;
}

// Header layout: magic at the start, bucket count at 12, entry offset at 16, entry size at 20 and
// next-free index at 24; all other bytes are zero.
void book_header_pack(std::uint32_t buckets, std::uint32_t next_free, unsigned char* bytes) {
    std::memset(bytes, 0, book_header_size);
    std::memcpy(bytes, book_magic, sizeof book_magic);
    put_u32(bytes + 12, buckets);
    put_u32(bytes + 16, book_header_size);
    put_u32(bytes + 20, book_entry_size);
    put_u32(bytes + 24, next_free);
}

// Returns a text naming the first problem found, or nullptr when the header and the file length
// agree.
const char* book_header_problem(const unsigned char* header, long file_length) {
    if (std::memcmp(header, book_magic, sizeof book_magic) != 0) return "not a Vlek book (magic)";
    const std::uint32_t buckets = get_u32(header + 12);
    const std::uint32_t offset = get_u32(header + 16);
    const std::uint32_t size = get_u32(header + 20);
    const std::uint32_t next_free = get_u32(header + 24);
    if (buckets < 1) return "bucket count 0";
    if (offset != book_header_size) return "entry offset is not 128";
    if (size != book_entry_size) return "entry size is not 20";
    // The first `buckets` entries are the home slots and overflow entries follow them, so
    // next_free can never be below the bucket count.
    if (next_free < buckets) return "next free entry below the bucket count";
    // The product is taken in long long so a large next_free cannot wrap before the length
    // comparison.
    const long long needed =
        static_cast<long long>(book_header_size) + static_cast<long long>(book_entry_size) * next_free;
    if (file_length < needed) return "file shorter than its entries";
    return nullptr;
}

void book_file_close(book_file& book) {
    if (book.file != nullptr) std::fclose(book.file);
    book.file = nullptr;
}

// Any book already in `book` is closed first; on any failure false is returned and book.file stays
// null, so lookups in that book find nothing. update opens the file for reading and writing, as
// book_entry_find_or_add needs.
bool book_file_open(const char* name, book_file& book, bool update) {
    book_file_close(book);
    book.name = name;
    std::FILE* file = std::fopen(name, update ? "r+b" : "rb");
    if (file == nullptr) return false;
    unsigned char header[book_header_size];
    const char* problem = nullptr;
    if (std::fread(header, 1, sizeof header, file) != sizeof header) {
        problem = "header cannot be read";
    } else {
        // The length comes from the end position, so a header counting more entries than the file
        // holds is refused before any entry is read.
        std::fseek(file, 0, SEEK_END);
        problem = book_header_problem(header, std::ftell(file));
    }
    if (problem != nullptr) {
        print(kLevelError, "%sBook \"%s\" not used: %s\n", info_prefix(), name, problem);
        std::fclose(file);
        return false;
    }
    // Geometry is cached from the header; all later offsets and chain bounds use these fields.
    book.file = file;
    book.buckets = get_u32(header + 12);
    book.entry_offset = get_u32(header + 16);
    book.entry_size = get_u32(header + 20);
    book.next_free = get_u32(header + 24);
    print(kLevelNormal, "%s %lu %lu %lu ff %lu\n", book_magic,
          static_cast<unsigned long>(book.buckets), static_cast<unsigned long>(book.entry_offset),
          static_cast<unsigned long>(book.entry_size), static_cast<unsigned long>(book.next_free));
    return true;
}

// Where a book name without a folder is found: the working directory,
// beside the executable, or in ../share/vlek from it.
static std::string locate_book(const char* name) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A name with a slash, or one that exists from the working directory, is used unchanged.
    if (std::strchr(name, '/') != nullptr || fs::exists(name, error)) return name;
    // /proc/self/exe gives the executable's path on Linux; when it cannot be read the bare name is
    // returned and opened as given.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return name;
    const fs::path candidates[] = {exe.parent_path() / name,
                                   exe.parent_path() / ".." / "share" / "vlek" / name};
    for (const fs::path& candidate : candidates)
        if (fs::exists(candidate, error)) return candidate.string();
    return name;
}

void book_open_main(const char* name) {
    const std::string path = locate_book(name);
    book_file_open(path.c_str(), main_book);
}

bool learn_book_open() {
    return book_file_open(book_settings.learn_name.c_str(), learn_book);
}

// Byte offset of entry index in the file; long arithmetic keeps large indexes from wrapping.
long book_entry_offset(const book_file& book, std::uint32_t index) {
    return static_cast<long>(book.entry_offset) +
           static_cast<long>(index) * static_cast<long>(book.entry_size);
}

// Returns 0 on success and 1 when there is no file, the seek fails or less than a whole entry is
// read; entry is left untouched on failure.
int book_entry_read(std::FILE* file, book_entry& entry, long offset) {
    unsigned char bytes[book_entry_size];
    if (file == nullptr || std::fseek(file, offset, SEEK_SET) != 0) return 1;
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return 1;
    entry = book_entry_unpack(bytes);
    return 0;
}

// Same 0/1 convention as book_entry_read.
int book_entry_write(std::FILE* file, const book_entry& entry, long offset) {
    unsigned char bytes[book_entry_size];
    book_entry_pack(entry, bytes);
    if (file == nullptr || std::fseek(file, offset, SEEK_SET) != 0) return 1;
    if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) return 1;
    return 0;
}

static bool entry_matches(const book_entry& e, std::uint32_t key_lo, std::uint32_t key_hi,
                          int side) {
    return e.key_lo == key_lo && e.key_hi == key_hi && e.side == side;
}

static bool entry_empty(const book_entry& e) {
    // An entry with both key halves zero is an unused home slot.
    return e.key_lo == 0 && e.key_hi == 0;
}

// Follows the chain from the entry in `buffer` to the next matching entry;
// `index`, when given, receives that entry's index. A walk takes at most
// next-free steps, and a next field at or past the next free index ends the
// chain, so a damaged book cannot make it loop.
static book_entry* walk_to_match(book_entry* buffer, const book_file& book, std::uint32_t key_lo,
                                 std::uint32_t key_hi, int side, std::uint32_t* index) {
    for (std::uint32_t steps = 0; steps < book.next_free; ++steps) {
        const std::uint32_t next = buffer->next;
        // Index 0 is a home slot and never a chain link, so 0 marks the end of a chain.
        if (next == 0 || !index_in_book(book, next)) return nullptr;
        if (book_entry_read(book.file, *buffer, book_entry_offset(book, next)) != 0) return nullptr;
        if (entry_matches(*buffer, key_lo, key_hi, side)) {
            if (index != nullptr) *index = next;
            return buffer;
        }
    }
    return nullptr;
}

// Looks in the home slot key_lo % buckets first, then walks its chain; with 1000 buckets, key_lo
// 123456 starts at slot 456. The buffer keeps the found entry, and passing the same buffer to
// book_entry_next_match continues the walk from it.
book_entry* book_entry_find(book_entry* buffer, const book_file& book, std::uint32_t key_lo,
                            std::uint32_t key_hi, int side, std::uint32_t* index) {
    if (book.file == nullptr || book.buckets == 0) return nullptr;
    const std::uint32_t home = key_lo % book.buckets;
    if (book_entry_read(book.file, *buffer, book_entry_offset(book, home)) != 0) return nullptr;
    // An empty home slot means no entry with this home exists at all.
    if (entry_empty(*buffer)) return nullptr;
    if (entry_matches(*buffer, key_lo, key_hi, side)) {
        if (index != nullptr) *index = home;
        return buffer;
    }
    return walk_to_match(buffer, book, key_lo, key_hi, side, index);
}

book_entry* book_entry_next_match(book_entry* buffer, const book_file& book, std::uint32_t key_lo,
                                  std::uint32_t key_hi, int side, std::uint32_t* index) {
    if (book.file == nullptr) return nullptr;
    return walk_to_match(buffer, book, key_lo, key_hi, side, index);
}

// Returns the file offset of the entry for this key, side and move, adding one when none exists,
// or 0 on any failure; offset 0 is the header, never an entry. The book must be open for update.
long book_entry_find_or_add(book_entry* buffer, book_file& book, std::uint32_t key_lo,
                            std::uint32_t key_hi, int side, move_word move) {
    if (book.file == nullptr || book.buckets == 0) return 0;
    const std::uint16_t low = static_cast<std::uint16_t>(move & move_low15_mask);
    const auto fill = [&](book_entry& e) {
        e = book_entry{};
        e.key_lo = key_lo;
        e.key_hi = key_hi;
        e.side = static_cast<std::uint8_t>(side);
        e.move = low;
    };
    long offset = book_entry_offset(book, key_lo % book.buckets);
    if (book_entry_read(book.file, *buffer, offset) != 0) {
        print(kLevelToolError, "error reading book entry\n");
        return 0;
    }
    // An empty home slot takes the new entry directly and no chain link changes.
    if (entry_empty(*buffer)) {
        fill(*buffer);
        if (book_entry_write(book.file, *buffer, offset) != 0) {
            print(kLevelToolError, "error writing book entry\n");
            return 0;
        }
        return offset;
    }
    // Bounded by next_free + 1 steps so a chain that loops ends in an error message instead of
    // running forever.
    for (std::uint32_t steps = 0; steps <= book.next_free; ++steps) {
        // Unlike lookups, an entry here must match the move too, so each move of a position has
        // its own entry in the chain.
        if (entry_matches(*buffer, key_lo, key_hi, side) && buffer->move == low) return offset;
        const std::uint32_t next = buffer->next;
        if (next == 0 || !index_in_book(book, next)) {
            // The chain ends here: link a new entry at the next free index.
            buffer->next = book.next_free;
            if (book_entry_write(book.file, *buffer, offset) != 0) {
                print(kLevelToolError, "error backlinking book entry\n");
                return 0;
            }
            offset = book_entry_offset(book, book.next_free);
            // next_free advances so the new index counts as inside the book for later walks and
            // adds.
            book.next_free += 1;
            fill(*buffer);
            if (book_entry_write(book.file, *buffer, offset) != 0) {
                print(kLevelToolError, "error writing book entry\n");
                return 0;
            }
            return offset;
        }
        offset = book_entry_offset(book, next);
        if (book_entry_read(book.file, *buffer, offset) != 0) {
            print(kLevelToolError, "error reading book entry\n");
            return 0;
        }
    }
    print(kLevelToolError, "error reading book entry\n");
    return 0;
}

// Writes bytes to target plus ".new", flushes and syncs it, then renames it over target, so target
// holds either its old content or the whole new one. On any failure the temporary is removed and
// false returned.
bool write_file_replacing(const std::string& target, const std::vector<unsigned char>& bytes) {
    const std::string temporary = target + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        print(kLevelToolError, "Cannot write \"%s\": %s\n", temporary.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Each step runs even after an earlier one failed, so the file is always closed; ok stays
    // false once any step fails.
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        print(kLevelToolError, "Cannot write \"%s\": %s\n", target.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int cmd_book_file(const char* arg) {
    // The old book is closed first, so a failed open leaves no main book in use rather than the
    // previous one.
    book_file_close(main_book);
    while (*arg == ' ' || *arg == '\t') ++arg;
    // Leading blanks are skipped; an empty argument falls back to the default name.
    book_settings.main_name = *arg != '\0' ? arg : "qvbook.bin";
    book_open_main(book_settings.main_name.c_str());
    if (main_book.file != nullptr)
        print(kLevelNormal, "%sUsing \"%s\" as opening book\n", info_prefix(),
              book_settings.main_name.c_str());
    else
        print(kLevelNormal, "%sCan't find opening book \"%s\"\n", info_prefix(),
              book_settings.main_name.c_str());
    return 0;
}

int cmd_lbook_file(const char* arg) {
    book_file_close(learn_book);
    while (*arg == ' ' || *arg == '\t') ++arg;
    // As for the main book, but the name is opened as given, without the search beside the
    // executable.
    book_settings.learn_name = *arg != '\0' ? arg : "qvlearn.bin";
    if (learn_book_open())
        print(kLevelNormal, "%sUsing \"%s\" as learn book\n", info_prefix(),
              book_settings.learn_name.c_str());
    else
        print(kLevelNormal, "%sCan't find learn book \"%s\"\n", info_prefix(),
              book_settings.learn_name.c_str());
    return 0;
}

}  // namespace vlek
