// The transposition table: one block of three-entry buckets shared by the
// node, quiescence and root searches and the principal-variation printer.
// Only `key_hi` is stored (as the lock); `key_lo` and the side to move select
// the bucket. Learned positions are planted as permanent entries (age 127).
#pragma once

#include <cstdint>

namespace vlek {

// One slot of a bucket (12 bytes):
//   lock   key_hi of the stored position, 0 = empty slot
//   score  search score, mate scores relative to the node
//   move   low 16 bits of the move word, or `hash_move_null_cut` / `hash_move_tablebase`
//   depth  in 1/64 ply (quiescence stores -640 and -1280)
//   age    search age 0..126, 127 = permanent
//   flags  bits 0-1 bound (1 upper, 2 lower, 3 exact), 0x10 mate threat at this node
struct hash_entry {
    std::uint32_t lock;
    std::int16_t score;
    std::uint16_t move;
    std::int16_t depth;
    std::uint8_t age;
    std::uint8_t flags;
};
static_assert(sizeof(hash_entry) == 12);

struct hash_bucket {
    hash_entry slot[3];
};
static_assert(sizeof(hash_bucket) == 36);

constexpr int hash_bound_upper = 1;
constexpr int hash_bound_lower = 2;
constexpr int hash_bound_exact = 3;
constexpr int hash_flag_mate_threat = 0x10;
constexpr std::uint16_t hash_move_null_cut = 0xF000;
constexpr std::uint16_t hash_move_tablebase = 0xE000;
constexpr int hash_age_permanent = 127;
constexpr int hash_mate_bound = 29500;
constexpr long hash_start_bytes = 1048576;
constexpr long hash_min_entries = 200;

// Table state and statistics (64-bit counters).
struct HashTable {
    hash_bucket* hash_table = nullptr;  // hash_modulus + 2 buckets (one spare), or none
    long hash_entries = 0;              // slot count, a multiple of 3
    long hash_modulus = 0;              // hash_entries / 3 - 1
    std::uint64_t modulus_inverse = 0;  // 2^64 / hash_modulus rounded up (see `bucket_index`)
    int hash_age = 0;                   // current age 0..126
    long hash_renewals = 0;             // how often the ages were rebased
    std::uint64_t store_calls = 0;
    std::uint64_t stores_done = 0;
    std::uint64_t probe_calls = 0;
    std::uint64_t probe_hits = 0;
    std::uint64_t hash_errors = 0;  // invalid hash moves met in this search
    // Called after every clear while set: the learned-position code sets it
    // to plant its positions again when position learning is on.
    void (*refill_after_clear)() = nullptr;
};

extern HashTable tt;

// `lo % tt.hash_modulus` without a division: the fraction lo / modulus in
// 64-bit fixed point, times the modulus, leaves the remainder in the high
// word (exact for every 32-bit `lo` and modulus).
inline std::uint32_t bucket_index(std::uint32_t lo) {
    const std::uint64_t fraction = tt.modulus_inverse * lo;
    const std::uint64_t d = static_cast<std::uint64_t>(tt.hash_modulus);
    const std::uint64_t high = (fraction >> 32) * d + (((fraction & 0xFFFFFFFFu) * d) >> 32);
    return static_cast<std::uint32_t>(high >> 32);
}

// Asks the processor to load the bucket of the position with key half `lo`
// and side to move `side`, so that the probe that follows finds it cached.
// The address is plain integer arithmetic, with no test for a missing
// table: a prefetch never faults. (GCC 12 compiled the earlier form, a
// null test followed by the bucket's pointer sum and the two prefetches,
// to nothing at all.)
inline void hash_prefetch(std::uint32_t lo, int side) {
    const std::uintptr_t bucket =
        reinterpret_cast<std::uintptr_t>(tt.hash_table) +
        (std::uintptr_t{bucket_index(lo)} + static_cast<std::uintptr_t>(side)) * sizeof(hash_bucket);
    __builtin_prefetch(reinterpret_cast<const void*>(bucket));
    __builtin_prefetch(reinterpret_cast<const void*>(bucket + sizeof(hash_bucket) - 1));
}

// (Re)allocates the table for about `bytes` bytes (none below 200 entries).
void alloc_hash_table(long bytes);

// Empties the table and resets the age.
void clear_hash_table();

// Frees the table (the engine then plays without one).
void free_hash_table();

// Stores a result for the current position and `side`.
void hash_store(int side, int score, int depth, int ply, int flags, std::uint32_t move);

// Stores a permanent entry under the given key halves.
void hash_store_with_key(int side, int score, int depth, int ply, int flags, std::uint32_t move,
                         std::uint32_t key_lo, std::uint32_t key_hi);

// Looks the current position up for `side`; returns the entry's flags byte
// (0 = not found) and fills score (mate adjusted back to the root), move and depth.
int hash_probe(int side, int ply, int& score, std::uint32_t& move, int& depth);

// Advances the age once per search, rebasing all ages every 90 searches.
void next_hash_age();

// Clears the statistics counters (the search does it at each start).
void clear_hash_stats();

// Prints the statistics lines at `level`.
void print_hash_stats(int level);

}  // namespace vlek
