// The main window at its least size, at the default size and large, with
// every board size: the game list shows whole rows only and pages through a
// long list with one scroll bar, reaching every game once in either
// direction; no visible control overlaps another or is cut; every column of
// the list is as wide as its header and its values, also once the window is
// moved to a screen of another resolution.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../support/scratch_dir.h"
#include "database/gamelist_model.h"
#include "eval_chart_view.h"
#include "frm_options.h"
#include "frm_main.h"
#include "main_window_fixture.h"
#include "message_box.h"
#include "move_text_view.h"
#include "status_panels.h"

namespace korvane::mainwindow {
namespace {

using korvane::testing::ScratchDir;

// The number of games of the masters collection.
constexpr int kLongListGames = 35277;

using test::QuietMessages;
using test::scratchPaths;

void settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// A PGN file of `games` short games whose tags fill every column: long
// names, Elo, ECO, year, round, annotator. The second half of the list has
// longer names than the first pages show, and the years are mixed, so that
// a sort brings wider texts onto the page.
std::string longList(int games) {
    std::string text;
    text.reserve(static_cast<std::size_t>(games) * 200);
    for (int k = 1; k <= games; ++k) {
        const std::string n = std::to_string(k);
        text += "[Event \"Championship of the Northern Provinces " + n + "\"]\n";
        text += "[Site \"Groningen\"]\n[Date \"" + std::to_string(1900 + (k * 7) % 100) + ".08.1" +
                std::to_string(k % 10) + "\"]\n";
        text += "[Round \"" + std::to_string(k % 19 + 1) + "\"]\n";
        const std::string white = 2 * k > games ? "Nimzowitsch-Rubinstein-Bogoljubow, Aron Akiba "
                                                : "Botvinnik-Smyslovsky, Mikhail ";
        text += "[White \"" + white + n + "\"]\n";
        text += "[Black \"Euwe, Machgielis Max\"]\n[Result \"1/2-1/2\"]\n";
        text += "[WhiteElo \"2650\"]\n[BlackElo \"2610\"]\n[ECO \"C42\"]\n";
        text += "[Annotator \"Kmoch\"]\n\n1. e4 e5 2. Nf3 Nf6 1/2-1/2\n\n";
    }
    return text;
}

// A window with its own scratch folder, opened on `database` when given.
struct Window {
    ScratchDir dir;
    QuietMessages messages;
    std::unique_ptr<frmMain> win;

