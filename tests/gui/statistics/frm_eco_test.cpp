// The ECO statistics window on the offscreen platform: the letter pages with
// their wrap-around, games and score mode with the value axis, the list and
// its "Sorted" box, the labels, a clicked bar, and its models under
// QAbstractItemModelTester.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QGroupBox>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QCategoryAxis>
#include <QTest>
#include <QValueAxis>

#include "case_names.h"
#include "statistics/frm_eco.h"

namespace korvane::statistics {
namespace {

// Eight games: B33 three times (1, 1, 0.5, so 2.5 of 3 = 83.3 %), B12 lost, C42 without a score,
// A00 won, E97 drawn twice. The letters hold A 1, B 4, C 1, D 0, E 2.
PlayerStatistics fixture_statistics() {
    PlayerStatistics stats;
    stats.stat_game_eco = {"B33", "B33", "B33", "B12", "C42", "A00", "E97", "E97"};
    stats.stat_game_score = {1, 1, 0.5, 0, std::nullopt, 1, 0.5, 0.5};
    // The Elo list is sized like the other per-game lists before tabulate_eco_codes builds the
    // tables from them.
    stats.stat_game_elo.resize(stats.stat_game_eco.size());
    tabulate_eco_codes(stats);
    return stats;
}

struct Window {
    PlayerStatistics stats = fixture_statistics();
    frmEco* eco = nullptr;
    QPointer<frmEco> guard;  // null once the window deleted itself
    // A Fatal tester stops the test on the first violation of the model rules.
    std::unique_ptr<QAbstractItemModelTester> testers[3];
    explicit Window(bool score_mode = false, PlayerStatistics statistics = fixture_statistics())
        : stats(std::move(statistics)) {
        // The mode is set before the window is built, so the constructor sees it, as the
        // ReloadedInScoreMode test needs.
        stats.eco_show_score = score_mode;
        eco = new frmEco(stats);
        guard = eco;
        using Mode = QAbstractItemModelTester::FailureReportingMode;
        testers[0] = std::make_unique<QAbstractItemModelTester>(
            eco->pageModel(), Mode::Fatal);
        testers[1] = std::make_unique<QAbstractItemModelTester>(
            eco->letterModel(), Mode::Fatal);
        testers[2] = std::make_unique<QAbstractItemModelTester>(
            eco->openingModel(), Mode::Fatal);
        eco->show();
    }
    ~Window() {
        // The testers are destroyed before the window. The guard is null if the window already
        // deleted itself, and deleting null does nothing.
        for (auto& tester : testers) tester.reset();
        delete guard.data();
    }
    // The height of the bar of code page + 10 * tens + units.
    double bar(int tens, int units) const {
        // Bar set tens holds units value units: on page B, bar(3, 3) is B33.
        return eco->pageSeries()->barSets().at(tens)->at(units);
    }
};

std::string text(const QLabel* label) {
    return label->text().toStdString();
}

TEST(FrmEco, LoadsOnLetterAWithTheLetterTotals) {
    Window w;
    EXPECT_EQ(w.eco->eco_page, 0);
    EXPECT_EQ(text(w.eco->Label1), "A00-99");
    EXPECT_EQ(text(w.eco->Label4), "1 games");
    EXPECT_EQ(text(w.eco->Label3), "Most used opening in this graph: \nA00 (1 games)");
    EXPECT_TRUE(w.eco->Label2->text().isEmpty());
    EXPECT_TRUE(w.eco->chkSorted->isChecked());
    EXPECT_EQ(w.eco->cmdScore->text(), QStringLiteral("Score"));
    EXPECT_EQ(w.eco->valueAxis()->titleText(), QStringLiteral("Games"));
    // MSChart2: the five letters.
    const QBarSet* letters = w.eco->letterSeries()->barSets().at(0);
    ASSERT_EQ(letters->count(), 5);
    // Index 1 is B with 4 games (three B33 and one B12); index 4 is E with two E97.
    EXPECT_EQ(letters->at(1), 4);
    EXPECT_EQ(letters->at(4), 2);
    // MSChart1: ten bar sets (tens) of ten values (units), with their labels.
    ASSERT_EQ(w.eco->pageSeries()->count(), 10);
    EXPECT_EQ(w.bar(0, 0), 1);
    // Bar set k holds codes k0..k9 of the page, and units category u names the code u of the first
    // set.
    EXPECT_EQ(w.eco->pageSeries()->barSets().at(9)->label(), QStringLiteral("A90"));
    EXPECT_EQ(w.eco->unitsAxis()->categories().at(9), QStringLiteral("A09"));
    EXPECT_EQ(w.eco->pageSeries()->barSets().at(6)->color(), QColor(255, 255, 255));
    EXPECT_EQ(w.eco->pageSeries()->barSets().at(8)->color(), QColor(255, 128, 192));
    // The list: most played first, heading text shown.
    EXPECT_EQ(w.eco->Combo1->count(), 500);
    EXPECT_EQ(w.eco->Combo1->currentIndex(), -1);
    EXPECT_EQ(w.eco->Combo1->placeholderText(), QStringLiteral("Most used openings"));
    EXPECT_EQ(w.eco->Combo1->itemText(0), QStringLiteral("B33 (3 games) 83.3 %"));
}

TEST(FrmEco, NextAndPreviousWrapAround) {
    Window w;
    QTest::mouseClick(w.eco->cmdPrevious, Qt::LeftButton);
    // Previous from A wraps to E. A page starts at 100 times its letter index, so E starts at 400.
    EXPECT_EQ(w.eco->eco_page, 400);
    EXPECT_EQ(text(w.eco->Label1), "E00-99");
    EXPECT_EQ(w.bar(9, 7), 2);
    EXPECT_EQ(w.eco->unitsAxis()->categories().at(0), QStringLiteral("E00"));
    // From E, six clicks of Next pass through A, B, C, D and E and end again on A.
    for (const char* range : {"A00-99", "B00-99", "C00-99", "D00-99", "E00-99", "A00-99"}) {
        QTest::mouseClick(w.eco->cmdNext, Qt::LeftButton);
        EXPECT_EQ(text(w.eco->Label1), range);
    }
    // One click from A leads to B, with B33's 3 games and B12's 1.
    QTest::mouseClick(w.eco->cmdNext, Qt::LeftButton);
    EXPECT_EQ(text(w.eco->Label4), "4 games");
    EXPECT_EQ(w.bar(3, 3), 3);
    EXPECT_EQ(w.bar(1, 2), 1);
    // A letter without games: the first line of the most used label only.
    QTest::mouseClick(w.eco->cmdNext, Qt::LeftButton);
    QTest::mouseClick(w.eco->cmdNext, Qt::LeftButton);
    EXPECT_EQ(text(w.eco->Label1), "D00-99");
    EXPECT_EQ(text(w.eco->Label3), "Most used opening in this graph: ");
    EXPECT_EQ(text(w.eco->Label4), "0 games");
}

TEST(FrmEco, ScoreModeShowsPercentOnAFixedAxis) {
    Window w;
    QTest::mouseClick(w.eco->cmdNext, Qt::LeftButton);
    QTest::mouseClick(w.eco->cmdScore, Qt::LeftButton);
    EXPECT_TRUE(w.stats.eco_show_score);
    EXPECT_EQ(w.eco->cmdScore->text(), QStringLiteral("Games"));
    EXPECT_EQ(w.eco->valueAxis()->titleText(), QStringLiteral("Score %"));
    EXPECT_FALSE(w.eco->automaticScale());
    // The scale reads 0..100 in steps of 10, and the bars stand on the
    // 50 % line where the category axis crosses: a plus score rises above
    // it, a minus score falls below it.
    auto* scale = qobject_cast<QCategoryAxis*>(w.eco->valueAxis());
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(scale->isVisible());
    EXPECT_EQ(scale->titleText(), QStringLiteral("Score %"));
    EXPECT_EQ(scale->categoriesLabels().front(), QStringLiteral("0"));
    EXPECT_EQ(scale->categoriesLabels().back(), QStringLiteral("100"));
    EXPECT_EQ(scale->categoriesLabels().size(), 11);
    // The scale is shifted down by 50: label "50" ends at value 0, so 0 % sits at -50 and 100 % at
    // +50.
    EXPECT_EQ(scale->endValue(QStringLiteral("50")), 0);
    EXPECT_EQ(scale->min(), -50);
    EXPECT_EQ(scale->max(), 50);
    EXPECT_EQ(w.eco->barBase(), 50);
    // B33 scored 250/3 = 83.33 %, which is drawn as 83.33 - 50 = 33.33 above the 50 % line.
    EXPECT_NEAR(w.bar(3, 3), 250.0 / 3 - 50, 1e-9);
    EXPECT_EQ(w.bar(1, 2), -50);  // lost every game
    // A code without games is drawn like 0 %.
    EXPECT_EQ(w.bar(0, 0), -50);  // no games
    QTest::mouseClick(w.eco->cmdScore, Qt::LeftButton);
    EXPECT_FALSE(w.stats.eco_show_score);
    EXPECT_TRUE(w.eco->automaticScale());
    EXPECT_EQ(w.eco->cmdScore->text(), QStringLiteral("Score"));
    EXPECT_EQ(w.bar(3, 3), 3);
    EXPECT_EQ(w.eco->barBase(), 0);
    EXPECT_EQ(w.eco->valueAxis()->min(), 0);
    EXPECT_GE(w.eco->valueAxis()->max(), 3);
}

// Built in score mode, the scale is automatic and unshifted, so A00's single win reads 100.
TEST(FrmEco, ReloadedInScoreModeKeepsTheModeButAnAutomaticScale) {
    Window w(true);
    EXPECT_EQ(w.eco->cmdScore->text(), QStringLiteral("Games"));
    EXPECT_EQ(w.eco->valueAxis()->titleText(), QStringLiteral("Score %"));
    EXPECT_TRUE(w.eco->automaticScale());
    EXPECT_EQ(w.bar(0, 0), 100);
}

TEST(FrmEco, SortedBoxChoosesTheListOrder) {
    Window w;
    w.eco->chkSorted->click();
    EXPECT_FALSE(w.eco->chkSorted->isChecked());
    // Unsorted, the list runs from E99 back to A00. A code without games shows only its count in
    // brackets.
    EXPECT_EQ(w.eco->Combo1->itemText(0), QStringLiteral("E99 (0) "));
    EXPECT_EQ(w.eco->Combo1->itemText(2), QStringLiteral("E97 (2 games) 50.0 %"));
    EXPECT_EQ(w.eco->Combo1->itemText(499), QStringLiteral("A00 (1 game) 100.0 %"));
    w.eco->chkSorted->click();
    EXPECT_EQ(w.eco->Combo1->itemText(0), QStringLiteral("B33 (3 games) 83.3 %"));
}

TEST(FrmEco, ClickedBarNamesItsCode) {
    Window w;
    QTest::mouseClick(w.eco->cmdNext, Qt::LeftButton);
    QBarSeries* series = w.eco->pageSeries();
    // The clicked index picks the units and the bar set the tens: index 3 of set 3 is B33, index 2
    // of set 1 is B12.
    emit series->clicked(3, series->barSets().at(3));
    EXPECT_EQ(text(w.eco->Label5), "B33 (3 games) 83.3 %");
    emit series->clicked(2, series->barSets().at(1));
    EXPECT_EQ(text(w.eco->Label5), "B12 (1 game) 0.0 %");
    emit series->clicked(0, series->barSets().at(0));
    EXPECT_EQ(text(w.eco->Label5), "B00 (no games) ");
    // A new page clears it.
    QTest::mouseClick(w.eco->cmdNext, Qt::LeftButton);
    EXPECT_TRUE(w.eco->Label5->text().isEmpty());
}

TEST(FrmEco, ControlsFitWithoutOverlapsAtTheLeastAndALargeSize) {
    Window w;
    for (const QSize size : {w.eco->minimumSizeHint(), QSize(1500, 1000)}) {
        w.eco->resize(size);
        QApplication::processEvents();
        const std::vector<QWidget*> controls = {w.eco->MSChart1, w.eco->MSChart2, w.eco->frmLabel,
                                                w.eco->cmdPrevious, w.eco->cmdNext, w.eco->cmdScore,
                                                w.eco->cmdExit, w.eco->Label1};
        for (std::size_t a = 0; a < controls.size(); ++a) {
            // Every control must lie inside the window, be at least its minimum width and overlap
            // no other control.
            EXPECT_TRUE(w.eco->rect().contains(controls[a]->geometry())) << a;
            EXPECT_GE(controls[a]->width(), controls[a]->minimumSizeHint().width()) << a;
            for (std::size_t b = a + 1; b < controls.size(); ++b) {
                EXPECT_FALSE(controls[a]->geometry().intersects(controls[b]->geometry())) << a << " " << b;
            }
        }
        for (QWidget* inside : {static_cast<QWidget*>(w.eco->Combo1), static_cast<QWidget*>(w.eco->chkSorted),
                                static_cast<QWidget*>(w.eco->Label3), static_cast<QWidget*>(w.eco->Label4)}) {
            // A child's geometry is in its parent's coordinates, so it is tested against
            // frmLabel->rect(), whose origin is (0, 0).
            EXPECT_TRUE(w.eco->frmLabel->rect().contains(inside->geometry()));
        }
    }
}

// The labels a value axis prints at its ticks, in its label format.
std::vector<std::string> tickLabels(const QValueAxis* axis) {
    std::vector<std::string> labels;
    const QByteArray format = axis->labelFormat().toLatin1();
    const int ticks = axis->tickCount();
    for (int k = 0; k < ticks; ++k) {
        // The ticks spread evenly from min to max: min 0, max 8 and 5 ticks give 0, 2, 4, 6 and 8.
        const double value = axis->min() + k * (axis->max() - axis->min()) / (ticks - 1);
        labels.push_back(QString::asprintf(format.constData(), value).toStdString());
    }
    return labels;
}

// The games scales of both charts, for bases whose most played code (and
// letter) has few or many games, and for a base without ECO codes: whole
// numbers at whole-number ticks, each label once, the highest bar inside.
struct GamesScaleCase {
    const char* name;
    int games;          // all of code A00; 0: the games have no ECO code
    const char* ticks;  // the labels of both axes
};

class GamesScale : public ::testing::TestWithParam<GamesScaleCase> {};

TEST_P(GamesScale, TicksAreWholeNumbers) {
    const GamesScaleCase& c = GetParam();
    PlayerStatistics stats;
    // With no ECO codes the base still has five games, each with an empty code.
    const std::size_t games = c.games > 0 ? static_cast<std::size_t>(c.games) : 5;
    stats.stat_game_eco.assign(games, c.games > 0 ? "A00" : "");
    stats.stat_game_score.assign(games, 1.0);
    stats.stat_game_elo.resize(games);
    tabulate_eco_codes(stats);
    Window w(false, std::move(stats));
    // The letter chart's first vertical axis, or null when that axis is not a QValueAxis.
    auto* letters = qobject_cast<QValueAxis*>(w.eco->MSChart2->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(letters, nullptr);
    const QValueAxis* pages = w.eco->valueAxis();
    for (const QValueAxis* axis : {pages, static_cast<const QValueAxis*>(letters)}) {
        std::string shown;
        for (const std::string& label : tickLabels(axis)) shown += (shown.empty() ? "" : " ") + label;
        EXPECT_EQ(shown, c.ticks);
        // The axis reaches at least the highest bar, and no minor ticks stand between the labelled
        // ones.
        EXPECT_GE(axis->max(), c.games);
        EXPECT_EQ(axis->minorTickCount(), 0);
    }
    // Back from the score scale, the games scale is the same.
    QTest::mouseClick(w.eco->cmdScore, Qt::LeftButton);
    QTest::mouseClick(w.eco->cmdScore, Qt::LeftButton);
    // After going to score mode and back, the page axis must print the same labels as the letter
    // axis.
    EXPECT_EQ(tickLabels(w.eco->valueAxis()), tickLabels(letters));
}

// The step grows with the highest count: 7 games give steps of 2 up to 8, 12 give steps of 5 up to
// 15, and 230 give steps of 50 up to 250.
INSTANTIATE_TEST_SUITE_P(FrmEco, GamesScale,
                         ::testing::Values(GamesScaleCase{"NoEcoCodes", 0, "0 1"},
                                           GamesScaleCase{"OneGame", 1, "0 1"},
                                           GamesScaleCase{"TwoGames", 2, "0 1 2"},
                                           GamesScaleCase{"FiveGames", 5, "0 1 2 3 4 5"},
                                           GamesScaleCase{"SevenGames", 7, "0 2 4 6 8"},
                                           GamesScaleCase{"TwelveGames", 12, "0 5 10 15"},
                                           GamesScaleCase{"ManyGames", 230, "0 50 100 150 200 250"}),
                         korvane::testing::NamedCase{});

TEST(FrmEco, ExitClosesTheWindow) {
    Window w;
    QTest::mouseClick(w.eco->cmdExit, Qt::LeftButton);
    // The testers are dropped before the deferred deletion runs. Delivering DeferredDelete events
    // then destroys the window, the guard turns null, and the destructor deletes nothing.
    for (auto& tester : w.testers) tester.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.guard.isNull());
}

}  // namespace
}  // namespace korvane::statistics
