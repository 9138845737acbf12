// The file dialogs of the book commands ("Select book", "Select chess book
// name"). Every one goes through one presenter, which tests replace to give
// the answer.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace korvane::mainwindow {

struct BookDialogRequest {
    QString title;
    QString folder;
    QString file;    // the preset file name ("" for none)
    QString filter;  // "Korvane books (*.cbk)"
    bool save = false;  // a save dialog (it asks before replacing a file)
};

using BookDialogPresenter = std::function<std::optional<QString>(QWidget* parent, const BookDialogRequest& request)>;

// Installs presenter for every later dialog and returns the one it replaces;
// an empty presenter puts back the one that shows a QFileDialog.
BookDialogPresenter setBookDialogPresenter(BookDialogPresenter presenter);
// Shows the dialog; the chosen path, or nothing when it was cancelled.
std::optional<QString> askBookFile(QWidget* parent, const BookDialogRequest& request);

}  // namespace korvane::mainwindow
