// The move text's pop-up menu and the comment box in the window: key C
// opens the box with the move's comment, "Enter text" stores a new one, a
// move that cannot take a comment says so, and the symbol palette appends
// to the end of the box.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <string>

#include "chess_text.h"
#include "eval_chart_view.h"
#include "frm_char.h"
#include "frm_main.h"
#include "gamefiles/move_comment.h"
#include "main_window_fixture.h"

namespace korvane::mainwindow {
namespace {

using namespace korvane::mainwindow::test;

TEST(CommentBox, KeyCOpensItAndEnterTextStoresTheComment) {
    Window w;
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    ASSERT_EQ(w.g().ply_count, 2);
    w.g().current_ply = 1;
    int key = 67;  // "C"
    w.win->Text1_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(w.win->Text4->isVisible());
    EXPECT_TRUE(w.win->cmdAccept->isVisible());
    EXPECT_EQ(w.win->cmdAccept->text().toStdString(), "Enter text");
    EXPECT_EQ(w.win->Text4->toPlainText().toStdString(), "");
    // A text with a figurine, typed as its glyph.
    w.win->Text4->setPlainText(QStringLiteral("good ") + platform::chessTextToQString("\xA4"));
    w.win->cmdAccept->click();
    EXPECT_FALSE(w.win->Text4->isVisible());
    EXPECT_TRUE(w.g().move_bytes[1] >= 128);
    EXPECT_NE(w.g().annotation_code[1].find("good"), std::string::npos);
    EXPECT_NE(w.win->move_text_plain().find("good"), std::string::npos) << w.win->move_text_plain();
    // Opening again shows the decoded text of the record, the glyph included.
    w.win->mnuPUaddtext->trigger();
    EXPECT_EQ(platform::qStringToChessText(w.win->Text4->toPlainText()), "good \xA4");
    EXPECT_TRUE(w.messages.texts.empty());
}

TEST(CommentBox, AMoveThatCannotTakeACommentSaysSo) {
    Window w;
    w.drag("e2", "e4");
    w.g().move_bytes[0] = 0;  // a null move
    w.g().current_ply = 0;
    w.win->mnuPUaddtext_Click();
    w.win->Text4->setPlainText(QStringLiteral("text"));
    w.win->cmdAccept_Click();
    ASSERT_EQ(w.messages.texts.size(), 1U);
    EXPECT_EQ(w.messages.texts[0], gamefiles::move_cannot_take_comment_message);
    EXPECT_EQ(w.g().annotation_code[0], "");
    // The annotation menus refuse it the same way.
    w.win->mnuAdd1[1]->trigger();
    EXPECT_EQ(w.messages.texts.size(), 2U);
    EXPECT_EQ(w.g().move_bytes[0], 0);
}

TEST(CommentBox, PaletteAppendsAtTheEnd) {
    Window w;
    w.win->Text4->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = w.win->Text4->textCursor();
    cursor.setPosition(0);
    w.win->Text4->setTextCursor(cursor);
    frmChar palette(w.win->Text4, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(palette.windowTitle().toStdString(), "Select a symbol");
    for (int k = 0; k < 3; ++k) palette.cmdColor[5]->click();
    palette.cmdColor_Click(37);
    palette.cmdColor_Click(40);  // no such button
    EXPECT_EQ(platform::qStringToChessText(w.win->Text4->toPlainText()), "ab\xA7\xA7\xA7\x95..\x95");
    // A right press in the comment box opens the palette.
    bool opened = false;
    const CharPalettePresenter previous = setCharPalettePresenter([&](frmChar& p) {
        opened = true;
        p.cmdColor_Click(39);
    });
    w.win->Text4_MouseDown(Qt::RightButton);
    setCharPalettePresenter(previous);
    EXPECT_TRUE(opened);
    EXPECT_EQ(platform::qStringToChessText(w.win->Text4->toPlainText()), "ab\xA7\xA7\xA7\x95..\x95||");
}

TEST(CommentBox, PopupMenuEditsTheGame) {
    Window w;
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    w.drag("g1", "f3");
    w.g().current_ply = 1;
    w.win->mnuDeleteLine->trigger();
    EXPECT_EQ(w.g().ply_count, 1);
    w.g().current_ply = 0;
    w.win->mnuAdd1[1]->trigger();
    EXPECT_EQ(w.g().annotation_code[0], std::string("\x01\xFF"));
    w.win->mnuDeleteComments->trigger();
    EXPECT_EQ(w.g().annotation_code[0], "");
    EXPECT_EQ(w.g().move_bytes[0] & 128, 0);
}

}  // namespace
}  // namespace korvane::mainwindow
