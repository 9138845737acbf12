// Transposition table: three-slot buckets, replacement by age and depth,
// permanent entries, and mate scores stored relative to the node.
#include "engine/search/tt.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/board/board.h"
#include "engine/protocol/output.h"

namespace vlek {

HashTable tt;

namespace {

constexpr int age_rebase_at = 126;
constexpr int age_rebase_by = 90;

// Bucket of a position: White's positions use buckets 0 .. modulus - 1,
// Black's 1 .. modulus.
inline hash_bucket& bucket_of(std::uint32_t lo, int side) {
    return tt.hash_table[static_cast<long>(bucket_index(lo)) + side];
}

// Tables from this size on are aligned to and advised as large pages, which
// saves most address-translation misses of the random probes.
constexpr std::size_t large_page_bytes = std::size_t{2} << 20;

void* allocate_table(std::size_t bytes) {
    if (bytes < large_page_bytes) return std::malloc(bytes);
    const std::size_t rounded = (bytes + large_page_bytes - 1) / large_page_bytes * large_page_bytes;
    void* block = std::aligned_alloc(large_page_bytes, rounded);
#ifdef MADV_HUGEPAGE
    if (block != nullptr) madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

// Score as stored: mate scores relative to the node at `ply`.
inline int score_to_table(int score, int ply) {
    if (score > hash_mate_bound) return score + ply;
    if (score < -hash_mate_bound) return score - ply;
    return score;
}

// Score as probed: mate scores relative to the root again.
inline int score_from_table(int score, int ply) {
    if (score > hash_mate_bound) return score - ply;
    if (score < -hash_mate_bound) return score + ply;
    return score;
}

// Chooses the slot for lock `lock` in `bucket`, or null when a permanent,
// deeper entry or a permanent victim means nothing is stored.
hash_entry* choose_slot(hash_bucket& bucket, std::uint32_t lock, int depth) {
    hash_entry& s0 = bucket.slot[0];
    hash_entry& s1 = bucket.slot[1];
    hash_entry& s2 = bucket.slot[2];
    // 1. and 2.: an empty slot or the same position in s0, then s1.
    for (hash_entry* s : {&s0, &s1}) {
        if (s->lock == 0) return s;
        if (s->lock == lock) {
            if (s->age == hash_age_permanent && s->depth > depth) return nullptr;
            return s;
        }
    }
    // 3. Both hold other positions: the older one, on equal ages the shallower
    // (s0 on equal depths), makes room; its content moves to s2.
    hash_entry* victim;
    if (s0.age != s1.age)
        victim = s0.age < s1.age ? &s0 : &s1;
    else
        victim = s0.depth <= s1.depth ? &s0 : &s1;
    if (victim->age == hash_age_permanent) return nullptr;
    s2 = *victim;
    return victim;
}

// Writes an entry into `slot` (4.): a permanent slot stays permanent.
void write_slot(hash_entry& slot, std::uint32_t lock, int score, int depth, int ply, int flags,
                std::uint32_t move, bool permanent) {
    tt.stores_done += 1;
    if (permanent || slot.age == hash_age_permanent)
        slot.age = hash_age_permanent;
    else
        slot.age = static_cast<std::uint8_t>(tt.hash_age);
    slot.lock = lock;
    slot.depth = static_cast<std::int16_t>(depth);
    slot.move = static_cast<std::uint16_t>(move);
    slot.flags = static_cast<std::uint8_t>(flags);
    slot.score = static_cast<std::int16_t>(score_to_table(score, ply));
}

}  // namespace

void free_hash_table() {
    std::free(tt.hash_table);
    tt.hash_table = nullptr;
    tt.hash_entries = 0;
    tt.hash_modulus = 0;
    tt.modulus_inverse = 0;
}

void alloc_hash_table(long bytes) {
    // 1. The old block goes.
    free_hash_table();
    // 2. Nothing asked for.
    if (bytes < 1) {
        print(8, "size_wanted = %ld, playing without hash\n", bytes);
        return;
    }
    // 3. Whole buckets only, and at least 200 slots.
    long entries = 3 * (bytes / static_cast<long>(sizeof(hash_bucket)));
    if (entries < hash_min_entries) {
        print(8, "%ld bytes only give %ld entries, which is too small\n", bytes, entries);
        return;
    }
    // 4. Halve the request until it can be had.
    void* block = nullptr;
    for (;;) {
        block = allocate_table(static_cast<std::size_t>(entries) * sizeof(hash_entry) +
                               sizeof(hash_bucket));
        if (block != nullptr) break;
        entries = 3 * ((entries / 2) / 3);
        print(8, "HASH size/2 %lu\n", static_cast<unsigned long>(entries));
        if (entries < hash_min_entries) return;
    }
    // 5. Set up and empty it.
    tt.hash_table = static_cast<hash_bucket*>(block);
    tt.hash_entries = entries;
    tt.hash_modulus = entries / 3 - 1;
    tt.modulus_inverse = ~std::uint64_t{0} / static_cast<std::uint64_t>(tt.hash_modulus) + 1;
    clear_hash_table();
    print(8, "entries %lu size %lu size_wanted %lu tts3 %lu\n", static_cast<unsigned long>(entries),
          static_cast<unsigned long>(entries * static_cast<long>(sizeof(hash_entry))),
          static_cast<unsigned long>(bytes), static_cast<unsigned long>(tt.hash_modulus));
}

void clear_hash_table() {
    if (tt.hash_table != nullptr)
        std::memset(static_cast<void*>(tt.hash_table), 0,
                    static_cast<std::size_t>(tt.hash_modulus + 2) * sizeof(hash_bucket));
    tt.hash_age = 0;
    tt.hash_renewals = 0;
    if (tt.hash_table != nullptr && tt.refill_after_clear != nullptr) tt.refill_after_clear();
}

void hash_store(int side, int score, int depth, int ply, int flags, std::uint32_t move) {
    tt.store_calls += 1;
    if (tt.hash_table == nullptr) return;
    const std::uint32_t lock = key_hi();
    hash_entry* slot = choose_slot(bucket_of(key_lo(), side), lock, depth);
    if (slot != nullptr) write_slot(*slot, lock, score, depth, ply, flags, move, false);
}

void hash_store_with_key(int side, int score, int depth, int ply, int flags, std::uint32_t move,
                         std::uint32_t lo, std::uint32_t hi) {
    tt.store_calls += 1;
    if (tt.hash_table == nullptr) return;
    hash_entry* slot = choose_slot(bucket_of(lo, side), hi, depth);
    if (slot != nullptr) write_slot(*slot, hi, score, depth, ply, flags, move, true);
}

int hash_probe(int side, int ply, int& score, std::uint32_t& move, int& depth) {
    tt.probe_calls += 1;
    if (tt.hash_table == nullptr) return 0;
    const std::uint32_t lock = key_hi();
    hash_bucket& bucket = bucket_of(key_lo(), side);
    for (hash_entry& s : bucket.slot) {
        if (s.lock != lock) continue;
        tt.probe_hits += 1;
        if (s.age != hash_age_permanent) s.age = static_cast<std::uint8_t>(tt.hash_age);
        move = s.move;
        depth = s.depth;
        score = score_from_table(s.score, ply);
        return s.flags;
    }
    return 0;
}

void next_hash_age() {
    tt.hash_age += 1;
    if (tt.hash_age >= age_rebase_at && tt.hash_table != nullptr) {
        const long buckets = tt.hash_modulus + 2;
        for (long i = 0; i < buckets; ++i) {
            for (hash_entry& s : tt.hash_table[i].slot) {
                if (s.age != hash_age_permanent)
                    s.age = static_cast<std::uint8_t>(s.age > age_rebase_by ? s.age - age_rebase_by
                                                                            : 0);
            }
        }
        tt.hash_renewals += 1;
        tt.hash_age -= age_rebase_by;
    }
}

void clear_hash_stats() {
    tt.store_calls = 0;
    tt.stores_done = 0;
    tt.probe_calls = 0;
    tt.probe_hits = 0;
    tt.hash_errors = 0;
}

void print_hash_stats(int level) {
    const double hits = static_cast<double>(tt.probe_hits);
    const double per_probe =
        tt.probe_calls != 0 ? 100.0 * hits / static_cast<double>(tt.probe_calls) : 100.0 * hits;
    const double per_store =
        tt.store_calls != 0 ? 100.0 * hits / static_cast<double>(tt.store_calls) : 100.0 * hits;
    print(level, "htable: %lu store, %lu rejected, %lu probe, %.1f%% f/p, %.1f%% f/s\n",
          static_cast<unsigned long>(tt.stores_done),
          static_cast<unsigned long>(tt.store_calls - tt.stores_done),
          static_cast<unsigned long>(tt.probe_calls), per_probe, per_store);
    if (tt.hash_table != nullptr) {
        print(level, "entries %lu age %lu renew %ld\n", static_cast<unsigned long>(tt.hash_entries),
              static_cast<unsigned long>(tt.hash_age), tt.hash_renewals);
        if (tt.hash_errors != 0)
            print(level, "hash_errors %lu\n", static_cast<unsigned long>(tt.hash_errors));
    }
}

}  // namespace vlek
