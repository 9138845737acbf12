// The main window's side of the searches: "Search header" (menu and the
// toolbar key "SearchHeader") shows the criteria dialog and the file dialog,
// then runs the search of the search library.
#include <QAction>
#include <QFile>
#include <filesystem>

#include "frm_main.h"
#include "search/frm_search.h"
#include "search/header_search.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {

namespace {

QString toQString(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toPath(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

void frmMain::setupSearchCommands() {
    mnuSearchHeader->setEnabled(true);
    connect(mnuSearchHeader, &QAction::triggered, this, [this]() { mnuSearchHeader_Click(); });
}

void frmMain::mnuSearchHeader_Click() {
    if (db_.busy) return;
    // The criteria; "Both colors" is kept in the settings.
    search_criteria_.search_both_colours = options_.search_both_colours;
    if (search::showSearchDialog(this, search_criteria_, chess_font_family_)) return;
    options_.search_both_colours = search_criteria_.search_both_colours;
    const QStringList filters{QStringLiteral("Chess Base (*.cbf *.CBF)"), QStringLiteral("PGN (*.pgn *.PGN)"),
                              QStringLiteral("ZIP (*.zip *.ZIP)")};
    const int filter_index = db_.state.database_type == "pgn" ? 2 : 1;
    // The open database as the first name, with its folder (the dialog opens
    // in open_dir, against which a relative name would not hold).
    std::string first_name = db_.state.database_name;
    if (!first_name.empty()) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(first_name, error);
        if (!error) first_name = absolute.string();
    }
    const auto chosen = askSearchFile(this, QString::fromLatin1(search::search_dialog_title),
                                      toQString(options_.open_dir), filters, filter_index,
                                      toQString(first_name));
    if (!chosen) return;
    const std::string path = toPath(*chosen);
    options_.open_dir = std::filesystem::path(path).parent_path().string();
    search::run_header_search(db_, dw_, game_->options, path, exportFile(), targetDialog(), search_criteria_,
                              options_.spelling_tolerant);
    afterWrite();
}

}  // namespace korvane::mainwindow
