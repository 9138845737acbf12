// The block of search settings that console commands, xboard and UCI
// options set and the node and root searches read, with the quiescence
// mask derived from `qexact`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlek {

// Depth unit of the search: 64 = one ply.
inline constexpr int kOnePly = 64;

// Bits of `qsearch_mask`: how the quiescence search treats a side in check.
inline constexpr int kQsSkipLosers = 1;         // skip captures that cannot reach alpha
inline constexpr int kQsCheckCheckWinners = 4;  // in check after a good stand pat: search evasions
inline constexpr int kQsCheckCheckAlways = 8;   // in check: always search evasions
inline constexpr int kQsAllMovesInCheck = 2;    // evasions are all moves, not only captures

// Search settings (defaults as the engine starts). Depths and extensions in
// 1/64 ply.
struct search_params_t {
    std::int64_t node_limit = -1;          // -1 = none (compared unsigned, so it never stops)
    std::uint64_t next_checkpoint = 5000;  // node count of the next checkpoint
    int irecapture = 38;
    int icheck = 64;
    int ipawn7 = 64;
    int inullthreat = 64;
    int irepcheck = 38;
    int ipawn_ending = 89;
    int null_low = 192;
    int null_high = 192;
    int null_endgame = 128;
    int null_split = 288;
    int prune = 1;
    int qexact = 2;
    int qsearch_mask = 7;
    int deepen = 1;
    int fail_low_early = 1;
    int window = 40;
    int depth_limit = 0;  // command sd; 0 = none
};

extern search_params_t search_params;

// Derives `qsearch_mask` from `qexact` (1..9 give 1, 7, 11, 9, 4, 0, 6, 10, 8; else 5).
void set_qsearch_mask();

// Writes the names of the set mask bits, comma-separated ("NOTHING" for 0).
char* qsearch_mask_text(char* buffer, std::size_t size);

// The parameter dump of the parameters command and the test summary:
// the search settings as "name=value, " items wrapped at `width` columns
// into `buffer` of `size` bytes (stops at the first item that does not fit).
void format_parameters(char* buffer, int size, int width);

}  // namespace vlek
