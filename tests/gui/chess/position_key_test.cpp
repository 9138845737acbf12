/*
 * Tests the position key: the record's byte layout, the key that make_position_key builds from a
 * board, the board that read_position_key rebuilds from a key, the pawn-count table and the two
 * key orderings. model_key restates the encoding from plain rules, and thousands of random boards
 * are checked against it. Fixed positions pin exact bytes. A round trip shows that cells, side to
 * move and ply survive while the e.p. state is dropped.
 */
#include "test_support.h"

#include "chess/make_move.h"
#include "chess/position_key.h"

#include <iterator>
#include <random>
#include <vector>

namespace korvane::chess {
namespace {

using Bytes = std::vector<int>;

// Copies the map into ints so two entries compare as plain vectors and a mismatch prints numbers.
Bytes pawn_map_bytes(const CbkEntry& e)
{
    const auto map = e.pawn_map();
    return Bytes(map.begin(), map.end());
}

Bytes piece_square_bytes(const CbkEntry& e)
{
    const auto slots = e.piece_squares();
    return Bytes(slots.begin(), slots.end());
}

// The ply is stored low byte first as a signed 16-bit value, so -2 gives FE FF at bytes 12 and 13.
// The pawn map starts at byte 18 and the piece squares at byte 30.
TEST(PositionKey, RecordLayout)
{
    CbkEntry e;
    e.set_key_ply(-2);
    EXPECT_EQ(e.bytes[12], 0xFE);
    EXPECT_EQ(e.bytes[13], 0xFF);
    EXPECT_EQ(e.key_ply(), -2);
    e.pawn_map()[0] = 1;
    e.piece_squares()[0] = 2;
    EXPECT_EQ(e.bytes[18], 1);
    EXPECT_EQ(e.bytes[30], 2);
}

// The key as the plain rules make it: the pawn map square by square in its
// serpentine order, the piece squares in one scan from a1 to h8.
CbkEntry model_key(const Position& pos)
{
    // The pawn map covers ranks 2 to 7 (rows 4 to 9) in 48 two-bit codes: 2 for a White pawn, 0
    // for a Black pawn and 1 otherwise, four to a byte with the first square in the top bits. Even
    // rows run a to h and odd rows h to a, so square 8 is h3. At the start, rank 2 gives two bytes
    // of 10101010 = 170 and each empty rank two bytes of 01010101 = 85.
    CbkEntry e;
    for (int k = 0; k < 48; ++k) {
        const int row = k / 8;
        const int r = 4 + row;
        const int f = 3 + (row % 2 == 0 ? k % 8 : 7 - k % 8);
        const std::uint8_t c = pos.at(r, f);
        const int code = c == white_pawn ? 2 : (c == black_pawn ? 0 : 1);
        e.pawn_map()[static_cast<std::size_t>(k / 4)] |= static_cast<std::uint8_t>(code << (2 * (3 - k % 4)));
    }
    // Slot numbers are 1-based. White's first queen, rook, bishop and knight take 2, 4, 6 and 8;
    // Black's take 17, 15, 13 and 11. Any other code gives 0 and is skipped.
    const auto first_slot = [](std::uint8_t c) {
        switch (c) {
        case white_queen: return 2;
        case white_rook: return 4;
        case white_bishop: return 6;
        case white_knight: return 8;
        case black_queen: return 17;
        case black_rook: return 15;
        case black_bishop: return 13;
        case black_knight: return 11;
        default: return 0;
        }
    };
    auto slots = e.piece_squares();
    for (int r = 3; r <= 10; ++r) {
        for (int f = 3; f <= 10; ++f) {
            const std::uint8_t c = pos.at(r, f);
            if (c == empty_cell || c == border_cell || (c & 7) == pawn_type) continue;
            const bool black = (c & 15) > 7;
            // Rank goes in the high nibble and file in the low one, both 1-based, with Black's
            // ranks mirrored. The Black king on e8 (row 10, file 7) gives rank 9 - 8 = 1 and file
            // 5, which is 0x15, the same as White's king on e1.
            const auto square = static_cast<std::uint8_t>(((black ? 9 - (r - 2) : r - 2) << 4) | (f - 2));
            int slot = c == white_king ? 1 : c == black_king ? 18 : first_slot(c);
            if (slot == 0) continue;
            // A second piece of a kind goes one slot up for White and one down for Black. Only the
            // first slot is checked, so a third piece overwrites the second (see ThreeQueens).
            if (c != white_king && c != black_king && slots[static_cast<std::size_t>(slot - 1)] != 0)
                slot += black ? -1 : 1;
            slots[static_cast<std::size_t>(slot - 1)] = square;
        }
    }
    // level_ply goes in as is with White to move and negated with Black to move.
    e.set_key_ply(static_cast<std::int16_t>(pos.white_to_move ? pos.level_ply : -pos.level_ply));
    return e;
}

// Boards of every kind of cell: piece codes, pawns, many pieces of a kind,
// codes no piece has, border bytes on the playing area.
TEST(PositionKey, KeyOfRandomBoardsIsThePlainRulesKey)
{
    // The fixed seed keeps every run on the same boards. The empty cell is listed three times to
    // weight it, and every third round takes any byte, border and unknown codes included.
    std::mt19937 random(11);
    const std::uint8_t codes[] = {empty_cell,   empty_cell,   empty_cell,   white_pawn, black_pawn, white_king,
                                  black_king,   white_queen,  black_queen,  white_rook, black_rook, white_bishop,
                                  black_bishop, white_knight, black_knight, border_cell, 7,         0x86};
    for (int round = 0; round < 5000; ++round) {
        auto g = test::start_game();
        Position& pos = g->level();
        for (int r = 3; r <= 10; ++r) {
            for (int f = 3; f <= 10; ++f) {
                pos.at(r, f) = round % 3 == 0 ? static_cast<std::uint8_t>(random() % 256)
                                              : codes[random() % std::size(codes)];
            }
        }
        pos.white_to_move = random() % 2 == 0;
        pos.level_ply = static_cast<int>(random() % 300);
        // The fill makes any key byte that make_position_key leaves unset read 0xAB and fail the
        // comparisons.
        g->current_cbk_entry.bytes.fill(0xAB);  // what an earlier key left
        make_position_key(*g);
        const CbkEntry expected = model_key(pos);
        ASSERT_EQ(pawn_map_bytes(g->current_cbk_entry), pawn_map_bytes(expected)) << round;
        ASSERT_EQ(piece_square_bytes(g->current_cbk_entry), piece_square_bytes(expected)) << round;
        ASSERT_EQ(g->current_cbk_entry.key_ply(), expected.key_ply()) << round;
    }
}

TEST(PositionKey, StartPosition)
{
    auto g = test::start_game();
    // The 0xAA fill shows which bytes the key writes; the loops below find bytes 0 to 11, 14 to 17
    // and 48 to 55 untouched.
    g->current_cbk_entry.bytes.fill(0xAA);
    make_position_key(*g);
    const CbkEntry& e = g->current_cbk_entry;
    EXPECT_EQ(e.key_ply(), 0);
    // Slots 1 to 9 hold White's king, queen, an empty second-queen slot, rooks, bishops and
    // knights (a1 = 0x11, e1 = 0x15). Slots 10 to 18 mirror them for Black, whose king on e8 is
    // 0x15 too.
    EXPECT_EQ(pawn_map_bytes(e), Bytes({170, 170, 85, 85, 85, 85, 85, 85, 85, 85, 0, 0}));
    EXPECT_EQ(piece_square_bytes(e), Bytes({0x15, 0x14, 0, 0x11, 0x18, 0x13, 0x16, 0x12, 0x17, 0x17, 0x12, 0x16,
                                            0x13, 0x18, 0x11, 0, 0x14, 0x15}));
    // Fields other than the key are left alone.
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(e.bytes[i], 0xAA);
    for (std::size_t i = 14; i < 18; ++i) EXPECT_EQ(e.bytes[i], 0xAA);
    for (std::size_t i = 48; i < 56; ++i) EXPECT_EQ(e.bytes[i], 0xAA);
}

TEST(PositionKey, AfterE4)
{
    auto g = test::start_game();
    ASSERT_FALSE(make_move(*g, "e2-e4"));
    // make_move leaves the side to move and the ply alone, so they are set by hand.
    g->board[0].white_to_move = false;
    g->board[0].level_ply = 1;
    make_position_key(*g);
    const CbkEntry& e = g->current_cbk_entry;
    EXPECT_EQ(e.key_ply(), -1);
    // Byte 1 holds e2 to h2: one empty square then three White pawns, 01 10 10 10 = 106. Rank 4 is
    // row 2, even, so it runs a to h, and byte 5 holds e4 to h4: 10 01 01 01 = 149.
    EXPECT_EQ(pawn_map_bytes(e), Bytes({170, 106, 85, 85, 85, 149, 85, 85, 85, 85, 0, 0}));
    EXPECT_EQ(piece_square_bytes(e)[0], 0x15);
}

TEST(PositionKey, ThreeQueens)
{
    auto g = test::game_from_fen("4k3/8/8/8/Q7/8/1Q6/Q3K3 w - - 0 1");
    make_position_key(*g);
    const Bytes slots = piece_square_bytes(g->current_cbk_entry);
    EXPECT_EQ(slots[1], 0x11);  // a1 first
    EXPECT_EQ(slots[2], 0x41);  // a4 found last overwrites b2
    // Reading back places only the two queens the key holds, a1 and a4; the queen on b2 is lost.
    read_position_key(*g);
    int queens = 0;
    for (std::uint8_t c : g->board[0].cells) queens += c == white_queen ? 1 : 0;
    EXPECT_EQ(queens, 2);
}

TEST(PositionKey, BlackSlotsMirror)
{
    auto g = test::game_from_fen("r3k2r/8/8/8/8/8/8/4K3 b - - 0 1");
    g->board[0].level_ply = 7;
    make_position_key(*g);
    const Bytes slots = piece_square_bytes(g->current_cbk_entry);
    EXPECT_EQ(g->current_cbk_entry.key_ply(), -7);
    EXPECT_EQ(slots[17], 0x15);  // black king e8 stored as rank 1
    EXPECT_EQ(slots[14], 0x11);  // first black rook (a8) in the higher slot 15
    EXPECT_EQ(slots[13], 0x18);  // second (h8) in slot 14
}

TEST(PositionKey, RoundTripKeepsSideAndRightsClearsEp)
{
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR b KQkq c6 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        auto g = test::game_from_fen(fen);
        g->board[0].level_ply = 10;
        const Position before = g->board[0];
        make_position_key(*g);
        // Blank the board and redraw the border ring around rows and files 3 to 10, so the read
        // writes every piece into an empty area.
        g->board[0].cells.fill(0);
        for (int r = 1; r <= 12; ++r) {
            for (int f = 1; f <= 12; ++f) {
                if (r < 3 || r > 10 || f < 3 || f > 10) g->board[0].at(r, f) = border_cell;
            }
        }
        read_position_key(*g);
        EXPECT_EQ(g->board[0].cells, before.cells) << fen;
        EXPECT_EQ(g->board[0].white_to_move, before.white_to_move);
        // A key holds no en-passant state: a board set from it has none.
        EXPECT_EQ(g->board[0].ep_file, 0);
        EXPECT_FALSE(g->board[0].ep_capture_open);
        EXPECT_EQ(g->board[0].white_ep_marker, 0);
        EXPECT_EQ(g->board[0].black_ep_marker, 0);
        EXPECT_EQ(g->board[0].white_castle_short, before.white_castle_short);
        // The ply comes back signed by the side to move, as the key stores it.
        EXPECT_EQ(g->board[0].level_ply, before.white_to_move ? 10 : -10);
    }
}

TEST(PositionKey, ReadSetsPlyAndLeavesBorder)
{
    auto g = test::start_game();
    CbkEntry& e = g->current_cbk_entry;
    e.set_key_ply(-1);
    for (auto& b : e.pawn_map()) b = 0xFF;  // code 11 everywhere: nothing is written
    for (auto& b : e.piece_squares()) b = 0;
    read_position_key(*g);
    EXPECT_EQ(g->current_ply, -1);
    EXPECT_EQ(g->board[0].level_ply, -1);
    // The start position's pieces are gone, so reading clears the playing area even when the key
    // places nothing.
    for (int r = 3; r <= 10; ++r) {
        for (int f = 3; f <= 10; ++f) EXPECT_EQ(g->board[0].at(r, f), 0);
    }
    EXPECT_EQ(g->board[0].at(2, 2), border_cell);
}

TEST(KeyOrder, PawnCountTable)
{
    EXPECT_EQ(pawn_count_table[0], 4);     // four Black pawns
    EXPECT_EQ(pawn_count_table[170], 4);   // four White pawns
    EXPECT_EQ(pawn_count_table[85], 0);    // four squares without a pawn
    EXPECT_EQ(pawn_count_table[106], 3);   // e2 empty, f2 g2 h2 White
    EXPECT_EQ(pawn_count_table[149], 1);   // e4 White, f4 g4 h4 empty
    EXPECT_EQ(pawn_count_table[255], 0);   // code 11 never counts
    EXPECT_EQ(pawn_count_table[0x1F], 1);  // nibble 1 counts 1, nibble 15 counts 0
    auto g = test::start_game();
    make_position_key(*g);
    // 16 comes from the start position's pawn bytes: 170 twice gives 8 White pawns and 0 twice
    // gives 8 Black ones, while the 85 bytes add none.
    EXPECT_EQ(key_pawn_count(g->current_cbk_entry), 16);
}

CbkEntry key_of(const std::string& fen)
{
    auto g = test::game_from_fen(fen);
    make_position_key(*g);
    return g->current_cbk_entry;
}

struct OrderCase {
    const char* name;
    const char* a;
    const char* b;
    int position_order;  // compare_position_keys(a, b)
    int pawn_order;      // compare_pawn_keys(a, b)
};

class KeyOrderTable : public ::testing::TestWithParam<OrderCase> {};

// Each case is checked both ways round, so each comparison must also flip its sign when the keys
// are swapped.
TEST_P(KeyOrderTable, Compares)
{
    const OrderCase& c = GetParam();
    const CbkEntry a = key_of(c.a);
    const CbkEntry b = key_of(c.b);
    EXPECT_EQ(compare_position_keys(a, b), c.position_order);
    EXPECT_EQ(compare_position_keys(b, a), -c.position_order);
    EXPECT_EQ(compare_pawn_keys(a, b), c.pawn_order);
    EXPECT_EQ(compare_pawn_keys(b, a), -c.pawn_order);
}

constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// -1 means a sorts before b, and each case's name becomes its test name. In KingSquare the White
// king's square bytes decide: 0x14 for d1 against 0x15 for e1.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyOrderTable,
    ::testing::Values(
        // After 1.e4 byte 2 of the pawn map is 106 < 170: it comes after the start.
        OrderCase{"StartBeforeE4", start_fen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -1,
                  -1},
        // 16 pawns before 15, whatever the bytes.
        OrderCase{"MorePawnsFirst", "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
                  "rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -1, -1},
        // Side to move, castling rights and e.p. file are not part of the key.
        OrderCase{"SideRightsEpEqual", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
                  "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b - - 0 2", 0, 0},
        // Same pawns, other pieces: the piece squares decide, the smaller byte first.
        OrderCase{"PiecesDecide", start_fen, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", -1, 0},
        OrderCase{"KingSquare", "4k3/8/8/8/8/8/8/3K4 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", -1, 0}),
    [](const ::testing::TestParamInfo<OrderCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace korvane::chess
