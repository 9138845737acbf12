// The opening-book files, the book move choice and the builders, in the
// engine's own process, on books written for each case in a private folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/book/book.h"
#include "engine/book/learn.h"
#include "engine/tools/game_log.h"
#include "engine/eval/evaluate.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/engine_services.h"
#include "engine/search/tt.h"
#include "engine/search/zobrist.h"
#include "engine/tools/game_record.h"

namespace vlek {
namespace {

namespace fs = std::filesystem;

// A private working folder: the test runs inside it.
class BookTest : public ::testing::Test {
  protected:
    // Runs once for the suite, before any test, to set up the tables that move generation, keys
    // and evaluation read.
    static void SetUpTestSuite() {
        init_distance_tables();
        init_move_tables();
        init_zobrist();
        init_eval_tables();
    }
    // The folder name joins the process id and a counter, so runs and tests do not share files.
    // The working directory moves there, so plain book names refer to it.
    void SetUp() override {
        static int counter = 0;
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("vlek_book_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        // The global books and settings outlive a test, so they are closed and reset here.
        // new_game(0) and side_to_move 0 give the start position with White to move.
        book_file_close(main_book);
        book_file_close(learn_book);
        book_settings = BookSettings{};
        driver.book_learn = 0;
        new_game(0);
        side_to_move = 0;
    }
    // Files are closed and the old directory restored before the folder is removed.
    void TearDown() override {
        book_file_close(main_book);
        book_file_close(learn_book);
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    // Legal moves of the side to move, illegal ones marked -30000.
    std::vector<move_entry> root_list() {
        // 256 slots give the generator room; the list is then cut to the count it returns.
        std::vector<move_entry> list(256);
        const int n = generate_pseudo_legal_moves(side_to_move, 0, list.data());
        list.resize(static_cast<std::size_t>(n));
        // Rejected moves stay in the list with score -30000, the form in which book_choose_move
        // receives them.
        for (move_entry& m : list)
            if (move_is_legal(side_to_move, m.move) == 0) m.score = -30000;
        return list;
    }

    // Writes a book whose entries are the given moves of the current position.
    struct Choice {
        const char* san;
        std::uint32_t count;
        int flags;
    };
    // Slots 0 to buckets-1 are home entries, so next_free starts at buckets, and there is room for
    // as many overflow entries. Each choice is added under the current position's key, then the
    // header and the first next_free entries are packed into one buffer and written.
    void write_book(const std::string& name, const std::vector<Choice>& choices,
                    std::uint32_t buckets = 7) {
        mem_book table;
        table.buckets = buckets;
        table.next_free = buckets;
        table.entries.assign(buckets * 2, book_entry{});
        for (const Choice& c : choices) {
            const move_word m = parse_move(c.san, side_to_move, nullptr, nullptr);
            // A name that does not parse gives 0 and stops the test before a bogus entry is
            // written.
            ASSERT_NE(m, 0u) << c.san;
            book_entry* e = mem_book_add(table, key_lo(), key_hi(), side_to_move, m);
            ASSERT_NE(e, nullptr);
            e->count = c.count;
            e->flags = static_cast<std::int8_t>(c.flags);
        }
        // The file is the header plus next_free entries, the size that sound_book-style checks
        // expect.
        std::vector<unsigned char> bytes(book_header_size +
                                         table.next_free * static_cast<std::size_t>(book_entry_size));
        book_header_pack(table.buckets, table.next_free, bytes.data());
        for (std::uint32_t i = 0; i < table.next_free; ++i)
            book_entry_pack(table.entries[i], bytes.data() + book_header_size + i * book_entry_size);
        ASSERT_TRUE(write_file_replacing(name, bytes));
    }

    // How often each move is drawn in `draws` choices.
    std::map<std::string, int> draw_counts(int draws) {
        std::map<std::string, int> seen;
        std::vector<move_entry> list = root_list();
        for (int i = 0; i < draws; ++i) {
            move_word chosen = 0;
            int several = 0;
            book_choose_move(side_to_move, list.data(), static_cast<int>(list.size()), &chosen,
                             15, 0, &several);
            char text[move_text_size] = "none";
            if (chosen != 0) {
                do_move(side_to_move, chosen);
                move_to_san(chosen, text);
                undo_move(side_to_move, chosen);
            }
            seen[text] += 1;
        }
        return seen;
    }

    fs::path old_;
    fs::path dir_;
};

// Fixed values pin the generator's sequence for seed 1; rng_below(3) must always stay below 3.
TEST_F(BookTest, GeneratorValuesAfterSeedOne) {
    rng_seed(1);
    EXPECT_EQ(rng_next(), 967211191u);
    EXPECT_EQ(rng_next(), 2326336209u);
    rng_seed(7);
    for (int i = 0; i < 1000; ++i) EXPECT_LT(rng_below(3), 3u);
}

// key_lo, key_hi, next and count are little-endian 32-bit words at offsets 0, 4, 8 and 12. The
// move is 16 bits at 16, side is byte 18, and flags is a signed byte at 19, so -3 is stored as
// 0xfd.
TEST_F(BookTest, EntryPackingIsTheFileLayout) {
    book_entry e;
    e.key_lo = 0x04030201;
    e.key_hi = 0x08070605;
    e.next = 9;
    e.count = 0x0c0b0a;
    e.move = 0x1234;
    e.side = 1;
    e.flags = -3;
    unsigned char bytes[20];
    book_entry_pack(e, bytes);
    const unsigned char expected[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
                                        0x0a, 0x0b, 0x0c, 0, 0x34, 0x12, 1, 0xfd};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 20));
    // Unpacking must give back the signed flags and the full count.
    const book_entry back = book_entry_unpack(bytes);
    EXPECT_EQ(back.flags, -3);
    EXPECT_EQ(back.count, 0x0c0b0au);
}

TEST_F(BookTest, SingleCandidateWithCountTwoIsPlayed) {
    write_book("qvbook.bin", {{"e4", 2, 0}});
    ASSERT_TRUE(book_file_open("qvbook.bin", main_book));
    rng_seed(3);
    const auto seen = draw_counts(20);
    EXPECT_EQ(seen.at("e4"), 20);
}

TEST_F(BookTest, SeveralCandidatesAreDrawnByWeightAndRareOnesNever) {
    // e4 (300) should come up more often than d4 (100). a3, with count 2, is never drawn, and d4
    // must still come up more than 50 times in 400 draws.
    write_book("qvbook.bin", {{"e4", 300, 0}, {"d4", 100, 0}, {"a3", 2, 0}});
    ASSERT_TRUE(book_file_open("qvbook.bin", main_book));
    rng_seed(11);
    const auto seen = draw_counts(400);
    EXPECT_EQ(seen.count("a3"), 0u);
    EXPECT_GT(seen.at("e4"), seen.at("d4"));
    EXPECT_GT(seen.at("d4"), 50);
}

TEST_F(BookTest, BrilliantMovesAreAlwaysPlayed) {
    // flags 3 wins against a count of 1000: c4 is played every time. With two such moves, only
    // they are drawn, each more than 120 of 400 times.
    write_book("qvbook.bin", {{"e4", 1000, 0}, {"c4", 3, 3}});
    ASSERT_TRUE(book_file_open("qvbook.bin", main_book));
    rng_seed(5);
    EXPECT_EQ(draw_counts(50).at("c4"), 50);
    write_book("qvbook.bin", {{"e4", 1000, 0}, {"c4", 3, 3}, {"d4", 1, 3}});
    ASSERT_TRUE(book_file_open("qvbook.bin", main_book));
    const auto seen = draw_counts(400);
    EXPECT_EQ(seen.count("e4"), 0u);
    EXPECT_GT(seen.at("c4"), 120);
    EXPECT_GT(seen.at("d4"), 120);
}

TEST_F(BookTest, WithoutRandomOnlyTheMostFrequentAreDrawn) {
    // With book_random 0, only the moves with the top count (10) are drawn, with ties shared
    // between them.
    write_book("qvbook.bin", {{"e4", 10, 0}, {"d4", 10, 0}, {"c4", 3, 0}});
    ASSERT_TRUE(book_file_open("qvbook.bin", main_book));
    book_settings.book_random = 0;
    rng_seed(9);
    const auto seen = draw_counts(200);
    EXPECT_EQ(seen.count("c4"), 0u);
    EXPECT_GT(seen.at("e4"), 40);
    EXPECT_GT(seen.at("d4"), 40);
}

TEST_F(BookTest, LearnedBlunderIsNeverPlayedAndLeavesTheSeveralFlag) {
    // The learn book holds e4 with flags -3 for the same position. With book_learn 4, e4 is never
    // played and d4 is played every time.
    write_book("qvbook.bin", {{"e4", 100, 0}, {"d4", 100, 0}});
    ASSERT_TRUE(book_file_open("qvbook.bin", main_book));
    write_book("qvlearn.bin", {{"e4", 1, -3}});
    ASSERT_TRUE(book_file_open("qvlearn.bin", learn_book));
    driver.book_learn = 4;
    rng_seed(2);
    const auto seen = draw_counts(100);
    EXPECT_EQ(seen.count("e4"), 0u);
    EXPECT_EQ(seen.at("d4"), 100);
    std::vector<move_entry> list = root_list();
    move_word chosen = 0;
    // several starts at 1 to show that the call sets it to 0 when e4 is left out and one candidate
    // remains.
    int several = 1;
    book_choose_move(0, list.data(), static_cast<int>(list.size()), &chosen, 15, 0, &several);
    EXPECT_EQ(several, 0);
}

TEST_F(BookTest, AnIllegalBookMoveIsRejected) {
    // A book entry for e2-e5 (not a legal move) next to a legal one.
    write_book("qvbook.bin", {{"d4", 50, 0}});
    {
        book_file book;
        // The third argument opens the file for update. The added entry is the last one, at
        // next_free - 1, and the header is rewritten with the new next_free.
        ASSERT_TRUE(book_file_open("qvbook.bin", book, true));
        book_entry e;
        ASSERT_NE(book_entry_find_or_add(&e, book, key_lo(), key_hi(), 0, make_move_word(12, 36)),
                  0);
        e.count = 500;
        unsigned char header[book_header_size];
        book_header_pack(book.buckets, book.next_free, header);
        std::fseek(book.file, 0, SEEK_SET);
        std::fwrite(header, 1, sizeof header, book.file);
        ASSERT_EQ(book_entry_write(book.file, e, book_entry_offset(book, book.next_free - 1)), 0);
        book_file_close(book);
    }
    ASSERT_TRUE(book_file_open("qvbook.bin", main_book));
    rng_seed(4);
    // Despite its count of 500, e2-e5 is never played; d4 is played every time.
    EXPECT_EQ(draw_counts(30).at("d4"), 30);
}

// Books whose headers or chains are damaged: reported, unused, no hang.
TEST_F(BookTest, DamagedBooksAreRefusedOrWalkedSafely) {
    // One bucket: all three moves chain from entry 0 into entries 1 and 2, giving 128 + 3 * 20
    // bytes.
    write_book("good.bin", {{"e4", 5, 0}, {"d4", 4, 0}, {"c4", 3, 0}}, 1);
    std::vector<unsigned char> good(fs::file_size("good.bin"));
    {
        std::FILE* in = std::fopen("good.bin", "rb");
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(std::fread(good.data(), 1, good.size(), in), good.size());
        std::fclose(in);
    }
    ASSERT_EQ(good.size(), 128u + 20u * 3u);
    // A copy of the good book with a 32-bit little-endian value written at offset.
    const auto patched = [&](int offset, std::uint32_t value) {
        std::vector<unsigned char> b = good;
        for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<unsigned char>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool opens;
    };
    // Cutting 7 bytes breaks the size rule of header plus entries.
    std::vector<unsigned char> cut(good.begin(), good.end() - 7);
    std::vector<unsigned char> magic = good;
    magic[3] = 'X';
    // Header damage must make the open fail. Chain damage still opens, and the chain must be
    // walked without hanging.
    const std::vector<Case> cases = {
        {"buckets0", patched(12, 0), false},
        {"entrysize0", patched(20, 0), false},
        {"offset", patched(16, 100), false},
        {"nextfree", patched(24, 0), false},
        {"cut", cut, false},
        {"magic", magic, false},
        {"header", std::vector<unsigned char>(good.begin(), good.begin() + 60), false},
        // Entry 2's next field points back to entry 1: a cycle.
        {"cycle", patched(128 + 2 * 20 + 8, 1), true},
        // A next field past the entries.
        {"outside", patched(128 + 2 * 20 + 8, 99), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file_replacing(c.name, c.bytes));
        book_file book;
        EXPECT_EQ(book_file_open(c.name, book), c.opens) << c.name;
        if (!c.opens) continue;
        // A position that is not in the book walks the whole chain.
        book_entry e;
        // A key that is not in the book makes find walk the whole damaged chain and return null;
        // the real position must still be found.
        EXPECT_EQ(book_entry_find(&e, book, 0x12345678, 1, 0), nullptr) << c.name;
        EXPECT_NE(book_entry_find(&e, book, key_lo(), key_hi(), 0), nullptr) << c.name;
        std::vector<move_entry> list = root_list();
        move_entry moves[50];
        std::uint32_t counts[50];
        int flags[50];
        char names[50][book_name_size];
        // All three moves are collected exactly once despite the bad next field.
        EXPECT_EQ(book_collect_moves(book, 0, key_lo(), key_hi(), moves, counts, flags, 50,
                                     list.data(), static_cast<int>(list.size()), names),
                  3)
            << c.name;
        book_file_close(book);
        book_file update;
        ASSERT_TRUE(book_file_open(c.name, update, true));
        // Adding a new position to a damaged book must still give a non-negative result.
        EXPECT_GE(book_entry_find_or_add(&e, update, 0x12345678, 1, 0, 77), 0) << c.name;
        book_file_close(update);
    }
}

// A chain that runs in a circle in a book of many entries: each of the
// position's moves is listed once, however many laps the walk could make.
TEST_F(BookTest, LoopingChainListsEachMoveOnce) {
    // All three moves share the home bucket key_lo mod 64, so the two overflow entries are 64 and
    // 65.
    constexpr std::uint32_t buckets = 64;
    write_book("loop.bin", {{"e4", 5, 0}, {"d4", 4, 0}, {"c4", 3, 0}}, buckets);
    std::vector<unsigned char> good(fs::file_size("loop.bin"));
    {
        std::FILE* in = std::fopen("loop.bin", "rb");
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(std::fread(good.data(), 1, good.size(), in), good.size());
        std::fclose(in);
    }
    // The three moves share the home entry; d4 and c4 are overflow entries 64 and 65.
    ASSERT_EQ(good.size(), 128u + 20u * (buckets + 2));
    const std::uint32_t home = key_lo() % buckets;
    struct Case {
        const char* name;
        std::uint32_t target;  // where the last entry's next field points
    };
    // The last entry's next field points to itself, back to entry 64, or back to the home entry.
    const Case cases[] = {{"itself", buckets + 1}, {"first_overflow", buckets}, {"home", home}};
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        // The next field of entry 65, the last on the chain.
        const std::size_t field = 128 + (buckets + 1) * 20 + 8;
        for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<unsigned char>(c.target >> (8 * i));
        ASSERT_TRUE(write_file_replacing("loop.bin", bytes));
        book_file book;
        ASSERT_TRUE(book_file_open("loop.bin", book)) << c.name;
        std::vector<move_entry> list = root_list();
        move_entry moves[book_max_candidates];
        std::uint32_t counts[book_max_candidates];
        int flags[book_max_candidates];
        char names[book_max_candidates][book_name_size];
        const int n = book_collect_moves(book, 0, key_lo(), key_hi(), moves, counts, flags,
                                         book_max_candidates, list.data(),
                                         static_cast<int>(list.size()), names);
        // A negative count is read as zero. Sorted, the names must be exactly c4, d4 and e4, each
        // once.
        std::vector<std::string> listed(names, names + std::max(n, 0));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{"c4", "d4", "e4"})) << c.name;
        book_file_close(book);
    }
}

