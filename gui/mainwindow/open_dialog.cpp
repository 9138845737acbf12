/*
 * Asks for a database file, either through a replaceable presenter kept in a function-local static
 * or, when none is installed, through a modal QFileDialog. askDatabaseFile reads the presenter on
 * each call, so a replacement affects every later dialog.
 */
#include "open_dialog.h"

#include <QFileDialog>

#include "file_dialog.h"

namespace korvane::mainwindow {

namespace {

// Shows a modal QFileDialog; the name filter lists both cases because file
// names on Linux keep their case.
std::optional<QString> execOpenDialog(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QString::fromLatin1(kOpenDialogTitle), folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("Chess files (*.cbf *.pgn *.zip *.CBF *.PGN *.ZIP)"),
                           QStringLiteral("All files (*)")});
    dialog.setLabelText(QFileDialog::FileName, QString::fromLatin1(kOpenDialogLabel));
    platform::prepare_file_dialog(dialog, folder);
    // Cancelling, or accepting with no file chosen, yields nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

OpenDialogPresenter& installedPresenter() {
    // Empty until setOpenDialogPresenter installs one.
    static OpenDialogPresenter presenter;
    return presenter;
}

}  // namespace

OpenDialogPresenter setOpenDialogPresenter(OpenDialogPresenter presenter) {
    OpenDialogPresenter previous = std::move(installedPresenter());
    installedPresenter() = std::move(presenter);
    return previous;
}

std::optional<QString> askDatabaseFile(QWidget* parent, const QString& folder) {
    const OpenDialogPresenter& presenter = installedPresenter();
    // An empty std::function tests false, which gives the built-in dialog.
    if (presenter) return presenter(parent, folder);
    return execOpenDialog(parent, folder);
}

}  // namespace korvane::mainwindow
