// frmTimeControl, "Time control": the modal dialog in which the time
// control of played games is chosen (blitz, long game, time per move, each
// per colour). Its fields and what OK makes of them are engine play's
// (time_control.h); the dialog shows them as text boxes with scroll bars.
#pragma once

#include <QDialog>
#include <array>
#include <vector>

#include "chess/game_options.h"
#include "engineplay/clocks.h"
#include "engineplay/time_control.h"

class QCheckBox;
class QLineEdit;
class QScrollBar;
class QTabWidget;

namespace korvane::mainwindow {

class frmTimeControl : public QDialog {
    Q_OBJECT

  public:
    frmTimeControl(engineplay::TimeControl& tc, chess::EngineGameState& engine,
                   QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmd1_Click(int index);
    void cmdDefaults_Click();
    void chkSame_Click(int index);

    // The text box and bar of a field (tab 1..3, index as the fields count).
    QLineEdit* text(int tab, int index) const;
    QScrollBar* bar(int tab, int index) const;
    QTabWidget* TabStrip1 = nullptr;
    std::array<QCheckBox*, 3> chkSame{};
    QCheckBox* chkReset = nullptr;

  private:
    void barChanged(int tab, int index, int value);
    engineplay::TimeControlFields fields() const;

    engineplay::TimeControl& tc_;
    chess::EngineGameState& engine_;
    std::array<std::vector<QLineEdit*>, 3> texts_;
    std::array<std::vector<QScrollBar*>, 3> bars_;
};

}  // namespace korvane::mainwindow
