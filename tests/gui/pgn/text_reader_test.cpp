#include "pgn/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "scratch_dir.h"

namespace korvane::pgn {
namespace {

using korvane::testing::ScratchDir;
using korvane::testing::write_file;

// All lines of a file as the reader returns them.
std::vector<std::string> read_lines(const std::filesystem::path& path) {
    auto opened = TextReader::open(path);
    EXPECT_TRUE(std::holds_alternative<TextReader>(opened));
    auto& reader = std::get<TextReader>(opened);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next_line(line)) {
        lines.push_back(line);
        EXPECT_EQ(reader.line_number(), static_cast<std::int64_t>(lines.size()));
    }
    EXPECT_EQ(reader.error(), "");
    return lines;
}

std::vector<std::string> read_bytes(std::string_view content) {
    ScratchDir dir;
    write_file(dir / "f.txt", content);
    return read_lines(dir / "f.txt");
}

using Lines = std::vector<std::string>;

TEST(TextReader, LineEnds) {
    struct Case {
        std::string content;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},  // CR CR: two line ends
        {"a\n\rb", {"a", "", "b"}},  // LF CR: two line ends
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},  // mixed in one file
        {"\xEF\xBB\xBF[Event \"x\"]\r\n", {"[Event \"x\"]"}},
        {"\xEF\xBB\xBF", {}},
        {"x\xEF\xBB\xBFy", {"xy"}},  // a mark inside the text (files joined with cat) is dropped
    };
    for (const auto& c : cases) EXPECT_EQ(read_bytes(c.content), c.lines) << c.content;
}

TEST(TextReader, CrLfSplitAcrossReadBlocks) {
    // Put the CR as the last byte of the reader's first block.
    std::string first(TextReader::block_size - 1, 'x');
    const std::string content = first + "\r\nnext\r\n";
    EXPECT_EQ(read_bytes(content), (Lines{first, "next"}));
    const std::string cr_only = first + "\rnext";
    EXPECT_EQ(read_bytes(cr_only), (Lines{first, "next"}));
}

TEST(TextReader, LongLinesAndManyLines) {
    std::string content;
    Lines expected;
    for (int i = 0; i < 2000; ++i) {
        expected.push_back(std::string(static_cast<std::size_t>(i % 300), 'a' + i % 26));
        content += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    }
    expected.push_back(std::string(200000, 'z'));
    content += expected.back();
    EXPECT_EQ(read_bytes(content), expected);
}

// The lines of content as a plain whole-text split gives them: the truth for
// the block reader.
Lines split_lines(std::string_view content) {
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    Lines lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\n' && content[i] != '\r') continue;
        lines.push_back(line_to_windows1252(content.substr(start, i - start)));
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < content.size()) lines.push_back(line_to_windows1252(content.substr(start)));
    return lines;
}

TEST(TextReader, LinesAcrossReadBlocks) {
    // Each piece is placed so that it starts 0..12 bytes before the end of the
    // reader's first block: line ends, UTF-8 characters and the end of the
    // file then fall on both sides of the block border.
    const std::vector<std::string> pieces = {
        "ab\r\ncd\r\n", "ab\ncd\n",          "ab\rcd\r",     "\r\n\r\n\n",
        "x\xC3\xA9y\n",   "\xE2\x82\xAC\xE2\x82\xAC\r\n", "caf\xE9\n",     "no final line end",
        "\r",            "\xC3\xA9",               "z\xEF\xBB\xBFz\n",
    };
    for (const std::string& piece : pieces) {
        for (std::size_t back = 0; back <= 12; ++back) {
            const std::string content =
                std::string(TextReader::block_size - back - 1, 'f') + "\n" + piece + "[Event]\r\n";
            EXPECT_EQ(read_bytes(content), split_lines(content)) << piece << " " << back;
        }
    }
    // A line over several blocks, with a UTF-8 character in each block.
    std::string long_line;
    for (int k = 0; k < 3; ++k) long_line += std::string(TextReader::block_size - 1, 'q') + "\xC3\xA9";
    EXPECT_EQ(read_bytes("a\n" + long_line + "\nb"), split_lines("a\n" + long_line + "\nb"));
}

TEST(TextReader, HighBytesAtEveryPlaceOfALine) {
    // The reader tests eight bytes at a time: a UTF-8 character or a
    // Windows-1252 byte at any place, just before or after a line end.
    for (std::size_t before = 0; before <= 17; ++before) {
        for (const char* high : {"\xC3\xA9", "\xE9"}) {
            for (const char* after : {"", "\n", "x\r\ny", "abcdefghij\n\xC3\xA9"}) {
                const std::string content = std::string(before, 'a') + high + after;
                EXPECT_EQ(read_bytes(content), split_lines(content)) << before << " " << after;
                const std::string ascii_first = std::string(before, 'a') + "\n" + high + after;
                EXPECT_EQ(read_bytes(ascii_first), split_lines(ascii_first)) << before;
            }
        }
    }
}

