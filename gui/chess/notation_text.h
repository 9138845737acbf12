// Replacing the text of one ply, or the heading line, in the move-text view
// in place, keeping the recorded text positions of the later plies right.
#pragma once

#include "chess/game_state.h"

#include <string>

namespace korvane::chess {

// Inserts text (with one blank appended, also into the caller's variable) at
// the start of ply's span; colour 0 asks for the colour of the ply's level.
void insert_notation_text(GameState& g, int ply, std::string& text, bool bold, Colour colour);

// Deletes ply's whole span (move text, one separator and its comment).
void remove_notation_text(GameState& g, int ply);

// Shows the current header where the window shows the players: the labels
// beside the board and the heading line of the move text (its first line),
// which is written anew; the current move stays selected. A move text
// without a line (none shown yet) gets no heading.
void show_header_change(GameState& g);

}  // namespace korvane::chess
