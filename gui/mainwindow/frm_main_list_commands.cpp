// The main window's side of the game list's sorting, marks and moves: the
// column-header clicks, the pop-up menu's move, mark and sort commands, and
// the Technical menu's "Mark doubles" and "Mark blitz, rapid, blindfold
// etc." with their dialog. The work itself is the database library's.
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <vector>

#include "database/doubles.h"
#include "database/list_marks.h"
#include "database/list_sorting.h"
#include "database/game_kind_marks.h"
#include "frm_doubles.h"
#include "frm_main.h"
#include "input_box.h"

namespace korvane::mainwindow {

// Each wired item is enabled, because buildMenus creates these items disabled, and then it is
// bound to its member function through a member pointer.
void frmMain::wireListCommands() {
    const auto wire = [this](QAction* action, void (frmMain::*handler)()) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, handler]() { (this->*handler)(); });
    };
    wire(mnuMoveToGame, &frmMain::mnuMoveToGame_Click);
    wire(mnuMoveToClipboard, &frmMain::mnuMoveToClipboard_Click);
    wire(mnuMoveToNextSource, &frmMain::mnuMoveToNextSource_Click);
    wire(mnuMoveToNextOpening, &frmMain::mnuMoveToNextOpening_Click);
    wire(mnuMark, &frmMain::mnuMark_Click);
    wire(mnuUnmark, &frmMain::mnuUnmark_Click);
    wire(mnuUnmarkAll, &frmMain::mnuUnmarkAll_Click);
    wire(mnuInvert, &frmMain::mnuInvert_Click);
    wire(mnuSortClipboard, &frmMain::mnuSortClipboard_Click);
    wire(mnuMarkDoubles, &frmMain::mnuMarkDoubles_Click);
    wire(mnuMarkblitz, &frmMain::mnuMarkblitz_Click);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setSectionsClickable(true);
    // Header sections count from 0, but ListView1_ColumnClick takes columns counted from 1.
    // Section 0 arrives as column 1.
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int logical) { ListView1_ColumnClick(logical + 1); });
}

void frmMain::ListView1_ColumnClick(int column) {
    // The clicked header stays under the pointer: when the sorted page
    // widens columns left of it, the list scrolls by as much; when it cannot
    // scroll that far, those columns keep their widths (they widen with the
    // next page).
    QHeaderView* header = ListView1->horizontalHeader();
    QScrollBar* bar = ListView1->horizontalScrollBar();
    const int logical = column - 1;
    // Saves the clicked section's position in the viewport and the scroll value before sorting. A
    // column outside the header counts as position 0.
    const int place = logical >= 0 && logical < header->count() ? header->sectionViewportPosition(logical) : 0;
    const int scrolled = bar->value();
    std::vector<int> widths;
    // Every section's width is saved before the list is refilled, so that widths changed by the
    // new page can be put back.
    for (int section = 0; section < header->count(); ++section) widths.push_back(header->sectionSize(section));
    // When the click has no effect the list is not redrawn and nothing is adjusted.
    if (database::list_column_click(db_, dw_, game_->options, column) == database::ColumnClickEffect::none) return;
    showGameList();
    if (logical < 0 || logical >= header->count() || header->sectionViewportPosition(logical) == place) return;
    // The list scrolls by as far as the section moved. A header that was at 300 and lands at 360
    // makes the list scroll 60 further right.
    bar->setValue(bar->value() + header->sectionViewportPosition(logical) - place);
    if (header->sectionViewportPosition(logical) == place) return;
    // The scroll bar could not go far enough, so the scroll is undone. Only the sections to the
    // left of the clicked one in visual order get their old widths back, which brings the clicked
    // header back under the pointer.
    bar->setValue(scrolled);
    for (int section = 0; section < header->count(); ++section) {
        if (header->visualIndex(section) < header->visualIndex(logical))
            header->resizeSection(section, widths[static_cast<std::size_t>(section)]);
    }
}

void frmMain::mnuMoveToGame_Click() {
    // Nothing happens while the database is busy, or when move_to_game_asks says no prompt is
    // needed. The prompt is prefilled with the current game number.
    if (db_.busy || !database::move_to_game_asks(db_.state)) return;
    const std::optional<QString> answer =
        askInputBox(this, QString::fromLatin1(database::move_to_game_prompt),
                    QString::fromLatin1(database::move_to_game_title),
                    QString::number(db_.state.current_game));
    // On Cancel, text stays nullopt and is passed on as it is; move_to_game decides what an empty
    // answer means, and the list is redrawn either way.
    std::optional<std::string> text;
    if (answer) text = answer->toStdString();
    database::move_to_game(db_, *this, game_->options, text);
    showGameList();
}

