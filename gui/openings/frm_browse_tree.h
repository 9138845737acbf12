// The book browser window (frmBrowseTree): the record text, eight move
// buttons, Back, Back other, Load games, Exit and Help. It is shown modally
// once per record of a walk and closes with the answer in browse_result.
#pragma once

#include "openings/book_browser.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace korvane::openings {

class frmBrowseTree : public QDialog {
    Q_OBJECT

  public:
    explicit frmBrowseTree(QWidget* parent = nullptr);

    // Where the window stands (twips), kept for the program's run.
    static int browse_form_left;
    static int browse_form_top;

    // While shown: the record number; after closing: the answer.
    int browse_result = 0;
    // "Load games" for the record shown (the window stays open).
    std::function<void(std::int32_t record)> load_games;

    // Shows view modally and returns the answer (1..8, 9 Back, 10 Back other, 0 Exit).
    int showRecord(const BrowseView& view);

    void Command1_Click(int index);
    void cmdBack_Click();
    void cmdBack1_Click();
    void cmdExit_Click();
    void cmdHelp_Click();
    void cmdLoadGames_Click();
    void Form_Load();
    void Form_Unload();

    QLabel* Label1 = nullptr;
    std::array<QPushButton*, 8> Command1{};
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdBack1 = nullptr;
    QPushButton* cmdLoadGames = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdHelp = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    int px(int twips) const;
    bool answered_ = false;
};

}  // namespace korvane::openings
