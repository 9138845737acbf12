#include "file_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

#include "help_window.h"

namespace korvane::platform {

namespace {

// Room a combo box takes besides its text (frame, arrow, margins).
constexpr int kComboChrome = 48;

}  // namespace

QString existing_folder(const QString& folder) {
    QString path = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!path.isEmpty()) {
        if (QFileInfo(path).isDir()) return path;
        const QString parent = QFileInfo(path).path();
        if (parent == path) break;
        path = parent;
    }
    return QDir::homePath();
}

void prepare_file_dialog(QFileDialog& dialog, const QString& folder) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    // The folder is set before the first show, so that "Look in" names it
    // from the start.
    const QString start = existing_folder(folder);
    dialog.setDirectory(start);
    if (auto* look_in = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        look_in->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        if (look_in->currentText().isEmpty()) look_in->setEditText(QDir::toNativeSeparators(start));
    }
    // "Files of type" as wide as its longest filter.
    int width = dialog.sizeHint().width();
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        const QFontMetrics metrics(types->font());
        int longest = 0;
        for (const QString& filter : dialog.nameFilters())
            longest = std::max(longest, metrics.horizontalAdvance(filter));
        types->setMinimumWidth(longest + kComboChrome);
        int label = 0;
        for (const QLabel* text : dialog.findChildren<QLabel*>())
            label = std::max(label, text->fontMetrics().horizontalAdvance(text->text()));
        width = std::max(width, label + longest + kComboChrome + 120);
    }
    // The details: each column but the name as wide as its texts; the name
    // column takes the rest.
    if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        const QFontMetrics metrics(tree->font());
        // A long size, a long type and a date as the model writes them.
        const int columns = metrics.horizontalAdvance(QStringLiteral("1023.99 KiB")) +
                            metrics.horizontalAdvance(QStringLiteral("File Folder")) +
                            metrics.horizontalAdvance(QStringLiteral("31/12/2026 23:59")) +
                            metrics.horizontalAdvance(QStringLiteral("Date Modified")) + 320;
        width = std::max(width, columns + 260);
    }
    // Return in the file name box opens a typed folder in the dialog (or
    // takes a file) and empties the box. The name-completion pop-up must
    // not stay open over the empty box: it would list the new folder over
    // "Files of type" and the buttons and take the next click, meant for
    // one of them. It stays open because the box takes the Return, and it
    // opens again when the folder's names arrive after a Return given
    // while they were still being read; both times it is closed here (the
    // completer's own reaction to the names runs first).
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        if (QCompleter* completer = name->completer()) {
            QAbstractItemView* popup = completer->popup();
            QObject::connect(name, &QLineEdit::returnPressed, popup, [popup]() { popup->hide(); });
            if (auto* names = qobject_cast<QFileSystemModel*>(completer->model())) {
                QObject::connect(names, &QFileSystemModel::directoryLoaded, popup, [name, popup]() {
                    if (name->text().isEmpty()) popup->hide();
                });
            }
        }
    }
    dialog.resize(std::max(dialog.width(), width), std::max(dialog.height(), dialog.sizeHint().height()));
}

void add_help_button(QFileDialog& dialog, int topic) {
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (box == nullptr) return;
    QPushButton* help = box->addButton(QDialogButtonBox::Help);
    help->setText(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("cmdHelp"));
    QObject::connect(help, &QPushButton::clicked, &dialog, [topic]() { show_help_topic(topic); });
}

}  // namespace korvane::platform
