// The move-text view on the offscreen platform: it shows exactly the text
// and runs of the game's text model, inserts text as text, maps clicks back
// through the model's positions, and passes keys to the navigation.
#include "move_text_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>
#include <sstream>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/notation_text.h"
#include "chess/replay.h"
#include "chess/san_match.h"
#include "chess_text.h"
#include "navigation/move_navigation.h"

namespace korvane::mainwindow {
namespace {

using chess::Colour;
using navigation::MoveNavigation;

// A headless window whose move text is the view: every move-text operation
// goes to both, and the caret is read from the view.
class ViewWindow : public navigation::HeadlessNavigationWindow {
  public:
    explicit ViewWindow(MoveTextView& view) : view_(view) {}
    void rtf_append(std::string_view text, bool bold, Colour colour) override {
        HeadlessWindow::rtf_append(text, bold, colour);
        view_.appendText(text, bold, colour);
    }
    void rtf_insert(std::string_view text, int position, bool bold, Colour colour) override {
        HeadlessWindow::rtf_insert(text, position, bold, colour);
        view_.insertText(text, position, bold, colour);
    }
    void rtf_delete(int position, int length) override {
        HeadlessWindow::rtf_delete(position, length);
        view_.eraseText(position, length);
    }
    void clear_move_text() override {
        HeadlessWindow::clear_move_text();
        view_.clearText();
    }
    void select_move_text(int start, int length) override {
        HeadlessWindow::select_move_text(start, length);
        view_.selectText(start, length);
    }
    int move_text_caret() const override { return view_.selectionStartPosition(); }

  private:
    MoveTextView& view_;
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// A game with nested variations, a long comment, figurines and an inserted
// annotation, shown in the view.
struct ViewGame {
    MoveTextView view;
    ViewWindow window{view};
    std::unique_ptr<chess::GameState> g = std::make_unique<chess::GameState>();
    MoveNavigation nav{*g, window};

