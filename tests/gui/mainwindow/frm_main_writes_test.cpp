// The window's commands that write a database, driven through their menu
// items with the dialogs answered by presenters: the target question
// (frmMessage), the export range (frmExport), the delete from the list's
// pop-up menu, Save game (the move count it stores after the game was
// edited, the header it shows afterwards), the file dialogs, every command
// that takes games by list row on a list another program made stale (or
// whose base it replaces at the command's own open), a search without marks
// over a changed base; once such a list is loaded again, the heading of
// the game shown, the rows the press that loaded it leaves unselected, the
// page it shows and the marks its message says were cleared; and the game
// shown (and what Save game stores) after a click on a game that cannot be
// loaded; the row a right press selects for the list's pop-up menu.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "book_dialog.h"
#include "database/game_database.h"
#include "database/open_database.h"
#include "frm_game_header.h"
#include "help_window.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/cbi_index.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/temp_game_writer.h"
#include "chess/replay.h"
#include "chess/fen.h"
#include "case_names.h"
#include "database/list_columns.h"
#include "database/list_pages.h"
#include "database/record_copy.h"
#include "main_window_fixture.h"
#include "openings/classify_game.h"
#include "search/frm_search.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {
namespace {

using test::Window;
namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;

// A base of n games "White<k>-Black<k>" at base, k from first on, of the
// source "Event" (in round k when rounds).
void write_base(const fs::path& base, int n, int first = 1, bool rounds = false) {
    gf::CbfCodecState codec;
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets{0};
    for (int k = first; k < first + n; ++k) {
        gf::CbfRecord record;
        record.player = "White" + std::to_string(k) + "-Black" + std::to_string(k);
        record.source = rounds ? "Event (" + std::to_string(k) + ")" : "Event";
        record.header.result = 1;
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto bytes = gf::encode_record(codec, record);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    ASSERT_FALSE(gf::write_cbf_pair(base, data, gf::encode_cbi_index(codec, offsets)).has_value());
}

// A PGN file of n games "White<k>" - "Black<k>" at base.pgn, k from first on.
void write_pgn(const fs::path& base, int n, int first = 1) {
    std::ofstream out(base.string() + ".pgn", std::ios::binary | std::ios::trunc);
    for (int k = first; k < first + n; ++k) {
        out << "[Event \"Event\"]\n[White \"White" << k << "\"]\n[Black \"Black" << k
            << "\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n";
    }
}

std::int64_t games_in(const fs::path& base) {
    gf::CbfCodecState codec;
    auto index = gf::read_cbi_index_file(codec, base);
    return std::holds_alternative<gf::CbiIndex>(index) ? std::get<gf::CbiIndex>(index).game_count : -1;
}

// Installs presenters for the test and puts the old ones back.
struct Presenters {
    explicit Presenters(WriteDialogPresenters presenters) : previous(setWriteDialogPresenters(std::move(presenters))) {}
    ~Presenters() { setWriteDialogPresenters(previous); }
    WriteDialogPresenters previous;
};

// Answers the message boxes: Yes to every question, OK to the rest. While a
// box stands, shown (when set) looks at the window.
struct YesMessages {
    YesMessages() {
        previous = platform::setMessageBoxPresenter([this](QWidget*, const platform::MessageBoxRequest& request) {
            texts.push_back(request.text.toStdString());
            if (shown) shown();
            return request.buttons == platform::MessageButtons::YesNo ? platform::MessageAnswer::Yes
                                                                      : platform::MessageAnswer::Ok;
        });
    }
    ~YesMessages() { platform::setMessageBoxPresenter(previous); }
    std::vector<std::string> texts;
    std::function<void()> shown;
    platform::MessageBoxPresenter previous;
};

TEST(WriteCommands, ItemsAndToolbarButtonsAreLive) {
    Window w;
    for (QAction* item : {w.win->mnuSavegame, w.win->mnuSavedb, w.win->mnuMerge, w.win->mnuExportGames,
                          w.win->mnuExportClipboard, w.win->mnuCleanComments, w.win->mnuCleanVariants,
                          w.win->mnuCleanAll, w.win->mnuDelete1, w.win->mnuDeleteMarked}) {
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    EXPECT_TRUE(w.win->toolbarButton(QStringLiteral("SaveDB"))->isEnabled());
    EXPECT_TRUE(w.win->toolbarButton(QStringLiteral("SaveGame"))->isEnabled());
    // Without a CBF base the export and the clean say so.
    w.win->mnuExportGames->trigger();
    w.win->mnuCleanAll->trigger();
    EXPECT_EQ(w.messages.texts, (std::vector<std::string>{"Load a CBF file first", "Load a CBF file first"}));
}

TEST(WriteCommands, ExportGamesAsksTheTargetThenTheRows) {
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    const fs::path target = w.dir / "out";
    write_base(base, 6);
    write_base(target, 2);
    ASSERT_TRUE(w.win->open_database((base.string() + ".cbf")));
    w.win->options().export_file = target.string();
    std::vector<database::TargetQuestion> asked;
    WriteDialogPresenters presenters;
    presenters.target = [&](QWidget*, const database::TargetQuestion& q, const QString&) {
        asked.push_back(q);
        return database::TargetReply{database::TargetAnswer::append, {}};
    };
    presenters.export_range = [](QWidget*, std::int64_t count) {
        EXPECT_EQ(count, 6);
        return std::optional<std::pair<std::int64_t, std::int64_t>>({2, 4});
    };
    Presenters installed(presenters);
    w.win->mnuExportGames->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].overwrite_allowed);
    EXPECT_EQ(games_in(target), 5);
    EXPECT_EQ(w.win->database_name(), target.string());
    EXPECT_EQ(answers.texts.back(), "3 games appended to " + target.string());
    EXPECT_EQ(w.win->gameDatabase().state.game_count, 5);
}

TEST(WriteCommands, DeleteGameFromTheListsMenu) {
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    write_base(base, 4);
    ASSERT_TRUE(w.win->open_database((base.string() + ".cbf")));
    w.win->ListView1_Click(1, true);  // the second row, right button: the pop-up menu's game
    QTimer::singleShot(0, [&] { w.win->mnuPopup2->close(); });
    w.win->mnuDelete1->trigger();
    EXPECT_EQ(games_in(base), 3);
    // The question names the game: its number and players.
    EXPECT_EQ(answers.texts.front(), "Are you sure ?\r\nDelete game 2: White2 - Black2");
    EXPECT_EQ(w.win->gameDatabase().state.game_count, 3);
}

// --- a list made stale by another program ------------------------------------------

// A command of the window that takes games by list row or by mark. before
// runs while the list still matches the base (a right click that opens the
// list's menu, marks); command runs after another program deleted game 1.
// A PGN case lists a PGN file read from its headers.
struct StaleListCase {
    const char* name;
    std::function<void(Window&)> before;
    std::function<void(Window&)> command;
    bool pgn = false;
};

void rightClick(Window& w, int row) {
    w.win->ListView1_Click(row, true);
    w.win->mnuPopup2->close();
}

// Games 2 and 3 marked.
void markSecondAndThird(Window& w) {
    w.win->gameDatabase().state.game_marks[1] = true;
    w.win->gameDatabase().state.game_marks[2] = true;
}

// "Search header" in the open database with clipboard choice k of the
// criteria dialog (1 "Not clipboard", 2 "Only clipboard").
void searchHeader(Window& w, int k) {
    WriteDialogPresenters files;
    files.search_file = [&w](QWidget*, const QString&, const QString&, const QStringList&, int,
                             const QString&) {
        const database::DatabaseState& state = w.win->gameDatabase().state;
        return std::optional<QString>(
            QString::fromStdString(state.database_name + "." + state.database_type));
    };
    const WriteDialogPresenters previous_files = setWriteDialogPresenters(files);
    const search::SearchDialogPresenter previous_dialog =
        search::setSearchDialogPresenter([k](search::frmSearch& d) {
            d.optClipboard[static_cast<std::size_t>(k)]->setChecked(true);
            d.cmdOK_Click();
        });
    w.win->mnuSearchHeader->trigger();
    search::setSearchDialogPresenter(previous_dialog);
    setWriteDialogPresenters(previous_files);
}

// "Create book" of the open base into book.cbk beside it.
void createBook(Window& w) {
    const BookDialogPresenter previous =
        setBookDialogPresenter([&w](QWidget*, const BookDialogRequest&) {
            return std::optional<QString>(QString::fromStdString((w.dir / "book.cbk").string()));
        });
    w.win->mnuCreateBook->trigger();
    setBookDialogPresenter(previous);
}

const StaleListCase stale_list_cases[] = {
    {"ExportGames", nullptr, [](Window& w) { w.win->mnuExportGames->trigger(); }},
    {"ExportClipboard", [](Window& w) { w.win->gameDatabase().state.game_marks[1] = true; },
     [](Window& w) { w.win->mnuExportClipboard->trigger(); }},
    {"DeleteGame", [](Window& w) { rightClick(w, 1); },
     [](Window& w) { w.win->mnuDelete1->trigger(); }},
    {"DeleteMarked", [](Window& w) { w.win->gameDatabase().state.game_marks[1] = true; },
     [](Window& w) { w.win->mnuDeleteMarked->trigger(); }},
    {"CleanAll", nullptr, [](Window& w) { w.win->mnuCleanAll->trigger(); }},
    {"ClickOnRow4", nullptr, [](Window& w) { w.win->ListView1_Click(3, false); }},
    {"RightClickOnRow4", nullptr, [](Window& w) { rightClick(w, 3); }},
    {"CrossTable", [](Window& w) { rightClick(w, 1); },
     [](Window& w) { w.win->mnuCrossTable->trigger(); }},
    {"NextSource", [](Window& w) { rightClick(w, 1); },
     [](Window& w) { w.win->mnuMoveToNextSource->trigger(); }},
    {"NextOpening", [](Window& w) { rightClick(w, 1); },
     [](Window& w) { w.win->mnuMoveToNextOpening->trigger(); }},
    {"ShowCrossTable", nullptr, [](Window& w) { w.win->mnuShowCrossTable->trigger(); }},
    {"CreateBook", nullptr, createBook},
    {"SearchHeaderOnlyClipboard", markSecondAndThird, [](Window& w) { searchHeader(w, 2); }},
    {"SearchHeaderNotClipboard", markSecondAndThird, [](Window& w) { searchHeader(w, 1); }},
    {"PgnClickOnRow4", nullptr, [](Window& w) { w.win->ListView1_Click(3, false); }, true},
    {"PgnSearchHeaderOnlyClipboard", markSecondAndThird, [](Window& w) { searchHeader(w, 2); },
     true},
    {"PgnSearchHeaderNotClipboard", markSecondAndThird, [](Window& w) { searchHeader(w, 1); },
     true},
};

class StaleList : public ::testing::TestWithParam<StaleListCase> {};

// The message of a list of file loaded again, which says so when the list
// had marks.
std::string staleMessage(const std::string& file, bool marks_cleared) {
    std::string text = std::string(database::list_out_of_date_message) + "\r\n" + file + "\r\n" +
                       database::list_reloaded_note;
    if (marks_cleared) text += std::string(" ") + database::list_marks_cleared_note;
    return text;
}

bool hasMarks(const Window& w) {
    const std::vector<bool>& marks = w.win->gameDatabase().state.game_marks;
    return std::find(marks.begin(), marks.end(), true) != marks.end();
}

TEST_P(StaleList, IsRefusedWithTheMessageAndLoadedAgain) {
    const StaleListCase& c = GetParam();
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    const fs::path target = w.dir / "out";
    const std::string file = base.string() + (c.pgn ? ".pgn" : ".cbf");
    if (c.pgn) {
        write_pgn(base, 6);
    } else {
        write_base(base, 6);
    }
    ASSERT_TRUE(w.win->open_database(file));
    w.win->options().export_file = target.string();
    WriteDialogPresenters presenters;
    presenters.export_range = [](QWidget*, std::int64_t) {
        return std::optional<std::pair<std::int64_t, std::int64_t>>({1, 5});
    };
    Presenters installed(presenters);
    const std::string white_before = w.g().header.hdr_white;
    if (c.before) c.before(w);
    const bool marked = hasMarks(w);
    answers.texts.clear();

    // Another program deletes game 1: each game now stands one row higher.
    if (c.pgn) {
        write_pgn(base, 5, 2);
    } else {
        write_base(base, 5, 2);
    }
    std::ifstream data_file(file, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(data_file)), std::istreambuf_iterator<char>());
    c.command(w);

