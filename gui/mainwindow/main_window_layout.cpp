#include "main_window_layout.h"

#include <algorithm>

namespace korvane::mainwindow {

namespace {

// Gap between the board column and the right column, and at the right edge.
constexpr int kColumnGap = 120;

int listRowHeight(const LayoutInputs& in) {
    return in.list_row_height > 0 ? in.list_row_height : 28 * in.list_font_points;
}

int listChromeHeight(const LayoutInputs& in) {
    return in.list_chrome_height > 0 ? in.list_chrome_height : listRowHeight(in) + 150;
}

int navButtonWidth(const LayoutInputs& in) {
    return std::max(in.board_width / 6, in.nav_button_min_width);
}

int navButtonHeight(const LayoutInputs& in) {
    return std::max(250, in.nav_button_height);
}

}  // namespace

LayoutResult arrange_layout(const LayoutInputs& in) {
    LayoutResult r;
    const int W = in.inner_width;
    const int H = in.inner_height;
    const int x0 = in.toolbar_left ? in.coolbar_width : 0;
    const int y0 = in.toolbar_left ? 0 : in.coolbar_height;
    const int S = std::max(kStatusBarHeight, in.status_height);
    r.status_height = S;
    const int PW = in.board_width;
    const int PH = in.board_height;
    const int bw = navButtonWidth(in);
    const int bh = navButtonHeight(in);
    // The button row stands on the status bar; the board between its labels
    // stands on the button row.
    const int by = H - S - bh;
    const int board_bottom = by - in.label_bottom.height;
    const int py = board_bottom - PH;

    for (int k = 0; k < 6; ++k) r.nav_button[k] = {x0 + k * bw, by, bw, bh};
    r.board = {x0, py, PW, PH};

    r.engine_picture_black = in.engine_picture_black;
    r.engine_picture_black.left = x0;
    r.engine_picture_black.top = py - in.engine_picture_black.height / 2;
    r.engine_picture_white = in.engine_picture_white;
    r.engine_picture_white.left = x0;
    r.engine_picture_white.top = py + PH - in.engine_picture_white.height / 2 - 50;
    r.clock_black = in.clock_black;
    r.clock_black.left = x0 + PW - in.clock_black.width;
    r.clock_black.top = py - in.clock_black.height / 2;
    r.clock_white = in.clock_white;
    r.clock_white.left = x0 + PW - in.clock_white.width;
    r.clock_white.top = py + PH - in.clock_white.height / 2;
    r.label_bottom = in.label_bottom;
    r.label_bottom.left = x0 + 100;
    r.label_bottom.top = board_bottom;
    r.label_top = in.label_top;
    r.label_top.left = x0 + 100;
    r.label_top.top = py - in.label_top.height;

    // The game list fills the room above the upper label, snapped to whole
    // rows: list_page_rows rows stand whole in it.
    r.list = in.list;
    r.list.left = x0;
    r.list.top = y0;
    r.list.width = W - x0 - 380;
    const int first_height = r.label_top.top - y0;
    if (first_height > 0) r.list.height = first_height;
    const int row = listRowHeight(in);
    const int chrome = listChromeHeight(in);
    if (row > 0) {
        const int room = r.list.height - chrome;
        r.list_page_rows = room > 0 ? room / row : 0;
        r.list.height = std::max(r.list_page_rows, 1) * row + chrome;
    }
    r.scroll = in.scroll;
    r.scroll.left = W - in.scroll.width - 80;
    r.scroll.top = y0 + 40;
    r.scroll.width = 260;
    r.scroll.height = r.list.height - 60;

    // The right column: move text, FEN box and chart, from the upper label
    // down to the button row.
    const int right_left = x0 + PW + kColumnGap;
    const int right_width = W - right_left - kColumnGap;
    r.chart = in.chart;
    r.chart.height = kChartHeight;
    r.chart.left = right_left;
    r.chart.top = by - r.chart.height;
    r.chart.width = right_width;

    r.move_text = in.move_text;
    r.move_text.left = right_left;
    r.move_text.top = r.label_top.top + 100;
    if (right_width >= 500) r.move_text.width = right_width;
    r.move_text.height = r.chart.top - r.move_text.top;

    // The progress bar stands in the button row, right of the buttons.
    r.progress = in.progress;
    r.progress.left = x0 + 6 * bw + 100;
    r.progress.top = by;
    r.progress.width = std::max(0, W - r.progress.left - kColumnGap);
    r.progress.height = bh;

    // The comment box and the engine output cover the lower end of the
    // right column while they are shown.
    r.comment_box = in.comment_box;
    r.comment_box.height = 1000;
    r.comment_box.left = right_left;
    r.comment_box.top = by - r.comment_box.height;
    r.comment_box.width = right_width;
    r.accept_button = in.accept_button;
    r.accept_button.left = r.comment_box.left + r.comment_box.width - in.accept_button.width;
    r.accept_button.top = r.comment_box.top + r.comment_box.height - in.accept_button.height;

    r.engine_output = in.engine_output;
    r.engine_output.height = 2700;
    r.engine_output.left = right_left;
    r.engine_output.top = by - r.engine_output.height;
    r.engine_output.width = W - r.engine_output.left - x0;
    const int label_gaps[6] = {0, 1200, 1100, 600, 900, 900};
    const int first_gap = std::max(label_gaps[1], in.engine_label_text_width);
    int left = r.engine_output.left;
    for (int i = 0; i < 6; ++i) {
        left += label_gaps[i] * first_gap / label_gaps[1];
        r.engine_label[i] = in.engine_label[i];
        r.engine_label[i].left = left;
        r.engine_label[i].top = r.engine_output.top - in.engine_label[0].height;
        r.engine_label[i].height = in.engine_label[0].height;
    }
    // Each label reaches the next one, the last one the panel's right end, so
    // that a long score or node count is not cut short.
    for (int i = 0; i < 6; ++i) {
        const int right = i < 5 ? r.engine_label[i + 1].left : r.engine_output.left + r.engine_output.width;
        r.engine_label[i].width = std::max(0, right - r.engine_label[i].left);
    }

    r.notation_height = r.move_text.height;
    r.notation_height_analysis = r.move_text.height - r.engine_output.height + 700;
    const int T = in.status_panel_widths_1_to_9;
    r.message_panel_width = T < in.outer_width - 200 ? in.outer_width - T : 200;
    return r;
}

ClientSize minimum_client_size(const LayoutInputs& in) {
    const int x0 = in.toolbar_left ? in.coolbar_width : 0;
    const int y0 = in.toolbar_left ? 0 : in.coolbar_height;
    ClientSize size;
    // Width: the board column (or the button row, when its buttons are wider)
    // with the least move text, the button row with the least progress bar,
    // and the status panels with the least message panel.
    const int buttons = 6 * navButtonWidth(in);
    size.width = std::max({x0 + std::max(in.board_width, buttons) + kColumnGap +
                               kMinimumMoveTextWidth + kColumnGap,
                           x0 + buttons + 100 + 500 + kColumnGap,
                           in.status_panel_widths_1_to_9 + 200, in.status_min_width});
    // Height: the list's least rows above the board and its labels; beside
    // the board the least move text and the chart.
    const int list = listChromeHeight(in) + kMinimumListRows * listRowHeight(in);
    const int board_column_height = in.label_top.height + in.board_height + in.label_bottom.height;
    const int right_column_height =
        in.label_top.height + 100 + kMinimumMoveTextHeight + kChartHeight;
    const int status = std::max(kStatusBarHeight, in.status_height);
    size.height = y0 + list + std::max(board_column_height, right_column_height) +
                  navButtonHeight(in) + status;
    // The cool bar stands whole in the client: it needs the length of its
    // longest band (its height at the left, its width at the top).
    if (in.toolbar_left) {
        size.height = std::max(size.height, in.coolbar_min_length + status);
    } else {
        size.width = std::max(size.width, in.coolbar_min_length);
    }
    return size;
}

}  // namespace korvane::mainwindow