    explicit ViewGame(bool figurines) {
        view.resize(420, 900);
        view.show();
        g->window = &window;
        g->options.use_figurines = figurines;
        g->options.main_line_bold = true;
        chess::setup_start_position(*g);
        const std::vector<std::string> tokens = words(
            "e4 e5 ( c5 Nf3 ( c3 d5 ) d6 ) Nf3 Nc6 Bb5 a6 ( Nf6 O-O ) Ba4 Nf6 O-O Be7 Re1 b5 Bb3 "
            "d6");
        std::vector<bool> flags(tokens.size(), false);
        EXPECT_TRUE(chess::encode_san_moves(*g, tokens, flags).complete);
        // A long comment on 2.Nf3 (stream position 11).
        g->move_bytes[11] |= 128;
        g->comment_text[11] = "(<b>Knights</b> & \"bishops\" before the queen)";
        view.setKeyDownHandler([this](int& key) { nav.key_down(key); });
        QObject::connect(&view, &MoveTextView::caretMoved, [this] { nav.sel_change(); });
        QObject::connect(&view, &MoveTextView::mousePressed, [this](Qt::MouseButton b, QPoint) {
            nav.mouse_down(b == Qt::RightButton);
        });
        chess::show_game(*g);
        // 1...e5 annotated in place, as the annotation commands do.
        chess::remove_notation_text(*g, 1);
        std::string annotated = "e5!";
        chess::insert_notation_text(*g, 1, annotated, false, 0);
    }
};

// The text the view must show for model bytes: each byte by the chess-text
// table, CR LF as one line break.
QString expectedText(const std::string& bytes) {
    QString out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') continue;
        out += bytes[i] == '\n' ? QStringLiteral("\n")
                                : platform::chessTextToQString(std::string_view(&bytes[i], 1));
    }
    return out;
}

// Checks the view's document against the text model: the same text, and
// every character in its run's colour and weight.
void expectShowsModel(const MoveTextView& view, const chess::RichTextModel& model) {
    EXPECT_EQ(view.model().runs(), model.runs());
    EXPECT_EQ(view.toPlainText(), expectedText(model.plain()));
    int at = 0;
    for (const chess::TextRun& run : model.runs()) {
        for (std::size_t k = 0; k < run.text.size(); ++k, ++at) {
            if (run.text[k] == '\r' || run.text[k] == '\n') continue;
            QTextCursor c(view.document());
            c.setPosition(view.documentPosition(at) + 1);
            const QTextCharFormat f = c.charFormat();
            const QColor colour = f.foreground().color();
            const Colour rgb = static_cast<Colour>(colour.red()) |
                               (static_cast<Colour>(colour.green()) << 8) |
                               (static_cast<Colour>(colour.blue()) << 16);
            ASSERT_EQ(rgb, run.colour) << "character " << at;
            ASSERT_EQ(f.fontWeight() == QFont::Bold, run.bold) << "character " << at;
        }
    }
}

TEST(MoveTextView, ShowsTheTextAndRunsOfTheModel) {
    for (bool figurines : {false, true}) {
        ViewGame v(figurines);
        const std::string plain = v.window.move_text_plain();
        const std::string knight =
            figurines ? std::string(1, static_cast<char>(164)) : std::string("N");
        EXPECT_NE(plain.find("2." + knight + "f3"), std::string::npos) << plain;
        EXPECT_NE(plain.find("Knights"), std::string::npos);
        EXPECT_NE(plain.find("\r\n"), std::string::npos);
        expectShowsModel(v.view, v.window.move_text());
        // Removing a ply's text keeps both in step.
        chess::remove_notation_text(*v.g, 4);
        expectShowsModel(v.view, v.window.move_text());
    }
}

TEST(MoveTextView, InsertsMarkupAsPlainText) {
    MoveTextView view;
    const std::string text = "<b>bold</b> &amp; <i>x</i> <br>";
    view.appendText(text, false, 0);
    view.insertText("<font color=red>", 3, true, 255);
    EXPECT_EQ(view.toPlainText(),
              QString::fromLatin1("<b><font color=red>bold</b> &amp; <i>x</i> <br>"));
    QTextCursor c(view.document());
    c.setPosition(1);
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(view.plainBytes(), "<b><font color=red>bold</b> &amp; <i>x</i> <br>");
}

TEST(MoveTextView, PositionsMapThroughTheModel) {
    MoveTextView view;
    view.appendText("ab\r\ncd", false, 0);
    const char figurine = static_cast<char>(162);
    view.appendText(std::string(1, figurine) + "e4", true, 0);
    EXPECT_EQ(view.textLength(), 9);
    EXPECT_EQ(view.documentPosition(2), 2);  // CR
    EXPECT_EQ(view.documentPosition(3), 2);  // LF: one line break in the document
    EXPECT_EQ(view.documentPosition(4), 3);  // c
    EXPECT_EQ(view.modelPosition(2), 2);
    EXPECT_EQ(view.modelPosition(3), 4);
    for (int p = 0; p <= view.textLength(); ++p) {
        EXPECT_EQ(view.modelPosition(view.documentPosition(p)), p == 3 ? 2 : p);
    }
    view.eraseText(1, 4);  // "b\r\nc"
    EXPECT_EQ(view.plainBytes(),
              "a"
              "d" +
                  std::string(1, figurine) + "e4");
    EXPECT_EQ(view.toPlainText(), expectedText(view.plainBytes()));
    view.selectText(2, 3);
    EXPECT_EQ(view.selectionStartPosition(), 2);
    EXPECT_EQ(view.selectionLengthChars(), 3);
    EXPECT_EQ(view.textCursor().selectedText(), expectedText(std::string(1, figurine) + "e4"));
    view.selectText(50, 10);  // clamped to the end
    EXPECT_EQ(view.selectionStartPosition(), view.textLength());
    view.clearText();
    EXPECT_EQ(view.textLength(), 0);
    EXPECT_EQ(view.toPlainText(), QString());
}

// Clicks at the middle of every ply's text select that ply and show its position.
TEST(MoveTextView, ClicksSelectThePlyUnderTheCaret) {
    ViewGame v(true);
    for (int ply = 0; ply < v.g->ply_count; ++ply) {
        if (v.g->move_text[ply].empty()) continue;
        const int model = v.g->ply_text_pos[ply] - 1 + std::max(1, v.g->ply_text_len[ply] / 2);
        // Bring the place into view first, then click on it.
        v.view.selectText(model, 0);
        QTextCursor c(v.view.document());
        c.setPosition(v.view.documentPosition(model));
        const QRect r = v.view.cursorRect(c);
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {},
                          QPoint(r.left() + 1, r.center().y()));
        ASSERT_EQ(v.g->current_ply, ply) << v.g->move_text[ply];
        EXPECT_EQ(v.window.drawn_fen, chess::fen_of(v.g->level()));
        EXPECT_EQ(v.view.selectionStartPosition(), v.g->ply_text_pos[ply] - 1);
        EXPECT_EQ(v.view.selectionLengthChars(), v.g->ply_text_len[ply]);
    }
    // A right click opens no ply.
    const int before = v.g->current_ply;
    QTest::mouseClick(v.view.viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(v.g->current_ply, before);
    EXPECT_TRUE(v.nav.state.right_button_down);
}

// Keys typed into the view step through every move; the selection shows the ply's text.
TEST(MoveTextView, KeysStepThroughTheGame) {
    for (Qt::Key key : {Qt::Key_F, Qt::Key_Right}) {
        ViewGame v(false);
        std::vector<int> expected;
        for (int p = 0; p < v.g->ply_count; ++p) {
            if (!v.g->move_text[p].empty()) expected.push_back(p);
        }
        QTest::keyClick(&v.view, Qt::Key_Home);
        ASSERT_EQ(v.g->current_ply, -1);
        std::vector<int> visited;
        for (int step = 0; step < 2 * v.g->ply_count; ++step) {
            const int before = v.g->current_ply;
            QTest::keyClick(&v.view, key);
            if (v.g->current_ply == before) break;
            const int ply = v.g->current_ply;
            visited.push_back(ply);
            const std::string shown =
                v.view.plainBytes().substr(static_cast<std::size_t>(v.g->ply_text_pos[ply] - 1),
                                           static_cast<std::size_t>(v.g->ply_text_len[ply]));
            EXPECT_EQ(v.view.textCursor().selectedText(), expectedText(shown));
            EXPECT_EQ(v.window.drawn_fen, chess::fen_of(v.g->level()));
        }
        EXPECT_EQ(visited, expected) << "key " << key;
    }
    ViewGame v(false);
    QTest::keyClick(&v.view, Qt::Key_End);
    EXPECT_EQ(v.g->current_ply, v.g->ply_count - 1);
    QTest::keyClick(&v.view, Qt::Key_Home);
    EXPECT_EQ(v.g->current_ply, -1);
    EXPECT_EQ(v.window.drawn_fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(MoveTextView, VirtualKeyCodes) {
    EXPECT_EQ(MoveTextView::virtualKeyCode(Qt::Key_Return), 13);
    EXPECT_EQ(MoveTextView::virtualKeyCode(Qt::Key_Enter), 13);
    EXPECT_EQ(MoveTextView::virtualKeyCode(Qt::Key_Space), 32);
    EXPECT_EQ(MoveTextView::virtualKeyCode(Qt::Key_PageUp), 33);
    EXPECT_EQ(MoveTextView::virtualKeyCode(Qt::Key_Down), 40);
    EXPECT_EQ(MoveTextView::virtualKeyCode(Qt::Key_V), 86);
    EXPECT_EQ(MoveTextView::virtualKeyCode(Qt::Key_Escape), 0);
}

}  // namespace
}  // namespace korvane::mainwindow

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
