#include "book_fixture.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "chess/san_match.h"
#include "database/quick_sort.h"
#include "openings/book_builder.h"

#include <algorithm>
#include <random>

namespace korvane::openings {
namespace {

using Codes = std::array<std::uint8_t, next_moves_size>;

// Move bytes of a game of coordinate moves.
std::vector<std::uint8_t> moves_of(const std::string& moves)
{
    return test::game_record(test::TestGame{moves}).move_bytes;
}

CbkEntry record_at(const std::vector<std::uint8_t>& book, std::size_t n)
{
    CbkEntry e;
    std::copy_n(book.begin() + static_cast<std::ptrdiff_t>((n - 1) * book_record_size), book_record_size,
                e.bytes.begin());
    return e;
}

// The move-list code of a long algebraic move in the position of fen.
std::uint8_t code_of(const std::string& fen, const std::string& move)
{
    auto g = std::make_unique<chess::GameState>();
    EXPECT_FALSE(chess::read_fen(*g, fen).has_value());
    (void)chess::generate_moves(*g, 300, g->level().white_to_move);
    return static_cast<std::uint8_t>(g->move_list.find(move));
}

constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(BookBuilder, TwoGames)
{
    BookBuilder builder(2, 1000);
    ASSERT_TRUE(builder.add_game(1, 0, moves_of("e2e4 e7e5 g1f3")));
    ASSERT_TRUE(builder.add_game(2, 0, moves_of("d2d4 d7d5 c2c4")));
    const auto book = builder.book_bytes();
    ASSERT_EQ(book.size(), 3 * book_record_size);
    const CbkEntry r1 = record_at(book, 1);
    const CbkEntry r2 = record_at(book, 2);
    const CbkEntry r3 = record_at(book, 3);
    EXPECT_EQ(first_game(r1), 1);
    EXPECT_EQ(games(r1), 2);
    EXPECT_EQ(record_ply(r1), -1);
    EXPECT_EQ(parent(r1), 0);
    EXPECT_EQ(parent2(r1), 0);
    EXPECT_EQ(eco_field(r1), -32768);
    const std::uint8_t e4 = code_of(start_fen, "e2-e4");
    const std::uint8_t d4 = code_of(start_fen, "d2-d4");
    EXPECT_EQ(next_moves(r1)[0], e4);
    EXPECT_EQ(next_moves(r1)[1], d4);
    EXPECT_EQ(next_moves(r1)[2], 255);
    EXPECT_EQ(parent(r2), 1);
    EXPECT_EQ(record_ply(r2), 0);
    EXPECT_EQ(first_game(r2), 1);
    EXPECT_EQ(next_moves(r2)[0], code_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7-e5"));
    EXPECT_EQ(parent(r3), 1);
    EXPECT_EQ(first_game(r3), 2);
    EXPECT_EQ(next_moves(r3)[0], code_of("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", "d7-d5"));
}

TEST(BookBuilder, GameEndingWithinDepthAddsItsLastPosition)
{
    BookBuilder builder(2, 1000);
    ASSERT_TRUE(builder.add_game(1, 221, moves_of("e2e4 e7e5")));
    const auto book = builder.book_bytes();
    ASSERT_EQ(book.size(), 3 * book_record_size);
    bool found = false;
    for (std::size_t n = 1; n <= 3; ++n) {
        const CbkEntry r = record_at(book, n);
        EXPECT_EQ(eco_field(r), 221 - 32768);
        if (record_ply(r) == 1) {
            found = true;
            for (const std::uint8_t c : next_moves(r)) EXPECT_EQ(c, 255);
        }
    }
    EXPECT_TRUE(found);
}

TEST(BookBuilder, RepeatedPositionTranspositionAndVariations)
{
    // 1.Nf3 Nf6 2.Ng1 Ng8 comes back to the start: games counts 2, and the
    // start position (ply -1) never gets a second parent.
    BookBuilder builder(10, 1000);
    ASSERT_TRUE(builder.add_game(1, 0, moves_of("g1f3 g8f6 f3g1 f6g8 e2e4")));
    const auto& entries = builder.entries();
    EXPECT_EQ(games(entries[1].record), 2);
    EXPECT_EQ(parent2(entries[1].record), 4);  // reached again from the position after 2.Ng1
    // Two orders of the same moves: the second path gives parent2.
    BookBuilder transpose(4, 1000);
    ASSERT_TRUE(transpose.add_game(1, 0, moves_of("e2e4 e7e5 g1f3")));
    ASSERT_TRUE(transpose.add_game(2, 0, moves_of("g1f3 e7e5 e2e4")));
    int with_parent2 = 0;
    for (std::size_t i = 1; i < transpose.entries().size(); ++i)
        with_parent2 += parent2(transpose.entries()[i].record) != 0 ? 1 : 0;
    EXPECT_EQ(with_parent2, 1);
}

TEST(BookBuilder, VariationsAddNothing)
{
    auto record = test::game_record(test::TestGame{"e2e4 e7e5"});
    // 1.e4 (1.d4) e5: a variation after the first move.
    auto g = std::make_unique<chess::GameState>();
    chess::setup_start_position(*g);
    g->level().white_to_move = true;
    std::vector<std::string> tokens = {"e2e4", "(", "d2d4", ")", "e7e5"};
    std::vector<bool> flags(tokens.size(), false);
    ASSERT_TRUE(chess::encode_san_moves(*g, tokens, flags).complete);
    std::vector<std::uint8_t> bytes(g->move_bytes.begin(), g->move_bytes.begin() + g->ply_count);
    BookBuilder builder(10, 1000);
    ASSERT_TRUE(builder.add_game(1, 0, bytes));
    EXPECT_EQ(builder.count(), 3);  // start, after 1.e4, after 1...e5
    // A variation after the last main-line move: the last position is not added.
    std::vector<std::string> tail = {"e2e4", "e7e5", "(", "c7c5", ")"};
    chess::setup_start_position(*g);
    g->level().white_to_move = true;
    std::vector<bool> tail_flags(tail.size(), false);
    ASSERT_TRUE(chess::encode_san_moves(*g, tail, tail_flags).complete);
    BookBuilder ends(10, 1000);
    ASSERT_TRUE(ends.add_game(1, 0, std::vector<std::uint8_t>(g->move_bytes.begin(), g->move_bytes.begin() + g->ply_count)));
    EXPECT_EQ(ends.count(), 2);
}

TEST(BookBuilder, UndecodableMoveKeepsWhatWasAdded)
{
    BookBuilder builder(10, 1000);
    EXPECT_FALSE(builder.add_game(1, 0, std::vector<std::uint8_t>{moves_of("e2e4")[0], 120}));
    EXPECT_EQ(builder.count(), 1);
}

TEST(BookBuilder, CapacityKeepsVisitsCounting)
{
    BookBuilder builder(40, 5);
    ASSERT_TRUE(builder.add_game(1, 0, moves_of("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6")));
    ASSERT_TRUE(builder.add_game(2, 0, moves_of("e2e4 c7c5")));
    EXPECT_EQ(builder.count(), 5);
    EXPECT_EQ(builder.book_bytes().size(), 5 * book_record_size);
    EXPECT_EQ(games(builder.entries()[1].record), 2);
    EXPECT_EQ(games(builder.entries()[2].record), 2);
}

TEST(BookBuilder, PositionsDroppedAtCapacityKeepTranspositionLinks)
{
    // Game 2 reaches the position after 1.e4 e5 2.Nf3 Nc6 by another order
    // and gives it its second parent; game 3 reaches it once more through
    // positions that the full table drops, which leaves both links alone.
    BookBuilder builder(40, 8);
    ASSERT_TRUE(builder.add_game(1, 0, moves_of("e2e4 e7e5 g1f3 b8c6")));
    ASSERT_TRUE(builder.add_game(2, 0, moves_of("g1f3 b8c6 e2e4 e7e5")));
    ASSERT_EQ(builder.count(), 8);
    const auto& entries = builder.entries();
    const CbkEntry& meeting = entries[5].record;  // the position after the fourth move
    ASSERT_EQ(parent(meeting), 4);
    ASSERT_EQ(parent2(meeting), 8);
    ASSERT_TRUE(builder.add_game(3, 0, moves_of("e2e4 b8c6 g1f3 e7e5")));
    EXPECT_EQ(builder.count(), 8);
    EXPECT_EQ(games(meeting), 3);
    EXPECT_EQ(parent(meeting), 4);
    EXPECT_EQ(parent2(meeting), 8);
}

struct TieCase {
    const char* name;
    std::vector<int> counts;  // of slots 1..n
    std::vector<int> slots;   // the slots written, most played first
};

class TieOrder : public ::testing::TestWithParam<TieCase> {};

TEST_P(TieOrder, QuickSortOrder)
{
    std::array<std::uint8_t, build_move_slots> moves{};
    std::array<std::int32_t, build_move_slots> counts{};
    moves.fill(255);
    const auto& c = GetParam();
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
        moves[i] = static_cast<std::uint8_t>(i + 1);  // code = slot number
        counts[i] = c.counts[i];
    }
    const Codes top = most_played_moves(moves, counts);
    for (std::size_t t = 0; t < c.slots.size(); ++t) EXPECT_EQ(top[t], c.slots[t]) << t;
    for (std::size_t t = c.slots.size(); t < top.size(); ++t) EXPECT_EQ(top[t], 255);
}

// Every slot sorted by the quicksort and read from the top: the order the
// book's next moves must have.
Codes sorted_top(const std::array<std::uint8_t, build_move_slots>& moves,
                 const std::array<std::int32_t, build_move_slots>& counts)
{
    std::array<std::int32_t, build_move_slots + 1> key{};
    std::array<std::int32_t, build_move_slots + 1> value{};
    for (int s = 1; s <= build_move_slots; ++s) {
        const auto i = static_cast<std::size_t>(s - 1);
        key[static_cast<std::size_t>(s)] = moves[i] != empty_move_slot ? counts[i] : 0;
        value[static_cast<std::size_t>(s)] = s;
    }
    database::quick_sort(key, value, 1, build_move_slots);
    Codes top{};
    for (std::size_t t = 1; t <= next_moves_size; ++t)
        top[t - 1] = moves[static_cast<std::size_t>(value[build_move_slots + 1 - t] - 1)];
    return top;
}

// Slots filled from the first as the builder fills them, with counts drawn
// from small ranges (many ties) and large ones (few), the end-of-game code
// among the moves, and now and then a slot left empty in between.
TEST(Book, NextMovesAreTheSortedTopForEveryFilling)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::array<std::uint8_t, build_move_slots> moves{};
        std::array<std::int32_t, build_move_slots> counts{};
        moves.fill(empty_move_slot);
        const auto filled = static_cast<std::size_t>(random() % (build_move_slots + 1));
        const std::int32_t range = round % 2 == 0 ? 4 : 100000;
        for (std::size_t i = 0; i < filled; ++i) {
            moves[i] = random() % 23 == 0 ? empty_move_slot : static_cast<std::uint8_t>(1 + random() % 120);
            counts[i] = 1 + static_cast<std::int32_t>(random() % static_cast<unsigned>(range));
            if (random() % 50 == 0) counts[i] = 0;
        }
        ASSERT_EQ(most_played_moves(moves, counts), sorted_top(moves, counts)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Book, TieOrder,
                         ::testing::Values(TieCase{"ThreeEqual", {1, 1, 1}, {1, 3, 2}},
                                           TieCase{"FiveThreeFiveThree", {5, 3, 5, 3}, {3, 1, 4, 2}},
                                           TieCase{"TwoEqual", {1, 1}, {1, 2}}),
                         [](const ::testing::TestParamInfo<TieCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace korvane::openings
