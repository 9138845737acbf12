// Tests of the help pages and the help window (offscreen).
#include "help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>

#include "message_box.h"

namespace {

using korvane::platform::helpTopicPage;
using korvane::platform::HelpWindow;
using korvane::platform::show_help_topic;

// The folder comes from a build-time macro joined to "/help" by literal concatenation, so the
// pages are read from the source tree.
const QString kHelpFolder = QStringLiteral(KORVANE_SOURCE_DATA_DIR "/help");

// The topic numbers that the main window, the open dialog and the options
// dialog show, with a phrase of each page.
struct Topic {
    int number;
    const char* phrase;
};
const Topic kTopics[] = {
    {100, "The main window"},
    {230, "Opening a database"},
    {250, "Game header"},
    {360, "Saving a database under a new name"},
    {390, "Saving a game"},
    {650, "Exporting and merging games"},
    {720, "Options"},
};

// An unreadable file yields an empty string. The contains checks then fail instead of the test
// crashing.
QString readPage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

TEST(HelpPages, EveryTopicNamedHasItsPageWithATitle) {
    for (const Topic& topic : kTopics) {
        SCOPED_TRACE(topic.number);
        const QString path =
            QDir(kHelpFolder).filePath(QStringLiteral("topic-%1.html").arg(topic.number));
        ASSERT_TRUE(QFile::exists(path));
        // helpTopicPage must return exactly the path built here, so the name pattern
        // "topic-N.html" is part of what is tested.
        EXPECT_EQ(helpTopicPage(kHelpFolder, topic.number), path);
        const QString page = readPage(path);
        EXPECT_TRUE(page.contains(QStringLiteral("<title>")));
        EXPECT_TRUE(page.contains(QLatin1String(topic.phrase)));
    }
}

TEST(HelpPages, EveryLinkLeadsToAPageThatExists) {
    // The capture takes everything between the quotes of each href. Each target is resolved
    // against the help folder, so only links relative to that folder can pass.
    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    const QStringList pages = QDir(kHelpFolder).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& name : pages) {
        auto matches = link.globalMatch(readPage(QDir(kHelpFolder).filePath(name)));
        while (matches.hasNext()) {
            const QString target = matches.next().captured(1);
            SCOPED_TRACE((name + QStringLiteral(" -> ") + target).toStdString());
            EXPECT_TRUE(QFile::exists(QDir(kHelpFolder).filePath(target)));
        }
    }
    // The contents page lists every topic page.
    const QString index = readPage(QDir(kHelpFolder).filePath(QStringLiteral("index.html")));
    for (const Topic& topic : kTopics) {
        EXPECT_TRUE(index.contains(QStringLiteral("topic-%1.html").arg(topic.number)));
    }
}

TEST(HelpPages, UnknownTopicsGiveTheIndexPage) {
    const QString index = QDir(kHelpFolder).filePath(QStringLiteral("index.html"));
    // 1 and 101 sit next to the known topic 100, so only exact topic numbers map to pages.
    // Negative, zero and very large numbers fall back too.
    for (const int topic : {0, -1, 1, 101, 99999}) {
        EXPECT_EQ(helpTopicPage(kHelpFolder, topic), index) << topic;
    }
}

TEST(HelpWindow, ShowsTheTopicPageAndFollowsLinks) {
    HelpWindow window(kHelpFolder);
    window.show();
    for (const Topic& topic : kTopics) {
        window.showTopic(topic.number);
        EXPECT_TRUE(
            window.currentPage().endsWith(QStringLiteral("topic-%1.html").arg(topic.number)));
        EXPECT_TRUE(window.browser()->toPlainText().contains(QLatin1String(topic.phrase)));
    }
    window.showTopic(4242);
    EXPECT_TRUE(window.currentPage().endsWith(QStringLiteral("index.html")));
    EXPECT_TRUE(window.browser()->toPlainText().contains(QStringLiteral("Korvane help")));
    // A link of the contents page opens its topic inside the window.
    window.browser()->setSource(QUrl(QStringLiteral("topic-230.html")));
    EXPECT_TRUE(window.browser()->toPlainText().contains(QStringLiteral("Open file")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Korvane V3.0 Help"));
}

TEST(HelpWindow, ShowHelpTopicOpensOneWindowAndReusesIt) {
    HelpWindow* first = show_help_topic(100);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_TRUE(first->currentPage().endsWith(QStringLiteral("topic-100.html")));
    HelpWindow* second = show_help_topic(230);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->currentPage().endsWith(QStringLiteral("topic-230.html")));
    second->close();
    // Any deferred deletions that closing the window posted are run now, so nothing from this
    // window outlives the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Help asked for from a modal dialog belongs to that dialog, so the modal
// dialog does not block it.
TEST(HelpWindow, HelpFromAModalDialogBelongsToTheDialog) {
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    // The check confirms that the dialog really is the active modal widget before help is
    // requested, because the parent chosen depends on that.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    HelpWindow* window = show_help_topic(720);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &dialog);
    EXPECT_TRUE(window->currentPage().endsWith(QStringLiteral("topic-720.html")));
    dialog.close();
}

// Help asked for from the main window belongs to it and goes with it.
TEST(HelpWindow, HelpFromTheMainWindowGoesWithIt) {
    // The QPointer clears itself when the window is destroyed, which lets the test observe the
    // deletion after the scope ends.
    QPointer<HelpWindow> window;
    {
        QWidget main_window;
        main_window.show();
        QApplication::setActiveWindow(&main_window);
        HelpWindow* shown = show_help_topic(100);
        ASSERT_NE(shown, nullptr);
        window = shown;
        EXPECT_EQ(shown->parentWidget(), &main_window);
        EXPECT_TRUE(shown->isWindow());
    }
    // The window was a child of main_window, so destroying main_window at the end of the block
    // also destroyed the help window.
    EXPECT_TRUE(window.isNull());
}

}  // namespace
