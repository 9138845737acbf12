/*
 * Reads a zip archive's directory, keeps the entries that name regular files, matches their base
 * names against wildcard patterns and extracts the matches. zip_readdir must run first, because it
 * sets zip_path and fills zip_entries, which zip_getentry, zip_findfiles and zip_extractfiles all
 * read. Patterns use "*" for any run of characters, "?" for one character, "#" for one digit and
 * "[...]" for a character list, and both name and pattern are lowered first, so matching ignores
 * case.
 */
#include "pgn/zip_handle.h"

#include <cassert>
#include <cctype>
#include <variant>

namespace korvane::pgn {
namespace {

std::string to_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Matches one character against the bracket list starting at pattern[p]
// ("[" included); sets next to the position after its "]". Returns false
// with next = npos when the list has no closing "]".
bool match_bracket(std::string_view pattern, std::size_t p, char c, std::size_t& next) {
    // Searching from p + 2 lets a "]" right after "[" be a member: "[]a]" matches "]" or "a".
    const std::size_t close = pattern.find(']', p + 2);  // "[]" is not a list
    if (close == std::string_view::npos) {
        next = std::string_view::npos;
        return false;
    }
    next = close + 1;
    std::size_t k = p + 1;
    bool negate = false;
    if (pattern[k] == '!') {
        negate = true;
        ++k;
    }
    bool found = false;
    for (; k < close; ++k) {
        // A range needs a character on both sides of "-" inside the list, so "[a-]" matches only
        // "a" or "-".
        if (k + 2 < close && pattern[k + 1] == '-') {
            if (c >= pattern[k] && c <= pattern[k + 2]) found = true;
            k += 2;
        } else if (pattern[k] == c) {
            found = true;
        }
    }
    // With "!" the result is inverted: "[!0-9]" matches any character that is not a digit.
    return found != negate;
}

// Whether text[t..] matches pattern[p..]; "*" by backtracking.
bool match_from(std::string_view text, std::size_t t, std::string_view pattern, std::size_t p) {
    while (p < pattern.size()) {
        const char token = pattern[p];
        if (token == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            if (p == pattern.size()) return true;
            // Letting start reach text.size() lets "*" match an empty run, so "a*" matches "a".
            for (std::size_t start = t; start <= text.size(); ++start) {
                if (match_from(text, start, pattern, p)) return true;
            }
            return false;
        }
        // Every token other than "*" consumes exactly one character, so it fails when the text is
        // used up.
        if (t == text.size()) return false;
        const char c = text[t];
        if (token == '?') {
            ++p;
        } else if (token == '#') {
            if (c < '0' || c > '9') return false;
            ++p;
        } else if (token == '[') {
            std::size_t next = 0;
            const bool matched = match_bracket(pattern, p, c, next);
            // A "[" with no closing "]" is compared as a literal "[" character.
            if (next == std::string_view::npos) {  // no closing "]": a plain "["
                if (c != '[') return false;
                ++p;
            } else {
                if (!matched) return false;
                p = next;
            }
        } else {
            if (c != token) return false;
            ++p;
        }
        ++t;
    }
    // The pattern must cover the whole text, so "a?" does not match "abc".
    return t == text.size();
}

}  // namespace

// The result is day/month/year followed by hour:minute:second, with no zero padding, so 12 h 5 min
// 14 s reads "12:5:14".
std::string DosDateTime::text() const {
    return std::to_string(day) + "/" + std::to_string(month) + "/" + std::to_string(year) + " " +
           std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second);
}

DosDateTime zip_dosdatetime(std::uint16_t dos_date, std::uint16_t dos_time) {
    DosDateTime result;
    // The year is stored as an offset from 1980 in bits 9..15. The time field keeps seconds in
    // two-second units, so a seconds field of 7 gives 14.
    result.year = 1980 + (dos_date >> 9);
    result.month = (dos_date >> 5) & 0x0F;
    result.day = dos_date & 0x1F;
    result.hour = dos_time >> 11;
    result.minute = (dos_time >> 5) & 0x3F;
    result.second = (dos_time & 0x1F) * 2;
    return result;
}

