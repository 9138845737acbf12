// The game list's events: a click on a row loads its game (a PGN game is
// first converted alone into the scratch base), a right click on a CBF row
// asks for the pop-up menu, ticking a row's box marks the game, and the page
// keys move the scroll bar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "chess/game_state.h"
#include "database/game_database.h"
#include "gamefiles/gamefiles_state.h"

namespace korvane::database {

// What a click on a row did.
enum class ClickAction {
    none,        // no game on the row, or a long operation runs
    show_popup,  // a right click on a CBF row: show the game-list pop-up menu
    loaded,      // the game is the current game
    not_loaded,  // loading or converting it failed (the message was shown)
};

struct ClickResult {
    ClickAction action = ClickAction::none;
    std::int64_t clicked_game = 0;  // the row's game number
    // The click was refused before it loaded anything: the base (or PGN
    // file) on disk was no longer the one the list was loaded from (the
    // message was shown and the list loaded again), or the base's index could
    // not be read (its message).
    bool list_reloaded = false;
};

// Converts game `game` of the open PGN file alone into the scratch base of
// the private folder and returns that base (path without extension), or
// nothing when the game could not be converted (convert_pgn has said why).
std::optional<std::filesystem::path> convert_clicked_pgn_game(GameDatabase& db, DatabaseWindow& dw,
                                                              const chess::GameOptions& options,
                                                              std::int64_t game);

// A click on row `row` (0-based on the page shown) with the right button or
// not: marks a CBF game and loads the game into g, which then sets
// current_game (a right click on a CBF row sets it for the pop-up menu). A
// game that is not loaded (its record unreadable, a PGN game that does not
// convert) leaves the game shown whole: its move text, board, numbers and a
// set-up wait. A list whose base
// (or PGN file) changed on disk since it was loaded loads no game: the click
// is refused with the "changed on disk" message and the list loaded again.
ClickResult game_list_click(GameDatabase& db, DatabaseWindow& dw, chess::GameState& g,
                            gamefiles::GameFilesState& files, int row, bool right_button);

// Ticking (checked) or clearing a row's box: marks or unmarks game `game`
// of a CBF list; refused (false) for any other list.
bool game_list_check(GameDatabase& db, std::int64_t game, bool checked);

// Installs game_list_check as the model's check handler.
void connect_list_checks(GameDatabase& db);

// A key in the list: Page Up, Page Down, End and Home move the scroll bar
// and show the new page; returns whether the page changed.
bool game_list_key_down(GameDatabase& db, chess::WindowServices& window,
                        const chess::GameOptions& options, int key_code);

}  // namespace korvane::database
