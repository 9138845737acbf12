// The game record and the starting of new games and positions.
#include "engine/tools/game_record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/output.h"
#include "engine/search/root_search.h"
#include "engine/search/tt.h"

namespace vlek {

GameRecord game_record;

namespace {

// All per-move times back to "not measured".
void clear_ply_times() {
    for (double& t : driver.ply_time) t = -1.0;
}

// Today's date in the PGN form "2026.12.14".
std::string today_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%4d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

// Clears the per-game learning marks and the opponent information.
void clear_game_marks() {
    game_record.book_learn_state = 0;
    game_record.book_hole_written = 0;
    game_record.game_logged = 0;
}

// Makes and records a move; `same` keeps the stored score and flags of a
// move that the record already held here.
void record_move(int side, move_word move, int score, int flags, bool same, int annotation) {
    do_move(side, move);
    game_record.record_ply = board.game_ply;
    undo_record& entry = undo_top();
    const int ply = board.game_ply;
    if ((flags & record_flag_from_search) != 0)
        entry.score = score;
    else if (!same)
        entry.score = no_score;
    if (!(same && (flags & record_flag_from_search) == 0))
        game_record.record_flags[ply] =
            (flags & ~record_annotation_mask) | ((annotation + 3) << record_annotation_shift) |
            (side == 0 ? record_flag_white_moved : record_flag_black_moved);
    char text[move_text_size];
    move_to_san(move, text);
    const std::size_t length = std::min(std::strlen(text), sizeof entry.san - 1);
    std::memcpy(entry.san, text, length);
    entry.san[length] = '\0';
    entry.game_move = 1;
    if (entry.score != no_score) game_record.last_score[side] = entry.score;
}

// Whether the record slot that the next move of the game occupies already
// holds this move as a recorded game move.
bool next_slot_holds(move_word move) {
    const undo_record& next = board.undo_stack[board.game_ply + 1];
    return next.game_move != 0 && next.move == move;
}

// Starts the undo stack afresh at the current position with `side` to move
// and makes that position the record's set-up position (its FEN and move
// number): no earlier move can be taken back or logged afterwards.
void restart_record_here(int side) {
    char fen[fen_buffer_size];
    board_to_fen_full(side, fen);
    const int full_move = ((side ^ 1) + board.game_ply + 2) / 2 + move_number_offset;
    reset_undo_stack(side);
    move_number_offset = full_move - 1;
    start_fen = fen;
    game_record.start_position_game = 0;
}

}  // namespace

bool make_room_for_move(int side) {
    if (board.game_ply < max_recorded_plies) return false;
    print(kLevelNormal,
          "The game record is full (%d half-moves): it restarts from the current position\n",
          max_recorded_plies);
    restart_record_here(side);
    ::reset_game_record(side, 0);
    clear_ply_times();
    return true;
}

void play_and_record_move(int side, move_word move, int score, int flags, int annotation) {
    make_room_for_move(side);
    const bool same = fritz_mode != 0 && next_slot_holds(move);
    record_move(side, move, score, flags, same, annotation);
}

int play_and_record_uci_move(int side, move_word move, int score, int flags, int check) {
    make_room_for_move(side);
    bool same = false;
    if (check != 0 && next_slot_holds(move)) {
        const undo_record& next = board.undo_stack[board.game_ply + 1];
        same = next.key_lo == key_lo() && next.key_hi == key_hi();
    }
    record_move(side, move, score, flags, same, 0);
    return same ? 1 : 0;
}

void new_game(int full) {
    set_initial_position();
    game_record.ply_at_new_game = game_record.record_ply;
    side_to_move = 0;
    driver.engine_side = 1;
    driver.auto_mode = 0;
    driver.force_mode = 0;
    if (fritz_mode == 0) {
        if (full != 0) {
            game_record.last_book_move = "no move";
            driver.opponent_is_computer = 0;
            if (driver.autokibitz != 0) driver.whisper_word = "whisper";
        }
        game_record.last_book_ply = 0;
        if (driver.uci_mode == 0) {
            driver.first_search_ply = 0;
            driver.out_of_book_count = 0;
        }
        game_record.last_score[0] = no_score;
        game_record.last_score[1] = no_score;
        clear_ply_times();
        driver.engine_color = 1;
        clear_game_marks();
    }
    ::reset_game_record(0, full);
    game_record.start_position_game = 1;
    move_number_offset = 0;
    driver.current_eco.clear();
    driver.announced_eco.clear();
    driver.found_eco.clear();
    game_record.eco_code.clear();
    game_record.opening_text.clear();
    game_record.variation_text.clear();
    start_fen.clear();
    if (full != 0) {
        driver.result_text.assign(1, '*');
        game_record.game_date = today_text();
        if (output_state.auto_log != 0 && fritz_mode == 0) open_next_auto_log();
        output_state.game_has_move = 0;
    }
}

void reset_game() {
    log_game_end();
    clear_hash_table();
    game_record.last_score[0] = no_score;
    game_record.last_score[1] = no_score;
    game_record.last_book_move = "no move";
    driver.out_of_book_count = 0;
    game_record.last_book_ply = 0;
    driver.first_search_ply = 0;
    driver.opponent_is_computer = 0;
    if (driver.autokibitz != 0) driver.whisper_word = "whisper";
    clear_game_marks();
    if (output_state.auto_log != 0) open_next_auto_log();
    clear_ply_times();
    output_state.game_has_move = 0;
    for (int i = 1; i <= max_recorded_plies; ++i) {
        board.undo_stack[i].move = 0;
        board.undo_stack[i].game_move = 0;
    }
    // The board stays, and the record starts again from it: the moves before
    // the reset are gone from the record, so none of them can be taken back.
    if (board.game_ply > 0) restart_record_here(side_to_move);
    game_record.record_ply = 0;
    driver.engine_color = 1;
}

int cmd_reset(const char*) {
    reset_game();
    return 0;
}

// Stores a text setting of at most record_text_max characters (longer texts are cut).
static void set_record_text(std::string& target, const char* arg) {
    target = arg;
    if (target.size() > record_text_max) target.resize(record_text_max);
}

int cmd_comment(const char* arg) {
    set_record_text(game_record.pgn_comment_text, arg);
    return 0;
}

int cmd_event(const char* arg) {
    set_record_text(game_record.event_text, arg);
    return 0;
}

int cmd_min_learn_tc(const char* arg) {
    const long value = std::strtol(arg, nullptr, 10);
    game_record.min_learn_tc = static_cast<double>(value);
    print(kLevelNormal, "min_learn_tc = %ld\n", value);
    return 0;
}

}  // namespace vlek

void reset_game_record(int side, int clear_hash) {
    using namespace vlek;
    if (fritz_mode == 0 && clear_hash != 0) clear_hash_table();
    reset_undo_stack(side);
    game_record.record_ply = 0;
    driver.resigned = 0;
    clear_history();
    clocks_reset();
    hint_move = 0;
    game_record.start_position_game = 0;
}
