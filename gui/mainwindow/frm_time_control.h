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
    // A value typed into a text box is the field's value: its bar follows,
    // and so does the Black twin while "Same time for both colors" is
    // ticked. A double click sets the field to 0 (through its bar, so a
    // ticked "Same time for both colors" clears the Black twin too).
    void Text_Change(int tab, int index);
    void Text_DblClick(int tab, int index);

    // The text box and bar of a field (tab 1..3, index as the fields count).
    QLineEdit* text(int tab, int index) const;
    QScrollBar* bar(int tab, int index) const;
    // The field value a bar stands at. The bar's top is the field's maximum,
    // so that its up arrow raises the value and its down arrow lowers it.
    int barField(int tab, int index) const;
    void setBarField(int tab, int index, int value);
    QTabWidget* TabStrip1 = nullptr;
    std::array<QCheckBox*, 3> chkSame{};
    QCheckBox* chkReset = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void barChanged(int tab, int index, int bar_value);
    // While the tab's "Same time for both colors" box is ticked, gives the
    // Black twin of White field index the value (its box and its bar).
    void copyToTwin(int tab, int index, int value);
    engineplay::TimeControlFields fields() const;

    engineplay::TimeControl& tc_;
    chess::EngineGameState& engine_;
    std::array<std::vector<QLineEdit*>, 3> texts_;
    std::array<std::vector<QScrollBar*>, 3> bars_;
};

}  // namespace korvane::mainwindow
