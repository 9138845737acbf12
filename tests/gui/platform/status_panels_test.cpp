// Tests of the status bar's numbered panels (offscreen).
#include "status_panels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <string>

#include "../../case_names.h"
#include "twips.h"

namespace {

using korvane::platform::StatusPanels;
using korvane::platform::twipsToPixels;

TEST(StatusPanels, TenPanelsNumberedFromOneKeepTheirTexts) {
    StatusPanels bar;
    for (int panel = 1; panel <= StatusPanels::kPanelCount; ++panel) {
        bar.setPanelText(panel, QStringLiteral("text %1").arg(panel));
    }
    for (int panel = 1; panel <= StatusPanels::kPanelCount; ++panel) {
        EXPECT_EQ(bar.panelText(panel), QStringLiteral("text %1").arg(panel));
        ASSERT_NE(bar.panelLabel(panel), nullptr);
        EXPECT_EQ(bar.panelLabel(panel)->text(), QStringLiteral("text %1").arg(panel));
    }
    // Texts are shown unchanged: blanks kept, markup shown as it is.
    bar.setPanelText(6, QStringLiteral("vlek     "));
    EXPECT_EQ(bar.panelText(6), QStringLiteral("vlek     "));
    bar.setPanelText(1, QStringLiteral("/games/<b>x</b>.cbf "));
    EXPECT_EQ(bar.panelLabel(1)->textFormat(), Qt::PlainText);
    bar.setPanelText(10, QString());
    EXPECT_TRUE(bar.panelText(10).isEmpty());
}

TEST(StatusPanels, ALongPathShowsTheFileNameWholeAndTheFolderShortened) {
    StatusPanels bar;
    QLabel* label = bar.panelLabel(StatusPanels::kPathPanel);
    const int width = twipsToPixels(bar.panelWidthTwips(StatusPanels::kPathPanel), bar.logicalDpiX());
    const QString path = QStringLiteral("/home/player/collections/tournaments/2024/club-championship/masters.cbf ");
    bar.setPanelText(StatusPanels::kPathPanel, path);
    EXPECT_EQ(bar.panelText(StatusPanels::kPathPanel), path);
    const QString shown = label->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/masters.cbf "))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/ho"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(label->fontMetrics().horizontalAdvance(shown), width);
    EXPECT_EQ(label->toolTip(), path);
    // A wider panel shows more of the folder; one wide enough, all of it.
    bar.setPanelWidthTwips(StatusPanels::kPathPanel, 20000);
    EXPECT_EQ(label->text(), path);
    EXPECT_TRUE(label->toolTip().isEmpty());
    // A short path is shown as it is.
    bar.setPanelWidthTwips(StatusPanels::kPathPanel, 2600);
    bar.setPanelText(StatusPanels::kPathPanel, QStringLiteral("/g/a.cbf "));
    EXPECT_EQ(label->text(), QStringLiteral("/g/a.cbf "));
}

// The bar laid out at width pixels, as a window shows it.
void layOut(StatusPanels& bar, int width) {
    bar.resize(width, 30);
    bar.show();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

constexpr QChar kEllipsis(u'\u2026');

// Room for text inside the label as it stands (frame and indent taken off).
int roomOf(const QLabel& label) {
    const int indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    return label.width() - 2 * label.frameWidth() - 2 * label.margin() - indent;
}

// A file name longer than the path panel's set width: the panel widens
// for it when the bar has room, the folder shortened; only a bar without
// room shortens the name itself (keeping its start and its end).
struct PathCase {
    std::string name;
    QString path;
    bool least_width;       // the bar at its least width, else 1600 pixels
    QString shown_start;    // what the panel's text starts with
    QString shown_end;      // and ends with
    bool widened;           // the panel is wider than its set width
};

class PathPanel : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathPanel, ShowsTheFileNameAsTheRoomAllows) {
    const PathCase& c = GetParam();
    StatusPanels bar;
    layOut(bar, 1600);
    if (c.least_width) layOut(bar, bar.minimumSizeHint().width());
    bar.setPanelText(StatusPanels::kPathPanel, c.path);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    const QLabel* label = bar.panelLabel(StatusPanels::kPathPanel);
    const QString shown = label->text();
    const int set_width = twipsToPixels(bar.panelWidthTwips(StatusPanels::kPathPanel), bar.logicalDpiX());
    EXPECT_EQ(bar.panelText(StatusPanels::kPathPanel), c.path);
    EXPECT_TRUE(shown.startsWith(c.shown_start)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.shown_end)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), roomOf(*label)) << shown.toStdString();
    EXPECT_EQ(label->width() > set_width, c.widened) << label->width() << " " << set_width;
    EXPECT_GE(label->width(), set_width);
    EXPECT_EQ(label->toolTip(), shown == c.path ? QString() : c.path);
}