std::string file_parsename(std::string_view name) {
    return platform::zip_base_name(name);
}

bool zip_pattern_match(std::string_view text, std::string_view pattern) {
    return match_from(text, 0, pattern, 0);
}

std::optional<std::string> ZipHandle::zip_readdir(const std::string& path) {
    // Entries from an earlier archive are cleared first. On a listing error the message is
    // returned with the list left empty.
    zip_entries.clear();
    zip_path = path;
    auto listed = platform::read_zip_directory(path);
    if (auto* message = std::get_if<std::string>(&listed)) return *message;
    for (const auto& header : std::get<std::vector<platform::ZipDirectoryEntry>>(listed)) {
        zip_addentry(header);
    }
    return std::nullopt;
}

// The index is 1-based: i = 1 gives zip_entries[0].
const mcls_ZipEntry& ZipHandle::zip_getentry(std::int64_t i) const {
    assert(i >= 1 && i <= static_cast<std::int64_t>(zip_entries.size()));
    return zip_entries[static_cast<std::size_t>(i - 1)];
}

void ZipHandle::zip_addentry(const platform::ZipDirectoryEntry& header) {
    // Folders, links, entries with unsafe names and names whose base name is empty never become
    // entries.
    if (file_parsename(header.name).empty() || header.is_folder || header.is_link ||
        header.is_unsafe_name) {
        return;
    }
    mcls_ZipEntry entry;
    entry.Version = static_cast<std::int16_t>(header.version_needed);
    entry.Flag = static_cast<std::int16_t>(header.flags);
    entry.CompressionMethod = static_cast<std::int16_t>(header.compression_method);
    entry.FileDateTime = zip_dosdatetime(header.dos_date, header.dos_time).text();
    entry.CRC32 = header.crc32;
    entry.CompressedSize = header.compressed_size;
    entry.UncompressedSize = header.uncompressed_size;
    entry.FileNameLength = static_cast<std::int16_t>(header.name_length);
    entry.ExtraFieldLength = 0;
    entry.Filename = header.name;
    zip_entries.push_back(std::move(entry));
}

std::vector<std::string> ZipHandle::zip_findfiles(const std::vector<std::string>& patterns) const {
    std::vector<std::string> names;
    // Results follow pattern order, so a name that matches two patterns is listed twice. Only the
    // base name is matched, but the full stored name is returned.
    for (const auto& pattern : patterns) {
        const std::string lower_pattern = to_lower(pattern);
        for (const auto& entry : zip_entries) {
            if (zip_pattern_match(to_lower(file_parsename(entry.Filename)), lower_pattern)) {
                names.push_back(entry.Filename);
            }
        }
    }
    return names;
}

std::vector<std::string> ZipHandle::zip_extractfiles(const std::vector<std::string>& patterns,
                                                     std::int32_t option, std::int32_t number1,
                                                     std::int32_t number2,
                                                     const std::string& destination,
                                                     const ZipExtractUi& ui) const {
    std::vector<std::string> failed;
    for (const auto& name : zip_findfiles(patterns)) {
        // Both callbacks are optional. let_events_run is called before each file is extracted.
        if (ui.let_events_run) ui.let_events_run();
        const std::int16_t result = platform::ExtractFile(
            zip_path, name, destination, number1, number2, static_cast<std::int16_t>(option));
        // Any result other than extract_file_true counts as a failure, and the name is added to
        // the returned list.
        if (result != platform::extract_file_true) {
            failed.push_back(name);
            if (ui.show_message)
                ui.show_message("Failed to extract file: " + name + " !", "Damn...");
        }
    }
    return failed;
}

}  // namespace korvane::pgn
