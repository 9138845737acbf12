#include "print_game.h"

#include <QAbstractPrintDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <memory>

namespace korvane::mainwindow {

namespace {

PrintDialogPresenter& presenter() {
    static PrintDialogPresenter installed;
    return installed;
}

}  // namespace

bool printMoveText(const QTextEdit& text, QPrinter& printer) {
    // A copy laid out on the printer's pages (a document with a page size
    // is printed without page numbers): the selection with its colours and
    // weights, or the whole text.
    std::unique_ptr<QTextDocument> pages(text.document()->clone());
    const QTextCursor cursor = text.textCursor();
    if (cursor.hasSelection()) {
        pages->clear();
        QTextCursor(pages.get()).insertFragment(cursor.selection());
    }
    pages->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    pages->print(&printer);
    return printer.printerState() != QPrinter::Error;
}

PrintDialogPresenter setPrintDialogPresenter(PrintDialogPresenter replacement) {
    PrintDialogPresenter previous = std::move(presenter());
    presenter() = std::move(replacement);
    return previous;
}

bool askPrinter(QWidget* parent, QPrinter& printer, bool has_selection) {
    if (presenter()) return presenter()(parent, printer, has_selection);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print game"));
    // No page numbers; the selection when there is one, else all pages.
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    options.setFlag(QAbstractPrintDialog::PrintPageRange, false);
    options.setFlag(QAbstractPrintDialog::PrintSelection, has_selection);
    dialog.setOptions(options);
    if (has_selection) printer.setPrintRange(QPrinter::Selection);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace korvane::mainwindow
