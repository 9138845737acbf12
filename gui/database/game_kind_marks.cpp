/*
 * Decides per record whether a game is of a ticked kind, and runs that test over every game of the
 * open CBF base, marking the matches in state.game_marks. The run reads records through a record
 * scan in game-number order, under a busy pointer and a long operation. It polls Stop before each
 * game and collects unreadable records to report afterwards. Finally it lists the first page again
 * so the new marks show.
 */
#include "database/game_kind_marks.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <variant>

#include "database/doubles.h"
#include "database/list_pages.h"
#include "database/record_scan.h"
#include "gamefiles/cbf_files.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

constexpr const char* marking_games_text = "Marking games";
constexpr int count_panel = 9;
// Threshold against header.byte12 for the empty-game box: values 0 and 1 match.
constexpr int empty_game_moves = 2;

using chess::BusyPointer;

}  // namespace

bool special_game(const gf::CbfRecord& record, const SpecialKinds& kinds) {
    // Copied and lowercased so the lowercase words match any case, e.g. "Blitz Open" contains
    // "blitz".
    std::string source = record.source;
    std::transform(source.begin(), source.end(), source.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t k = 0; k < special_game_words.size(); ++k) {
        if (kinds[k] && source.find(special_game_words[k]) != std::string::npos) return true;
    }
    return kinds[special_empty_games] && record.header.byte12 < empty_game_moves;
}

SpecialGamesResult mark_special_games(GameDatabase& db, DatabaseWindow& dw,
                                      const chess::GameOptions& options, const SpecialKinds& kinds) {
    DatabaseState& state = db.state;
    chess::WindowServices& window = dw.window;
    SpecialGamesResult result;
    // A busy database or a base that is not CBF returns with ran false and nothing read.
    if (db.busy || !cbf_base_loaded(state)) return result;
    const std::string base = state.database_name;
    auto reader = open_record_scan(db, window, base);
    if (!reader) return result;
    result.ran = true;
    const std::int64_t n = reader->index().game_count;

    BadRecords bad;
    {
        BusyPointer pointer(window);
        LongOperation running(db);
        const ProgressScale scale(n);
        dw.progress.set_progress_range(0, scale.maximum);
        dw.progress.set_progress_visible(true);
        window.set_status_panel(count_panel, std::to_string(n));
        window.set_status_panel(activity_panel, marking_games_text);
        for (std::int64_t g = 1; g <= n; ++g) {
            window.process_events();
            if (dw.progress.stop_requested()) {
                dw.progress.clear_stop_request();
                result.stopped = true;
                break;
            }
            // The bar moves only every 100 games, with ProgressScale mapping game numbers onto its
            // range.
            if (g % 100 == 0) dw.progress.set_progress_value(scale.value(g));
            auto record = reader->read(db.codec, g);
            const auto* r = std::get_if<gf::CbfRecord>(&record);
            if (r == nullptr) {
                bad.add(g);
                continue;
            }
            if (!special_game(*r, kinds)) continue;
            // A match beyond the marks vector is counted but not stored.
            if (g <= static_cast<std::int64_t>(state.game_marks.size())) {
                state.game_marks[static_cast<std::size_t>(g - 1)] = true;
            }
            ++result.marked;
            window.set_status_panel(count_panel, std::to_string(result.marked));
        }
        dw.progress.set_progress_visible(false);
        window.set_status_panel(activity_panel, "");
    }
    // Runs after the long operation has ended: scrolls to the top and lists page 1 afresh so the
    // marks show, and unreadable records are reported last.
    db.scroll.value = 0;
    load_game_list(db, window, options, base, 1, state.list_page_rows, false);
    bad.report(window);
    return result;
}

}  // namespace korvane::database