    explicit Window(const QStringList& arguments = {}) {
        win = std::make_unique<frmMain>(scratchPaths(dir), arguments);
        win->resize(1000, 720);
        win->show();
        settle();
    }
    ~Window() {
        if (win) win->close();
    }
    // Resizes the window (a size below the least gives the least) and lets
    // the layout follow.
    void resize(int width, int height) {
        win->resize(width, height);
        settle();
    }
    // The game numbers of the rows on the page shown.
    std::vector<std::int64_t> page() const {
        std::vector<std::int64_t> games;
        const QAbstractItemModel* model = win->list_model;
        for (int row = 0; row < model->rowCount(); ++row) {
            games.push_back(
                model->index(row, 0).data(database::GameListModel::GameNumberRole).toLongLong());
        }
        return games;
    }
};

// The window sizes of the checks: the least (any smaller size gives it), the
// default and a large one.
struct SizeCase {
    const char* name;
    int width;
    int height;
};
constexpr SizeCase kSizes[] = {{"least", 1, 1}, {"default", 1000, 720}, {"large", 1600, 1200}};

// A widget's rectangle in the coordinates of `top`.
QRect rectIn(const QWidget* widget, const QWidget* top) {
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

// Every visible control of the client area and the status bar's panels:
// none overlaps another and each lies whole inside its parent.
void expectNoOverlaps(frmMain& win, const std::string& where) {
    SCOPED_TRACE(where);
    const QWidget* client = win.centralWidget();
    std::vector<const QWidget*> controls;
    for (const QObject* child : client->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget != nullptr && widget->isVisible()) controls.push_back(widget);
    }
    ASSERT_GE(controls.size(), 10u);
    for (const QWidget* widget : controls) {
        EXPECT_TRUE(client->rect().contains(widget->geometry()))
            << widget->objectName().toStdString() << " cut: " << widget->geometry().x() << ","
            << widget->geometry().y() << " " << widget->width() << "x" << widget->height() << " in "
            << client->width() << "x" << client->height();
        EXPECT_GT(widget->width(), 0) << widget->objectName().toStdString();
        EXPECT_GT(widget->height(), 0) << widget->objectName().toStdString();
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " overlaps "
                << controls[j]->objectName().toStdString();
        }
    }
    // Every label's text fits its label; the chart's axis labels are whole.
    for (const QWidget* widget : controls) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (label == nullptr || label->text().isEmpty()) continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\" is cut";
    }
    if (win.MSChart1->isVisible()) {
        for (const QGraphicsItem* item : win.MSChart1->chart()->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (text == nullptr || !text->isVisible()) continue;
            const QString shown = text->toPlainText();
            EXPECT_FALSE(shown.contains(QChar(0x2026)) || shown.contains(QStringLiteral("...")))
                << "chart label \"" << shown.toStdString() << "\" is cut";
        }
    }
    // The status bar lies below the client, its panels side by side, each
    // whole and as tall as its text.
    const QRect status = rectIn(win.StatusBar1, &win);
    EXPECT_GE(status.top(), rectIn(client, &win).bottom());
    EXPECT_LE(status.right(), win.width());
    QRect previous;
    for (int panel = 1; panel <= platform::StatusPanels::kPanelCount; ++panel) {
        const QLabel* label = win.StatusBar1->panelLabel(panel);
        const QRect r = rectIn(label, win.StatusBar1);
        EXPECT_TRUE(win.StatusBar1->rect().contains(r)) << "panel " << panel;
        EXPECT_GE(r.height(), label->fontMetrics().height()) << "panel " << panel;
        if (panel > 1) {
            EXPECT_FALSE(r.intersects(previous)) << "panel " << panel;
        }
        if (panel < platform::StatusPanels::kPanelCount) {
            EXPECT_GE(win.StatusBar1->panelWidthTwips(panel) * win.logicalDpiX() / 1440,
                      r.width() - 1)
                << "panel " << panel;
        }
        previous = r;
    }
}

// The list shows whole rows only, with one scroll bar; every header and
// every value of the page fits its column.
void expectReadableList(frmMain& win, const std::string& where) {
    SCOPED_TRACE(where);
    QTableView* list = win.ListView1;
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    const int row_height = list->verticalHeader()->defaultSectionSize();
    ASSERT_GT(row_height, 0);
    EXPECT_EQ(win.list_page_rows(), list->viewport()->height() / row_height);
    EXPECT_GE(win.list_page_rows(), 3);
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        EXPECT_LE(list->rowViewportPosition(row) + row_height, list->viewport()->height())
            << "row " << row << " is cut";
    }
    EXPECT_LE(model->rowCount(), win.list_page_rows());
    // Row height: the font's line and a small margin.
    EXPECT_LE(row_height, std::max(list->fontMetrics().height(),
                                   list->style()->pixelMetric(QStyle::PM_IndicatorHeight)) +
                              6);
    EXPECT_EQ(list->horizontalHeader()->font(), list->font());
    const QFontMetrics header_metrics(list->horizontalHeader()->font());
    const QFontMetrics metrics(list->font());
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        const int width = list->columnWidth(column);
        EXPECT_LE(header_metrics.horizontalAdvance(caption) + 4, width)
            << "header " << caption.toStdString();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, column).data().toString();
            const int needed =
                metrics.horizontalAdvance(text) + (column == 0 ? indicator + 4 : 0) + 4;
            EXPECT_LE(needed, width) << "row " << row << " column " << caption.toStdString()
                                     << " \"" << text.toStdString() << "\"";
            if (needed > width) return;
        }
    }
}

// Page Down from the first page and Page Up from the last each show every
// game of the list exactly once, in order.
void expectPagingReachesEveryGame(Window& w, int games, const std::string& where) {
    SCOPED_TRACE(where);
    QTableView* list = w.win->ListView1;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    std::int64_t expected = 1;
    for (int pages = 0; pages <= games; ++pages) {
        for (const std::int64_t game : w.page()) ASSERT_EQ(game, expected++);
        if (expected > games) break;
        QTest::keyClick(list, Qt::Key_PageDown);
    }
    EXPECT_EQ(expected, games + 1);
    // The last page is shown: Page Down stays there.
    const std::vector<std::int64_t> last = w.page();
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_EQ(w.page(), last);
    expected = games;
    for (int pages = 0; pages <= games; ++pages) {
        const std::vector<std::int64_t> shown = w.page();
        for (auto game = shown.rbegin(); game != shown.rend(); ++game) ASSERT_EQ(*game, expected--);
        if (expected < 1) break;
        QTest::keyClick(list, Qt::Key_PageUp);
    }
    EXPECT_EQ(expected, 0);
    EXPECT_EQ(w.win->VScroll1->value(), 0);
}

