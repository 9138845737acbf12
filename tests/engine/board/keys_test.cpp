// Zobrist keys and the transposition table: the published key constants,
// bucket choice, mate-score adjustment, sizes and replacement.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "board_test_support.h"
#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/search/tt.h"
#include "engine/search/zobrist.h"

namespace {

using namespace vlek;

// lo_of and hi_of split a 64-bit key into its 32-bit halves; the tests below pick the bucket from
// the low half and compare the high half with a slot's lock.
std::uint32_t lo_of(std::uint64_t k) {
    return static_cast<std::uint32_t>(k);
}
std::uint32_t hi_of(std::uint64_t k) {
    return static_cast<std::uint32_t>(k >> 32);
}

// Two entries of the key table are checked half by half, so any change in how init_zobrist fills
// the table shows here.
TEST(Zobrist, PublishedTableEntries) {
    vlek_test::init_engine();
    struct row {
        int index;
        std::uint32_t lo, hi;
    };
    const row rows[] = {
        {0, 0x096C87B5u, 0xCE13F900u},
        {448, 0x6D7FFC99u, 0xE3C5F853u},
    };
    for (const row& r : rows) {
        EXPECT_EQ(lo_of(zobrist.zobrist_table[r.index]), r.lo) << r.index;
        EXPECT_EQ(hi_of(zobrist.zobrist_table[r.index]), r.hi) << r.index;
    }
}

// After e4 no black pawn can take en passant, so ep_square stays -1 and adds nothing to the key;
// undoing the move brings the low half back.
TEST(Zobrist, PublishedPositionKeys) {
    vlek_test::init_engine();
    EXPECT_EQ(key_lo(), 0x2E8D7DA5u);
    EXPECT_EQ(key_hi(), 0x45C0344Eu);
    const move_word e4 = parse_move("e4", colour_white, nullptr, nullptr);
    ASSERT_NE(e4, null_move);
    do_move(colour_white, e4);
    EXPECT_EQ(board.ep_square, -1);
    EXPECT_EQ(key_lo(), 0x954350E5u);
    EXPECT_EQ(key_hi(), 0xDB6320E8u);
    undo_move(colour_white, e4);
    EXPECT_EQ(key_lo(), 0x2E8D7DA5u);
}

// The e3 field is dropped because no capture is possible, so the FEN gives the key that playing e4
// gave.
TEST(Zobrist, FenGivesTheSameKeyAsMoves) {
    vlek_test::init_engine();
    ASSERT_EQ(vlek_test::set_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
              colour_black);
    EXPECT_EQ(board.ep_square, -1);
    EXPECT_EQ(key_lo(), 0x954350E5u);
    EXPECT_EQ(key_hi(), 0xDB6320E8u);
}

// After each move rebuild_board_state recomputes the position from scratch; the key and material
// that do_move kept up to date must match it, through captures, checks and the capturing promotion
// bxa8=Q.
TEST(Zobrist, KeyIsRebuiltIdenticallyAfterMoves) {
    vlek_test::init_engine();
    const char* moves[] = {"e4",   "d5",  "exd5",  "Nf6", "Bb5+",  "c6",
                           "dxc6", "Qb6", "cxb7+", "Kd8", "bxa8=Q"};
    int side = colour_white;
    for (const char* text : moves) {
        const move_word m = parse_move(text, side, nullptr, nullptr);
        ASSERT_NE(m, null_move) << text;
        do_move(side, m);
        const std::uint64_t incremental = board.position_key;
        const int material[2] = {board.material[0], board.material[1]};
        rebuild_board_state();
        EXPECT_EQ(board.position_key, incremental) << text;
        EXPECT_EQ(board.material[0], material[0]) << text;
        EXPECT_EQ(board.material[1], material[1]) << text;
        side ^= 1;
    }
}

// SetUp drops the allocation's message and clears the counters, so each test sees only its own
// output and stores; TearDown restores the start size, because the table is global and
// SizesFromBytes changes it.
class HashTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vlek_test::init_engine();
        alloc_hash_table(hash_start_bytes);
        vlek_test::take_output();
        clear_hash_stats();
    }
    void TearDown() override { alloc_hash_table(hash_start_bytes); }
};

