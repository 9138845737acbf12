// frmSearch, "Search": the modal dialog where the criteria of the header
// search are typed. It holds no search logic: loading shows the criteria
// record, OK reads the boxes, corrects the numbers (leading number, rounded
// half to even, held to the field's range) and stores the record, Cancel
// (and the window's close box) marks it cancelled. Enter and Escape press
// no button.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "search/search_criteria.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvane::search {

// Help topic of the dialog.
inline constexpr int search_help_topic = 680;

class frmSearch : public QDialog {
    Q_OBJECT

  public:
    // Form_Load: fills the lists and shows the record. chess_font is the
    // font family of the move text, which the result list uses.
    frmSearch(SearchCriteria& criteria, const QString& chess_font, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdClear_Click();
    void cmdHelp_Click();
    void cmbECO_Click(int index);
    void txtMoves_Change(int index);
    void txtWhiteELO_Change(int index);
    // Centres the form on the screen.
    void centre();

    QGroupBox* Frame5 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtWhite = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtBlack = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* cmbResult = nullptr;
    QCheckBox* chkBothColors = nullptr;
    QGroupBox* Frame4 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtSource = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtAnnotator = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* txtRound = nullptr;
    QGroupBox* Frame6 = nullptr;
    std::array<QLineEdit*, 2> txtMoves{};
    QGroupBox* frmPositions = nullptr;
    std::array<QRadioButton*, 3> Option1{};
    QGroupBox* Frame7 = nullptr;
    std::array<QRadioButton*, 3> optClipboard{};
    QGroupBox* Frame3 = nullptr;
    std::array<QLineEdit*, 2> txtYear{};
    QGroupBox* Frame1 = nullptr;
    QRadioButton* optBothPlayers = nullptr;
    QRadioButton* optOnePlayer = nullptr;
    std::array<QLineEdit*, 2> txtWhiteELO{};
    QGroupBox* Frame2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label13 = nullptr;
    std::array<QComboBox*, 2> cmbECO{};
    std::array<QLineEdit*, 2> txtECO{};
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    SearchCriteria& criteria_;
    bool closed_by_button_ = false;
};

// The 17 entries of the result list as stored texts (Windows-1252 bytes):
// "any", "0-1", "1/2", "1-0", then the evaluation signs of codes 1..13.
const std::array<std::string, 17>& result_list_entries();

// Shows the dialog modally and returns search_cancelled. Every showing goes
// through one presenter, which tests replace to type into the boxes and
// press a button (or close the window).
using SearchDialogPresenter = std::function<void(frmSearch& dialog)>;
SearchDialogPresenter setSearchDialogPresenter(SearchDialogPresenter presenter);
bool showSearchDialog(QWidget* parent, SearchCriteria& criteria, const QString& chess_font);

}  // namespace korvane::search
