#pragma once

// Builds a current game for tests the way a player does: a new game on a
// headless window, then moves given as coordinates entered one by one.

#include "chess/board.h"
#include "chess/enter_move.h"
#include "chess/game_state.h"
#include "chess/movegen.h"
#include "chess/notation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace korvane::gamefiles {

// Starts an empty game from the initial position, with its game line in the move text.
inline void start_new_game(chess::GameState& g, chess::HeadlessWindow& window, int number = 1)
{
    g.window = &window;
    g.header.hdr_result = "*";
    g.current_game = number;
    g.setup_flag = false;
    g.ply_count = 0;
    g.move_bytes.fill(0);
    g.annotation_code.fill({});
    g.comment_text.fill({});
    g.ply_text_pos.fill(0);
    g.ply_text_len.fill(0);
    g.board_level = 0;
    window.clear_move_text();
    chess::setup_start_position(g);
    ASSERT_FALSE(chess::save_position(g, -1).has_value());
    g.current_ply = -1;
    window.rtf_append(std::string(1, chess::game_mark_char) + "game\r\n", true, chess::game_line_colour);
}

// One entered move: its long algebraic text and the short text that move entry showed.
struct EnteredMove {
    std::string long_text;
    std::string shown;
};

// Enters a coordinate move ("e2e4", "e7e8q") at the point the board shows.
inline void enter_coordinate_move(chess::GameState& g, const std::string& uci, std::vector<EnteredMove>& entered)
{
    const std::optional<chess::CoordMove> c = chess::parse_coord_move(uci);
    ASSERT_TRUE(c.has_value()) << uci;
    const std::string promo =
        uci.size() > 4 ? std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(uci[4])))) : "";
    const std::string lan = chess::coordinate_move_to_san(g, c->from_rank, c->from_file, c->to_rank, c->to_file, promo);
    chess::generate_moves(g, 128, g.level().white_to_move);
    const int index = g.move_list.find(lan);
    ASSERT_NE(index, 0) << uci << " as " << lan;
    std::string move = lan;
    const chess::ChessStatus status = chess::enter_move(g, move, index);
    ASSERT_FALSE(status.has_value()) << uci << ": " << status->message;
    entered.push_back({lan, move});
}

inline std::vector<EnteredMove> enter_coordinate_moves(chess::GameState& g, const std::vector<std::string>& moves)
{
    std::vector<EnteredMove> entered;
    for (const std::string& uci : moves) {
        enter_coordinate_move(g, uci, entered);
        if (::testing::Test::HasFatalFailure()) {
            break;
        }
    }
    return entered;
}

}  // namespace korvane::gamefiles
