/*
 * Tests the byte layout of a book record, the ECO text of an ECO field, find_book_position over an
 * order index of entries, and which stored move codes decode_book_moves keeps. The layout test
 * writes every field and then reads both the raw bytes and the getters. The search test builds its
 * order index by inserting each entry at the place a failed search returns, then checks that the
 * order ascends and that every key is found at its place.
 */
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "openings/book_moves.h"
#include "openings/book_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvane::openings {
namespace {

TEST(BookRecord, FieldOffsets)
{
    CbkEntry e;
    // Every field is set to a value whose bytes are easy to spot: first_game is stored
    // little-endian from byte 0, parent from byte 4, parent2 from byte 8, the ply from byte 12,
    // the ECO field from 14, games from 16 and the next moves from 48.
    set_first_game(e, 0x01020304);
    set_parent(e, -2);
    set_parent2(e, 7);
    set_record_ply(e, -1);
    set_eco_field(e, eco_field_value(123, 7));
    set_games(e, 32767);
    next_moves(e)[0] = 9;
    EXPECT_EQ(e.bytes[0], 4);
    EXPECT_EQ(e.bytes[3], 1);
    EXPECT_EQ(e.bytes[4], 0xFE);
    EXPECT_EQ(e.bytes[7], 0xFF);
    EXPECT_EQ(e.bytes[8], 7);
    EXPECT_EQ(e.bytes[12], 0xFF);
    EXPECT_EQ(e.bytes[13], 0xFF);
    // key_ply reads the same bytes that set_record_ply wrote, -1 as 0xFFFF.
    EXPECT_EQ(e.key_ply(), -1);
    EXPECT_EQ(e.bytes[16], 0xFF);
    EXPECT_EQ(e.bytes[17], 0x7F);
    EXPECT_EQ(e.bytes[48], 9);
    EXPECT_EQ(first_game(e), 0x01020304);
    EXPECT_EQ(parent(e), -2);
    EXPECT_EQ(parent2(e), 7);
    EXPECT_EQ(games(e), 32767);
    // eco_field_value(number, sub) packs number + sub * 512 - 32768, here 123 + 3584 - 32768 =
    // -29061.
    EXPECT_EQ(eco_field(e), 123 + 7 * 512 - 32768);
}

struct EcoCase {
    const char* name;
    int eco;
    const char* text;
};

class EcoTextTable : public ::testing::TestWithParam<EcoCase> {};

TEST_P(EcoTextTable, Text)
{
    EXPECT_EQ(book_eco_text(static_cast<std::int16_t>(GetParam().eco)), GetParam().text);
}

// Numbers 1..500 run A00..E99, 100 to a letter, so 123 is B22 and 261 is C60; a sub above 0 adds
// /NN, while -32768, 0, number 0 with a sub and numbers above 500 all give an empty text.
INSTANTIATE_TEST_SUITE_P(Eco, EcoTextTable,
                         ::testing::Values(EcoCase{"None", -32768, ""}, EcoCase{"Zero", 0, ""},
                                           EcoCase{"A00", 1 - 32768, "A00"}, EcoCase{"E99", 500 - 32768, "E99"},
                                           EcoCase{"B22Sub7", 123 + 7 * 512 - 32768, "B22/07"},
                                           EcoCase{"C60Sub99", 261 + 99 * 512 - 32768, "C60/99"},
                                           EcoCase{"NumberZeroWithSub", 5 * 512 - 32768, ""},
                                           EcoCase{"Above500", 501 - 32768, ""}),
                         [](const ::testing::TestParamInfo<EcoCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// Keys of the positions of a few FENs, for the search table.
CbkEntry key_of(const std::string& fen)
{
    auto g = std::make_unique<chess::GameState>();
    EXPECT_FALSE(chess::read_fen(*g, fen).has_value());
    chess::make_position_key(*g);
    return g->current_cbk_entry;
}

TEST(FindBookPosition, Table)
{
    const std::vector<std::string> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1",
        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    };
    std::vector<CbkEntry> keys;
    for (const auto& fen : fens) keys.push_back(key_of(fen));
    // Entries 1..5 in creation order, order[] in book order.
    std::vector<CbkEntry> entries(1);
    entries.insert(entries.end(), keys.begin(), keys.end());
    std::vector<std::int32_t> order(1, 0);
    std::int32_t count = 0;
    std::int32_t index = 0;
    // With nothing in order the search fails and names place 1.
    EXPECT_FALSE(find_book_position(entries, order, 0, keys[0], index));
    EXPECT_EQ(index, 1);
    for (std::int32_t e = 1; e <= 5; ++e) {
        ASSERT_FALSE(find_book_position(entries, order, count, entries[static_cast<std::size_t>(e)], index));
        // Inserting at the place a failed search returns keeps order sorted, and order[0] stays in
        // front.
        order.insert(order.begin() + index, e);
        ++count;
    }
    for (std::int32_t i = 1; i < count; ++i) {
        // Each neighbour pair must compare strictly below 0, so no two keys are equal.
        EXPECT_LT(chess::compare_position_keys(entries[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])],
                                               entries[static_cast<std::size_t>(order[static_cast<std::size_t>(i + 1)])]),
                  0);
    }
    // Every key is found at its place, the first and the last included.
    for (std::int32_t i = 1; i <= count; ++i) {
        ASSERT_TRUE(find_book_position(entries, order, count,
                                       entries[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])], index));
        EXPECT_EQ(index, i);
    }
    // A key before every entry goes to 1, one after every entry to count + 1.
    const CbkEntry first = key_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // This FEN is the first one in the table, so its key equals an entry and is found rather than
    // placed.
    EXPECT_TRUE(find_book_position(entries, order, count, first, index));
    const CbkEntry none = key_of("K7/8/8/8/8/8/8/7k w - - 0 1");
    EXPECT_FALSE(find_book_position(entries, order, count, none, index));
    // A key after every entry fails and names count + 1, the place past the end.
    EXPECT_EQ(index, count + 1);
    const CbkEntry more = key_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::vector<std::int32_t> one = {0, 2};
    // With only entry 2 in the order, the start key is not found and names place 1, before entry
    // 2.
    EXPECT_FALSE(find_book_position(entries, one, 1, more, index));
    EXPECT_EQ(index, 1);
}

