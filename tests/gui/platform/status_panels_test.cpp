// Tests of the status bar's numbered panels (offscreen).
#include "status_panels.h"

#include <gtest/gtest.h>

#include <QLabel>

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
