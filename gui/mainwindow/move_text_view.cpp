#include "move_text_view.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>
#include <cassert>

#include "chess_text.h"

namespace korvane::mainwindow {

namespace {

constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';

// Character format of a run: its colour (red in the lowest byte) and weight.
QTextCharFormat runFormat(bool bold, chess::Colour colour) {
    QTextCharFormat format;
    format.setForeground(
        QBrush(QColor(static_cast<int>(colour & 0xFFU), static_cast<int>((colour >> 8) & 0xFFU),
                      static_cast<int>((colour >> 16) & 0xFFU))));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

bool isArrowKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

MoveTextView::MoveTextView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("Text1"));
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The main window pops up its own menu on a right click.
    setContextMenuPolicy(Qt::PreventContextMenu);
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        if (byte == carriage_return) continue;
        glyphs_[static_cast<std::size_t>(b)] =
            byte == line_feed ? QStringLiteral("\n")
                              : platform::chessTextToQString(std::string_view(&byte, 1));
    }
}

int MoveTextView::virtualKeyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        default:
            break;
    }
    // Letters and digits have the same numbers as their virtual keys.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    return 0;
}

void MoveTextView::insertIntoDocument(std::string_view text, int at, bool bold,
                                      chess::Colour colour) {
    assert(at >= 0 && at < static_cast<int>(docPos_.size()));
    const int docAt = docPos_[static_cast<std::size_t>(at)];
    QString shown;
    std::vector<int> added;
    added.reserve(text.size());
    for (char c : text) {
        added.push_back(docAt + static_cast<int>(shown.size()));
        shown += glyphs_[static_cast<unsigned char>(c)];
    }
    QTextCursor cursor(document());
    cursor.setPosition(docAt);
    cursor.insertText(shown, runFormat(bold, colour));
    const int grown = static_cast<int>(shown.size());
    for (auto it = docPos_.begin() + at; it != docPos_.end(); ++it) *it += grown;
    docPos_.insert(docPos_.begin() + at, added.begin(), added.end());
}

void MoveTextView::appendText(std::string_view text, bool bold, chess::Colour colour) {
    const int at = model_.length();
    model_.append(text, bold, colour);
    insertIntoDocument(text, at, bold, colour);
    selectText(1, model_.length() - 1);
}

void MoveTextView::insertText(std::string_view text, int position, bool bold,
                              chess::Colour colour) {
    const int at = std::clamp(position, 0, model_.length());
    model_.insert(text, at, bold, colour);
    insertIntoDocument(text, at, bold, colour);
    selectText(at, static_cast<int>(text.size()));
}

void MoveTextView::eraseText(int position, int length) {
    const int total = model_.length();
    const int from = std::clamp(position, 0, total);
    const int to = std::clamp(from + std::max(length, 0), from, total);
    if (to == from) return;
    model_.erase(from, to - from);
    const int docFrom = docPos_[static_cast<std::size_t>(from)];
    const int docTo = docPos_[static_cast<std::size_t>(to)];
    QTextCursor cursor(document());
    cursor.setPosition(docFrom);
    cursor.setPosition(docTo, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    docPos_.erase(docPos_.begin() + from, docPos_.begin() + to);
    for (auto it = docPos_.begin() + from; it != docPos_.end(); ++it) *it -= docTo - docFrom;
}

void MoveTextView::clearText() {
    model_.clear();
    clear();
    docPos_.assign(1, 0);
    selStart_ = selLength_ = selDocStart_ = selDocEnd_ = 0;
}

int MoveTextView::documentPosition(int modelPos) const {
    return docPos_[static_cast<std::size_t>(std::clamp(modelPos, 0, model_.length()))];
}

int MoveTextView::modelPosition(int documentPos) const {
    const auto it = std::lower_bound(docPos_.begin(), docPos_.end(), documentPos);
    if (it == docPos_.end()) return model_.length();
    return static_cast<int>(it - docPos_.begin());
}

void MoveTextView::selectText(int start, int length) {
    const int total = model_.length();
    const int from = std::clamp(start, 0, total);
    const int to = std::clamp(from + std::max(length, 0), from, total);
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition(from));
    cursor.setPosition(documentPosition(to), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    selStart_ = from;
    selLength_ = to - from;
    selDocStart_ = cursor.selectionStart();
    selDocEnd_ = cursor.selectionEnd();
}

int MoveTextView::selectionStartPosition() const {
    const QTextCursor cursor = textCursor();
    if (cursor.selectionStart() == selDocStart_ && cursor.selectionEnd() == selDocEnd_)
        return selStart_;
    return modelPosition(cursor.selectionStart());
}

int MoveTextView::selectionLengthChars() const {
    const QTextCursor cursor = textCursor();
    if (cursor.selectionStart() == selDocStart_ && cursor.selectionEnd() == selDocEnd_)
        return selLength_;
    return modelPosition(cursor.selectionEnd()) - modelPosition(cursor.selectionStart());
}

void MoveTextView::scrollToEnd() {
    selectText(model_.length(), 0);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void MoveTextView::keyPressEvent(QKeyEvent* event) {
    const int code = virtualKeyCode(event->key());
    if (code == 0 || !keyDown_) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // The arrow keys move the caret first, as in a text box; the navigation
    // then shows the ply they reached.
    if (isArrowKey(event->key())) QTextEdit::keyPressEvent(event);
    int key = code;
    keyDown_(key);
    event->accept();
}

void MoveTextView::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->button(), event->globalPosition().toPoint());
    QTextEdit::mousePressEvent(event);
}

void MoveTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit caretMoved();
}

}  // namespace korvane::mainwindow