TEST(BookMoves, DropsEmptyUnknownDummyAndIllegal)
{
    auto g = std::make_unique<chess::GameState>();
    chess::setup_start_position(*g);
    g->level().white_to_move = true;
    chess::MoveList list;
    (void)chess::generate_moves(g->level(), 300, true, list);
    const int e4 = list.find("e2-e4");
    ASSERT_GT(e4, 0);
    // Of these eight codes only slot 1 (e2-e4) and slot 5 (code 1) survive; the 255s, 0 and 120
    // are dropped.
    std::array<std::uint8_t, 8> codes = {static_cast<std::uint8_t>(e4), 255, 0, 120, 1, 255, 255, 255};
    const auto moves = decode_book_moves(g->level(), true, codes);
    ASSERT_EQ(moves.size(), 2U);
    // A kept move carries its 1-based slot, its code and its move text.
    EXPECT_EQ(moves[0], (BookMove{1, static_cast<std::uint8_t>(e4), "e2-e4"}));
    EXPECT_EQ(moves[1].slot, 5);
    // A king left in check: the move is dropped.
    auto pinned = std::make_unique<chess::GameState>();
    // White's king on e1 is already attacked along the first rank by the rook on a1, so Re2-e5,
    // though listed by generate_moves, leaves it in check.
    ASSERT_FALSE(chess::read_fen(*pinned, "4k3/8/8/8/8/8/4R3/r3K3 w - - 0 1").has_value());
    (void)chess::generate_moves(pinned->level(), 300, true, list);
    const int rook_up = list.find("Re2-e5");
    ASSERT_GT(rook_up, 0);
    std::array<std::uint8_t, 8> pinned_codes = {static_cast<std::uint8_t>(rook_up), 255, 255, 255, 255, 255, 255, 255};
    EXPECT_TRUE(decode_book_moves(pinned->level(), true, pinned_codes).empty());
}

}  // namespace
}  // namespace korvane::openings
