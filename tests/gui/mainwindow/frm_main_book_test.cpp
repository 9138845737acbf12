// The Book menu in the main window on the offscreen platform: loading a
// book, the browser's walk (moves, Back, Back other, a move that enters the
// game only at its end), the opening table in the grid window and its
// clicks, the cross table's result clicks on hand-filled tables, and the
// classification against the ECO base.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QTableWidgetItem>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "../openings/book_fixture.h"
#include "../support/live_writer.h"
#include "book_dialog.h"
#include "case_names.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "database/list_columns.h"
#include "database/list_pages.h"
#include "flex_grid.h"
#include "frm_main.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "openings/book_builder.h"
#include "openings/book_file.h"
#include "openings/frm_browse_tree.h"
#include "openings/opening_table.h"
#include "statistics/frm_cross_table.h"
#include "write_dialogs.h"
#include "status_panels.h"

namespace korvane::mainwindow {
namespace {

using namespace korvane::mainwindow::test;
namespace fs = std::filesystem;

const std::string shipped_book = std::string(KORVANE_SOURCE_DATA_DIR) + "/books/ECOMast";

// Answers the book dialogs with a fixed path.
class BookDialogAnswer {
  public:
    explicit BookDialogAnswer(std::optional<QString> answer) {
        previous_ = setBookDialogPresenter([this, answer](QWidget*, const BookDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    ~BookDialogAnswer() { setBookDialogPresenter(previous_); }
    std::vector<BookDialogRequest> requests;

  private:
    BookDialogPresenter previous_;
};

// True when the text of cell (row, col) shows whole: its width and the
// item view's text margins fit in the column, less its grid line.
bool text_shows_whole(const platform::FlexGrid& grid, int row, int col) {
    const QTableWidgetItem* cell = grid.item(row, col);
    if (cell == nullptr) return false;
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return QFontMetrics(cell->font()).horizontalAdvance(cell->text()) + 2 * margin <= grid.columnWidth(col) - 1;
}

// The record of the position on the board of a game.
std::int32_t record_of(chess::GameState& g, const std::string& book) {
    chess::make_position_key(g);
    openings::BookMoves moves{};
    std::string eco;
    chess::HeadlessWindow quiet;
    return openings::probe_book(book, g.current_cbk_entry, moves, eco, quiet);
}

TEST(BookMenu, LoadBookSetsTheNameAndPanel) {
    Window w;
    BookDialogAnswer answer(QString::fromStdString(shipped_book + ".CBK"));
    w.win->mnuLoadBook->trigger();
    ASSERT_EQ(answer.requests.size(), 1U);
    EXPECT_EQ(answer.requests[0].title.toStdString(), "Select book");
    EXPECT_EQ(answer.requests[0].filter.toStdString(), "Korvane books (*.cbk)");
    EXPECT_EQ(w.win->options().book_name, shipped_book);
    EXPECT_EQ(w.win->gameDatabase().state.book_name, shipped_book);
    EXPECT_EQ(w.win->StatusBar1->panelText(8).toStdString(), "ECOMast.cbk");
    EXPECT_FALSE(w.win->bookTree().pointers.built);
}

TEST(BookMenu, EveryItemIsOn) {
    Window w;
    for (QAction* a : {w.win->mnuClassifyAll, w.win->mnuLoadBook, w.win->mnuSearchBook, w.win->mnuRefine, w.win->mnuUnrefine,
                       w.win->mnuShowFromBook, w.win->mnuShowTree, w.win->mnuClassifyGameOpening, w.win->mnuImport,
                       w.win->mnuCreateBook})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST(BookBrowser, MovesBackAndAMoveEnteringTheGameOnlyAtItsEnd) {
    Window w;
    w.win->set_book_name(shipped_book);
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const std::int32_t start = record_of(w.g(), shipped_book);
    ASSERT_GT(start, 0);
    // Walk: the first move button, then Back, then Exit.
    std::vector<openings::BrowseView> shown;
    std::vector<int> answers = {1, openings::browse_back, openings::browse_exit};
    w.win->browse_presenter = [&](const openings::BrowseView& view) {
        shown.push_back(view);
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    w.win->show_book_position(start, false);
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[0].record, start);
    EXPECT_NE(shown[0].label.find("Position number:" + std::to_string(start) + " eco: "), std::string::npos);
    EXPECT_NE(shown[0].label.find("Parent position number:0"), std::string::npos);
    EXPECT_EQ(shown[0].buttons[0].rfind("1.", 0), 0U);
    EXPECT_NE(shown[1].record, start);
    EXPECT_EQ(shown[2].record, start);
    // The game was empty and at its end: the move entered it.
    EXPECT_EQ(w.g().ply_count, 1);
}

TEST(BookBrowser, ShowPositionFromBookAsksForTheRecord) {
    std::int32_t records = 0;
    {
        auto opened = openings::BookFile::open(shipped_book);
        ASSERT_TRUE(std::holds_alternative<openings::BookFile>(opened));
        records = std::get<openings::BookFile>(opened).record_count();
    }
    ASSERT_GT(records, 5);
    struct Case {
        std::optional<QString> answer;
        std::int32_t shown;  // 0: nothing shown
    };
    const Case cases[] = {
        {QStringLiteral("5"), 5},
        {QStringLiteral(" 4.6"), 5},
        {QString::number(records), records},
        {QString::number(records + 1), 0},
        {QStringLiteral("0"), 0},
        {QStringLiteral("-3"), 0},
        {QStringLiteral("abc"), 0},
        {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Window w;
        w.win->set_book_name(shipped_book);
        std::vector<std::string> asked;
        const InputBoxPresenter previous =
            setInputBoxPresenter([&](QWidget*, const QString& prompt, const QString& title, const QString& text) {
                asked.push_back((title + "|" + prompt + "|" + text).toStdString());
                return c.answer;
            });
        std::vector<std::int32_t> shown;
        w.win->browse_presenter = [&](const openings::BrowseView& view) {
            shown.push_back(view.record);
            return openings::browse_exit;
        };
        w.win->mnuShowFromBook->trigger();
        setInputBoxPresenter(previous);
        const std::string label = c.answer ? c.answer->toStdString() : "cancelled";
        ASSERT_EQ(asked.size(), 1U) << label;
        EXPECT_EQ(asked[0], "Show position from book|Position number ?|" + std::to_string(records)) << label;
        if (c.shown == 0) {
            EXPECT_TRUE(shown.empty()) << label;
        } else {
            ASSERT_EQ(shown.size(), 1U) << label;
            EXPECT_EQ(shown[0], c.shown) << label;
        }
    }
}

TEST(BookBrowser, LoadGamesExportsTheLineToTheExportTarget) {
    Window w;
    w.win->set_book_name(shipped_book);
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    const std::int32_t record = record_of(w.g(), shipped_book);
    ASSERT_GT(record, 0);
    std::vector<database::TargetAnswer> replies;
    std::vector<std::string> asked;
    WriteDialogPresenters presenters;
    presenters.target = [&](QWidget*, const database::TargetQuestion& question, const QString&) {
        asked.push_back(question.export_base);
        database::TargetReply reply;
        reply.answer = replies.front();
        replies.erase(replies.begin());
        return reply;
    };
    const WriteDialogPresenters previous = setWriteDialogPresenters(presenters);
    const std::string target = (w.dir.path() / "export").string();
    w.win->options().export_file = target;
    const auto marked = [&] {
        const auto& marks = w.win->gameDatabase().state.game_marks;
        return std::count(marks.begin(), marks.end(), true);
    };

    // No export file yet: no question, the games of the line are written and the marks cleared.
    w.win->loadGamesFromBook(record);
    EXPECT_TRUE(asked.empty());
    // The target is the open database now.
    const database::DatabaseState& state = w.win->gameDatabase().state;
    EXPECT_EQ(state.database_name, target);
    const std::int64_t first = state.game_count;
    const auto size = fs::file_size(target + ".cbf");
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 3807);
    EXPECT_EQ(marked(), 0);

    // The file exists: cancelling the question keeps the games marked and the file as it was.
    replies = {database::TargetAnswer::cancelled};
    w.win->loadGamesFromBook(record);
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0], target);
    EXPECT_EQ(marked(), first);
    EXPECT_EQ(fs::file_size(target + ".cbf"), size);

    // Append adds the same games again.
    replies = {database::TargetAnswer::append};
    w.win->loadGamesFromBook(record);
    EXPECT_EQ(asked.size(), 2U);
    EXPECT_EQ(state.database_name, target);
    EXPECT_EQ(state.game_count, 2 * first);
    EXPECT_GT(fs::file_size(target + ".cbf"), size);
    EXPECT_EQ(marked(), 0);
    setWriteDialogPresenters(previous);
}

// Load games from a book whose base is not the open one: the open of the
// base, the marking and the write wait for other programs' writers one
// writer wait in all. The base's writer (its index pending) finishes half a
// wait after the window first looks at a lock; the export target's (still
// copying its games) keeps it. The command gives up at the target after one
// wait, says so once and asks nothing; the open and the write each waited
// a wait of their own before.
TEST(BookBrowser, LoadGamesWaitsOneWriterWaitInAllForTheBooksBaseAndTheTarget) {
    using namespace std::chrono_literals;
    Window w;
    const std::string book = (w.dir.path() / "ECOMast").string();
    const std::string target = (w.dir.path() / "export").string();
    for (const char* suffix : {".cbf", ".cbi", ".cbk"}) fs::copy_file(shipped_book + suffix, book + suffix);
    for (const char* suffix : {".cbf", ".cbi"}) fs::copy_file(shipped_book + suffix, target + suffix);
    w.win->set_book_name(book);
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    const std::int32_t record = record_of(w.g(), book);
    ASSERT_GT(record, 0);
    int asked = 0;
    WriteDialogPresenters presenters;
    presenters.target = [&](QWidget*, const database::TargetQuestion&, const QString&) {
        ++asked;
        return database::TargetReply{database::TargetAnswer::append, {}};
    };
    const WriteDialogPresenters previous = setWriteDialogPresenters(presenters);
    w.win->options().export_file = target;
    w.messages.texts.clear();
    const auto target_size = fs::file_size(target + ".cbf");
    const auto writer_wait = 800ms;
    const auto old_wait = gamefiles::pair_lock_wait();
    gamefiles::set_pair_lock_wait(writer_wait);
    std::chrono::steady_clock::duration waited{};
    {
        korvane::testing::FirstLockTry first_try;
        korvane::testing::LiveWriter base_writer(book, korvane::testing::WriterPhase::pending, first_try.tried(),
                                                 writer_wait / 2);
        korvane::testing::LiveWriter target_writer(target, korvane::testing::WriterPhase::copying);
        first_try.arm();
        waited = korvane::testing::writer_waits_of([&] { w.win->loadGamesFromBook(record); });
        EXPECT_TRUE(target_writer.own_file_whole());
    }
    gamefiles::set_pair_lock_wait(old_wait);
    setWriteDialogPresenters(previous);
    EXPECT_GE(waited, writer_wait * 9 / 10);
    EXPECT_LT(waited, writer_wait * 5 / 4);
    EXPECT_EQ(w.messages.texts, (std::vector<std::string>{gamefiles::pair_busy_failure(target)}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(fs::file_size(target + ".cbf"), target_size);
    EXPECT_EQ(w.win->gameDatabase().state.database_name, book);
}

TEST(BookBrowser, AMoveAwayFromTheGamesEndLeavesTheGame) {
    Window w;
    w.win->set_book_name(shipped_book);
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    ASSERT_EQ(w.g().ply_count, 2);
    const std::int32_t after = record_of(w.g(), shipped_book);
    ASSERT_GT(after, 0);
    // A record of another line is shown with the board set to it: the board
    // no longer shows the game's position, so a move leaves the game alone.
    std::vector<int> answers = {openings::browse_back, 1, openings::browse_exit};
    w.win->browse_presenter = [&](const openings::BrowseView&) {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    w.win->show_book_position(after, true);
    EXPECT_EQ(w.g().ply_count, 2);
}

TEST(BookBrowser, LoadGamesKeepsToTheLineShownPastATransposition) {
    Window w;
    // Three games; the second reaches the first one's position after
    // 1.e4 e5 2.Nf3 Nc6 by another order, so that position's record is
    // entered below 1.Nf3 through its second parent.
    const std::vector<openings::test::TestGame> games = {
        {"e2e4 e7e5 g1f3 b8c6 f1b5", "C60", "Spanish"},
        {"g1f3 b8c6 e2e4 e7e5 f1c4", "C50", "Reti into the Italian game"},
        {"d2d4 d7d5 c2c4", "D06", "QG"},
    };
    const fs::path base = w.dir / "club";
    openings::test::write_games(base, games);
    openings::BookBuilder builder(40, 1000);
    for (std::size_t i = 0; i < games.size(); ++i) {
        ASSERT_TRUE(builder.add_game(static_cast<std::int32_t>(i + 1), 0,
                                     openings::test::game_record(games[i]).move_bytes));
    }
    {
        const auto bytes = builder.book_bytes();
        std::ofstream out(base.string() + ".cbk", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    w.win->set_book_name(base.string());
    const auto stored_size = [&](std::size_t game) {
        gamefiles::CbfCodecState codec;
        return gamefiles::encode_record(codec, openings::test::game_record(games[game])).size();
    };
    const auto games_in_line = [&](std::int32_t record) {
        auto opened = openings::BookFile::open(base.string());
        openings::CbkEntry entry;
        EXPECT_TRUE(std::get<openings::BookFile>(opened).read(record, entry));
        return openings::games(entry);
    };
    const auto load = [&](const std::string& name, std::int32_t record) {
        const fs::path target = w.dir / name;
        w.win->options().export_file = target.string();
        w.win->loadGamesFromBook(record);
        return target;
    };

    // 1.Nf3: one game, the second.
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    w.drag("g1", "f3");
    const std::int32_t reti = record_of(w.g(), base.string());
    ASSERT_GT(reti, 0);
    ASSERT_EQ(games_in_line(reti), 1);
    fs::path target = load("reti", reti);
    EXPECT_EQ(w.win->gameDatabase().state.game_count, 1);
    EXPECT_EQ(fs::file_size(target.string() + ".cbf"), stored_size(1));

    // The position both orders reach: the two games that reached it.
    w.drag("b8", "c6");
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    const std::int32_t both = record_of(w.g(), base.string());
    ASSERT_GT(both, 0);
    ASSERT_EQ(games_in_line(both), 2);
    target = load("both", both);
    EXPECT_EQ(w.win->gameDatabase().state.game_count, 2);
    EXPECT_EQ(fs::file_size(target.string() + ".cbf"), stored_size(0) + stored_size(1));
}

TEST(BookBrowser, BackOtherShowsTheSecondParent) {
    Window w;
    w.win->set_book_name(shipped_book);
    auto opened = openings::BookFile::open(shipped_book);
    ASSERT_TRUE(std::holds_alternative<openings::BookFile>(opened));
    const auto& book = std::get<openings::BookFile>(opened);
    std::int32_t with_two = 0;
    openings::CbkEntry r;
    for (std::int32_t i = 1; i <= book.record_count() && with_two == 0; ++i) {
        ASSERT_TRUE(book.read(i, r));
        if (openings::parent2(r) > 0) with_two = i;
    }
    ASSERT_GT(with_two, 0);
    ASSERT_TRUE(book.read(with_two, r));
    std::vector<openings::BrowseView> shown;
    std::vector<int> answers = {openings::browse_back_other, openings::browse_exit};
    w.win->browse_presenter = [&](const openings::BrowseView& view) {
        shown.push_back(view);
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    w.win->show_book_position(with_two, true);
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_TRUE(shown[0].back_other_visible);
    EXPECT_EQ(shown[1].record, openings::parent2(r));
}

TEST(BookBrowser, WindowAnswersAndRemembersItsPlace) {
    Window w;
    openings::frmBrowseTree window(w.win.get());
    openings::BrowseView view;
    view.record = 5;
    view.label = "Game number:1";
    view.buttons[0] = "1.e2-e4";
    view.buttons[2] = "1.d2-d4";
    QTimer::singleShot(0, &window, [&] {
        EXPECT_TRUE(window.Command1[0]->isVisible());
        EXPECT_FALSE(window.Command1[1]->isVisible());
        EXPECT_FALSE(window.cmdBack1->isVisible());
        EXPECT_EQ(window.browse_result, 5);
        window.move(300, 200);
        window.Command1[2]->click();
    });
    EXPECT_EQ(window.showRecord(view), 3);
    EXPECT_GT(openings::frmBrowseTree::browse_form_left, 0);
    QTimer::singleShot(0, &window, [&] { window.close(); });
    EXPECT_EQ(window.showRecord(view), openings::browse_exit);
}

TEST(OpeningTable, ShowsTheLinesAndAClickShowsAPosition) {
    Window w;
    // A writable copy of the shipped book.
    for (const char* ext : {".cbk", ".cbf", ".cbi"})
        fs::copy_file(shipped_book + ext, (w.dir / "ECOMast").string() + ext);
    w.win->set_book_name((w.dir / "ECOMast").string());
    w.win->mnuShowTree->trigger();
    statistics::frmCrossTable* table = w.win->crossTable();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->tree_grid_mode);
    EXPECT_EQ(table->windowTitle().toStdString(), "Opening table");
    EXPECT_FALSE(table->Command2->isVisible());
    const int rows = table->MSFlexGrid1->rowCount();
    EXPECT_GT(rows, 2);
    EXPECT_EQ(static_cast<int>(table->opening_table_records.size()), rows - 1);
    EXPECT_EQ(table->MSFlexGrid1->item(0, 1)->text().toStdString(), "1");
    // The last row holds no line: a click there does nothing.
    int walks = 0;
    w.win->browse_presenter = [&](const openings::BrowseView&) {
        ++walks;
        return openings::browse_exit;
    };
    table->MSFlexGrid1_Click(rows - 1, 1);
    table->MSFlexGrid1_Click(0, 1);
    EXPECT_EQ(walks, 0);
    table->MSFlexGrid1_Click(1, 1);
    EXPECT_EQ(walks, 1);
    // Every move cell shows its whole text, White's move and the reply.
    const auto check_cells_readable = [&](int first_col) {
        int pairs = 0;
        for (int r = 1; r < rows; ++r) {
            for (int c = first_col; c < table->MSFlexGrid1->columnCount(); ++c) {
                const QTableWidgetItem* cell = table->MSFlexGrid1->item(r, c);
                if (cell == nullptr || cell->text().isEmpty()) continue;
                if (cell->text().split(QLatin1Char(' '), Qt::SkipEmptyParts).size() == 2) ++pairs;
                EXPECT_LT(QFontMetrics(cell->font()).horizontalAdvance(cell->text()),
                          table->MSFlexGrid1->columnWidth(c))
                    << "row " << r << " column " << c << ": " << cell->text().toStdString();
            }
        }
        EXPECT_GT(pairs, 0);
    };
    check_cells_readable(1);
    // The shipped book fills the table: its row numbers run to 100, and
    // every one shows whole in the number column.
    ASSERT_EQ(rows, openings::table_rows_max + 2);
    EXPECT_EQ(table->MSFlexGrid1->item(rows - 2, 0)->text().toStdString(), "100");
    for (int r = 1; r < rows - 1; ++r) EXPECT_TRUE(text_shows_whole(*table->MSFlexGrid1, r, 0)) << "row " << r;
    // A double click folds the columns before the clicked one; the others
    // open to their texts again.
    table->MSFlexGrid1_fold_columns(1, 2);
    EXPECT_EQ(table->MSFlexGrid1->colWidthTwips(1), 100);
    EXPECT_EQ(table->MSFlexGrid1->colWidthTwips(2), 700);
    check_cells_readable(2);
    // The window keeps a least size.
    table->resize(100, 80);
    EXPECT_GE(table->width(), 300);
    EXPECT_GE(table->height(), 150);
}

// The book commands change the marks of the open database: the opening
// table and the refine command mark the first games of the lines of the
// book's own base, and the refine command first clears every mark, also
// those of another base. The page shown then ticks exactly the games the
// program holds marked.
struct BookMarksCase {
    const char* name;
    QAction* frmMain::*command;
    bool own_base;      // the open database is the book's base; else a copy under another name, rows 1 and 3 ticked
    bool marked_after;  // some game of the page shown is marked afterwards
};

class BookMarks : public ::testing::TestWithParam<BookMarksCase> {};

TEST_P(BookMarks, TheListTicksTheGamesMarked) {
    const BookMarksCase& c = GetParam();
    Window w;
    const std::string book = (w.dir / "ECOMast").string();
    const std::string other = (w.dir / "other").string();
    for (const char* ext : {".cbk", ".cbf", ".cbi"}) fs::copy_file(shipped_book + ext, book + ext);
    for (const char* ext : {".cbf", ".cbi"}) fs::copy_file(shipped_book + ext, other + ext);
    w.win->set_book_name(book);
    ASSERT_TRUE(w.win->open_database((c.own_base ? book : other) + ".cbf"));
    const database::GameDatabase& db = w.win->gameDatabase();
    QAbstractItemModel* rows = w.win->list_model;
    ASSERT_GE(rows->rowCount(), 4);
    if (!c.own_base) {
        for (int r : {1, 3}) w.tickRow(r);
        ASSERT_TRUE(w.rowTicked(1) && w.rowTicked(3));
    }

    (w.win.get()->*c.command)->trigger();

    const auto& marks = db.state.game_marks;
    ASSERT_EQ(rows->rowCount(), static_cast<int>(db.model.rows().size()));
    int marked_rows = 0;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const std::int64_t game = db.model.rows()[static_cast<std::size_t>(r)].game;
        ASSERT_GE(game, 1);
        ASSERT_LE(game, static_cast<std::int64_t>(marks.size()));
        const bool marked = marks[static_cast<std::size_t>(game - 1)];
        EXPECT_EQ(w.rowTicked(r), marked) << "row " << r << ", game " << game;
        if (marked) ++marked_rows;
    }
    EXPECT_EQ(marked_rows > 0, c.marked_after) << marked_rows;
}

INSTANTIATE_TEST_SUITE_P(OpeningTable, BookMarks,
                         ::testing::Values(BookMarksCase{"ShowOpeningTable", &frmMain::mnuShowTree, true, true},
                                           BookMarksCase{"RefineBookKeys", &frmMain::mnuRefine, true, true},
                                           BookMarksCase{"RefineBookKeysWithAnotherBaseOpen", &frmMain::mnuRefine,
                                                         false, false}),
                         korvane::testing::NamedCase{});

// The grid window in tree mode widens the number column to its largest
// number, also past the opening table's 100 rows.
TEST(OpeningTable, NumberColumnFitsItsLargestNumber) {
    statistics::frmCrossTable window;
    window.tree_grid_mode = true;
    platform::GridContents grid;
    grid.rows = 1002;
    grid.cols = 3;
    grid.col_width = {400, 700, 700};
    grid.row_height.assign(static_cast<std::size_t>(grid.rows), 400);
    for (int r = 1; r < grid.rows; ++r) grid.cells.push_back(platform::GridCell{r, 0, std::to_string(r), {}, 8, 0});
    window.setGrid(grid);
    for (const int r : {1, 99, 100, 999, 1000, 1001}) EXPECT_TRUE(text_shows_whole(*window.MSFlexGrid1, r, 0)) << r;
}

TEST(CrossTable, ResultClicksOpenTheirGames) {
    Window w;
    ASSERT_TRUE(w.win->open_database(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf"));
    statistics::frmCrossTable& table = w.win->crossTableWindow();
    table.tree_grid_mode = false;
    statistics::CrossTableState ct;
    ct.ct_players = 2;
    ct.ct_rounds = 2;
    ct.ct_order = {0, 1, 2};
    ct.ct_games = {{}, {0, 7, 0}, {0, 9, 12}};
    ct.ct_opponents = {{}, {0, 2, 0}, {0, 1, 1}};
    ct.database_name = w.win->database_name();
    table.cross_table = ct;
    const std::int64_t before = w.g().current_game;
    table.MSFlexGrid1_Click(0, 3);  // header
    table.MSFlexGrid1_Click(1, 1);  // name
    table.MSFlexGrid1_Click(3, 4);  // a "-" cell
    EXPECT_EQ(w.g().current_game, before);
    table.MSFlexGrid1_Click(1, 4);  // rank 1 (player 2), round 2: game 12
    EXPECT_EQ(w.g().current_game, 12);
    // After a sort the game is found at its new row.
    auto& state = w.win->gameDatabase().state;
    std::reverse(state.list_columns.begin(), state.list_columns.end());
    state.list_game_numbers = state.list_columns;
    table.MSFlexGrid1_Click(3, 3);  // rank 2 (player 1), round 1: game 7
    EXPECT_EQ(w.g().current_game, 7);
    // Once another database is open, the table's games are not its games.
    table.cross_table.database_name = "another";
    table.MSFlexGrid1_Click(1, 3);
    EXPECT_EQ(w.g().current_game, 7);
}

TEST(EcoBase, OneEFourEFive) {
    Window w;
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    w.messages.texts.clear();
    w.win->classify_game1();
    ASSERT_FALSE(w.messages.texts.empty());
    EXPECT_EQ(w.messages.texts.front(), "trovata");
    const std::string& last = w.messages.texts.back();
    EXPECT_EQ(last.rfind("opening:  ", 0), 0U) << last;
    EXPECT_NE(last.find("C20"), std::string::npos) << last;
    EXPECT_EQ(w.g().ply_count, 2);
}

}  // namespace
}  // namespace korvane::mainwindow
