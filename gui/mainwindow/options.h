// The options of Korvane: the globals that the settings file keeps from one
// run to the next, plus the two options that last only for one run.
#pragma once

#include <cstdint>
#include <string>

namespace korvane::mainwindow {

// Texts are Windows-1252 byte strings (paths as the file system gives them);
// an empty text is an unset one. Whole numbers and colours are 32-bit
// (a colour is red + 256 * green + 65536 * blue), decimals 32-bit floats.
// Field order and meaning follow the settings file, whose statement number
// each field names.
struct Options {
    std::string human_player_name;          // 1  name of the human side in played games
    std::string main_dir;                   // 2  "Main directory" of the options
    std::string open_dir;                   // 3  default input folder
    std::string save_dir;                   // 4  default output folder
    std::int32_t list_font_size = 0;        // 5  font size of the game list
    std::int32_t text_font_size = 0;        // 6  font size of the move text
    std::int32_t analysis_font_size = 0;    // 7  font size of the engine output
    std::int32_t enter_font_size = 0;       // 8  font size of the comment box
    bool stop_on_errors = false;            // 9  stop reading a game at an undecodable move
    bool comments_new_line = false;         // 10 each comment starts on a new line
    bool comment_alt_codepage = false;      // 11 the alternate comment code table is in force
    std::int32_t initial_moves_to = 0;      // 12 last move of the initial-moves column
    std::int32_t initial_moves_from = 0;    // 13 first move of that column
    std::int32_t ending_from_ply = 0;       // 14 ply from which ending classes are computed
                                            // 15 reserved pair
    std::string default_book;               // 16 opening book loaded at start-up
    std::string book_name;                  // 17 opening book in use when the file was written
    std::int32_t book_depth = 0;            // 18 plies used for books and classification
    std::int32_t book_games_in_line = 0;    // 19 "Games in the line" of the opening table
    std::int32_t book_branches = 0;         // 20 "Branches" of the opening table
    float book_single_odds = 0;             // 21 probability of playing an only book move
    bool use_book = false;                  // 22 engine play and analysis probe the book first
                                            // 23 reserved pair
    std::string default_engine;             // 24 engine started by default
    std::int32_t movetime_seconds = 0;      // 25 analysis time per move in seconds
    std::int32_t analysis_depth = 0;        // 26 analysis depth in plies
    bool insert_evaluations = false;        // 27 evaluations go into the game text as comments
    float resign_material = 0;              // 28 material threshold for resigning, in pawns
    std::int32_t resign_time = 0;           // 29 time threshold for resigning, in seconds
    bool never_resign_ending = false;       // 30 never resign in an ending
    float analysis_threshold = 0;           // 31 score change that main-line analysis comments on
                                            // 32 reserved pair
    std::int32_t doubles_start_game = 0;    // 33 doubles search starts at this game
    std::int32_t doubles_window = 0;        // 34 games searched before and after (0 = all earlier)
    bool doubles_ignore_year = false;       // 35 doubles ignore the year
                                            // 36 reserved pair
    bool search_both_colours = false;       // 37 header search matches either colour
    std::int32_t position_search_mode = 0;  // 38 which ECO range the position searches scan (1..4)
    std::string ics_log_file;               // 39 log file of the Internet Chess Server client
    std::int32_t main_line_color = 0;       // 40 main line of the move text
    std::int32_t variant1_color = 0;        // 41 variations of level 1
    std::int32_t variant2_color = 0;        // 42 level 2
    std::int32_t variant3_color = 0;        // 43 level 3
    std::int32_t variant4_color = 0;        // 44 level 4
    std::int32_t variant5_color = 0;        // 45 level 5
    std::int32_t variant6_color = 0;        // 46 level 6 and deeper
    std::int32_t comment_color = 0;         // 47 comments
    std::int32_t mark_color = 0;            // 48 marked games in the game list
    bool main_line_bold = false;            // 49 main line in bold
    bool doubles_mark_both = false;         // 50 doubles marking marks both games of a pair

    // Edited in the options dialog but not kept in the file.
    bool spelling_tolerant = false;  // false at every start
    std::string export_file;         // set at start-up

    bool operator==(const Options&) const = default;
};

}  // namespace korvane::mainwindow
