/*
 * Decides whether a dragged move is legal and whether a picked-up pawn needs a promotion piece.
 */
#include "board_move_entry.h"

#include "chess/check.h"
#include "chess/move_list.h"
#include "chess/movegen.h"

namespace korvane::mainwindow {

int legal_drag_move_index(const chess::Position& pos, std::string_view move) {
    if (move.empty()) return 0;
    chess::MoveList list;
    (void)chess::generate_moves(pos, kDragListStop, pos.white_to_move, list);
    const int index = list.find(move);
    // A move absent from the generated list (find gives 0) is refused without running the legality
    // test.
    if (index == 0) return 0;
    return chess::is_legal_move(pos, move, pos.white_to_move) ? index : 0;
}

bool asks_promotion(const chess::Position& pos, int from_rank, std::string_view piece_letter,
                    bool pawn_is_black) {
    if (!piece_letter.empty()) return false;
    // Rank index 9 is White's seventh rank (3 is rank 1); index 4 is Black's seventh.
    if (pos.white_to_move) return !pawn_is_black && from_rank == 9;
    return pawn_is_black && from_rank == 4;
}

}  // namespace korvane::mainwindow
