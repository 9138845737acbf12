#include "gamefiles/comment_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace korvane::gamefiles {
namespace {

// Builds a string from byte values, so that zero and values above 127 can be written as numbers.
std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values) {
        text += static_cast<char>(static_cast<unsigned char>(v));
    }
    return text;
}

// A record of three codes, code-page byte, text and terminator.
std::string text_record(std::string_view text, int page_byte = 0, int mark = 0)
{
    // The code-page byte is the fourth byte, the text follows it, and 255 ends the record.
    return bytes({mark, 0, 0, page_byte}) + std::string(text) + bytes({255});
}

// alt is a copy, so any page switch the record makes is dropped after the call.
std::string shown(std::string_view record, bool alt = false)
{
    return comment_to_text(record, alt);
}

struct RecordCase {
    const char* name;
    std::string record;
    std::string display;
};

TEST(CommentToText, RecordsFromTheWorkedExamples)
{
    // Text of three or fewer characters shows bare, and longer text goes in parentheses. A move
    // mark in front puts two characters in parentheses, while one character stays bare. Leading
    // evaluation symbols move in front of the parentheses, and zero bytes are skipped. '@' starts
    // an escape that shows as one blank and ends at 'E', a blank or the terminator. A record with
    // no terminator, or with codes past the tables, shows nothing.
    const RecordCase cases[] = {
        {"move mark", bytes({1, 255}), "!"},
        {"evaluation +/-", bytes({0, 2, 255}), bytes({177})},
        {"mark and extra", bytes({5, 0, 1, 255}), "!!RR"},
        {"long text alone", text_record("abcd"), "(abcd)"},
        {"three characters bare", text_record("abc"), "abc"},
        {"two characters bare", text_record("ab"), "ab"},
        {"mark with two characters", text_record("ab", 0, 1), "!(ab)"},
        {"mark with one character", text_record("a", 0, 1), "!a"},
        {"text starting +/-", text_record("+/-abc"), bytes({177}) + "(abc)"},
        {"text starting -+", text_record("-+abc"), "-+(abc)"},
        {"text starting !?", text_record("!?abc"), "!?(abc)"},
        {"text starting !", text_record("!abcd"), "!(abcd)"},
        {"text ()", text_record("()"), ""},
        {"zero text bytes are dropped", text_record(bytes({'a', 0, 'b', 0, 'c', 'd'})), "(abcd)"},
        {"escape ending at E", text_record("ab@xyEcd"), "(ab cd)"},
        {"escape ending at a blank", text_record("ab@xy cd"), "(ab  cd)"},
        {"escape ending at the terminator", text_record("abcd@xy"), "(abcd )"},
        {"no terminator", bytes({1, 0, 0}), ""},
        {"codes outside the tables", bytes({10, 16, 8, 255}), ""},
        {"every code", bytes({9, 15, 7, 255}), bytes({137, 153}) + "H"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.record), c.display) << c.name;
    }
}

TEST(CommentToText, CodeTables)
{
    EXPECT_EQ(move_mark_text(7), "#");
    EXPECT_EQ(move_mark_text(8), bytes({135}));
    EXPECT_EQ(evaluation_text(5), bytes({247}));
    EXPECT_EQ(evaluation_text(13), bytes({130}));
    // Code 0 and codes past the end of a table give an empty string.
    EXPECT_EQ(evaluation_text(0), "");
    EXPECT_EQ(extra_symbol_text(4), bytes({126}));
    EXPECT_EQ(extra_symbol_text(8), "");
}

TEST(CommentToText, CodePageByteSwitchesTheAlternatePageOnUntilAtE)
{
    // alt is shared across these calls, as it would be across consecutive records. A page byte of
    // 1 turns the alternate page on, and it stays on for a later record whose page byte is 0.
    bool alt = false;
    // Byte 195 reads as character 174 in the default page and ".." in the alternate one.
    EXPECT_EQ(comment_to_text(text_record(bytes({195, 'a', 'b', 'c'})), alt), std::string("(") + bytes({174}) + "abc)");
    EXPECT_FALSE(alt);
    EXPECT_EQ(comment_to_text(text_record(bytes({195, 'a', 'b', 'c'}), 1), alt), "(..abc)");
    EXPECT_TRUE(alt);
    EXPECT_EQ(comment_to_text(text_record(bytes({195, 'a', 'b', 'c'})), alt), "(..abc)");
    EXPECT_TRUE(alt);
    // "@E" at the start of the text switches it off and shows as one blank.
    EXPECT_EQ(comment_to_text(text_record(bytes({'@', 'E', 195, 'a', 'b'})), alt), std::string("( ") + bytes({174}) + "ab)");
    EXPECT_FALSE(alt);
}

