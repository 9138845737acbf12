/*
 * Builds a new list order without changing any file. Each game gets a sort key, read from the CBF
 * base, taken from the collected PGN texts, or taken from the marks. quick_sort then sorts the
 * keys together with game numbers 1..n, and the sorted numbers become the list order, shown from
 * its first page. list_column_click records the column and direction in the database state and
 * puts them back when the CBF sort does not finish. The CBF key reading runs as a long operation
 * with a progress bar, and Stop ends it before any list state changes.
 */
#include "database/list_sorting.h"

#include <algorithm>
#include <variant>

#include "database/list_check.h"
#include "database/list_columns.h"
#include "database/list_pages.h"
#include "database/list_rows.h"
#include "database/record_scan.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/header_decode.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

constexpr const char* processing_text = "Processing games";
constexpr const char* sorting_text = "Sorting games";
constexpr int first_sorting_column = 2;
constexpr int last_sorting_column = 11;
constexpr int year_base = 1900;

// Clears the busy pointer when it goes out of scope.
using chess::BusyPointer;

// Game numbers 1..n, the natural order.
gf::LargeVector<std::int64_t> natural_order(std::int64_t n) {
    // A negative count gives an empty vector.
    gf::LargeVector<std::int64_t> numbers(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::int64_t>(i) + 1;
    return numbers;
}

}  // namespace

SortKey cbf_sort_key(const gf::CbfRecord& record, int column, chess::GameState& work) {
    // Column 1 (the number) and columns past 11 give a default-constructed key.
    if (column < first_sorting_column || column > last_sorting_column) return {};
    // The year sorts as a number taken from the raw header byte, not from the row's text, which
    // shows "?" when the year decodes to nothing.
    if (column == col_year + 1) return SortKey(year_base + static_cast<int>(record.header.year));
    if (column == col_source + 1) {
        // The source with its round as the row shows it, the annotator kept.
        std::string source = record.source;
        std::string white = record.player;
        std::string black;
        // Only the first '-' splits the names. A player text without '-' stays all White.
        if (const std::size_t dash = record.player.find('-'); dash != std::string::npos) {
            white = record.player.substr(0, dash);
            black = record.player.substr(dash + 1);
        }
        chess::GameHeader header;
        // Unlike the row, which uses split_record_strings, this keeps the annotator in the key's
        // source text and takes out only the round.
        gf::split_round(source, white, black, header);
        if (!header.hdr_round.empty()) source += " (" + header.hdr_round + ")";
        return SortKey(std::move(source));
    }
    // The other columns sort by the texts the row shows (no moves replayed).
    chess::GameOptions plain;
    plain.show_moves = false;
    plain.show_ending = false;
    // Game number 0 with width 1 is passed because the number column is never a key here. With
    // both move options off, no moves are replayed.
    ListRow row = cbf_list_row(record, 0, 1, plain, work);
    // Columns are 1-based, while the row texts are 0-based.
    return SortKey(std::move(row.texts[static_cast<std::size_t>(column - 1)]));
}

ColumnClickEffect list_column_click(GameDatabase& db, DatabaseWindow& dw,
                                    const chess::GameOptions& options, int column) {
    DatabaseState& state = db.state;
    if (db.busy || state.game_count <= 0) return ColumnClickEffect::none;
    if (column == col_move_list + 1) {
        int& width = db.columns.width[col_move_list];
        // A width above 5000 switches to 4000. Any other width becomes the span of initial moves
        // times 500, for example moves 1..13 giving 12 * 500 = 6000.
        width = width > move_list_width_wide
                    ? move_list_width_narrow
                    : (options.initial_moves_to - options.initial_moves_from) *
                          move_list_width_per_move;
        return ColumnClickEffect::width_changed;
    }
    if (column < 1 || column > last_sorting_column) return ColumnClickEffect::none;

    // These are saved so that a failed or stopped CBF sort leaves the column, direction and
    // toggles as they were.
    const auto toggle_before = state.list_sort_toggle;
    const int column_before = state.list_sort_column;
    const bool ascending_before = state.list_sort_ascending;
    auto& toggle = state.list_sort_toggle[static_cast<std::size_t>(column - 1)];
    // A second click on the same column flips that column's toggle. A new column keeps its own
    // toggle from earlier clicks, and ascending is the toggle negated.
    if (column == state.list_sort_column) toggle = !toggle;
    state.list_sort_column = column;
    state.list_sort_ascending = !toggle;

    // A PGN list that was not converted is sorted from the texts held in memory. That path reports
    // sorted every time.
    if (state.database_type == type_pgn && !state.pgn_listed_converted) {
        sort_pgn_games_by_column(db, dw.window, options, column);
        return ColumnClickEffect::sorted;
    }
    if (sort_games_by_column(db, dw, options, state.list_base, column)) {
        return ColumnClickEffect::sorted;
    }
    // The list stays as it was, and so does its direction.
    state.list_sort_toggle = toggle_before;
    state.list_sort_column = column_before;
    state.list_sort_ascending = ascending_before;
    return ColumnClickEffect::not_sorted;
}

