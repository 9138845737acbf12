// The program's file dialogs as they first show: the folder named in "Look
// in" (or its nearest existing parent), "Files of type" and the detail
// columns wide enough for their texts, a Help button that shows its topic
// and leaves the dialog open, and a folder typed into the name box with its
// completion pop-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "case_names.h"
#include "file_dialog.h"
#include "help_window.h"

namespace korvane::platform {
namespace {

void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

struct FolderCase {
    const char* name;
    const char* below;  // below the scratch folder; "" the scratch folder itself
    const char* shown;  // what existing_folder gives, below the scratch folder
};

class ExistingFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ExistingFolder, NearestFolderThatExists) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("games/old")));
    const FolderCase& c = GetParam();
    const auto below = [&](const char* path) {
        return QDir::cleanPath(dir.path() + (*path != '\0' ? QStringLiteral("/") + QString::fromLatin1(path) : QString()));
    };
    EXPECT_EQ(existing_folder(below(c.below)).toStdString(), below(c.shown).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Dialog, ExistingFolder,
                         ::testing::Values(FolderCase{"Itself", "games/old", "games/old"},
                                           FolderCase{"MissingLeaf", "games/new", "games"},
                                           FolderCase{"MissingBranch", "gone/deeper/still", ""}),
                         [](const ::testing::TestParamInfo<FolderCase>& param_info) { return std::string(param_info.param.name); });

TEST(ExistingFolder, EmptyGivesHome) {
    EXPECT_EQ(existing_folder(QString()), QDir::homePath());
}

TEST(FileDialog, TextsAndColumnsShowWholeAtFirstShow) {
    QTemporaryDir dir;
    QFile file(dir.path() + QStringLiteral("/Morphy games of the Paris opera box.cbf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300000, 'x'));
    file.close();
    const QStringList filters{QStringLiteral("Chess files (*.cbf *.pgn *.zip *.CBF *.PGN *.ZIP)"),
                              QStringLiteral("All files (*)")};
    QFileDialog dialog(nullptr, QStringLiteral("Open file"), dir.path());
    dialog.setNameFilters(filters);
    dialog.setLabelText(QFileDialog::FileName,
                        QStringLiteral("File name (must be a ChessBase/CBF file, a PGN file or a ZIP containing CBF+CBI files)"));
    prepare_file_dialog(dialog, dir.path());
    add_help_button(dialog, 230);
    dialog.show();
    settle();
    // "Look in" names the folder from the first paint.
    auto* look_in = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    ASSERT_NE(look_in, nullptr);
    EXPECT_FALSE(look_in->currentText().isEmpty());
    EXPECT_TRUE(look_in->currentText().endsWith(QDir(dir.path()).dirName()))
        << look_in->currentText().toStdString();
    // "Files of type" shows its longest filter whole.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_GE(types->width(), types->fontMetrics().horizontalAdvance(filters[0]) + 20);
    EXPECT_TRUE(dialog.rect().contains(types->geometry().translated(types->parentWidget()->mapTo(&dialog, QPoint(0, 0)))));
    // Size, Type and Date as wide as their headers and values.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isVisible());
    QAbstractItemModel* model = tree->model();
    const QModelIndex root = tree->rootIndex();
    ASSERT_GE(model->rowCount(root), 1);
    for (int column = 1; column < model->columnCount(root); ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        int needed = tree->header()->fontMetrics().horizontalAdvance(caption);
        for (int row = 0; row < model->rowCount(root); ++row)
            needed = std::max(needed, tree->fontMetrics().horizontalAdvance(model->index(row, column, root).data().toString()));
        EXPECT_GE(tree->columnWidth(column), needed) << caption.toStdString();
    }
    // Help shows its topic and the dialog stays.
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    QPushButton* help = box->button(QDialogButtonBox::Help);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text().toStdString(), "Help");
    help->click();
    settle();
    EXPECT_TRUE(dialog.isVisible());
    bool shown = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<HelpWindow*>(widget);
        if (window == nullptr || !window->isVisible()) continue;
        shown = window->currentPage().endsWith(QStringLiteral("topic-230.html"));
        window->close();
    }
    EXPECT_TRUE(shown);
    dialog.reject();
}

// A folder typed into the file name box and entered with Return is opened
// and its name-completion pop-up closes, whether it was open at the Return
// or the folder's names were still being read then (the pop-up would show
// them when they come): left open over the empty box, it would lie over
// "Files of type" and the next click, meant for Cancel, would only close it.
struct TypedFolderCase {
    const char* name;
    bool popup_open_at_return;
};

class TypedFolder : public ::testing::TestWithParam<TypedFolderCase> {};

TEST_P(TypedFolder, ReturnOpensItAndClosesTheCompletionPopup) {
    const TypedFolderCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("games/old")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("games/new")));
    QFile file(dir.path() + QStringLiteral("/games/Morphy.pgn"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFileDialog dialog(nullptr, QStringLiteral("Open file"), dir.path());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Chess files (*.cbf *.pgn *.zip)"),
                           QStringLiteral("All files (*)")});
    prepare_file_dialog(dialog, dir.path());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->completer(), nullptr);
    QWidget* popup = name->completer()->popup();
    name->setFocus();
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("games"));
    if (c.popup_open_at_return) {
        // The pop-up offers the folders while the name is typed, and then
        // the names in the folder.
        QTest::keyClicks(name, QDir::cleanPath(dir.path()) + QStringLiteral("/g"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
        QTest::keyClicks(name, QStringLiteral("ames/"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
    } else {
        QTest::keyClicks(name, QDir::cleanPath(folder) + QStringLiteral("/"));
    }
    QTest::keyClick(name, Qt::Key_Return);
    // The folder's names arrive.
    QTest::qWait(200);
    settle();
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder).canonicalPath());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Cancel, clicked as the window system delivers it, closes the dialog.
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    const QPoint at = cancel->mapTo(&dialog, cancel->rect().center());
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(FileDialog, TypedFolder,
                         ::testing::Values(TypedFolderCase{"PopupOpenAtReturn", true},
                                           TypedFolderCase{"FolderStillReadAtReturn", false}),
                         korvane::testing::NamedCase{});

}  // namespace
}  // namespace korvane::platform
