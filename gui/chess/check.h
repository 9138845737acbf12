// Check, legality, mate and stalemate tests.
#pragma once

#include "chess/game_state.h"

#include <string_view>

namespace korvane::chess {

// True when a piece of side by_white attacks the cell (r, f).
bool square_attacked(const Position& pos, int r, int f, bool by_white);

// True when some piece of side attacks a king of the other colour on pos.
bool gives_check(const Position& pos, bool side);

// The single legality test of a move-list entry, played by side white on pos:
// "*****" is never legal; castling needs the right, king and rook on their
// squares, empty squares between them, and no attack on the king's square,
// the square it crosses or the one it lands on; an en-passant entry needs
// ep_capture_open (the opponent's last move was the double step to that
// file); any other entry is legal when the mover's king is not attacked
// after it. Allocates nothing.
bool is_legal_move(const Position& pos, std::string_view move, bool white);

// True when the side not recorded as to move on pos has no legal reply.
bool no_legal_reply(const Position& pos);

// The same on the current level of g; g.move_list is left as it was.
bool no_legal_reply(const GameState& g);

}  // namespace korvane::chess
