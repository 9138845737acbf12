// Database management as one object: the database state, the game list's
// model, scroll bar and column layout, and the working storage of the list
// loaders (their own codec buffers and an off-screen game for the moves and
// ending columns, so that listing never touches the game on screen).
#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "chess/game_options.h"
#include "chess/game_state.h"
#include "chess/window_services.h"
#include "database/database_state.h"
#include "database/gamelist_model.h"
#include "database/list_columns.h"
#include "database/list_paging.h"
#include "gamefiles/cbf_format.h"
#include "pgn/conversion_services.h"

namespace korvane::database {

// What the database operations need of the main window: the window services
// of the game model (status panels, message boxes, busy pointer, pending
// events, the list's focus) and ProgressBar1 with the stop command.
struct DatabaseWindow {
    chess::WindowServices& window;
    pgn::ConversionServices& progress;
    // The game shown, whose heading gives its number in the open list (none
    // where no game is shown).
    chess::GameState* shown_game = nullptr;
    // Shows the list and its scroll bar as the operations left them (none
    // where no list is shown): a list loaded again is shown before the
    // message that says so.
    std::function<void()> show_list{};
};

struct GameDatabase {
    GameDatabase();
    GameDatabase(const GameDatabase&) = delete;
    GameDatabase& operator=(const GameDatabase&) = delete;
    ~GameDatabase();

    DatabaseState state;
    GameListModel model;
    ScrollBarState scroll;
    ColumnLayout columns = default_column_layout(0);
    // The list is shown (it is hidden while it is filled, and after a failed load).
    bool list_visible = true;
    // Private per-user folder: the scratch base of PGN conversions and the
    // "temp" folder of unpacked archives.
    std::filesystem::path private_folder;

    // Set while a long operation (listing a PGN file, converting it) runs:
    // the list's events and the open commands do nothing meanwhile, and the
    // main window disables the commands that would change the same state.
    bool busy = false;
    // Told when a long operation starts (true) and ends (false).
    std::function<void(bool running)> on_long_operation;

    // Loads the list again (reload_changed_list, with the services of the
    // window that shows it) when a page or a sort finds the base changed on
    // disk since the list was loaded; set by that window.
    std::function<void()> reload_changed_list;
    // Set while the list is loaded again: the pages that loading shows do
    // not load it once more.
    bool reloading_list = false;

    // Working storage of the list loaders.
    gamefiles::CbfCodecState codec;
    std::unique_ptr<chess::GameState> work;
};

// Marks a long operation for its lifetime.
class LongOperation {
  public:
    explicit LongOperation(GameDatabase& db);
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;
    ~LongOperation();

  private:
    GameDatabase& db_;
};

}  // namespace korvane::database
