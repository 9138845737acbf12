// The main window's side of the tournament cross table: the two menu items
// and the grid window in cross-table mode. The table itself is built by the
// statistics library.
#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QTableWidgetItem>

#include "chess/game_state.h"
#include "chess_text.h"
#include "database/list_check.h"
#include "flex_grid.h"
#include "frm_main.h"
#include "statistics/cross_table_build.h"
#include "statistics/frm_cross_table.h"
#include "twips.h"

namespace korvane::mainwindow {

namespace {

// Window height taken by the caption bars and the frame below the grid, and
// the frame beside it, in twips.
constexpr int grid_height_margin = 1200;
constexpr int window_width_margin = 100;
// Pixels beside a cell's text.
constexpr int text_padding = 10;

}  // namespace

void frmMain::setupCrossTableCommands()
{
    for (auto [action, handler] : {std::pair{mnuCrossTable, &frmMain::mnuCrossTable_Click},
                                   std::pair{mnuShowCrossTable, &frmMain::mnuShowCrossTable_Click}}) {
        if (action == nullptr) continue;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
}

void frmMain::mnuCrossTable_Click()
{
    if (db_.busy) return;
    make_cross_table(db_.state.database_name, clicked_game_);
}

void frmMain::mnuShowCrossTable_Click() { make_cross_table(db_.state.database_name, game_->current_game); }

bool frmMain::make_cross_table(const std::string& base, std::int64_t game)
{
    if (db_.busy) return false;
    // The table walks the list's rows around the game: a list whose base
    // changed on disk since it was loaded is loaded again instead.
    std::optional<database::CheckedList> list;
    if (db_.state.database_type == database::type_cbf) {
        list = database::check_list(db_, dw_, game_->options);
        if (!list) {
            afterWrite();
            return false;
        }
    }
    statistics::CrossTableRequest request;
    request.base = base;
    request.game = game;
    request.spelling_tolerant = options_.spelling_tolerant;
    bool changed = false;  // the index the table read is not the one listed
    if (list) request.still_listed = list->confirmation(changed);
    // A table shown earlier closes whatever happens next.
    const auto unload = [this] {
        if (frmCrossTable1 == nullptr) return;
        frmCrossTable1->hide();
        frmCrossTable1->deleteLater();
        frmCrossTable1 = nullptr;
    };
    std::optional<statistics::CrossTable> table;
    {
        database::LongOperation operation(db_);
        table = statistics::make_cross_table(request, db_.state, *this, unload);
    }
    if (changed) {
        database::reload_changed_list(db_, dw_, game_->options);
        afterWrite();
        return false;
    }
    if (!table) return false;

    const statistics::CrossTableView view = statistics::cross_table_view(*table);
    statistics::frmCrossTable& window = crossTableWindow();
    window.tree_grid_mode = false;
    window.cross_table = statistics::cross_table_state(*table, db_.state.database_name);
    window.setGrid(view.grid);
    for (const auto& [row, col] : view.centred_cells) {
        if (QTableWidgetItem* item = window.MSFlexGrid1->item(row, col)) {
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // The layout: the grid as wide as its columns, the window around it, the
    // caption bars above it as wide as the grid.
    const int dpi = window.logicalDpiX();
    // A column of width 0 (the Elo column when nobody has an Elo) is hidden.
    for (int c = 0; c < view.grid.cols; ++c) {
        window.MSFlexGrid1->setColumnHidden(c, view.grid.col_width[static_cast<std::size_t>(c)] == 0);
    }
    // Rank, name and Elo columns shown at all are widened to their texts
    // where this screen's font needs more than their width in twips.
    int widened = 0;
    for (int c = 0; c < 3 && c < view.grid.cols; ++c) {
        if (view.grid.col_width[static_cast<std::size_t>(c)] == 0) continue;
        widened += window.MSFlexGrid1->widenColumnToText(c, text_padding);
    }
    // Shown before it is sized, so that the frame the screen adds is known.
    window.show();
    int grid_width = platform::twipsToPixels(view.grid_width_twips, dpi) + widened;
    const int bar_height = window.Command1->sizeHint().height();
    const int margin = platform::twipsToPixels(window_width_margin, dpi);
    if (const QScreen* screen = window.screen()) {
        // A table wider than the screen is shown as wide as the screen and
        // scrolls sideways: its last rounds and totals stay within reach.
        const QRect area = screen->availableGeometry();
        const int frame = window.frameGeometry().width() - window.width();
        grid_width = std::max(1, std::min(grid_width, area.width() - frame - margin));
        window.resize(grid_width + margin, window.height());
        // A wide table moves left as far as it needs to stay on the screen.
        const int x = std::max(area.left(), std::min(window.x(), area.right() + 1 - window.frameGeometry().width()));
        if (x != window.x()) window.move(x, window.y());
    } else {
        window.resize(grid_width + margin, window.height());
    }
    const int grid_height = std::max(0, window.height() - platform::twipsToPixels(grid_height_margin, window.logicalDpiY()));
    window.MSFlexGrid1->setGeometry(0, 2 * bar_height, grid_width, grid_height);
    window.Command1->setGeometry(0, 0, grid_width, bar_height);
    window.Command2->setGeometry(0, bar_height, grid_width, bar_height);
    window.Command1->setText(platform::windows1252ToQString(view.command1));
    window.Command2->setText(QString::fromStdString(view.command2));
    window.setWindowTitle(QStringLiteral("Tournament table"));
    window.Command1->setVisible(true);
    window.Command2->setVisible(true);
    set_status_panel(chess::message_panel, "");
    return true;
}

}  // namespace korvane::mainwindow
