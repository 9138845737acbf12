/*
 * Plain helpers for paths and text: file tests, name and extension parts, ASCII lowering, the
 * quoted value of a PGN tag line and Roman numerals. The string overload of pgn_tag_value trims
 * its argument in place and then hands the trimmed text to the string_view overload, which does
 * the quote search and the unescaping.
 */
#include "chess/text_utils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace korvane::chess {

namespace {

// Strips only space characters from both ends; tabs and other whitespace stay, and an all-space
// input comes back empty.
std::string_view trim_blanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool file_exists(const std::string& path)
{
    // An empty path is refused before the filesystem is asked.
    if (path.empty()) return false;
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

std::string get_base_name(std::string_view path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    const std::size_t sep = path.find_last_of("\\/");
    std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

std::string ascii_lower(std::string text)
{
    // Each char passes through unsigned char before tolower, so bytes above 127 are never handed
    // over as negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string lower_extension(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // Only the file-name part is searched, so a dot in a directory name is ignored; "Games.PGN"
    // gives "pgn".
    return dot == std::string::npos ? std::string() : ascii_lower(name.substr(dot + 1));
}

std::optional<std::string> pgn_tag_value(std::string& line)
{
    line = std::string(trim_blanks(line));
    return pgn_tag_value(std::string_view(line));
}

std::optional<std::string> pgn_tag_value(std::string_view line)
{
    // Blanks around the line change neither quote found below.
    const std::size_t first = line.find('"');
    if (first == std::string_view::npos) return std::nullopt;
    // The backslash search starts after the first quote, so a backslash before it does not switch
    // on escape handling.
    const bool escapes = line.find('\\', first + 1) != std::string_view::npos;
    // Find the last double quote that is not escaped by a backslash.
    std::size_t closing = std::string_view::npos;
    if (!escapes) {
        closing = line.rfind('"');
        // With a single quote on the line, rfind finds that same quote, which counts as no closing
        // quote.
        if (closing == first) closing = std::string_view::npos;
    } else {
        for (std::size_t i = first + 1; i < line.size(); ++i) {
            if (line[i] == '\\') {
                // Skipping the character after each backslash keeps an escaped quote from being
                // taken as the closing one; the loop keeps the last unescaped quote.
                ++i;
            } else if (line[i] == '"') {
                closing = i;
            }
        }
    }
    // An unclosed value gives an empty string, not nothing.
    if (closing == std::string_view::npos) return std::string();
    const std::string_view inner = line.substr(first + 1, closing - first - 1);
    if (!escapes) return std::string(trim_blanks(inner));
    std::string value;
    value.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size() && (inner[i + 1] == '"' || inner[i + 1] == '\\')) ++i;
        value += inner[i];
    }
    // Blanks inside the quotes are trimmed after unescaping.
    return std::string(trim_blanks(value));
}

std::string to_roman(int n)
{
    // Negative n gives "", and zero gives "" as well, because every count below is then zero.
    if (n < 0) return "";
    const int m = n / 1000;
    int rest = n - 1000 * m;
    const int d = rest / 500;
    rest -= 500 * d;
    const int c = rest / 100;
    rest -= 100 * c;
    const int l = rest / 50;
    rest -= 50 * l;
    const int x = rest / 10;
    rest -= 10 * x;
    const int v = rest / 5;
    const int i = rest - 5 * v;

    std::string out(static_cast<std::size_t>(m), 'M');
    // A run of four ones is written subtractively: with a five present it becomes the nine form,
    // otherwise the four form. Example 1994: m=1, then (d=1,c=4) gives CM, (l=1,x=4) gives XC,
    // (v=0,i=4) gives IV, so MCMXCIV.
    auto digit = [&out](int five_count, int one_count, char five, char one, const char* nine, const char* four) {
        if (one_count != 4) {
            out.append(static_cast<std::size_t>(five_count), five);
            out.append(static_cast<std::size_t>(one_count), one);
        } else {
            out += five_count == 1 ? nine : four;
        }
    };
    digit(d, c, 'D', 'C', "CM", "CD");
    digit(l, x, 'L', 'X', "XC", "XL");
    digit(v, i, 'V', 'I', "IX", "IV");
    return out;
}

}  // namespace korvane::chess