    const std::string stale = staleMessage(file, marked);
    EXPECT_EQ(std::count(answers.texts.begin(), answers.texts.end(), stale), 1)
        << ::testing::PrintToString(answers.texts);
    if (!c.pgn) {
        EXPECT_EQ(games_in(base), 5);
    }
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), data);
    // Nothing written, and no count said.
    for (const char* extension : {".cbf", ".cbi", ".pgn"})
        EXPECT_FALSE(fs::exists(target.string() + extension));
    EXPECT_FALSE(fs::exists(w.dir / "book.cbk"));
    for (const std::string& text : answers.texts)
        EXPECT_EQ(text.find(" saved"), std::string::npos) << text;
    EXPECT_EQ(w.g().header.hdr_white, white_before);
    // The list shows the base on disk.
    const database::GameDatabase& db = w.win->gameDatabase();
    EXPECT_EQ(w.win->database_name(), base.string());
    EXPECT_EQ(db.state.game_count, 5);
    ASSERT_FALSE(db.model.rows().empty());
    EXPECT_EQ(db.model.rows()[0].texts[database::col_white], "White2");
    EXPECT_EQ(std::count(db.state.game_marks.begin(), db.state.game_marks.end(), true), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, StaleList, ::testing::ValuesIn(stale_list_cases), korvane::testing::NamedCase{});

// A search that takes no marks is no command of the list's rows: over a base
// that another program changed it runs on the files as they are, with no
// message, and finds the games on disk.
class SearchWithoutMarks : public ::testing::TestWithParam<bool> {};

