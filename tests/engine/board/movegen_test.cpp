// Move generation, attack tests, make/unmake and the repetition count.
#include "engine/board/movegen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "board_test_support.h"
#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"

namespace {

using namespace vlek;

// Turns the first count entries of a generated list into coordinate texts, keeping list order, so
// tests can compare the generators' order as plain strings.
std::vector<std::string> coords(const move_entry* list, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        char text[move_text_size];
        move_to_coord(list[i].move, text);
        out.emplace_back(text);
    }
    return out;
}

// Generates at ply 0 into the shared move stack, overwriting whatever an earlier call left there,
// and returns the texts in generator order.
std::vector<std::string> legal_moves(int side) {
    move_entry* list = move_gen.move_stack;
    return coords(list, generate_legal_moves(side, 0, list));
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v)
        if (x == s) return true;
    return false;
}

// Each row pairs a packed move word with the fields its accessors must decode. The promotion field
// must be nonzero exactly when the promotion flag bit is set.
TEST(MoveWord, Fields) {
    struct row {
        move_word move;
        int from, to, promotion;
        bool capture, castle, ep;
    };
    const row rows[] = {
        {make_move_word(sq_e1 + 8, sq_e1 + 24), 12, 28, 0, false, false, false},
        {make_move_word(sq_e1, sq_g1, move_castle_flag), 4, 6, 0, false, true, false},
        {make_move_word(36, 43, move_ep_flag | move_capture_flag), 36, 43, 0, true, false, true},
        {make_promotion_word(52, 60, piece_queen), 52, 60, 5, false, false, false},
        {make_promotion_word(52, 61, piece_knight, move_capture_flag), 52, 61, 2, true, false,
         false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(move_from(r.move), r.from);
        EXPECT_EQ(move_to(r.move), r.to);
        EXPECT_EQ(move_promotion(r.move), r.promotion);
        EXPECT_EQ(move_is_capture(r.move), r.capture);
        EXPECT_EQ(move_is_castle(r.move), r.castle);
        EXPECT_EQ(move_is_ep(r.move), r.ep);
        EXPECT_EQ(r.promotion != 0, (r.move & move_promotion_flag) != 0);
    }
    // The literal fixes the packing: from in the low six bits and to shifted by six, so 52 | 60 <<
    // 6. 0x5000 equals 5 << 12, which matches the promotion code 5 that the queen row decodes to.
    EXPECT_EQ(make_promotion_word(52, 60, piece_queen), 0x5000u | 0x8000u | 52u | (60u << 6));
    // Only checks that the en-passant test is nonzero for a word carrying both the en-passant and
    // capture flags.
    EXPECT_EQ(move_is_ep(make_move_word(36, 43, move_ep_flag | move_capture_flag)) ? 0x220000u : 0u,
              0x220000u);
}

TEST(MoveTables, CaptureOrder) {
    vlek_test::init_engine();
    // Capture scores sit from bit 17 upward. The pawn-on-queen entry must outrank the
    // queen-on-pawn entry.
    EXPECT_EQ(move_tables.capture_order[piece_pawn][piece_queen], 254 << 17);
    EXPECT_EQ(move_tables.capture_order[piece_queen][piece_pawn], 5 << 17);
    EXPECT_EQ(move_tables.capture_order[piece_knight][piece_knight], 30 << 17);
    // Worked value: (350 + 50) / 10 + 64 = 104, shifted by 17 like the other entries.
    EXPECT_EQ(move_tables.capture_order[piece_knight][piece_bishop], ((350 + 50) / 10 + 64) << 17);
}

TEST(MoveTables, AttackMasksAndEnPassantCapturers) {
    vlek_test::init_engine();
    EXPECT_EQ(move_tables.square_bit[63], std::uint64_t{1} << 63);
    // A knight in the corner reaches only two squares.
    EXPECT_EQ(__builtin_popcountll(move_tables.attack_mask[piece_knight][sq_a1]), 2);
    // A queen on d4 reaches 14 rook squares and 13 bishop squares, 27 in all.
    EXPECT_EQ(__builtin_popcountll(move_tables.attack_mask[piece_queen][27]), 27);
    // Index 1 on e2 gives the two diagonal squares one rank up, d3 and f3.
    EXPECT_EQ(move_tables.attack_mask[1][12],
              move_tables.square_bit[19] | move_tables.square_bit[21]);
    // Index 7 on e7 gives the two diagonal squares one rank down, d6 and f6.
    EXPECT_EQ(move_tables.attack_mask[7][52],
              move_tables.square_bit[43] | move_tables.square_bit[45]);
    EXPECT_EQ(move_tables.ep_capturer_left[44], 35);   // e6: from d5
    EXPECT_EQ(move_tables.ep_capturer_right[44], 37);  // e6: from f5
    // A square with no capturer on that side maps to itself rather than to a sentinel, as a6 and
    // h3 show.
    EXPECT_EQ(move_tables.ep_capturer_left[40], 40);   // a6: none from the left
    EXPECT_EQ(move_tables.ep_capturer_left[20], 27);   // e3: from d4
    EXPECT_EQ(move_tables.ep_capturer_right[23], 23);  // h3: none from the right
}

TEST(MoveGen, StartPositionHasTwentyLegalMoves) {
    vlek_test::init_engine();
    const std::vector<std::string> moves = legal_moves(colour_white);
    // The twenty are sixteen pawn moves and four knight moves.
    EXPECT_EQ(moves.size(), 20u);
    // The list is walked from its end with the king last: the h-pawn comes
    // first, the b1 knight's moves last.
    EXPECT_EQ(moves.front(), "h2h3");
    EXPECT_EQ(moves.back(), "b1c3");
}

TEST(MoveGen, PromotionOrderAndCaptureGenerator) {
    vlek_test::init_engine();
    // The pawn on e7 can push to e8 or take the rook on d8, each with four promotion pieces.
    ASSERT_EQ(vlek_test::set_fen("3r3k/4P3/8/8/8/8/8/K7 w - - 0 1"), colour_white);
    std::vector<std::string> moves = legal_moves(colour_white);
    const std::vector<std::string> expected_prefix = {"e7e8Q", "e7e8N", "e7e8R", "e7e8B",
                                                      "e7d8Q", "e7d8N", "e7d8R", "e7d8B"};
    ASSERT_GE(moves.size(), 8u);
    // Pushes come before captures, and each target lists queen, knight, rook, bishop in that
    // order.
    EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + 8), expected_prefix);
    // generate_captures reads its start from move_stack_start at the given ply, so slot 0 must
    // point at the stack before the call.
    move_gen.move_stack_start[0] = move_gen.move_stack;
    const int n = generate_captures(colour_white, 0);
    // Only queen promotions appear in the capture generator, and the capturing one comes before
    // the push, the reverse of the legal list's order.
    EXPECT_EQ(coords(move_gen.move_stack, n), (std::vector<std::string>{"e7d8Q", "e7e8Q"}));
    // The call leaves the next ply's start just past its own n moves.
    EXPECT_EQ(move_gen.move_stack_start[1], move_gen.move_stack + n);
}

