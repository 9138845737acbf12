/*
 * Lists a ZIP archive's central directory and extracts single entries through libzip. open_archive
 * yields either an Archive that discards the handle when it goes out of scope, or libzip's
 * message. read_zip_directory maps each entry's stat record to a ZipDirectoryEntry, with the same
 * name check that ExtractFile applies. ExtractFile finds the entry by its exact stored name and
 * refuses special files; extract_entry writes a temporary file in the destination and renames it
 * only after every byte is read, written and counted.
 */
#include "platform/zipit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace korvane::platform {
namespace {

// Closes an archive opened for reading, discarding nothing (it is read-only).
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Closes an entry's read handle when extract_entry returns, before ExtractFile's Archive discards
// the archive.
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryFile = std::unique_ptr<zip_file_t, EntryCloser>;

// Opens an archive for reading, or gives libzip's description of the failure.
std::variant<Archive, std::string> open_archive(const std::string& path) {
    int error_code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error_code);
    if (archive == nullptr) {
        zip_error_t error;
        // zip_open reports failure only as a code; a zip_error_t lets zip_error_strerror describe
        // it, and zip_error_fini releases it.
        zip_error_init_with_code(&error, error_code);
        std::string message =
            "Cannot read the ZIP archive " + path + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return message;
    }
    return Archive(archive);
}

// The DOS date and time fields of a modification time that libzip made from
// them in local time (it keeps no raw fields); 0 and 0 before 1980.
void to_dos_date_time(std::time_t mtime, std::uint16_t& dos_date, std::uint16_t& dos_time) {
    std::tm local{};
    // tm_year counts from 1900, so 80 to 207 is what seven year bits counted from 1980 can hold;
    // anything else gives zeros.
    if (localtime_r(&mtime, &local) == nullptr || local.tm_year < 80 || local.tm_year > 207) {
        dos_date = 0;
        dos_time = 0;
        return;
    }
    dos_date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
    // Seconds are kept in two-second steps: 10:30:46 gives 10 << 11 | 30 << 5 | 23 = 21463, and
    // 10:30:47 gives the same.
    dos_time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (local.tm_sec / 2));
}

// True when the entry's Unix mode (when the archive records one) says it is
// anything but a regular file or a folder: a link, a device, a pipe.
bool is_special_file(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // An entry whose attributes cannot be read counts as an ordinary file.
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) {
        return false;
    }
    if (opsys != ZIP_OPSYS_UNIX) return false;
    // Unix archivers keep the st_mode bits in the upper 16 bits of the external attributes; a type
    // of 0 means none was recorded and counts as ordinary.
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

bool is_folder_name(std::string_view name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Writes all of data to fd; false on a write error.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop goes on with the rest; an interrupted
        // call is retried.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies entry index of the archive into a new file of the folder
// destination and renames it to base_name; false (and nothing left behind)
// when reading the entry or writing the file fails.
bool extract_entry(zip_t* archive, zip_uint64_t index, const std::filesystem::path& destination,
                   const std::string& base_name) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The stat record gives the size that the bytes read are checked against below.
    if (zip_stat_index(archive, index, 0, &stat) != 0) return false;
    EntryFile entry(zip_fopen_index(archive, index, 0));
    if (!entry) return false;

    // The temporary file lies in the destination itself, so the rename stays within one file
    // system; mkstemp fills in the X's and creates the file exclusively.
    std::string temp_name = (destination / ".zipit-XXXXXX").string();
    const int fd = ::mkstemp(temp_name.data());
    if (fd < 0) return false;
    bool ok = true;
    std::uint64_t total = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {  // damaged data or a CRC mismatch
            ok = false;
            break;
        }
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        if (!write_all(fd, buffer.data(), static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    // A stream that ends early without a read error still fails here when the directory gives the
    // size.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && total != stat.size) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) {
        // rename replaces a file (or a link, never its target) of that name.
        const std::string target = (destination / base_name).string();
        if (std::rename(temp_name.c_str(), target.c_str()) != 0) ok = false;
    }
    // On any failure the temporary file is removed; the target is touched only by a successful
    // rename.
    if (!ok) ::unlink(temp_name.c_str());
    return ok;
}

}  // namespace

