// Piece evaluators, king safety and the pawn evaluations, each checked on
// positions that differ in the one term under test.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"
#include "engine/eval/eval_tables.h"
#include "engine/eval/evaluate.h"
#include "engine/eval/pawn_eval.h"
#include "engine/eval/piece_eval.h"
#include "eval_fixture.h"
#include "shared_data.h"

using namespace vlek;

namespace {

constexpr int sq(const char* name) {
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

class PieceEval : public ::testing::Test {
  protected:
    void SetUp() override {
        evaltest::init_engine_tables();
        evaltest::reset_eval_settings();
    }

    // Loads a position and runs a full evaluation so that the phase, the
    // pawn sets and the piece counts are those of the position.
    static int prepare(const std::string& fen) {
        const int side = evaltest::load_position(fen);
        eval_pieces_and_pawns(side);
        return side;
    }

    // A piece evaluator on a freshly prepared position (counts restarted so
    // that a bishop is not counted twice).
    static int piece_score(const std::string& fen, int (*evaluator)(int, int), int side,
                           const char* square) {
        prepare(fen);
        eval_state.knight_count[side] = 0;
        eval_state.bishop_count[side] = 0;
        return evaluator(side, sq(square));
    }

    static int king_score(const std::string& fen, int side, bool castled) {
        evaltest::load_position(fen);
        board.has_castled[side] = castled ? 1 : 0;
        eval_pieces_and_pawns(side);
        return eval_king(side, board.piece_list[side][0]);
    }

    static int pawns(const std::string& fen, int (*evaluation)(int)) {
        const int side = prepare(fen);
        return evaluation(side);
    }
};

}  // namespace

TEST_F(PieceEval, KnightNearTheEnemyKing) {
    // c3 has no outpost value; the knight has moved.
    EXPECT_EQ(piece_score("8/8/8/8/4k3/2N5/8/K7 w - -", eval_knight, 0, "c3"), (24 - 15) + 5);
    EXPECT_EQ(piece_score("8/8/8/8/6k1/2N5/8/K7 w - -", eval_knight, 0, "c3"), 24 - 15);
}

TEST_F(PieceEval, KnightOnItsHomeSquareIsUnmoved) {
    const int home = piece_score("4k3/8/8/8/8/8/8/1N2K3 w - -", eval_knight, 0, "b1");
    EXPECT_EQ(home, (2 - 15) - 10);
}

TEST_F(PieceEval, KnightOutposts) {
    // e5 (outpost 5 for White): safe and defended by d4 gives 3 x 5; the
    // Black king on a8 is too far for the nearness bonus.
    const int defended = piece_score("k7/8/8/4N3/3P4/8/8/4K3 w - -", eval_knight, 0, "e5");
    const int alone = piece_score("k7/8/8/4N3/8/8/8/4K3 w - -", eval_knight, 0, "e5");
    const int attackable = piece_score("k7/3p4/8/4N3/3P4/8/8/4K3 w - -", eval_knight, 0, "e5");
    const int base = pst[0][piece_knight][sq("e5")];
    EXPECT_EQ(defended, base + 15);
    EXPECT_EQ(alone, base + 5);
    EXPECT_EQ(attackable, base + 2);
}

TEST_F(PieceEval, TrappedBishop) {
    // The same ray walk with a knight instead of the pawn on g6: the pawn
    // costs 100.
    const int pawn_g6 = piece_score("k7/7B/6p1/5P2/8/8/8/K7 w - -", eval_bishop, 0, "h7");
    const int knight_g6 = piece_score("k7/7B/6n1/5P2/8/8/8/K7 w - -", eval_bishop, 0, "h7");
    EXPECT_EQ(pawn_g6 - knight_g6, -100);
    // A pawn on g7 costs 50.
    const int pawn_g7 = piece_score("k7/6pB/8/8/8/8/8/K7 w - -", eval_bishop, 0, "h7");
    const int free = piece_score("k7/7B/8/8/8/8/8/K7 w - -", eval_bishop, 0, "h7");
    EXPECT_EQ(pawn_g7 - free, -50);
    // Black's bishop on a2 with a White pawn on b3.
    const int black_b3 = piece_score("k7/8/8/8/2P5/1P6/b7/7K b - -", eval_bishop, 1, "a2");
    const int black_knight_b3 = piece_score("k7/8/8/8/2P5/1N6/b7/7K b - -", eval_bishop, 1, "a2");
    EXPECT_EQ(black_b3 - black_knight_b3, -100);
}

TEST_F(PieceEval, RookOnTheSeventhNeedsTheKingOnItsBackRank) {
    // Same file and rank distances to the king; phase 10 (no mobility).
    const int back_rank = piece_score("7k/R7/8/8/8/8/8/K7 w - -", eval_rook, 0, "a7");
    const int off = piece_score("8/R7/7k/8/8/8/8/K7 w - -", eval_rook, 0, "a7");
    EXPECT_EQ(back_rank - off, 30);
}

TEST_F(PieceEval, RookBehindItsQueen) {
    const int queen =
        piece_score("r3k2r/pppq1ppp/8/8/8/4N3/PPPQ1PPP/R2RK3 w - -", eval_rook, 0, "d1");
    const int knight =
        piece_score("r3k2r/pppq1ppp/8/8/8/4Q3/PPPN1PPP/R2RK3 w - -", eval_rook, 0, "d1");
    EXPECT_EQ(queen - knight, 10);
}

TEST_F(PieceEval, KingInTheLatePhasesIsOnlyItsSquare) {
    prepare("4k3/8/8/8/8/8/8/R3K3 w - -");
    ASSERT_EQ(eval_state.eval_phase, 10);
    EXPECT_EQ(eval_king(0, sq("e1")), pst[0][piece_king][sq("e1")] * 10 / 8);
    prepare("2r1k3/8/8/1b6/8/8/8/R3KN2 w - -");  // 1690 of pieces: phase 9
    ASSERT_EQ(eval_state.eval_phase, 9);
    const int s = sq("e1");
    EXPECT_EQ(eval_king(0, s), (king_middle_game[s] * 1 + pst[0][piece_king][s] * 9) / 8);
}

TEST_F(PieceEval, LodgedKnightOnF3) {
    // White castled short; a Black knight on f3 against the Black knight on
    // a6 (rooks on the board keep the phase below 9).
    const int lodged = king_score("q3k2r/8/8/8/8/5n2/5PPP/R5K1 w - -", 0, true);
    const int away = king_score("q3k2r/8/n7/8/8/8/5PPP/R5K1 w - -", 0, true);
    EXPECT_EQ(lodged - away, -20);
    // The bishop pair or a lone light-squared bishop covers f3.
    EXPECT_EQ(king_score("q3k2r/8/8/8/8/5n2/4BPPP/R1B3K1 w - -", 0, true) -
                  king_score("q3k2r/8/n7/8/8/8/4BPPP/R1B3K1 w - -", 0, true),
              -10);
    EXPECT_EQ(king_score("q3k2r/8/8/8/8/5n2/4BPPP/R5K1 w - -", 0, true) -
                  king_score("q3k2r/8/n7/8/8/8/4BPPP/R5K1 w - -", 0, true),
              -10);
    // A lone dark-squared bishop does not.
    EXPECT_EQ(king_score("q3k2r/8/8/8/8/5n2/3B1PPP/R5K1 w - -", 0, true) -
                  king_score("q3k2r/8/n7/8/8/8/3B1PPP/R5K1 w - -", 0, true),
              -20);
    // Without a Black queen it costs nothing.
    EXPECT_EQ(king_score("r1b1k2r/8/8/8/8/5n2/5PPP/R5K1 w - -", 0, true) -
                  king_score("r1b1k2r/8/n7/8/8/8/5PPP/R5K1 w - -", 0, true),
              0);
}

TEST_F(PieceEval, CastlingBonusAndLostRights) {
    const std::string fen = "r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R w - -";
    const int castled = king_score(fen, 0, true);
    const int lost = king_score(fen, 0, false);
    prepare(fen);
    const int p = eval_state.eval_phase;
    EXPECT_EQ(castled - lost, castled_bonus[p] - castling_lost_penalty[p]);
    const int with_rights =
        king_score("r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R w KQkq -", 0, false);
    EXPECT_EQ(with_rights - lost, -castling_lost_penalty[p]);
}

TEST_F(PieceEval, PawnShieldAndRookTrap) {
    // King g1 with pawns f2 g2 h2 (w1, w2, w2) against f2 g3 h2 (w1, w3, w2).
    const std::string base = "r2qk3/8/8/8/8/8/5PPP/3QR1K1 w - -";
    prepare(base);
    const int p = eval_state.eval_phase;
    const int full = king_score(base, 0, true);
    const int g3 = king_score("r2qk3/8/8/8/8/6P1/5P1P/3QR1K1 w - -", 0, true);
    EXPECT_EQ(full - g3, shield_weight[2][p] - shield_weight[3][p]);
    // A rook on h1 behind h2 with the king on g1 is trapped.
    const int trapped = king_score("r2qk3/8/8/8/8/8/5PPP/3Q2KR w - -", 0, true);
    const int free_rook = king_score("r2qk3/8/8/8/8/8/5PPP/R2Q2K1 w - -", 0, true);
    EXPECT_EQ(trapped - free_rook, -30);
}

TEST_F(PieceEval, IsolatedPawn) {
    prepare("r3k3/8/8/8/4P3/8/8/R3K3 w - -");
    const int p = eval_state.eval_phase;
    const int e4 = pst[0][piece_pawn][sq("e4")] + pawn_bonus[p];
    EXPECT_EQ(pawns("r3k3/8/8/8/4P3/8/8/R3K3 w - -", eval_pawn_structure),
              e4 - 8 - 14 + passer_main[p][4][3]);
    // With a Black pawn on the e-file both pay only the file term.
    EXPECT_EQ(pawns("r3k3/4p3/8/8/4P3/8/8/R3K3 w - -", eval_pawn_structure),
              (e4 - 14) - (pst[1][piece_pawn][sq("e7")] + pawn_bonus[p] - 14));
}

TEST_F(PieceEval, DoubledPawns) {
    prepare("r3k3/8/8/8/8/2P5/2P5/R3K3 w - -");
    const int p = eval_state.eval_phase;
    const int c2 = pst[0][piece_pawn][sq("c2")] + pawn_bonus[p] - 8 - 12 - 14;
    const int c3 =
        pst[0][piece_pawn][sq("c3")] + pawn_bonus[p] - 8 - 12 - 14 + passer_main[p][2][2];
    EXPECT_EQ(pawns("r3k3/8/8/8/8/2P5/2P5/R3K3 w - -", eval_pawn_structure), c2 + c3);
}

TEST_F(PieceEval, PasserBlockadedByAKnightCountsOneRankBack) {
    const int knight = pawns("4k3/3n4/3P4/8/8/8/8/R3K3 w - -", eval_pawn_structure);
    const int p = eval_state.eval_phase;
    const int bishop = pawns("4k3/3b4/3P4/8/8/8/8/R3K3 w - -", eval_pawn_structure);
    EXPECT_EQ(knight - bishop, passer_main[p][3][4] - passer_blockaded[p][3][5]);
}

TEST_F(PieceEval, CentrePawnHeldBack) {
    EXPECT_EQ(pawns("4k3/8/8/8/8/3N4/3P4/R3K3 w - -", eval_pawn_structure) -
                  pawns("4k3/8/8/8/8/N7/3P4/R3K3 w - -", eval_pawn_structure),
              -15);
    EXPECT_EQ(pawns("4k3/8/8/8/3N4/3P4/8/R3K3 w - -", eval_pawn_structure) -
                  pawns("4k3/8/8/8/N7/3P4/8/R3K3 w - -", eval_pawn_structure),
              0);
    // Black's mirror: d7 with d6 occupied.
    EXPECT_EQ(pawns("r3k3/3p4/3n4/8/8/8/8/4K3 b - -", eval_pawn_structure) -
                  pawns("r3k3/3p4/n7/8/8/8/8/4K3 b - -", eval_pawn_structure),
              15);
}

TEST_F(PieceEval, UnstoppablePasserInAPawnEnding) {
    // a5 against the king on e5: outside the square with White to move,
    // inside with Black to move (the square then counts from a4).
    EXPECT_EQ(pawns("8/7p/8/P3k3/8/8/8/1K6 w - -", eval_king_pawn_endgame) -
                  pawns("8/7p/8/P3k3/8/8/8/1K6 b - -", eval_king_pawn_endgame),
              unstoppable_passer[4]);
    EXPECT_EQ(unstoppable_passer[4], 120);
}

TEST_F(PieceEval, ConnectedPassersAgainstARook) {
    // f6 and g6 against a lone rook; the king on a8 is out of the stopping
    // zone, on e8 inside it.
    const int away = pawns("k6r/8/5PP1/8/8/8/8/6K1 w - -", eval_passed_pawns);
    const int near = pawns("4k2r/8/5PP1/8/8/8/8/6K1 w - -", eval_passed_pawns);
    // +500 for f6, g6 outside the square (30), and the enemy-king file
    // distance terms (2 x 4 for each pawn).
    EXPECT_EQ(away - near, 500 + outside_square_passer[5] + 16);
}

TEST_F(PieceEval, SliderMobilityCountsFreeSquares) {
    // A bishop on a1 with six free squares up to the king on h8 (phase 10,
    // where the squares next to the king weigh nothing).
    const int s = piece_score("7k/8/8/8/8/8/8/B3K3 w - -", eval_bishop, 0, "a1");
    EXPECT_EQ(s, pst[0][piece_bishop][sq("a1")] + bishop_bonus[10] + bishop_mobility[6]);
}

TEST_F(PieceEval, OpenFilesNextToTheKing) {
    // King g1: f and h are pair 2, g pair 1. Taking the g-pawn away opens
    // the g-file for White and empties its shield file.
    const std::string full = "r2qk3/8/8/8/8/8/5PPP/3QR1K1 w - -";
    prepare(full);
    const int p = eval_state.eval_phase;
    const int with_pawn = king_score(full, 0, true);
    const int without = king_score("r2qk3/8/8/8/8/8/5P1P/3QR1K1 w - -", 0, true);
    EXPECT_EQ(without - with_pawn,
              king_file_own_missing[1][p] + shield_weight[4][p] - shield_weight[2][p]);
    // An enemy pawn on the g-file closes it for the enemy-missing term.
    const int enemy_g = king_score("r2qk3/6p1/8/8/8/8/5PPP/3QR1K1 w - -", 0, true);
    EXPECT_EQ(enemy_g - with_pawn, -king_file_enemy_missing[1][p]);
}

TEST_F(PieceEval, BishopOutpostCountsTwice) {
    // A bishop on d6 (outpost 6), safe and defended by c5, gets 2 x 6
    // instead of 6; the pawn also takes three of its eleven free squares.
    const int defended = piece_score("k7/8/3B4/2P5/8/8/8/4K3 w - -", eval_bishop, 0, "d6");
    const int alone = piece_score("k7/8/3B4/8/8/8/8/4K3 w - -", eval_bishop, 0, "d6");
    EXPECT_EQ(defended - alone, 2 * 6 - 6 + (bishop_mobility[8] - bishop_mobility[11]));
}

namespace {

// What the pawn-structure evaluation leaves behind: its score and the counts
// that the later terms read.
struct PawnStructureResult {
    int score;
    int colour_count[2][2];
    int ram_count[8];
    bool operator==(const PawnStructureResult&) const = default;
};

PawnStructureResult pawn_structure_with(int (*evaluation)(int), int side) {
    EvalState& e = eval_state;
    for (auto& side_counts : e.pawn_colour_count) side_counts[0] = side_counts[1] = 0;
    for (int& r : e.ram_count) r = 0;
    PawnStructureResult result{evaluation(side), {}, {}};
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c) result.colour_count[s][c] = e.pawn_colour_count[s][c];
    for (int f = 0; f < 8; ++f) result.ram_count[f] = e.ram_count[f];
    return result;
}

}  // namespace

