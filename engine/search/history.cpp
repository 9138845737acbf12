// History and killer tables: the move-ordering memory that the search
// keeps across the searches of a game.
#include "engine/search/search.h"
#include "engine/search/search_board.h"

namespace vlek {

namespace {

// History sum at which both sides' tables are halved.
constexpr std::uint32_t kHistoryLimit = 0x200000;
// Scores above this make a move the mate killer of its ply.
constexpr int kMateKillerScore = 29900;

}  // namespace

void clear_history() {
    for (auto& side_table : move_gen.history_table)
        for (auto& h : side_table) h = 0;
    for (int i = 0; i < kPvLength; ++i) {
        move_gen.mate_killer[i] = 0;
        move_gen.killer1[i] = 0;
        move_gen.killer2[i] = 0;
    }
}

void halve_history() {
    for (auto& side_table : move_gen.history_table)
        for (auto& h : side_table) h /= 2;
}

void age_history() {
    for (int i = 0; i < kPvLength - 1; ++i) {
        move_gen.killer1[i] = move_gen.killer1[i + 1];
        move_gen.killer2[i] = move_gen.killer2[i + 1];
    }
    halve_history();
}

void update_history(int ply, int depth, int side, int score, std::uint32_t move) {
    const std::uint32_t m12 = move & 0xFFF;
    if (ply < 0 || ply >= kPvLength) return;
    if (score > kMateKillerScore) move_gen.mate_killer[ply] = m12;
    const move_word previous = last_move_played();
    if (previous != 0 && move_to(previous) == move_to(move)) return;
    if (move_is_promotion(move)) return;
    // Table moves keep only the low 16 bits, so a capture is told by the board.
    const int from = move_from(move);
    const int to = move_to(move);
    const bool capture = board.board_piece[to] != piece_none ||
                         (board.board_piece[from] == piece_pawn && file_of(from) != file_of(to));
    if (!capture) {
        const std::uint32_t add =
            static_cast<std::uint32_t>(depth) * static_cast<std::uint32_t>(depth) / 64;
        move_gen.history_table[side][m12] += add;
        if (move_gen.history_table[side][m12] >= kHistoryLimit) halve_history();
    }
    if (move_gen.killer1[ply] != m12) {
        move_gen.killer2[ply] = move_gen.killer1[ply];
        move_gen.killer1[ply] = m12;
    }
}

}  // namespace vlek
