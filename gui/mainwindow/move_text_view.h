// The move-text view Text1: a read-only text widget that shows the text
// model of the current game (plain text with colour and bold runs) and
// keeps the model beside its document. Positions in its interface count the
// model's characters (bytes of the Windows-1252 text, a CR LF counting
// two); the view maps them to document positions through a table built
// from the model's bytes and never works out a ply's position itself.
#pragma once

#include <QString>
#include <QTextEdit>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/game_options.h"
#include "chess/rich_text_model.h"

namespace korvane::mainwindow {

class MoveTextView : public QTextEdit {
    Q_OBJECT

  public:
    explicit MoveTextView(QWidget* parent = nullptr);

    // --- the text model's operations (0-based model positions) -------------
    // Appends text at the end in one weight and colour; the text from index
    // 1 to the end is left selected.
    void appendText(std::string_view text, bool bold, chess::Colour colour);
    // Inserts text at position (clamped to the text); the inserted text is left selected.
    void insertText(std::string_view text, int position, bool bold, chess::Colour colour);
    // Deletes length characters from position (clamped to the text).
    void eraseText(int position, int length);
    // Empties the text.
    void clearText();
    // Selects length characters from start (clamped) and scrolls the selection into view.
    void selectText(int start, int length);
    // Selection start and length in model positions.
    int selectionStartPosition() const;
    int selectionLengthChars() const;
    // Moves the caret to the end and scrolls there (the key stroke Ctrl+End).
    void scrollToEnd();

    const chess::RichTextModel& model() const { return model_; }
    std::string plainBytes() const { return model_.plain(); }
    int textLength() const { return model_.length(); }

    // Document position of a model position, and the model position of a
    // document position (a position inside a CR LF maps to the CR).
    int documentPosition(int modelPosition) const;
    int modelPosition(int documentPosition) const;

    // The key handler of the move text: receives the key code (the
    // platform's virtual-key numbers) and sets it to 0 when it has used the key.
    void setKeyDownHandler(std::function<void(int&)> handler) { keyDown_ = std::move(handler); }

    // Virtual-key code of a Qt key, 0 for a key the move text does not pass on.
    static int virtualKeyCode(int qtKey);

  signals:
    // A mouse button was pressed in the text (before the caret moves).
    void mousePressed(Qt::MouseButton button, QPoint globalPos);
    // The user moved the caret with the mouse (a click or a drag has ended).
    void caretMoved();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Inserts text at model position at (the model is already changed by the caller).
    void insertIntoDocument(std::string_view text, int at, bool bold, chess::Colour colour);

    chess::RichTextModel model_;
    // Document position of every model position 0..length (one entry more than characters).
    std::vector<int> docPos_{0};
    // Display text of every byte: chess codes as glyphs, the rest by Windows-1252;
    // CR shows nothing and LF breaks the line.
    std::array<QString, 256> glyphs_;
    // The model selection last set and the document selection it gave.
    int selStart_ = 0;
    int selLength_ = 0;
    int selDocStart_ = 0;
    int selDocEnd_ = 0;
    std::function<void(int&)> keyDown_;
};

}  // namespace korvane::mainwindow
