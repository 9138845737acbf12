// The promotion dialog "Promote to...": Queen, Rook, Bishop or Knight, with
// Queen selected when it opens. Shown through one presenter, which tests
// replace to give the answer.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QRadioButton;

namespace korvane::mainwindow {

class frmPromote : public QDialog {
    Q_OBJECT

  public:
    explicit frmPromote(QWidget* parent = nullptr);
    // "=Q", "=R", "=B" or "=N" for the selected option, "" when none is.
    std::string suffix() const;
    QRadioButton* option(int index) const { return Option1[index]; }

  private:
    QRadioButton* Option1[4];
};

// Asks for the promotion piece and returns the suffix that OK appends
// ("=Q" ..), or "" when the dialog was closed another way.
using PromotionPresenter = std::function<std::string(QWidget* parent)>;
// Installs presenter and returns the previous one; empty restores the dialog.
PromotionPresenter setPromotionPresenter(PromotionPresenter presenter);
std::string askPromotion(QWidget* parent);

}  // namespace korvane::mainwindow
