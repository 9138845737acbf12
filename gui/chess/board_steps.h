#pragma once

// The steps of the pieces on the board store: file and rank offsets of one
// step. Their order is the order in which the move generator lists moves, and
// so the numbering of every stored game: never reorder them.

namespace korvane::chess {

struct Step {
    int file;
    int rank;
};

inline constexpr Step king_steps[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
inline constexpr Step knight_jumps[8] = {{-2, -1}, {-2, 1}, {2, -1}, {2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}};
// Queen rays; the bishop uses the first four, the rook the last four.
inline constexpr Step queen_rays[8] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
inline constexpr Step diagonal_rays[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
inline constexpr Step straight_rays[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

}  // namespace korvane::chess