TEST_F(HashTableTest, SizesFromBytes) {
    struct row {
        long bytes;
        long entries;
        bool table;
    };
    // The rows fit three entries to a bucket of 36 bytes, rounded down: 7199 / 36 gives 199
    // buckets and 597 entries, 2000 gives 55 buckets, whose 165 entries are refused as too small,
    // and 1048576 gives 29127 buckets.
    const row rows[] = {
        {1048576, 87381, true}, {7199, 597, true}, {7000, 582, true},
        {2000, 0, false},       {0, 0, false},
    };
    for (const row& r : rows) {
        alloc_hash_table(r.bytes);
        EXPECT_EQ(tt.hash_entries, r.entries) << r.bytes;
        EXPECT_EQ(tt.hash_table != nullptr, r.table) << r.bytes;
    }
    alloc_hash_table(1048576);
    EXPECT_EQ(tt.hash_modulus + 1, 29127);
    alloc_hash_table(2000);
    EXPECT_NE(
        vlek_test::take_output().find("2000 bytes only give 165 entries, which is too small\n"),
        std::string::npos);
    alloc_hash_table(0);
    EXPECT_NE(vlek_test::take_output().find("size_wanted = 0, playing without hash\n"),
              std::string::npos);
    int score = 0, depth = 0;
    std::uint32_t move = 0;
    // With no table, a store is ignored and a probe misses with 0.
    hash_store(colour_white, 10, 64, 0, hash_bound_exact, 0x123);
    EXPECT_EQ(hash_probe(colour_white, 0, score, move, depth), 0);
}

// The bucket of a key is its low half modulo the bucket count, computed
// without a division: the same as the remainder for every table size,
// including the large ones the engine advises as large pages.
TEST_F(HashTableTest, BucketIndexIsTheRemainderOfTheKeyHalf) {
    // The sizes include 16 MiB, so large bucket counts are covered as well.
    const long sizes[] = {7199, 1048576, 16L << 20};
    const std::uint32_t fixed[] = {0u, 1u, 2u, 29126u, 29127u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu,
                                   0xFFFFFFFFu};
    for (const long bytes : sizes) {
        alloc_hash_table(bytes);
        ASSERT_NE(tt.hash_table, nullptr) << bytes;
        const auto modulus = static_cast<std::uint32_t>(tt.hash_modulus);
        std::vector<std::uint32_t> keys(std::begin(fixed), std::end(fixed));
        // Keys just below and above the first and second multiples of the modulus, and around the
        // largest multiple below 2^32, test where a remainder computed without division could go
        // wrong.
        for (const std::uint32_t near : {modulus, 2 * modulus, 0xFFFFFFFFu / modulus * modulus})
            for (std::uint32_t d = 0; d < 3; ++d) keys.insert(keys.end(), {near - 1 - d, near + d});
        std::uint32_t x = 12345;
        // A linear congruential sequence with a fixed start adds 20000 spread keys.
        for (int i = 0; i < 20000; ++i) keys.push_back(x = x * 1664525u + 1013904223u);
        for (const std::uint32_t lo : keys) ASSERT_EQ(bucket_index(lo), lo % modulus) << bytes << " " << lo;
    }
}

TEST_F(HashTableTest, MateScoresAreStoredRelativeToTheNode) {
    // A score of 29990 stored at ply 4 is kept as 29994, relative to the node, and a probe at ply
    // 6 returns 29994 - 6 = 29988; the negative score is mirrored to -29988.
    hash_store(colour_white, 29990, 128, 4, hash_bound_exact, 0x1C4);
    int score = 0, depth = 0;
    std::uint32_t move = 0;
    ASSERT_EQ(hash_probe(colour_white, 6, score, move, depth), hash_bound_exact);
    EXPECT_EQ(score, 29988);
    EXPECT_EQ(move, 0x1C4u);
    EXPECT_EQ(depth, 128);
    const long bucket = static_cast<long>(key_lo() % static_cast<std::uint32_t>(tt.hash_modulus));
    EXPECT_EQ(tt.hash_table[bucket].slot[0].score, 29994);
    hash_store(colour_white, -29990, 128, 4, hash_bound_exact, 0x1C4);
    ASSERT_EQ(hash_probe(colour_white, 6, score, move, depth), hash_bound_exact);
    EXPECT_EQ(score, -29988);
}