TEST_F(PieceEval, PawnStructureTableAgreesWithThePawnWalk) {
    SKIP_WITHOUT_SHARED_DATA();
    // The perft positions and every position one legal move away: the
    // pieces move around pawn placements already in the table, and pawn
    // moves and captures bring new ones.
    std::vector<std::string> fens = {
        "4k3/3n4/3P4/8/8/8/8/R3K3 w - -",
        "r3k3/3p4/3n4/8/8/8/8/4K3 b - -",
        "4k3/8/8/8/3N4/3P4/8/R3K3 w - -",
        "r1bq1rk1/pp3ppp/2n1p3/3pP3/3P4/2PB1N2/P4PPP/R2QK2R w KQ -",
        "4r1k1/5ppp/8/3P4/8/3r4/5PPP/3RR1K1 w - -",
        "3r2k1/1p3ppp/1P6/8/2n5/8/5PPP/1R1R2K1 b - -",
        // More pawns than are scored, as only a set-up position can have.
        "rn2k3/p6n/1PPPPPPP/PPPPPPPP/PPp5/8/8/4K3 w - -",
    };
    std::ifstream suite(std::string(KORVANE_SHARED_DATA) + "/perft/perftsuite.epd");
    for (std::string line; std::getline(suite, line);) {
        const auto semi = line.find(';');
        if (semi != std::string::npos) fens.push_back(line.substr(0, semi));
    }
    clear_pawn_structure_table();
    int compared = 0;
    auto compare = [&](int side, const std::string& where) {
        if (board.piece_list[0][0] < 0 || board.piece_list[1][0] < 0) return;
        eval_pieces_and_pawns(side);  // phase, pawn and rook sets of the position
        const PawnStructureResult walked = pawn_structure_with(eval_pawn_structure_walk, side);
        const PawnStructureResult tabled = pawn_structure_with(eval_pawn_structure, side);
        EXPECT_EQ(tabled, walked) << where;
        ++compared;
    };
    for (int pass = 0; pass < 2; ++pass) {  // the second pass finds every placement stored
        for (const std::string& fen : fens) {
            const int side = evaltest::load_position(fen);
            compare(side, fen);
            move_entry moves[256];
            const int count = generate_legal_moves(side, 0, moves);
            for (int i = 0; i < count; ++i) {
                do_move(side, moves[i].move);
                compare(side ^ 1, fen + " after move " + std::to_string(i));
                undo_move(side, moves[i].move);
            }
        }
    }
    EXPECT_GT(compared, 3000);
}
