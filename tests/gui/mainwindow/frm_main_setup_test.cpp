// Position set-up in the window: piece by piece through the board's pop-up
// menu and from the FEN box, the set-up bytes, the castling and e.p. rules
// of a start position, the refusals, and the round trip of every position
// of the perft suite through the scratch database.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "eval_chart_view.h"
#include "move_text_view.h"
#include "status_panels.h"
#include "frm_main.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/position_setup.h"
#include "gamefiles/temp_game_writer.h"
#include "main_window_fixture.h"
#include "saved_game_export.h"

namespace korvane::mainwindow {
namespace {

using namespace korvane::mainwindow::test;
namespace fs = std::filesystem;

// The first four fields of a FEN (placement, side, castling, e.p.).
std::string firstFields(const std::string& fen, int count = 4) {
    std::istringstream in(fen);
    std::string out;
    std::string field;
    for (int k = 0; k < count && in >> field; ++k) out += (k > 0 ? " " : "") + field;
    return out;
}

std::string shownFen(Window& w) {
    return w.win->Text7->text().toStdString();
}

// A right press on a square ("e1") of the board, remembered for the menu.
void rightPress(Window& w, const char* square) {
    const QPointF p = w.centre(square);
    w.win->Picture1_MouseDown(Qt::RightButton, p.x(), p.y());
}

TEST(PositionSetup, StartPositionGivesTheSetupBytes) {
    Window w;
    w.win->mnuSetposition->trigger();
    EXPECT_FALSE(w.win->mnuSetposition->isEnabled());
    EXPECT_TRUE(w.win->mnuEndsetposition->isEnabled());
    w.win->mnuEndsetposition->trigger();
    EXPECT_TRUE(w.messages.texts.empty());
    EXPECT_TRUE(w.win->mnuSetposition->isEnabled());
    EXPECT_FALSE(w.win->mnuEndsetposition->isEnabled());
    const auto& b = w.g().setup_bytes;
    EXPECT_TRUE(w.g().setup_flag);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{0x53, 0x42, 0x14, 0x35}));
    for (int i = 4; i < 8; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0x66);
    for (int i = 8; i < 24; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0);
    for (int i = 24; i < 28; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0xEE);
    EXPECT_EQ((std::vector<int>{b[28], b[29], b[30], b[31]}), (std::vector<int>{0xDB, 0xCA, 0x9C, 0xBD}));
    EXPECT_EQ(b[32], 0);
    EXPECT_EQ(shownFen(w), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(PositionSetup, ALiftedKingOrRookDropsExactlyItsRights) {
    struct Case {
        const char* square;
        const char* rights;
    };
    const Case cases[] = {{"e1", "kq"}, {"h1", "Qkq"}, {"a1", "Kkq"}, {"e8", "KQ"}, {"h8", "KQq"}, {"a8", "KQk"}, {"d1", "KQkq"}};
    for (const Case& c : cases) {
        Window w;
        w.win->mnuSetposition->trigger();
        rightPress(w, c.square);
        w.win->mnuClearcase->trigger();
        // A king is put back where it belongs when it was lifted.
        if (std::string(c.square) == "e1") {
            rightPress(w, "f1");
            w.win->mnuClearcase->trigger();
            w.win->mnuAddpiece[0]->trigger();
        } else if (std::string(c.square) == "e8") {
            rightPress(w, "f8");
            w.win->mnuClearcase->trigger();
            w.win->mnuBlack->trigger();
            w.win->mnuAddpiece[0]->trigger();
        }
        w.win->mnuEndsetposition->trigger();
        EXPECT_TRUE(w.messages.texts.empty()) << c.square;
        std::istringstream fen(shownFen(w));
        std::string placement, side, rights;
        fen >> placement >> side >> rights;
        EXPECT_EQ(rights, c.rights) << c.square << ": " << shownFen(w);
    }
}

TEST(PositionSetup, PiecesFollowTheMenuAndTheirRules) {
    Window w;
    w.win->mnuSetposition->trigger();
    w.win->mnuClear->trigger();
    rightPress(w, "e1");
    w.win->mnuAddpiece[0]->trigger();  // White king
    rightPress(w, "d4");
    w.win->mnuAddpiece[0]->trigger();  // a second White king: not placed
    rightPress(w, "a1");
    w.win->mnuAddpiece[5]->trigger();  // a pawn on the first rank: not placed
    rightPress(w, "a2");
    w.win->mnuAddpiece[5]->trigger();
    w.win->mnuBlack->trigger();
    EXPECT_TRUE(w.win->mnuBlack->isChecked());
    EXPECT_FALSE(w.win->mnuWhite->isChecked());
    rightPress(w, "e8");
    w.win->mnuAddpiece[0]->trigger();
    rightPress(w, "d8");
    w.win->mnuAddpiece[1]->trigger();
    w.win->mnuBlacktomove->trigger();
    w.win->mnuEndsetposition->trigger();
    EXPECT_TRUE(w.messages.texts.empty());
    EXPECT_EQ(shownFen(w), "3qk3/8/8/8/8/8/P7/4K3 b - - 0 1");
}

TEST(PositionSetup, EveryPerftPositionThroughTheFenBoxAndTheScratchDatabase) {
    SKIP_WITHOUT_SHARED_DATA();
    std::ifstream suite(std::string(KORVANE_SHARED_DATA_DIR) + "/perft/perftsuite.epd");
    ASSERT_TRUE(suite.good());
    Window w;
    std::string line;
    int count = 0;
    while (std::getline(suite, line)) {
        const std::string fen = line.substr(0, line.find(';'));
        if (firstFields(fen).empty()) continue;
        ++count;
        w.win->Text7->setText(QString::fromStdString(fen));
        w.win->mnuSetFENPosition->trigger();
        ASSERT_TRUE(w.messages.texts.empty()) << fen << ": " << w.messages.texts.front();
        EXPECT_EQ(firstFields(shownFen(w)), firstFields(fen)) << fen;
        EXPECT_EQ(w.g().ply_count, 0);
        EXPECT_TRUE(w.g().setup_flag);
        // Written and loaded back, the game starts from the same position at its move number.
        ASSERT_FALSE(gamefiles::write_temp_game(w.g(), w.win->gameFiles()).has_value());
        const gamefiles::LoadResult loaded = gamefiles::load_cbf_game(
            w.g(), w.win->gameFiles(), w.dir / "temp1", 1);
        ASSERT_TRUE(loaded.loaded) << fen << ": " << loaded.error;
        EXPECT_EQ(firstFields(shownFen(w)), firstFields(fen)) << fen;
        std::istringstream fields(shownFen(w));
        std::string field;
        for (int k = 0; k < 6; ++k) fields >> field;
        EXPECT_EQ(field, std::to_string(chess::fen_move_number(fen))) << shownFen(w);
    }
    EXPECT_GT(count, 100);
}

// "Set FEN position" keeps the half-move clock and the move number given:
// the FEN box shows them and counts on from them after a move, and the game
// saved starts at that move number (the stored game has no clock: its FEN
// tag gives 0), read back with pgn-extract.
struct FenNumberCase {
    const char* name;
    const char* fen;          // typed into the FEN box
    const char* shown;        // the FEN box after "Set FEN position"
    const char* from;         // the move dragged
    const char* to;
    const char* after;        // the FEN box after it
    const char* saved_fen;    // the FEN tag of the game saved
    const char* saved_moves;  // its movetext as pgn-extract writes it
};

void PrintTo(const FenNumberCase& c, std::ostream* os) { *os << c.name; }

class FenNumbers : public ::testing::TestWithParam<FenNumberCase> {};

TEST_P(FenNumbers, KeptFromTheFenBoxToTheSavedGame) {
    const FenNumberCase& c = GetParam();
    if (std::string(PGN_EXTRACT).empty() || std::string(PGN_EXTRACT).find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "pgn-extract is not installed";
    Window w;
    w.g().options.use_figurines = false;
    w.win->Text7->setText(QString::fromLatin1(c.fen));
    w.win->mnuSetFENPosition->trigger();
    ASSERT_TRUE(w.messages.texts.empty()) << w.messages.texts.front();
    EXPECT_EQ(shownFen(w), c.shown);
    w.drag(c.from, c.to);
    ASSERT_EQ(w.g().ply_count, 1);
    EXPECT_EQ(shownFen(w), c.after);
    // The move text and the move panel number the move as the saved game does.
    std::string numbered = c.saved_moves;
    numbered.erase(numbered.find(' '), 1);
    EXPECT_NE(w.win->move_text_plain().find(numbered + " "), std::string::npos) << w.win->move_text_plain();
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString().rfind(numbered + " ", 0), 0U)
        << w.win->StatusBar1->panelText(2).toStdString();
    // Saved as the only game of a new base, exported and read by pgn-extract.
    const fs::path pgn = save_shown_game_and_export(w);
    const auto read = gamefiles::run_program({PGN_EXTRACT, "-s", "-Wsan", pgn.string()});
    ASSERT_TRUE(read.has_value());
    EXPECT_NE(read->find(std::string("[FEN \"") + c.saved_fen + "\"]"), std::string::npos) << *read;
    EXPECT_NE(read->find(c.saved_moves), std::string::npos) << *read;
}

INSTANTIATE_TEST_SUITE_P(
    PositionSetup, FenNumbers,
    ::testing::Values(
        FenNumberCase{"ClockAndNumberKept", "4k3/8/8/8/8/8/4P3/4K3 w - - 3 3", "4k3/8/8/8/8/8/4P3/4K3 w - - 3 3",
                      "e1", "d1", "4k3/8/8/8/8/8/4P3/3K4 b - - 4 3", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 3", "3. Kd1"},
        FenNumberCase{"BlackToMove", "4k3/8/8/8/8/8/4P3/4K3 b - - 7 12", "4k3/8/8/8/8/8/4P3/4K3 b - - 7 12", "e8",
                      "d8", "3k4/8/8/8/8/8/4P3/4K3 w - - 8 13", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 12", "12... Kd8"},
        FenNumberCase{"APawnMoveStartsTheClockAgain", "4k3/8/8/8/8/8/4P3/4K3 w - - 5 40",
                      "4k3/8/8/8/8/8/4P3/4K3 w - - 5 40", "e2", "e4", "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 40",
                      "4k3/8/8/8/8/8/4P3/4K3 w - - 0 40", "40. e4"},
        FenNumberCase{"NoCountsGiven", "4k3/8/8/8/8/8/4P3/4K3 w - -", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e1", "f1",
                      "4k3/8/8/8/8/8/4P3/5K2 b - - 1 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "1. Kf1"}),
    [](const ::testing::TestParamInfo<FenNumberCase>& p) { return std::string(p.param.name); });

TEST(PositionSetup, EnPassantKeptAndDropped) {
    struct Case {
        const char* fen;
        const char* ep;
    };
    const Case cases[] = {
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "d6"},
        // No Black pawn on c5.
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 3", "-"},
        // The pawn's start square is taken.
        {"rnbqkbnr/pppppppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "-"},
        {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3", "d3"},
        // The square passed is taken.
        {"rnbqkbnr/pppp1ppp/8/8/3Pp3/3N4/PPP1PPPP/R1BQKBNR b KQkq d3 0 3", "-"},
    };
    Window w;
    for (const Case& c : cases) {
        w.win->Text7->setText(QString::fromLatin1(c.fen));
        w.win->mnuSetFENPosition->trigger();
        std::istringstream fen(shownFen(w));
        std::string placement, side, rights, ep;
        fen >> placement >> side >> rights >> ep;
        EXPECT_EQ(ep, c.ep) << c.fen;
        EXPECT_EQ(w.g().level().ep_capture_open, std::string(c.ep) != "-") << c.fen;
    }
}

TEST(PositionSetup, RefusalsChangeNothing) {
    Window w;
    w.drag("e2", "e4");
    ASSERT_EQ(w.g().ply_count, 1);
    const auto cells = w.g().level().cells;
    struct Case {
        const char* fen;
        std::string message;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", gamefiles::side_not_to_move_in_check_message},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", ""},
        {"xyz", ""},
    };
    for (const Case& c : cases) {
        w.messages.texts.clear();
        w.win->Text7->setText(QString::fromLatin1(c.fen));
        w.win->mnuSetFENPosition->trigger();
        ASSERT_EQ(w.messages.texts.size(), 1U) << c.fen;
        if (!c.message.empty()) {
            EXPECT_EQ(w.messages.texts[0], c.message);
        }
        EXPECT_EQ(w.g().ply_count, 1) << c.fen;
        EXPECT_EQ(w.g().level().cells, cells) << c.fen;
        EXPECT_EQ(w.win->Text7->text().toStdString(), c.fen);
        EXPECT_TRUE(w.win->mnuSetposition->isEnabled());
    }
    // Set-up mode: a missing king, and the side not to move in check.
    w.win->mnuSetposition->trigger();
    w.win->mnuClear->trigger();
    w.messages.texts.clear();
    w.win->mnuEndsetposition->trigger();
    ASSERT_EQ(w.messages.texts.size(), 1U);
    EXPECT_EQ(w.messages.texts[0], gamefiles::kings_missing_message);
    EXPECT_TRUE(w.win->mnuEndsetposition->isEnabled());
    rightPress(w, "e1");
    w.win->mnuAddpiece[0]->trigger();
    rightPress(w, "e2");
    w.win->mnuAddpiece[2]->trigger();
    w.win->mnuBlack->trigger();
    rightPress(w, "e8");
    w.win->mnuAddpiece[0]->trigger();
    const auto board = w.g().level().cells;
    w.messages.texts.clear();
    // A left press on the board first tries to end the set-up.
    const QPointF p = w.centre("a1");
    w.win->Picture1_MouseDown(Qt::LeftButton, p.x(), p.y());
    ASSERT_EQ(w.messages.texts.size(), 1U);
    EXPECT_EQ(w.messages.texts[0], gamefiles::side_not_to_move_in_check_message);
    EXPECT_TRUE(w.win->mnuEndsetposition->isEnabled());
    EXPECT_EQ(w.g().level().cells, board);
    // With Black to move it ends.
    w.win->mnuBlacktomove->trigger();
    w.messages.texts.clear();
    w.win->mnuEndsetposition->trigger();
    EXPECT_TRUE(w.messages.texts.empty());
    EXPECT_FALSE(w.win->mnuEndsetposition->isEnabled());
    EXPECT_EQ(shownFen(w), "4k3/8/8/8/8/8/4R3/4K3 b - - 0 1");
}

TEST(PositionSetup, SquareOfAPressTable) {
    // 32-pixel squares with a 16-pixel border.
    EXPECT_EQ(gamefiles::setup_square_at(16, 16, 16, 32, true).file, 3);
    EXPECT_EQ(gamefiles::setup_square_at(16, 16, 16, 32, true).rank, 10);
    EXPECT_EQ(gamefiles::setup_square_at(0, 0, 16, 32, true).rank, 10);
    EXPECT_EQ(gamefiles::setup_square_at(280, 280, 16, 32, true).file, 11);
    EXPECT_EQ(gamefiles::setup_square_at(280, 280, 16, 32, true).rank, 2);
    EXPECT_EQ(gamefiles::setup_square_at(16, 16, 16, 32, false).file, 10);
    EXPECT_EQ(gamefiles::setup_square_at(16, 16, 16, 32, false).rank, 3);
}

// After "Set FEN position" the chart of the game shown before is gone and
// status panel 2 names the side to move; the set-up game, written and opened
// from a base of its own, waits for its click on the board with its side to
// move named, its move text and chart in view, and a navigation button goes
// on with the game at once; "<<" back at its start names the side to move
// again.
struct SetupDisplayCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    const char* side;
};

class SetupDisplays : public ::testing::TestWithParam<SetupDisplayCase> {};

TEST_P(SetupDisplays, ShowTheNewPosition) {
    const SetupDisplayCase& c = GetParam();
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    w.win->ListView1_Click(0, false);
    ASSERT_TRUE(w.win->MSChart1->isVisible());
    // Back at the start of a game from the initial position the move panel
    // names no move.
    w.win->cmdAvanti_Click();
    w.win->cmdAvanti_Click();
    ASSERT_EQ(w.win->StatusBar1->panelText(2).left(6), QStringLiteral("1...e5"));
    w.win->cmdStart_Click();
    EXPECT_EQ(w.win->StatusBar1->panelText(2), QString());
    const int previous_rows = w.win->MSChart1->rowCount();
    ASSERT_GT(previous_rows, 1);
    // What shows the game before: its players, ply count and ECO code, an
    // analysis and the clocks of an engine game.
    ASSERT_FALSE(w.win->Label1->text().isEmpty());
    ASSERT_FALSE(w.win->Label2->text().isEmpty());
    ASSERT_FALSE(w.win->StatusBar1->panelText(5).isEmpty());
    ASSERT_FALSE(w.win->StatusBar1->panelText(9).isEmpty());
    w.win->set_engine_label(6, "score mate:1");
    w.win->set_clocks_visible(true);

    w.win->Text7->setText(QString::fromLatin1(c.fen));
    w.win->mnuSetFENPosition->trigger();
    ASSERT_TRUE(w.messages.texts.empty()) << w.messages.texts.front();
    // The new game has no players, moves, ECO code or analysis yet.
    EXPECT_EQ(w.win->Label1->text(), QString());
    EXPECT_EQ(w.win->Label2->text(), QString());
    EXPECT_TRUE(w.g().header.hdr_white.empty());
    EXPECT_TRUE(w.g().header.hdr_eco.empty());
    EXPECT_EQ(w.win->StatusBar1->panelText(5), QString());
    EXPECT_EQ(w.win->StatusBar1->panelText(9), QString());
    EXPECT_EQ(w.win->engine_labels[0]->text(), QString());
    EXPECT_FALSE(w.win->Command3->isVisible());
    EXPECT_FALSE(w.win->Command4->isVisible());
    EXPECT_FALSE(w.win->MSChart1->isVisible());
    EXPECT_EQ(w.win->MSChart1->rowCount(), EvalChartView::kStartRows);
    for (const double value : w.win->MSChart1->seriesValues(4)) EXPECT_EQ(value, 0.0);
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), c.side);

    w.drag(c.from, c.to);
    ASSERT_EQ(w.g().ply_count, 1);
    ASSERT_FALSE(gamefiles::write_temp_game(w.g(), w.win->gameFiles()).has_value());
    ASSERT_TRUE(w.win->open_database((w.dir / "temp1").string() + ".cbf"));
    w.win->ListView1_Click(0, false);
    EXPECT_TRUE(w.g().skip_board_click);
    EXPECT_EQ(w.win->StatusBar1->panelText(10).toStdString(), "Click on the board to go on");
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), c.side);
    EXPECT_EQ(firstFields(shownFen(w), 2), firstFields(c.fen, 2));
    EXPECT_TRUE(w.win->Text1->isVisible());
    EXPECT_NE(w.win->move_text_plain().find(std::string(c.to)), std::string::npos) << w.win->move_text_plain();
    if (w.win->MSChart1->isVisible()) {
        EXPECT_NE(w.win->MSChart1->rowCount(), previous_rows);
    }

    w.win->nav_buttons[4]->click();  // ">"
    EXPECT_FALSE(w.g().skip_board_click);
    EXPECT_EQ(w.g().current_ply, 0);
    EXPECT_EQ(w.win->StatusBar1->panelText(10).toStdString(), "");
    EXPECT_NE(w.win->StatusBar1->panelText(2).toStdString(), c.side);
    // "<<" back at the start names the side to move again, not the move.
    w.win->nav_buttons[2]->click();
    EXPECT_EQ(w.g().current_ply, -1);
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), c.side);
    EXPECT_TRUE(w.messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Window, SetupDisplays,
    ::testing::Values(SetupDisplayCase{"WhiteToMove", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1", "a7", "White to move"},
                      SetupDisplayCase{"BlackToMove", "r3k3/8/8/8/8/8/8/4K3 b - - 0 1", "a8", "a2", "Black to move"}),
    [](const ::testing::TestParamInfo<SetupDisplayCase>& param_info) { return std::string(param_info.param.name); });

// "Set position" takes the chart, the players and the move panel of the
// game before away; its end names the side to move.
TEST(PositionSetup, SetPositionClearsTheChartAndNamesTheSideToMove) {
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    w.win->ListView1_Click(0, false);
    ASSERT_TRUE(w.win->MSChart1->isVisible());
    ASSERT_FALSE(w.win->Label2->text().isEmpty());
    w.win->mnuSetposition->trigger();
    EXPECT_FALSE(w.win->MSChart1->isVisible());
    EXPECT_EQ(w.win->MSChart1->rowCount(), EvalChartView::kStartRows);
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "");
    EXPECT_EQ(w.win->Label1->text(), QString());
    EXPECT_EQ(w.win->Label2->text(), QString());
    w.win->mnuEndsetposition->trigger();
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "White to move");
}

}  // namespace
}  // namespace korvane::mainwindow
