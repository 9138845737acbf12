// The state of one game: the board with its 41 levels and per-level state,
// the move list of the current level, and the game's move-byte stream with
// its per-ply arrays, snapshots and header. The game on screen is one
// instance; replays that must not touch it (game-list columns, book
// building, searches) use instances of their own.
#pragma once

#include "chess/chess_types.h"
#include "chess/game_options.h"
#include "chess/move_list.h"
#include "chess/ply_array.h"
#include "chess/position.h"
#include "chess/position_key.h"
#include "chess/window_services.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvane::chess {

// Header fields of a game as the game record holds them, as display texts.
struct GameHeader {
    std::string hdr_source;
    std::string hdr_white;
    std::string hdr_white_elo;   // "1600" means unrated
    std::string hdr_black;
    std::string hdr_black_elo;
    std::string hdr_year;        // "??" for an unknown year
    std::string hdr_result;      // "1-0", "0-1", "1/2", or an evaluation sign
    std::string hdr_eval;
    std::string hdr_eco;         // "A00".."E99" or ""
    std::string hdr_eco_sub;     // "\" and two digits, or ""
    std::string hdr_round;
    std::string hdr_annotator;
    std::string hdr_site;
    std::string hdr_date;
    int hdr_byte12 = 0;          // number of full moves of the main line (one byte in the record)
};

// Number of bytes of a stored set-up position (indices 0..32; byte 32 is the
// move-number byte).
inline constexpr int setup_bytes_size = 33;

// One game with its board store. The object is large (the snapshots alone
// hold 2049 positions): keep it on the heap or in static storage.
struct GameState {
    // --- board store --------------------------------------------------
    std::array<Position, level_count> board{};  // levels 0..40
    int board_level = 0;                        // level in use, 0..40
    MoveList move_list;                         // list of the last generate_moves call

    // --- current game ---------------------------------------------------
    std::array<std::uint8_t, stream_size> move_bytes{};  // the stream, 0..2047
    int ply_count = 0;        // bytes in the stream, markers included
    int current_ply = -1;     // stream position on the board, -1 = start position
    int current_game = 0;     // number of the game in the open database
    std::string pending_move; // long algebraic text of the move in hand
    int variation_depth = 0;  // nesting depth of the variation a replay is walking
    bool setup_flag = false;  // the game starts from a set-up position
    std::array<std::uint8_t, setup_bytes_size> setup_bytes{};
    // The half-move clock of the set-up position as its FEN gave it (game
    // files do not store it: a set-up game read from a file starts at 0).
    int setup_halfmove_clock = 0;
    GameHeader header;

    // Per-ply arrays, indexed by stream position -1..2047.
    PlyArray<std::string> move_text;        // long algebraic text of the move at i
    PlyArray<std::string> comment_text;     // display text of the move's comment record
    PlyArray<std::string> annotation_code;  // raw comment record of the move at i
    PlyArray<int> variation_level;          // variation depth of the move at i, 0 on the main line
    PlyArray<int> ply_text_pos;             // 1-based position of the move's text in the move text
    PlyArray<int> ply_text_len;             // length of that text
    // Snapshot after the move at i (-1: the start position). The stored side
    // to move is the side to move after the move (see save_position).
    PlyArray<Position> ply_history;

    // --- other state of the game model ------------------------------------
    bool position_changed = false;  // set by make_move and restore_position
    std::string current_fen;        // FEN of the board last drawn (make_fen, read_fen)
    std::string drag_piece_letter;  // piece letter of the last coordinate_move_to_san call
    CbkEntry current_cbk_entry;     // book entry of the position in hand (key fields)

    // show_game of a set-up position waits for a click on the board before it
    // finishes; the chart it gathered waits with it.
    bool skip_board_click = false;
    EvalChart waiting_chart;

    // Options and menu checks that the replays read (owned by the main window).
    GameOptions options;
    // State of an engine game that move entry reads and writes.
    EngineGameState engine;

    // Window that shows what this game writes; an off-screen game has none.
    WindowServices* window = nullptr;

    // The current level.
    Position& level() { return board[static_cast<std::size_t>(board_level)]; }
    const Position& level() const { return board[static_cast<std::size_t>(board_level)]; }
    // The window services of this game (a null window when none is set).
    WindowServices& services() const { return window != nullptr ? *window : null_window(); }
};

}  // namespace korvane::chess
