/*
 * Keeps a rich-text model as the true move text and mirrors every edit into a read-only QTextEdit,
 * where each CR LF shows as one line break. Callers pass model positions; viewPosition and
 * modelPosition translate them by walking the model's plain text, so view positions must be taken
 * from the model before it changes. Every programmatic edit or selection sets programmatic_ and
 * later restores it, so caretMoved fires only for moves the user makes. Keys with a virtual-key
 * code go first to keyDown, whose handler can swallow them.
 */
#include "move_text_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>

#include "chess_text.h"

namespace korvane::mainwindow {

namespace {

// A colour value with red in the lowest byte.
QColor toQColor(chess::Colour colour) {
    // Takes red, green and blue from the low three bytes in that order; for example 0x0000FF gives
    // pure red.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The text as the view shows it: every CR LF one line break.
QString viewText(std::string_view text) {
    QString shown = platform::chessTextToQString(text);
    // Qt treats a lone LF as the line break, so each CR LF pair must become one character; the two
    // position functions count it the same way.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

}  // namespace

MoveTextView::MoveTextView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("Text1"));
    setAcceptRichText(false);
    setReadOnly(true);
    // Read-only but still selectable by keyboard, so key presses keep reaching keyPressEvent and
    // the caret can be moved.
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this]() {
        // Caret changes made by this class's own edits are filtered out here.
        if (!programmatic_) emit caretMoved();
    });
}

int MoveTextView::keyCode(const QKeyEvent* event) {
    switch (event->key()) {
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
    // Qt letter keys carry their capital's code, so this maps Key_C to 67.
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return 65 + (event->key() - Qt::Key_A);
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9)
        return 48 + (event->key() - Qt::Key_0);
    return 0;
}

void MoveTextView::keyPressEvent(QKeyEvent* event) {
    int code = keyCode(event);
    if (code == 0) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // The handler gets code by reference and sets it to 0 to stop the key reaching the text edit.
    emit keyDown(code);
    if (code == 0) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void MoveTextView::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->button());
    QTextEdit::mousePressEvent(event);
}

int MoveTextView::viewPosition(int model_position) const {
    const std::string text = model_.plain();
    // Positions past the end count as the end.
    const int end = std::min<int>(model_position, static_cast<int>(text.size()));
    int view = 0;
    for (int i = 0; i < end; ++i) {
        // The LF of a CR LF pair takes no place of its own in the view.
        if (text[static_cast<std::size_t>(i)] == '\n' && i > 0 &&
            text[static_cast<std::size_t>(i - 1)] == '\r') {
            // For "a\r\nb", model position 3 (before b) gives view 2, and so does model position
            // 2, which lies inside the pair.
            continue;
        }
        ++view;
    }
    return view;
}

int MoveTextView::modelPosition(int view_position) const {
    const std::string text = model_.plain();
    int view = 0;
    int i = 0;
    const int size = static_cast<int>(text.size());
    // A CR LF pair advances two model characters for one view step, so the result never falls
    // between CR and LF; in "a\r\nb" view 2 gives 3.
    while (i < size && view < view_position) {
        if (text[static_cast<std::size_t>(i)] == '\r' && i + 1 < size &&
            text[static_cast<std::size_t>(i + 1)] == '\n') {
            i += 2;
        } else {
            ++i;
        }
        ++view;
    }
    return i;
}

void MoveTextView::insertAt(int view_position, std::string_view text, bool bold,
                            chess::Colour colour) {
    // Saving and restoring the previous flag, rather than clearing it, keeps it set when this runs
    // inside another guarded edit.
    const bool was = programmatic_;
    programmatic_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(view_position);
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setForeground(toQColor(colour));
    cursor.insertText(viewText(text), format);
    programmatic_ = was;
}

void MoveTextView::appendText(std::string_view text, bool bold, chess::Colour colour) {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // The view end is taken before the model grows.
    const int position = end.position();
    model_.append(text, bold, colour);
    insertAt(position, text, bold, colour);
}

void MoveTextView::insertText(std::string_view text, int position, bool bold,
                              chess::Colour colour) {
    const int clamped = std::clamp(position, 0, model_.length());
    // The view position depends on the model text, so it must be computed before the model
    // changes.
    const int view = viewPosition(clamped);
    model_.insert(text, clamped, bold, colour);
    insertAt(view, text, bold, colour);
    // The inserted text is left selected, in model positions.
    selectText(clamped, static_cast<int>(text.size()));
}

void MoveTextView::eraseText(int position, int length) {
    const int start = std::clamp(position, 0, model_.length());
    // A negative length counts as zero, and the end never passes the model's length or falls
    // before start.
    const int end = std::clamp(position + std::max(length, 0), start, model_.length());
    // Both view positions are read before the erase, while the model still matches the view.
    const int view_start = viewPosition(start);
    const int view_end = viewPosition(end);
    model_.erase(start, end - start);
    const bool was = programmatic_;
    programmatic_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(view_start);
    cursor.setPosition(view_end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    programmatic_ = was;
}

void MoveTextView::clearText() {
    const bool was = programmatic_;
    programmatic_ = true;
    model_.clear();
    clear();
    programmatic_ = was;
}

void MoveTextView::selectText(int start, int length) {
    const int from = std::clamp(start, 0, model_.length());
    const int to = std::clamp(start + std::max(length, 0), from, model_.length());
    const bool was = programmatic_;
    programmatic_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(viewPosition(from));
    cursor.setPosition(viewPosition(to), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // Scrolls so that the new selection can be seen.
    ensureCursorVisible();
    programmatic_ = was;
}

int MoveTextView::selectionStart() const {
    // Converts the view's selection back to model positions.
    return modelPosition(textCursor().selectionStart());
}

int MoveTextView::selectionLength() const {
    return modelPosition(textCursor().selectionEnd()) - selectionStart();
}

}  // namespace korvane::mainwindow
