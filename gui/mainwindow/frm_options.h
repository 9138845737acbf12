// frmOptions, "Options": the dialog in which the user edits the options on
// four pages ("General", "Book options", "Engine options", "Search
// options"), each with a Defaults button. OK limits every field to its
// range and stores it; Cancel and the close box store nothing. Applying
// the stored options to the window is the caller's part.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "options.h"
#include "settings_file.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace korvane::mainwindow {

// The rows of the position-search list; row n gives mode n.
inline constexpr std::array<const char*, 4> kPositionSearchRows = {
    "Search inside the XDD ECO value", "Search inside the XD0-XD9 ECO value",
    "Search inside the X00-X99 ECO value", "Search inside the A00-E99 ECO value"};

// A whole-number field: the leading number of the text (period as the
// decimal separator, 0 when there is none) rounded down, limited to low..high.
std::int32_t optionWholeNumber(std::string_view text, std::int32_t low, std::int32_t high);

// The text with one final suffix (".cbk", ".exe", ".cbf") removed whatever its case.
std::string withoutSuffix(const std::string& text, std::string_view suffix);

class frmOptions : public QDialog {
    Q_OBJECT

  public:
    frmOptions(Options& options, const SettingsDefaults& defaults, QWidget* parent = nullptr);

    // Stores every field into the options and closes the dialog.
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdGeneralDefaults_Click();
    void cmdBookDefault_Click();
    void cmdEngineDefault_Click();
    void cmdSearchDefault_Click();
    // Chooses the export file in a file dialog.
    void cmdExportFile_Click();

    bool stored = false;  // OK stored the fields

    QTabWidget* TabStrip1 = nullptr;
    // General
    QLineEdit* Text7 = nullptr;   // human player name
    QLineEdit* Text13 = nullptr;  // main directory
    QLineEdit* Text14 = nullptr;  // default input directory
    QLineEdit* Text15 = nullptr;  // default output directory
    QLineEdit* Text16 = nullptr;  // game list font size
    QLineEdit* Text17 = nullptr;  // game text font size
    QLineEdit* Text18 = nullptr;  // analysis window font size
    QLineEdit* Text19 = nullptr;  // enter text font size
    QLineEdit* Text22 = nullptr;  // initial moves from
    QLineEdit* Text20 = nullptr;  // initial moves to
    QLineEdit* Text21 = nullptr;  // ending from half-move
    QCheckBox* chkSplit = nullptr;
    QCheckBox* chkAlternate = nullptr;
    QCheckBox* chkSpelling = nullptr;
    QCheckBox* chkStopOnErrors = nullptr;
    // Book options
    QLineEdit* Text1 = nullptr;  // default book
    QLineEdit* Text2 = nullptr;  // book depth
    QLineEdit* Text3 = nullptr;  // games in the line
    QLineEdit* Text4 = nullptr;  // branches
    QLineEdit* Text5 = nullptr;  // book randomness
    QCheckBox* chkUseBook = nullptr;
    // Engine options
    QLineEdit* Text6 = nullptr;   // default engine
    QLineEdit* Text24 = nullptr;  // ICS log file
    QLineEdit* Text8 = nullptr;   // analysis time
    QLineEdit* Text9 = nullptr;   // analysis depth
    QLineEdit* Text10 = nullptr;  // analysis threshold
    QCheckBox* chkInsertEvaluations = nullptr;
    QLineEdit* Text11 = nullptr;  // material threshold for resign
    QLineEdit* Text12 = nullptr;  // time threshold for resign
    QCheckBox* chkNeverResign = nullptr;
    // Search options
    QListWidget* List1 = nullptr;
    QLineEdit* Text23 = nullptr;  // export file
    QPushButton* cmdExportFile = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

  private:
    Options& options_;
    SettingsDefaults defaults_;
};

// Shows the dialog modally; returns whether OK stored the fields. Tests
// replace the presenter to edit the fields and press a button.
using OptionsPresenter = std::function<void(frmOptions& dialog)>;
OptionsPresenter setOptionsPresenter(OptionsPresenter presenter);
bool showOptions(QWidget* parent, Options& options, const SettingsDefaults& defaults);

}  // namespace korvane::mainwindow
