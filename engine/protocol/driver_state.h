// Process-wide state of the game driver, read by the search, the protocol
// layers and the game record.
#pragma once

#include <string>

#include "engine/board/driver_links.h"

// The board and notation code read these driver globals by their plain names
// (declared in engine/board/driver_links.h, defined by the driver):
//   side_to_move, engine_state, gui_type, fritz_mode, space_in_PV, move_number_in_PV.

namespace vlek {

// Engine states.
constexpr int engine_normal = 0;
constexpr int engine_pondering = 1;
constexpr int engine_analysing = 2;

// Longest recorded game in half-moves; ply_time and ply_depth get one entry
// more so that index max_recorded_plies exists.
constexpr int max_recorded_plies = 960;

// Score value that marks a move without a score.
constexpr int no_score = 30001;

// Driver state and the settings the driver reads.
struct DriverState {
    int engine_side = 1;  // the side the engine plays
    int force_mode = 0;   // 1: the engine plays neither side, clocks stopped
    int auto_mode = 0;    // 1: the engine plays both sides
    int do_ponder = 0;    // 1: the engine may think on the opponent's time

    // Protocol switches; xboard_mode holds the xboard protocol version.
    int uci_mode = 0;
    int xboard_mode = 0;
    int ics_mode = 0;
    int ignore_time = 0;

    int engine_color = 1;           // the side for which the engine last searched in this game
    int first_search_ply = 0;       // game_ply + 1 at the first search (+2 for a ponder search)
    int resigned = 0;               // 1 once the engine has resigned in this game
    std::string result_text = "*";  // result of the game, up to 99 characters
    std::string current_eco;        // opening texts, up to 255 characters each
    std::string announced_eco;
    std::string found_eco;
    int show_eco = 1;  // 1 print opening names, 2 also announce them

    // Seconds and search depth of the move of half-move ply (1-based); -1.0 = not measured.
    double ply_time[max_recorded_plies + 1] = {};
    int ply_depth[max_recorded_plies + 1] = {};

    int out_of_book_count = 0;  // own moves since the last book move (root search)
    int game_over = 0;          // the game has ended (mate, draw, resignation)
    int ponder_command = 0;     // a ponder command has just been given

    // Settings of the console commands read by the driver.
    int resign = 1;     // resigning allowed
    int rscore = -800;  // resign threshold, centipawns
    int rmoves = 4;     // own moves in a row below rscore
    int use_book = 1;
    int book_learn = 0;
    int book_holes = 0;
    int reversed_display = 0;  // board diagram from Black's side
    int autokibitz = 0;
    int opponent_is_computer = 0;
    std::string say_word = "say";
    std::string whisper_word = "whisper";
    std::string version_text = "0.99.56";
    int max_search_ply = 0;  // deepest ply of the last search (tu)

    // xboard and ICS settings.
    std::string ics_host = "-";                 // up to 255 characters
    std::string announce_mate_word = "whisper";  // up to 99 characters
    int announce_mate_flag = 0;                  // announce found mates under ICS
    int op_info = 0;                             // pondering prints the internal clock first
    int bell = 0;                                // ring after engine moves outside xboard

    // Book learning margins (centipawns) of the engine's moves after its book.
    int margin_book_learn_white = -50;
    int margin_book_learn_black = -70;
};

// Longest texts of the ICS words, the opponent's name, the ratings and the result.
constexpr std::size_t ics_text_max = 99;
// Longest host and version texts.
constexpr std::size_t host_text_max = 255;

extern DriverState driver;

}  // namespace vlek