TEST(TextReader, ViewsAndCopiesGiveTheSameLines) {
    ScratchDir dir;
    std::string content;
    for (int i = 0; i < 30000; ++i) content += "line " + std::to_string(i) + (i % 7 == 0 ? " \xC3\xA9\r\n" : "\n");
    write_file(dir / "f.txt", content);
    auto opened = TextReader::open(dir / "f.txt");
    ASSERT_TRUE(std::holds_alternative<TextReader>(opened));
    auto& reader = std::get<TextReader>(opened);
    Lines viewed;
    std::string_view line;
    while (reader.next_line(line)) viewed.emplace_back(line);
    EXPECT_EQ(viewed, read_lines(dir / "f.txt"));
    EXPECT_EQ(viewed, split_lines(content));
}

TEST(TextReader, Encodings) {
    struct Case {
        std::string content;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"plain ascii", "plain ascii"},
        {"M\xC3\xBCller", "M\xFCller"},              // UTF-8 u-umlaut
        {"M\xFCller", "M\xFCller"},                  // Windows-1252 as it stands
        {"\xE2\x82\xAC 5", "\x80 5"},                // euro sign
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},  // curly quotes
        {"\xC5\x93 \xC5\xB8", "\x9C \x9F"},          // oe ligature, Y diaeresis
        {"\xE2\x99\x94 K", "? K"},                   // chess king: not in Windows-1252
        {"\xF0\x9F\x98\x80", "?"},                   // four-byte character
        {"\xC2\xA0\xC2\xBD", "\xA0\xBD"},            // no-break space, one half
        {"\xC3\xA9t\xE9", "\xC3\xA9t\xE9"},          // invalid UTF-8: the line is Windows-1252
        {"\xC0\xAF", "\xC0\xAF"},                    // overlong form: not UTF-8
        {"\xED\xA0\x80", "\xED\xA0\x80"},            // surrogate: not UTF-8
        {"\xE2\x82", "\xE2\x82"},                    // cut sequence
        {"\xC2\x81", "\x81"},                        // C1 code with a Windows-1252 byte
        {"\xC2\x85", "?"},                           // C1 control that Windows-1252 lacks
    };
    for (const auto& c : cases) EXPECT_EQ(read_bytes(c.content), (Lines{c.line})) << c.content;
}

TEST(TextReader, PerLineDetection) {
    // A UTF-8 line and a Windows-1252 line in one file are each read right.
    EXPECT_EQ(read_bytes("Caf\xC3\xA9\r\nCaf\xE9\r\n"), (Lines{"Caf\xE9", "Caf\xE9"}));
}

TEST(Utf8, Validity) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("abc"));
    EXPECT_TRUE(is_valid_utf8("\xF4\x8F\xBF\xBF"));   // U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xE0\x80\x80"));      // overlong
    EXPECT_FALSE(is_valid_utf8("\x80"));              // stray continuation byte
    EXPECT_FALSE(is_valid_utf8("\xFF"));
}

