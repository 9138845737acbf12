#include "message_box.h"

#include <QMessageBox>
#include <utility>

#include "application_title.h"
#include "engine_process.h"

namespace korvane::platform {

namespace {

MessageBoxPresenter& installedPresenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}

QMessageBox::Icon toQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter) {
    return std::exchange(installedPresenter(), std::move(presenter));
}

MessageAnswer showMessage(QWidget* parent, const MessageBoxRequest& request) {
    // Engine output and clock ticks wait while any box is open, so that no
    // engine handler runs under a question that is still to be answered.
    const DeliveryHold hold;
    // Copied so that a presenter may replace itself while it runs.
    const MessageBoxPresenter presenter = installedPresenter();
    return presenter ? presenter(parent, request) : execMessageBox(parent, request);
}

void message_box(QWidget* parent, const QString& text, MessageIcon icon) {
    MessageBoxRequest request;
    request.title = applicationTitle();
    request.text = text;
    request.icon = icon;
    showMessage(parent, request);
}

bool confirm_are_you_sure(QWidget* parent, const QString& title, const QString& text) {
    MessageBoxRequest request;
    request.title = title.isEmpty() ? applicationTitle() : title;
    request.text = text;
    request.icon = MessageIcon::Exclamation;
    request.buttons = MessageButtons::YesNo;
    request.default_answer = MessageAnswer::No;
    return showMessage(parent, request) == MessageAnswer::Yes;
}

MessageAnswer execMessageBox(QWidget* parent, const MessageBoxRequest& request) {
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    // Texts hold file names and game data: never let them act as markup.
    box.setTextFormat(Qt::PlainText);
    QString text = request.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(text);
    box.setIcon(toQtIcon(request.icon));
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(request.default_answer == MessageAnswer::Yes ? QMessageBox::Yes
                                                                          : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

}  // namespace korvane::platform
