/*
 * Routes every book file dialog through one replaceable presenter, by default a QFileDialog built
 * from the request.
 */
#include "book_dialog.h"

#include <QFileDialog>

#include "file_dialog.h"

namespace korvane::mainwindow {

namespace {

std::optional<QString> showFileDialog(QWidget* parent, const BookDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("cbk"));
    platform::prepare_file_dialog(dialog, request.folder);
    if (!request.file.isEmpty()) dialog.selectFile(request.file);
    // A cancelled dialog, or one accepted with no file, gives nothing; otherwise the first
    // selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

BookDialogPresenter& presenter()
{
    // The default presenter is installed on the first call and kept for the life of the process.
    static BookDialogPresenter installed = showFileDialog;
    return installed;
}

}  // namespace

BookDialogPresenter setBookDialogPresenter(BookDialogPresenter replacement)
{
    BookDialogPresenter old = presenter();
    // An empty replacement puts back the QFileDialog presenter, so the installed presenter is
    // never empty.
    presenter() = replacement ? std::move(replacement) : BookDialogPresenter(showFileDialog);
    return old;
}

std::optional<QString> askBookFile(QWidget* parent, const BookDialogRequest& request)
{
    return presenter()(parent, request);
}

}  // namespace korvane::mainwindow
