/*
 * Sends every input box through one stored presenter. askInputBox calls the installed presenter,
 * or shows a QInputDialog when it is empty. setInputBoxPresenter swaps in a new one and returns
 * the old one, so a test can put it back.
 */
#include "input_box.h"

#include <QInputDialog>

namespace korvane::mainwindow {

namespace {

std::optional<QString> execInputBox(QWidget* parent, const QString& prompt, const QString& title,
                                    const QString& default_text) {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, default_text, &accepted);
    // A cancel gives nullopt, so an accepted empty text is still told apart from a cancel.
    if (!accepted) return std::nullopt;
    return text;
}

InputBoxPresenter& installedPresenter() {
    static InputBoxPresenter presenter;
    return presenter;
}

}  // namespace

InputBoxPresenter setInputBoxPresenter(InputBoxPresenter presenter) {
    // The old presenter is moved out before the new one goes in, so the caller gets it back.
    InputBoxPresenter previous = std::move(installedPresenter());
    installedPresenter() = std::move(presenter);
    return previous;
}

std::optional<QString> askInputBox(QWidget* parent, const QString& prompt, const QString& title,
                                   const QString& default_text) {
    const InputBoxPresenter& presenter = installedPresenter();
    if (presenter) return presenter(parent, prompt, title, default_text);
    return execInputBox(parent, prompt, title, default_text);
}

}  // namespace korvane::mainwindow
