// Zobrist key table filled from the fixed-seed multiply-with-carry generator.
#include "engine/search/zobrist.h"

namespace vlek {

// The one table and generator state that the inline key accessors read; init_zobrist must run
// before any key is computed from it.
Zobrist zobrist;

namespace {
constexpr std::uint32_t random_seed_z = 0x12345678;
constexpr std::uint32_t random_seed_w = 0x87654321;
}  // namespace

std::uint32_t random32() {
    std::uint32_t& z = zobrist.random_z;
    std::uint32_t& w = zobrist.random_w;
    // Each lag multiplies its low 16 bits and adds its high 16 bits, the carry left from the
    // previous step.
    z = 36969u * (z & 0xFFFFu) + (z >> 16);
    w = 18000u * (w & 0xFFFFu) + (w >> 16);
    return (z << 16) + (w & 0xFFFFu);
}

void init_zobrist() {
    // Reseeding first means every call rebuilds the same table from scratch.
    zobrist.random_z = random_seed_z;
    zobrist.random_w = random_seed_w;
    for (int i = 0; i < zobrist_size; ++i) {
        // The first draw becomes the low half and the second the high half, so swapping these two
        // lines changes every key.
        const std::uint64_t lo = random32();
        const std::uint64_t hi = random32();
        zobrist.zobrist_table[i] = (hi << 32) | lo;
    }
}

}  // namespace vlek