TEST(MoveGen, CastlingRules) {
    vlek_test::init_engine();
    struct row {
        const char* fen;
        bool short_castle, long_castle;
    };
    const row rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", false, true},
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false, false},  // pieces in the way
        {"r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", true, false},
        {"r3k2r/8/8/8/8/8/8/1R2K2R w Kkq - 0 1", true, false},     // no rook on a1
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", true, false},    // b1 occupied
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, false},  // in check
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, true},   // f1 attacked
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},    // only b1 attacked: long is fine
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", true, false},   // d1 attacked
    };
    // Castling needs the right, an empty path, the rook on its corner, and a king that is neither
    // in check nor crossing or landing on an attacked square. An attacked b1 alone does not stop
    // the long castle, because the king never passes it.
    for (const row& r : rows) {
        ASSERT_EQ(vlek_test::set_fen(r.fen), colour_white) << r.fen;
        const std::vector<std::string> moves = legal_moves(colour_white);
        EXPECT_EQ(contains(moves, "e1g1"), r.short_castle) << r.fen;
        EXPECT_EQ(contains(moves, "e1c1"), r.long_castle) << r.fen;
    }
}

TEST(MakeMove, DoubleStepSetsEnPassantOnlyBesideAnEnemyPawn) {
    vlek_test::init_engine();
    // The black pawn on d4 stands beside e4, so after the double step it can take en passant on
    // e3, square 20.
    ASSERT_EQ(vlek_test::set_fen("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1"), colour_white);
    const move_word e4 = parse_move("e4", colour_white, nullptr, nullptr);
    do_move(colour_white, e4);
    EXPECT_EQ(board.ep_square, 20);
    // Rebuilding all board state from scratch must give the same key as the incremental update, so
    // the en-passant square is hashed the same way both times.
    const std::uint64_t key = board.position_key;
    rebuild_board_state();
    EXPECT_EQ(board.position_key, key);
    EXPECT_TRUE(contains(legal_moves(colour_black), "d4e3"));
    undo_move(colour_white, e4);

    ASSERT_EQ(vlek_test::set_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), colour_white);
    do_move(colour_white, parse_move("e4", colour_white, nullptr, nullptr));
    // With no enemy pawn beside e4, no en-passant square is recorded; -1 stands for none.
    EXPECT_EQ(board.ep_square, -1);
}