// Opens a PGN file of `games` games in a window.
std::unique_ptr<Window> windowOnLongList(ScratchDir& files, int games) {
    const std::filesystem::path pgn = files / "long list.pgn";
    korvane::testing::write_file(pgn, longList(games));
    auto w = std::make_unique<Window>(QStringList{QString::fromStdString(pgn.string())});
    return w;
}

// Sets the game list's font size through the Options dialog, as a player does.
void setListFontSize(Window& w, int points) {
    const OptionsPresenter previous = setOptionsPresenter([points](frmOptions& d) {
        d.Text16->setText(QString::number(points));
        d.cmdOK->click();
    });
    w.win->mnuOptions->trigger();
    setOptionsPresenter(previous);
    settle();
}

// The list's layout and paging after what changes the window's size or the
// list's rows without a resize by the player: each board size (the window
// grows to the board's least size), a resize below the least size (held at
// the least), and each list font of the Options range (20 is stored as 14).
void expectWholePagesAfterEveryChange(Window& w, int games) {
    for (int board = 0; board < 4; ++board) {
        w.win->mnuBoard_Click(board);
        settle();
        const std::string where = "board " + std::to_string(board) + " " + std::to_string(w.win->width()) +
                                  "x" + std::to_string(w.win->height());
        expectNoOverlaps(*w.win, where);
        expectReadableList(*w.win, where);
        expectPagingReachesEveryGame(w, games, where);
        w.resize(1, 1);
        EXPECT_EQ(w.win->size(), w.win->minimumSize()) << where;
        expectNoOverlaps(*w.win, where + " held at the least size");
        expectReadableList(*w.win, where + " held at the least size");
        expectPagingReachesEveryGame(w, games, where + " held at the least size");
    }
    w.win->mnuBoard_Click(1);
    settle();
    for (const int points : {7, 11, 14, 20, 9}) {
        setListFontSize(w, points);
        const std::string where = "list font " + std::to_string(points);
        EXPECT_EQ(w.win->ListView1->font().pointSize(), std::clamp(points, 7, 14));
        EXPECT_EQ(w.win->ListView1->horizontalHeader()->font().pointSize(), std::clamp(points, 7, 14));
        expectNoOverlaps(*w.win, where);
        expectReadableList(*w.win, where);
        expectPagingReachesEveryGame(w, games, where);
    }
}

TEST(WindowLayout, BoardChangesClampsAndListFontsKeepWholePages) {
    ScratchDir files;
    auto w = windowOnLongList(files, 400);
    ASSERT_TRUE(w->messages.texts.empty());
    expectWholePagesAfterEveryChange(*w, 400);
}

TEST(WindowLayout, LongListAfterBoardChangesClampsAndListFonts) {
    ScratchDir files;
    auto w = windowOnLongList(files, kLongListGames);
    ASSERT_TRUE(w->messages.texts.empty());
    expectWholePagesAfterEveryChange(*w, kLongListGames);
}

// A header clicked twice at one point sorts one column, first one way and
// then the other, at the least, the default and a large size: the columns
// left of it do not move under the pointer although the sorted page holds
// longer texts.
TEST(WindowLayout, HeaderClickedTwiceAtOnePointSortsOneColumnBothWays) {
    ScratchDir files;
    auto w = windowOnLongList(files, 2000);
    ASSERT_TRUE(w->messages.texts.empty());
    QHeaderView* header = w->win->ListView1->horizontalHeader();
    const database::DatabaseState& state = w->win->gameDatabase().state;
    for (const SizeCase& size : kSizes) {
        w->resize(size.width, size.height);
        for (const int column : {database::col_year, database::col_white, database::col_eco,
                                 database::col_black, database::col_number}) {
            const std::string where = std::string(size.name) + " column " + std::to_string(column);
            // A column right of the view is scrolled to first, as a player does.
            w->win->ListView1->scrollTo(w->win->list_model->index(0, column));
            settle();
            const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                               header->height() / 2);
            ASSERT_GE(point.x(), 0) << where;
            ASSERT_LT(point.x(), header->viewport()->width()) << where;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
            settle();
            EXPECT_EQ(state.list_sort_column, column + 1) << where;
            const bool first_way = state.list_sort_ascending;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
            settle();
            EXPECT_EQ(state.list_sort_column, column + 1) << where;
            EXPECT_NE(state.list_sort_ascending, first_way) << where;
        }
    }
}

