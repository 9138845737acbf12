/*
 * Opens a CBF pair for a scan of its records, refusing with a message when it cannot be opened or
 * its index holds no games. It also maps progress steps onto the bar's range, reports undecodable
 * records grouped under their files, and finds a game's 1-based place in the list order.
 */
#include "database/record_scan.h"

#include <algorithm>
#include <variant>

#include "gamefiles/cbf_files.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

constexpr const char* crlf = "\r\n";
constexpr const char* no_games_message = "No games:";
constexpr const char* bad_record_text = "error in game: ";
// Lines of the report; more bad records are summed up in one last line.
constexpr std::size_t report_lines = 20;

}  // namespace

std::optional<gf::CbfRecordReader> open_record_scan(GameDatabase& db, chess::WindowServices& window,
                                                    const std::string& base) {
    gf::CbfRecordReader reader;
    if (auto message = reader.open(db.codec, base)) {
        window.message_box(*message);
        return std::nullopt;
    }
    if (reader.game_count() <= 0) {
        window.message_box(std::string(no_games_message) + crlf + gf::cbi_path(base).string());
        return std::nullopt;
    }
    return reader;
}

ProgressScale::ProgressScale(std::int64_t steps)
    : maximum(std::clamp<std::int64_t>(steps, 0, 32767)), steps_(steps) {}

std::int64_t ProgressScale::value(std::int64_t step) const {
    // Up to 32767 steps each step is its own position. A count of zero or less also falls here,
    // since the maximum is then 0.
    if (steps_ <= maximum || steps_ <= 0) return step;
    // Multiplying first keeps the precision: 65534 steps at step 1000 gives 1000 * 32767 / 65534 =
    // 500.
    return step * maximum / steps_;
}

void BadRecords::report(chess::WindowServices& window) const {
    if (games_.empty()) return;
    std::string text;
    const std::string* file = nullptr;  // the file named last
    for (std::size_t k = 0; k < games_.size() && k < report_lines; ++k) {
        const BadGame& bad = games_[k];
        // A file's line is written only when the file differs from the last one named, so a run of
        // games from one file shares one heading.
        if (!bad.file.empty() && (file == nullptr || *file != bad.file)) {
            if (!text.empty()) text += crlf;
            text += bad.file;
            file = &bad.file;
        }
        if (!text.empty()) text += crlf;
        text += bad_record_text + std::to_string(bad.game);
    }
    // Only game lines count toward the twenty. With 25 bad games, 20 are listed and then "... (25
    // games)", the total rather than the remainder.
    if (games_.size() > report_lines) {
        text += crlf;
        text += "... (" + std::to_string(games_.size()) + " games)";
    }
    window.message_box(text);
}

// A linear search for the first occurrence, so index 0 gives position 1.
std::int64_t list_position_of(const DatabaseState& state, std::int64_t game) {
    const auto found = std::find(state.list_columns.begin(), state.list_columns.end(), game);
    if (found == state.list_columns.end()) return 0;
    return static_cast<std::int64_t>(found - state.list_columns.begin()) + 1;
}

}  // namespace korvane::database