TEST_P(SearchWithoutMarks, RunsOnTheFilesAsTheyAre) {
    const bool pgn = GetParam();
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    const fs::path target = w.dir / "out";
    if (pgn) {
        write_pgn(base, 6);
    } else {
        write_base(base, 6);
    }
    ASSERT_TRUE(w.win->open_database(base.string() + (pgn ? ".pgn" : ".cbf")));
    w.win->options().export_file = target.string();
    answers.texts.clear();
    // Another program deletes game 1.
    if (pgn) {
        write_pgn(base, 5, 2);
    } else {
        write_base(base, 5, 2);
    }
    searchHeader(w, 0);  // neither "Not clipboard" nor "Only clipboard"
    for (const std::string& text : answers.texts)
        EXPECT_NE(text.rfind(database::list_out_of_date_message, 0), 0U) << text;
    if (pgn) {
        std::ifstream found(target.string() + ".pgn", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(found)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("White1\""), std::string::npos) << text;
        for (int k = 2; k <= 6; ++k)
            EXPECT_NE(text.find("White" + std::to_string(k) + "\""), std::string::npos) << text;
    } else {
        ASSERT_EQ(games_in(target), 5) << ::testing::PrintToString(answers.texts);
        gf::CbfCodecState codec;
        auto first = gf::read_cbf_record_file(codec, target, 1);
        ASSERT_TRUE(std::holds_alternative<gf::CbfRecord>(first));
        EXPECT_EQ(std::get<gf::CbfRecord>(first).player, "White2-Black2");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SearchWithoutMarks, ::testing::Values(false, true),
                         [](const auto& param_info) { return std::string(param_info.param ? "Pgn" : "Cbf"); });

// --- a base replaced at the command's own open, after the list check ---------------

// A command that checks the list and then opens the base itself, and the
// call of the pair-open hook at which another program that takes no lock
// replaces the base: the list check reads the index first (calls 1 and 2),
// then the command opens the pair (3: its index open and the data file not
// yet; 4: both open and the index read). A click opens the pair to read its
// game, which it has marked before.
struct ReplacedAtOpenCase {
    const char* name;
    std::function<void(Window&)> before;
    std::function<void(Window&)> command;
    int step;
    bool marks = false;  // the command marks a game before it opens the pair
};

void showCrossTable(Window& w) { w.win->mnuShowCrossTable->trigger(); }

const ReplacedAtOpenCase replaced_at_open_cases[] = {
    {"DeleteGameIndexOpen", [](Window& w) { rightClick(w, 1); }, [](Window& w) { w.win->mnuDelete1->trigger(); }, 3},
    {"DeleteGamePairOpen", [](Window& w) { rightClick(w, 1); }, [](Window& w) { w.win->mnuDelete1->trigger(); }, 4},
    {"CreateBookIndexOpen", nullptr, createBook, 3},
    {"CreateBookPairOpen", nullptr, createBook, 4},
    {"ShowCrossTableIndexOpen", [](Window& w) { w.win->ListView1_Click(1, false); }, showCrossTable, 3},
    {"ShowCrossTablePairOpen", [](Window& w) { w.win->ListView1_Click(1, false); }, showCrossTable, 4},
    {"ClickIndexOpen", nullptr, [](Window& w) { w.win->ListView1_Click(3, false); }, 3, true},
    {"ClickPairOpen", nullptr, [](Window& w) { w.win->ListView1_Click(3, false); }, 4, true},
};

class ReplacedAtTheCommandsOpen : public ::testing::TestWithParam<ReplacedAtOpenCase> {
  protected:
    void TearDown() override { gf::set_pair_open_hook({}); }
};

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(ReplacedAtTheCommandsOpen, IsRefusedWithTheMessageAndLoadedAgain) {
    const ReplacedAtOpenCase& c = GetParam();
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    const fs::path other = w.dir / "other";
    // Games in rounds, for a cross table.
    write_base(base, 6, 1, true);
    write_base(other, 5, 2, true);  // the base with game 1 deleted
    const std::string data = fileText(gf::cbf_path(other));
    const std::string index = fileText(gf::cbi_path(other));
    ASSERT_TRUE(w.win->open_database((base.string() + ".cbf")));
    if (c.before) c.before(w);
    const bool marked = c.marks || hasMarks(w);  // a game loaded from the list is marked
    const std::string white_before = w.g().header.hdr_white;
    answers.texts.clear();

    // The other program renames its pair into place, the data first.
    int steps = 0;
    gf::set_pair_open_hook([&] {
        if (++steps != c.step) return;
        fs::rename(gf::cbf_path(other), gf::cbf_path(base));
        fs::rename(gf::cbi_path(other), gf::cbi_path(base));
    });
    c.command(w);
    gf::set_pair_open_hook({});
    ASSERT_FALSE(fs::exists(gf::cbf_path(other))) << "the base was not replaced";

    const std::string stale = staleMessage(base.string() + ".cbf", marked);
    EXPECT_EQ(std::count(answers.texts.begin(), answers.texts.end(), stale), 1)
        << ::testing::PrintToString(answers.texts);
    // The new base untouched, no book, no table.
    EXPECT_EQ(fileText(gf::cbf_path(base)), data);
    EXPECT_EQ(fileText(gf::cbi_path(base)), index);
    EXPECT_FALSE(fs::exists(w.dir / "book.cbk"));
    EXPECT_EQ(w.win->crossTable(), nullptr);
    // The game shown stays, and no word of the command stays in the status bar.
    EXPECT_EQ(w.g().header.hdr_white, white_before);
    EXPECT_EQ(w.win->StatusBar1->panelText(chess::message_panel).toStdString(), "");
    // The list shows the base on disk.
    const database::GameDatabase& db = w.win->gameDatabase();
    EXPECT_EQ(db.state.game_count, 5);
    ASSERT_FALSE(db.model.rows().empty());
    EXPECT_EQ(db.model.rows()[0].texts[database::col_white], "White2");
}

INSTANTIATE_TEST_SUITE_P(Commands, ReplacedAtTheCommandsOpen, ::testing::ValuesIn(replaced_at_open_cases),
                         korvane::testing::NamedCase{});

// After the refusal the row names the game on disk and a click shows it.
TEST(WriteCommands, AClickAfterTheStaleListWasLoadedAgainShowsTheGameItsRowNames) {
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    write_base(base, 6);
    ASSERT_TRUE(w.win->open_database((base.string() + ".cbf")));
    write_base(base, 5, 2);
    w.win->ListView1_Click(3, false);
    ASSERT_EQ(answers.texts.size(), 1U);
    w.win->ListView1_Click(3, false);
    EXPECT_EQ(answers.texts.size(), 1U) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(w.win->gameDatabase().model.rows()[3].texts[database::col_white], "White5");
    EXPECT_EQ(w.g().header.hdr_white, "White5");
}

// The game shown when a list made stale by another program is loaded again:
// a game of the list keeps its moves but no longer the number it had there,
// which now names another game; a new game keeps its own heading.
struct ShownAtReloadCase {
    const char* name;
    int clicked_row;            // the row whose game is shown, -1 a new game
    const char* heading;        // the move text's first line before
    const char* heading_after;  // and after the list is loaded again
    int game_after;             // the game's number afterwards
};

const ShownAtReloadCase shown_at_reload_cases[] = {
    {"AGameOfTheList", 3, "White4 - Black4; game 4 \r\n", "White4 - Black4; game 0 \r\n", 0},
    {"ANewGame", -1, "\xB6game1 \r\n", "\xB6game1 \r\n", 1},
};

class ShownAtReload : public ::testing::TestWithParam<ShownAtReloadCase> {};

TEST_P(ShownAtReload, TheHeadingNamesNoGameTheNumberNoLongerNames) {
    const ShownAtReloadCase& c = GetParam();
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    write_base(base, 6);
    ASSERT_TRUE(w.win->open_database((base.string() + ".cbf")));
    if (c.clicked_row >= 0) w.win->ListView1_Click(c.clicked_row, false);
    ASSERT_EQ(w.win->move_text_plain().rfind(c.heading, 0), 0U) << w.win->move_text_plain();
    const std::string moves = w.win->move_text_plain().substr(std::string(c.heading).size());
    // Another program deletes game 1; a click is refused and the list loaded again.
    write_base(base, 5, 2);
    w.win->ListView1_Click(1, false);
    ASSERT_EQ(answers.texts.size(), 1U) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(w.win->move_text_plain(), c.heading_after + moves);
    EXPECT_EQ(w.g().current_game, c.game_after);
}

INSTANTIATE_TEST_SUITE_P(Games, ShownAtReload, ::testing::ValuesIn(shown_at_reload_cases),
                         korvane::testing::NamedCase{});

// Presses row (0-based on the page shown) of the game list with a mouse button.
void pressRow(Window& w, int row, Qt::MouseButton button) {
    QTableView* list = w.win->ListView1;
    const QRect r = list->visualRect(list->model()->index(row, database::col_white));
    QTest::mouseClick(list->viewport(), button, {}, r.center());
    if (w.win->mnuPopup2->isVisible()) w.win->mnuPopup2->close();
}

// A press on a row of a list that another program made stale loads the list
// again and goes no further: no row of the new list is selected or current,
// as none of them is the game shown or the one pressed. The next press on
// the row loads its game and selects the row.
class StaleListPress : public ::testing::TestWithParam<Qt::MouseButton> {};

TEST_P(StaleListPress, SelectsNoRowOfTheListLoadedAgain) {
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    write_base(base, 6);
    ASSERT_TRUE(w.win->open_database((base.string() + ".cbf")));
    const std::string white_before = w.g().header.hdr_white;
    QTableView* list = w.win->ListView1;
    ASSERT_FALSE(list->selectionModel()->hasSelection());
    write_base(base, 5, 2);  // another program deletes game 1
    pressRow(w, 3, GetParam());
    EXPECT_EQ(answers.texts, (std::vector<std::string>{staleMessage(base.string() + ".cbf", false)}));
    ASSERT_EQ(w.win->gameDatabase().model.rows().size(), 5U);
    EXPECT_EQ(w.win->gameDatabase().model.rows()[3].texts[database::col_white], "White5");
    EXPECT_FALSE(list->selectionModel()->hasSelection());
    EXPECT_FALSE(list->currentIndex().isValid()) << list->currentIndex().row();
    EXPECT_EQ(w.g().header.hdr_white, white_before);

    pressRow(w, 3, Qt::LeftButton);
    EXPECT_EQ(answers.texts.size(), 1U) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(w.g().header.hdr_white, "White5");
    EXPECT_EQ(list->currentIndex().row(), 3);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(3, {}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, StaleListPress, ::testing::Values(Qt::LeftButton, Qt::RightButton),
                         [](const auto& param_info) {
                             return std::string(param_info.param == Qt::LeftButton ? "Left" : "Right");
                         });

// A list made stale by another program while one of its later pages was
// shown, loaded again by a press on a row or by a command. The base had
// three pages (two full and twelve games); afterwards it lacks game 1 and
// holds pages_after full pages and five games. The page shown before is
// the page shown after (the same first row), or the last page where the
// base no longer reaches it; marks ticked before are cleared, and the
// message says so. A PGN case lists a PGN file read from its headers.
struct ReloadedPageCase {
    const char* name;
    std::function<void(Window&)> reload;
    int page_before;  // pages above the page shown
    int pages_after;
    int page_after;   // pages above the page shown afterwards
    bool marked;
    bool pgn = false;
    int rows_down = 0;  // rows the list was scrolled by beyond its page, kept too
};

const ReloadedPageCase reloaded_page_cases[] = {
    {"PressOnTheSecondPage", [](Window& w) { pressRow(w, 2, Qt::LeftButton); }, 1, 2, 1, false},
    {"CommandOnTheSecondPage", showCrossTable, 1, 2, 1, false},
    {"PressOnTheLastPageOfAShorterBase", [](Window& w) { pressRow(w, 2, Qt::LeftButton); }, 2, 1, 1,
     false},
    {"PressOnTheSecondPageWithMarks", [](Window& w) { pressRow(w, 2, Qt::LeftButton); }, 1, 2, 1, true},
    {"CommandOnTheLastPageOfAShorterBaseWithMarks", showCrossTable, 2, 1, 1, true},
    {"PgnPressOnTheLastPageOfAShorterFileWithMarks",
     [](Window& w) { pressRow(w, 2, Qt::LeftButton); }, 2, 1, 1, true, true},
    {"PressOnAListScrolledByOneRowWithMarks", [](Window& w) { pressRow(w, 2, Qt::LeftButton); }, 0, 2, 0, true,
     false, 1},
};

class ReloadedPage : public ::testing::TestWithParam<ReloadedPageCase> {};

TEST_P(ReloadedPage, IsThePageShownBeforeAndTheMessageStandsOverIt) {
    const ReloadedPageCase& c = GetParam();
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    const int rows = static_cast<int>(w.win->gameDatabase().state.list_page_rows);
    ASSERT_GE(rows, 4);
    const std::string file = base.string() + (c.pgn ? ".pgn" : ".cbf");
    if (c.pgn) {
        write_pgn(base, 2 * rows + 12);
    } else {
        write_base(base, 2 * rows + 12);
    }
    ASSERT_TRUE(w.win->open_database(file));
    const int top_before = c.page_before * rows + c.rows_down;
    const int top_after = c.page_after * rows + c.rows_down;
    w.win->VScroll1->setValue(top_before);
    ASSERT_EQ(w.win->gameDatabase().model.rows()[0].game, top_before + 1);
    database::GameDatabase& db = w.win->gameDatabase();
    if (c.marked) {
        for (int k : {1, 3, top_before + 2})
            db.state.game_marks[static_cast<std::size_t>(k - 1)] = true;
    }

    // Another program deletes game 1.
    if (c.pgn) {
        write_pgn(base, c.pages_after * rows + 5, 2);
    } else {
        write_base(base, c.pages_after * rows + 5, 2);
    }
    // The new list, at its page, stands under the message.
    const std::string first_white = "White" + std::to_string(top_after + 2);
    int seen = 0;
    answers.shown = [&] {
        ++seen;
        EXPECT_EQ(w.win->VScroll1->value(), top_after);
        ASSERT_FALSE(db.model.rows().empty());
        EXPECT_EQ(db.model.rows()[0].texts[database::col_white], first_white);
        EXPECT_EQ(w.win->list_model->index(0, database::col_white).data().toString().toStdString(),
                  first_white);
        EXPECT_TRUE(w.win->ListView1->isVisible());
    };
    c.reload(w);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(answers.texts, (std::vector<std::string>{staleMessage(file, c.marked)}));
    EXPECT_EQ(db.state.game_count, c.pages_after * rows + 5);
    EXPECT_EQ(db.scroll.value, top_after);
    EXPECT_EQ(w.win->VScroll1->value(), top_after);
    ASSERT_FALSE(db.model.rows().empty());
    EXPECT_EQ(db.model.rows()[0].texts[database::col_white], first_white);
    EXPECT_FALSE(hasMarks(w));
    EXPECT_FALSE(w.win->ListView1->selectionModel()->hasSelection());
}

INSTANTIATE_TEST_SUITE_P(Reloads, ReloadedPage, ::testing::ValuesIn(reloaded_page_cases),
                         korvane::testing::NamedCase{});

// A page or a sort of a list made stale by another program: it reads the
// base, whose games no longer stand at the numbers the list and its marks
// name, and so does what a press on a row does. The list is loaded again at
// the page the user asked for (a sort keeps the page shown), its marks
// cleared and no row ticked, the status bar counts the base on disk, and
// the message (which says when marks were cleared) is shown once. The base
// had two full pages and twelve games; it lacks game 1 afterwards.
struct StalePagingCase {
    const char* name;
    int top_before;                           // in pages
    std::function<void(Window&, int)> move;   // the move, given the page's rows
    std::function<int(int)> top_after;        // the first row shown afterwards (0-based), of the rows
    bool marked;
};

// The wheel turned one notch towards the user over the list.
void wheelDown(Window& w, int) {
    QWidget* viewport = w.win->ListView1->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}

void pageDownAndBack(Window& w, int) {
    w.win->VScroll1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    w.win->VScroll1->triggerAction(QAbstractSlider::SliderPageStepSub);
}

void rowDownOnTheScrollBar(Window& w, int) { w.win->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd); }

void pageDownKey(Window& w, int) { QTest::keyClick(w.win->ListView1, Qt::Key_PageDown); }

void whiteHeaderClick(Window& w, int) {
    QHeaderView* header = w.win->ListView1->horizontalHeader();
    const int x = header->sectionViewportPosition(database::col_white) + header->sectionSize(database::col_white) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

void sortByClipboard(Window& w, int) { w.win->mnuSortClipboard->trigger(); }

int firstPage(int) { return 0; }
int secondPage(int rows) { return rows; }
int secondRow(int) { return 1; }
int wheelNotch(int) { return QApplication::wheelScrollLines(); }

const StalePagingCase stale_paging_cases[] = {
    {"PageDownAndBack", 0, pageDownAndBack, firstPage, false},
    {"PageDownAndBackWithMarks", 0, pageDownAndBack, firstPage, true},
    {"Wheel", 0, wheelDown, wheelNotch, false},
    {"WheelWithMarks", 0, wheelDown, wheelNotch, true},
    {"ScrollBarByOneRow", 0, rowDownOnTheScrollBar, secondRow, false},
    {"ScrollBarByOneRowWithMarks", 0, rowDownOnTheScrollBar, secondRow, true},
    {"PageDownKey", 0, pageDownKey, secondPage, false},
    {"PageDownKeyWithMarks", 0, pageDownKey, secondPage, true},
    {"ColumnHeaderSort", 1, whiteHeaderClick, secondPage, false},
    {"ColumnHeaderSortWithMarks", 1, whiteHeaderClick, secondPage, true},
    {"SortByClipboard", 1, sortByClipboard, secondPage, false},
    {"SortByClipboardWithMarks", 1, sortByClipboard, secondPage, true},
};

class StaleListPaging : public ::testing::TestWithParam<StalePagingCase> {};

TEST_P(StaleListPaging, LoadsTheListAgainAtTheUsersPageWithTheMessage) {
    const StalePagingCase& c = GetParam();
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    const std::string file = base.string() + ".cbf";
    database::GameDatabase& db = w.win->gameDatabase();
    const int rows = static_cast<int>(db.state.list_page_rows);
    ASSERT_GE(rows, 6);
    write_base(base, 2 * rows + 12);
    ASSERT_TRUE(w.win->open_database(file));
    w.win->VScroll1->setValue(c.top_before * rows);
    ASSERT_EQ(db.model.rows()[0].game, c.top_before * rows + 1);
    if (c.marked) {
        // Games 3 and 4 and the third and fourth of the second page.
        for (int k : {3, 4, rows + 3, rows + 4}) db.state.game_marks[static_cast<std::size_t>(k - 1)] = true;
        w.win->mnuRefreshList->trigger();
        ASSERT_TRUE(db.model.rows()[2].marked);
    }
    answers.texts.clear();

    write_base(base, 2 * rows + 11, 2);  // another program deletes game 1
    const int top = c.top_after(rows);
    const std::string first_white = "White" + std::to_string(top + 2);
    c.move(w, rows);

    EXPECT_EQ(answers.texts, (std::vector<std::string>{staleMessage(file, c.marked)}));
    EXPECT_EQ(db.state.game_count, 2 * rows + 11);
    EXPECT_EQ(w.win->StatusBar1->panelText(database::game_count_panel).split(' ').front().toStdString(),
              std::to_string(2 * rows + 11));
    EXPECT_EQ(db.scroll.value, top);
    EXPECT_EQ(w.win->VScroll1->value(), top);
    ASSERT_EQ(static_cast<int>(db.model.rows().size()), rows);
    EXPECT_EQ(db.model.rows()[0].texts[database::col_white], first_white);
    EXPECT_EQ(w.win->list_model->index(0, database::col_white).data().toString().toStdString(), first_white);
    // The list loaded again is in file order, ticked nowhere.
    EXPECT_EQ(db.state.list_sort_column, 0);
    EXPECT_FALSE(hasMarks(w));
    for (int r = 0; r < w.win->list_model->rowCount(); ++r) {
        EXPECT_FALSE(db.model.rows()[static_cast<std::size_t>(r)].marked) << r;
        EXPECT_EQ(w.win->list_model->index(r, database::col_number).data(Qt::CheckStateRole).toInt(), Qt::Unchecked)
            << r;
    }
    // The next page is the base's own, with no message.
    w.win->VScroll1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(answers.texts.size(), 1U) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(db.model.rows()[0].texts[database::col_white], "White" + std::to_string(top + rows + 2));
}

INSTANTIATE_TEST_SUITE_P(Moves, StaleListPaging, ::testing::ValuesIn(stale_paging_cases),
                         korvane::testing::NamedCase{});

// The base changed once more while the list is loaded again for a page:
// the pages that loading shows do not load it a second time, and the
// message is shown once. step is the call of the pair-open hook, counted
// from the page's own open, at which the other program renames a base
// without games 1 and 2 into place.
class ChangedAgainWhileLoadedAgain : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override { gf::set_pair_open_hook({}); }
};

TEST_P(ChangedAgainWhileLoadedAgain, ShowsTheMessageOnce) {
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    const fs::path other = w.dir / "other";
    const std::string file = base.string() + ".cbf";
    const int rows = static_cast<int>(w.win->gameDatabase().state.list_page_rows);
    write_base(base, 2 * rows + 12);
    write_base(other, 2 * rows + 10, 3);
    ASSERT_TRUE(w.win->open_database(file));
    answers.texts.clear();
    write_base(base, 2 * rows + 11, 2);  // another program deletes game 1

    int steps = 0;
    gf::set_pair_open_hook([&] {
        if (++steps != GetParam()) return;
        fs::rename(gf::cbf_path(other), gf::cbf_path(base));
        fs::rename(gf::cbi_path(other), gf::cbi_path(base));
    });
    QTest::keyClick(w.win->ListView1, Qt::Key_PageDown);
    gf::set_pair_open_hook({});
    ASSERT_FALSE(fs::exists(gf::cbf_path(other))) << "the base was not replaced";
    EXPECT_EQ(answers.texts, (std::vector<std::string>{staleMessage(file, false)}));
    EXPECT_EQ(w.win->VScroll1->value(), rows);
}

INSTANTIATE_TEST_SUITE_P(Steps, ChangedAgainWhileLoadedAgain, ::testing::Range(1, 7));

TEST(WriteCommands, SaveGameIntoANewBaseChosenInTheDialog) {
    Window w;
    YesMessages answers;
    const fs::path target = w.dir / "saved.cbf";
    WriteDialogPresenters presenters;
    presenters.new_database_file = [&](QWidget*, const QString&) {
        return std::optional<QString>(QString::fromStdString(target.string()));
    };
    Presenters installed(presenters);
    // The header dialog is answered with OK after a White name is typed.
    const GameHeaderPresenter previous = setGameHeaderPresenter([](frmGameHeader& dialog) {
        dialog.txtWhite->setText(QStringLiteral("Smith, J."));
        dialog.cmdOK_Click();
    });
    w.win->toolbarButton(QStringLiteral("SaveGame"))->trigger();
    EXPECT_EQ(games_in(w.dir / "saved"), 1) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(w.win->database_name(), (w.dir / "saved").string());
    EXPECT_EQ(w.win->gameDatabase().state.database_type, "cbf");
    EXPECT_EQ(w.win->gameDatabase().state.game_count, 1);
    setGameHeaderPresenter(previous);
}

// The full moves of its main line that the record of game of base stores
// (header byte 12), or -1 when the record cannot be read.
int storedMoveCount(const fs::path& base, std::int64_t game) {
    gf::CbfCodecState codec;
    auto index = gf::read_cbi_index_file(codec, base);
    if (!std::holds_alternative<gf::CbiIndex>(index)) return -1;
    auto record = gf::read_cbf_record_file(codec, base, game);
    if (!std::holds_alternative<gf::CbfRecord>(record)) return -1;
    return std::get<gf::CbfRecord>(record).header.byte12;
}

// Opens a copy of the fixture game of 20 moves with the variation 14...Nb6
// for 14...g6 and shows it.
::testing::AssertionResult openBreyerGame(Window& w) {
    const fs::path pgn = w.dir / "breyer.pgn";
    fs::copy_file(fs::path(KORVANE_TEST_DIR) / "breyer_variation.pgn", pgn);
    if (!w.win->open_database(pgn.string())) return ::testing::AssertionFailure() << "not opened";
    w.win->ListView1_Click(0, false);
    return ::testing::AssertionSuccess();
}

// Saves the game shown into the new base "saved" beside the fixture; the
// header dialog is answered by fill_in.
void saveIntoNewBase(Window& w, const GameHeaderPresenter& fill_in) {
    WriteDialogPresenters presenters;
    presenters.new_database_file = [&](QWidget*, const QString&) {
        return std::optional<QString>(QString::fromStdString((w.dir / "saved.cbf").string()));
    };
    Presenters installed(presenters);
    const GameHeaderPresenter previous = setGameHeaderPresenter(fill_in);
    w.win->mnuSavegame->trigger();
    setGameHeaderPresenter(previous);
}

// The edits of the game pop-up menu that change the main line.
enum class Edit { promote, delete_remaining, delete_variants };

// A game of 20 moves with the variation 14...Nb6 for 14...g6 (the
// fixture), edited and saved into a new base: the record and the list give
// the count of the main line as it is at the save.
struct SavedCountCase {
    const char* name;
    std::vector<Edit> edits;
    int main_line_moves;
    const char* list_text;
};

class SavedMoveCount : public ::testing::TestWithParam<SavedCountCase> {};

TEST_P(SavedMoveCount, IsThatOfTheMainLine) {
    const SavedCountCase& c = GetParam();
    Window w;
    YesMessages answers;
    ASSERT_TRUE(openBreyerGame(w));
    chess::GameState& g = w.g();
    ASSERT_EQ(g.header.hdr_byte12, 20);
    for (const Edit edit : c.edits) {
        switch (edit) {
            case Edit::promote:
                // From the variation's move.
                for (int k = 0; k < g.ply_count; ++k) {
                    if (g.variation_level[k] == 1 && !g.move_text[k].empty()) g.current_ply = k;
                }
                w.win->mnuPromote->trigger();
                break;
            case Edit::delete_remaining:
                // From White's 15th move of the main line on.
                g.current_ply = openings::main_line_ply(g, 28);
                ASSERT_GE(g.current_ply, 0);
                w.win->mnuDeleteLine->trigger();
                break;
            case Edit::delete_variants:
                w.win->mnuDeleteVariants->trigger();
                break;
        }
    }
    saveIntoNewBase(w, [](frmGameHeader& dialog) { dialog.cmdOK_Click(); });
    ASSERT_EQ(games_in(w.dir / "saved"), 1) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(storedMoveCount(w.dir / "saved", 1), c.main_line_moves);
    ASSERT_EQ(w.win->list_model->rowCount(), 1);
    EXPECT_EQ(w.win->list_model->index(0, database::col_moves).data().toString().toStdString(), c.list_text);
}

INSTANTIATE_TEST_SUITE_P(
    WriteCommands, SavedMoveCount,
    ::testing::Values(SavedCountCase{"PlainSave", {}, 20, "020"},
                      SavedCountCase{"DeleteAllVariants", {Edit::delete_variants}, 20, "020"},
                      SavedCountCase{"PromoteVariant", {Edit::promote}, 14, "014"},
                      SavedCountCase{"DeleteRemainingMoves", {Edit::delete_remaining}, 14, "014"},
                      SavedCountCase{"PromoteThenDeleteAllVariants", {Edit::promote, Edit::delete_variants}, 14,
                                     "014"}),
    korvane::testing::NamedCase{});

// Save game with the header changed in its dialog: the move text's heading
// and the labels beside the board show the header as it was stored (names
// normalised, ratings above 1600), and every move's text is still where
// the game records it, so the current move stays selected.
struct SavedHeaderCase {
    const char* name;
    const char* white;
    const char* white_elo;
    const char* black;
    const char* heading;      // the move text's first line up to the game number
    const char* white_label;  // beside the board
    int games_before = 0;     // games in the base saved into before the save
};

class SavedHeader : public ::testing::TestWithParam<SavedHeaderCase> {};

TEST_P(SavedHeader, IsShownAfterTheSave) {
    const SavedHeaderCase& c = GetParam();
    Window w;
    YesMessages answers;
    ASSERT_TRUE(openBreyerGame(w));
    chess::GameState& g = w.g();
    for (int k = 0; k < 10; ++k) w.win->nav_buttons[4]->click();  // ">"
    ASSERT_EQ(g.current_ply, 9);
    // The text of every move as the pane shows it before the save.
    const auto moveTexts = [&] {
        const std::string text = w.win->move_text_plain();
        std::vector<std::string> texts;
        for (int k = 0; k < g.ply_count; ++k) {
            if (g.ply_text_pos[k] <= 0) continue;
            texts.push_back(text.substr(static_cast<std::size_t>(g.ply_text_pos[k] - 1),
                                        static_cast<std::size_t>(g.ply_text_len[k])));
        }
        return texts;
    };
    const std::vector<std::string> before = moveTexts();
    ASSERT_EQ(before.size(), 41u);  // 40 main-line moves and the variation's

    if (c.games_before > 0) write_base(w.dir / "saved", c.games_before);
    saveIntoNewBase(w, [&c](frmGameHeader& dialog) {
        dialog.txtWhite->setText(QString::fromLatin1(c.white));
        dialog.txtWhiteELO->setText(QString::fromLatin1(c.white_elo));
        dialog.txtBlack->setText(QString::fromLatin1(c.black));
        dialog.cmdOK_Click();
    });
    const int stored_as = c.games_before + 1;
    ASSERT_EQ(games_in(w.dir / "saved"), stored_as) << ::testing::PrintToString(answers.texts);

    const std::string text = w.win->move_text_plain();
    EXPECT_EQ(text.substr(0, text.find("; game")), c.heading);
    // The heading names the game's number in the base it was stored in.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              std::string(c.heading) + "; game " + std::to_string(stored_as) + " \r\n");
    EXPECT_EQ(moveTexts(), before);
    EXPECT_EQ(w.win->Label2->text().toStdString(), c.white_label);
    const auto selected = [&] {
        return text.substr(static_cast<std::size_t>(w.win->Text1->selectionStartPosition()),
                           static_cast<std::size_t>(w.win->Text1->selectionLengthChars()));
    };
    EXPECT_EQ(selected(), before[9]);
    // The navigation goes on from the move shown.
    w.win->nav_buttons[4]->click();
    EXPECT_EQ(g.current_ply, 10);
    EXPECT_EQ(selected(), before[10]);
}

INSTANTIATE_TEST_SUITE_P(
    WriteCommands, SavedHeader,
    ::testing::Values(
        SavedHeaderCase{"Unchanged", "White,A", "", "Black,B", "White,A - Black,B", "White,A"},
        SavedHeaderCase{"LongerNames", "Anderssen, A.", "", "Kieseritzky, L.", "Anderssen,A - Kieseritzky,L",
                        "Anderssen,A"},
        SavedHeaderCase{"ShorterNames", "Tal", "", "Na", "Tal - Na", "Tal"},
        SavedHeaderCase{"RatingShown", "Karpov", "2705", "Korchnoi", "Karpov(2705) - Korchnoi", "Karpov (2705)"},
        SavedHeaderCase{"AppendedAsGame215", "White,A", "", "Black,B", "White,A - Black,B", "White,A", 214}),
    korvane::testing::NamedCase{});

// A press on a row whose game cannot be loaded, after game 2 was shown and
// stepped into to 2.f4: the message is shown and the window keeps game 2
// whole (move text and heading, the move selected, board, players, ECO and
// ply count panels, chart, the numbers of the game shown, its row selected
// in the list), the navigation
// goes on from that move, and Save game stores game 2 as the window shows
// it. Game 4 of the list is the one that fails.
enum class Unloadable { header_zeroed, cut_short, too_long, other_variant };

struct FailedLoadCase {
    const char* name;
    Unloadable game4;
    const char* message;  // the start of the last message the click shows
};

// The first five games of the sample base at base, game 4 unloadable as
// damage makes it.
void write_sample_games(const fs::path& base, Unloadable damage) {
    gf::CbfCodecState codec;
    gf::CbfRecordReader sample;
    ASSERT_FALSE(sample.open(codec, fs::path(KORVANE_SOURCE_DATA_DIR) / "sample" / "Morphy").has_value());
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets{0};
    for (std::int64_t k = 1; k <= 5; ++k) {
        auto read = sample.read(codec, k);
        ASSERT_TRUE(std::holds_alternative<gf::CbfRecord>(read)) << std::get<std::string>(read);
        gf::CbfRecord record = std::get<gf::CbfRecord>(read);
        if (k == 4 && damage == Unloadable::too_long) record.move_bytes.assign(2049, 1);
        std::vector<std::uint8_t> bytes = gf::encode_record(codec, record);
        if (k == 4 && damage == Unloadable::header_zeroed) std::fill_n(bytes.begin(), gf::cbf_header_size, 0);
        if (k == 4 && damage == Unloadable::cut_short) bytes.resize(gf::cbf_header_size + 4);
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    ASSERT_FALSE(gf::write_cbf_pair(base, data, gf::encode_cbi_index(codec, offsets)).has_value());
}

const FailedLoadCase failed_load_cases[] = {
    {"HeaderZeroed", Unloadable::header_zeroed, "Game file not found"},
    {"RecordCutShort", Unloadable::cut_short, "Damaged game record:"},
    {"GameTooLong", Unloadable::too_long, "Game too long:"},
    {"PgnGameOfAnotherVariant", Unloadable::other_variant, "Game not loaded"},
};

class FailedLoad : public ::testing::TestWithParam<FailedLoadCase> {};

TEST_P(FailedLoad, LeavesTheGameShownWholeAndSaveGameStoresIt) {
    const FailedLoadCase& c = GetParam();
    const bool pgn = c.game4 == Unloadable::other_variant;
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    if (pgn) {
        std::ofstream out(base.string() + ".pgn", std::ios::binary | std::ios::trunc);
        for (int k = 1; k <= 5; ++k) {
            out << "[Event \"Event\"]\n[White \"White" << k << "\"]\n[Black \"Black" << k << "\"]\n"
                << (k == 4 ? "[Variant \"crazyhouse\"]\n" : "") << "[Result \"0-1\"]\n\n"
                << "1. e4 e5 2. f4 exf4 3. Bc4 Qh4+ 4. Kf1 b5 0-1\n\n";
        }
    } else {
        write_sample_games(base, c.game4);
    }
    ASSERT_TRUE(w.win->open_database(base.string() + (pgn ? ".pgn" : ".cbf")));
    chess::GameState& g = w.g();
    const database::GameDatabase& db = w.win->gameDatabase();
    pressRow(w, 1, Qt::LeftButton);
    ASSERT_EQ(g.current_game, 2);
    for (int k = 0; k < 3; ++k) w.win->nav_buttons[4]->click();  // ">"
    ASSERT_EQ(g.current_ply, 2);
    ASSERT_TRUE(answers.texts.empty()) << ::testing::PrintToString(answers.texts);

    // What the window shows of game 2, part by part.
    const auto shown = [&] {
        const auto number = [](std::int64_t value) { return std::to_string(value); };
        return std::vector<std::string>{
            "text " + w.win->move_text_plain(),
            "selection " + number(w.win->Text1->selectionStartPosition()) + "+" +
                number(w.win->Text1->selectionLengthChars()),
            "ply " + number(g.current_ply),
            "board " + chess::fen_of(g.level()),
            "fen box " + w.win->Text7->text().toStdString(),
            "white " + w.win->Label1->text().toStdString(),
            "black " + w.win->Label2->text().toStdString(),
            "eco " + w.win->StatusBar1->panelText(gf::eco_panel).toStdString(),
            "plies " + w.win->StatusBar1->panelText(gf::ply_count_panel).toStdString(),
            "chart " + number(w.win->MSChart1->isVisible()) + " " + number(w.win->MSChart1->rowCount()),
            "game " + number(g.current_game),
            "listed game " + number(db.state.current_game),
            "list row " + number(w.win->ListView1->currentIndex().row()) + " selected " +
                number(w.win->ListView1->selectionModel()->selectedRows().size())};
    };
    const std::vector<std::string> before = shown();
    const std::string text = w.win->move_text_plain();
    ASSERT_EQ(text.rfind(g.header.hdr_white, 0), 0U) << text;
    const std::string heading = text.substr(0, text.find('\n') + 1);
    ASSERT_EQ(heading.substr(heading.find("; game")), "; game 2 \r\n");
    const std::string moves = text.substr(heading.size());
    const std::vector<std::uint8_t> move_bytes(g.move_bytes.begin(), g.move_bytes.begin() + g.ply_count);
    const std::string white = g.header.hdr_white;

    pressRow(w, 3, Qt::LeftButton);
    ASSERT_FALSE(answers.texts.empty());
    EXPECT_EQ(answers.texts.back().rfind(c.message, 0), 0U) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(g.current_game, 2);
    EXPECT_EQ(db.state.current_game, 2);
    EXPECT_EQ(w.win->move_text_plain().substr(0, heading.size()), heading);
    // The navigation goes on in game 2.
    w.win->nav_buttons[4]->click();
    EXPECT_EQ(g.current_ply, 3);
    EXPECT_EQ(g.ply_count, static_cast<int>(move_bytes.size()));

    // Save game stores game 2 with its moves: into the open base, or for a
    // PGN list into the base chosen.
    const fs::path target = pgn ? w.dir / "saved" : base;
    const std::int64_t games_before = pgn ? 0 : games_in(base);
    answers.texts.clear();
    saveIntoNewBase(w, [](frmGameHeader& dialog) { dialog.cmdOK_Click(); });
    ASSERT_EQ(games_in(target), games_before + 1) << ::testing::PrintToString(answers.texts);
    gf::CbfCodecState codec;
    ASSERT_TRUE(std::holds_alternative<gf::CbiIndex>(gf::read_cbi_index_file(codec, target)));
    auto saved = gf::read_cbf_record_file(codec, target, games_before + 1);
    ASSERT_TRUE(std::holds_alternative<gf::CbfRecord>(saved));
    EXPECT_EQ(std::get<gf::CbfRecord>(saved).move_bytes, move_bytes);
    EXPECT_EQ(std::get<gf::CbfRecord>(saved).player.rfind(white, 0), 0U) << std::get<gf::CbfRecord>(saved).player;
    // The window shows the game stored under its new number, at the same move.
    EXPECT_EQ(g.current_game, games_before + 1);
    EXPECT_EQ(w.win->move_text_plain(),
              heading.substr(0, heading.find("; game")) + "; game " + std::to_string(games_before + 1) + " \r\n" +
                  moves);
    EXPECT_EQ(g.current_ply, 3);
}

INSTANTIATE_TEST_SUITE_P(WriteCommands, FailedLoad, ::testing::ValuesIn(failed_load_cases),
                         korvane::testing::NamedCase{});

// Export clipboard clears the marks whatever its result: after an export
// refused for a damaged marked game the list draws no tick, a second export
// finds no marked game, and when another program then changes the base, the
// list loaded again had no marks to clear.
TEST(WriteCommands, ARefusedExportClipboardLeavesNoTickDrawn) {
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    const fs::path target = w.dir / "out";
    const std::string file = base.string() + ".cbf";
    write_sample_games(base, Unloadable::cut_short);
    ASSERT_TRUE(w.win->open_database(file));
    w.win->options().export_file = target.string();
    QAbstractItemModel* rows = w.win->list_model;
    for (int row : {1, 3}) w.tickRow(row);
    ASSERT_TRUE(w.rowTicked(1) && w.rowTicked(3));
    answers.texts.clear();

    w.win->mnuExportClipboard->trigger();
    ASSERT_EQ(answers.texts.size(), 1U) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(answers.texts[0].rfind("Damaged game record:", 0), 0U) << answers.texts[0];
    for (const char* extension : {".cbf", ".cbi"}) EXPECT_FALSE(fs::exists(target.string() + extension));
    EXPECT_FALSE(hasMarks(w));
    for (int row = 0; row < rows->rowCount(); ++row) {
        EXPECT_FALSE(w.rowTicked(row)) << row;
        EXPECT_FALSE(w.win->gameDatabase().model.rows()[static_cast<std::size_t>(row)].marked) << row;
    }
    // As the list shows, no game is marked.
    answers.texts.clear();
    w.win->mnuExportClipboard->trigger();
    EXPECT_EQ(answers.texts, (std::vector<std::string>{database::no_matches_message}));

    write_base(base, 4);  // another program replaces the base
    answers.texts.clear();
    w.win->ListView1_Click(0, false);
    EXPECT_EQ(answers.texts, (std::vector<std::string>{staleMessage(file, false)}));
}

// A set-up game shown and waiting for its click on the board keeps waiting,
// with its hint, when the game clicked next cannot be loaded.
TEST(WriteCommands, AGameNotLoadedLeavesTheSetUpGameWaitingForItsClick) {
    Window w;
    YesMessages answers;
    w.win->Text7->setText(QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    w.win->mnuSetFENPosition->trigger();
    w.drag("a1", "a7");
    ASSERT_EQ(w.g().ply_count, 1);
    ASSERT_FALSE(gf::write_temp_game(w.g(), w.win->gameFiles()).has_value());
    // The set-up game twice, the second with its header zeroed.
    gf::CbfCodecState codec;
    gf::CbfRecordReader temp;
    ASSERT_FALSE(temp.open(codec, w.dir / "temp1").has_value());
    auto read = temp.read(codec, 1);
    ASSERT_TRUE(std::holds_alternative<gf::CbfRecord>(read));
    std::vector<std::uint8_t> data = gf::encode_record(codec, std::get<gf::CbfRecord>(read));
    const auto second = static_cast<std::int64_t>(data.size());
    std::vector<std::uint8_t> zeroed = gf::encode_record(codec, std::get<gf::CbfRecord>(read));
    std::fill_n(zeroed.begin(), gf::cbf_header_size, 0);
    data.insert(data.end(), zeroed.begin(), zeroed.end());
    const fs::path base = w.dir / "games";
    const std::vector<std::int64_t> offsets{0, 0, second, static_cast<std::int64_t>(data.size())};
    ASSERT_FALSE(gf::write_cbf_pair(base, data, gf::encode_cbi_index(codec, offsets)).has_value());
    ASSERT_TRUE(w.win->open_database(base.string() + ".cbf"));
    w.win->ListView1_Click(0, false);
    ASSERT_TRUE(w.g().skip_board_click);
    const std::string text = w.win->move_text_plain();

    w.win->ListView1_Click(1, false);
    EXPECT_EQ(answers.texts, std::vector<std::string>{"Game file not found"});
    EXPECT_TRUE(w.g().skip_board_click);
    EXPECT_EQ(w.win->StatusBar1->panelText(10).toStdString(), chess::setup_wait_hint);
    EXPECT_EQ(w.win->move_text_plain(), text);
    EXPECT_EQ(w.g().current_game, 1);
    // ">" ends the wait and shows the move.
    w.win->nav_buttons[4]->click();
    EXPECT_FALSE(w.g().skip_board_click);
    EXPECT_EQ(w.g().current_ply, 0);
    EXPECT_EQ(w.win->StatusBar1->panelText(10).toStdString(), "");
}

TEST(WriteCommands, TargetQuestionDialog) {
    database::TargetQuestion question;
    question.export_base = "/data/out";
    question.overwrite_allowed = false;
    question.text = database::target_question_text(question.export_base, false);
    {
        frmMessage dialog(question, QStringLiteral("/data/out"));
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Export file exists");
        EXPECT_FALSE(dialog.cmdOverwrite->isEnabled());
        EXPECT_EQ(dialog.Label1->text().toStdString(),
                  "File  </data/out>  already exists.\nDo you want to append or create a new file ?");
        dialog.cmdAppend_Click();
        EXPECT_EQ(dialog.reply.answer, database::TargetAnswer::append);
    }
    {
        // New file: a cancelled save dialog keeps the question open; a chosen file is the answer.
        std::optional<QString> chosen;
        WriteDialogPresenters presenters;
        presenters.new_export_file = [&](QWidget*, const QString& first) {
            EXPECT_EQ(first.toStdString(), "/data/out");
            return chosen;
        };
        Presenters installed(presenters);
        frmMessage dialog(question, QStringLiteral("/data/out"));
        dialog.cmdNewfile_Click();
        EXPECT_EQ(dialog.reply.answer, database::TargetAnswer::cancelled);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        chosen = QStringLiteral("/data/other.CBF");
        dialog.cmdNewfile_Click();
        EXPECT_EQ(dialog.reply.answer, database::TargetAnswer::new_file);
        EXPECT_EQ(dialog.reply.new_base, "/data/other");
    }
    {
        frmMessage eco;
        EXPECT_EQ(eco.cmdOverwrite->text().toStdString(), "Overwrite");
        EXPECT_EQ(eco.cmdAppend->text().toStdString(), "Always overwrite");
        EXPECT_EQ(eco.cmdNewfile->text().toStdString(), "Never overwrite");
        eco.cmdHelp_Click();  // does nothing
        eco.cmdAppend_Click();
        EXPECT_FALSE(eco.eco.cancelled);
        EXPECT_TRUE(eco.eco.overwrite && eco.eco.overwrite_always && !eco.eco.overwrite_never);
    }
}

// The rows from and to are read as the other dialogs read numbers (the
// number a text begins with, halves to the even whole number); a range that
// holds no row is refused with a message and the dialog stays open.
struct ExportRangeCase {
    const char* name;
    const char* from;
    const char* to;
    bool accepted;
    std::int64_t first;
    std::int64_t last;
};

class ExportRange : public ::testing::TestWithParam<ExportRangeCase> {};

TEST_P(ExportRange, ReadsLeadingNumbersAndRefusesAnEmptyRange) {
    const ExportRangeCase& c = GetParam();
    test::QuietMessages messages;
    frmExport dialog(250);
    dialog.txtMoves[0]->setText(QString::fromLatin1(c.from));
    dialog.txtMoves[1]->setText(QString::fromLatin1(c.to));
    dialog.cmdOK_Click();
    if (c.accepted) {
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_FALSE(dialog.dialog_cancelled);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.export_from_game, c.first);
        EXPECT_EQ(dialog.export_to_game, c.last);
    } else {
        ASSERT_EQ(messages.texts.size(), 1U);
        EXPECT_EQ(messages.texts[0], exportRangeEmptyText(QString::fromLatin1(c.from), QString::fromLatin1(c.to), 250)
                                         .toStdString());
        EXPECT_EQ(messages.icons[0], platform::MessageIcon::Exclamation);
        EXPECT_TRUE(dialog.dialog_cancelled);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, ExportRange,
    ::testing::Values(ExportRangeCase{"Whole", "1", "250", true, 1, 250},
                      ExportRangeCase{"TrailingLetters", "12abc", "20 games", true, 12, 20},
                      ExportRangeCase{"HalvesToEven", "2.5", "3.5", true, 2, 4},
                      ExportRangeCase{"EmptyTextsMeanFirstAndLast", "", "", true, 1, 250},
                      ExportRangeCase{"BeyondTheListMeansLast", "240", "999", true, 240, 250},
                      ExportRangeCase{"Reversed", "20", "5", false, 0, 0},
                      ExportRangeCase{"StartsBeyondTheList", "300", "400", false, 0, 0},
                      ExportRangeCase{"LettersOnlyFrom", "abc", "x", true, 1, 250}),
    [](const ::testing::TestParamInfo<ExportRangeCase>& param_info) { return std::string(param_info.param.name); });

// "Save as..." keeps the folder chosen in the settings file after a save and
// after a choice that does nothing, but not after a refusal's message.
struct SaveAsCase {
    const char* name;
    const char* chosen;  // in the scratch folder's "out" folder
    bool settings_saved;
    bool message;
};

class SaveAsSettings : public ::testing::TestWithParam<SaveAsCase> {};

TEST_P(SaveAsSettings, SavedUnlessAMessageWasShown) {
    const SaveAsCase& c = GetParam();
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    write_base(base, 2);
    ASSERT_TRUE(w.win->open_database(base.string() + ".cbf"));
    fs::create_directories(w.dir / "out");
    write_base(w.dir / "out" / "taken", 1);
    fs::remove(w.dir / "korvane.ini");
    WriteDialogPresenters presenters;
    presenters.save_as_file = [&](QWidget*, const QString&) {
        return std::optional<QString>(QString::fromStdString((w.dir / "out" / c.chosen).string()));
    };
    Presenters installed(presenters);
    w.win->mnuSavedb->trigger();
    EXPECT_EQ(fs::exists(w.dir / "korvane.ini"), c.settings_saved);
    EXPECT_EQ(!answers.texts.empty(), c.message) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(w.win->options().save_dir, (w.dir / "out").string());
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, SaveAsSettings,
    ::testing::Values(SaveAsCase{"Copied", "copy.cbf", true, false},
                      SaveAsCase{"NoExtensionDoesNothing", "copy", true, false},
                      SaveAsCase{"OtherTypeDoesNothing", "copy.txt", true, false},
                      SaveAsCase{"ExistingTargetIsRefused", "taken.cbf", false, true}),
    [](const ::testing::TestParamInfo<SaveAsCase>& param_info) { return std::string(param_info.param.name); });

// What a file dialog showed when it opened.
struct ShownFileDialog {
    QString title;
    QString accept_text;
    QString look_in;
    bool help_shows_topic = false;
    bool filters_whole = false;
};

// Opens a file dialog through open and reads it as it first shows, then
// cancels it; help_topic is the page its Help button should show (0: none).
ShownFileDialog showFileDialog(const std::function<void()>& open, int help_topic) {
    ShownFileDialog shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        shown.title = dialog->windowTitle();
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (box != nullptr) {
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) shown.accept_text = button->text();
                if (box->buttonRole(button) == QDialogButtonBox::HelpRole && help_topic != 0) {
                    button->click();
                    for (QWidget* widget : QApplication::topLevelWidgets()) {
                        auto* help = qobject_cast<platform::HelpWindow*>(widget);
                        if (help == nullptr || !help->isVisible()) continue;
                        shown.help_shows_topic = help->currentPage().endsWith(
                            QStringLiteral("topic-%1.html").arg(help_topic));
                        help->close();
                    }
                }
            }
        }
        if (auto* look_in = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo")))
            shown.look_in = look_in->currentText();
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            int longest = 0;
            for (int i = 0; i < types->count(); ++i)
                longest = std::max(longest, types->fontMetrics().horizontalAdvance(types->itemText(i)));
            shown.filters_whole = types->width() >= longest + 20;
        }
        dialog->reject();
    });
    open();
    return shown;
}

