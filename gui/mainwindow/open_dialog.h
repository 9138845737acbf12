// The open dialog of the File menu's "Open database": a modal file dialog
// titled "Open file" that starts in a folder and offers CBF, PGN and ZIP
// files. Every dialog goes through one presenter, which tests replace to
// give the answer.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace korvane::mainwindow {

inline constexpr const char* kOpenDialogTitle = "Open file";
inline constexpr const char* kOpenDialogLabel =
    "File name (must be a ChessBase/CBF file, a PGN file or a ZIP containing CBF+CBI files)";

// Asks for a database file starting in folder; returns the chosen full path,
// or nothing when the dialog was cancelled.
using OpenDialogPresenter =
    std::function<std::optional<QString>(QWidget* parent, const QString& folder)>;

// Installs presenter for every later dialog and returns the one it replaces;
// an empty presenter puts back the one that shows a QFileDialog.
OpenDialogPresenter setOpenDialogPresenter(OpenDialogPresenter presenter);

// Shows the dialog through the installed presenter.
std::optional<QString> askDatabaseFile(QWidget* parent, const QString& folder);

}  // namespace korvane::mainwindow
