#include "database/list_check.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "chess/notation_text.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "database/record_scan.h"
#include "gamefiles/cbf_files.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

// The file the open database's list was read from.
std::filesystem::path listed_file(const DatabaseState& state) {
    if (state.database_type == type_cbf) return gf::cbf_path(state.database_name);
    return state.database_name + "." + state.database_type;
}

// True when the PGN file of a list read from its headers is the one listed
// (a list of a converted file names the records of its own converted base).
bool pgn_file_listed(const DatabaseState& state) {
    return state.pgn_listed_converted || state.list_stamp.empty() ||
           file_stamp(listed_file(state)) == state.list_stamp;
}

// The game shown keeps its moves when its list is loaded again, but not the
// number it had in that list, which may now name another game: its heading
// gives game 0, none of the list's. A new game's own heading (game 1 of no
// base) stays.
void forget_listed_number(chess::GameState& g) {
    const std::string new_game_heading = std::string(1, chess::game_mark_char) + "game";
    if (g.current_game == 0 || g.services().move_text_plain().starts_with(new_game_heading)) return;
    g.current_game = 0;
    chess::show_header_change(g);
}

}  // namespace

std::int64_t CheckedList::row_count() const {
    return static_cast<std::int64_t>(state_->list_columns.size());
}

std::int64_t CheckedList::game_at(std::int64_t row) const {
    return listed_game(*state_, row);
}

std::int64_t CheckedList::row_of(std::int64_t game) const { return list_position_of(*state_, game); }

bool CheckedList::marked(std::int64_t game) const {
    const std::vector<bool>& marks = state_->game_marks;
    return game >= 1 && game <= static_cast<std::int64_t>(marks.size()) &&
           marks[static_cast<std::size_t>(game - 1)];
}

std::vector<std::int64_t> CheckedList::games(const ListRows& rows) const {
    const std::int64_t count = row_count();
    const std::int64_t from_row = rows.from_row <= 0 ? 1 : rows.from_row;
    const std::int64_t to_row = rows.to_row <= 0 || rows.to_row > count ? count : rows.to_row;
    std::vector<std::int64_t> games;
    for (std::int64_t r = from_row; r <= to_row; ++r) {
        const std::int64_t g = game_at(r);
        const bool is_marked = marked(g);
        if (rows.mode == ExportMode::all || (rows.mode == ExportMode::marked && is_marked) ||
            (rows.mode == ExportMode::unmarked && !is_marked)) {
            games.push_back(g);
        }
    }
    return games;
}

bool CheckedList::still_listed(const gf::CbiIndex& index) const {
    const DatabaseState& state = *state_;
    if (state.database_type == type_pgn) return pgn_file_listed(state);
    if (state.database_type != type_cbf) return true;
    return state.list_stamp.empty() || state.list_stamp == pair_stamp(state.database_name, index);
}

std::function<bool(const gf::CbiIndex&)> CheckedList::confirmation(bool& changed) const {
    return [this, &changed](const gf::CbiIndex& index) {
        changed = !still_listed(index);
        return !changed;
    };
}

bool CheckedList::still_listed() const {
    const DatabaseState& state = *state_;
    if (state.database_type != type_cbf) return still_listed(gf::CbiIndex{});
    gf::CbfCodecState codec;
    auto read = gf::read_cbi_index_file(codec, state.database_name);
    const auto* index = std::get_if<gf::CbiIndex>(&read);
    return index != nullptr && still_listed(*index);
}

std::optional<CheckedList> check_list(GameDatabase& db, DatabaseWindow& dw,
                                      const chess::GameOptions& options,
                                      const gf::CbiIndex& index) {
    CheckedList list(db.state, std::nullopt);
    if (list.still_listed(index)) return list;
    reload_changed_list(db, dw, options);
    return std::nullopt;
}

std::optional<CheckedList> check_list(GameDatabase& db, DatabaseWindow& dw,
                                      const chess::GameOptions& options) {
    if (db.state.database_type != type_cbf) return check_list(db, dw, options, gf::CbiIndex{});
    gf::CbfCodecState codec;
    auto read = gf::read_cbi_index_file(codec, db.state.database_name);
    if (auto* message = std::get_if<std::string>(&read)) {
        dw.window.message_box(*message);
        return std::nullopt;
    }
    auto list = check_list(db, dw, options, std::get<gf::CbiIndex>(read));
    if (list) list->index_ = std::move(std::get<gf::CbiIndex>(read));
    return list;
}

bool list_reads_listed_pair(const DatabaseState& state, const gf::CbiIndex& index) {
    return CheckedList(state, std::nullopt).still_listed(index);
}

void reload_changed_list(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options) {
    // The pages loaded here are read from the base as it is now: none of
    // them loads the list once more, nor shows the message a second time.
    const QScopedValueRollback reloading(db.reloading_list, true);
    const std::filesystem::path file = listed_file(db.state);
    const std::vector<bool>& marks = db.state.game_marks;
    const bool had_marks = std::find(marks.begin(), marks.end(), true) != marks.end();
    const std::int64_t shown_top = db.scroll.value;
    const OpenResult reopened = open_database(db, dw, options, file.string());
    // The open lists the first page: the page that was shown is shown again,
    // from the same first row, or the last page where the base is shorter now.
    if (reopened.opened && shown_top > 0 && db.state.game_count > 0) {
        db.scroll.value = shown_top;
        vscroll_change(db, dw.window, options);
    }
    if (dw.shown_game != nullptr) forget_listed_number(*dw.shown_game);
    // The message stands over the list loaded again.
    if (dw.show_list) dw.show_list();
    show_list_out_of_date(dw.window, file, had_marks && reopened.opened);
}

}  // namespace korvane::database
