/*
 * Builds the "About Korvane" dialog: a picture cut from the wooden board image, the version line
 * and an OK button, centred on the primary screen. showAbout makes a fresh dialog on each call. It
 * hands the dialog to the installed presenter if one is set, and otherwise runs it modally with
 * exec. setAboutPresenter swaps that presenter.
 */
#include "frm_about.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "application_title.h"

namespace korvane::mainwindow {

namespace {

// There is one presenter per process, held in a function-local static. It starts empty, so exec is
// used until a test installs one.
AboutPresenter& presenter() {
    static AboutPresenter installed;
    return installed;
}

}  // namespace

frmAbout::frmAbout(const QString& picture_folder, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Korvane"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(149, 89);
    // A corner of the wooden board, as the dialog's picture.
    const QPixmap board(picture_folder + QStringLiteral("/board_wooden_50_50.bmp"));
    // When the picture fails to load, the label stays blank. Otherwise only the picture's top-left
    // 149 by 89 pixels are shown, which matches the label's fixed size.
    if (!board.isNull()) Image1->setPixmap(board.copy(0, 0, 149, 89));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Korvane version V") + QLatin1String(platform::kProgramVersion));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    adjustSize();
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // This uses the full screen geometry, not the work area: a 300 by 200 dialog on a 1920 by
        // 1080 screen at the origin lands at (810, 440).
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

// Returns the old presenter so a test can put it back; passing an empty function brings exec back.
AboutPresenter setAboutPresenter(AboutPresenter replacement) {
    AboutPresenter previous = std::move(presenter());
    presenter() = std::move(replacement);
    return previous;
}

void showAbout(QWidget* parent, const QString& picture_folder) {
    frmAbout dialog(picture_folder, parent);
    if (presenter()) {
        presenter()(dialog);
    } else {
        dialog.exec();
    }
}

}  // namespace korvane::mainwindow
