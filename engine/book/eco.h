// ECO names: the compiled-in table of opening lines keyed by the position
// they reach, and its index.
#pragma once

#include <cstdint>

namespace vlek {

// One row: the key and side to move of the position a line reaches, its
// ECO code, opening and variation (UTF-8; "" when the line has none).
struct eco_entry {
    std::uint32_t key_lo;
    std::uint32_t key_hi;
    std::uint32_t side;
    const char* code;
    const char* opening;
    const char* variation;
};

// Rows of the table, the closing row of zeros included.
int eco_row_count();

constexpr int eco_buckets = 1008;

void eco_index_build();

}  // namespace vlek
