#include "database/list_events.h"

#include "chess/replay.h"
#include "database/list_check.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "gamefiles/game_loader.h"
#include "pgn/pgn_import.h"

namespace korvane::database {

std::optional<std::filesystem::path> convert_clicked_pgn_game(GameDatabase& db, DatabaseWindow& dw,
                                                              const chess::GameOptions& options,
                                                              std::int64_t game) {
    pgn::ImportRequest request;
    request.pgn_file = db.state.database_name + ".pgn";
    request.game_no = game;
    request.index = &db.state.pgn_game_line;
    request.private_folder = db.private_folder;
    request.alt_codepage = options.comment_alt_codepage;
    const pgn::ImportResult result = pgn::convert_pgn(request, dw.window, dw.progress);
    if (!result.wanted_written) return std::nullopt;
    return pgn::import_scratch_path(db.private_folder);
}

ClickResult game_list_click(GameDatabase& db, DatabaseWindow& dw, chess::GameState& g,
                            gamefiles::GameFilesState& files, int row, bool right_button) {
    ClickResult result;
    if (db.busy || row < 0 || row >= static_cast<int>(db.model.rows().size())) return result;
    const std::int64_t game = db.model.rows()[static_cast<std::size_t>(row)].game;
    if (game <= 0) return result;
    DatabaseState& state = db.state;
    // A row names its game by number: when the base (or the PGN file of a
    // list read from its headers) on disk is no longer the one the list was
    // loaded from, that number may name another game.
    // Such a click is refused (the message is shown and the list loaded
    // again) before anything changes.
    const auto list = check_list(db, dw, g.options);
    if (!list) {
        result.list_reloaded = true;
        return result;
    }
    result.clicked_game = game;
    if (state.database_type == type_cbf && right_button) {
        state.current_game = game;
        result.action = ClickAction::show_popup;
        return result;
    }

    // The game shown stays whole, its number and a set-up wait with it, until
    // the clicked game has been read: the load ends the wait and writes the
    // move text, and a game that cannot be loaded changes none of it.
    if (state.database_type == type_cbf) {
        game_list_check(db, game, true);
        db.model.set_row_marked(game, true);
        // The files may be replaced between the check and the read: the game
        // is taken only when they are still the listed ones once it is read.
        const std::string base = state.database_name;
        const auto still_listed = [&] { return list->still_listed(*list->index()); };
        const auto loaded =
            gamefiles::load_cbf_game(g, files, base, game, still_listed, static_cast<int>(game));
        if (loaded.loaded) state.current_game = game;
        if (!loaded.loaded && loaded.error.empty()) {
            reload_changed_list(db, dw, g.options);
            result.list_reloaded = true;
        }
        result.action = loaded.loaded ? ClickAction::loaded : ClickAction::not_loaded;
    } else if (state.database_type == type_pgn) {
        std::filesystem::path base;
        std::int64_t record = 1;
        std::int64_t shown = game;
        if (state.pgn_listed_converted) {
            // The converted base already holds every game; load its record.
            base = state.list_base;
            record = game;
            if (game <= static_cast<std::int64_t>(state.converted_game_numbers.size())) {
                shown = state.converted_game_numbers[static_cast<std::size_t>(game - 1)];
            }
        } else {
            auto converted = convert_clicked_pgn_game(db, dw, g.options, game);
            if (!converted) {
                result.action = ClickAction::not_loaded;
                return result;
            }
            // The file may change while the game is converted: the game is
            // taken only when the file is still the listed one.
            if (!list->still_listed()) {
                reload_changed_list(db, dw, g.options);
                result.action = ClickAction::not_loaded;
                result.list_reloaded = true;
                return result;
            }
            base = *converted;
        }
        const auto loaded = gamefiles::load_cbf_game(g, files, base, record, {}, static_cast<int>(shown));
        if (loaded.loaded) state.current_game = shown;
        result.action = loaded.loaded ? ClickAction::loaded : ClickAction::not_loaded;
    }
    return result;
}

bool game_list_check(GameDatabase& db, std::int64_t game, bool checked) {
    DatabaseState& state = db.state;
    if (state.database_type != type_cbf || game < 1 ||
        game > static_cast<std::int64_t>(state.game_marks.size())) {
        return false;
    }
    state.game_marks[static_cast<std::size_t>(game - 1)] = checked;
    return true;
}

void connect_list_checks(GameDatabase& db) {
    db.model.set_check_handler([&db](std::int64_t game, bool checked) {
        return !db.busy && game_list_check(db, game, checked);
    });
}

bool game_list_key_down(GameDatabase& db, chess::WindowServices& window,
                        const chess::GameOptions& options, int key_code) {
    if (db.busy || db.state.game_count <= 0) return false;
    update_scroll_steps(db);
    const std::int64_t value =
        page_key_value(key_code, db.scroll.value, db.state.game_count, db.state.list_page_rows);
    if (value == db.scroll.value) return false;
    db.scroll.value = value;
    vscroll_change(db, window, options);
    return true;
}

}  // namespace korvane::database