// "Select data base" (Save game) and "Save as..." are save dialogs that say
// Save, name their folder at once, show their filters whole and have a Help
// button for their topic.
TEST(WriteCommands, SaveDialogsSaySaveAndHaveHelp) {
    Window w;
    const QString folder = QString::fromStdString(w.dir.path().string());
    const ShownFileDialog select = showFileDialog([&] { (void)askNewDatabaseFile(w.win.get(), folder); },
                                                  kNewfileHelpTopic);
    EXPECT_EQ(select.title.toStdString(), "Select data base");
    EXPECT_EQ(select.accept_text.toStdString(), "&Save");
    EXPECT_TRUE(select.help_shows_topic);
    EXPECT_FALSE(select.look_in.isEmpty());
    EXPECT_TRUE(select.filters_whole);
    const ShownFileDialog save_as = showFileDialog([&] { (void)askSaveAsFile(w.win.get(), folder); }, kSaveHelpTopic);
    EXPECT_EQ(save_as.title.toStdString(), "Save as...");
    EXPECT_EQ(save_as.accept_text.toStdString(), "&Save");
    EXPECT_TRUE(save_as.help_shows_topic);
    EXPECT_FALSE(save_as.look_in.isEmpty());
    EXPECT_TRUE(save_as.filters_whole);
}

