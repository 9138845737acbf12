// The main window's side of database management: opening a database (the
// command line, the open dialog, the recent-file items), "New database",
// the game list's presses and keys, its scroll bar, and the progress bar of
// long operations. The work itself is the database library's.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <limits>

#include "chess_text.h"
#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "frm_main.h"
#include "move_text_view.h"
#include "open_dialog.h"
#include "status_panels.h"

namespace korvane::mainwindow {

namespace {

int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Key code of a page key of the list, 0 for any other key.
int listKeyCode(int qt_key) {
    switch (qt_key) {
        case Qt::Key_PageUp:
            return database::key_page_up;
        case Qt::Key_PageDown:
            return database::key_page_down;
        case Qt::Key_End:
            return database::key_end;
        case Qt::Key_Home:
            return database::key_home;
        default:
            return 0;
    }
}

}  // namespace

// --- progress of long operations ----------------------------------------------------

void frmMain::set_progress_range(std::int64_t minimum, std::int64_t maximum) {
    ProgressBar1->setRange(clampToInt(minimum), clampToInt(maximum));
}

void frmMain::set_progress_value(std::int64_t value) {
    ProgressBar1->setValue(clampToInt(value));
}

void frmMain::set_progress_visible(bool visible) {
    ProgressBar1->setVisible(visible);
}

// --- opening ---------------------------------------------------------------------------

bool frmMain::open_database(const std::string& path) {
    const database::OpenResult result = database::open_database(db_, dw_, game_->options, path);
    showGameList();
    if (!result.opened) return false;
    // A book beside a CBF base takes the place of the default book.
    if (!db_.state.book_name.empty()) set_book_name(db_.state.book_name);
    saveSettings();
    return true;
}

void frmMain::mnuOpendb_Click() {
    if (db_.busy) return;
    const std::optional<QString> chosen =
        askDatabaseFile(this, QFile::decodeName(QByteArray::fromStdString(options_.open_dir)));
    if (chosen) {
        const std::string path = QFile::encodeName(*chosen).toStdString();
        options_.open_dir = std::filesystem::path(path).parent_path().string();
        const database::OpenResult result = database::open_database(db_, dw_, game_->options, path);
        showGameList();
        // The recent list takes the file opened (for an archive the file
        // unpacked from it, or the archive when it held none), even when
        // its files turned out to be missing.
        if (add_recent_file(recent_, result.recent_path)) showRecentFiles();
        if (auto error = recent_files("Save", recent_, paths_.recent_files_store)) {
            StatusBar1->setPanelText(10, QString::fromStdString(*error));
        }
        if (result.opened && !db_.state.book_name.empty()) set_book_name(db_.state.book_name);
    }
    StatusBar1->setPanelText(2, QString::number(db_.state.game_count) + QStringLiteral(" games"));
    // Closing the dialog saves the settings, after OK or Cancel.
    saveSettings();
}

void frmMain::mnuFileRecentFileItem_Click(int index) {
    if (db_.busy || index < 1 || index > kRecentFileCount) return;
    const std::string path = recent_.recent_file_names[static_cast<std::size_t>(index - 1)];
    if (path.empty()) return;
    if (add_recent_file(recent_, path)) showRecentFiles();
    if (auto error = recent_files("Save", recent_, paths_.recent_files_store)) {
        StatusBar1->setPanelText(10, QString::fromStdString(*error));
    }
    open_database(path);
}

void frmMain::mnuNewDataBase_Click() {
    database::new_database(db_, *this);
    showGameList();
}

// --- the game list ------------------------------------------------------------------------

void frmMain::showGameList() {
    ListView1->setVisible(db_.list_visible);
    const database::ScrollBarState& scroll = db_.scroll;
    {
        // The program sets the bar: no change handler runs.
        const QSignalBlocker quiet(VScroll1);
        VScroll1->setRange(0, clampToInt(scroll.maximum));
        VScroll1->setSingleStep(clampToInt(scroll.small_change));
        VScroll1->setPageStep(clampToInt(scroll.large_change));
        VScroll1->setValue(clampToInt(scroll.value));
    }
    VScroll1->setEnabled(scroll.enabled && !db_.busy);
    VScroll1->setVisible(scroll.visible);
    // Columns in the order and widths the list's layout gives: the column
    // of each position, from the first, is moved to its place.
    QHeaderView* header = ListView1->horizontalHeader();
    for (int column = 0; column < kGameListColumnCount; ++column) {
        const int width = db_.columns.width[static_cast<std::size_t>(column)];
        if (width > 0) header->resizeSection(column, std::max(1, toPixels(width)));
    }
    for (int place = 0; place < kGameListColumnCount; ++place) {
        for (int column = 0; column < kGameListColumnCount; ++column) {
            if (db_.columns.position[static_cast<std::size_t>(column)] != place) continue;
            const int from = header->visualIndex(column);
            if (from != place) header->moveSection(from, place);
            break;
        }
    }
}

void frmMain::ListView1_Click(int row, bool right_button) {
    // The right button's press is remembered for the move text and the board.
    nav_->state.right_button_down = right_button;
    const database::ClickResult result =
        database::game_list_click(db_, dw_, *game_, files_, row, right_button);
    if (result.action == database::ClickAction::show_popup) {
        mnuPopup2->popup(QCursor::pos());
        return;
    }
    if (result.action == database::ClickAction::loaded) {
        nav_->state.current_line_level = 0;
        gameToOptions();
    }
}

void frmMain::ListView1_KeyDown(int key_code) {
    if (database::game_list_key_down(db_, *this, game_->options, key_code)) showGameList();
}

void frmMain::VScroll1_Change(int value) {
    db_.scroll.value = value;
    database::vscroll_change(db_, *this, game_->options);
    showGameList();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (ListView1 != nullptr && watched == ListView1->viewport() &&
        event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const int row = ListView1->rowAt(static_cast<int>(press->position().y()));
        if (row >= 0) ListView1_Click(row, press->button() == Qt::RightButton);
    } else if (ListView1 != nullptr && watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int code = listKeyCode(static_cast<QKeyEvent*>(event)->key());
        if (code != 0) {
            ListView1_KeyDown(code);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace korvane::mainwindow
