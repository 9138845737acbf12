// The main window's side of database management: opening a database (the
// command line, the open dialog, the recent-file items), "New database",
// the game list's presses and keys, its scroll bar, and the progress bar of
// long operations. The work itself is the database library's.
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <limits>

#include "chess_text.h"
#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "engineplay/engine_play.h"
#include "gamefiles/game_loader.h"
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

void frmMain::showShownGameEco() {
    set_status_panel(gamefiles::eco_panel, game_->header.hdr_eco + game_->header.hdr_eco_sub);
}

bool frmMain::open_database(const std::string& path) {
    const database::OpenResult result = database::open_database(db_, dw_, game_->options, path);
    showGameList();
    if (!result.opened) return false;
    showShownGameEco();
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
        if (result.opened) showShownGameEco();
        // Only a database that opened enters the recent list (an archive
        // under its own path, so that its entry opens the same games again).
        if (result.opened) {
            if (add_recent_file(recent_, result.recent_path)) showRecentFiles();
            if (auto error = recent_files("Save", recent_, paths_.recent_files_store)) {
                StatusBar1->setPanelText(10, QString::fromStdString(*error));
            }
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
    // of each position, from the first, is moved to its place. Widths fitted
    // to the pages shown stay while the database and the layout's width of
    // the column stay: a sort or a new page never narrows a column under
    // the pointer, so a second click on a header hits the same column.
    QHeaderView* header = ListView1->horizontalHeader();
    if (fitted_columns_for_ != db_.state.database_name) {
        fitted_columns_for_ = db_.state.database_name;
        fitted_column_twips_.fill(0);
    }
    for (int column = 0; column < kGameListColumnCount; ++column) {
        const auto c = static_cast<std::size_t>(column);
        const int width = db_.columns.width[c];
        if (width <= 0 || width == fitted_column_twips_[c]) continue;
        fitted_column_twips_[c] = width;
        header->resizeSection(column, std::max(1, toPixels(width)));
    }
    for (int place = 0; place < kGameListColumnCount; ++place) {
        for (int column = 0; column < kGameListColumnCount; ++column) {
            if (db_.columns.position[static_cast<std::size_t>(column)] != place) continue;
            const int from = header->visualIndex(column);
            if (from != place) header->moveSection(from, place);
            break;
        }
    }
    fitListColumns();
}

void frmMain::fitListColumns() {
    QHeaderView* header = ListView1->horizontalHeader();
    const QFontMetrics header_metrics(header->font());
    const QFontMetrics row_metrics(ListView1->font());
    const int header_margin = 2 * ListView1->style()->pixelMetric(QStyle::PM_HeaderMargin) + 6;
    // The widest number of the list: as many digits as the largest game number.
    int number_digits = 1;
    for (std::int64_t count = db_.state.game_count; count >= 10; count /= 10) ++number_digits;
    // The width a cell's text, check box and margins take, as the view draws it.
    const QAbstractItemDelegate* delegate = ListView1->itemDelegate();
    QStyleOptionViewItem option;
    option.initFrom(ListView1);
    option.font = ListView1->font();
    option.fontMetrics = row_metrics;
    // Widths measured in another font, style or resolution are measured
    // again; a record grown large is started afresh.
    ListCellWidths& known = list_cell_widths_;
    if (known.font != option.font || known.style != ListView1->style() || known.delegate != delegate ||
        known.dpi != ListView1->logicalDpiX() || known.count > 50000) {
        for (QHash<QString, int>& widths : known.widths) widths.clear();
        known.font = option.font;
        known.style = ListView1->style();
        known.delegate = delegate;
        known.dpi = ListView1->logicalDpiX();
        known.count = 0;
    }
    const auto cell_width = [&](const QModelIndex& index) {
        const QVariant check = index.data(Qt::CheckStateRole);
        const int state = check.isValid() ? std::clamp(check.toInt(), 0, 2) : 3;
        QHash<QString, int>& widths = known.widths[static_cast<std::size_t>(index.column() * 4 + state)];
        const QString text = index.data().toString();
        const auto found = widths.constFind(text);
        if (found != widths.cend()) return *found;
        ++known.count;
        return *widths.insert(text, delegate->sizeHint(option, index).width());
    };
    for (int column = 0; column < kGameListColumnCount; ++column) {
        const QString caption = list_model->headerData(column, Qt::Horizontal).toString();
        int width = std::max(header->sectionSize(column),
                             header_metrics.horizontalAdvance(caption) + header_margin);
        if (list_model->rowCount() > 0) {
            int content = 0;
            for (int row = 0; row < list_model->rowCount(); ++row) {
                content = std::max(content, cell_width(list_model->index(row, column)));
            }
            if (ListView1->showGrid()) content += 1;
            if (column == database::col_number) {
                int shown_digits = 0;
                for (int row = 0; row < list_model->rowCount(); ++row) {
                    shown_digits = std::max(
                        shown_digits,
                        static_cast<int>(
                            list_model->index(row, column).data().toString().size()));
                }
                if (number_digits > shown_digits) {
                    content += row_metrics.horizontalAdvance(
                        QString(number_digits - shown_digits, QLatin1Char('8')));
                }
            }
            width = std::max(width, content);
        }
        if (width != header->sectionSize(column)) header->resizeSection(column, width);
    }
}

bool frmMain::onListCheckBox(QPoint point) const {
    const QModelIndex index = ListView1->indexAt(point);
    if (!index.isValid() || !(index.flags() & Qt::ItemIsUserCheckable)) return false;
    // The box where the view draws it for this cell.
    QStyleOptionViewItem option;
    option.initFrom(ListView1);
    option.rect = ListView1->visualRect(index);
    option.font = ListView1->font();
    option.fontMetrics = QFontMetrics(ListView1->font());
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.checkState = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    option.showDecorationSelected = true;
    const QRect box = ListView1->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, ListView1);
    return box.contains(point);
}