TEST_F(HashTableTest, OtherSideToMoveUsesTheNextBucket) {
    // An entry for Black goes to the bucket after White's for the same low half, so White's probe
    // misses and Black's hits, with Black's lock in bucket + 1.
    hash_store(colour_black, 55, 64, 0, hash_bound_lower, 0x99);
    int score = 0, depth = 0;
    std::uint32_t move = 0;
    EXPECT_EQ(hash_probe(colour_white, 0, score, move, depth), 0);
    ASSERT_EQ(hash_probe(colour_black, 0, score, move, depth), hash_bound_lower);
    EXPECT_EQ(score, 55);
    const long bucket = static_cast<long>(key_lo() % static_cast<std::uint32_t>(tt.hash_modulus));
    EXPECT_EQ(tt.hash_table[bucket + 1].slot[0].lock, key_hi());
}

TEST_F(HashTableTest, FullBucketReplacesS0AndKeepsItInS2) {
    const std::uint32_t lo = key_lo();
    // Two entries with the same low half and different locks take slots 0 and 1 of one bucket.
    hash_store_with_key(colour_white, 1, 64, 0, 3, 0x11, lo, 0xA0000001u);
    hash_store_with_key(colour_white, 2, 64, 0, 3, 0x22, lo, 0xA0000002u);
    const long bucket = static_cast<long>(lo % static_cast<std::uint32_t>(tt.hash_modulus));
    hash_bucket& b = tt.hash_table[bucket];
    // Make both ordinary entries of equal age and depth.
    b.slot[0].age = b.slot[1].age = 0;
    // With the ages equal, the new entry takes slot 0 and the entry it displaces moves to slot 2,
    // while slot 1 keeps its entry.
    hash_store(colour_white, 3, 64, 0, 3, 0x33);
    EXPECT_EQ(b.slot[0].lock, key_hi());
    EXPECT_EQ(b.slot[1].lock, 0xA0000002u);
    EXPECT_EQ(b.slot[2].lock, 0xA0000001u);
}

TEST_F(HashTableTest, PermanentEntriesSurviveShallowerStoresAndAging) {
    // The depth of 640 makes the entry permanent, so the shallower store of score 9 that follows
    // leaves score 7 in place.
    hash_store_with_key(colour_white, 7, 640, 0, 3, 0x44, key_lo(), key_hi());
    hash_store(colour_white, 9, 64, 0, 3, 0x55);
    int score = 0, depth = 0;
    std::uint32_t move = 0;
    ASSERT_EQ(hash_probe(colour_white, 0, score, move, depth), 3);
    EXPECT_EQ(score, 7);
    // 130 steps of the age give one renewal, which takes 90 off, leaving 40; the permanent entry
    // keeps its age and can still be found.
    for (int i = 0; i < 130; ++i) next_hash_age();
    EXPECT_EQ(tt.hash_renewals, 1);
    EXPECT_EQ(tt.hash_age, 130 - 90);
    ASSERT_EQ(hash_probe(colour_white, 0, score, move, depth), 3);
    const long bucket = static_cast<long>(key_lo() % static_cast<std::uint32_t>(tt.hash_modulus));
    EXPECT_EQ(tt.hash_table[bucket].slot[0].age, hash_age_permanent);
    // A deeper store replaces the permanent entry's score with 11, and the slot stays permanent.
    hash_store(colour_white, 11, 704, 0, 3, 0x66);
    ASSERT_EQ(hash_probe(colour_white, 0, score, move, depth), 3);
    EXPECT_EQ(score, 11);
    EXPECT_EQ(tt.hash_table[bucket].slot[0].age, hash_age_permanent);
}

TEST_F(HashTableTest, StatisticsLines) {
    int score = 0, depth = 0;
    std::uint32_t move = 0;
    // One store and two probes, of which only White's hits, give the 50.0% in the first line; the
    // second line shows the 87381 entries of the start size.
    hash_store(colour_white, 1, 64, 0, 3, 0x11);
    hash_probe(colour_white, 0, score, move, depth);
    hash_probe(colour_black, 0, score, move, depth);
    print_hash_stats(15);
    const std::string out = vlek_test::take_output();
    EXPECT_NE(out.find("htable: 1 store, 0 rejected, 2 probe, 50.0% f/p, 100.0% f/s\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("entries 87381 age 0 renew 0\n"), std::string::npos) << out;
}

}  // namespace
