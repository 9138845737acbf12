// The main window's dialogs: the game header, and the commands of the
// Technical and Help menus that show a dialog or the help.
#include <QAction>
#include <QFile>
#include <QPrinter>
#include <QTableView>
#include <QTextEdit>

#include "database/database_state.h"
#include "frm_about.h"
#include "frm_options.h"
#include "help_window.h"
#include "message_box.h"
#include "move_text_view.h"
#include "print_game.h"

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

void frmMain::mnuOptions_Click() {
    const SettingsDefaults defaults{paths_.data_folder, paths_.home_folder, paths_.engine_path};
    if (!showOptions(this, options_, defaults)) return;
    // The font sizes go to their controls, the window is laid out again and
    // the game model reads the new options.
    auto resize = [](QWidget* control, int points) {
        QFont font = control->font();
        font.setPointSize(points);
        control->setFont(font);
    };
    // The list takes the font in its rows and headers, their height and
    // fitted columns; the layout then gives it the rows of its new page.
    QFont list_font = ListView1->font();
    list_font.setPointSize(options_.list_font_size);
    applyListFont(list_font);
    showGameList();
    resize(Text1, options_.text_font_size);
    resize(Text4, options_.enter_font_size);
    resize(txtOutput, options_.analysis_font_size);
    arrange_main_window();
    optionsToGame();
}

void frmMain::mnuAbout_Click() {
    if (db_.state.database_type == database::type_pgn) return;
    showAbout(this, QFile::decodeName(
                        QByteArray::fromStdString((paths_.data_folder / "graphics").string())));
    draw_board(*game_);
}

void frmMain::mnuPrint_Click() {
    QPrinter printer;
    // A cancelled dialog prints nothing and says nothing.
    if (!askPrinter(this, printer, Text1->textCursor().hasSelection())) return;
    if (!printMoveText(*Text1, printer))
        platform::message_box(this, QString::fromLatin1(kPrintErrorMessage));
}

void frmMain::mnuHelp_Click() {
    platform::show_help_topic(help_context);
}

}  // namespace korvane::mainwindow
