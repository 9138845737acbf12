// The move-text view of the main window (Text1): shows the game model's move
// text, a text with colour and bold runs, as plain text (never markup). The
// text model is the truth and counts a CR LF as two characters; the view
// shows it as one line break, and the 0-based positions that callers pass
// are translated here, so no caller does arithmetic on the view's own
// positions.
#pragma once

#include <QTextEdit>
#include <string>
#include <string_view>

#include "chess/rich_text_model.h"

namespace korvane::mainwindow {

class MoveTextView : public QTextEdit {
    Q_OBJECT

  public:
    explicit MoveTextView(QWidget* parent = nullptr);

    // The operations of the text model, shown at once.
    void appendText(std::string_view text, bool bold, chess::Colour colour);
    void insertText(std::string_view text, int position, bool bold, chess::Colour colour);
    void eraseText(int position, int length);
    void clearText();
    // Selects length characters from position (text-model positions).
    void selectText(int start, int length);
    // The selection in text-model positions.
    int selectionStart() const;
    int selectionLength() const;

    const chess::RichTextModel& model() const { return model_; }

    // The view position of a text-model position.
    int viewPosition(int model_position) const;
    // The text-model position of a view position.
    int modelPosition(int view_position) const;

    // The virtual-key code of a key event (Enter 13, Space 32, PageUp 33 ..
    // Down 40, letters by their capital), or 0 for a key without one.
    static int keyCode(const QKeyEvent* event);

  signals:
    // A key was pressed: the handler may set the code to 0 to swallow the key.
    void keyDown(int& key_code);
    // The user moved the caret or the selection (not the program).
    void caretMoved();
    // A mouse button was pressed in the text.
    void mousePressed(Qt::MouseButton button);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void insertAt(int view_position, std::string_view text, bool bold, chess::Colour colour);

    chess::RichTextModel model_;
    // Set while the program itself changes the text or the selection.
    bool programmatic_ = false;
};

}  // namespace korvane::mainwindow