const QString kLongName = QStringLiteral("/home/player/games/Morphy_games_with_a_rather_long_name.cbf ");

INSTANTIATE_TEST_SUITE_P(
    StatusPanels, PathPanel,
    ::testing::Values(
        PathCase{"LongNameWidensThePanel", kLongName, false, QString(kEllipsis),
                 QStringLiteral("/Morphy_games_with_a_rather_long_name.cbf "), true},
        PathCase{"LongNameAtTheLeastWidthKeepsItsEnds", kLongName, true, QStringLiteral("/Morphy_"),
                 QStringLiteral(".cbf "), false}),
    korvane::testing::NamedCase{});

// The move line of panel 2 is never cut inside a word: a line longer than
// the panel's set width widens the panel when the bar has room and shows
// whole; at the bar's least width it shows its first words whole and an
// ellipsis, the whole line in the tool tip.
struct MoveCase {
    std::string name;
    QString line;
    bool least_width;  // the bar at its least width, else 1600 pixels
    bool whole;        // the line is shown whole
    bool widened;      // the panel is wider than its set width
};

class MovePanel : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovePanel, ShowsWholeWords) {
    const MoveCase& c = GetParam();
    StatusPanels bar;
    layOut(bar, 1600);
    if (c.least_width) layOut(bar, bar.minimumSizeHint().width());
    bar.setPanelText(StatusPanels::kMovePanel, c.line);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    const QLabel* label = bar.panelLabel(StatusPanels::kMovePanel);
    const QString shown = label->text();
    const int set_width = twipsToPixels(bar.panelWidthTwips(StatusPanels::kMovePanel), bar.logicalDpiX());
    EXPECT_EQ(bar.panelText(StatusPanels::kMovePanel), c.line);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), roomOf(*label)) << shown.toStdString();
    EXPECT_EQ(shown == c.line, c.whole) << shown.toStdString();
    if (!c.whole) {
        // Whole words: what stands before the ellipsis ends where a word of the line ends.
        ASSERT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
        const QString words = shown.chopped(1);
        EXPECT_TRUE(c.line.startsWith(words + QLatin1Char(' '))) << shown.toStdString();
        EXPECT_EQ(label->toolTip(), c.line);
    }
    EXPECT_EQ(label->width() > set_width, c.widened) << label->width() << " " << set_width;
    EXPECT_GE(label->width(), set_width);
}

INSTANTIATE_TEST_SUITE_P(
    StatusPanels, MovePanel,
    ::testing::Values(MoveCase{"ShortLine", QStringLiteral("1.e4"), false, true, false},
                      MoveCase{"LongLineWidensThePanel", QStringLiteral("14...Be7 black has BBN vs RPP"), false, true, true},
                      MoveCase{"LongLineAtTheLeastWidthKeepsWholeWords",
                               QStringLiteral("14...Be7 black has BBN vs RPP"), true, false, false}),
    korvane::testing::NamedCase{});

// At the bar's least width the message panel still holds its least text
// whole (the longest activity), in any font of the bar; a longer message
// (that activity with its running count) loses its middle, not its end.
class MessagePanelLeast : public ::testing::TestWithParam<int> {};