TEST(CommentToText, Byte127SwitchesTheAlternatePageOn)
{
    bool alt = false;
    // Byte 127 shows as character 133 and turns the alternate page on from that point, so the 195
    // after it already reads as "..".
    EXPECT_EQ(comment_to_text(text_record(bytes({'a', 127, 195, 'b'})), alt), std::string("(a") + bytes({133}) + "..b)");
    EXPECT_TRUE(alt);
}

TEST(CommentToText, LongTextBreaksOnceAfterTheBlankPast6000)
{
    std::string text;
    while (text.size() < 7000) {
        // Each ten-character group ends in a blank, so a blank falls on every tenth text
        // character.
        text += "abcdefghi ";
    }
    const std::string display = shown(text_record(text));
    ASSERT_EQ(std::count(display.begin(), display.end(), '\n'), 1);
    // The first blank whose count passes 6000 is text character 6010 (1-based).
    const std::size_t feed = display.find('\n');
    // The opening parenthesis is at index 0, so text character 6010 is at index 6010 and the
    // newline is at 6011.
    EXPECT_EQ(feed, 1u + 6010);
    EXPECT_EQ(display[feed - 1], ' ');
}

TEST(CodePages, DecodersOfBothPages)
{
    // Bytes 177 to 182 read as a character 15 lower in the default page and as themselves in the
    // alternate page.
    for (int b = 177; b <= 182; ++b) {
        EXPECT_EQ(comment_text_char(static_cast<std::uint8_t>(b)), bytes({b - 15})) << b;
        EXPECT_EQ(comment_text_char_alt(static_cast<std::uint8_t>(b)), bytes({b})) << b;
    }
    EXPECT_EQ(comment_text_char_alt(195), "..");
    EXPECT_EQ(comment_text_char_alt(246), "RR");
    EXPECT_EQ(comment_text_char_alt(254), " ");
    EXPECT_EQ(comment_text_char(254), bytes({186}));
    EXPECT_EQ(comment_text_char(9), bytes({9}));
    EXPECT_EQ(comment_text_char_alt(9), bytes({147}));
    EXPECT_EQ(comment_text_char(128), bytes({199}));
    EXPECT_EQ(comment_text_char('a'), "a");
}

TEST(CodePages, PaletteCharactersReadBackInTheirPage)
{
    // Characters with a byte in both pages. In the default page 181 encodes only to '?', so it is
    // checked only in the alternate page.
    const int palette[] = {162, 163, 164, 165, 166, 167, 130, 131, 132, 133, 134, 147, 137, 145, 146, 135, 148, 215, 153,
                           170, 186, 171, 187, 172, 173, 174, 175, 176, 177, 178, 247, 179, 181, 185, 189, 254, 222, 124};
    for (int c : palette) {
        const auto character = static_cast<std::uint8_t>(c);
        EXPECT_EQ(comment_text_char_alt(encode_comment_char_alt(character)), bytes({c})) << c;
        if (c != 181 && c != 149) {
            EXPECT_EQ(comment_text_char(encode_comment_char(character)), bytes({c})) << c;
        }
    }
    EXPECT_EQ(encode_comment_char_alt(133), 127);
    EXPECT_EQ(encode_comment_char_alt(147), 9);
    EXPECT_EQ(encode_comment_char(177), 241);
    EXPECT_EQ(encode_comment_char(162), 177);
}

struct EncodeCase {
    int character;
    int default_byte;
    int alt_byte;
};

TEST(CodePages, TypedLettersGetAByteThatReadsBack)
{
    // Each row gives a character, its default-page byte and its alternate-page byte. Characters
    // without a byte fall back to a plain letter, such as 192 to 'A' or 138 to 'S', or to '?'. The
    // characters 0, 127, '@' and 128 give '?' in both pages.
    const EncodeCase cases[] = {
        {161, 173, 173}, {191, 168, 168}, {196, 142, 142}, {197, 143, 143}, {198, 146, 146}, {199, 128, 128},
        {201, 144, 144}, {209, 165, 165}, {214, 153, 153}, {220, 154, 154}, {222, 219, 197}, {223, 225, 225},
        {225, 160, 160}, {236, 141, 236}, {241, 164, 241}, {255, 152, 152}, {246, 246, 148},
        {'@', '?', '?'}, {'a', 'a', 'a'}, {192, 'A', 'A'}, {138, 'S', 'S'}, {128, '?', '?'}, {181, '?', 207},
        {0, '?', '?'}, {127, '?', '?'}, {9, 9, '?'}, {195, 'A', 'A'},
    };
    for (const auto& c : cases) {
        const auto character = static_cast<std::uint8_t>(c.character);
        EXPECT_EQ(encode_comment_char(character), c.default_byte) << c.character;
        EXPECT_EQ(encode_comment_char_alt(character), c.alt_byte) << c.character;
    }
}

