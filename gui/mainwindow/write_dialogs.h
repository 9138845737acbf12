// The dialogs of the commands that write a database: frmMessage (the target
// exists: overwrite, append or a new file; or the ECO code question),
// frmNewfile ("Select data base" for Save game), frmSave ("Save as..."),
// frmExport (the range of rows), and the file choices of "New file" and of
// the merge. The choices that tests replace go through one set of
// presenters; an empty presenter shows the Qt dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "database/write_targets.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane::mainwindow {

inline constexpr const char* kTargetDialogCaption = "Export file exists";
inline constexpr const char* kNewExportFileTitle = "Select export file";
inline constexpr const char* kSaveAsCaption = "Save as...";
inline constexpr const char* kExportCaption = "Export games";
inline constexpr const char* kEcoQuestion = "ECO code already exists.\r\nDo you want to overwrite it ?";
inline constexpr int kNewfileHelpTopic = 390;
inline constexpr int kSaveHelpTopic = 360;
inline constexpr int kExportHelpTopic = 650;

// The answers of the ECO question.
struct EcoAnswer {
    bool cancelled = true;
    bool overwrite = false;
    bool overwrite_always = false;
    bool overwrite_never = false;
};

// frmMessage. The file question: Overwrite (disabled for the open
// database), Append, New file (a save dialog for the new target; cancelled,
// the question stays), Help. The ECO question: Overwrite, Always overwrite,
// Never overwrite, Help (which does nothing). The close box gives no answer.
class frmMessage : public QDialog {
    Q_OBJECT

  public:
    // The file question for question; export_file is the save dialog's first name.
    frmMessage(const database::TargetQuestion& question, const QString& export_file, QWidget* parent = nullptr);
    // The ECO question.
    explicit frmMessage(QWidget* parent = nullptr);

    void cmdOverwrite_Click();
    void cmdAppend_Click();
    void cmdNewfile_Click();
    void cmdHelp_Click();

    database::TargetReply reply;  // the file question's answer
    EcoAnswer eco;                // the ECO question's answers
    bool eco_question_mode = false;

    QLabel* Label1 = nullptr;
    QPushButton* cmdOverwrite = nullptr;
    QPushButton* cmdAppend = nullptr;
    QPushButton* cmdNewfile = nullptr;
    QPushButton* cmdHelp = nullptr;

  private:
    void build(const QString& text);
    QString export_file_;
};

// The message of a range of rows that holds no game of the list.
QString exportRangeEmptyText(const QString& from, const QString& to, std::int64_t game_count);

// frmExport: the rows "from" and "to" (txtMoves(0), txtMoves(1)). OK reads
// the number each text begins with; a range that holds no row of the list
// is refused with a message and the dialog stays.
class frmExport : public QDialog {
    Q_OBJECT

  public:
    frmExport(std::int64_t game_count, QWidget* parent = nullptr);
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

    bool dialog_cancelled = true;
    std::int64_t export_from_game = 0;
    std::int64_t export_to_game = 0;
    QLineEdit* txtMoves[2] = {nullptr, nullptr};

  private:
    std::int64_t game_count_ = 0;
};

// The presenters. Each returns nothing when the user cancelled.
struct WriteDialogPresenters {
    // frmMessage's file question.
    std::function<database::TargetReply(QWidget*, const database::TargetQuestion&, const QString& export_file)>
        target;
    // The save dialog of "New file": the chosen path (".cbf" added when typed without).
    std::function<std::optional<QString>(QWidget*, const QString& export_file)> new_export_file;
    // frmNewfile: the chosen path in folder (any name; the command checks it).
    std::function<std::optional<QString>(QWidget*, const QString& folder)> new_database_file;
    // frmSave: the chosen path in folder.
    std::function<std::optional<QString>(QWidget*, const QString& folder)> save_as_file;
    // The merge's open dialog: the chosen path ("$" names accepted).
    std::function<std::optional<QString>(QWidget*, const QString& folder, bool pgn_first)> merge_file;
    // frmExport: the rows from and to.
    std::function<std::optional<std::pair<std::int64_t, std::int64_t>>(QWidget*, std::int64_t game_count)>
        export_range;
    // The open dialog of the searches: the chosen path ("$" names accepted).
    std::function<std::optional<QString>(QWidget*, const QString& title, const QString& folder,
                                         const QStringList& filters, int filter_index, const QString& first_name)>
        search_file;
    // frmMessage's ECO question.
    std::function<EcoAnswer(QWidget*)> eco_question;
};

// Installs presenters for every later dialog and returns the ones replaced.
WriteDialogPresenters setWriteDialogPresenters(WriteDialogPresenters presenters);

database::TargetReply askWriteTarget(QWidget* parent, const database::TargetQuestion& question,
                                     const QString& export_file);
std::optional<QString> askNewExportFile(QWidget* parent, const QString& export_file);
std::optional<QString> askNewDatabaseFile(QWidget* parent, const QString& folder);
std::optional<QString> askSaveAsFile(QWidget* parent, const QString& folder);
std::optional<QString> askMergeFile(QWidget* parent, const QString& folder, bool pgn_first);
std::optional<std::pair<std::int64_t, std::int64_t>> askExportRange(QWidget* parent, std::int64_t game_count);
// frmMessage's ECO question; cancelled when it was closed without an answer.
EcoAnswer askEcoQuestion(QWidget* parent);
// A file chosen in the program's file dialog (prepared as every other one):
// an existing file to open, or a name to save under (an existing file is
// not questioned: the caller decides), first_name preselected.
std::optional<QString> askFileName(QWidget* parent, const QString& title, const QString& folder,
                                   const QStringList& filters, bool save, const QString& first_name = {});
// The open dialog of the searches and the classification of files: filters
// like "Chess Base (*.cbf *.CBF)", filter_index 1-based, first_name the
// initial file name. A name typed without an extension gets the one of the
// filter chosen ("$" alone: every file of that kind); a name typed with a
// wildcard ("*.cbf") filters the list and leaves the dialog open.
std::optional<QString> askSearchFile(QWidget* parent, const QString& title, const QString& folder,
                                     const QStringList& filters, int filter_index, const QString& first_name);

}  // namespace korvane::mainwindow
