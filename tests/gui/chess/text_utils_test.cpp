/*
 * Table-driven checks of four text helpers: file existence, base names taken from paths with
 * either separator, the quoted value of a PGN tag line, and Roman numerals.
 */
#include "chess/text_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace korvane::chess {
namespace {

TEST(FileExists, EmptyMissingDirectoryAndFile)
{
    EXPECT_FALSE(file_exists(""));
    EXPECT_FALSE(file_exists("/nonexistent/folder/file.cbf"));
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    // A directory is not counted as a file.
    EXPECT_FALSE(file_exists(dir.string()));
    const std::filesystem::path file =
        dir / ("korvane_file_exists_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    { std::ofstream(file) << "x"; }
    EXPECT_TRUE(file_exists(file.string()));
    std::filesystem::remove(file);
    EXPECT_FALSE(file_exists(file.string()));
}

TEST(BaseName, Table)
{
    const struct {
        const char* path;
        const char* base;
    } table[] = {
        {"C:\\games\\openings.cbf", "openings"},
        {"results.pgn", "results"},
        {"C:\\games\\archive", "archive"},
        {"/home/user/games/Morphy.cbf", "Morphy"},
        {"/home/user/my.games/Morphy", "Morphy"},
        {"a.b.c", "a.b"},
        {"/home/user/games/", "games"},
        {"", ""},
    };
    // Only the last extension is dropped ("a.b.c" gives "a.b"), a dot in a folder name is ignored,
    // and a trailing separator gives the last folder's name.
    for (const auto& row : table) EXPECT_EQ(get_base_name(row.path), row.base) << row.path;
}

TEST(PgnTagValue, Table)
{
    const struct {
        const char* line;
        std::optional<std::string> value;
        const char* trimmed;
    } table[] = {
        {"   [Event \"Open\"]  ", "Open", "[Event \"Open\"]"},
        {"[Event \"\"]", "", "[Event \"\"]"},
        {"[Event Open]", std::nullopt, "[Event Open]"},
        {"[Event \"Open\" ]", "Open", "[Event \"Open\" ]"},
        {"[Event \"Open", "", "[Event \"Open"},
        {"\"", "", "\""},
        {"[Annotator \"A \\\"quoted\\\" name\"]", "A \"quoted\" name", "[Annotator \"A \\\"quoted\\\" name\"]"},
        {"[Site \"C:\\\\games\"]", "C:\\games", "[Site \"C:\\\\games\"]"},
        {"[Site \"  padded  \"]", "padded", "[Site \"  padded  \"]"},
        {"[Event \"a\\b\"]", "a\\b", "[Event \"a\\b\"]"},
        {"[Event \"x\\\"]", "", "[Event \"x\\\"]"},  // the last quote is escaped
        {"[Event \"a\" \"b\"]", "a\" \"b", "[Event \"a\" \"b\"]"},
        {"\\ [Event \"a\"] \\", "a", "\\ [Event \"a\"] \\"},
    };
    // The table calls both the string_view and the std::string overload. The std::string one also
    // trims the line's outer spaces in place, as the trimmed column shows. Escaped quotes and
    // backslashes are unescaped, and other backslashes are kept. No quote gives nullopt, and an
    // unclosed value gives "".
    for (const auto& row : table) {
        EXPECT_EQ(pgn_tag_value(std::string_view(row.line)), row.value) << row.line;
        std::string line = row.line;
        EXPECT_EQ(pgn_tag_value(line), row.value) << row.line;
        EXPECT_EQ(line, row.trimmed);
    }
}

TEST(Roman, Table)
{
    const struct {
        int n;
        const char* roman;
    } table[] = {{0, ""},       {1, "I"},     {4, "IV"},   {9, "IX"},   {14, "XIV"},
                 {40, "XL"},    {90, "XC"},   {400, "CD"}, {900, "CM"}, {1999, "MCMXCIX"},
                 {3888, "MMMDCCCLXXXVIII"}, {5000, "MMMMM"}, {-1, ""}, {2024, "MMXXIV"}, {444, "CDXLIV"}};
    // Zero and negative numbers give "", and numbers above 3999 repeat M ("MMMMM").
    for (const auto& row : table) EXPECT_EQ(to_roman(row.n), row.roman) << row.n;
}

}  // namespace
}  // namespace korvane::chess
