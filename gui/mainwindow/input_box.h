// A modal input box: a prompt, a title and a line of text with a default.
// Every input box goes through one presenter, which tests replace to give
// the answer.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace korvane::mainwindow {

// Asks for a line of text; returns it, or nothing when the box was cancelled.
using InputBoxPresenter = std::function<std::optional<QString>(
    QWidget* parent, const QString& prompt, const QString& title, const QString& default_text)>;

// Installs presenter for every later input box and returns the one it
// replaces; an empty presenter puts back the one that shows a QInputDialog.
InputBoxPresenter setInputBoxPresenter(InputBoxPresenter presenter);

// Shows the input box through the installed presenter.
std::optional<QString> askInputBox(QWidget* parent, const QString& prompt, const QString& title,
                                   const QString& default_text);

}  // namespace korvane::mainwindow
