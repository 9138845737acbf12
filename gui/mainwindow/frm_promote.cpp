/*
 * Builds the modal "Promote to..." dialog with four radio buttons, Queen checked at the start, and
 * turns the checked one into a suffix such as "=Q" when OK is pressed. askPromotion always goes
 * through a replaceable presenter; by default it runs the dialog and returns "" unless the dialog
 * was accepted.
 */
#include "frm_promote.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvane::mainwindow {

frmPromote::frmPromote(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPromote"));
    setWindowTitle(QStringLiteral("Promote to..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const char* captions[] = {"Queen", "Rook", "Bishop", "Knight"};
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new QRadioButton(QString::fromLatin1(captions[i]), this);
        layout->addWidget(Option1[i]);
    }
    Option1[0]->setChecked(true);
    auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    layout->addWidget(cmdOK);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

std::string frmPromote::suffix() const {
    const char* suffixes[] = {"=Q", "=R", "=B", "=N"};
    for (int i = 0; i < 4; ++i) {
        if (Option1[i]->isChecked()) return suffixes[i];
    }
    // Reached only when none of the options is checked.
    return {};
}

namespace {

std::string execPromotionDialog(QWidget* parent) {
    frmPromote dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.suffix() : std::string();
}

PromotionPresenter& presenter() {
    // Starts as the real dialog, and setPromotionPresenter never stores an empty function, so
    // askPromotion can call it without checking.
    static PromotionPresenter current = execPromotionDialog;
    return current;
}

}  // namespace

PromotionPresenter setPromotionPresenter(PromotionPresenter next) {
    PromotionPresenter previous = presenter();
    // An empty next restores execPromotionDialog.
    presenter() = next ? std::move(next) : PromotionPresenter(execPromotionDialog);
    return previous;
}

std::string askPromotion(QWidget* parent) {
    return presenter()(parent);
}

}  // namespace korvane::mainwindow
