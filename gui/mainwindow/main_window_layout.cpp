#include "main_window_layout.h"

namespace korvane::mainwindow {

LayoutResult arrange_layout(const LayoutInputs& in) {
    LayoutResult r;
    const int W = in.inner_width;
    const int H = in.inner_height;
    const int x0 = in.toolbar_left ? in.coolbar_width : 0;
    const int y0 = in.toolbar_left ? 0 : in.coolbar_height;
    const int S = 300;
    r.status_height = S;
    const int PW = in.board_width;
    const int PH = in.board_height;
    const int bw = PW / 6;
    const int by = H - S - 240;
    const int py = H - S - PH - 470;

    r.chart = in.chart;
    r.chart.height = 1700;
    for (int k = 0; k < 6; ++k) r.nav_button[k] = {x0 + k * bw, by, bw, 250};
    r.progress = in.progress;
    r.progress.left = x0 + 6 * bw + 100;
    r.progress.top = by;
    r.progress.width = W - PW > 600 ? W - PW - 100 : 500;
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
    r.label_bottom.top = H - S - 470;
    r.label_top = in.label_top;
    r.label_top.left = x0 + 100;
    r.label_top.top = py - in.label_top.height;

    // The game list fills the room above the upper label, snapped to whole rows.
    r.list = in.list;
    r.list.left = x0;
    r.list.top = y0;
    r.list.width = W - x0 - 380;
    const int first_height = r.label_top.top - y0;
    if (first_height > 0) r.list.height = first_height;
    const int row = 28 * in.list_font_points;
    if (row > 0) {
        const int rows = (r.list.height - 150) / row - 1;
        // Int() of a negative quotient rounds down, not toward zero.
        const int floored =
            (r.list.height - 150) < 0 && (r.list.height - 150) % row != 0 ? rows - 1 : rows;
        r.list_page_rows = floored < 0 ? 0 : floored;
        r.list.height = (r.list_page_rows + 1) * row + 150;
    }
    r.scroll = in.scroll;
    r.scroll.left = W - in.scroll.width - 80;
    r.scroll.top = y0 + 40;
    r.scroll.width = 260;
    r.scroll.height = r.list.height - 60;

    r.chart.left = x0 + PW - 100;
    r.chart.top = H - S - r.chart.height + 320;
    r.chart.width = W - r.chart.left;

    r.move_text = in.move_text;
    r.move_text.left = x0 + PW + 120;
    r.move_text.top = r.label_top.top + 100;
    if (W - r.move_text.left - 120 >= 500) r.move_text.width = W - r.move_text.left - 120;
    r.move_text.height = by - r.move_text.top - r.chart.height + 820;

    r.comment_box = in.comment_box;
    r.comment_box.height = 1000;
    r.comment_box.left = x0 + PW + 120;
    r.comment_box.top = H - S - r.comment_box.height;
    r.comment_box.width = W - r.move_text.left - 120;
    r.accept_button = in.accept_button;
    r.accept_button.left = r.comment_box.left + r.comment_box.width - in.accept_button.width;
    r.accept_button.top = r.comment_box.top + r.comment_box.height - in.accept_button.height;

    r.engine_output = in.engine_output;
    r.engine_output.height = 2700;
    r.engine_output.left = x0 + PW + 120;
    r.engine_output.top = H - S - r.engine_output.height;
    r.engine_output.width = W - r.engine_output.left - x0;
    const int label_gaps[6] = {0, 1200, 1100, 600, 900, 900};
    int left = r.engine_output.left;
    for (int i = 0; i < 6; ++i) {
        left += label_gaps[i];
        r.engine_label[i] = in.engine_label[i];
        r.engine_label[i].left = left;
        r.engine_label[i].top = r.engine_output.top - in.engine_label[0].height;
    }

    r.notation_height = r.move_text.height;
    r.notation_height_analysis = r.move_text.height - r.engine_output.height + 700;
    const int T = in.status_panel_widths_1_to_9;
    r.message_panel_width = T < in.outer_width - 200 ? in.outer_width - T : 200;
    return r;
}

}  // namespace korvane::mainwindow
