// frmGameHeader, "Game header": the modal dialog that shows the current
// game's header and, in the edit use, stores the edited fields back into it
// (numbers limited to their ranges). In the view use its single button
// ("OK", which is cmdCancel) closes it without storing anything.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "chess/game_state.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvane::mainwindow {

inline constexpr const char* kYearRangeMessage =
    "Year must be between 1772 and 2026 (?? when not known).";

class frmGameHeader : public QDialog {
    Q_OBJECT

  public:
    // Loads the dialog from header (which OK writes back into); the result
    // list is shown in the font family of the move text.
    frmGameHeader(chess::GameHeader& header, const QString& text_font_family,
                  QWidget* parent = nullptr);

    // OK: stores the fields into the header and closes; a year outside
    // 1772..2026 (other than "" and "??") is refused with a message and the
    // dialog stays open with nothing stored.
    void cmdOK_Click();
    // Cancel (and "OK" of the view use): marks the dialog cancelled and closes.
    void cmdCancel_Click();
    void cmdHelp_Click();

    // Set by Cancel, and in the edit use also by the close box.
    bool dialog_cancelled = false;
    // True while the dialog edits (cmdOK shown), false when it only shows.
    bool editing = true;

    QLineEdit* txtWhite = nullptr;
    QLineEdit* txtBlack = nullptr;
    QLineEdit* txtSource = nullptr;
    QLineEdit* txtAnnotator = nullptr;
    QLineEdit* txtWhiteELO = nullptr;
    QLineEdit* txtBlackELO = nullptr;
    QLineEdit* txtRound = nullptr;
    QLineEdit* txtYear = nullptr;
    QComboBox* cmbMonth = nullptr;
    QComboBox* cmbDay = nullptr;
    QComboBox* cmbResult = nullptr;
    QComboBox* cmbECO = nullptr;
    QLineEdit* txtECO = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

    // The close box and Escape.
    void reject() override;

  private:
    chess::GameHeader& header_;
    bool closing_by_button_ = false;
};

// The 16 entries of the result list: three results, then the evaluation
// signs of the codes 1..13, as chess-code bytes.
const std::array<std::string, 16>& headerResultEntries();

// The whole value of a header text: its leading number rounded to the
// nearest whole number, halves to even (0 when it has none).
long headerWholeValue(std::string_view text);

// Shows the dialog modally: edit true for the edit use ("OK" and "Cancel"),
// false for the view use (one button "OK"). Returns dialog_cancelled. Every
// dialog goes through one presenter, which tests replace to fill the
// fields and press a button (or close the window).
using GameHeaderPresenter = std::function<void(frmGameHeader& dialog)>;
GameHeaderPresenter setGameHeaderPresenter(GameHeaderPresenter presenter);
bool showGameHeader(QWidget* parent, chess::GameHeader& header, const QString& text_font_family,
                    bool edit);

}  // namespace korvane::mainwindow
