// The main window's side of the commands that replay the games of chosen
// files: "Search position from CBF files" and "Search pawn structure"
// ("Export and search") look for the board's position or pawn structure
// near its ply; "Classify all games from CBF file" (Book) writes every game
// with the loaded book's ECO code. The work is the search library's; here
// the file dialog and the ECO question are shown and the list refreshed.
#include <QAction>
#include <QFile>
#include <filesystem>

#include "frm_main.h"
#include "status_panels.h"
#include "openings/book_file.h"
#include "search/position_commands.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {

namespace {

QString toQString(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toPath(const QString& text) { return QFile::encodeName(text).toStdString(); }

const QStringList& cbf_and_zip_filters() {
    static const QStringList filters{QStringLiteral("Chess Base (*.cbf *.CBF)"), QStringLiteral("ZIP (*.zip *.ZIP)")};
    return filters;
}

}  // namespace

void frmMain::setupPositionSearchCommands() {
    const auto wire = [this](QAction* item, void (frmMain::*handler)()) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, handler]() { (this->*handler)(); });
    };
    wire(mnuSearchPosition, &frmMain::mnuSearchPosition_Click);
    wire(mnuSearchPawn, &frmMain::mnuSearchPawn_Click);
    wire(mnuClassifyAll, &frmMain::mnuClassifyAll_Click);
}

void frmMain::runPositionSearch(search::PositionSearchKind kind) {
    if (db_.busy) return;
    // No file is named at first: the dialog lists every file of the filter
    // (a name such as "*.*" in the name box would be no file to search).
    const auto chosen = askSearchFile(this, QString::fromLatin1(search::search_dialog_title),
                                      toQString(options_.open_dir), cbf_and_zip_filters(), 1, QString());
    if (!chosen) return;
    const std::string path = toPath(*chosen);
    options_.open_dir = std::filesystem::path(path).parent_path().string();
    const search::SearchOutcome outcome =
        search::run_position_search(db_, dw_, game_->options, *game_, kind, options_.position_search_mode, path,
                                    exportFile(), targetDialog());
    afterWrite();
    // Panel 10 keeps the number of games found.
    if (outcome.matches > 0) StatusBar1->setPanelText(10, QString::number(outcome.matches));
}

void frmMain::mnuSearchPosition_Click() { runPositionSearch(search::PositionSearchKind::position); }

void frmMain::mnuSearchPawn_Click() { runPositionSearch(search::PositionSearchKind::pawn_structure); }

void frmMain::mnuClassifyAll_Click() {
    if (db_.busy) return;
    const std::string book_name = db_.state.book_name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(openings::book_path(book_name), error)) {
        message_box(openings::missing_book_message(book_name), chess::MessageIcon::critical);
        return;
    }
    const auto chosen = askSearchFile(this, QString::fromLatin1(search::classify_dialog_title),
                                      toQString(options_.open_dir), cbf_and_zip_filters(), 1,
                                      toQString(db_.state.database_name));
    if (!chosen) return;
    const std::string path = toPath(*chosen);
    options_.open_dir = std::filesystem::path(path).parent_path().string();
    const search::EcoQuestion question = [this]() {
        const EcoAnswer answer = askEcoQuestion(this);
        if (answer.cancelled) return search::EcoAnswer::cancelled;
        if (answer.overwrite_always) return search::EcoAnswer::always_overwrite;
        if (answer.overwrite_never) return search::EcoAnswer::never_overwrite;
        return search::EcoAnswer::overwrite;
    };
    search::run_classify_files(db_, dw_, game_->options, book_name, path, exportFile(), targetDialog(), question);
    afterWrite();
}

}  // namespace korvane::mainwindow
