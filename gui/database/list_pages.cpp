#include "database/list_pages.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <variant>

#include "database/list_check.h"
#include "database/list_rows.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

constexpr const char* no_games_message = "No games:";

// Word 0 of an index file, or nothing when the file holds fewer than four bytes.
std::optional<std::uint32_t> first_index_word(const std::string& base) {
    std::ifstream in(gf::cbi_path(base), std::ios::binary);
    std::array<unsigned char, 4> bytes{};
    if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Clears the busy pointer when it goes out of scope.
using chess::BusyPointer;

}  // namespace

std::string pair_stamp(const std::string& base, const gf::CbiIndex& index) {
    // FNV-1a over the offsets, a whole offset at a time (a million games
    // are hashed in about a millisecond).
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::int64_t offset : index.offsets) {
        hash ^= static_cast<std::uint64_t>(offset);
        hash *= 1099511628211ULL;
        hash ^= hash >> 32;
    }
    std::string stamp = std::to_string(index.game_count) + ":" + std::to_string(hash);
    for (const std::filesystem::path& file : {gf::cbf_path(base), gf::cbi_path(base)}) {
        const std::string identity = file_stamp(file);
        if (identity == "missing") return stamp + ":missing";
        stamp += ":" + identity;
    }
    return stamp;
}

