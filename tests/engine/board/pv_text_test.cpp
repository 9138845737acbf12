// Principal-variation text: move numbers, continuation from the hash table,
// invalid moves, and the position left as it was.
#include "engine/board/pv_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board_test_support.h"
#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/search/tt.h"

namespace {

using namespace vlek;

// Keeps the low 16 bits of the parsed move word. parse_move reads the current board, so a later
// move of a line can only be coded after the earlier ones are played.
std::uint16_t code(const char* coords, int side) {
    return static_cast<std::uint16_t>(parse_move(coords, side, nullptr, nullptr) & move_low16_mask);
}

class PvTextTest : public ::testing::Test {
  protected:
    // Each test starts from a fresh engine and hash table, and set-up output is discarded so that
    // take_output later sees only the test's own text.
    void SetUp() override {
        vlek_test::init_engine();
        alloc_hash_table(hash_start_bytes);
        vlek_test::take_output();
    }
};

TEST_F(PvTextTest, MovesWithNumbersAndBalance) {
    // pv_end in slot 3 ends the line after three moves; slots 1 and 2 are filled in only once the
    // moves before them are on the board.
    std::uint16_t line[pv_max_moves] = {code("e2e4", 0), 0, 0, pv_end};
    do_move(0, parse_move("e2e4", 0, nullptr, nullptr));
    line[1] = code("e7e5", 1);
    do_move(1, parse_move("e7e5", 1, nullptr, nullptr));
    line[2] = code("g1f3", 0);
    // Takes both moves back in reverse order, using the move the undo stack holds at the current
    // ply, so pv_to_text starts from the initial position.
    undo_move(1, board.undo_stack[board.game_ply].move);
    undo_move(0, board.undo_stack[board.game_ply].move);
    const std::uint64_t key = board.position_key;
    char text[pv_text_size];
    int result = -1;
    // result starts at -1 so the test shows that the call overwrites it.
    pv_to_text(line, text, 0, result);
    EXPECT_STREQ(text, " 1.e4 e5 2.Nf3 {0}");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(board.position_key, key);
    EXPECT_EQ(board.game_ply, 0);
    // The first move was planted in the table.
    int score = 0, depth = 0;
    std::uint32_t move = 0;
    // pv_to_text stored the line's first move for the start position. The probe result 8 and the
    // depth -1920 are what that stored entry gives back.
    EXPECT_EQ(hash_probe(0, 0, score, move, depth), 8);
    EXPECT_EQ(move, line[0]);
    EXPECT_EQ(depth, -1920);
}

TEST_F(PvTextTest, BlackToMoveAndMaterialFromTheFirstMoversView) {
    // Black to move on move 12: the number is written as "12..." and the capture is valued 80 from
    // Black's side.
    ASSERT_EQ(vlek_test::set_fen("4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 12"), 1);
    std::uint16_t line[pv_max_moves] = {code("d5e4", 1), pv_end};
    char text[pv_text_size];
    int result = 0;
    pv_to_text(line, text, 0, result);
    EXPECT_STREQ(text, " 12...dxe4 {80}");
    EXPECT_EQ(result, 80);
}

TEST_F(PvTextTest, ContinuesFromTheHashTable) {
    const move_word e4 = parse_move("e2e4", 0, nullptr, nullptr);
    const move_word e5 = parse_move("e7e5", 1, nullptr, nullptr);
    do_move(0, e4);
    // e5 is stored as the exact best move of the position after e4, then e4 is taken back, so the
    // walk can only learn e5 from the table.
    hash_store(1, 0, 64, 1, hash_bound_exact, e5 & move_low16_mask);
    undo_move(0, e4);
    std::uint16_t line[pv_max_moves] = {static_cast<std::uint16_t>(e4), pv_continue_hash};
    char text[pv_text_size];
    int result = 0;
    pv_to_text(line, text, 0, result);
    // The move found in the table is marked H, and {HT} shows that the line continued from the
    // table.
    EXPECT_STREQ(text, " 1.e4 e5H {HT} {0}");
    // The walk writes the found move into the array and moves the continue marker one slot on.
    EXPECT_EQ(line[1], static_cast<std::uint16_t>(e5 & move_low16_mask));
    EXPECT_EQ(line[2], pv_continue_hash);
    EXPECT_EQ(board.game_ply, 0);
}

TEST_F(PvTextTest, InvalidMoveEndsTheWalk) {
    // The second entry uses e4's squares again, printed as IM:e2e4, and is not a move for Black
    // after 1.e4.
    std::uint16_t line[pv_max_moves] = {code("e2e4", 0),
                                        static_cast<std::uint16_t>(make_move_word(12, 28)), pv_end};
    char text[pv_text_size];
    int result = 0;
    pv_to_text(line, text, 0, result);
    EXPECT_STREQ(text, " 1.e4 IM:e2e4 {0}");
    // The invalid move is also reported on the output.
    EXPECT_NE(vlek_test::take_output().find("invalid move in move_list\n"), std::string::npos);
    EXPECT_EQ(board.game_ply, 0);
}

TEST_F(PvTextTest, GuiTypeDropsNumbersAndBalance) {
    // gui_type is global, so it is set back to 0 before the check, and later tests see the
    // default.
    gui_type = 1;
    std::uint16_t line[pv_max_moves] = {code("g1f3", 0), pv_end};
    char text[pv_text_size];
    int result = 0;
    pv_to_text(line, text, 0, result);
    gui_type = 0;
    EXPECT_STREQ(text, " Nf3");
}

}  // namespace
