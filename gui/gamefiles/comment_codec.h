#pragma once

// Comment records of a game and the two code pages of their text.
//
// comment_record, bytes in this order (trailing empty parts left out):
//   1      move-mark code 0..9
//   2      evaluation code 0..15
//   3      extra-symbol code 0..7
//   4      code-page byte: 0 keeps the page in force, any other selects the
//          alternate page
//   5..n-1 text, one byte a character in the page in force; 0 is ignored
//   n      terminator 255
// So a record is one of: c1 255; c1 c2 255; c1 c2 c3 255; c1 c2 c3 cp text 255.
//
// Texts are byte strings in the Windows-1252 code page; the codes 124 and up
// named as symbols are drawn by the chess font.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::gamefiles {

// Move bytes: a move's list index, plus the comment flag when a record
// belongs to it; the variation markers are bytes of their own.
inline constexpr std::uint8_t comment_flag = 128;
inline constexpr std::uint8_t variation_start_byte = 255;
inline constexpr std::uint8_t variation_end_byte = 128;
inline constexpr std::uint8_t null_move_byte = 0;
inline constexpr std::uint8_t last_move_index = 127;

// True for a move byte that announces a comment record (129..254).
constexpr bool is_commented_move_byte(std::uint8_t byte)
{
    return byte > variation_end_byte && byte < variation_start_byte;
}

inline constexpr std::uint8_t comment_terminator = 255;
inline constexpr std::uint8_t comment_block_lead = 255;
inline constexpr std::uint8_t comment_alt_switch_byte = 127;   // in a text: switches the alternate page on
inline constexpr std::uint8_t comment_escape_byte = '@';       // starts an escape up to "E", blank or 255
inline constexpr std::size_t comment_line_break_count = 6000;  // a long text breaks after a blank past this

// Display text of a move-mark code (record byte 1); "" outside 1..9.
std::string move_mark_text(int code);
// Display text of an evaluation code (record byte 2); "" outside 1..15.
std::string evaluation_text(int code);
// Display text of an extra-symbol code (record byte 3); "" outside 1..7.
std::string extra_symbol_text(int code);

// Display text of one text byte in the default page.
std::string comment_text_char(std::uint8_t byte);
// Display text of one text byte in the alternate page (".." for 195, "RR" for 246).
std::string comment_text_char_alt(std::uint8_t byte);

// Text byte of one display character in the default page: a byte that reads
// back as the character, else its plain letter without accent, else "?".
// "@" is stored as "?"; no byte is ever 255.
std::uint8_t encode_comment_char(std::uint8_t character);
// The same for the alternate page.
std::uint8_t encode_comment_char_alt(std::uint8_t character);
// Encodes a whole display text in the given page.
std::string encode_comment_text(std::string_view text, bool alt_page);

// Display text of one whole record (terminator included). `alt_page` is the
// page in force while reading: it comes in as the page before the record and
// leaves as the page after it (a code-page byte or a text byte 127 switch the
// alternate page on, a text that begins with "@E" switches it off). The
// caller keeps this reading state; it is never the user's option.
std::string comment_to_text(std::string_view record, bool& alt_page);

// The last step of comment_to_text: evaluation signs to symbols and leading
// marks in front of the parenthesis.
std::string symbolize_evaluations(std::string_view text);

// What reading a record does to the code page: the page its text part is
// decoded with (after its "@E" and code-page byte) and the page after it.
struct CommentRecordPages {
    bool text_alt = false;
    bool after_alt = false;
};
CommentRecordPages comment_record_pages(std::string_view record, bool alt_before);

// The text part of a record as the comment editor shows it: decoded with the
// record's own pages, an escape shown as one blank, no symbols, no
// parentheses and no line breaks added.
std::string comment_record_text(std::string_view record, bool alt_before);

}  // namespace korvane::gamefiles
