// An array indexed by stream position -1..2047, the shape of every per-ply
// array of the current game.
#pragma once

#include "chess/chess_types.h"

#include <array>
#include <cassert>

namespace korvane::chess {

template <class T>
class PlyArray {
public:
    static constexpr int size = last_ply - first_ply + 1;

    static constexpr bool in_range(int ply) { return ply >= first_ply && ply <= last_ply; }

    T& operator[](int ply)
    {
        assert(in_range(ply));
        return items_[static_cast<std::size_t>(ply - first_ply)];
    }
    const T& operator[](int ply) const
    {
        assert(in_range(ply));
        return items_[static_cast<std::size_t>(ply - first_ply)];
    }
    // Sets every entry to value.
    void fill(const T& value) { items_.fill(value); }

private:
    std::array<T, size> items_{};
};

}  // namespace korvane::chess