void frmMain::mnuMoveToClipboard_Click() {
    // The search starts from clicked_game_, and the list is always redrawn afterwards.
    database::move_to_next_marked(db_, *this, game_->options, clicked_game_);
    showGameList();
}

void frmMain::mnuMoveToNextSource_Click() {
    database::find_next_game_change(db_, dw_, game_->options, db_.state.list_base, clicked_game_,
                                    database::NextChangeKind::source);
    showGameList();
}

void frmMain::mnuMoveToNextOpening_Click() {
    database::find_next_game_change(db_, dw_, game_->options, db_.state.list_base, clicked_game_,
                                    database::NextChangeKind::opening);
    showGameList();
}

void frmMain::mnuMark_Click() {
    // Marking a single game does not redraw the list here, unlike the commands that mark or unmark
    // many games.
    database::mark_game(db_, clicked_game_, true);
}

void frmMain::mnuUnmark_Click() {
    database::mark_game(db_, clicked_game_, false);
}

void frmMain::mnuUnmarkAll_Click() {
    database::unmark_all_games(db_, *this, game_->options);
    showGameList();
}

void frmMain::mnuInvert_Click() {
    database::invert_marks(db_, *this, game_->options);
    showGameList();
}

void frmMain::mnuSortClipboard_Click() {
    database::sort_games_by_clipboard(db_, dw_, game_->options);
    showGameList();
}

namespace {

// Fills the dialog from the stored options and from the seven special-kind flags, so the dialog
// opens with the last values.
DoublesFields doublesFields(const Options& options, const std::array<bool, 7>& special) {
    DoublesFields fields;
    fields.start_game = options.doubles_start_game;
    fields.window = options.doubles_window;
    fields.ignore_year = options.doubles_ignore_year;
    fields.mark_both = options.doubles_mark_both;
    fields.mark_special = special;
    return fields;
}

// Stores what the dialog's OK stored (or the fields as they were).
void storeDoublesFields(const DoublesFields& fields, Options& options,
                        std::array<bool, 7>& special) {
    // The dialog's numbers are narrowed to std::int32_t without a range check.
    options.doubles_start_game = static_cast<std::int32_t>(fields.start_game);
    options.doubles_window = static_cast<std::int32_t>(fields.window);
    options.doubles_ignore_year = fields.ignore_year;
    options.doubles_mark_both = fields.mark_both;
    special = fields.mark_special;
}

}  // namespace

void frmMain::mnuMarkDoubles_Click() {
    // Both mark commands refuse to start while the database is busy, and they ask for a CBF base
    // first.
    if (db_.busy) return;
    if (!database::cbf_base_loaded(db_.state)) {
        message_box(database::load_cbf_first_message);
        return;
    }
    DoublesFields fields = doublesFields(options_, doubles_mark_special_);
    // A true result from showDoubles ends the command here, and neither the options nor the marks
    // change.
    if (showDoubles(this, fields, db_.state.game_count, false)) return;
    storeDoublesFields(fields, options_, doubles_mark_special_);
    // The criteria are built from the options just stored, so what is confirmed in the dialog is
    // also what is kept for next time.
    database::DoublesCriteria criteria;
    criteria.start_game = options_.doubles_start_game;
    criteria.window = options_.doubles_window;
    criteria.ignore_year = options_.doubles_ignore_year;
    criteria.mark_both = options_.doubles_mark_both;
    database::mark_doubles(db_, dw_, game_->options, criteria);
    showGameList();
}

void frmMain::mnuMarkblitz_Click() {
    if (db_.busy) return;
    if (!database::cbf_base_loaded(db_.state)) {
        message_box(database::load_cbf_first_message);
        return;
    }
    DoublesFields fields = doublesFields(options_, doubles_mark_special_);
    // It is the same dialog, opened with its last argument true. Only the seven special flags go
    // on to mark_special_games.
    if (showDoubles(this, fields, db_.state.game_count, true)) return;
    storeDoublesFields(fields, options_, doubles_mark_special_);
    database::mark_special_games(db_, dw_, game_->options, doubles_mark_special_);
    showGameList();
}

}  // namespace korvane::mainwindow
