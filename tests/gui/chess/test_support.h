// Helpers shared by the chess core tests.
#pragma once

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game_state.h"
#include "chess/movegen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane::chess::test {

// A fresh game state on the heap (it is large), set up from a FEN text.
inline std::unique_ptr<GameState> game_from_fen(const std::string& fen)
{
    auto g = std::make_unique<GameState>();
    const ChessStatus err = read_fen(*g, fen);
    EXPECT_FALSE(err.has_value()) << (err ? err->message : "");
    return g;
}

// A fresh game state in the initial position.
inline std::unique_ptr<GameState> start_game()
{
    auto g = std::make_unique<GameState>();
    setup_start_position(*g);
    return g;
}

// An empty level with its border: pieces are placed by the test.
inline std::unique_ptr<GameState> empty_game()
{
    auto g = std::make_unique<GameState>();
    clear_with_border(g->board[0]);
    return g;
}

// Makes g a game set up from a FEN position: the set-up bytes hold its
// squares and its move number (the sixth field, 1 without one), as "Set FEN
// position" stores them, and level 0 its side and rights.
inline void set_up(GameState& g, const char* fen)
{
    auto f = game_from_fen(fen);
    const Position& p = f->board[0];
    for (int rank = 0; rank < 8; ++rank) {
        for (int pair = 0; pair < 4; ++pair) {
            const int hi = p.at(3 + rank, 3 + 2 * pair) & 15;
            const int lo = p.at(3 + rank, 4 + 2 * pair) & 15;
            g.setup_bytes[static_cast<std::size_t>(rank * 4 + pair)] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
    }
    g.setup_bytes[32] = static_cast<std::uint8_t>(2 * (fen_move_number(fen) - 1));
    g.setup_flag = true;
    g.board[0] = p;
}

// Board indices of a square text such as "e4".
inline int rank_of(const char* sq) { return sq[1] - '0' + 2; }
inline int file_of(const char* sq) { return sq[0] - 'a' + 3; }
inline std::uint8_t& cell(Position& pos, const char* sq) { return pos.at(rank_of(sq), file_of(sq)); }

// The whole move list of side white on the current level, as texts.
inline std::vector<std::string> list_texts(GameState& g, bool white, int stop_at = 128)
{
    const std::optional<int> n = generate_moves(g, stop_at, white);
    EXPECT_TRUE(n.has_value());
    std::vector<std::string> out;
    for (int i = 1; i <= g.move_list.count(); ++i) out.emplace_back(g.move_list[i]);
    return out;
}

}  // namespace korvane::chess::test