TEST(MakeMove, CapturingARookOnItsSquareRemovesTheRight) {
    vlek_test::init_engine();
    ASSERT_EQ(vlek_test::set_fen("r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1"), colour_black);
    // 15 holds all four rights from KQkq; the expected value after the capture is built from three
    // of them.
    EXPECT_EQ(board.castle_rights, 15);
    const move_word m = parse_move("Bxh1", colour_black, nullptr, nullptr);
    ASSERT_NE(m, null_move);
    do_move(colour_black, m);
    // Taking the rook on its home square h1 drops only White's short right. Undo must bring back
    // all four rights.
    EXPECT_EQ(board.castle_rights, castle_white_long | castle_black_long | castle_black_short);
    undo_move(colour_black, m);
    EXPECT_EQ(board.castle_rights, 15);
}

TEST(MakeMove, CapturedPieceReturnsAtTheEndOfItsList) {
    vlek_test::init_engine();
    // Black's list in square order: king e8, knight a1, pawn d5.
    ASSERT_EQ(vlek_test::set_fen("4k3/8/8/3p4/8/8/1K6/n7 w - - 0 1"), colour_white);
    EXPECT_EQ(board.piece_list[colour_black][1], sq_a1);
    EXPECT_EQ(board.piece_list[colour_black][2], 35);
    const move_word take = parse_move("Kxa1", colour_white, nullptr, nullptr);
    ASSERT_NE(take, null_move);
    do_move(colour_white, take);
    // Removing the knight moves the last entry, d5, into its slot, and the list ends with -1 at
    // index 2.
    EXPECT_EQ(board.piece_list[colour_black][1], 35);
    EXPECT_EQ(board.piece_list[colour_black][2], -1);
    undo_move(colour_white, take);
    EXPECT_EQ(board.piece_list[colour_black][1], 35);
    // Undo appends the knight after d5 instead of putting it back in its old slot, and
    // piece_list_index follows it to 2. The order changes, though the set of pieces does not.
    EXPECT_EQ(board.piece_list[colour_black][2], sq_a1);
    EXPECT_EQ(board.piece_list[colour_black][3], -1);
    EXPECT_EQ(board.piece_list_index[sq_a1], 2);
    // Generation for Black now lists the restored knight's moves first.
    const std::vector<std::string> moves = legal_moves(colour_black);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front().substr(0, 2), "a1");
}

