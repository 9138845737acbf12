// The file dialogs of the program (open, save, the targets of the writing
// commands): Qt's own dialog, made ready so that its texts and columns show
// whole, its folder is shown from the first paint and, where a dialog has a
// help topic, a Help button beside OK and Cancel.
#pragma once

#include <QString>

class QFileDialog;

namespace korvane::platform {

// The folder a dialog starts in: folder when it exists, else its nearest
// existing parent, else the home folder.
QString existing_folder(const QString& folder);

// Prepares dialog (made with its title, filters and accept mode) to start
// in folder: the program's own widgets, the details view, a size at which
// the "Files of type" list, the file name label and the Size, Type and Date
// columns show their texts whole, and a name-completion pop-up that does
// not stay open over the box that Return has emptied.
void prepare_file_dialog(QFileDialog& dialog, const QString& folder);

// Adds a "Help" button that shows help topic without closing the dialog.
void add_help_button(QFileDialog& dialog, int topic);

}  // namespace korvane::platform
