// Where the games of a PGN file begin and end.
//
// One rule, used by the PGN game list and by the PGN converter alike, so that
// game n of the list is game n of the conversion: a game starts at a line
// whose first seven characters are "[Event " (a tag such as "[EventDate "
// does not start one) and runs to the line before the next such line or to
// the end of the file. Blank lines, a missing final blank line or a blank
// line inside a comment do not matter. Lines before the first game belong to
// no game. Lines are read and numbered by TextReader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pgn/text_reader.h"

namespace korvane::pgn {

// True when the line starts a game: its first seven characters are "[Event ".
bool is_game_start_line(std::string_view line);

// The lines of one game, from its "[Event " line to the line before the next
// game or the end of the file.
struct PgnGame {
    std::int64_t number = 0;      // 1-based game number in the file
    std::int64_t first_line = 0;  // 1-based line number of its "[Event " line
    std::vector<std::string> lines;
};

// The game count of a PGN file and the line on which each game starts.
struct PgnGameIndex {
    // pgn_game_line[n - 1] is the 1-based line number of game n's "[Event " line.
    std::vector<std::int64_t> pgn_game_line;

    std::int64_t game_count() const { return static_cast<std::int64_t>(pgn_game_line.size()); }
    // The line number of game n (1-based); n must be in 1..game_count().
    std::int64_t line_of_game(std::int64_t n) const;
};

// Reads a PGN file game by game.
class PgnGameReader {
  public:
    // Opens a PGN file; the error names the file and the cause.
    static std::variant<PgnGameReader, std::string> open(const std::filesystem::path& path);

    // Places the reader before game game_no, whose "[Event " line an earlier
    // index found on line first_line: skips first_line - 1 lines and checks
    // that the next line starts a game. Must be called before any game is
    // read. Returns an error when the file no longer has a game there.
    std::optional<std::string> seek_game(std::int64_t game_no, std::int64_t first_line);

    // Reads the next game into game; false at the end of the file or after a
    // read error (then error() is not empty).
    bool next_game(PgnGame& game);

    // Empty, or the description of a read error that ended the reading.
    const std::string& error() const { return reader_.error(); }

    // Bytes of the file consumed so far (for progress displays).
    std::uint64_t bytes_consumed() const { return reader_.bytes_consumed(); }

  private:
    explicit PgnGameReader(TextReader reader) : reader_(std::move(reader)) {}

    TextReader reader_;
    std::string start_line_;          // "[Event " line of the next game, when read ahead
    std::int64_t start_line_no_ = 0;  // its line number, 0 when none is pending
    std::int64_t games_read_ = 0;
    bool started_ = false;  // a line has been read
};

// Counts the games of a PGN file and records the line of each game's
// "[Event " line. When on_game is given it sees every game as it is read,
// so that a caller can collect tag values in the same pass.
std::variant<PgnGameIndex, std::string> index_pgn_headers(
    const std::filesystem::path& pgn_file,
    const std::function<void(const PgnGame&)>& on_game = nullptr);

}  // namespace korvane::pgn