TEST(WriteCommands, ExportRangeDialog) {
    frmExport dialog(250);
    EXPECT_EQ(dialog.txtMoves[0]->text().toStdString(), "1");
    EXPECT_EQ(dialog.txtMoves[1]->text().toStdString(), "250");
    dialog.txtMoves[0]->setText(QStringLiteral("2.6"));
    dialog.txtMoves[1]->setText(QStringLiteral("40"));
    dialog.cmdOK_Click();
    EXPECT_FALSE(dialog.dialog_cancelled);
    EXPECT_EQ(dialog.export_from_game, 3);
    EXPECT_EQ(dialog.export_to_game, 40);
    frmExport closed(10);
    closed.reject();  // the close box cancels
    EXPECT_TRUE(closed.dialog_cancelled);
}

// A right press on a row selects that row, in place of the row of the game
// shown, and opens the list's pop-up menu on its game: the menu's command
// acts on that game. Nothing is loaded.
struct PopupCommandCase {
    const char* name;
    QAction* frmMain::*item;
    std::function<void(Window&, const YesMessages&)> check;  // after the command
};

const PopupCommandCase popup_command_cases[] = {
    {"DeleteGame", &frmMain::mnuDelete1,
     [](Window& w, const YesMessages& answers) {
         EXPECT_EQ(answers.texts,
                   std::vector<std::string>{"Are you sure ?\r\nDelete game 4: White4 - Black4"});
         EXPECT_EQ(games_in(w.dir / "games"), 5);
         EXPECT_EQ(w.win->gameDatabase().model.rows()[3].texts[database::col_white], "White5");
     }},
    {"Mark", &frmMain::mnuMark,
     [](Window& w, const YesMessages&) {
         // Game 2 was marked by the left press that loaded it.
         EXPECT_EQ(w.win->gameDatabase().state.game_marks,
                   (std::vector<bool>{false, true, false, true, false, false}));
     }},
};

