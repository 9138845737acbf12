/*
 * Acts on a game list's marks and scroll position. The marks live in state.game_marks, indexed by
 * game number less one, and state.list_columns maps list positions to game numbers. Every move
 * goes through scroll_to_row, which sets db.scroll.value and calls vscroll_change to show the
 * page, so no function here loads a game. The public entry points, except scroll_to_row and
 * move_to_game_asks, return early while db.busy is set. find_next_game_change reads records
 * through a scan opened on the base while holding a busy pointer and a LongOperation.
 */
#include "database/list_marks.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "database/list_check.h"
#include "database/list_columns.h"
#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/list_paging.h"
#include "database/list_rows.h"
#include "database/record_scan.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/header_decode.h"
#include "gamefiles/leading_number.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

using chess::BusyPointer;

// Every game of the list order gets mark(old mark).
template <class Change>
void change_all_marks(GameDatabase& db, Change change) {
    DatabaseState& state = db.state;
    for (const std::int64_t g : state.list_columns) {
        // Game numbers outside 1..game_marks.size() are skipped, so an order entry with no mark
        // changes nothing.
        if (g < 1 || g > static_cast<std::int64_t>(state.game_marks.size())) continue;
        const auto k = static_cast<std::size_t>(g - 1);
        state.game_marks[k] = change(static_cast<bool>(state.game_marks[k]));
    }
}

}  // namespace

bool mark_game(GameDatabase& db, std::int64_t game, bool marked) {
    if (db.busy || !game_list_check(db, game, marked)) return false;
    db.model.set_row_marked(game, marked);
    return true;
}

void unmark_all_games(GameDatabase& db, chess::WindowServices& window,
                      const chess::GameOptions& options) {
    if (db.busy) return;
    // Only the state changes here, and vscroll_change then redraws the page so its rows show the
    // new marks.
    change_all_marks(db, [](bool) { return false; });
    vscroll_change(db, window, options);
}

void invert_marks(GameDatabase& db, chess::WindowServices& window,
                  const chess::GameOptions& options) {
    if (db.busy) return;
    change_all_marks(db, [](bool mark) { return !mark; });
    vscroll_change(db, window, options);
}

bool scroll_to_row(GameDatabase& db, chess::WindowServices& window,
                   const chess::GameOptions& options, std::int64_t row) {
    // value_for_row turns the list position into a scroll value. When that value is unchanged, no
    // page is shown again.
    const std::int64_t value = value_for_row(row, db.state.game_count, db.state.list_page_rows);
    if (value == db.scroll.value) return false;
    db.scroll.value = value;
    vscroll_change(db, window, options);
    return true;
}

bool move_to_game_asks(const DatabaseState& state) {
    // A list shorter than one page fits on it, so no input box is offered.
    return state.game_count > 0 && state.game_count >= state.list_page_rows;
}

std::int64_t move_to_game_row(const std::optional<std::string>& answer, std::int64_t game_count) {
    const double number = std::nearbyint(answer ? gf::leading_number(*answer) : 0.0);
    // The negated test also sends NaN to row 1. With 100 games, "7.5" rounds to 8, "0" gives 1 and
    // "250" gives 100, and an empty list still gives 1.
    if (!(number >= 1.0)) return 1;
    if (number >= static_cast<double>(game_count)) return std::max<std::int64_t>(game_count, 1);
    return static_cast<std::int64_t>(number);
}

bool move_to_game(GameDatabase& db, chess::WindowServices& window,
                  const chess::GameOptions& options, const std::optional<std::string>& answer) {
    if (db.busy || !move_to_game_asks(db.state)) return false;
    return scroll_to_row(db, window, options, move_to_game_row(answer, db.state.game_count));
}

bool move_to_next_marked(GameDatabase& db, chess::WindowServices& window,
                         const chess::GameOptions& options, std::int64_t clicked_game) {
    DatabaseState& state = db.state;
    if (db.busy) return false;
    const std::int64_t start = list_position_of(state, clicked_game);
    // Zero means the clicked game has no list position.
    if (start == 0) return false;
    const auto count = static_cast<std::int64_t>(state.list_columns.size());
    std::int64_t i = start;
    // The search starts at the clicked game's own position, so a marked clicked game is found at
    // once. With none marked, i ends at count + 1, and that is the row scrolled to.
    for (; i <= count; ++i) {
        const std::int64_t g = state.list_columns[static_cast<std::size_t>(i - 1)];
        if (g >= 1 && g <= static_cast<std::int64_t>(state.game_marks.size()) &&
            state.game_marks[static_cast<std::size_t>(g - 1)]) {
            break;
        }
    }
    return scroll_to_row(db, window, options, i);
}

std::string next_change_value(const gf::CbfRecord& record, NextChangeKind kind,
                              chess::GameState& work) {
    if (kind == NextChangeKind::opening) {
        // The row is built with moves and endings turned off, and only its ECO text is kept.
        chess::GameOptions plain;
        plain.show_moves = false;
        plain.show_ending = false;
        return cbf_list_row(record, 0, 1, plain, work).texts[col_eco];
    }
    std::string source = record.source;
    std::string white;
    std::string black;
    chess::GameHeader header;
    // split_record_strings rewrites the copied source in place; white, black and header are not
    // used.
    gf::split_record_strings(record.player, source, white, black, header);
    return source;
}

bool find_next_game_change(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                           const std::string& base, std::int64_t start, NextChangeKind kind) {
    chess::WindowServices& window = dw.window;
    if (db.busy) return false;
    auto reader = open_record_scan(db, window, base);
    if (!reader) return false;
    // The rows name their games by number: a CBF list whose base changed on
    // disk since it was loaded is loaded again instead.
    const auto list = check_list(db, dw, options, reader->index());
    // An empty result from check_list means the list was refused, and nothing scrolls.
    if (!list) return false;
    const std::int64_t s = list->row_of(start);
    if (s == 0) return false;
    // At most next_change_limit rows after s are read, never past the last row: s = 10 in a
    // 3000-row list gives last_row 3000.
    const std::int64_t last_row = std::min(s + next_change_limit, list->row_count());
    BadRecords bad;
    // When no row differs, the scroll goes to last_row.
    std::int64_t target = last_row;
    {
        BusyPointer pointer(window);
        LongOperation running(db);
        std::string reference;
        for (std::int64_t i = s; i <= last_row; ++i) {
            // Events are processed on each row so a Stop request can arrive. A Stop returns before
            // anything scrolls and before bad records are reported.
            window.process_events();
            if (dw.progress.stop_requested()) {
                dw.progress.clear_stop_request();
                return false;
            }
            const std::int64_t g = list->game_at(i);
            std::string value;
            auto record = reader->read(db.codec, g);
            if (auto* r = std::get_if<gf::CbfRecord>(&record)) {
                value = next_change_value(*r, kind, *db.work);
            } else {
                // An unreadable record keeps an empty value, so it can end the search as a change,
                // and its game number is reported afterwards.
                bad.add(g);
            }
            // Row s, the clicked game's row, supplies the reference value.
            if (i == s) {
                reference = std::move(value);
            } else if (value != reference) {
                target = i;
                break;
            }
        }
    }
    // The scroll happens after the block, once pointer and running have gone out of scope.
    scroll_to_row(db, window, options, target);
    bad.report(window);
    return true;
}

}  // namespace korvane::database