TEST(CodePages, EveryCharacterReadsBackAsItselfOrItsStandIn)
{
    for (int c = 0; c < 256; ++c) {
        const auto character = static_cast<std::uint8_t>(c);
        for (bool alt : {false, true}) {
            const std::uint8_t byte = alt ? encode_comment_char_alt(character) : encode_comment_char(character);
            // The record reader treats 255 as the terminator, '@' as the start of an escape and 0
            // as a byte to skip, so no encoding may produce them.
            EXPECT_NE(byte, 255) << c;
            EXPECT_NE(byte, '@') << c;
            EXPECT_NE(byte, 0) << c;
            const std::string back = alt ? comment_text_char_alt(byte) : comment_text_char(byte);
            const bool same = back == bytes({c});
            const bool stand_in = byte == '?' || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
            EXPECT_TRUE(same || stand_in) << c << (alt ? " alternate" : " default");
            // Through a whole record the byte reads the same way.
            bool page = alt;
            // Four x's make the text longer than three characters, so the display is parenthesized
            // around the tested byte.
            const std::string record = text_record(std::string(4, 'x') + static_cast<char>(byte) + "y");
            EXPECT_EQ(comment_to_text(record, page), std::string("(xxxx") + back + "y)") << c;
        }
    }
}

TEST(CodePages, EncodedTextRoundTripsThroughARecordInBothPages)
{
    const std::string typed = std::string("Wei") + bytes({223}) + " gewinnt " + bytes({177, 162, 196, 246, 241}) + " (R" +
                              bytes({233}) + "ti)";
    for (bool alt : {false, true}) {
        const std::string record = text_record(encode_comment_text(typed, alt), 0);
        // The encoded text contains no 255, so the only 255 is the terminator at the end.
        EXPECT_EQ(record.find(static_cast<char>(255)), record.size() - 1);
        // comment_record_text gives back the typed characters exactly, without the parentheses
        // that comment_to_text adds.
        EXPECT_EQ(comment_record_text(record, alt), typed) << alt;
    }
}

TEST(CommentRecordPages, TextPageAndPageAfter)
{
    // text_alt is the page the text is read in, and after_alt is the page left for the next
    // record. A page byte of 1 sets both, '@E' at the start clears both, and byte 127 in mid-text
    // sets only after_alt. With no text, both follow the page passed in.
    EXPECT_EQ(comment_record_pages(bytes({1, 255}), true).text_alt, true);
    EXPECT_EQ(comment_record_pages(bytes({1, 255}), false).after_alt, false);
    const auto switched_on = comment_record_pages(text_record("abc", 1), false);
    EXPECT_TRUE(switched_on.text_alt);
    EXPECT_TRUE(switched_on.after_alt);
    const auto switched_off = comment_record_pages(text_record("@Eabc"), true);
    EXPECT_FALSE(switched_off.text_alt);
    EXPECT_FALSE(switched_off.after_alt);
    const auto mid_text = comment_record_pages(text_record(bytes({'a', 127})), false);
    EXPECT_FALSE(mid_text.text_alt);
    EXPECT_TRUE(mid_text.after_alt);
}

TEST(SymbolizeEvaluations, Steps)
{
    // Spelled evaluations become single characters, and a symbol at the start of a parenthesized
    // text moves in front of the opening parenthesis. An empty pair of parentheses is dropped, and
    // text without symbols is left as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"+/-", bytes({177})},
        {"-/+ +/= =/+", bytes({181}) + " " + bytes({178}) + " " + bytes({179})},
        {"(+-abc)", "+-(abc)"},
        {"(?" "?abc)", "?" "?(abc)"},
        {"(?abc)", "?(abc)"},
        {std::string("(") + bytes({178}) + "x)", bytes({178}) + "(x)"},
        {"!()", "!"},
        {"abc", "abc"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(symbolize_evaluations(in), out) << in;
    }
}

}  // namespace
}  // namespace korvane::gamefiles
