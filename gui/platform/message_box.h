// Modal message boxes of Korvane, titled with the program's title unless a
// caller names another title. Every box goes through one presenter, which
// tests replace to record the boxes and give the answers.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace korvane::platform {

enum class MessageIcon { None, Critical, Exclamation, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// One message box: its title, its text (shown as plain text, never as
// markup; "\r\n" counts as one line break), its icon, its buttons and the
// button that Enter presses.
struct MessageBoxRequest {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    MessageAnswer default_answer = MessageAnswer::Ok;
};

// Shows a request and returns the answer; parent may be null.
using MessageBoxPresenter = std::function<MessageAnswer(QWidget* parent, const MessageBoxRequest&)>;

// Installs presenter for every later box and returns the one it replaces;
// an empty presenter puts back the one that shows QMessageBox windows.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows request through the installed presenter and returns the answer.
MessageAnswer showMessage(QWidget* parent, const MessageBoxRequest& request);

// Shows text with an OK button and the program's title.
void message_box(QWidget* parent, const QString& text, MessageIcon icon = MessageIcon::None);

// Asks "Are you sure ?" (or text) with Yes and No, the exclamation icon and
// No as the default button, titled title (the program's title when empty);
// returns true for Yes.
bool confirm_are_you_sure(QWidget* parent, const QString& title = QString(),
                          const QString& text = QStringLiteral("Are you sure ?"));

// Shows request in a modal QMessageBox and returns the answer (Escape or
// closing the box answers No to a Yes/No question). The default presenter.
MessageAnswer execMessageBox(QWidget* parent, const MessageBoxRequest& request);

}  // namespace korvane::platform
