// Where the games of a PGN file begin and end.
//
// One rule, used by the PGN game list, the PGN converter and the merge alike,
// so that game n of the list is game n of the conversion. A game is a tag
// section (one or more tag lines, any names, in any order) followed by its
// move text:
// - a tag line after move text (or after a result marker) starts the next
//   game; tag lines that follow tag lines belong to the same game;
// - when a game's move text ended with a result marker ("1-0", "0-1",
//   "1/2-1/2", "*"), the first move text after it that begins with a move
//   number or a move starts a game without tags; so does such move text
//   before any game;
// - a tag that follows text on the same line ("1-0[Event ...", a file joined
//   to one without a final line end) ends the earlier game there: the text
//   before it stays with the earlier game; text after a tag's "]" on the same
//   line is read as the next line;
// - blanks, NULs and byte-order marks in front of a tag are passed over;
// - inside a brace comment nothing starts a game.
// Blank lines, a missing final blank line or a blank line inside a comment do
// not matter. Other text before the first game belongs to no game. Lines are
// read and numbered by TextReader; a line it skips as too long belongs to no
// game (skipped_lines() names it).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pgn/text_reader.h"

namespace korvane::pgn {

// True when the line, read outside a comment, begins a tag: after any blanks,
// NULs and byte-order marks its first character is "[".
bool is_game_start_line(std::string_view line);

// The lines of one game, from its first tag line (or its first move-text line
// when it has no tags) to the line before the next game or the end of the
// file. Tag lines come without the blanks, NULs or byte-order marks that
// stood before them; a line shared with the next game holds only the text
// before that game's tag.
struct PgnGame {
    std::int64_t number = 0;        // 1-based game number in the file
    std::int64_t first_line = 0;    // 1-based line number of its first line
    std::int64_t first_column = 0;  // where the game begins in that line (0-based)
    std::vector<std::string> lines;
    // Indices into lines, rising, of the lines that hold a "?" put by the
    // reader for a character that Windows-1252 lacks.
    std::vector<std::size_t> replaced_lines;
};

// The game count of a PGN file and the line on which each game starts.
struct PgnGameIndex {
    // pgn_game_line[n - 1] is the 1-based line number of game n's first line.
    std::vector<std::int64_t> pgn_game_line;
    // pgn_game_column[n - 1] is where game n begins in that line; may be
    // left empty by a caller that builds an index of its own (the reader
    // then finds the start in the line).
    std::vector<std::int64_t> pgn_game_column;

    std::int64_t game_count() const { return static_cast<std::int64_t>(pgn_game_line.size()); }
    // The line number of game n (1-based); n must be in 1..game_count().
    std::int64_t line_of_game(std::int64_t n) const;
    // Where game n begins in its line, or -1 when the index does not say.
    std::int64_t column_of_game(std::int64_t n) const;
    // Notes one more game.
    void add(const PgnGame& game);
};

// Reads a PGN file game by game.
class PgnGameReader {
  public:
    // Opens a PGN file; the error names the file and the cause.
    static std::variant<PgnGameReader, std::string> open(const std::filesystem::path& path);

    // Places the reader before game game_no, which an earlier index found on
    // line first_line at column first_column (-1: find the start in that
    // line). Must be called before any game is read. Returns an error when
    // the file no longer has a game there.
    std::optional<std::string> seek_game(std::int64_t game_no, std::int64_t first_line,
                                         std::int64_t first_column = -1);

    // From now on games come without their lines (for a caller that needs
    // only where they begin).
    void without_lines() { with_lines_ = false; }

    // Reads the next game into game; false at the end of the file or after a
    // read error (then error() is not empty).
    bool next_game(PgnGame& game);

    // Empty, or the description of a read error that ended the reading.
    const std::string& error() const { return reader_.error(); }

    // The numbers of the lines skipped so far as too long (TextReader).
    const std::vector<std::int64_t>& skipped_lines() const { return reader_.skipped_lines(); }

    // Bytes of the file consumed so far (for progress displays).
    std::uint64_t bytes_consumed() const { return reader_.bytes_consumed(); }

    // What the boundary rule knows of the game being read.
    struct ScanState {
        bool in_comment = false;   // a brace comment is open
        bool seen_moves = false;   // the game has move text
        bool result_last = false;  // its last move-text word is a result marker
    };

  private:
    explicit PgnGameReader(TextReader reader) : reader_(std::move(reader)) {}

    // The next line that the text reader did not skip; false at the end.
    bool next_text_line(std::string_view& line);
    // Handles one line from byte from: appends what belongs to the game
    // being read to current (nullptr before the first game) and queues the
    // games that begin in it. state_ is then the state of the last game.
    void take_line(std::string_view line, PgnGame* current, std::size_t from = 0);
    // Handles the part of a line that begins at from; returns where the
    // next part begins.
    std::size_t take_part(std::string_view line, std::size_t from, PgnGame* current);
    // Appends a copy of text, a part of the line last read, to the game's
    // lines, unless games come without lines.
    void keep(PgnGame& game, std::string_view text);
    // A copy of text in a string taken from spare_lines_ (no allocation when
    // an earlier line left storage enough).
    std::string kept_line(std::string_view text);
    // Gives the strings of lines to spare_lines_ and empties it.
    void recycle(std::vector<std::string>& lines);

    TextReader reader_;
    // Games found to begin, not yet returned: where they begin and their
    // text read so far.
    std::deque<PgnGame> starts_;
    // The lines of games returned earlier: their storage serves the lines of
    // the games that follow, so that reading a file does not allocate a string
    // for every line.
    std::vector<std::string> spare_lines_;
    ScanState state_;  // of the last game begun
    std::int64_t games_read_ = 0;
    bool started_ = false;  // a line has been read
    bool with_lines_ = true;
};

// The result marker that ends a game's move text ("1-0", "0-1", "1/2-1/2"
// or "*"), or "" when its last word outside comments is no result marker.
std::string movetext_result(const PgnGame& game);

// Counts the games of a PGN file and records the line of each game's first
// line. When on_game is given it sees every game as it is read, so that a
// caller can collect tag values in the same pass.
std::variant<PgnGameIndex, std::string> index_pgn_headers(
    const std::filesystem::path& pgn_file,
    const std::function<void(const PgnGame&)>& on_game = nullptr);

}  // namespace korvane::pgn
