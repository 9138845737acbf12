// Printing the move text: the printer dialog of "Print game" and printing
// the selection (or, without one, the whole text) to a printer.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QTextEdit;
class QWidget;

namespace korvane::mainwindow {

inline constexpr const char* kPrintErrorMessage = "There was a problem printing to your printer.";

// Prints text's selection, or all of it when nothing is selected, to
// printer. Returns false when the printer could not be written.
bool printMoveText(const QTextEdit& text, QPrinter& printer);

// Asks for the printer in the dialog titled "Print game" (offering the
// selection when there is one); false when it was cancelled. Tests replace
// the presenter to choose a PDF file instead.
using PrintDialogPresenter = std::function<bool(QWidget* parent, QPrinter& printer, bool has_selection)>;
PrintDialogPresenter setPrintDialogPresenter(PrintDialogPresenter presenter);
bool askPrinter(QWidget* parent, QPrinter& printer, bool has_selection);

}  // namespace korvane::mainwindow
