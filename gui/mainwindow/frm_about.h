// frmAbout, "About Korvane": the program's name and version under a picture.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace korvane::mainwindow {

class frmAbout : public QDialog {
    Q_OBJECT

  public:
    // picture_folder holds the board pictures the dialog's picture is cut from.
    explicit frmAbout(const QString& picture_folder, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdOK = nullptr;
};

// Shows the dialog modally, loaded afresh; tests replace the presenter.
using AboutPresenter = std::function<void(frmAbout& dialog)>;
AboutPresenter setAboutPresenter(AboutPresenter presenter);
void showAbout(QWidget* parent, const QString& picture_folder);

}  // namespace korvane::mainwindow
