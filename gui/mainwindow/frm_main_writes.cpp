// The main window's commands that write a database: "Save game", "Save
// database", "Merge databases" (File), "Export games", "Export clipboard"
// ("Export and search"), the three cleans (Technical), "Delete game" and
// "Delete all marked games" (the game list's pop-up menu). The work is the
// database library's; here the dialogs are shown and the list refreshed.
#include <QAction>
#include <QFile>
#include <filesystem>

#include "database/clean_database.h"
#include "database/export_games.h"
#include "database/merge_databases.h"
#include "database/save_game.h"
#include "frm_main.h"
#include "status_panels.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {

namespace {

QString toQString(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toPath(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

void frmMain::connectWriteCommands() {
    const auto wire = [this](QAction* item, void (frmMain::*handler)()) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, handler]() { (this->*handler)(); });
    };
    wire(mnuSavegame, &frmMain::mnuSavegame_Click);
    wire(mnuSavedb, &frmMain::mnuSavedb_Click);
    wire(mnuMerge, &frmMain::mnuMerge_Click);
    wire(mnuExportGames, &frmMain::mnuExportGames_Click);
    wire(mnuExportClipboard, &frmMain::mnuExportClipboard_Click);
    wire(mnuCleanComments, &frmMain::mnuCleanComments_Click);
    wire(mnuCleanVariants, &frmMain::mnuCleanVariants_Click);
    wire(mnuCleanAll, &frmMain::mnuCleanAll_Click);
    wire(mnuDelete1, &frmMain::mnuDelete1_Click);
    wire(mnuDeleteMarked, &frmMain::mnuDeleteMarked_Click);
}

std::string frmMain::exportFile() {
    // The export target starts as "export" in the private folder.
    if (options_.export_file.empty()) options_.export_file = (db_.private_folder / "export").string();
    return options_.export_file;
}

database::TargetDialog frmMain::targetDialog() {
    return [this](const database::TargetQuestion& question) {
        database::TargetReply reply = askWriteTarget(this, question, toQString(question.export_base));
        // The file chosen with "New file" stays the export target until the
        // program ends: the next question names it and Options shows it.
        if (reply.answer == database::TargetAnswer::new_file && !reply.new_base.empty())
            options_.export_file = reply.new_base;
        return reply;
    };
}

void frmMain::afterWrite() {
    showGameList();
    StatusBar1->setPanelText(2, QString::number(db_.state.game_count) + QStringLiteral(" games"));
}

void frmMain::mnuSavegame_Click() {
    if (db_.busy) return;
    database::SaveGameDialogs dialogs;
    dialogs.choose_new_file = [this]() -> std::optional<std::string> {
        const auto chosen = askNewDatabaseFile(this, toQString(options_.open_dir));
        // Closing the dialog saves the settings, after OK or Cancel.
        if (chosen) options_.open_dir = std::filesystem::path(toPath(*chosen)).parent_path().string();
        saveSettings();
        if (!chosen) return std::nullopt;
        return toPath(*chosen);
    };
    // editGameHeader answers whether the dialog was cancelled.
    dialogs.edit_header = [this] { return !editGameHeader(); };
    if (database::save_game(db_, dw_, game_->options, *game_, dialogs)) afterWrite();
}

void frmMain::mnuSavedb_Click() {
    if (db_.busy) return;
    const auto chosen = askSaveAsFile(this, toQString(options_.save_dir));
    if (!chosen) return;
    const std::string path = toPath(*chosen);
    options_.save_dir = std::filesystem::path(path).parent_path().string();
    const int messages_before = messages_shown_;
    const bool saved = database::save_database_as(db_, dw_, game_->options, path);
    afterWrite();
    // The settings keep the new folder after a save and after a choice that
    // does nothing (no type, another type); after a message they are not saved.
    if (saved || messages_shown_ == messages_before) saveSettings();
}

void frmMain::mnuMerge_Click() {
    if (db_.busy) return;
    const auto chosen = askMergeFile(this, toQString(options_.open_dir), db_.state.database_type == "pgn");
    if (!chosen) return;
    const std::string path = toPath(*chosen);
    options_.open_dir = std::filesystem::path(path).parent_path().string();
    database::merge_databases(db_, dw_, game_->options, path, exportFile(), targetDialog());
    afterWrite();
}

void frmMain::mnuExportGames_Click() {
    if (db_.busy) return;
    // The target is asked about first, then the rows; a range that ends
    // before it starts does nothing.
    const database::RangeDialog ask_range =
        [this](std::int64_t game_count) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        const auto range = askExportRange(this, game_count);
        if (!range || range->second < range->first) return std::nullopt;
        return range;
    };
    database::export_game_range(db_, dw_, game_->options, exportFile(), targetDialog(), ask_range);
    afterWrite();
}

void frmMain::mnuExportClipboard_Click() {
    if (db_.busy) return;
    database::export_marked_games(db_, dw_, game_->options, exportFile(), targetDialog());
    afterWrite();
}

void frmMain::mnuCleanComments_Click() {
    if (db_.busy) return;
    database::clean_database(db_, dw_, game_->options, true, false);
    afterWrite();
}

void frmMain::mnuCleanVariants_Click() {
    if (db_.busy) return;
    database::clean_database(db_, dw_, game_->options, false, true);
    afterWrite();
}

void frmMain::mnuCleanAll_Click() {
    if (db_.busy) return;
    database::clean_database(db_, dw_, game_->options, true, true);
    afterWrite();
}

void frmMain::mnuDelete1_Click() {
    if (db_.busy) return;
    database::delete_game(db_, dw_, game_->options, clicked_game_);
    afterWrite();
}

void frmMain::mnuDeleteMarked_Click() {
    if (db_.busy) return;
    database::delete_marked_games(db_, dw_, game_->options);
    afterWrite();
}

}  // namespace korvane::mainwindow
