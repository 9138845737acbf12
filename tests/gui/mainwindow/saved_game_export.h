// Test helper of the main window tests: saves the game shown as the only
// game of a new base in the test's folder and exports that base to PGN with
// the PGN test driver, for pgn-extract to read back what was stored.
#pragma once

#include <filesystem>
#include <optional>

#include <QAction>
#include <QString>

#include "../gamefiles/run_program.h"
#include "frm_game_header.h"
#include "main_window_fixture.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {

// The PGN file written from the saved base ("saved.pgn" in the folder).
inline std::filesystem::path save_shown_game_and_export(Window& w)
{
    const std::filesystem::path base = w.dir / "saved";
    WriteDialogPresenters presenters;
    presenters.new_database_file = [&](QWidget*, const QString&) {
        return std::optional<QString>(QString::fromStdString(base.string() + ".cbf"));
    };
    const WriteDialogPresenters previous = setWriteDialogPresenters(presenters);
    const GameHeaderPresenter previous_header =
        setGameHeaderPresenter([](frmGameHeader& dialog) { dialog.cmdOK_Click(); });
    w.win->mnuSavegame->trigger();
    setGameHeaderPresenter(previous_header);
    setWriteDialogPresenters(previous);
    const std::filesystem::path pgn = w.dir / "saved.pgn";
    EXPECT_TRUE(gamefiles::run_program({KORVANE_PGN_DRIVER, "export", base.string(), pgn.string()}).has_value());
    return pgn;
}

}  // namespace korvane::mainwindow
