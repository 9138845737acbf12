// Board geometry, square sizes, bitmap names, and the window layout arithmetic.
#include "board_geometry.h"

#include <gtest/gtest.h>

#include "case_names.h"
#include "main_window_layout.h"

namespace korvane::mainwindow {
namespace {

TEST(BoardGeometry, SquareOriginsInBothOrientations) {
    BoardGeometry white{40, 20, true};
    EXPECT_EQ(white.squareOrigin(3, 3), (BoardPixel{20, 300}));    // a1
    EXPECT_EQ(white.squareOrigin(10, 10), (BoardPixel{300, 20}));  // h8
    BoardGeometry black{40, 20, false};
    EXPECT_EQ(black.squareOrigin(3, 3), (BoardPixel{7 * 40 + 20, 20}));  // a1 top right
    EXPECT_EQ(black.squareOrigin(10, 10), (BoardPixel{20, 7 * 40 + 20}));
}

struct PixelCase {
    const char* name;
    double x, y;
    bool white_at_bottom;
    BoardSquare square;
};

class SquareAt : public ::testing::TestWithParam<PixelCase> {};

TEST_P(SquareAt, MapsPixelsAsTheMouseHandlersDo) {
    const PixelCase& c = GetParam();
    const BoardGeometry g{40, 20, c.white_at_bottom};
    EXPECT_EQ(g.squareAt(c.x, c.y), c.square) << c.x << "," << c.y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SquareAt,
    ::testing::Values(PixelCase{"A1", 25, 305, true, {3, 3}},
                      PixelCase{"LeftTopMarginIsA8", 5, 5, true, {10, 3}},
                      PixelCase{"RightMarginIsOutside", 345, 100, true, {8, 11}},
                      PixelCase{"BottomMarginIsOutside", 100, 345, true, {2, 5}},
                      PixelCase{"H8WithBlackAtTheBottom", 25, 305, false, {10, 10}}),
    korvane::testing::NamedCase());

TEST(BoardGeometry, HalfPixelsRoundToEven) {
    const BoardGeometry g{40, 20, true};
    EXPECT_EQ(g.squareAt(59.5, 20).file, 4);  // 39.5 -> 40 -> column 1
    EXPECT_EQ(g.squareAt(58.5, 20).file, 3);  // 38.5 -> 38 -> column 0
}

TEST(BoardGeometry, SquareSizesFollowTheScreenWidth) {
    EXPECT_EQ(squareSizeForItem(0, 13000), 20);
    EXPECT_EQ(squareSizeForItem(0, 13001), 32);
    EXPECT_EQ(squareSizeForItem(1, 12000), 32);
    EXPECT_EQ(squareSizeForItem(1, 15360), 40);
    EXPECT_EQ(squareSizeForItem(3, 15360), 60);
    EXPECT_EQ(squareSizeForItem(3, 12000), 50);
}

TEST(BoardGeometry, BitmapNames) {
    EXPECT_EQ(boardBitmapName(2, 50), "board_wooden2_50_50.bmp");
    EXPECT_EQ(pieceBitmapName(1, 40), "merida_40_40.bmp");
    EXPECT_EQ(pieceBitmapName(1, 20), "standard_20_20.bmp");
}

LayoutInputs sampleInputs() {
    LayoutInputs in;
    in.board_width = 5400;
    in.board_height = 5400;
    in.label_top.height = 270;
    in.label_bottom.height = 270;
    in.inner_height = 2400 + 270 + 5400 + 270 + 250 + 300;
    in.inner_width = 15000;
    in.outer_width = 15120;
    in.list_font_points = 8;
    in.scroll.width = 260;
    in.engine_label[0].height = 200;
    in.accept_button = {0, 0, 900, 300};
    return in;
}

TEST(MainWindowLayout, GameListSnapsToWholeRows) {
    // Rows of 224 twips (8 points) and the header row plus 150: a list
    // 2400 twips high holds 9 whole rows.
    const LayoutResult r = arrange_layout(sampleInputs());
    EXPECT_EQ(r.list_page_rows, 9);
    EXPECT_EQ(r.list.height, 10 * 224 + 150);
    EXPECT_EQ(r.scroll.height, r.list.height - 60);
    // Measured rows and chrome.
    LayoutInputs in = sampleInputs();
    in.list_row_height = 300;
    in.list_chrome_height = 600;
    const LayoutResult m = arrange_layout(in);
    EXPECT_EQ(m.list_page_rows, 6);
    EXPECT_EQ(m.list.height, 6 * 300 + 600);
}

TEST(MainWindowLayout, ShortListHasOneRow) {
    LayoutInputs in = sampleInputs();
    in.inner_height -= 2400 - 300;  // first list height 300 < two rows + 150
    const LayoutResult r = arrange_layout(in);
    EXPECT_EQ(r.list_page_rows, 0);
    EXPECT_EQ(r.list.height, 224 + 224 + 150);
}

TEST(MainWindowLayout, PlacesBoardTextAndChartWithoutOverlaps) {
    const LayoutInputs in = sampleInputs();
    const LayoutResult r = arrange_layout(in);
    const int H = in.inner_height;
    // From the bottom: status bar, button row, lower label, board, upper label, list.
    EXPECT_EQ(r.nav_button[5], (TwipsRect{5 * 900, H - 300 - 250, 900, 250}));
    EXPECT_EQ(r.label_bottom.top, H - 300 - 250 - 270);
    EXPECT_EQ(r.board.top + r.board.height, r.label_bottom.top);
    EXPECT_EQ(r.label_top.top, r.board.top - 270);
    EXPECT_LE(r.list.top + r.list.height, r.label_top.top);
    EXPECT_EQ(r.board.left, 0);
    // The right column: move text, FEN box, chart down to the button row.
    EXPECT_EQ(r.chart.height, 1700);
    EXPECT_EQ(r.chart.left, 5520);
    EXPECT_EQ(r.chart.top + r.chart.height, r.nav_button[0].top);
    EXPECT_EQ(r.move_text.top + r.move_text.height, r.chart.top);
    EXPECT_EQ(r.move_text.left, 5520);
    EXPECT_EQ(r.move_text.width, 15000 - 5520 - 120);
    // The progress bar in the button row, right of the buttons.
    EXPECT_EQ(r.progress.top, r.nav_button[0].top);
    EXPECT_EQ(r.progress.left, 6 * 900 + 100);
    EXPECT_EQ(r.progress.left + r.progress.width, 15000 - 120);
    EXPECT_EQ(r.notation_height, r.move_text.height);
    EXPECT_EQ(r.notation_height_analysis, r.notation_height - 2000);
    EXPECT_EQ(r.accept_button.left, r.comment_box.left + r.comment_box.width - 900);
    // The six analysis labels sit in a row just above the engine output, at
    // their steps from its left edge, each reaching the next one and the last
    // one the output's right end.
    const int steps[6] = {0, 1200, 2300, 2900, 3800, 4700};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("label " + std::to_string(i + 6));
        EXPECT_EQ(r.engine_label[i].left, r.engine_output.left + steps[i]);
        EXPECT_EQ(r.engine_label[i].top + r.engine_label[i].height, r.engine_output.top);
        const int right = i < 5 ? r.engine_label[i + 1].left : r.engine_output.left + r.engine_output.width;
        EXPECT_EQ(r.engine_label[i].left + r.engine_label[i].width, right);
    }
    // A label font that needs more room than the first step widens every
    // step in proportion.
    LayoutInputs wide = in;
    wide.engine_label_text_width = 1800;
    const LayoutResult w = arrange_layout(wide);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.engine_label[i].left, w.engine_output.left + steps[i] * 3 / 2);
}

