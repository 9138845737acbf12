#include "fen_box.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextOption>

namespace korvane::mainwindow {

namespace {

// The text as one line: every kind of line break becomes a blank.
QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator),
                          QChar(QChar::LineSeparator)})
        text.replace(c, QLatin1Char(' '));
    return text;
}

}  // namespace

FenBox::FenBox(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A FEN's placement has no blanks: a wrapped line breaks anywhere.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The one-line shape is only a little taller than a line of text.
    document()->setDocumentMargin(1);
    setWrapping(false);
}

QString FenBox::text() const {
    return oneLine(toPlainText());
}

void FenBox::setText(const QString& text) {
    setPlainText(oneLine(text));
}

void FenBox::setWrapping(bool wrap) {
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void FenBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void FenBox::insertFromMimeData(const QMimeData* source) {
    if (source != nullptr && source->hasText()) {
        insertPlainText(oneLine(source->text()));
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace korvane::mainwindow
