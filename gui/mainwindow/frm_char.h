// frmChar, "Select a symbol": the palette of 40 chess-font symbols that a
// right press in the comment box opens. A click appends the button's symbol
// to the end of the comment box; the palette stays open until closed.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

class QPushButton;
class QTextEdit;

namespace korvane::mainwindow {

// The chess-code bytes of each button, in button order.
const std::array<std::string, 40>& paletteGlyphs();

class frmChar : public QDialog {
    Q_OBJECT

  public:
    // comment_box is the box the symbols go to; font_family draws the chess codes.
    frmChar(QTextEdit* comment_box, const QString& font_family, QWidget* parent = nullptr);
    // Appends button index's symbol to the comment box; another index does nothing.
    void cmdColor_Click(int index);

    std::array<QPushButton*, 40> cmdColor{};

  private:
    QTextEdit* Text4_;
};

// Shows the palette modally over the comment box. Tests replace the
// presenter to click buttons instead of showing the window.
using CharPalettePresenter = std::function<void(frmChar& palette)>;
CharPalettePresenter setCharPalettePresenter(CharPalettePresenter presenter);
void showCharPalette(QWidget* parent, QTextEdit* comment_box, const QString& font_family);

}  // namespace korvane::mainwindow
