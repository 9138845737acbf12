// Help topics: one HTML page per topic number in the help folder of the
// data folder ("topic-<number>.html", with "index.html" as the contents),
// shown in a help window.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace korvane::platform {

// Returns the page of topic in help_folder, or its index page when the
// topic has no page.
QString helpTopicPage(const QString& help_folder, int topic);

// A window that shows help pages; links between the pages work inside it.
class HelpWindow : public QDialog {
    Q_OBJECT

  public:
    // Makes a window over the pages of help_folder.
    explicit HelpWindow(const QString& help_folder, QWidget* parent = nullptr);

    // Shows the page of topic (the index page for an unknown topic).
    void showTopic(int topic);

    // The file of the page shown, and the text browser that shows it.
    QString currentPage() const;
    QTextBrowser* browser() const { return browser_; }

  private:
    QString help_folder_;
    QTextBrowser* browser_;
};

// Shows help topic in the program's help window (the help folder of the
// data folder), raising the window when it is already open. The window is
// not modal and belongs to the active window (a modal dialog while one is
// open, so that it can be used beside it). Shows a message when the data
// folder is not found. Returns the window, or nullptr.
HelpWindow* show_help_topic(int topic);

}  // namespace korvane::platform