TEST(MainWindowLayout, ToolbarOnTheLeftMovesEveryLeftEdge) {
    LayoutInputs in = sampleInputs();
    in.toolbar_left = true;
    in.coolbar_width = 600;
    in.coolbar_height = 400;
    const LayoutResult r = arrange_layout(in);
    EXPECT_EQ(r.board.left, 600);
    EXPECT_EQ(r.list.top, 0);
    EXPECT_EQ(r.move_text.left + r.move_text.width, in.inner_width - 120);
    EXPECT_EQ(r.engine_output.left + r.engine_output.width, in.inner_width - 600);
}

TEST(MainWindowLayout, MinimumSizeHoldsEveryControl) {
    // At the least client size of each board the list keeps its least rows,
    // the move text its least size, and the button row its progress bar.
    for (const int board : {2700, 4800, 6000, 7500, 9000}) {
        for (const bool left : {false, true}) {
            LayoutInputs in = sampleInputs();
            in.board_width = in.board_height = board;
            in.toolbar_left = left;
            in.coolbar_width = 500;
            in.coolbar_height = 450;
            in.nav_button_min_width = 600;
            in.status_panel_widths_1_to_9 = 11100;
            const ClientSize least = minimum_client_size(in);
            in.inner_width = least.width;
            in.inner_height = least.height;
            in.outer_width = least.width;
            const LayoutResult r = arrange_layout(in);
            SCOPED_TRACE("board " + std::to_string(board) + (left ? " left" : " top"));
            EXPECT_GE(r.list_page_rows, kMinimumListRows);
            EXPECT_GE(r.move_text.width, kMinimumMoveTextWidth);
            EXPECT_GE(r.move_text.height, kMinimumMoveTextHeight);
            EXPECT_GE(r.progress.width, 500);
            EXPECT_GE(r.list.top, 0);
            EXPECT_LE(r.list.top + r.list.height, r.label_top.top);
            EXPECT_GE(r.message_panel_width, 200);
            EXPECT_LE(r.nav_button[5].left + r.nav_button[5].width, r.progress.left);
            // One twip less in either direction no longer holds the least list.
            in.inner_height = least.height - 1;
            EXPECT_LT(arrange_layout(in).list_page_rows, kMinimumListRows);
        }
    }
}

TEST(MainWindowLayout, MessagePanelNeverNarrowerThan200) {
    LayoutInputs in = sampleInputs();
    in.status_panel_widths_1_to_9 = 15000;
    EXPECT_EQ(arrange_layout(in).message_panel_width, 200);
    in.status_panel_widths_1_to_9 = 11100;
    EXPECT_EQ(arrange_layout(in).message_panel_width, 15120 - 11100);
}

}  // namespace
}  // namespace korvane::mainwindow
