// Finding the cells of the playing area that hold one piece code, many
// cells at once. Shared by the check tests and rival counting.
#pragma once

#include "chess/position.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane::chess::board_scan {

// Cell index (into Position::cells) of rank index r and file index f.
constexpr int cell_index(int r, int f) { return (r - 1) * board_width + (f - 1); }

// The eight playing cells of rank r read as one word: the top bit of each
// byte of the result is set exactly for the cells holding code.
inline std::uint64_t cells_holding(const std::uint8_t* c, int r, std::uint8_t code)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t tops = 0x8080808080808080ULL;
    std::uint64_t cells = 0;
    std::memcpy(&cells, c + cell_index(r, first_square_index), sizeof cells);
    // The zero bytes of x are the cells holding the code; no carry crosses a byte.
    const std::uint64_t x = cells ^ (ones * code);
    return ~(((x & ~tops) + ~tops) | x) & tops;
}

#if defined(__SSE2__)
// The playing cells lie in the 92 bytes from a1 to h8: six blocks of sixteen
// bytes compared at once, with the border cells among them masked.
inline constexpr int first_block_cell = cell_index(first_square_index, first_square_index);
inline constexpr int block_count = 6;
static_assert(first_block_cell + block_count * 16 <= board_width * board_width);
inline constexpr std::array<unsigned, block_count> playing_in_block = [] {
    std::array<unsigned, block_count> masks{};
    for (int block = 0; block < block_count; ++block) {
        for (int b = 0; b < 16; ++b) {
            const int i = first_block_cell + block * 16 + b;
            const int r = i / board_width + 1;
            const int f = i % board_width + 1;
            if (r >= first_square_index && r <= last_square_index && f >= first_square_index &&
                f <= last_square_index) {
                masks[static_cast<std::size_t>(block)] |= 1U << b;
            }
        }
    }
    return masks;
}();

// Bit b set for each playing cell first_block_cell + block * 16 + b that holds code.
inline unsigned block_holding(const std::uint8_t* c, int block, std::uint8_t code)
{
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + first_block_cell + block * 16));
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(code));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, wanted))) &
           playing_in_block[static_cast<std::size_t>(block)];
}
#endif

// Number of playing cells that hold code (0, 1, or 2 for two or more); the
// cell index of the one found in at.
inline int count_on_board(const std::uint8_t* c, std::uint8_t code, int& at)
{
    int count = 0;
#if defined(__SSE2__)
    for (int block = 0; block < block_count; ++block) {
        const unsigned found = block_holding(c, block, code);
        if (found != 0) {
            if (count != 0 || (found & (found - 1)) != 0) return 2;
            count = 1;
            at = first_block_cell + block * 16 + std::countr_zero(found);
        }
    }
#else
    for (int rank = first_square_index; rank <= last_square_index; ++rank) {
        const std::uint64_t found = cells_holding(c, rank, code);
        if (found != 0) {
            if (count != 0 || (found & (found - 1)) != 0) return 2;
            count = 1;
            at = cell_index(rank, first_square_index) + std::countr_zero(found) / 8;
        }
    }
#endif
    return count;
}

// The playing cells that hold code as a set in the move generator's order:
// bit (file index - 3) * 8 + rank index - 3, files a..h, within a file ranks 1..8.
inline std::uint64_t squares_holding(const std::uint8_t* c, std::uint8_t code)
{
    std::uint64_t set = 0;
#if defined(__SSE2__)
    for (int block = 0; block < block_count; ++block) {
        for (unsigned found = block_holding(c, block, code); found != 0; found &= found - 1) {
            const int i = first_block_cell + block * 16 + std::countr_zero(found);
            const int r = i / board_width + 1;
            const int f = i % board_width + 1;
            set |= std::uint64_t{1} << ((f - first_square_index) * 8 + r - first_square_index);
        }
    }
#else
    for (int r = first_square_index; r <= last_square_index; ++r) {
        for (std::uint64_t found = cells_holding(c, r, code); found != 0; found &= found - 1) {
            const int f = first_square_index + std::countr_zero(found) / 8;
            set |= std::uint64_t{1} << ((f - first_square_index) * 8 + r - first_square_index);
        }
    }
#endif
    return set;
}

}  // namespace korvane::chess::board_scan
