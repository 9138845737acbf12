/*
 * Turns a game's stored comment records into PGN annotation text, and lays out moves, move
 * numbers, variation brackets and annotations as lines. export_comment_texts walks a comments
 * block byte by byte. It reads the three code fields through the NAG tables and each text byte
 * through export_text_byte, carrying the code page in force from one record to the next.
 * MovetextComposer keeps the line in hand in buffer_, the finished lines in lines_ and the
 * variation depth in depth_. new_line moves the buffer into lines_, wrapping long lines, and
 * finish flushes the buffer with the result and resets the state for the next game.
 */
#include "pgn/pgn_movetext.h"

#include <algorithm>

#include "gamefiles/comment_codec.h"
#include "pgn/nag_tables.h"

namespace korvane::pgn {
namespace {

constexpr std::uint8_t record_end = 255;
constexpr std::uint8_t alt_switch = 127;
constexpr std::uint8_t escape_start = '@';
constexpr std::uint8_t escape_end = 'E';
constexpr int text_field = 5;

}  // namespace

std::string export_text_byte(std::uint8_t byte, bool alt_page) {
    std::string text = alt_page ? expand_symbols_alt(byte) : expand_symbols(byte);
    // A byte with no symbol word comes back as itself; only then is the page's character table
    // asked what the byte shows.
    if (text.size() == 1 && static_cast<std::uint8_t>(text[0]) == byte) {
        text =
            alt_page ? gamefiles::comment_text_char_alt(byte) : gamefiles::comment_text_char(byte);
    }
    for (char& c : text) {
        // A raw "}" would end the PGN braced comment early.
        if (c == '}') c = ')';
    }
    return text;
}

std::vector<std::string> export_comment_texts(std::span<const std::uint8_t> block, bool alt_page) {
    std::vector<std::string> entries;
    std::string entry;
    std::string text;
    int field = 0;
    // Index 0 is the block's leading 255, so reading starts at 1.
    for (std::size_t i = 1; i < block.size(); ++i) {
        const std::uint8_t byte = block[i];
        // A text that begins with the escape "@E" is read in the default page.
        if (field == 0 && i + 5 < block.size() && block[i + 4] == escape_start &&
            block[i + 5] == escape_end &&
            std::find(block.begin() + static_cast<std::ptrdiff_t>(i),
                      block.begin() + static_cast<std::ptrdiff_t>(i + 4),
                      record_end) == block.begin() + static_cast<std::ptrdiff_t>(i + 4)) {
            // This runs at the record's first byte, before its code-page byte is read as field 4,
            // so a nonzero code-page byte still turns the alternate page back on.
            alt_page = false;
        }
        if (byte == record_end) {
            // Once the code-page byte has been read the text part is written even if empty: a
            // record of exactly four code bytes gives " {}".
            if (field >= text_field - 1) entry += " {" + text + "}";
            entries.push_back(std::move(entry));
            entry.clear();
            text.clear();
            field = 0;
            continue;
        }
        // Fields 1 to 3 are move mark, evaluation and extra code; field 4 is the code-page byte.
        if (field < text_field - 1) {
            ++field;
            switch (field) {
                case 1:
                    if (byte != 0) entry += " " + nag_move_mark(byte);
                    break;
                case 2:
                    if (byte != 0) entry += " " + nag_evaluation(byte);
                    break;
                case 3:
                    if (byte != 0) entry += " " + nag_extra(byte);
                    break;
                default:
                    // A code-page byte selects the alternate page; 0 keeps the page in force.
                    if (byte != 0) alt_page = true;
                    break;
            }
            continue;
        }
        field = text_field;
        if (byte == 0) continue;
        if (byte == escape_start) {
            // An escape runs to its "E", or up to a blank or the record end.
            std::size_t j = i + 1;
            while (j < block.size() && block[j] != escape_end && block[j] != ' ' &&
                   block[j] != record_end)
                ++j;
            // On an "E" the loop's ++i then passes it; otherwise i stops before the blank or 255,
            // so that byte is handled next. "@xyE" thus yields one blank.
            i = (j < block.size() && block[j] == escape_end) ? j : j - 1;
            text += export_text_byte(' ', alt_page);
            continue;
        }
        // Byte 127 is itself exported in the alternate page it switches on.
        if (byte == alt_switch) alt_page = true;
        text += export_text_byte(byte, alt_page);
    }
    return entries;
}

int white_move_number(int level_ply) {
    // Ply 1 gives White's move 1, ply 2 gives Black's "1...", and ply 3 gives White's move 2.
    return level_ply / 2 + 1;
}
int black_move_number(int level_ply) {
    return level_ply / 2;
}

void MovetextComposer::new_line() {
    // A line longer than a reader must take (a long comment) is wrapped at
    // its last blanks; a word longer than that is cut into pieces.
    std::string_view rest = buffer_;
    while (rest.size() > max_line_length) {
        // Searching max_line_length + 1 characters lets a blank at index 255 still yield a full
        // 255-character line; a blank at 0 would yield an empty line, so the text is cut instead.
        const std::size_t blank = rest.substr(0, max_line_length + 1).rfind(' ');
        if (blank == std::string_view::npos || blank == 0) {
            lines_.emplace_back(rest.substr(0, max_line_length));
            rest.remove_prefix(max_line_length);
        } else {
            lines_.emplace_back(rest.substr(0, blank));
            rest.remove_prefix(blank + 1);
        }
    }
    // Nothing was wrapped, so the buffer is moved; otherwise rest views buffer_ and is copied
    // before the clear.
    if (rest.size() == buffer_.size()) {
        lines_.push_back(std::move(buffer_));
    } else {
        lines_.emplace_back(rest);
    }
    buffer_.clear();
}

void MovetextComposer::open_variation(bool after_close, bool white_to_move, int level_ply) {
    ++depth_;
    if (!after_close && !buffer_.empty()) new_line();
    buffer_ += "( ";
    if (!white_to_move) buffer_ += std::to_string(black_move_number(level_ply)) + "...";
}

void MovetextComposer::close_variation() {
    buffer_ += ") ";
    // An unmatched close still writes ") " but leaves depth_ at 0.
    if (depth_ > 0) --depth_;
    if (depth_ == 0) new_line();
}

void MovetextComposer::add_move(bool white, int level_ply, std::string_view move,
                                std::string_view suffix, std::string_view comment,
                                bool number_black) {
    std::string number;
    if (white) {
        number = std::to_string(white_move_number(level_ply)) + ".";
    } else if (number_black) {
        number = std::to_string(black_move_number(level_ply)) + "...";
    }
    buffer_ += number;
    buffer_ += move;
    buffer_ += suffix;
    if (comment.size() > long_comment) {
        const std::size_t brace = comment.find('{');
        const std::string_view before =
            brace == std::string_view::npos ? std::string_view() : comment.substr(0, brace);
        const std::string_view rest =
            brace == std::string_view::npos ? comment : comment.substr(brace);
        buffer_ += before;
        new_line();
        buffer_ += rest;
        buffer_ += ' ';
        new_line();
        return;
    }
    buffer_ += comment;
    buffer_ += ' ';
    if (buffer_.size() > line_length) new_line();
}

std::vector<std::string> MovetextComposer::finish(std::string_view result) {
    buffer_ += result;
    new_line();
    // The moved-from vector is cleared so that the next game starts from a known empty state.
    std::vector<std::string> lines = std::move(lines_);
    lines_.clear();
    depth_ = 0;
    return lines;
}

}  // namespace korvane::pgn