// Every size with one board, then the board sizes at the least window.
TEST(WindowLayout, EverySizePagesAWholeLongListAndOverlapsNothing) {
    ScratchDir files;
    auto w = windowOnLongList(files, kLongListGames);
    ASSERT_TRUE(w->messages.texts.empty()) << w->messages.texts.front();
    ASSERT_EQ(w->win->gameDatabase().state.game_count, kLongListGames);
    for (const SizeCase& size : kSizes) {
        w->resize(size.width, size.height);
        const std::string where = std::string(size.name) + " " + std::to_string(w->win->width()) +
                                  "x" + std::to_string(w->win->height());
        if (size.width == 1) {
            EXPECT_EQ(w->win->size(), w->win->minimumSize());
        } else {
            EXPECT_EQ(w->win->size(), QSize(size.width, size.height));
        }
        EXPECT_TRUE(w->win->VScroll1->isVisible());
        expectNoOverlaps(*w->win, where);
        expectReadableList(*w->win, where);
        expectPagingReachesEveryGame(*w, kLongListGames, where);
        // The last page, as a player reaches it with End, is readable too.
        QTest::keyClick(w->win->ListView1, Qt::Key_End);
        EXPECT_EQ(w->page().back(), kLongListGames);
        expectReadableList(*w->win, where + " last page");
    }
}

// Every board size at the three window sizes, with the toolbars at the top
// and at the left: layout and list; paging on a shorter list (the long list
// is paged at every size above).
TEST(WindowLayout, EveryBoardSizeAtEveryWindowSize) {
    ScratchDir files;
    auto w = windowOnLongList(files, 1000);
    ASSERT_TRUE(w->messages.texts.empty());
    for (const bool left : {false, true}) {
        if (left) {
            w->win->mnuToolbarLeft_Click();
        } else {
            w->win->mnuToolbarTop_Click();
        }
        for (int board = 0; board < 4; ++board) {
            w->win->mnuBoard_Click(board);
            settle();
            for (const SizeCase& size : kSizes) {
                w->resize(size.width, size.height);
                const std::string where = std::string(left ? "toolbars left" : "toolbars top") +
                                          " board " + std::to_string(board) + " " + size.name +
                                          " " + std::to_string(w->win->width()) + "x" +
                                          std::to_string(w->win->height());
                // The least size follows the board.
                if (size.width == 1) {
                    EXPECT_EQ(w->win->size(), w->win->minimumSize()) << where;
                }
                expectNoOverlaps(*w->win, where);
                expectReadableList(*w->win, where);
                expectPagingReachesEveryGame(*w, 1000, where);
            }
        }
    }
}

// Larger than the least, the list, the move text and the chart take the room.
TEST(WindowLayout, ExtraRoomGoesToTheListTheMoveTextAndTheChart) {
    Window w;
    w.win->Text1->show();
    w.win->MSChart1->show();
    w.resize(1, 1);
    const QSize least = w.win->size();
    const int rows = w.win->list_page_rows();
    const int text_width = w.win->Text1->width();
    const int chart_width = w.win->MSChart1->width();
    const int list_width = w.win->ListView1->width();
    w.resize(least.width() + 300, least.height() + 200);
    EXPECT_GT(w.win->list_page_rows(), rows + 5);
    EXPECT_EQ(w.win->Text1->width(), text_width + 300);
    EXPECT_EQ(w.win->MSChart1->width(), chart_width + 300);
    EXPECT_EQ(w.win->ListView1->width(), list_width + 300);
    // The status bar's last panel takes the rest of the width.
    const QLabel* last = w.win->StatusBar1->panelLabel(platform::StatusPanels::kPanelCount);
    EXPECT_GE(last->mapTo(w.win.get(), QPoint(last->width(), 0)).x(), w.win->width() - 30);
}