bool frmMain::ListView1_Click(int row, bool right_button) {
    // The right button's press is remembered for the move text and the board.
    nav_->state.right_button_down = right_button;
    const database::ClickResult result =
        database::game_list_click(db_, dw_, *game_, files_, row, right_button);
    if (result.list_reloaded) afterWrite();
    if (result.action == database::ClickAction::show_popup) {
        clicked_game_ = result.clicked_game;
        mnuPopup2->popup(QCursor::pos());
        return result.list_reloaded;
    }
    if (result.action == database::ClickAction::loaded) {
        nav_->state.current_line_level = 0;
        gameToOptions();
        if (engine_ != nullptr) engine_->another_game_shown();
    } else if (result.action == database::ClickAction::not_loaded) {
        // The game shown stays; its ECO code takes the panel back from the
        // game numbers that converting the clicked PGN game showed there.
        showShownGameEco();
        return true;
    }
    return result.list_reloaded;
}

void frmMain::ListView1_KeyDown(int key_code) {
    if (database::game_list_key_down(db_, *this, game_->options, key_code)) showGameList();
    // A key in the list ends what a right press there began.
    nav_->state.right_button_down = false;
}

void frmMain::VScroll1_Change(int value) {
    db_.scroll.value = value;
    database::vscroll_change(db_, *this, game_->options);
    showGameList();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && built_) {
        const QScopedValueRollback<bool> resizing(delivering_resize_, true);
        if (watched == centralWidget()) {
            arrange_main_window();
        } else if (watched == ListView1->viewport() && !arranging_) {
            syncListPageRows();
        }
    }
    if (ListView1 != nullptr && watched == ListView1->viewport() &&
        event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        const int row = ListView1->rowAt(at.y());
        // A left press on a row's check box only ticks or clears it (the
        // view does that on release): it loads nothing.
        const bool on_box = press->button() == Qt::LeftButton && onListCheckBox(at);
        // A press that loaded the list again, or whose game could not be
        // loaded, goes no further: the row under the pointer is not the game
        // shown, and the row of the game shown keeps its selection.
        if (row >= 0 && !on_box && ListView1_Click(row, press->button() == Qt::RightButton))
            return true;
    } else if (Text4 != nullptr && watched == Text4->viewport() &&
               event->type() == QEvent::MouseButtonPress) {
        Text4_MouseDown(static_cast<QMouseEvent*>(event)->button());
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
    } else if (ListView1 != nullptr && watched == ListView1->viewport() &&
               event->type() == QEvent::Wheel) {
        // The wheel over the list moves the list's one scroll bar.
        if (VScroll1->isVisible() && VScroll1->isEnabled())
            QCoreApplication::sendEvent(VScroll1, event);
        return true;
    } else if (ListView1 != nullptr && watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return on a row does what a click on it does.
            const int row = ListView1->currentIndex().row();
            ListView1_KeyDown(0);
            if (row >= 0) ListView1_Click(row, false);
            return true;
        }
        const int code = listKeyCode(key);
        ListView1_KeyDown(code);
        if (code != 0) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace korvane::mainwindow
