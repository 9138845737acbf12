// The board state and tables that the evaluation reads, in one place.
#pragma once

#include <cstdint>

#include "engine/board/board.h"
#include "engine/board/movegen.h"

namespace vlek {

inline int opponent(int side) {
    return side ^ 1;
}

inline std::uint64_t sq_bit(int sq) {
    return std::uint64_t{1} << sq;
}

// Number of squares in a small set (a few at most), counted one by one.
inline int count_few(std::uint64_t squares) {
    int n = 0;
    for (; squares != 0; squares &= squares - 1) ++n;
    return n;
}

inline int king_square(int side) {
    return board.piece_list[side][0];
}

inline int king_dist(int a, int b) {
    return board_tables.king_distance[a][b];
}

inline int file_dist(int a, int b) {
    return board_tables.file_distance[a][b];
}

inline int rank_dist(int a, int b) {
    return board_tables.rank_distance[a][b];
}

inline int taxi_dist(int a, int b) {
    return board_tables.taxi_distance[a][b];
}

inline int rel_rank(int side, int sq) {
    return board_tables.relative_rank[side][sq];
}

// 0 light, 1 dark (a1 is dark).
inline int sq_colour(int sq) {
    return board_tables.square_colour[sq];
}

// The square one step ahead of `sq` for `side`.
inline int ahead(int side, int sq) {
    return side == 0 ? sq + 8 : sq - 8;
}

}  // namespace vlek
