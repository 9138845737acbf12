// The ZIP archive reader: lists an archive's entries, selects them by
// file-name patterns and extracts them into a folder through ExtractFile.
//
// The commands that open, merge, classify or search databases use it in one
// way: zip_readdir with the archive, then zip_extractfiles with patterns such
// as "*.cbf" into the private temp folder, then look there for the files.
// Entries come from the archive's central directory; folder entries, links
// and names that are absolute or hold ".." are never listed, so they are
// never extracted. Extraction uses base names only: a later entry with the
// same base name replaces an earlier one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zipit.h"

namespace korvane::pgn {

// One listed entry of an archive.
struct mcls_ZipEntry {
    std::int16_t Version = 0;            // version needed to extract (0: not known)
    std::int16_t Flag = 0;               // general-purpose flags (bit 0 encrypted)
    std::int16_t CompressionMethod = 0;  // 0 stored, 8 deflated, ...
    std::string FileDateTime;            // "d/m/yyyy h:m:s", no leading zeros
    std::uint32_t CRC32 = 0;
    std::uint64_t CompressedSize = 0;
    std::uint64_t UncompressedSize = 0;
    std::int16_t FileNameLength = 0;    // bytes of the stored name
    std::int16_t ExtraFieldLength = 0;  // not reported through the directory: 0
    std::string Filename;               // the stored name, folders included
};

// A DOS date and time taken apart.
struct DosDateTime {
    int year = 1980;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // day/month/year hour:minute:second, each number without leading zeros.
    std::string text() const;
    bool operator==(const DosDateTime&) const = default;
};

// Takes a DOS date (year - 1980 in bits 9-15, month in 5-8, day in 0-4) and
// DOS time (hour in bits 11-15, minute in 5-10, seconds / 2 in 0-4) apart.
// No time-zone conversion is made.
DosDateTime zip_dosdatetime(std::uint16_t dos_date, std::uint16_t dos_time);

// The part of a name after its last "\" or "/" (the whole name when it has
// neither; "" when it ends in a separator).
std::string file_parsename(std::string_view name);

// Wildcard matching as the archive patterns use it, case-sensitive: "*" any
// run of characters, "?" one character, "#" one digit, "[abc]" or "[a-z]" one
// of those characters, "[!abc]" one character not among them.
bool zip_pattern_match(std::string_view text, std::string_view pattern);

// What zip_extractfiles needs of the window: letting pending events run
// before each entry, and a message box for an entry that failed.
struct ZipExtractUi {
    std::function<void()> let_events_run;
    std::function<void(const std::string& text, const std::string& title)> show_message;
};

// The reader's state: the entries of the archive listed last and its path.
class ZipHandle {
  public:
    // Empties zip_entries, lists the archive at path into it and sets
    // zip_path. An unreadable archive lists nothing; its error is returned.
    std::optional<std::string> zip_readdir(const std::string& path);

    // Entry i (1-based) of zip_entries; i must be in 1..zip_entries.size().
    const mcls_ZipEntry& zip_getentry(std::int64_t i) const;

    // Appends one directory entry unless it is a folder, a link or has an
    // unsafe name.
    void zip_addentry(const platform::ZipDirectoryEntry& header);

    // The stored names of the entries whose lower-case base name matches a
    // lower-case pattern, pattern by pattern in entry order (an entry that
    // matches two patterns is listed twice).
    std::vector<std::string> zip_findfiles(const std::vector<std::string>& patterns) const;

    // Extracts every entry that zip_findfiles selects from the archive
    // zip_path into destination, letting events run before each; an entry
    // that fails shows "Failed to extract file: <name> !" titled "Damn..."
    // and the others go on. Returns the names that failed.
    std::vector<std::string> zip_extractfiles(const std::vector<std::string>& patterns,
                                              std::int32_t option, std::int32_t number1,
                                              std::int32_t number2, const std::string& destination,
                                              const ZipExtractUi& ui) const;

    std::vector<mcls_ZipEntry> zip_entries;
    std::string zip_path;
};

}  // namespace korvane::pgn
