// "Print game" to a PDF file without the dialog: pdftotext reads back the
// move text, or only its selection.
#include <gtest/gtest.h>

#include <QAction>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <string>

#include "frm_main.h"
#include "main_window_fixture.h"
#include "move_text_view.h"
#include "print_game.h"

namespace korvane::mainwindow {
namespace {

using namespace korvane::mainwindow::test;

// The text without blanks and line ends, for comparing a PDF's text with the view's.
std::string squeezed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Form feeds are dropped too, since pdftotext ends each page with one; what is left is the
        // run of visible characters, which does not depend on where the PDF breaks its lines.
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f' && c != '\t') out += c;
    }
    return out;
}

// Swaps in a dialog presenter that aims the printer at game.pdf in the test folder and accepts,
// triggers Print, puts the old presenter back and returns pdftotext's output; 2>&1 brings its
// error text into the comparison when no PDF was written.
std::string printedText(Window& w) {
    const std::string pdf = (w.dir / "game.pdf").string();
    const PrintDialogPresenter previous =
        setPrintDialogPresenter([&pdf](QWidget*, QPrinter& printer, bool) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            return true;
        });
    w.win->mnuPrint->trigger();
    setPrintDialogPresenter(previous);
    return korvane::testing::run_in(w.dir.path(), "pdftotext -enc UTF-8 game.pdf - 2>&1");
}

TEST(PrintGame, WholeTextAndSelectionToPdf) {
    Window w;
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    w.drag("g1", "f3");
    const std::string whole = w.win->Text1->toPlainText().toStdString();
    ASSERT_FALSE(squeezed(whole).empty());
    // Clearing the selection makes the whole move text print; a cursor with a selection would
    // print only that part.
    QTextCursor none = w.win->Text1->textCursor();
    none.clearSelection();
    w.win->Text1->setTextCursor(none);
    EXPECT_EQ(squeezed(printedText(w)), squeezed(whole));
    // A selection prints alone.
    const QTextCursor part = w.win->Text1->document()->find(QStringLiteral("e5"));
    ASSERT_TRUE(part.hasSelection());
    w.win->Text1->setTextCursor(part);
    EXPECT_EQ(squeezed(printedText(w)), "e5");
    EXPECT_TRUE(w.messages.texts.empty());
}

TEST(PrintGame, CancelledDialogPrintsNothing) {
    Window w;
    // The dialog is cancelled with an output path that cannot be written; no message shows that
    // nothing was printed, since printing there reports an error, as the next test shows.
    const PrintDialogPresenter previous = setPrintDialogPresenter([](QWidget*, QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
        return false;
    });
    w.win->mnuPrint->trigger();
    setPrintDialogPresenter(previous);
    EXPECT_TRUE(w.messages.texts.empty());
}

TEST(PrintGame, APrinterThatCannotBeWrittenSaysSo) {
    Window w;
    const PrintDialogPresenter previous = setPrintDialogPresenter([](QWidget*, QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
        return true;
    });
    w.win->mnuPrint->trigger();
    setPrintDialogPresenter(previous);
    // Accepting the same unwritable path yields exactly one message, the print error text.
    ASSERT_EQ(w.messages.texts.size(), 1U);
    EXPECT_EQ(w.messages.texts[0], kPrintErrorMessage);
}

}  // namespace
}  // namespace korvane::mainwindow
