// Writing a game's movetext for the PGN export: the annotation text of each
// comment record, and the composition of moves, move numbers, variation
// brackets and annotations into lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::pgn {

// The annotation texts of a comments block (byte 255, then records each
// ended by 255), one entry per record in block order, each with a leading
// blank per part: " $1 $14 {good}". The text of a record is expanded with
// the code page in force while the records are read in order, starting
// from alt_page (a local copy: the caller's option never changes), as the
// game view reads them: a code-page byte other than 0 and a text byte 127
// switch the alternate page on, a text that begins with "@E" switches it off. Symbol bytes become
// their words, other bytes the character they show; a "}" in a text is written ")".
std::vector<std::string> export_comment_texts(std::span<const std::uint8_t> comments_block,
                                              bool alt_page);

// The output text of one comment-text byte in the page in force: the word of
// a symbol, else the character the byte shows in that page ("}" as ")").
std::string export_text_byte(std::uint8_t byte, bool alt_page);

// Builds the movetext lines of one game. Every move, bracket and comment is
// followed by one blank; a line ends once it is longer than 70 characters,
// and a move whose annotation is longer than 10 characters ends its line
// (the braced part then forms a line of its own). A line that would pass 255
// characters is wrapped at blanks.
class MovetextComposer {
  public:
    static constexpr std::size_t line_length = 70;
    static constexpr std::size_t long_comment = 10;
    // The longest line the PGN standard lets a reader expect.
    static constexpr std::size_t max_line_length = 255;

    // A variation opens at the position before the move it replaces. Unless
    // a variation closed just before, the line in hand ends first. With Black
    // to move the bracket is followed by the move number and "...".
    void open_variation(bool after_close, bool white_to_move, int level_ply);

    // A variation closes; back on the main line the line in hand ends.
    void close_variation();

    // One move: ply counter level_ply before it, text and check suffix, and
    // its annotation ("" or the text of export_comment_texts). A White move
    // always carries its number; a Black move carries it when number_black
    // (after a variation, and at the first move of a game that starts with
    // Black to move).
    void add_move(bool white, int level_ply, std::string_view move, std::string_view suffix,
                  std::string_view comment, bool number_black);

    // Ends the movetext with the result marker and returns the lines.
    std::vector<std::string> finish(std::string_view result);

    int depth() const { return depth_; }

  private:
    void new_line();

    std::vector<std::string> lines_;
    std::string buffer_;
    int depth_ = 0;
};

// The move number of a White move at ply counter n (n \ 2 + 1), and the
// number written before a Black move at n (n \ 2). The ply counter of a
// game starts at 1 with White to move and at 2 with Black to move, so both
// are the full-move number.
int white_move_number(int level_ply);
int black_move_number(int level_ply);

}  // namespace korvane::pgn