bool is_unsafe_zip_name(std::string_view name) {
    if (name.empty()) return true;
    if (name.front() == '/' || name.front() == '\\') return true;
    // Any second character ':' counts as a drive, so "C:x" and also "a:b" are unsafe.
    if (name.size() >= 2 && name[1] == ':') return true;
    std::size_t start = 0;
    // Every part between separators is checked, the <= bound including the part after the last
    // one: "a/../b" and "a\.." are unsafe, "a..b" is one harmless part.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

std::string zip_base_name(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    if (separator == std::string_view::npos) return std::string(name);
    return std::string(name.substr(separator + 1));
}

std::variant<std::vector<ZipDirectoryEntry>, std::string> read_zip_directory(
    const std::string& archive_path) {
    auto opened = open_archive(archive_path);
    if (auto* message = std::get_if<std::string>(&opened)) return std::move(*message);
    // The Archive stays owned by opened until the function returns; archive only borrows it.
    zip_t* archive = std::get<Archive>(opened).get();

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<ZipDirectoryEntry> entries;
    entries.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || stat.name == nullptr) {
            return "Cannot read the ZIP archive " + archive_path + ": entry " +
                   std::to_string(i + 1) + " of its directory is unreadable";
        }
        ZipDirectoryEntry entry;
        entry.name = stat.name;
        // stat.name is libzip's decoded name; the raw form gives the byte count of the name as
        // stored.
        const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        entry.name_length =
            static_cast<std::uint16_t>(raw_name != nullptr ? std::strlen(raw_name) : 0);
        if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0) {
            entry.compression_method = static_cast<std::uint16_t>(stat.comp_method);
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
            stat.encryption_method != ZIP_EM_NONE) {
            // Bit 0 is the only flag set, derived from the encryption method libzip reports rather
            // than read from the stored flags.
            entry.flags |= 1;
        }
        if ((stat.valid & ZIP_STAT_MTIME) != 0) {
            to_dos_date_time(stat.mtime, entry.dos_date, entry.dos_time);
        }
        if ((stat.valid & ZIP_STAT_CRC) != 0) entry.crc32 = stat.crc;
        if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0) entry.compressed_size = stat.comp_size;
        if ((stat.valid & ZIP_STAT_SIZE) != 0) entry.uncompressed_size = stat.size;
        entry.is_folder = is_folder_name(entry.name);
        entry.is_link = is_special_file(archive, index);
        entry.is_unsafe_name = is_unsafe_zip_name(entry.name);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::int16_t ExtractFile(const std::string& archive_path, const std::string& entry_name,
                         const std::string& destination, std::int32_t /*number1*/,
                         std::int32_t /*number2*/, std::int16_t /*option*/) {
    const std::string base_name = zip_base_name(entry_name);
    // Besides unsafe names, a base name that is empty (a folder), "." or ".." is refused before
    // the archive is opened.
    if (is_unsafe_zip_name(entry_name) || base_name.empty() || base_name == "." ||
        base_name == "..") {
        return extract_file_false;
    }
    std::error_code error;
    // The error_code form does not throw: a missing or unreadable destination counts as no folder.
    if (!std::filesystem::is_directory(destination, error)) return extract_file_false;

    auto opened = open_archive(archive_path);
    if (std::holds_alternative<std::string>(opened)) return extract_file_false;
    zip_t* archive = std::get<Archive>(opened).get();

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // The match is exact on libzip's decoded name, the name read_zip_directory lists; the
        // first matching entry decides.
        const char* name = zip_get_name(archive, index, 0);
        if (name == nullptr || entry_name != name) continue;
        if (is_special_file(archive, index)) return extract_file_false;
        return extract_entry(archive, index, destination, base_name) ? extract_file_true
                                                                     : extract_file_false;
    }
    return extract_file_false;
}

}  // namespace korvane::platform
