// Evaluators of single pieces (knight, bishop, rook, queen, king with its
// safety terms) and the slider ray walk they share. Each returns a score for
// its own side; the caller adds White's and subtracts Black's.
#pragma once

namespace vlek {

int eval_knight(int side, int sq);
int eval_bishop(int side, int sq);
int eval_rook(int side, int sq);
int eval_queen(int side, int sq);
int eval_king(int side, int sq);

// Walks the rays of a bishop (kind 3) or rook (kind 4) on `sq`: mobility,
// squares next to the enemy king, pins, batteries and discoveries.
int eval_slider_mobility(int side, int sq, int kind, const int* mobility_table);

}  // namespace vlek