TEST(MakeMove, RepetitionCount) {
    vlek_test::init_engine();
    // The knights go out and back twice, so the start position recurs after every fourth ply.
    const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"};
    int side = colour_white;
    int last = 0;
    std::vector<int> counts;
    for (const char* text : shuffle) {
        const move_word m = parse_move(text, side, nullptr, nullptr);
        ASSERT_NE(m, null_move) << text;
        last = do_move(side, m);
        counts.push_back(last);
        side ^= 1;
    }
    // do_move returns how often the new position occurred before. From the fourth ply on, each
    // position is a first repeat. The eighth ply reaches the start position for the third time,
    // which gives 2.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2}));
    // repetition_count reports the same figure for the current position.
    EXPECT_EQ(repetition_count(), 2);
}

TEST(MakeMove, UndoRestoresEveryField) {
    vlek_test::init_engine();
    // Castling both ways, captures, a promotion-free middle game and an
    // en-passant capture (d5xc6).
    ASSERT_EQ(
        vlek_test::set_fen("r3k2r/p2pqpb1/bn2pnp1/2pPN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq c6 0 2"),
        0);
    // Square 42 is c6, the en-passant target given in the FEN.
    ASSERT_EQ(board.ep_square, 42);
    // A full copy of the board taken before any move is the reference that every make/unmake pair
    // must restore.
    const Board before = board;
    move_entry* list = move_gen.move_stack;
    // Pseudo-legal moves include ones that leave the king in check; make and unmake must restore
    // the board for those too.
    const int n = generate_pseudo_legal_moves(colour_white, 0, list);
    for (int i = 0; i < n; ++i) {
        const move_word m = list[i].move;
        do_move(colour_white, m);
        undo_move(colour_white, m);
        EXPECT_EQ(0, std::memcmp(board.board_piece, before.board_piece, sizeof before.board_piece));
        EXPECT_EQ(0, std::memcmp(board.board_color, before.board_color, sizeof before.board_color));
        EXPECT_EQ(0, std::memcmp(board.moved_count, before.moved_count, sizeof before.moved_count));
        EXPECT_EQ(
            0, std::memcmp(board.pawns_on_file, before.pawns_on_file, sizeof before.pawns_on_file));
        EXPECT_EQ(board.position_key, before.position_key);
        EXPECT_EQ(board.occupied[0], before.occupied[0]);
        EXPECT_EQ(board.occupied[1], before.occupied[1]);
        EXPECT_EQ(board.pawns[0], before.pawns[0]);
        EXPECT_EQ(board.pawns[1], before.pawns[1]);
        EXPECT_EQ(board.castle_rights, before.castle_rights);
        EXPECT_EQ(board.material[0], before.material[0]);
        EXPECT_EQ(board.material[1], before.material[1]);
        // Only Black's entry (index 1) of nonpawn material and piece count is compared.
        EXPECT_EQ(board.nonpawn_material[1], before.nonpawn_material[1]);
        EXPECT_EQ(board.piece_count[1], before.piece_count[1]);
        EXPECT_EQ(board.game_ply, before.game_ply);
        EXPECT_EQ(0, std::memcmp(board.repetition_filter, before.repetition_filter,
                                 sizeof before.repetition_filter));
    }
}

// Positions whose move trees the shortcut tests walk: castling, promotions,
// pins, en passant (one that uncovers a rank attack on the other king).
const char* const kTreeFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1",
    "8/8/3k4/8/1q1Pp1K1/8/8/8 b - d3 0 1",
    // A double check (rook and knight) that a bishop could half answer, and
    // a pawn's check that a rook can take.
    "4k3/8/8/8/8/5n2/6B1/r3K3 w - - 0 1",
    "4k3/8/8/8/2N5/3p4/4K3/3R4 w - - 0 1",
};

