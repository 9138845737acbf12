// What the commands that read every record of a CBF base in turn share
// (the column sort, the moves to the next source or opening code, the
// doubles and the special games): the checked index with its messages, the
// progress bar's scale, and the report of records that could not be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chess/window_services.h"
#include "database/game_database.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/cbi_index.h"

namespace korvane::database {

// The pair at base (path without extension) opened for reading its records
// in turn (cbf_record_reader.h). When it cannot be opened, or its index holds
// no games ("No games:" and the index's path), shows the message and gives
// nothing.
std::optional<gamefiles::CbfRecordReader> open_record_scan(GameDatabase& db,
                                                           chess::WindowServices& window,
                                                           const std::string& base);

// ProgressBar1 over n steps: at most 32767 positions, values scaled down
// above that.
struct ProgressScale {
    explicit ProgressScale(std::int64_t steps);
    std::int64_t maximum = 0;
    std::int64_t value(std::int64_t step) const;

  private:
    std::int64_t steps_ = 0;
};

// Game numbers of records that could not be decoded during one run; shown
// once at its end as "error in game: " and the number, one line a game. A
// run over several files gives each game its file, and the report names
// the file on a line of its own before its games.
class BadRecords {
  public:
    void add(std::int64_t game, const std::string& file = {}) { games_.push_back({game, file}); }
    bool empty() const { return games_.empty(); }
    // Shows the message box when any record failed.
    void report(chess::WindowServices& window) const;

  private:
    struct BadGame {
        std::int64_t game = 0;
        std::string file;  // empty in a run over one file
    };
    std::vector<BadGame> games_;
};

// The list position (1-based) of game `game` in the list order of a CBF
// list, or 0 when it is not listed.
std::int64_t list_position_of(const DatabaseState& state, std::int64_t game);

}  // namespace korvane::database
