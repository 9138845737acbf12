/*
 * Maps topic numbers to HTML pages in a help folder and shows them in a non-modal browser dialog.
 * helpTopicPage picks the page, HelpWindow shows it, and show_help_topic keeps at most one window
 * alive through a guarded pointer, replacing it when the asking window changes.
 */
#include "help_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <variant>

#include "application_title.h"
#include "data_folder.h"
#include "message_box.h"

namespace korvane::platform {

namespace {

constexpr char kIndexPage[] = "index.html";
// Size of a new help window in pixels.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 520;

}  // namespace

QString helpTopicPage(const QString& help_folder, int topic) {
    const QDir folder(help_folder);
    const QString page = folder.filePath(QStringLiteral("topic-%1.html").arg(topic));
    // Topic 0 or below, or a number with no page file, falls back to the index page; for example,
    // topic 7 with no topic-7.html gives index.html.
    if (topic > 0 && QFileInfo(page).isFile()) return page;
    return folder.filePath(QLatin1String(kIndexPage));
}

HelpWindow::HelpWindow(const QString& help_folder, QWidget* parent)
    : QDialog(parent), help_folder_(help_folder), browser_(new QTextBrowser(this)) {
    setWindowTitle(applicationTitle() + QStringLiteral(" Help"));
    setModal(false);
    browser_->setOpenExternalLinks(false);
    browser_->setSearchPaths({help_folder_});
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* contents = buttons->addButton(QStringLiteral("Contents"), QDialogButtonBox::ActionRole);
    // Contents goes through showTopic(0), which always lands on the index page.
    connect(contents, &QPushButton::clicked, this, [this] { showTopic(0); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(buttons);
    resize(kWindowWidth, kWindowHeight);
}

void HelpWindow::showTopic(int topic) {
    browser_->setSource(QUrl::fromLocalFile(helpTopicPage(help_folder_, topic)));
}

QString HelpWindow::currentPage() const {
    return browser_->source().toLocalFile();
}

HelpWindow* show_help_topic(int topic) {
    // The QPointer turns null once the window is deleted, for example after Close with
    // WA_DeleteOnClose.
    static QPointer<HelpWindow> window;
    const auto folder = dataFolder();
    if (const auto* message = std::get_if<std::string>(&folder)) {
        message_box(QApplication::activeWindow(),
                    QStringLiteral("Help is not available:\n") + QString::fromStdString(*message),
                    MessageIcon::Information);
        return nullptr;
    }
    const QString help_folder = QFile::decodeName(
        QByteArray::fromStdString((std::get<std::filesystem::path>(folder) / "help").string()));
    // The window belongs to the window that asks for help, so that it goes
    // with it. One that belongs to another window is replaced: a modal
    // dialog would block a help window that is not its own.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    HelpWindow* shown = window.data();
    // When help is asked from the help window itself, or from a dialog it owns, the owner becomes
    // the help window's current parent, so the window is kept rather than replaced.
    if (shown != nullptr && owner != nullptr && (owner == shown || shown->isAncestorOf(owner))) {
        owner = shown->parentWidget();
    }
    if (shown != nullptr && shown->parentWidget() != owner) {
        shown->close();
        shown->deleteLater();
        shown = nullptr;
    }
    if (shown == nullptr) {
        shown = new HelpWindow(help_folder, owner);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        window = shown;
    }
    // Each call, whether the window is new or reused, loads the topic and brings the window to the
    // front.
    shown->showTopic(topic);
    shown->show();
    shown->raise();
    shown->activateWindow();
    return shown;
}

}  // namespace korvane::platform
