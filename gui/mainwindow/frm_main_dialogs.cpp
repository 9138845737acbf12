// The main window's dialogs: the game header, and the commands of the
// Technical and Help menus that show a dialog or the help.
#include <QAction>

#include "frm_game_header.h"
#include "frm_main.h"

namespace korvane::mainwindow {

void frmMain::mnuShowHeader_Click() {
    mnuViewHeader_Click();
}

void frmMain::mnuViewHeader_Click() {
    (void)showGameHeader(this, game_->header, chess_font_family_, false);
}

bool frmMain::editGameHeader() {
    return showGameHeader(this, game_->header, chess_font_family_, true);
}

}  // namespace korvane::mainwindow