std::string file_stamp(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return "missing";
    return std::to_string(info.st_dev) + "/" + std::to_string(info.st_ino) + "/" + std::to_string(info.st_size) +
           "/" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

void show_list_out_of_date(chess::WindowServices& window, const std::filesystem::path& file,
                           bool marks_cleared) {
    std::string text = std::string(list_out_of_date_message) + "\r\n" + file.string() + "\r\n" +
                       list_reloaded_note;
    if (marks_cleared) text += std::string(" ") + list_marks_cleared_note;
    window.message_box(text);
}

bool load_game_list(GameDatabase& db, chess::WindowServices& window,
                    const chess::GameOptions& options, const std::string& base, std::int64_t first,
                    std::int64_t last, bool reload) {
    // 1. The list is emptied and hidden while it is filled.
    db.model.clear_rows();
    db.list_visible = false;

    // 2. The pair, its index checked against both files.
    gf::CbfRecordReader pair;
    if (auto message = pair.open(db.codec, base)) {
        window.message_box(*message);
        return false;
    }
    return load_game_list_page(db, window, options, base, pair, first, last, reload);
}

bool load_game_list_page(GameDatabase& db, chess::WindowServices& window, const chess::GameOptions& options,
                         const std::string& base, gf::CbfRecordReader& reader, std::int64_t first,
                         std::int64_t last, bool reload) {
    DatabaseState& state = db.state;
    db.model.clear_rows();
    db.list_visible = false;
    // The kept order and marks name games by number: a page read from a
    // pair that is no longer the one listed would show other games under
    // them. The list is loaded again instead, as for a click on a row.
    if (!reload && !db.reloading_list && db.reload_changed_list &&
        !list_reads_listed_pair(state, reader.index())) {
        db.reload_changed_list();
        return false;
    }
    const auto word0 = first_index_word(base);
    if (!word0 || *word0 == 0) {
        window.message_box(std::string(no_games_message) + "\r\n" + gf::cbi_path(base).string());
        return false;
    }
    state.game_count = reader.game_count();
    if (reload) state.list_stamp = pair_stamp(base, reader.index());
    if (state.game_count == 0) {
        state.game_marks.clear();
        state.list_game_numbers.clear();
        state.list_columns.clear();
        db.scroll.visible = false;
        return false;
    }

    BusyPointer busy(window);
    const int number_width = decimal_digits(state.game_count);

    // 3. A reload starts the model afresh: no marks, file order.
    if (reload) {
        state.game_marks.assign(static_cast<std::size_t>(state.game_count), false);
        state.list_game_numbers.resize(static_cast<std::size_t>(state.game_count));
        for (std::int64_t i = 0; i < state.game_count; ++i) {
            state.list_game_numbers[static_cast<std::size_t>(i)] = i + 1;
        }
        state.list_columns = state.list_game_numbers;
        db.scroll.visible = needs_scrolling(state.game_count, state.list_page_rows);
    }

    // 4. One row per list position. A record that cannot be read keeps its
    // row with its number alone, so the games after it are listed in their
    // places; a click on it says what is wrong with it. The data file is
    // opened once for the page.
    last = std::min(last, state.game_count);
    std::vector<ListRow> rows;
    for (std::int64_t i = std::max<std::int64_t>(first, 1); i <= last; ++i) {
        const std::int64_t g = listed_game(state, i);
        if (g < 1 || g > reader.game_count()) break;
        auto record = reader.read(db.codec, g);
        ListRow row;
        if (const auto* read = std::get_if<gf::CbfRecord>(&record)) {
            row = cbf_list_row(*read, g, number_width, options, *db.work);
        } else {
            row.game = g;
            row.texts[col_number] = zero_padded(g, number_width);
        }
        if (static_cast<std::size_t>(g) <= state.game_marks.size()) {
            row.marked = state.game_marks[static_cast<std::size_t>(g - 1)];
        }
        rows.push_back(std::move(row));
        window.process_events();
    }

    // 5. Column layout, then the list is shown.
    db.columns = filled_column_layout(db.columns, options.show_moves);
    db.model.set_mark_colour(options.mark_color);
    db.model.set_rows(std::move(rows));
    db.list_visible = true;
    return true;
}

void show_list_page(GameDatabase& db, chess::WindowServices& window,
                    const chess::GameOptions& options, std::int64_t first, std::int64_t last) {
    DatabaseState& state = db.state;
    if (state.database_type != type_pgn || state.pgn_listed_converted) {
        load_game_list(db, window, options, state.list_base, first, last, false);
    } else {
        std::vector<ListRow> rows;
        const std::int64_t count = static_cast<std::int64_t>(state.list_game_numbers.size());
        const auto add = [&](std::int64_t i) {
            const std::int64_t g = state.list_game_numbers[static_cast<std::size_t>(i - 1)];
            if (g >= 1 && g <= static_cast<std::int64_t>(state.list_column_values.size())) {
                rows.push_back(
                    pgn_list_row(g, state.list_column_values[static_cast<std::size_t>(g - 1)]));
            }
        };
        if (state.list_sort_ascending) {
            for (std::int64_t i = std::max<std::int64_t>(first, 1); i <= std::min(last, count); ++i)
                add(i);
        } else {
            for (std::int64_t i = count - first + 1;
                 i >= std::max<std::int64_t>(1, count - last + 1); --i) {
                if (i <= count) add(i);
            }
        }
        db.model.set_rows(std::move(rows));
        db.list_visible = true;
    }
    window.focus_game_list();
}

void update_scroll_steps(GameDatabase& db) {
    if (db.state.game_count <= 0) return;
    const ScrollSteps steps = scroll_steps(db.state.game_count, db.state.list_page_rows);
    db.scroll.maximum = steps.maximum;
    db.scroll.small_change = steps.small_change;
    db.scroll.large_change = steps.large_change;
    db.scroll.value =
        std::clamp<std::int64_t>(db.scroll.value, 0, std::max<std::int64_t>(steps.maximum, 0));
    // A page of another height may now hold the whole list, or no longer.
    db.scroll.visible = needs_scrolling(db.state.game_count, db.state.list_page_rows);
}

void vscroll_change(GameDatabase& db, chess::WindowServices& window,
                    const chess::GameOptions& options) {
    if (db.state.game_count <= 0 || db.busy) return;
    db.scroll.enabled = false;
    update_scroll_steps(db);
    const PageRange page =
        page_for_value(db.scroll.value, db.state.game_count, db.state.list_page_rows);
    show_list_page(db, window, options, page.first, page.last);
    window.focus_game_list();
    db.scroll.enabled = true;
}

}  // namespace korvane::database
