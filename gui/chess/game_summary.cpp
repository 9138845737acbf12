/*
 * Replays the main line of a stored game on a spare game state to build its game-list columns: the
 * opening moves as text, and the ending classes the line passes through. summarize_game_moves
 * skips variations and turns each byte into a move through generate_moves. It plays that move and
 * passes each quiet ply after ending_from_ply to an EndingTracker, which fills its three slots one
 * at a time.
 */
#include "chess/game_summary.h"

#include "chess/board.h"
#include "chess/make_move.h"
#include "chess/material.h"
#include "chess/movegen.h"
#include "chess/notation.h"

#include <algorithm>

namespace korvane::chess {

namespace {

// This is the number of matches that must follow the ply that proposes a candidate, so with 4 a
// class is recorded on its fifth quiet ply in a row.
constexpr int confirmations = 4;

}  // namespace

void EndingTracker::quiet_ply(const std::string& cls)
{
    // Only the first empty slot is worked on, and once all three are filled every ply is ignored.
    for (std::size_t slot = 0; slot < endings_.size(); ++slot) {
        if (!endings_[slot].empty()) continue;
        // The slot's filter: a class, and not one recorded already.
        if (cls.empty()) return;
        for (std::size_t s = 0; s < slot; ++s) {
            if (cls == endings_[s]) return;
        }
        std::string& candidate = candidates_[slot];
        if (candidate.empty()) {
            candidate = cls;
            count_ = 0;
        } else if (cls == candidate) {
            if (++count_ == confirmations) endings_[slot] = candidate;
        } else {
            // A different class drops the candidate without becoming one, so the next quiet ply
            // starts a new count. A ply that passes over ("" or a recorded class) leaves the count
            // as it is.
            count_ = 0;
            candidate.clear();
        }
        return;
    }
}

GameSummary summarize_game_moves(GameState& work, std::span<const std::uint8_t> move_bytes,
                                 const GameOptions& options)
{
    GameSummary summary;
    EndingTracker tracker;
    GameState& g = work;
    g.window = nullptr;
    g.board_level = 0;
    g.variation_depth = 0;
    setup_start_position(g);
    Position& pos = g.board[0];
    int k = 0;
    const std::size_t count = std::min<std::size_t>(move_bytes.size(), stream_size);
    for (std::size_t i = 0; i < count; ++i) {
        int b = move_bytes[i];
        // Byte 255 opens a variation and byte 128 closes it, and every byte inside one is skipped,
        // so only the main line reaches the board.
        if (b == 255) {
            ++g.variation_depth;
            continue;
        }
        if (b == 128) {
            --g.variation_depth;
            continue;
        }
        if (g.variation_depth != 0) continue;
        // The high bit is dropped to leave the move index, and index 0 ends the game.
        if (b > 127) b -= 128;
        if (b == 0) break;
        (void)generate_moves(g, b, pos.white_to_move);
        if (g.move_list[b].empty()) break;
        g.pending_move = std::string(g.move_list[b]);
        // Rivals are counted before the move is made, while the moving piece still stands on its
        // square.
        const Rivals rivals = count_rivals(g.pending_move, pos, pos.white_to_move);
        (void)make_move(g, g.pending_move);
        if (options.show_moves) {
            const std::string shown =
                rivals.found ? to_short_notation_disambiguated(g.pending_move, rivals.rival_count, rivals.rival_line)
                             : to_short_notation(g.pending_move);
            g.pending_move = to_figurine(shown, options.use_figurines);
        }
        ++k;
        if (options.show_moves && options.initial_moves_from <= k && k <= options.initial_moves_to) {
            summary.moves_text += concat({g.pending_move, k % 2 == 1 ? " " : " | "});
        } else if (options.show_ending && k > options.ending_from_ply) {
            const bool quiet =
                g.pending_move.find('x') == std::string::npos && g.pending_move.find('=') == std::string::npos;
            if (quiet && !tracker.full()) tracker.quiet_ply(ending_class_of_position(pos));
        } else if (!options.show_ending && k >= options.initial_moves_to) {
            break;
        }
        // make_move does not switch sides, so the replay switches them.
        pos.white_to_move = !pos.white_to_move;
    }
    summary.endings = tracker.endings();
    return summary;
}

}  // namespace korvane::chess
