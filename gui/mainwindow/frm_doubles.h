// frmDoubles, "Find doubles": the modal dialog of "Mark doubles" (its first
// frame: start row, window, year and both-games boxes) and of "Mark blitz,
// rapid, blindfold etc." (its second frame: the seven kinds of special
// games). The caller chooses the frame. OK stores every field, Cancel marks
// the dialog cancelled, and the close box does neither.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane::mainwindow {

// The criteria that the dialog shows and OK stores.
struct DoublesFields {
    std::int64_t start_game = 1;
    std::int64_t window = 0;
    bool ignore_year = false;
    bool mark_both = false;
    std::array<bool, 7> mark_special{};
};

class frmDoubles : public QDialog {
    Q_OBJECT

  public:
    // Loads the fields; game_count bounds the numbers that OK stores.
    frmDoubles(DoublesFields& fields, std::int64_t game_count, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    // Fits the form to the frame shown and centres it on the screen.
    void centre();

    bool dialog_cancelled = false;

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check3 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QCheckBox*, 7> Check2{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

  private:
    DoublesFields& fields_;
    std::int64_t game_count_ = 0;
};

// Shows the dialog modally with the first frame (doubles) or the second
// (special games); returns dialog_cancelled. Every dialog goes through one
// presenter, which tests replace to fill the fields and press a button (or
// close the window).
using DoublesPresenter = std::function<void(frmDoubles& dialog)>;
DoublesPresenter setDoublesPresenter(DoublesPresenter presenter);
bool showDoubles(QWidget* parent, DoublesFields& fields, std::int64_t game_count,
                 bool special_frame);

}  // namespace korvane::mainwindow
