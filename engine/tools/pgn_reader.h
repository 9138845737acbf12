// The engine's small PGN reader: a character source that counts lines, the
// tag-section reader, the skipper of comments and variations, the token
// reader of the main line, and the game loop that the book builders and the
// PGN tools share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/board/board_types.h"

namespace vlek {

// Game results of the tag reader.
constexpr int pgn_white_won = 1;
constexpr int pgn_black_won = -1;
constexpr int pgn_draw = 0;
constexpr int pgn_unknown = -2;

// Most half-moves a game may have (the game record's length).
constexpr int pgn_max_plies = 960;

// Tags the tools read.
struct pgn_tags {
    int result = pgn_unknown;
    std::string fen;
    std::string eco;
    std::string opening;
    std::string variation;
    std::string last_tag;  // text of the last tag line
};

// A PGN file read character by character.
class pgn_reader {
  public:
    explicit pgn_reader(std::FILE* file) : file_(file) {}

    // Next character (-1 at the end); a CR before LF is dropped, a UTF-8
    // byte-order mark at the start of the file is skipped; a line feed counts a line.
    int getc();
    // Skips white space; returns the first other character.
    int skip_blanks(int c);
    // Skips to the end of the line; returns the first character of the next one.
    int skip_line();
    // Skips comments in braces, ";" comments, "%" lines, variations in
    // parentheses (with the comments inside them) and stray ")" in any
    // order; returns the first character of the next token.
    int skip_comments(int c);
    // Reads a token starting with `c` up to white space, the end, "[", "{",
    // "(", ")", ";" or a "*" after it; at most size - 1 characters are stored. Returns the
    // character after the token.
    int read_token(int c, char* buffer, int size);
    // Reads the tag section starting at `c`; returns the first character of
    // the move text or -1. With `echo` each tag is printed as "[%s]".
    int read_tags(int c, pgn_tags& tags, bool echo);

    long line() const { return line_; }
    // Number of tag lines read so far.
    long tags_read() const { return tags_read_; }
    // Whether the last token ended at a line feed.
    bool token_ended_line() const { return token_ended_line_; }

  private:
    // Skips a comment in braces whose "{" was read.
    int skip_brace_comment(long start_line);
    // Skips a variation whose "(" was read, nested ones and comments included.
    int skip_variation(long start_line);

    std::FILE* file_;
    long line_ = 0;
    bool at_start_ = true;
    bool after_newline_ = true;       // the next character starts a line
    bool char_at_line_start_ = true;  // the last character returned started its line
    long tags_read_ = 0;
    bool token_ended_line_ = false;
};

// The text behind a move number: leading digits, and when a "." follows,
// all dots and blanks; the token unchanged otherwise.
const char* pgn_skip_move_number(const char* token);
// "draw" in any case, or 0 / 1 / 1/2 with the usual continuations.
bool pgn_is_result(const char* token);
bool pgn_is_dots(const char* token);
// Case-insensitive tag name at the start of `text` (after blanks); the rest
// after blanks, or null.
const char* match_pgn_tag(const char* name, const char* text);
// 1 when `tag` is the tag `name`: its value (up to the closing unescaped
// quote) goes to `out`.
int pgn_copy_tag_value(const char* name, const char* tag, std::string& out);

// One game as the loop hands it over.
class pgn_game_visitor {
  public:
    virtual ~pgn_game_visitor() = default;
    // After the tags, with the start position on the board; false skips
    // the game's moves (they are only counted).
    virtual bool start_game(const pgn_tags& tags) {
        (void)tags;
        return true;
    }
    // A parsed move of `side`, not yet made: the visitor makes it (on the
    // board or into the game record). False stops using the game's moves.
    virtual bool move(int side, move_word move, int annotation) = 0;
    // The end of a game; `bad` when a move did not parse or the game was cut.
    virtual void end_game(const pgn_tags& tags, bool bad) {
        (void)tags;
        (void)bad;
    }
};

// Counters of a run of the game loop.
struct pgn_totals {
    long lines = 0;
    long games = 0;
    long moves = 0;        // move tokens
    long bad_games = 0;    // games cut by a bad move, a refused FEN or the length
    long with_result = 0;  // games with a known result
};

// The shared game loop: opens `file_name`, plays each game's main line from
// its start position (or FEN) and hands the moves to the visitor. Returns
// false when the file cannot be opened. `token_size` is the longest move
// token kept; `message` names the tool in the bad-move message ("book" or
// "PGN"). The board holds a new game from the start position afterwards.
// With `only_game` > 0 the other games are only counted and the board is
// touched only when that game exists (and left as the game ends); `echo`
// prints that game's tags.
struct pgn_loop_options {
    int token_size = 256;
    const char* message = "PGN";
    int only_game = 0;
    bool echo = false;
};
bool pgn_run_games(const char* file_name, pgn_game_visitor& visitor,
                   const pgn_loop_options& options, pgn_totals& totals);

}  // namespace vlek
