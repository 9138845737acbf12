// Text7, the FEN box: the FEN of the drawn position, and the text that "Set
// FEN position" reads. It holds one line. With the toolbars on top it is a
// one-line box that scrolls sideways; on the left toolbar it is a tall
// narrow box in which the line wraps.
#pragma once

#include <QPlainTextEdit>
#include <QString>

class QKeyEvent;
class QMimeData;

namespace korvane::mainwindow {

class FenBox : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit FenBox(QWidget* parent = nullptr);
    // The box's one line.
    QString text() const;
    void setText(const QString& text);
    // True: the line wraps inside the box (the tall shape); false: it stays
    // on one row and the box scrolls with the caret.
    void setWrapping(bool wrap);
    bool wrapping() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }

  protected:
    // Return and Enter add no line break.
    void keyPressEvent(QKeyEvent* event) override;
    // Pasted or dropped line breaks become blanks.
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace korvane::mainwindow
