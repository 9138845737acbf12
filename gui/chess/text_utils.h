// Small file and text utilities.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::chess {

// True when path names an existing regular file.
bool file_exists(const std::string& path);

// Last component of path (after the last "\" or "/") without its extension.
std::string get_base_name(std::string_view path);

// text with the ASCII capitals lowered (file names and extensions).
std::string ascii_lower(std::string text);

// The extension of path's file name after its last dot, lowered ("" when
// the name has no dot).
std::string lower_extension(const std::filesystem::path& path);

// Trims line in place and returns the value of a PGN tag line: the text
// between the first double quote and the last unescaped one, where a
// backslash before a double quote or a backslash escapes it. Nothing when
// the line holds no double quote; "" for a malformed line.
std::optional<std::string> pgn_tag_value(std::string& line);
// The same value, the line left as it is.
std::optional<std::string> pgn_tag_value(std::string_view line);

// Roman numeral of n, "" for n <= 0.
std::string to_roman(int n);

}  // namespace korvane::chess