TEST(Windows1252, EveryByteRoundTrips) {
    // Each assigned Windows-1252 character, written as UTF-8, reads back as its byte.
    const char32_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                               0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    for (int b = 1; b < 256; ++b) {
        const char32_t cp = (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : static_cast<char32_t>(b);
        EXPECT_EQ(unicode_to_windows1252(cp), static_cast<char>(b)) << b;
    }
}

// Lines over the reader's limit, at the places where a line can end: each
// is returned empty and named, and the lines around it come as they are.
struct LongLineCase {
    const char* name;
    std::string (*content)();
    Lines (*lines)();
    std::vector<std::int64_t> skipped;
};

constexpr std::size_t line_limit = TextReader::max_line_length;
constexpr std::size_t read_block = TextReader::block_size;

const LongLineCase long_line_cases[] = {
    {"BetweenShortLines", [] { return "a\n" + std::string(line_limit + 1, 'x') + "\nb\n"; },
     [] { return Lines{"a", "", "b"}; }, {2}},
    {"AtTheLimitIsKept", [] { return "a\r\n" + std::string(line_limit, 'y') + "\r\nb"; },
     [] { return Lines{"a", std::string(line_limit, 'y'), "b"}; }, {}},
    {"LastLineWithoutLineEnd", [] { return "a\r\n" + std::string(line_limit + 1, 'x'); },
     [] { return Lines{"a", ""}; }, {2}},
    {"OnlyLine", [] { return std::string(3 * line_limit, 'x'); }, [] { return Lines{""}; }, {1}},
    {"CrLfAcrossReadBlocks",  // the CR is the last byte of a read block
     [] { return "a\n" + std::string(5 * read_block - 3, 'x') + "\r\nb"; },
     [] { return Lines{"a", "", "b"}; }, {2}},
    {"CrAloneAcrossReadBlocks", [] { return "a\n" + std::string(5 * read_block - 3, 'x') + "\rb"; },
     [] { return Lines{"a", "", "b"}; }, {2}},
    {"TwoInARow",
     [] { return std::string(line_limit + 1, 'x') + "\r" + std::string(line_limit + 1, 'z') + "\n\nc"; },
     [] { return Lines{"", "", "", "c"}; }, {1, 2}},
    {"Utf8LineThenUtf8Line",  // the next line is converted as ever
     [] {
         std::string text;
         while (text.size() <= line_limit) text += "\xC3\xA9";
         return text + "\nCaf\xC3\xA9\n";
     },
     [] { return Lines{"", "Caf\xE9"}; }, {1}},
    {"AfterAByteOrderMark", [] { return "\xEF\xBB\xBF" + std::string(line_limit + 1, 'x') + "\n[Event]"; },
     [] { return Lines{"", "[Event]"}; }, {1}},
};

class LongLines : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(LongLines, AreSkippedAndNamed) {
    const LongLineCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "f.txt", c.content());
    auto opened = TextReader::open(dir / "f.txt");
    ASSERT_TRUE(std::holds_alternative<TextReader>(opened));
    auto& reader = std::get<TextReader>(opened);
    Lines lines;
    std::vector<std::int64_t> skipped;
    std::string_view line;
    while (reader.next_line(line)) {
        lines.emplace_back(line);
        EXPECT_EQ(reader.line_number(), static_cast<std::int64_t>(lines.size()));
        if (reader.line_skipped()) skipped.push_back(reader.line_number());
    }
    EXPECT_EQ(reader.error(), "");
    // Compared, not printed: a failure would show lines of megabytes.
    std::string sizes;
    for (const std::string& kept : lines) sizes += std::to_string(kept.size()) + " ";
    EXPECT_TRUE(lines == c.lines()) << "line sizes: " << sizes;
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_EQ(reader.skipped_lines(), c.skipped);
}

INSTANTIATE_TEST_SUITE_P(TextReader, LongLines, ::testing::ValuesIn(long_line_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TextReader, SkippedLinesMessageNamesFileAndLines) {
    EXPECT_EQ(skipped_lines_message("/d/f.pgn", {7}),
              "Line longer than 1 MB skipped:\r\n/d/f.pgn\r\nline 7");
    std::vector<std::int64_t> many;
    for (std::int64_t k = 1; k <= 12; ++k) many.push_back(k * 2);
    EXPECT_EQ(skipped_lines_message("/d/f.pgn", many),
              "Lines longer than 1 MB skipped:\r\n/d/f.pgn\r\nlines 2, 4, 6, 8, 10, 12, 14, 16, 18, "
              "20 and 2 more");
}

TEST(TextReader, CountsTheCharactersThatBecameQuestionMarks) {
    struct Case {
        std::string content;
        std::size_t replaced;
    };
    const std::vector<Case> cases = {
        {"\xE2\x99\x94 K \xE2\x99\x9A", 2},  // two chess kings
        {"Caf\xC3\xA9?", 0},                  // a "?" of the text is none
        {"\xD0\x96?", 1},                      // Cyrillic Zhe, then a "?" of the text
        {"\xE2\x99\x94\xE9", 0},              // not UTF-8: taken as Windows-1252 bytes
        {"plain?", 0},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_file(dir / "f.txt", c.content + "\nnext\n");
        auto opened = TextReader::open(dir / "f.txt");
        ASSERT_TRUE(std::holds_alternative<TextReader>(opened));
        auto& reader = std::get<TextReader>(opened);
        std::string line;
        ASSERT_TRUE(reader.next_line(line));
        EXPECT_EQ(reader.replaced_characters(), c.replaced) << c.content;
        ASSERT_TRUE(reader.next_line(line));
        EXPECT_EQ(reader.replaced_characters(), 0U) << c.content;
        std::size_t counted = 99;
        line_to_windows1252(c.content, &counted);
        EXPECT_EQ(counted, c.replaced) << c.content;
    }
}

TEST(TextReader, MissingFileNamesFileAndCause) {
    auto opened = TextReader::open("/nonexistent/folder/games.pgn");
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    const auto& message = std::get<std::string>(opened);
    EXPECT_NE(message.find("/nonexistent/folder/games.pgn"), std::string::npos);
    EXPECT_NE(message.find("No such file"), std::string::npos);
}

TEST(TextReader, FolderGivesAnError) {
    ScratchDir dir;
    auto opened = TextReader::open(dir.path());
    EXPECT_TRUE(std::holds_alternative<std::string>(opened));
}

}  // namespace
}  // namespace korvane::pgn
