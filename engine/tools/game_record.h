// The game record: the moves of the game being played with their texts,
// scores, flags, times and depths, and the starting of new games and
// positions. The per-move fields live in the board's undo records.
#pragma once

#include <string>

#include "engine/board/board_types.h"
#include "engine/protocol/driver_state.h"

// Starts the game record at the current position with `side` to move
// (clearing the hash table when `clear_hash` and not in fritz mode).
// Declared for the board code in engine/board/driver_links.h.
void reset_game_record(int side, int clear_hash);

namespace vlek {

// record_flags bits besides the search-result flags.
constexpr int record_flag_from_search = 1024;
// A book move chosen among several (the root search's 0x801 minus its 0x01).
constexpr int record_flag_book_choice = 2048;
constexpr int record_flag_white_moved = 4096;
// Bits 14-16: the move's annotation + 3 (3 = none, 0 = "??").
constexpr int record_annotation_shift = 14;
constexpr int record_annotation_mask = 7 << record_annotation_shift;
constexpr int record_flag_black_moved = 8192;

// Game-level state of the record.
struct GameRecord {
    int record_ply = 0;  // half-moves recorded
    int last_score[2] = {no_score, no_score};
    int start_position_game = 0;  // 1 when the game began from the initial position
    std::string game_date = "????.??.??";
    int game_counter = 1;  // +1 per logged game of more than one half-move
    int last_book_ply = 0;
    std::string last_book_move = "no move";
    std::string opponent_name = "?";
    std::string ratings_text = "-";
    std::string event_text;        // up to 255 characters
    std::string pgn_comment_text;  // up to 255 characters
    std::string eco_code;
    std::string opening_text;
    std::string variation_text;
    double min_learn_tc = 300.0;
    int book_learn_state = 0;  // bit 1: checked for bklearn.pgn, bit 2: for bklearn2.pgn
    int book_hole_written = 0;
    int game_logged = 0;
    int ply_at_new_game = 0;  // record_ply remembered at the last new_game (fritz mode)
    // Search-result flags per half-move, or-ed with the mover's bit.
    int record_flags[max_recorded_plies + 1] = {};
};

extern GameRecord game_record;

// Longest texts of the event and comment commands.
constexpr std::size_t record_text_max = 255;

// Sets up the initial position and a new game record; `full` for a new game
// (not only a new position): date, result and the automatic log.
void new_game(int full);

// The reset command: logs the finished game and clears the record's moves,
// scores and learning state; the board stays and becomes the record's
// set-up position, so nothing before it can be taken back.
void reset_game();

// Restarts the game record from the current position when one more move
// would take it past max_recorded_plies half-moves; true when it did.
bool make_room_for_move(int side);

// Makes `move` for `side` and records it with its score and search flags;
// `annotation` (-3..3) goes into bits 14-16 of its record flags as value + 3.
void play_and_record_move(int side, move_word move, int score, int flags, int annotation = 0);

// As play_and_record_move; with `check`, tells whether the record already
// held this move here from the same position ("same", kept as recorded).
int play_and_record_uci_move(int side, move_word move, int score, int flags, int check);

// Commands of the record's texts.
int cmd_reset(const char* arg);
int cmd_comment(const char* arg);
int cmd_event(const char* arg);
int cmd_min_learn_tc(const char* arg);

}  // namespace vlek
