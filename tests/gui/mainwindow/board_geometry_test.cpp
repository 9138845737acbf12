// Board geometry, square sizes, bitmap names, and the window layout arithmetic.
#include "board_geometry.h"

#include <gtest/gtest.h>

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
    ::testing::Values(PixelCase{25, 305, true, {3, 3}},       // a1
                      PixelCase{5, 5, true, {10, 3}},         // left/top margin: a8
                      PixelCase{345, 100, true, {8, 11}},     // right margin: outside
                      PixelCase{100, 345, true, {2, 5}},      // bottom margin: outside
                      PixelCase{25, 305, false, {10, 10}}));  // h8 with Black at the bottom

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
    in.inner_height = 2400 + 270 + 5400 + 470 + 300;
    in.inner_width = 15000;
    in.outer_width = 15120;
    in.list_font_points = 8;
    in.scroll.width = 260;
    in.engine_label[0].height = 200;
    in.accept_button = {0, 0, 900, 300};
    return in;
}

TEST(MainWindowLayout, GameListSnapsToWholeRows) {
    const LayoutResult r = arrange_layout(sampleInputs());
    EXPECT_EQ(r.list_page_rows, 9);
    EXPECT_EQ(r.list.height, 2390);
    EXPECT_EQ(r.scroll.height, 2330);
}

TEST(MainWindowLayout, ShortListHasOneRow) {
    LayoutInputs in = sampleInputs();
    in.inner_height -= 2400 - 300;  // first list height 300 < two rows + 150
    const LayoutResult r = arrange_layout(in);
    EXPECT_EQ(r.list_page_rows, 0);
    EXPECT_EQ(r.list.height, 224 + 150);
}

TEST(MainWindowLayout, PlacesBoardTextAndChart) {
    const LayoutInputs in = sampleInputs();
    const LayoutResult r = arrange_layout(in);
    const int H = in.inner_height;
    EXPECT_EQ(r.board.top, H - 300 - 5400 - 470);
    EXPECT_EQ(r.board.left, 0);
    EXPECT_EQ(r.nav_button[5], (TwipsRect{5 * 900, H - 300 - 240, 900, 250}));
    EXPECT_EQ(r.chart.height, 1700);
    EXPECT_EQ(r.chart.left, 5300);
    EXPECT_EQ(r.move_text.left, 5520);
    EXPECT_EQ(r.move_text.width, 15000 - 5520 - 120);
    EXPECT_EQ(r.notation_height, r.move_text.height);
    EXPECT_EQ(r.notation_height_analysis, r.notation_height - 2000);
    EXPECT_EQ(r.accept_button.left, r.comment_box.left + r.comment_box.width - 900);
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

TEST(MainWindowLayout, MessagePanelNeverNarrowerThan200) {
    LayoutInputs in = sampleInputs();
    in.status_panel_widths_1_to_9 = 15000;
    EXPECT_EQ(arrange_layout(in).message_panel_width, 200);
    in.status_panel_widths_1_to_9 = 11100;
    EXPECT_EQ(arrange_layout(in).message_panel_width, 15120 - 11100);
}

}  // namespace
}  // namespace korvane::mainwindow