class RightPressOnARow : public ::testing::TestWithParam<PopupCommandCase> {};

TEST_P(RightPressOnARow, SelectsTheRowWhoseGameThePopupMenuActsOn) {
    const PopupCommandCase& c = GetParam();
    Window w;
    YesMessages answers;
    const fs::path base = w.dir / "games";
    write_base(base, 6);
    ASSERT_TRUE(w.win->open_database(base.string() + ".cbf"));
    QTableView* list = w.win->ListView1;
    pressRow(w, 1, Qt::LeftButton);
    ASSERT_EQ(w.g().header.hdr_white, "White2");
    ASSERT_TRUE(list->selectionModel()->isRowSelected(1, {}));

    const QSignalSpy menu_shown(w.win->mnuPopup2, &QMenu::aboutToShow);
    pressRow(w, 3, Qt::RightButton);
    EXPECT_EQ(menu_shown.count(), 1);
    EXPECT_EQ(list->currentIndex().row(), 3);
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 3);
    EXPECT_EQ(w.g().header.hdr_white, "White2");
    EXPECT_TRUE(answers.texts.empty()) << ::testing::PrintToString(answers.texts);

    ((*w.win).*c.item)->trigger();
    c.check(w, answers);
}

INSTANTIATE_TEST_SUITE_P(Commands, RightPressOnARow, ::testing::ValuesIn(popup_command_cases),
                         korvane::testing::NamedCase{});

}  // namespace
}  // namespace korvane::mainwindow
