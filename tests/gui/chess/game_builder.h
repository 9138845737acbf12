// Builds a current game for tests from long algebraic moves, with "(" and
// ")" around variations, walking the level stack as a replay does.
#pragma once

#include "test_support.h"

#include "chess/make_move.h"

#include <string>
#include <vector>

namespace korvane::chess::test {

// Token i becomes ply i, brackets included, so ply_count ends as the token count; the start
// position is saved first as ply -1. Each move is stored as its 1-based index in the generated
// move list, with 0 for the null move "--", 255 for "(" and 128 for ")".
inline void build_game(GameState& g, const std::vector<std::string>& tokens)
{
    g.board_level = 0;
    g.variation_depth = 0;
    setup_start_position(g);
    ASSERT_FALSE(save_position(g, -1));
    g.current_ply = -1;
    int i = 0;
    for (std::size_t t = 0; t < tokens.size(); ++t, ++i) {
        const std::string& tok = tokens[t];
        const bool next_opens = t + 1 < tokens.size() && tokens[t + 1] == "(";
        if (tok == "(") {
            g.move_bytes[static_cast<std::size_t>(i)] = 255;
            ++g.variation_depth;
            // A ")" followed by "(" keeps its level open, so a sibling variation reuses that level
            // instead of entering a new one.
            if (i == 0 || g.move_bytes[static_cast<std::size_t>(i - 1)] != 128) {
                ASSERT_FALSE(enter_variation_level(g));
            }
            recall_stashed_position(g);
        } else if (tok == ")") {
            g.move_bytes[static_cast<std::size_t>(i)] = 128;
            --g.variation_depth;
            if (!next_opens) leave_variation_level(g);
        } else {
            if (next_opens) {
                // A move that a variation will replace stashes the position from before it, which
                // the following "(" recalls.
                ASSERT_FALSE(stash_position(g));
            }
            int index = 0;
            if (tok != "--") {
                generate_moves(g, 128, g.level().white_to_move);
                index = g.move_list.find(tok);
                ASSERT_NE(index, 0) << tok;
            }
            g.move_bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(index);
            ASSERT_FALSE(make_move(g, tok));
            g.move_text[i] = tok;
            g.variation_level[i] = g.variation_depth;
            ASSERT_FALSE(save_position(g, i));
            // make_move leaves the side to move and the level ply as they were, so the builder
            // passes the turn itself.
            g.level().white_to_move = !g.level().white_to_move;
            ++g.level().level_ply;
        }
        g.current_ply = i;
    }
    g.ply_count = i;
}

}  // namespace korvane::chess::test