// At the least size the message panel holds the longest activity written
// there whole, and that activity with its running count keeps the count.
TEST(WindowLayout, MessagePanelHoldsAnActivityAtTheLeastSize) {
    Window w;
    w.resize(1, 1);
    const QLabel* message = w.win->StatusBar1->panelLabel(platform::StatusPanels::kMessagePanel);
    for (const char* text : {"Searching and exporting games", "Searching and exporting games 123456"}) {
        w.win->StatusBar1->setPanelText(platform::StatusPanels::kMessagePanel, QString::fromLatin1(text));
        settle();
        if (std::string(text).size() < 30) {
            EXPECT_EQ(message->text().toStdString(), text);
        }
        EXPECT_TRUE(message->text().endsWith(QStringLiteral("games")) ||
                    message->text().endsWith(QStringLiteral("123456")))
            << message->text().toStdString();
        EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->contentsRect().width());
        expectNoOverlaps(*w.win, std::string("least size: ") + text);
    }
}

// Started without a database the columns have their own widths, each at
// least as wide as its header, and the list has no vertical bar of its own.
TEST(WindowLayout, ColumnsWithoutADatabase) {
    Window w;
    expectReadableList(*w.win, "no database");
    QTableView* list = w.win->ListView1;
    EXPECT_GT(list->columnWidth(1), list->columnWidth(2));  // white wider than wELO
    EXPECT_FALSE(w.win->VScroll1->isVisible());
}

// Moved to a screen of another resolution, the window measures the list's
// cells again: every header and value of the pages shown fits its column.
// The run gives the offscreen platform two screens of 96 and 192 dpi, with
// Qt's scaling off, so that the resolution is the window's own.
TEST(WindowOnTwoScreens, ListColumnsFollowTheResolutionOfTheScreen) {
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    ASSERT_TRUE(w.messages.texts.empty());
    QScreen* fine = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->logicalDotsPerInchX() > w.win->screen()->logicalDotsPerInchX()) fine = screen;
    }
    if (fine == nullptr) GTEST_SKIP() << "needs a screen of a finer resolution than the window's";
    QTableView* list = w.win->ListView1;
    const int first_dpi = list->logicalDpiX();
    expectReadableList(*w.win, "first screen");
    const int white_width = list->columnWidth(database::col_white);
    w.win->setScreen(fine);
    w.win->move(fine->geometry().topLeft() + QPoint(40, 40));
    settle();
    ASSERT_GT(list->logicalDpiX(), first_dpi);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_PageDown);
    QTest::keyClick(list, Qt::Key_Home);
    settle();
    expectReadableList(*w.win, "second screen");
    EXPECT_GT(list->columnWidth(database::col_white), white_width * 3 / 2);
}

// The progress bar of a PGN file being read covers nothing.
TEST(WindowLayout, ProgressBarCoversNothing) {
    Window w;
    w.win->Text1->show();
    w.win->MSChart1->show();
    w.win->set_progress_visible(true);
    settle();
    expectNoOverlaps(*w.win, "progress shown");
    w.win->set_progress_visible(false);
}

// Counts the pending events that run while the window handles a resize of
// its client or of the list's viewport. Such a resize comes from inside Qt's
// own layout pass over the window, whose geometry change of the client runs
// as an animation: events run there can finish and free that animation under
// its feet (Maximise with a game loaded ended the program so). The window's
// own event filter on each of the two is put between two of the watch's:
// the first marks the start of the handling and posts a probe event, the
// second marks its end. A probe delivered between the two was run by
// events let through inside the handling.
class ResizeWatch : public QObject {
  public:
    explicit ResizeWatch(frmMain& win) {
        for (QObject* watched : {static_cast<QObject*>(win.centralWidget()),
                                 static_cast<QObject*>(win.ListView1->viewport())}) {
            // Filters run last installed first: start, the window's, end.
            watched->removeEventFilter(&win);
            watched->installEventFilter(&end_);
            watched->installEventFilter(&win);
            watched->installEventFilter(&start_);
        }
    }
    int resizesHandled() const { return resizes_; }
    int eventsRunInsideAResize() const { return inside_; }