// The legal generator's shortcut must give the moves, their order and the
// piece lists' order of testing every move with `move_is_legal`.
void compare_with_full_test(int side, int depth) {
    // The board is static, so one copy serves every recursion level. It is written and compared
    // before this level recurses, so deeper calls that overwrite it do no harm here.
    static Board reference_board;
    move_entry fast[256], full[256];
    // The fast generator may reorder the piece lists. So the start is saved, the fast result is
    // kept in reference_board, and the board is reset before the full test runs.
    const Board start = board;
    const int n_fast = generate_legal_moves(side, 1, fast);
    reference_board = board;
    board = start;
    const int n_pseudo = generate_pseudo_legal_moves(side, 1, full);
    int n_full = 0;
    // The reference list is every pseudo-legal move filtered by move_is_legal, compacted in place
    // with its order kept.
    for (int i = 0; i < n_pseudo; ++i)
        if (move_is_legal(side, full[i].move)) full[n_full++] = full[i];
    ASSERT_EQ(n_fast, n_full);
    for (int i = 0; i < n_full; ++i) ASSERT_EQ(fast[i].move, full[i].move);
    // The legality tests also leave the piece lists in some order. Both routes must end with
    // identical lists and index tables.
    ASSERT_EQ(0,
              std::memcmp(reference_board.piece_list, board.piece_list, sizeof board.piece_list));
    ASSERT_EQ(0, std::memcmp(reference_board.piece_list_index, board.piece_list_index,
                             sizeof board.piece_list_index));
    // The occupied and pawn squares kept by the moves and the legality
    // tests are those of the piece lists.
    for (int s = 0; s < 2; ++s) {
        std::uint64_t listed = 0;
        std::uint64_t listed_pawns = 0;
        // Entries 0 through piece_count inclusive are read as the side's listed squares.
        for (int i = 0; i <= board.piece_count[s]; ++i) {
            const int sq = board.piece_list[s][i];
            listed |= std::uint64_t{1} << sq;
            if (board.board_piece[sq] == piece_pawn) listed_pawns |= std::uint64_t{1} << sq;
        }
        ASSERT_EQ(board.occupied[s], listed) << "side " << s;
        ASSERT_EQ(board.pawns[s], listed_pawns) << "side " << s;
    }
    // Depth 1 checks only this node. Deeper levels recurse through every legal move, with the
    // colours alternating.
    if (depth <= 1) return;
    for (int i = 0; i < n_full; ++i) {
        do_move(side, full[i].move);
        compare_with_full_test(side ^ 1, depth - 1);
        undo_move(side, full[i].move);
    }
}

// Runs a three-ply comparison from each of the tree positions, stopping at
// the first position where it fails.
void compare_from_tree_fens(void (*compare)(int side, int depth)) {
    vlek_test::init_engine();
    for (const char* fen : kTreeFens) {
        // set_fen returns the side to move, or a negative value for a refused position.
        const int side = vlek_test::set_fen(fen);
        ASSERT_GE(side, 0) << fen;
        compare(side, 3);
        // An ASSERT inside the helpers only returns from the helper that failed. The fatal-failure
        // flag is therefore checked here, to stop at the first failing position.
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << fen;
    }
}

TEST(MoveGen, LegalShortcutMatchesTheFullTest) {
    compare_from_tree_fens(compare_with_full_test);
}

// The check tests after a move that skip the full test when the move
// cannot matter must answer as `in_check` does, for every pseudo-legal move
// of a tree (discovered attacks, promotions, castling, en passant).
void compare_check_shortcuts(int side, int depth) {
    move_entry list[256];
    const int count = generate_pseudo_legal_moves(side, 1, list);
    // in_check_after_move is compared only when the mover was not in check before the move.
    const bool checked = in_check(side) != 0;
    for (int i = 0; i < count; ++i) {
        const move_word m = list[i].move;
        do_move(side, m);
        // A mover still in check after the move has played an illegal move.
        const bool illegal = in_check(side) != 0;
        if (!checked) {
            ASSERT_EQ(in_check_after_move(side, m) != 0, illegal) << i;
        }
        if (!illegal) {
            // For legal moves, gives_check must match a direct test of the opponent's king. The
            // recursion follows only legal moves.
            ASSERT_EQ(gives_check(side, m) != 0, in_check(side ^ 1) != 0) << i;
            if (depth > 1) compare_check_shortcuts(side ^ 1, depth - 1);
        }
        undo_move(side, m);
    }
}