bool sort_games_by_column(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                          const std::string& base, int column) {
    DatabaseState& state = db.state;
    chess::WindowServices& window = dw.window;
    if (db.busy) return false;
    auto reader = open_record_scan(db, window, base);
    if (!reader) return false;
    // The sorted list keeps the marks, which name games by number: a list
    // whose base changed on disk since it was loaded is loaded again instead.
    if (!check_list(db, dw, options, reader->index())) return false;
    const std::int64_t n = reader->index().game_count;
    // A click on column 1 leaves the file order 1..n, reversed below when the direction is
    // descending.
    gf::LargeVector<std::int64_t> numbers = natural_order(n);
    BadRecords bad;
    {
        // The busy pointer and the long-operation mark cover only the key reading and the sort.
        // They end before the page is loaded below.
        BusyPointer pointer(window);
        LongOperation running(db);
        if (column >= first_sorting_column && column <= last_sorting_column) {
            std::vector<SortKey> keys(static_cast<std::size_t>(n));
            const ProgressScale scale(n);
            // Progress moves every 100 games, through the ProgressScale made for n.
            dw.progress.set_progress_range(1, std::max<std::int64_t>(scale.maximum, 1));
            dw.progress.set_progress_visible(true);
            window.set_status_panel(activity_panel, processing_text);
            bool stopped = false;
            for (std::int64_t g = 1; g <= n; ++g) {
                if (g % 100 == 0) dw.progress.set_progress_value(scale.value(g));
                // Events run for every game so that a Stop click is seen. A stop returns false
                // before any list state changes.
                window.process_events();
                if (dw.progress.stop_requested()) {
                    dw.progress.clear_stop_request();
                    stopped = true;
                    break;
                }
                auto record = reader->read(db.codec, g);
                if (auto* r = std::get_if<gf::CbfRecord>(&record)) {
                    keys[static_cast<std::size_t>(g - 1)] = cbf_sort_key(*r, column, *db.work);
                } else {
                    // An unreadable record keeps a default key. It is reported after the page is
                    // shown.
                    bad.add(g);
                }
            }
            dw.progress.set_progress_visible(false);
            if (stopped) {
                window.set_status_panel(activity_panel, "");
                return false;
            }
            window.set_status_panel(activity_panel, sorting_text);
            // Keys and game numbers are sorted together over indices 0..n-1.
            quick_sort(keys, numbers, 0, n - 1);
        }
    }

    // list_game_numbers gets the sorted order, and list_columns gets the same order, reversed when
    // the direction is descending.
    state.list_game_numbers = numbers;
    state.list_columns = std::move(numbers);
    if (!state.list_sort_ascending) std::reverse(state.list_columns.begin(), state.list_columns.end());
    db.scroll.value = 0;
    // reload false keeps the marks and the new order. The min covers lists shorter than one page.
    load_game_list(db, window, options, base, 1, std::min(state.list_page_rows, n), false);
    window.focus_game_list();
    window.set_status_panel(activity_panel, "");
    bad.report(window);
    return true;
}

void sort_pgn_games_by_column(GameDatabase& db, chess::WindowServices& window,
                              const chess::GameOptions& options, int column) {
    DatabaseState& state = db.state;
    // The count is that of the collected column texts, not state.game_count.
    const auto n = static_cast<std::int64_t>(state.list_column_values.size());
    db.scroll.value = 0;
    gf::LargeVector<std::int64_t> numbers = natural_order(n);
    if (column >= first_sorting_column && column <= last_sorting_column) {
        std::vector<SortKey> keys;
        keys.reserve(static_cast<std::size_t>(n));
        for (const auto& values : state.list_column_values) {
            // Value index column - 2 matches row text column - 1, because pgn_list_row puts value
            // k in text k + 1.
            keys.emplace_back(values[static_cast<std::size_t>(column - first_sorting_column)]);
        }
        quick_sort(keys, numbers, 0, n - 1);
    }
    // Only list_game_numbers is set here. show_list_page builds the page from memory, without
    // reading a file.
    state.list_game_numbers = std::move(numbers);
    show_list_page(db, window, options, 1, std::min(state.list_page_rows, n));
}

bool sort_games_by_clipboard(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options) {
    DatabaseState& state = db.state;
    chess::WindowServices& window = dw.window;
    if (db.busy || state.game_count <= 0) return false;
    // The marks name games by number: a list whose base changed on disk
    // since it was loaded is loaded again at its page instead of sorted.
    if (!check_list(db, dw, options)) return false;
    const std::int64_t n = state.game_count;
    BusyPointer pointer(window);
    gf::LargeVector<std::int64_t> numbers = natural_order(n);
    std::vector<SortKey> keys(static_cast<std::size_t>(n));
    for (std::int64_t g = 1; g <= n; ++g) {
        const auto k = static_cast<std::size_t>(g - 1);
        // Each key is the game's mark. Games beyond the end of the marks vector count as unmarked.
        keys[k] = SortKey(k < state.game_marks.size() && state.game_marks[k]);
    }
    window.set_status_panel(activity_panel, sorting_text);
    quick_sort(keys, numbers, 0, n - 1);
    state.list_game_numbers = numbers;
    state.list_columns = std::move(numbers);
    // This sort is always shown ascending, whatever direction the last column click left.
    state.list_sort_ascending = true;
    db.scroll.value = 0;
    load_game_list(db, window, options, state.list_base, 1, std::min(state.list_page_rows, n),
                   false);
    window.focus_game_list();
    window.set_status_panel(activity_panel, "");
    return true;
}

}  // namespace korvane::database