TEST_P(MessagePanelLeast, HoldsItsLeastTextAtTheLeastWidth) {
    const QString least = QStringLiteral("Searching and exporting games");
    StatusPanels bar;
    bar.setMessagePanelLeastText(least);
    QFont font = bar.font();
    font.setPointSize(GetParam());
    bar.setFont(font);
    layOut(bar, bar.minimumSizeHint().width());
    const QLabel* label = bar.panelLabel(StatusPanels::kMessagePanel);
    bar.setPanelText(StatusPanels::kMessagePanel, least);
    EXPECT_EQ(label->text(), least);
    EXPECT_GE(roomOf(*label), label->fontMetrics().horizontalAdvance(least));
    EXPECT_TRUE(label->toolTip().isEmpty());
    const QString counted = least + QStringLiteral(" 1234567");
    bar.setPanelText(StatusPanels::kMessagePanel, counted);
    EXPECT_EQ(bar.panelText(StatusPanels::kMessagePanel), counted);
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("67"))) << label->text().toStdString();
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Sear"))) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), roomOf(*label));
    EXPECT_EQ(label->toolTip(), counted);
    // The twips the layout reads agree with the pixels shown.
    EXPECT_GE(twipsToPixels(bar.messagePanelLeastTwips(), bar.logicalDpiX()), label->minimumWidth());
    EXPECT_GT(bar.messagePanelLeastTwips(), StatusPanels::kMessagePanelMinimumTwips);
    bar.fitMessagePanel(0);
    EXPECT_EQ(bar.panelWidthTwips(StatusPanels::kMessagePanel), bar.messagePanelLeastTwips());
}

INSTANTIATE_TEST_SUITE_P(StatusPanels, MessagePanelLeast, ::testing::Values(8, 10, 14),
                         [](const ::testing::TestParamInfo<int>& point_size) {
                             return "Points" + std::to_string(point_size.param);
                         });

TEST(StatusPanels, PanelNumbersOutsideTheRangeChangeNothing) {
    StatusPanels bar;
    bar.setPanelText(0, QStringLiteral("x"));
    bar.setPanelText(11, QStringLiteral("x"));
    bar.setPanelWidthTwips(11, 500);
    for (int panel = 1; panel <= StatusPanels::kPanelCount; ++panel) {
        EXPECT_TRUE(bar.panelText(panel).isEmpty());
    }
    EXPECT_EQ(bar.panelLabel(0), nullptr);
    EXPECT_EQ(bar.panelLabel(11), nullptr);
    EXPECT_TRUE(bar.panelText(11).isEmpty());
    EXPECT_EQ(bar.panelWidthTwips(11), 0);
}

TEST(StatusPanels, WidthsAreTwipsShownAsPixels) {
    StatusPanels bar;
    const int dpi = bar.logicalDpiX();
    for (int panel = 1; panel < StatusPanels::kMessagePanel; ++panel) {
        const int twips = StatusPanels::kDefaultWidthsTwips[static_cast<std::size_t>(panel - 1)];
        EXPECT_EQ(bar.panelWidthTwips(panel), twips);
        EXPECT_EQ(bar.panelLabel(panel)->minimumWidth(), twipsToPixels(twips, dpi));
        EXPECT_EQ(bar.panelLabel(panel)->maximumWidth(), twipsToPixels(twips, dpi));
    }
    bar.setPanelWidthTwips(3, 1440);
    EXPECT_EQ(bar.panelLabel(3)->maximumWidth(), dpi);
    bar.setPanelWidthTwips(3, -5);
    EXPECT_EQ(bar.panelWidthTwips(3), 0);
}

// Panel 10 gets the outer width less panels 1 to 9 when that leaves more
// than 200 twips, else 200.
TEST(StatusPanels, MessagePanelTakesTheRestButNeverLessThan200) {
    StatusPanels bar;
    for (int panel = 1; panel < StatusPanels::kMessagePanel; ++panel) {
        bar.setPanelWidthTwips(panel, 1000);
    }
    struct Case {
        int outer;
        int expected;
    };
    const Case cases[] = {
        {15360, 15360 - 9000}, {9201, 201}, {9200, 200}, {9000, 200}, {1000, 200}, {0, 200},
    };
    for (const Case& c : cases) {
        bar.fitMessagePanel(c.outer);
        EXPECT_EQ(bar.panelWidthTwips(StatusPanels::kMessagePanel), c.expected) << c.outer;
    }
}

TEST(StatusPanels, PanelsStandInNumberOrderInTheBar) {
    StatusPanels bar;
    bar.resize(2000, 30);
    bar.show();
    int previous_left = -1;
    for (int panel = 1; panel <= StatusPanels::kPanelCount; ++panel) {
        const int left = bar.panelLabel(panel)->geometry().left();
        EXPECT_GT(left, previous_left) << panel;
        previous_left = left;
    }
}

}  // namespace
