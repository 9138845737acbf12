// "Mark doubles": finds games stored twice in the open CBF base and marks
// them. Two rows are compared when the first four characters of both
// players' names, the year and the result byte agree; they are doubles when
// their main lines agree closely enough. Of a pair the poorer game (fewer
// move bytes, then the shorter record) is marked, or both. A long operation
// that Stop ends with the marks found so far.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chess/game_options.h"
#include "database/export_games.h"
#include "database/game_database.h"
#include "gamefiles/cbf_record.h"

namespace korvane::database {

// True when a CBF base with games is open (the marking commands need one).
bool cbf_base_loaded(const DatabaseState& state);

// The criteria of a run.
struct DoublesCriteria {
    std::int64_t start_game = 1;  // first row position examined
    std::int64_t window = 0;      // earlier rows compared with each row; 0 = all from start_game
    bool ignore_year = false;
    bool mark_both = false;
};

// "Start from game" of the dialog: the leading number rounded half to
// even, kept within 1..game_count.
std::int64_t doubles_start_from_text(const std::string& text, std::int64_t game_count);
// The window of the dialog: likewise within 0..game_count.
std::int64_t doubles_window_from_text(const std::string& text, std::int64_t game_count);

// The cheap keys of one record.
struct DoublesKey {
    std::array<std::uint8_t, 4> white4{};  // first four bytes of the trimmed White name, 0 beyond it
    std::array<std::uint8_t, 4> black4{};
    int year = 0;                 // 1900 + year, 0 when not given
    std::uint8_t result_byte = 0;  // result and evaluation code as stored
    std::int32_t move_field = 0;   // move bytes + 1
    bool readable = false;         // false: the record could not be decoded and never pairs

    bool operator==(const DoublesKey&) const = default;
};

DoublesKey doubles_key(const gamefiles::CbfRecord& record);

// Row j is a candidate for row i.
bool doubles_candidates(const DoublesKey& a, const DoublesKey& b, bool ignore_year);

// The main line of a plain move-byte stream: the bytes outside variations
// (255 opens one, 128 closes it), each with its comment flag (bit 7)
// cleared.
std::vector<std::uint8_t> main_line(std::span<const std::uint8_t> move_bytes);

// Two main lines belong to doubles: of equal length of at least 16, at most
// 2 of their last 16 entries differ; else at most 1 of the first
// min(length) entries differs (two lines of which one is empty always agree).
bool main_lines_agree(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Which game of a pair of doubles is marked.
enum class DoubleToMark { earlier, later, both };
DoubleToMark double_to_mark(std::int32_t move_field_later, std::int32_t move_field_earlier,
                            std::int64_t length_later, std::int64_t length_earlier,
                            bool mark_both);

struct DoublesResult {
    // false: nothing was read (the index's message was shown), or the list
    // was loaded again as its base changed on disk since it was loaded
    bool ran = false;
    bool stopped = false;     // Stop ended the scan
    std::int64_t pairs = 0;   // pairs of doubles found
};

// The run over the rows from criteria.start_game (both kept within the base
// when it starts); shows the first page with the new marks at its end.
DoublesResult mark_doubles(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                           const DoublesCriteria& criteria);

}  // namespace korvane::database