TEST(AttackTests, CheckShortcutsAfterAMoveMatchTheFullTest) {
    compare_from_tree_fens(compare_check_shortcuts);
}

// The capture generator lists the captures of pieces and plain pawn
// captures in the order of the full generator (the search breaks ties of
// equal scores by that order), at every node of the trees.
void compare_capture_order(int side, int depth) {
    move_entry full[256];
    const int n_full = generate_pseudo_legal_moves(side, 1, full);
    std::vector<move_word> expected;
    for (int i = 0; i < n_full; ++i) {
        const move_word m = full[i].move;
        // The expected captures are the full list's captures, minus promotions and en passant, in
        // the full list's order.
        if (move_is_capture(m) && !move_is_promotion(m) && !move_is_ep(m)) expected.push_back(m);
    }
    // Same precondition as before: the stack start for ply 0 must be set before generate_captures
    // runs.
    move_gen.move_stack_start[0] = move_gen.move_stack;
    const int n_captures = generate_captures(side, 0);
    std::vector<move_word> listed;
    for (int i = 0; i < n_captures; ++i) {
        const move_word m = move_gen.move_stack[i].move;
        // Promotions are dropped from the capture list only, so an en-passant capture listed here
        // would make the two lists differ.
        if (!move_is_promotion(m)) listed.push_back(m);
    }
    ASSERT_EQ(listed, expected);
    if (depth <= 1) return;
    for (int i = 0; i < n_full; ++i) {
        const move_word m = full[i].move;
        do_move(side, m);
        // The recursion follows only moves that leave the mover out of check.
        if (in_check(side) == 0) compare_capture_order(side ^ 1, depth - 1);
        undo_move(side, m);
    }
}

TEST(MoveGen, CaptureGeneratorKeepsTheFullGeneratorsOrder) {
    compare_from_tree_fens(compare_capture_order);
}

TEST(AttackTests, BothCheckTestsAgree) {
    vlek_test::init_engine();
    const char* fens[] = {
        "4k3/8/8/8/8/8/8/4K2r w - - 0 1",  "4k3/8/8/8/8/5n2/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1",
        "4k3/8/8/8/1b6/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/q3K3 w - - 0 1",
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "8/8/8/8/8/8/3k4/4K3 b - - 0 1",
    };
    // Row 3 is false because the d2 pawn blocks the b4 bishop. The last row has the two kings
    // adjacent.
    const bool expected[] = {true, true, true, false, true, true, false, false};
    for (std::size_t i = 0; i < std::size(fens); ++i) {
        const int side = vlek_test::set_fen(fens[i]);
        if (side < 0) {
            // A position with the side not to move in check is refused.
            continue;
        }
        // The scanning test and the mask test must each give the expected answer.
        EXPECT_EQ(in_check_scan(side) != 0, expected[i]) << fens[i];
        EXPECT_EQ(in_check_masks(side) != 0, expected[i]) << fens[i];
    }
    // Back at the start position. The first argument of is_square_attacked is the side whose
    // square is tested, and the other side's men are the attackers.
    vlek_test::init_engine();
    EXPECT_FALSE(is_square_attacked(colour_white, 21));  // f3: no black man reaches it
    EXPECT_TRUE(is_square_attacked(colour_black, 21));   // f3: White's pawns and knight do
    EXPECT_TRUE(is_square_attacked(colour_white, 45));   // f6: Black's pawns and knight
    EXPECT_FALSE(is_square_attacked(colour_white, 28));  // e4
}

}  // namespace
