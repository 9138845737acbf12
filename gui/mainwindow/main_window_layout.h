// The placement of the main window's controls for a window size, board size
// and toolbar position, in twips, and the three layout values that other
// parts read (rows of a game-list page and the two move-text heights).
// Pure arithmetic: the window converts the rectangles to pixels.
//
// The window is divided without overlaps: the status bar at the bottom;
// above it the row of navigation buttons with the progress bar to their
// right; above that the board between its two player labels at the left,
// and the move text and the evaluation chart at the right; the
// game list across the top takes the rest of the height. The list, the move
// text, the chart and the progress bar take the extra width. The comment
// box and the engine output, when shown, cover the lower end of the right
// column. `minimum_client_size` gives the least window at which nothing
// overlaps or is cut.
#pragma once

namespace korvane::mainwindow {

// A control's place in twips; a field that the layout leaves alone keeps
// the value it had in the inputs.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipsRect&) const = default;
};

// What the layout reads: the window, the cool bar, the board picture and
// the current sizes of the controls whose sizes it keeps.
struct LayoutInputs {
    int inner_width = 0;   // W: client width
    int inner_height = 0;  // H: client height (the status bar lies inside it)
    int outer_width = 0;   // WO
    bool toolbar_left = false;
    int coolbar_width = 0;
    int coolbar_height = 0;
    // Length of the cool bar's longest band along the bar (across the
    // window at the top, down it at the left): the least room the bar needs.
    int coolbar_min_length = 0;
    int board_width = 0;   // PW
    int board_height = 0;  // PH
    int list_font_points = 9;
    // Height of one list row, and of what the list takes besides its rows
    // (header, frame, horizontal scroll bar); 0 takes 28 twips a point and
    // one row plus 150.
    int list_row_height = 0;
    int list_chrome_height = 0;
    // Least height and least width of a navigation button (what their
    // texts need).
    int nav_button_height = 250;
    int nav_button_min_width = 0;
    TwipsRect engine_picture_black;      // Command5 (sizes read)
    TwipsRect engine_picture_white;      // Command6
    TwipsRect clock_black;               // Command3
    TwipsRect clock_white;               // Command4
    TwipsRect label_top;                 // Label1
    TwipsRect label_bottom;              // Label2
    TwipsRect list;                      // ListView1
    TwipsRect scroll;                    // VScroll1
    TwipsRect chart;                     // MSChart1
    TwipsRect move_text;                 // Text1
    TwipsRect comment_box;               // Text4
    TwipsRect accept_button;             // cmdAccept
    TwipsRect engine_output;             // txtOutput
    TwipsRect engine_label[6];           // Label6 .. Label11
    // Width of the longest score the first analysis label shows, with a
    // blank after it; when the label font needs more than the first label's
    // step, every step between the labels grows in the same proportion.
    int engine_label_text_width = 0;
    TwipsRect progress;                  // ProgressBar1
    int status_panel_widths_1_to_9 = 0;  // sum of the widths of panels 1 to 9
    // Height of the status bar (what its font needs, at least 300), and the
    // least width that shows its panels whole (0: panels 1 to 9 and 200).
    int status_height = 300;
    int status_min_width = 0;
};

struct LayoutResult {
    int status_height = 300;
    TwipsRect nav_button[6];  // cmdMain, cmdVar, cmdStart, cmdIndietro, cmdAvanti, cmdEnd
    TwipsRect progress;
    TwipsRect board;
    TwipsRect engine_picture_black;
    TwipsRect engine_picture_white;
    TwipsRect clock_black;
    TwipsRect clock_white;
    TwipsRect label_bottom;
    TwipsRect label_top;
    TwipsRect list;
    TwipsRect scroll;
    TwipsRect chart;
    TwipsRect move_text;
    TwipsRect comment_box;
    TwipsRect accept_button;
    TwipsRect engine_output;
    TwipsRect engine_label[6];
    int list_page_rows = 0;
    int notation_height = 0;
    int notation_height_analysis = 0;
    int message_panel_width = 200;  // panel 10
};

// Places every control, in the order in which each may read the one placed
// before it.
LayoutResult arrange_layout(const LayoutInputs& in);

// Rows of the game list that stand whole on the page, and the list's least
// height: the chrome and at least this many rows.
inline constexpr int kMinimumListRows = 3;
// Least size of the move text beside the board.
inline constexpr int kMinimumMoveTextWidth = 3000;
inline constexpr int kMinimumMoveTextHeight = 700;
// Height of the evaluation chart, and the least height of the status bar.
inline constexpr int kChartHeight = 1700;
inline constexpr int kStatusBarHeight = 300;
// The FEN box with the toolbars on top: one row, at least this wide.
inline constexpr int kFenBoxWidth = 6000;
inline constexpr int kFenBoxHeight = 300;

// The least client width and height (status bar included, menus and
// toolbars outside the client not) at which every control of the layout
// has its place, none overlapping another: for the board, labels, buttons,
// list, move text and chart of `in` and the status panels' widths.
struct ClientSize {
    int width = 0;
    int height = 0;
    bool operator==(const ClientSize&) const = default;
};
ClientSize minimum_client_size(const LayoutInputs& in);

}  // namespace korvane::mainwindow
