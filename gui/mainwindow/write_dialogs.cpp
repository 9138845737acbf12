/*
 * Shows the modal dialogs the writing commands use: the question about an existing target, the
 * export range, and file choosers for new exports, new databases, save-as, merging, searches and
 * general names. Most ask functions first call the matching presenter from the shared set that
 * setWriteDialogPresenters replaces. Only when that presenter is empty do they build the Qt
 * dialog, run it with exec and return what it recorded. frmMessage answers two questions: a target
 * question, whose TargetReply goes into reply, and the ECO question, whose EcoAnswer goes into
 * eco. eco_question_mode decides which one each button fills.
 */
#include "write_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "database/merge_databases.h"
#include "database/open_database.h"
#include "database/save_game.h"
#include "file_dialog.h"
#include "gamefiles/leading_number.h"
#include "help_window.h"
#include "message_box.h"

namespace korvane::mainwindow {

namespace {

// Takes the question text byte by byte as Latin-1 and turns each CR LF pair into one line break
// for the label; a lone CR or LF stays as it is.
QString crlfToLineBreaks(const std::string& text) {
    QString shown = QString::fromLatin1(text.c_str());
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Created empty on first use and shared by every call. An empty presenter means the real dialog is
// shown.
WriteDialogPresenters& installed() {
    static WriteDialogPresenters presenters;
    return presenters;
}

// A modal file dialog; the name filters list both cases because file names
// on Linux keep their case. A save dialog (AcceptSave) leaves an existing
// target to the command, which asks or refuses itself; help_topic, when not
// 0, adds a Help button.
std::optional<QString> execFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                      const QStringList& filters, QFileDialog::AcceptMode mode,
                                      const QString& label = {}, const QString& suffix = {},
                                      const QString& first_name = {}, int help_topic = 0,
                                      bool confirm_overwrite = true,
                                      QFileDialog::FileMode file_mode = QFileDialog::AnyFile) {
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(file_mode);
    dialog.setNameFilters(filters);
    // Open dialogs never ask about overwriting. Save dialogs ask only while confirm_overwrite
    // stays true, which askNewExportFile leaves at its default.
    if (mode == QFileDialog::AcceptOpen || !confirm_overwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!label.isEmpty()) dialog.setLabelText(QFileDialog::FileName, label);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    platform::prepare_file_dialog(dialog, folder);
    if (help_topic != 0) platform::add_help_button(dialog, help_topic);
    if (!first_name.isEmpty()) dialog.selectFile(first_name);
    // Cancelling, or accepting with nothing selected, gives nullopt; otherwise the first selected
    // path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

// The dialog of the searches: a name with a wildcard ("*.cbf", "*.*")
// typed into the name box is a filter, as on the file-type list: the dialog
// then lists the folder's files that match it and stays open. Such a name
// is never taken as a file to search.
class SearchFileDialog final : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    void accept() override {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // "fileNameEdit" is the name box of Qt's own non-native dialog. When it is not found, the
        // text is empty and the dialog accepts normally.
        const QString typed = name != nullptr ? name->text().trimmed() : QString();
        if (!typed.contains(QLatin1Char('*')) && !typed.contains(QLatin1Char('?'))) {
            QFileDialog::accept();
            return;
        }
        const QFileInfo pattern(typed);
        if (typed.contains(QLatin1Char('/'))) setDirectory(pattern.path());
        setNameFilter(pattern.fileName());
        name->clear();
    }
};

}  // namespace

frmMessage::frmMessage(const database::TargetQuestion& question, const QString& export_file, QWidget* parent)
    : QDialog(parent), export_file_(export_file) {
    build(crlfToLineBreaks(question.text));
    // When the question does not allow overwriting, the Overwrite button is disabled, leaving
    // Append and New file.
    cmdOverwrite->setEnabled(question.overwrite_allowed);
    reply.new_base.clear();
}

frmMessage::frmMessage(QWidget* parent) : QDialog(parent), eco_question_mode(true) {
    build(crlfToLineBreaks(kEcoQuestion));
    // The ECO question reuses the same layout; only two buttons are relabelled, and Help does
    // nothing in this mode.
    cmdAppend->setText(QStringLiteral("Always overwrite"));
    cmdNewfile->setText(QStringLiteral("Never overwrite"));
}

void frmMessage::build(const QString& text) {
    setWindowTitle(QString::fromLatin1(kTargetDialogCaption));
    setModal(true);
    Label1 = new QLabel(text, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Plain text, so the question is never read as rich-text markup.
    Label1->setTextFormat(Qt::PlainText);
    cmdOverwrite = new QPushButton(QStringLiteral("Overwrite"), this);
    cmdOverwrite->setObjectName(QStringLiteral("cmdOverwrite"));
    cmdAppend = new QPushButton(QStringLiteral("Append"), this);
    cmdAppend->setObjectName(QStringLiteral("cmdAppend"));
    cmdNewfile = new QPushButton(QStringLiteral("New file"), this);
    cmdNewfile->setObjectName(QStringLiteral("cmdNewfile"));
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {cmdOverwrite, cmdAppend, cmdNewfile, cmdHelp}) {
        // Auto-default is off on every button, so none becomes the default button when it takes
        // focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    connect(cmdOverwrite, &QPushButton::clicked, this, [this] { cmdOverwrite_Click(); });
    connect(cmdAppend, &QPushButton::clicked, this, [this] { cmdAppend_Click(); });
    connect(cmdNewfile, &QPushButton::clicked, this, [this] { cmdNewfile_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
}

void frmMessage::cmdOverwrite_Click() {
    // In ECO mode each button stores its own fixed EcoAnswer and closes the dialog.
    if (eco_question_mode) {
        eco = EcoAnswer{false, true, false, false};
    } else {
        // Nothing is deleted here: the command replaces the target once its new files are complete.
        reply = database::TargetReply{database::TargetAnswer::overwrite, {}};
    }
    accept();
}

void frmMessage::cmdAppend_Click() {
    if (eco_question_mode) {
        eco = EcoAnswer{false, true, true, false};
    } else {
        reply = database::TargetReply{database::TargetAnswer::append, {}};
    }
    accept();
}

void frmMessage::cmdNewfile_Click() {
    // In ECO mode this button is "Never overwrite" and closes at once; otherwise it first asks for
    // a file name.
    if (eco_question_mode) {
        eco = EcoAnswer{false, false, false, true};
        accept();
        return;
    }
    const auto chosen = askNewExportFile(this, export_file_);
    if (!chosen || chosen->isEmpty()) return;  // the question stays
    // encodeName turns the chosen name into local 8-bit bytes before it is split as a database
    // path.
    std::string path = QFile::encodeName(*chosen).toStdString();
    const database::DatabasePath split = database::split_database_path(path, database::type_cbf);
    // When split_database_path reports an extension, its base is stored; otherwise the path is
    // stored as chosen.
    reply = database::TargetReply{database::TargetAnswer::new_file, split.had_extension ? split.base : path};
    accept();
}

void frmMessage::cmdHelp_Click() {
    if (!eco_question_mode) platform::show_help_topic(kExportHelpTopic);
}

// For example, from "50" to "60" with game_count 40 gives a second line of "The list holds games 1
// to 40.".
QString exportRangeEmptyText(const QString& from, const QString& to, std::int64_t game_count) {
    return QStringLiteral("No games to export from \"%1\" to \"%2\".\nThe list holds games 1 to %3.")
        .arg(from, to)
        .arg(game_count);
}

frmExport::frmExport(std::int64_t game_count, QWidget* parent) : QDialog(parent), game_count_(game_count) {
    setWindowTitle(QString::fromLatin1(kExportCaption));
    setModal(true);
    auto* label = new QLabel(QStringLiteral("Export games"), this);
    // The boxes start at 1 and game_count, so OK alone exports the whole list. OK is the default
    // button, so Enter presses it.
    txtMoves[0] = new QLineEdit(QStringLiteral("1"), this);
    txtMoves[0]->setObjectName(QStringLiteral("txtMoves0"));
    txtMoves[1] = new QLineEdit(QString::number(game_count), this);
    txtMoves[1]->setObjectName(QStringLiteral("txtMoves1"));
    auto* from = new QLabel(QStringLiteral("from"), this);
    auto* to = new QLabel(QStringLiteral("to"), this);
    auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
    auto* cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdOK->setDefault(true);
    auto* rows = new QHBoxLayout;
    rows->addWidget(from);
    rows->addWidget(txtMoves[0]);
    rows->addWidget(to);
    rows->addWidget(txtMoves[1]);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {cmdOK, cmdCancel, cmdHelp}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(rows);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
}

void frmExport::cmdOK_Click() {
    // The number each text begins with, rounded to a whole number (halves
    // to the even one), as the other dialogs read their numbers.
    const auto value = [](const QLineEdit* box) {
        return static_cast<std::int64_t>(std::llrint(gamefiles::leading_number(box->text().toStdString())));
    };
    const std::int64_t from = value(txtMoves[0]);
    const std::int64_t to = value(txtMoves[1]);
    // 0 (or less) from means the first row; 0 to, or one beyond the list, the last.
    const std::int64_t first = std::max<std::int64_t>(from, 1);
    const std::int64_t last = to <= 0 || to > game_count_ ? game_count_ : to;
    // Examples with game_count 40: "0" to "99" exports 1 to 40, and "10" to "20" exports 10 to 20.
    // "50" to "60" fails because 50 > 40, and "30" to "5" fails because 5 < 30.
    if (last < first || first > game_count_) {
        // Nothing would be written: the dialog stays for another range.
        platform::message_box(this, exportRangeEmptyText(txtMoves[0]->text(), txtMoves[1]->text(), game_count_),
                              platform::MessageIcon::Exclamation);
        return;
    }
    // Only a valid range is stored; askExportRange reads these fields after exec returns.
    export_from_game = first;
    export_to_game = last;
    dialog_cancelled = false;
    accept();
}

void frmExport::cmdCancel_Click() {
    // Marks the dialog as cancelled, so askExportRange returns nullopt.
    dialog_cancelled = true;
    reject();
}

void frmExport::cmdHelp_Click() { platform::show_help_topic(kExportHelpTopic); }

WriteDialogPresenters setWriteDialogPresenters(WriteDialogPresenters presenters) {
    // Returns the previous set so a caller can restore it; installing an empty set brings back the
    // real dialogs.
    WriteDialogPresenters previous = std::move(installed());
    installed() = std::move(presenters);
    return previous;
}

database::TargetReply askWriteTarget(QWidget* parent, const database::TargetQuestion& question,
                                     const QString& export_file) {
    if (installed().target) return installed().target(parent, question, export_file);
    frmMessage dialog(question, export_file, parent);
    dialog.exec();
    // The buttons that close the dialog fill reply first.
    return dialog.reply;
}

std::optional<QString> askNewExportFile(QWidget* parent, const QString& export_file) {
    if (installed().new_export_file) return installed().new_export_file(parent, export_file);
    // The chooser opens in the current export file's folder with its name preselected, and "cbf"
    // is added to a name typed without an extension.
    const QFileInfo first(export_file);
    return execFileDialog(parent, QString::fromLatin1(kNewExportFileTitle), first.absolutePath(),
                          {QStringLiteral("Chess Base (*.cbf *.CBF)")}, QFileDialog::AcceptSave, {},
                          QStringLiteral("cbf"), first.fileName());
}

std::optional<QString> askNewDatabaseFile(QWidget* parent, const QString& folder) {
    if (installed().new_database_file) return installed().new_database_file(parent, folder);
    // The chosen base is written to (a new one is made): a save dialog.
    return execFileDialog(parent, QString::fromLatin1(database::select_database_title), folder,
                          {QStringLiteral("ChessBase files (*.cbf *.CBF)"), QStringLiteral("All files (*)")},
                          QFileDialog::AcceptSave, QStringLiteral("File name (must be a ChessBase file: *.cbf)"), {},
                          {}, kNewfileHelpTopic, false);
}

std::optional<QString> askSaveAsFile(QWidget* parent, const QString& folder) {
    if (installed().save_as_file) return installed().save_as_file(parent, folder);
    // Accepts CBF and PGN names without adding an extension or asking about overwriting, and
    // offers the help button for kSaveHelpTopic.
    return execFileDialog(parent, QString::fromLatin1(kSaveAsCaption), folder,
                          {QStringLiteral("Chess files (*.cbf *.pgn *.CBF *.PGN)"), QStringLiteral("All files (*)")},
                          QFileDialog::AcceptSave,
                          QStringLiteral("File name (must be a ChessBase file: *.cbf or a PGN file: *.pgn)"), {}, {},
                          kSaveHelpTopic, false);
}

std::optional<QString> askMergeFile(QWidget* parent, const QString& folder, bool pgn_first) {
    if (installed().merge_file) return installed().merge_file(parent, folder, pgn_first);
    QStringList filters{QStringLiteral("Chess Base (*.cbf *.CBF)"), QStringLiteral("PGN (*.pgn *.PGN)"),
                        QStringLiteral("ZIP (*.zip *.ZIP)")};
    // QFileDialog starts on its first filter, so the swap shows PGN first when pgn_first is set.
    if (pgn_first) filters.swapItemsAt(0, 1);
    auto chosen = execFileDialog(parent, QString::fromLatin1(database::merge_dialog_title), folder, filters,
                                 QFileDialog::AcceptOpen);
    // A name typed without an extension gets "cbf", as "$" alone does.
    if (chosen && QFileInfo(*chosen).suffix().isEmpty()) *chosen += pgn_first ? ".pgn" : ".cbf";
    return chosen;
}

std::optional<QString> askFileName(QWidget* parent, const QString& title, const QString& folder,
                                   const QStringList& filters, bool save, const QString& first_name) {
    // No presenter is consulted here. A save dialog takes any name without asking about
    // overwriting; an open dialog takes only an existing file.
    return execFileDialog(parent, title, folder, filters, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen,
                          {}, {}, first_name, 0, false, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
}

std::optional<QString> askSearchFile(QWidget* parent, const QString& title, const QString& folder,
                                     const QStringList& filters, int filter_index, const QString& first_name) {
    if (installed().search_file)
        return installed().search_file(parent, title, folder, filters, filter_index, first_name);
    SearchFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile allows a name that does not exist yet, or a pattern, to be typed; SearchFileDialog
    // deals with the patterns.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    platform::prepare_file_dialog(dialog, folder);
    // filter_index counts from 1. A value outside 1..filters.size() leaves the dialog's first
    // filter selected.
    if (filter_index >= 1 && filter_index <= filters.size()) dialog.selectNameFilter(filters[filter_index - 1]);
    if (!first_name.isEmpty()) dialog.selectFile(first_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString chosen = dialog.selectedFiles().first();
    if (QFileInfo(chosen).suffix().isEmpty()) {
        // The extension of the chosen filter: "Chess Base (*.cbf *.CBF)" gives "cbf".
        const QString filter = dialog.selectedNameFilter();
        const qsizetype star = filter.indexOf(QStringLiteral("*."));
        // Takes the three characters after "*." in lower case, so "PGN (*.PGN)" gives "pgn". "All
        // files (*)" contains no "*." and adds nothing.
        if (star >= 0) chosen += QLatin1Char('.') + filter.mid(star + 2, 3).toLower();
    }
    return chosen;
}

std::optional<std::pair<std::int64_t, std::int64_t>> askExportRange(QWidget* parent, std::int64_t game_count) {
    if (installed().export_range) return installed().export_range(parent, game_count);
    frmExport dialog(game_count, parent);
    dialog.exec();
    // Otherwise the range comes from the fields that OK stored.
    if (dialog.dialog_cancelled) return std::nullopt;
    return std::make_pair(dialog.export_from_game, dialog.export_to_game);
}

EcoAnswer askEcoQuestion(QWidget* parent) {
    if (installed().eco_question) return installed().eco_question(parent);
    frmMessage dialog(parent);
    dialog.exec();
    // The answer is whatever the button that closed the dialog recorded.
    return dialog.eco;
}

}  // namespace korvane::mainwindow
