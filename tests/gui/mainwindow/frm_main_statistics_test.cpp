// "Player statistics" and "ECO statistics" in the main window: the input
// box, the ECO statistics window and its caption, the Elo curve in the
// evaluation chart until the next game is shown.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "eval_chart_view.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "statistics/frm_eco.h"
#include "status_panels.h"

namespace korvane::mainwindow::test {
namespace {

const std::string kMorphyBase = std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy";

// Answers every input box with one text and records what it was asked.
class PlayerAnswer {
  public:
    explicit PlayerAnswer(std::optional<QString> answer) : answer_(std::move(answer)) {
        previous_ = setInputBoxPresenter(
            [this](QWidget*, const QString& prompt, const QString& title, const QString& text) {
                asked.push_back((title + "|" + prompt + "|" + text).toStdString());
                return answer_;
            });
    }
    ~PlayerAnswer() { setInputBoxPresenter(previous_); }
    std::vector<std::string> asked;

  private:
    std::optional<QString> answer_;
    InputBoxPresenter previous_;
};

TEST(StatisticsCommands, ItemsAreEnabled) {
    Window w;
    EXPECT_TRUE(w.win->mnuStatistics->isEnabled());
    EXPECT_TRUE(w.win->mnuECOStat->isEnabled());
    EXPECT_EQ(w.win->mnuStatistics->text(), QStringLiteral("Player statistics"));
    EXPECT_EQ(w.win->mnuECOStat->text(), QStringLiteral("ECO statistics"));
}

TEST(StatisticsCommands, PlayerStatisticsDrawsTheEloCurveUntilTheNextGame) {
    Window w({QString::fromStdString(kMorphyBase + ".cbf")});
    PlayerAnswer answer(QStringLiteral("Morphy"));
    w.win->mnuStatistics->trigger();
    ASSERT_EQ(answer.asked.size(), 1u);
    EXPECT_EQ(answer.asked[0], "Player statistics|Player ?\n\n|");
    statistics::frmEco* eco = w.win->ecoWindow();
    ASSERT_NE(eco, nullptr);
    EXPECT_TRUE(eco->isVisible());
    EXPECT_EQ(eco->windowTitle(), QStringLiteral("ECO statistics for Morphy"));
    const auto& stats = w.win->playerStatistics();
    ASSERT_GT(stats.stat_games, 0);
    std::int64_t total = 0;
    for (const std::int64_t n : eco->eco_letter_totals) total += n;
    EXPECT_GT(total, 0);
    EXPECT_LE(total, stats.stat_games);
    // The curve: one row a found game, the axis of the found ratings.
    EXPECT_TRUE(w.win->MSChart1->eloCurveShown());
    EXPECT_TRUE(w.win->MSChart1->isVisible());
    EXPECT_EQ(w.win->MSChart1->rowCount(), stats.stat_games);
    const chess::EloCurve curve = statistics::elo_curve(stats);
    EXPECT_EQ(w.win->MSChart1->valueAxisMinimum(), curve.minimum);
    EXPECT_EQ(w.win->MSChart1->valueAxisMaximum(), curve.maximum);
    EXPECT_TRUE(w.win->StatusBar1->panelText(10).isEmpty());
    // Stepping through the shown game keeps the curve; the next game brings back the evaluation chart.
    int key = 39;
    w.win->Text1_KeyDown(key, 0);
    EXPECT_TRUE(w.win->MSChart1->eloCurveShown());
    w.win->ListView1_Click(1, false);
    EXPECT_FALSE(w.win->MSChart1->eloCurveShown());
    EXPECT_EQ(w.win->MSChart1->valueAxisMinimum(), EvalChartView::kAxisMinimum);
    EXPECT_EQ(w.win->MSChart1->valueAxisMaximum(), EvalChartView::kAxisMaximum);
    QCoreApplication::processEvents();  // the game's chart is drawn once the game is shown
    const int game_rows = w.win->MSChart1->rowCount();
    // A second command replaces the window.
    QPointer<statistics::frmEco> first = eco;
    PlayerAnswer all(QStringLiteral("*"));
    w.win->mnuStatistics->trigger();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(w.win->ecoWindow(), nullptr);
    EXPECT_EQ(w.win->ecoWindow()->windowTitle(), QStringLiteral("ECO statistics"));
    EXPECT_EQ(w.win->playerStatistics().stat_games, w.win->gameDatabase().state.game_count);
    // All players: no ratings, the whole range.
    EXPECT_EQ(w.win->MSChart1->valueAxisMaximum(), 3000);
    // Closing the statistics brings back the shown game's chart, its marker on the game's move.
    w.win->ecoWindow()->cmdExit_Click();
    EXPECT_FALSE(w.win->MSChart1->eloCurveShown());
    EXPECT_EQ(w.win->MSChart1->rowCount(), game_rows);
    EXPECT_EQ(w.win->MSChart1->valueAxisMinimum(), EvalChartView::kAxisMinimum);
    EXPECT_EQ(w.win->MSChart1->valueAxisMaximum(), EvalChartView::kAxisMaximum);
}

TEST(StatisticsCommands, CancelOrEmptyAnswerDoesNothing) {
    Window w({QString::fromStdString(kMorphyBase + ".cbf")});
    for (const std::optional<QString>& text : {std::optional<QString>(), std::optional<QString>(QString())}) {
        PlayerAnswer answer(text);
        w.win->mnuStatistics->trigger();
        EXPECT_EQ(w.win->ecoWindow(), nullptr);
        EXPECT_FALSE(w.win->MSChart1->eloCurveShown());
    }
}

TEST(StatisticsCommands, EcoStatisticsOpensTheWindowWithoutACurve) {
    Window w({QString::fromStdString(kMorphyBase + ".cbf")});
    w.win->mnuECOStat->trigger();
    ASSERT_NE(w.win->ecoWindow(), nullptr);
    EXPECT_EQ(w.win->ecoWindow()->windowTitle(), QStringLiteral("ECO statistics"));
    EXPECT_EQ(w.win->playerStatistics().stat_games, w.win->gameDatabase().state.game_count);
    EXPECT_FALSE(w.win->MSChart1->eloCurveShown());
    EXPECT_TRUE(w.win->StatusBar1->panelText(10).isEmpty());
    // Closing the main window closes it too.
    QPointer<statistics::frmEco> eco = w.win->ecoWindow();
    w.win->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const statistics::frmEco* left = eco.data();
    EXPECT_TRUE(left == nullptr || left->isHidden());
}

TEST(StatisticsCommands, EcoStatisticsCollectsTheHeaderSearchsFirstPlayer) {
    Window w({QString::fromStdString(kMorphyBase + ".cbf")});
    w.win->searchCriteria().search_player1 = "Anderssen";
    w.win->mnuECOStat->trigger();
    ASSERT_NE(w.win->ecoWindow(), nullptr);
    EXPECT_EQ(w.win->ecoWindow()->windowTitle(), QStringLiteral("ECO statistics"));
    const std::int64_t found = w.win->playerStatistics().stat_games;
    EXPECT_GT(found, 0);
    EXPECT_LT(found, w.win->gameDatabase().state.game_count);
    EXPECT_FALSE(w.win->MSChart1->eloCurveShown());
}

TEST(StatisticsCommands, NoDatabaseOpensAnEmptyWindowWithoutACurve) {
    Window w;
    PlayerAnswer answer(QStringLiteral("Tal"));
    w.win->mnuStatistics->trigger();
    ASSERT_NE(w.win->ecoWindow(), nullptr);
    EXPECT_EQ(w.win->playerStatistics().stat_games, 0);
    EXPECT_FALSE(w.win->MSChart1->eloCurveShown());
    EXPECT_TRUE(w.messages.texts.empty());
}

}  // namespace
}  // namespace korvane::mainwindow::test
