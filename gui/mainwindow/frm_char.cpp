/*
 * Builds the "Select a symbol" palette: 40 buttons in a grid of 10 columns by 4 rows, each
 * labelled with one entry of paletteGlyphs drawn in the given font. A click calls cmdColor_Click
 * with the button's index, which appends that entry's text to the comment box. showCharPalette
 * creates the palette afresh and passes it to an installed presenter, or runs it with exec when
 * none is set.
 */
#include "frm_char.h"

#include <QFont>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include "chess_text.h"
#include "twips.h"

namespace korvane::mainwindow {

namespace {

CharPalettePresenter& presenter() {
    static CharPalettePresenter installed;
    return installed;
}

}  // namespace

// The table is built once on first use. Entry i belongs to button i, and cmdColor_Click reads it
// by the same index.
const std::array<std::string, 40>& paletteGlyphs() {
    static const std::array<std::string, 40> glyphs = {
        "\xA2", "\xA3", "\xA4", "\xA5", "\xA6", "\xA7", "\x82", "\x83", "\x84", "\x85",
        "\x86", "\x93", "\x89", "\x91", "\x92", "\x87", "\x94", "\xD7", "\x99", "\xAA",
        "\xBA", "\xAB", "\xBB", "\xAC", "\xAD", "\xAE", "\xAF", "\xB0", "\xB1", "\xB2",
        "\xF7", "\xB3", "\xB5", "\xB9", "\xBD", "\xFE", "\x95\x95", "\x95..\x95", "\xDE", "||"};
    return glyphs;
}

frmChar::frmChar(QTextEdit* comment_box, const QString& font_family, QWidget* parent)
    : QDialog(parent), Text4_(comment_box) {
    setObjectName(QStringLiteral("frmChar"));
    setWindowTitle(QStringLiteral("Select a symbol"));
    setModal(true);
    const int dpi = logicalDpiX();
    // Sizes are given in twips and turned into pixels at the dialog's logical DPI. Each button is
    // 15 twips wider and taller than the step between buttons, so neighbours overlap slightly.
    const int width = platform::twipsToPixels(615, dpi);
    const int height = platform::twipsToPixels(495, dpi);
    const int step_x = platform::twipsToPixels(600, dpi);
    const int step_y = platform::twipsToPixels(480, dpi);
    for (int i = 0; i < 40; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("cmdColor%1").arg(i));
        button->setFont(QFont(font_family, 12));
        button->setText(platform::chessTextToQString(paletteGlyphs()[static_cast<std::size_t>(i)]));
        // Index 23, for example, sits in column 3 of row 2.
        button->setGeometry((i % 10) * step_x, (i / 10) * step_y, width, height);
        // Off, so that Enter in the dialog does not click whichever button has focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i]() { cmdColor_Click(i); });
        cmdColor[static_cast<std::size_t>(i)] = button;
    }
    // Just wide and tall enough to reach the right and bottom edges of the last button.
    setFixedSize(9 * step_x + width, 3 * step_y + height);
}

void frmChar::cmdColor_Click(int index) {
    if (index < 0 || index >= 40 || Text4_ == nullptr) return;
    // At the end of the box, wherever its caret stands.
    Text4_->setPlainText(Text4_->toPlainText() +
                         platform::chessTextToQString(paletteGlyphs()[static_cast<std::size_t>(index)]));
    // Moves the caret to the end so the next symbol or keystroke follows the one just added.
    Text4_->moveCursor(QTextCursor::End);
}

CharPalettePresenter setCharPalettePresenter(CharPalettePresenter replacement) {
    CharPalettePresenter previous = std::move(presenter());
    presenter() = std::move(replacement);
    return previous;
}

void showCharPalette(QWidget* parent, QTextEdit* comment_box, const QString& font_family) {
    frmChar palette(comment_box, font_family, parent);
    if (presenter()) {
        presenter()(palette);
    } else {
        palette.exec();
    }
}

}  // namespace korvane::mainwindow
