// The speed benchmark's items (not their timing): attack maps, and that the
// items leave the position as it was. Also the choice of the check test.
#include "engine/tools/speed.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board_test_support.h"
#include "engine/board/board.h"
#include "engine/board/movegen.h"

namespace {

using namespace vlek;

TEST(Speed, AttackMapsCountAttackersAndMarkKinds) {
    vlek_test::init_engine();
    ASSERT_EQ(vlek_test::set_fen("4k3/8/8/8/8/8/6p1/4K2R w - - 0 1"), 0);
    std::memset(attack_map, 0, sizeof attack_map);
    attack_maps_build();
    EXPECT_EQ(attack_map[0][sq_f1], 2u | 0x400u | 0x100u);  // rook and king
    EXPECT_EQ(attack_map[0][sq_e1], 1u | 0x400u);           // the rook's ray stops on the king
    EXPECT_EQ(attack_map[0][sq_d1], 1u | 0x100u);
    EXPECT_EQ(attack_map[0][sq_h1 + 8], 1u | 0x400u);  // h2 on the free h-file
    EXPECT_EQ(attack_map[0][sq_h8], 1u | 0x400u);
    EXPECT_EQ(attack_map[1][sq_h1], 1u | 0x4000u);  // the g2 pawn
    EXPECT_EQ(attack_map[1][sq_f1], 1u | 0x4000u);
    EXPECT_EQ(attack_map[1][sq_d8], 1u | 0x100u);
    // Not cleared between calls.
    attack_maps_build();
    EXPECT_EQ(attack_map[0][sq_d1], 2u | 0x100u);
}

void empty_item() {}

// An item with nothing to do (no captures in the start position) must still
// finish its calibration.
TEST(Speed, AnEmptyItemFinishes) {
    vlek_test::init_engine();
    bench_run(empty_item, "empty", 0);
    SUCCEED();
}

TEST(Speed, ItemsLeaveThePositionUnchanged) {
    vlek_test::init_engine();
    ASSERT_EQ(
        vlek_test::set_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
        0);
    static Board before;
    before = board;
    move_gen.move_stack_start[0] = move_gen.move_stack;
    bench_incheck();
    bench_inck_lm0();
    bench_inck_lm1();
    bench_inck_hm0();
    bench_inck_hm1();
    bench_movelist();
    bench_caplist();
    EXPECT_EQ(0, std::memcmp(before.board_piece, board.board_piece, sizeof board.board_piece));
    EXPECT_EQ(before.position_key, board.position_key);
    EXPECT_EQ(before.game_ply, board.game_ply);
}

TEST(CheckTest, ChosenByMenOnTheBoard) {
    vlek_test::init_engine();
    choose_in_check_test();
    EXPECT_EQ(move_gen.in_check_test, &in_check_scan);  // 30 men + 2 x ut1
    ASSERT_EQ(vlek_test::set_fen("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1"), 0);
    choose_in_check_test();
    EXPECT_EQ(move_gen.in_check_test, &in_check_masks);  // 16 + 4 = 20 < 26
    move_gen.ut2 = 20;
    choose_in_check_test();
    EXPECT_EQ(move_gen.in_check_test, &in_check_scan);
    move_gen.ut2 = 26;
    move_gen.in_check_test = in_check_scan;
}

TEST(MoveStack, HighWater) {
    vlek_test::init_engine();
    std::memset(move_gen.move_stack, 0, sizeof move_gen.move_stack);
    const int n = generate_pseudo_legal_moves(colour_white, 0, move_gen.move_stack + 100);
    EXPECT_EQ(move_stack_high_water(), 100 + n - 1);
}

}  // namespace
