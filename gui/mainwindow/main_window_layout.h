// The placement of the main window's controls for a window size, board size
// and toolbar position, in twips, and the three layout values that other
// parts read (rows of a game-list page and the two move-text heights).
// Pure arithmetic: the window converts the rectangles to pixels.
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
    int board_width = 0;   // PW
    int board_height = 0;  // PH
    int list_font_points = 9;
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
    TwipsRect progress;                  // ProgressBar1
    int status_panel_widths_1_to_9 = 0;  // sum of the widths of panels 1 to 9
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

}  // namespace korvane::mainwindow
