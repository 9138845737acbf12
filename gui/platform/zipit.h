// Stand-in for the ZIP extraction library "zipit.dll", written on libzip.
//
// Archives are read through their central directory, so entries whose sizes
// follow their data in a data descriptor are listed like any other. Sizes are
// unsigned 64-bit. Extraction writes an entry under its base name only, into
// a folder the caller names, and never follows or creates links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::platform {

// What ExtractFile returns for an extracted entry (True, all 16 bits set);
// any other value is a failure.
constexpr std::int16_t extract_file_true = -1;
constexpr std::int16_t extract_file_false = 0;

// One entry of an archive's central directory.
struct ZipDirectoryEntry {
    std::string name;                  // stored name, folders included (UTF-8)
    std::uint16_t version_needed = 0;  // not reported by libzip: always 0
    std::uint16_t flags = 0;           // general-purpose flags: only bit 0 (encrypted) is known
    std::uint16_t compression_method = 0;
    std::uint16_t dos_time = 0;  // DOS time: hour << 11 | minute << 5 | second / 2
    std::uint16_t dos_date = 0;  // DOS date: (year - 1980) << 9 | month << 5 | day
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint16_t name_length = 0;  // bytes of the name as stored in the archive
    bool is_folder = false;         // the name ends in "/" or "\"
    bool is_link = false;           // a symbolic link or other special file (Unix mode)
    bool is_unsafe_name = false;    // absolute, with a drive, or with a ".." part
};

// Lists the entries of an archive's central directory, in directory order;
// the error names the archive and the cause.
std::variant<std::vector<ZipDirectoryEntry>, std::string> read_zip_directory(
    const std::string& archive_path);

// True for a stored name that must never be extracted: empty, absolute
// ("/x", "\x"), with a drive ("C:x") or with a ".." part.
bool is_unsafe_zip_name(std::string_view name);

// The part of a stored name after its last "/" or "\" (the whole name when
// it has neither; "" for a folder name).
std::string zip_base_name(std::string_view name);

// Extracts the entry named entry_name (its full stored name) of the archive
// into the existing folder destination, under the entry's base name; a file
// of that name already there is replaced. Returns extract_file_true when the
// entry was written whole (its CRC checked), else extract_file_false: no such
// entry, a folder, a link, an unsafe name, a damaged entry, or a write
// failure (then nothing is left behind). number1, number2 and option are
// accepted for the callers' sake and have no effect.
std::int16_t ExtractFile(const std::string& archive_path, const std::string& entry_name,
                         const std::string& destination, std::int32_t number1, std::int32_t number2,
                         std::int16_t option);

}  // namespace korvane::platform