TEST_F(BookTest, FindOrAddStoresAMoveOnceAndSharesABucket) {
    // An empty book with 3 buckets, opened for update.
    write_book("qvbook.bin", {}, 3);
    book_file book;
    ASSERT_TRUE(book_file_open("qvbook.bin", book, true));
    book_entry e;
    // Adding the same key and move twice must return the same offset, not a second entry.
    const long a = book_entry_find_or_add(&e, book, 7, 1, 0, 100);
    const long b = book_entry_find_or_add(&e, book, 7, 1, 0, 100);
    EXPECT_EQ(a, b);
    // key_lo 10 shares bucket 1 with key_lo 7 (mod 3) but not the position.
    const long c = book_entry_find_or_add(&e, book, 10, 1, 0, 100);
    EXPECT_NE(c, a);
    EXPECT_EQ(book.next_free, 4u);  // 3 home entries and one overflow entry
    // find matches both key words and the side: key_hi 2, or side 1, misses.
    EXPECT_EQ(book_entry_find(&e, book, 10, 2, 0), nullptr);
    EXPECT_NE(book_entry_find(&e, book, 10, 1, 0), nullptr);
    EXPECT_EQ(book_entry_find(&e, book, 10, 1, 1), nullptr);
    book_file_close(book);
}

TEST_F(BookTest, SelectionRuleByModeResultAndSide) {
    struct Case {
        int mode, annotation, result, side, annotated_only, weight;
    };
    // Each row gives mode, annotation, result, side, annotated_only and the expected weight. For
    // example, mode 2 with result 1 gives 2 for side 0 but 0 for side 1.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1},   {3, 0, 0, 0, 0, 0},  {3, 0, 0, 1, 0, 0},  {4, 0, 0, 1, 0, 1},
        {4, 0, 0, 0, 0, 0},   {2, 0, 1, 0, 0, 2},  {2, 0, 1, 1, 0, 0},  {2, 0, 0, 1, 0, 1},
        {5, 0, -1, 1, 0, 2},  {1, 3, -1, 0, 0, 1}, {3, 3, 0, 0, 0, 1},  {1, 0, -2, 0, 0, 1},
        {0, 0, 1, 0, 1, 0},   {0, 2, 1, 0, 1, 1},  {3, 0, -1, 1, 0, 1}, {3, 0, -1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(book_move_weight(c.mode, c.annotation, c.result, c.side, c.annotated_only),
                  c.weight)
            << c.mode << " " << c.annotation << " " << c.result << " " << c.side;
}

TEST_F(BookTest, PruningKeepsChainsIntactAndFindable) {
    // 40 positions with 3 moves each make 120 entries, far past the 10 slots, so mem_book_add must
    // make room as it goes.
    mem_book table;
    table.buckets = 5;
    table.next_free = 5;
    table.entries.assign(10, book_entry{});
    // Positions with key_lo 1..40, all in few buckets; counts 1..4, some flagged.
    for (std::uint32_t k = 1; k <= 40; ++k) {
        for (std::uint32_t m = 0; m < 3; ++m) {
            book_entry* e = mem_book_add(table, k, k * 7, static_cast<int>(k & 1), 100 + m);
            ASSERT_NE(e, nullptr);
            // Counts cycle from 1 to 4: k=1, m=0 gives 2, and k=2, m=1 gives 4. Only move 0 of k =
            // 9, 18, 27 and 36 is flagged.
            e->count = (k + m) % 4 + 1;
            e->flags = static_cast<std::int8_t>(k % 9 == 0 && m == 0 ? 2 : 0);
        }
    }
    // The value returned is the table's new end and becomes next_free.
    const long end = mem_book_prune(table, 3);
    ASSERT_GT(end, 0);
    table.next_free = static_cast<std::uint32_t>(end);
    for (std::uint32_t k = 1; k <= 40; ++k) {
        for (std::uint32_t m = 0; m < 3; ++m) {
            const std::uint32_t count = (k + m) % 4 + 1;
            const bool flagged = k % 9 == 0 && m == 0;
            bool found = false;
            for (book_entry* e = mem_book_find(table, k, k * 7, static_cast<int>(k & 1));
                 e != nullptr; e = mem_book_next_match(table, e, k, k * 7, static_cast<int>(k & 1)))
                if (e->move == 100 + m) found = true;
            // An entry survives only if its count is at least 3 or it is flagged. k=9, m=0 (count
            // 2) stays for its flag; k=1, m=0 (count 2) goes.
            EXPECT_EQ(found, count >= 3 || flagged) << k << " " << m;
        }
    }
    // Every entry in use is reached exactly once from its home.
    std::vector<int> reached(table.next_free, 0);
    // The same check as for the book file: each used entry is reached once from its home bucket.
    for (std::uint32_t h = 0; h < table.buckets; ++h) {
        if (table.entries[h].key_lo == 0 && table.entries[h].key_hi == 0) continue;
        for (std::uint32_t at = h;; at = table.entries[at].next) {
            EXPECT_EQ(table.entries[at].key_lo % table.buckets, h);
            reached[at] += 1;
            if (table.entries[at].next == 0) break;
        }
    }
    for (std::uint32_t i = 0; i < table.next_free; ++i) {
        const bool used = table.entries[i].key_lo != 0 || table.entries[i].key_hi != 0;
        EXPECT_EQ(reached[i], used ? 1 : 0) << i;
    }
}

TEST_F(BookTest, BuildFromPgnByModeAndAnnotation) {
    // A drawn game with 1.e4 and 2.Nf3!!, and a game 1.d4 won by White.
    std::ofstream("games.pgn") << "[Result \"1/2-1/2\"]\n\n1. e4 e5 2. Nf3!! Nc6 1/2-1/2\n\n"
                                  "[Result \"1-0\"]\n\n1. d4 d5 2. c4 1-0\n";
    struct Case {
        int mode;
        std::map<std::string, std::uint32_t> first_moves;  // counts at the start
    };
    // Expected counts at the start: mode 0 counts each game once; mode 3 keeps only the won game;
    // mode 2 gives the winner's d4 weight 2.
    const Case cases[] = {
        {0, {{"e4", 1}, {"d4", 1}}},
        {3, {{"d4", 1}}},
        {2, {{"e4", 1}, {"d4", 2}}},
    };
    for (const Case& c : cases) {
        // The 11 is the bucket count (0 is refused in a later test). The new book is left open as
        // main_book.
        book_create_from_pgn("games.pgn", "qvbook.bin", 100, 11, 1, c.mode, 0);
        ASSERT_NE(main_book.file, nullptr);
        std::vector<move_entry> list = root_list();
        move_entry moves[50];
        std::uint32_t counts[50];
        int flags[50];
        char names[50][book_name_size];
        const int n = book_collect_moves(main_book, 0, key_lo(), key_hi(), moves, counts, flags,
                                         50, list.data(), static_cast<int>(list.size()), names);
        std::map<std::string, std::uint32_t> got;
        for (int i = 0; i < n; ++i) got[names[i]] = counts[i];
        EXPECT_EQ(got, c.first_moves) << "mode " << c.mode;
    }
    // "!!" enters in every mode with flags 3.
    book_create_from_pgn("games.pgn", "qvbook.bin", 100, 11, 1, 3, 0);
    // The moves are played on the board so that key_lo and key_hi name the position after 1.e4 e5.
    play_and_record_move(0, parse_move("e4", 0, nullptr, nullptr), no_score, 0);
    play_and_record_move(1, parse_move("e5", 1, nullptr, nullptr), no_score, 0);
    std::vector<move_entry> list = root_list();
    move_entry moves[50];
    std::uint32_t counts[50];
    int flags[50];
    char names[50][book_name_size];
    ASSERT_EQ(book_collect_moves(main_book, 0, key_lo(), key_hi(), moves, counts, flags, 50,
                                 list.data(), static_cast<int>(list.size()), names),
              1);
    // Even in mode 3, which drops the drawn game, Nf3!! is entered with flags 3, and its name
    // keeps the "!!".
    EXPECT_STREQ(names[0], "Nf3!!");
    EXPECT_EQ(flags[0], 3);
}

TEST_F(BookTest, RefusedBucketCountLeavesNoBook) {
    std::ofstream("games.pgn") << "1. e4 e5 *\n";
    // A bucket count of 0 is refused and no file is left behind.
    book_create_from_pgn("games.pgn", "qvbook.bin", 100, 0, 1, 0, 0);
    EXPECT_FALSE(fs::exists("qvbook.bin"));
}

TEST_F(BookTest, FirstLearnEventCreatesTheLearnBook) {
    const move_word e4 = parse_move("e4", 0, nullptr, nullptr);
    // With no learn book yet, the first update creates one of 400128 bytes, which is 128 + 20 *
    // 20000.
    learn_book_update(e4, key_lo(), key_hi(), 0);
    ASSERT_TRUE(fs::exists("qvlearn.bin"));
    EXPECT_EQ(fs::file_size("qvlearn.bin"), 400128u);
    book_entry e;
    ASSERT_NE(book_entry_find(&e, learn_book, key_lo(), key_hi(), 0), nullptr);
    EXPECT_EQ(e.count, 1u);
    // The learned entry has count 1 and flags -3; its move is stored as e4 masked to 15 bits.
    EXPECT_EQ(e.flags, -3);
    EXPECT_EQ(e.move, e4 & 0x7fff);
    // A damaged learn book is kept aside and made anew.
    book_file_close(learn_book);
    { std::ofstream("qvlearn.bin", std::ios::trunc) << "garbage"; }
    // A learn book that cannot be opened is kept as qvlearn.bin.bad, and a new full-size one is
    // made.
    learn_book_update(e4, key_lo(), key_hi(), 0);
    EXPECT_TRUE(fs::exists("qvlearn.bin.bad"));
    EXPECT_EQ(fs::file_size("qvlearn.bin"), 400128u);
}

// Learned positions, in a private folder.
TEST_F(BookTest, LearnRingWrapsAfterCapacityRecords) {
    alloc_hash_table(1 << 16);
    cmd_pos_learn("1");
    ASSERT_NE(learn.bin, nullptr);
    // Turning learning on creates learnpos.bin with only its 128-byte header.
    EXPECT_EQ(fs::file_size("learnpos.bin"), 128u);
    // 10001 records of 16 bytes go into a ring of 10000, so the file stops growing at 10000
    // records and the ring index wraps to 1.
    for (int i = 0; i < 10001; ++i) write_learn_record(i % 100, 5, 0);
    std::fflush(learn.bin);
    EXPECT_EQ(fs::file_size("learnpos.bin"), 128u + 16u * 10000u);
    std::FILE* f = std::fopen("learnpos.bin", "rb");
    ASSERT_NE(f, nullptr);
    unsigned char header[16];
    ASSERT_EQ(std::fread(header, 1, 16, f), 16u);
    std::fclose(f);
    // The ring index is a little-endian 16-bit value at header bytes 12 and 13.
    EXPECT_EQ(header[12] | header[13] << 8, 1);  // the ring index
    EXPECT_EQ(learn.count, 10000u);
    EXPECT_EQ(learn.ring, 1u);
    cmd_pos_learn("0");
}

TEST_F(BookTest, LearningNeedsAMarginFromAPreviousScoreNotTooLow) {
    alloc_hash_table(1 << 16);
    cmd_pos_learn("1");
    game_record.start_position_game = 1;
    struct Case {
        int last, score, learned;
    };
    // Each case is (last, score, learned): from 50, a score of 5 is learned but 15 is not; from
    // -150, -200 is learned, but from -250, -400 is not.
    const Case cases[] = {{50, 5, 1}, {50, 15, 0}, {-250, -400, 0}, {-150, -200, 1}};
    const move_word e4 = parse_move("e4", 0, nullptr, nullptr);
    for (const Case& c : cases) {
        const std::uint32_t before = learn.count;
        record_learned_position(c.score, c.score, 8, c.last, 0, e4);
        EXPECT_EQ(learn.count - before, static_cast<std::uint32_t>(c.learned))
            << c.last << " -> " << c.score;
    }
    cmd_pos_learn("0");
}

TEST_F(BookTest, ClearingTheHashTablePlantsTheLearnedPositionsAgain) {
    alloc_hash_table(1 << 16);
    cmd_pos_learn("1");
    // A record with score -77, depth 12 and move e4, for the current position.
    write_learn_record(-77, 12, parse_move("e4", 0, nullptr, nullptr));
    clear_hash_table();
    int score = 0;
    int depth = 0;
    std::uint32_t move = 0;
    // Clearing the table plants the record back: the probe gives 3, score -77 and depth 12 * 64 =
    // 768.
    ASSERT_EQ(hash_probe(0, 0, score, move, depth), 3);
    EXPECT_EQ(score, -77);
    EXPECT_EQ(depth, 12 * 64);
    // With learning off, a cleared table stays empty.
    cmd_pos_learn("0");
    clear_hash_table();
    EXPECT_EQ(hash_probe(0, 0, score, move, depth), 0);
}

// The move text of the game log: score, depth and time of each move.
TEST_F(BookTest, LoggedMovesCarryScoreDepthAndTime) {
    // ply_time and ply_depth are indexed from 1 for White's first move.
    driver.ply_time[1] = 2.6;
    driver.ply_depth[1] = 9;
    // Score 35 is written as 0.35 with depth 9, and 2.6 s shows as 3s.
    play_and_record_move(0, parse_move("e4", 0, nullptr, nullptr), 35, 1024);
    driver.ply_time[2] = 12.4;
    // With no_score, only the time is written.
    play_and_record_move(1, parse_move("e5", 1, nullptr, nullptr), no_score, 0);
    driver.ply_time[3] = -1.0;
    driver.ply_depth[3] = 12;
    // 29995 is written as +M03 with depth 12, a time of -1.0 as 0s, and the last argument 2 adds
    // "!" to the move.
    play_and_record_move(0, parse_move("Qh5", 0, nullptr, nullptr), 29995, 1024, 2);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The result comment and the result follow the moves.
    write_pgn_moves(f, "1-0 {White mates}", 1);
    std::rewind(f);
    char text[512] = "";
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    text[n] = '\0';
    std::fclose(f);
    EXPECT_STREQ(text, "1. e4 {0.35/9 3s} e5 {12s} 2. Qh5! {+M03/12 0s} {White mates} 1-0");
}

}  // namespace
}  // namespace vlek