  protected:
    bool event(QEvent* event) override {
        if (event->type() != kProbe) return QObject::event(event);
        if (depth_ > 0) ++inside_;
        return true;
    }

  private:
    static constexpr QEvent::Type kProbe = QEvent::User;
    // One side of the window's filter: the start or the end of a resize.
    class Marker : public QObject {
      public:
        Marker(ResizeWatch& watch, bool start) : watch_(watch), start_(start) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Resize) return QObject::eventFilter(watched, event);
            if (start_) {
                ++watch_.depth_;
                ++watch_.resizes_;
                QCoreApplication::postEvent(&watch_, new QEvent(kProbe));
            } else {
                --watch_.depth_;
            }
            return false;
        }

      private:
        ResizeWatch& watch_;
        bool start_;
    };
    Marker start_{*this, true};
    Marker end_{*this, false};
    int depth_ = 0;
    int resizes_ = 0;
    int inside_ = 0;
};

// Enlarging a window whose list shows a database reads the list's page
// again from inside the resize; no pending event runs meanwhile.
TEST(WindowLayout, NoEventsRunInsideAResize) {
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    ASSERT_EQ(w.win->gameDatabase().state.game_count, 211);
    w.win->ListView1_Click(0, false);
    settle();
    ResizeWatch watch(*w.win);
    for (const SizeCase& size : kSizes) {
        w.resize(size.width, size.height);
        w.resize(1600, 1200);
    }
    EXPECT_GT(watch.resizesHandled(), 0);
    EXPECT_EQ(watch.eventsRunInsideAResize(), 0);
}

// Under a real X server with a window manager, a window showing a game is
// enlarged in one step, maximised and restored, at every board size and
// with a larger list font: the window survives each (the client's resize
// arrives from inside Qt's own layout pass, where the list must not be read
// again at once), and Page Down from the first game then reaches every game
// once. Runs only on the xcb platform (run_under_x.sh starts Xvfb and openbox).
// The X server and the window manager answer a resize in several steps:
// waits until the window's size has held for a while.
void settleOnX(Window& w) {
    QSize last;
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(100);
        if (w.win->size() == last) break;
        last = w.win->size();
    }
    settle();
}

TEST(WindowUnderAWindowManager, EnlargeAndMaximiseWithAGameLoaded) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.win.get()));
    const std::int64_t games = w.win->gameDatabase().state.game_count;
    ASSERT_EQ(games, 211);
    // The crash came from events run inside the window's resize, and a run
    // of the steps below often survives them: none may run there. (With
    // events let through there, the watch's probe, one pending event more,
    // also brings the crash at the first enlargement.)
    ResizeWatch watch(*w.win);
    const auto maximise = [&](const std::string& where) {
        SCOPED_TRACE(where);
        w.win->showMaximized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.win->isMaximized() && w.win->width() > 1500; }, 5000));
        settleOnX(w);
        expectNoOverlaps(*w.win, where + " maximised");
        expectReadableList(*w.win, where + " maximised");
        expectPagingReachesEveryGame(w, static_cast<int>(games), where + " maximised");
        w.win->showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.win->isMaximized(); }, 5000));
        settleOnX(w);
    };
    const auto enlarge = [&](const std::string& where, int width, int height) {
        w.resize(1000, 720);
        QTest::qWait(50);
        w.win->ListView1_Click(0, false);
        settle();
        w.win->resize(width, height);
        settleOnX(w);
        expectNoOverlaps(*w.win, where + " enlarged");
        expectReadableList(*w.win, where + " enlarged");
    };
    for (int board = 0; board < 4; ++board) {
        w.win->mnuBoard_Click(board);
        settle();
        const std::string where = "board " + std::to_string(board);
        enlarge(where, 1600, 1200);
        w.win->ListView1_Click(0, false);
        settle();
        maximise(where);
    }
    w.win->mnuBoard_Click(1);
    setListFontSize(w, 14);
    enlarge("list font 14", 1920, 1200);
    w.win->ListView1_Click(0, false);
    settle();
    maximise("list font 14");
    setListFontSize(w, 9);
    EXPECT_GT(watch.resizesHandled(), 0);
    EXPECT_EQ(watch.eventsRunInsideAResize(), 0);
}

}  // namespace
}  // namespace korvane::mainwindow
