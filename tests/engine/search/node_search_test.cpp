// The node search and quiescence called directly on positions built for
// one rule each: repetitions inside the tree, the null move with pawns
// only, the quiescence treatment of checks, the extension caps and the
// table moves that cannot be used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/search/search.h"
#include "engine/search/search_params.h"
#include "engine/search/tt.h"
#include "node_search_fixture.h"

namespace {

using namespace vlek;
using testing_support::fresh_search;
using testing_support::set_position;

void play(const char* moves[], int count, int& side) {
    for (int i = 0; i < count; ++i) {
        const move_word m = parse_move(moves[i], side, nullptr, nullptr);
        ASSERT_NE(m, 0u) << moves[i];
        do_move(side, m);
        side ^= 1;
    }
}

// White, a rook and a knight down, can only hope for a repetition: after the
// knights went out and back (once or twice), Nc3 repeats a position. Near
// the root (child plies 1 to 3) a single repetition is searched on; deeper
// down it scores 0, and a second repetition scores 0 everywhere.
TEST(NodeSearch, RepetitionScoresDependOnPly) {
    struct Case {
        int cycles;
        int ply;
        bool draw;
    };
    const Case cases[] = {
        {1, 0, false}, {1, 2, false}, {1, 3, true}, {1, 5, true},
        {2, 0, true},  {2, 2, true},  {2, 3, true},
    };
    const char* cycle[] = {"Nc3", "Nc6", "Nb1", "Nb8"};
    for (const Case& c : cases) {
        int side = set_position("rn2k3/p7/8/8/8/8/7P/1N5K w - - 0 1");
        for (int i = 0; i < c.cycles; ++i) play(cycle, 4, side);
        ASSERT_EQ(side, 0);
        // The precondition: Nc3 now repeats a position `cycles` times.
        const move_word nc3 = parse_move("Nc3", side, nullptr, nullptr);
        ASSERT_EQ(do_move(side, nc3), c.cycles);
        undo_move(side, nc3);

        fresh_search(side);
        std::uint16_t pv[kPvLength];
        const int v = search_node(-kInfinity, kInfinity, side, kOnePly, c.ply, pv, 0, 0);
        if (c.draw) {
            EXPECT_EQ(v, 0) << "cycles " << c.cycles << " ply " << c.ply;
            EXPECT_EQ(pv[0] & 0xFFF, nc3 & 0xFFF) << "cycles " << c.cycles << " ply " << c.ply;
        } else {
            EXPECT_LT(v, -400) << "cycles " << c.cycles << " ply " << c.ply;
        }
    }
}

// With pawns only and at least five plies left, the null move is tried only
// when the side has more than 10 legal moves; below five plies never. Both
// sides have pawns only, so the children never try one: with the null move
// switched off (reduction 0) the node count changes exactly when it was tried.
TEST(NodeSearch, PawnsOnlyNullMoveNeedsMoreThanTenMoves) {
    struct Case {
        const char* fen;
        int depth;
        bool tried;
    };
    const Case cases[] = {
        // 16 pawn moves and the king's.
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 5 * kOnePly, true},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 4 * kOnePly, false},
        // King e1 (5 moves) and pawn a2 (2): 7 moves.
        {"4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", 5 * kOnePly, false},
        // King e1 (5), pawns a2 and h2 (4), b2 (2): 11 moves.
        {"4k3/7p/8/8/8/8/PP5P/4K3 w - - 0 1", 5 * kOnePly, true},
        // King e1 (5), pawns a2, b2 (4): 9 moves.
        {"4k3/7p/8/8/8/8/PP6/4K3 w - - 0 1", 5 * kOnePly, false},
    };
    const search_params_t saved = search_params;
    for (const Case& c : cases) {
        std::uint64_t nodes[2] = {};
        const int reductions[2] = {saved.null_endgame, 0};
        for (int i = 0; i < 2; ++i) {
            search_params = saved;
            search_params.null_endgame = reductions[i];
            const int side = set_position(c.fen);
            fresh_search(side);
            std::uint16_t pv[kPvLength];
            search_node(-50, -49, side, c.depth, 1, pv, 0, 0);
            nodes[i] = search_stats.nodes;
        }
        if (c.tried)
            EXPECT_NE(nodes[0], nodes[1]) << c.fen << " depth " << c.depth;
        else
            EXPECT_EQ(nodes[0], nodes[1]) << c.fen << " depth " << c.depth;
    }
    search_params = saved;
}

// Extensions can at most cancel the ply a move costs: raising the check,
// pawn, threat and recapture extensions far beyond one ply searches the
// same tree as extensions of exactly one ply (repeated checks, which may go
// one ply deeper, are kept out by their ply limits). Switching the check extension off does
// change the tree, so the positions do extend.
TEST(NodeSearch, ExtensionsNeverDeepenBeyondTheParent) {
    const char* fens[] = {
        "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 3",
        "6k1/5ppp/8/8/3q4/8/1Q3PPP/3R2K1 w - - 0 1",
    };
    const search_params_t saved = search_params;
    auto nodes_with = [&](const char* fen, int amount) {
        search_params = saved;
        search_params.icheck = amount;
        search_params.ipawn7 = amount;
        search_params.inullthreat = amount;
        search_params.irecapture = amount;
        search_params.irepcheck = 0;
        const int side = set_position(fen);
        fresh_search(side);
        repcheck_ply_limit = 0;  // no repeated-check extension
        tb_ply_limit = 1;
        std::uint16_t pv[kPvLength];
        search_node(-kInfinity, kInfinity, side, 3 * kOnePly, 1, pv, 0, 0);
        return search_stats.nodes;
    };
    for (const char* fen : fens) {
        const std::uint64_t one_ply = nodes_with(fen, kOnePly);
        EXPECT_EQ(nodes_with(fen, 100 * kOnePly), one_ply) << fen;
        EXPECT_NE(nodes_with(fen, 0), one_ply) << fen;
    }
    search_params = saved;
}

// A table entry marked as a tablebase result (move 0xE000) is used whatever
// its depth, but only while the position has no more non-king pieces than
// the search probes tablebases for; otherwise the node is searched.
TEST(NodeSearch, TablebaseMarkInTheTableNeedsFewPieces) {
    struct Case {
        int tb_limit;
        bool used;
    };
    const Case cases[] = {{0, false}, {1, true}, {5, true}};
    for (const Case& c : cases) {
        // One non-king piece: the white rook.
        const int side = set_position("8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
        fresh_search(side);
        tb_search_limit = c.tb_limit;
        hash_store(side, 123, 0, 1, kBoundExact, kHashTablebase);
        std::uint16_t pv[kPvLength];
        const int v = search_node(-kInfinity, kInfinity, side, 2 * kOnePly, 1, pv, 0, 0);
        if (c.used) {
            EXPECT_EQ(v, 123) << "limit " << c.tb_limit;
            EXPECT_EQ(pv[0], kPvTablebase) << "limit " << c.tb_limit;
            EXPECT_EQ(search_stats.nodes, 1u) << "limit " << c.tb_limit;
        } else {
            EXPECT_NE(pv[0], kPvTablebase) << "limit " << c.tb_limit;
            EXPECT_GT(search_stats.nodes, 1u) << "limit " << c.tb_limit;
            EXPECT_GT(v, 300) << "a rook up";
        }
    }
}

// A table move that is not legal in the position is ignored (the node is
// searched and finds its own move) and counted each time; its diagnostics
// are printed once per search.
TEST(NodeSearch, IllegalTableMoveIsReportedOncePerSearch) {
    const char* fen = "8/8/8/4k3/8/8/8/R3K3 w - - 0 1";
    // d4-d5: both squares empty.
    const std::uint32_t bad = static_cast<std::uint32_t>(square_of(3, 3) | square_of(3, 4) << 6);
    init_output_channels();
    int side = set_position(fen);
    fresh_search(side);
    std::uint16_t pv[kPvLength];
    const int clean = search_node(-kInfinity, kInfinity, side, 2 * kOnePly, 1, pv, 0, 0);
    const std::uint16_t clean_move = pv[0];

    auto search_over_bad_entry = [&] {
        side = set_position(fen);
        clear_hash_table();
        hash_store(side, 77, 40 * kOnePly, 1, kBoundExact, bad);
        ::testing::internal::CaptureStdout();
        const int v = search_node(-kInfinity, kInfinity, side, 2 * kOnePly, 1, pv, 0, 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(v, 77);
        EXPECT_EQ(v, clean);
        EXPECT_EQ(pv[0], clean_move);
        return out;
    };
    std::string out = search_over_bad_entry();
    EXPECT_EQ(tt.hash_errors, 1u);
    EXPECT_NE(out.find("Warning table move 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("hashmove d4d5"), std::string::npos) << out;
    EXPECT_NE(out.find("setboard 8/8/8/4k3/8/8/8/R3K3 w"), std::string::npos) << out;
    // The same search meets it again: counted, not printed.
    out = search_over_bad_entry();
    EXPECT_EQ(tt.hash_errors, 2u);
    EXPECT_EQ(out.find("Warning table move"), std::string::npos) << out;
    // A new search reports it again.
    reset_search_statistics();
    out = search_over_bad_entry();
    EXPECT_EQ(tt.hash_errors, 1u);
    EXPECT_NE(out.find("Warning table move"), std::string::npos) << out;

    // Under xboard a line starting "setboard" orders the interface to
    // abandon the game: every line of the report is a comment there.
    driver.xboard_mode = 2;
    set_output_mode(1);
    reset_search_statistics();
    out = search_over_bad_entry();
    driver.xboard_mode = 0;
    init_output_channels();
    EXPECT_NE(out.find("# setboard 8/8/8/4k3/8/8/8/R3K3 w"), std::string::npos) << out;
    EXPECT_NE(out.find("# Warning table move 0x"), std::string::npos) << out;
    std::size_t start = 0;
    while (start < out.size()) {
        EXPECT_EQ(out.compare(start, 2, "# "), 0)
            << out.substr(start, out.find('\n', start) - start);
        const std::size_t end = out.find('\n', start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Back in console mode the report is plain again.
    reset_search_statistics();
    out = search_over_bad_entry();
    EXPECT_NE(out.find("setboard 8/8/8/4k3/8/8/8/R3K3 w"), std::string::npos) << out;
    EXPECT_EQ(out.find("# "), std::string::npos) << out;
}

// Speed work must not change what the search does. Every position one legal
// move away from the bench positions is searched to a small depth in the
// same process, one after the other, and the total node count is pinned:
// a different tree anywhere (an evaluation that leaves a trace, a changed
// move order) changes it. Update it on purpose, with the reason, when the
// search changes.
TEST(NodeSearch, NodeCountsOneMoveFromTheBenchPositions) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    };
    std::vector<std::string> children;
    for (const char* fen : fens) {
        const int side = set_position(fen);
        fresh_search(side);
        move_entry moves[256];
        const int count = generate_legal_moves(side, 1, moves);
        for (int i = 0; i < count; ++i) {
            char text[128];
            do_move(side, moves[i].move);
            board_to_fen_full(side ^ 1, text);
            undo_move(side, moves[i].move);
            children.emplace_back(text);
        }
    }
    ASSERT_EQ(children.size(), 225u);
    std::uint64_t total = 0;
    for (const std::string& fen : children) {
        const int side = set_position(fen.c_str());
        fresh_search(side);
        in_check_ply[1] = in_check(side) ? 1 : 0;
        std::uint16_t pv[kPvLength];
        search_node(-kInfinity, kInfinity, side, 3 * kOnePly, 1, pv, 0, 0);
        total += search_stats.nodes;
    }
    EXPECT_EQ(total, 2218782u) << "the search's node count changed";
}

// A quiescence node evaluates before it probes the table. When an entry
// decides the node, the evaluation must leave no trace: the lazy margins it
// would widen steer the lazy exits of every later node, and the counters
// feed the statistics.
TEST(Quiescence, NodeDecidedByTheTableLeavesTheEvaluationAsItWas) {
    const char* fen = "r5k1/1R3ppp/8/8/8/8/5PPP/6K1 w - - 0 1";
    using Quiesce = int (*)(int, int, int, int, std::uint16_t*);
    const struct {
        const char* name;
        Quiesce run;
    } nodes[] = {
        {"quiesce", [](int a, int b, int side, int ply,
                       std::uint16_t* pv) { return quiesce(a, b, side, ply, pv, 0); }},
        {"quiesce_recursive",
         [](int a, int b, int side, int ply, std::uint16_t* pv) {
             return quiesce_recursive(a, b, side, 0, ply, pv);
         }},
    };
    for (const auto& node : nodes) {
        for (const bool stored : {false, true}) {
            const int side = set_position(fen);
            fresh_search(side);
            clear_hash_table();
            if (stored) hash_store(side, 55, 0, 1, kBoundExact, 0);
            eval_state.lazy_margin[0] = 0;
            eval_state.lazy_margin[1] = 0;
            const EvalState before = eval_state;
            std::uint16_t pv[kPvLength];
            const int v = node.run(-kInfinity, kInfinity, side, 1, pv);
            const bool margins_kept =
                eval_state.lazy_margin[0] == 0 && eval_state.lazy_margin[1] == 0;
            if (!stored) {
                // Without the entry the node evaluates, and the rook on the
                // seventh widens White's margin: the check below can see it.
                EXPECT_FALSE(margins_kept) << node.name;
                continue;
            }
            EXPECT_EQ(v, 55) << node.name;
            EXPECT_TRUE(margins_kept) << node.name;
            EXPECT_EQ(eval_state.full_eval_flag, before.full_eval_flag) << node.name;
            EXPECT_EQ(eval_state.eval_call_count, before.eval_call_count) << node.name;
            EXPECT_EQ(eval_state.full_eval_count, before.full_eval_count) << node.name;
        }
    }
}

// Black is mated on the back rank, a rook down. Only quiescence masks that
// search all moves in check find the mate (and then only with alpha below
// the mate bound: above it a side in check tries its captures alone and
// keeps alpha); with qexact 6 (mask 0) the side in check stands pat or
// captures, so the score is its static one.
TEST(Quiescence, CheckTreatmentFollowsQexact) {
    enum Expect { static_score, mated, alpha_kept };
    struct Case {
        int qexact;
        int alpha;
        Expect expect;
    };
    const Case cases[] = {
        {6, -kInfinity, static_score}, {6, -1000, static_score},
        {9, -kInfinity, mated},        {9, -1000, alpha_kept},
        {2, -kInfinity, mated},        {2, -1000, mated},
        {5, -1000, alpha_kept},        {1, -kInfinity, static_score},
    };
    const search_params_t saved = search_params;
    for (const Case& c : cases) {
        search_params = saved;
        search_params.qexact = c.qexact;
        set_qsearch_mask();
        const int side = set_position("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
        ASSERT_EQ(side, 1);
        fresh_search(side);
        std::uint16_t pv[kPvLength];
        const int v = quiesce_recursive(c.alpha, kInfinity, side, 0, 1, pv);
        switch (c.expect) {
            case static_score:
                EXPECT_GT(v, -kMateBound) << "qexact " << c.qexact << " alpha " << c.alpha;
                EXPECT_GT(v, c.alpha) << "qexact " << c.qexact << " alpha " << c.alpha;
                EXPECT_LT(v, -300) << "qexact " << c.qexact << " alpha " << c.alpha;
                break;
            case mated:
                EXPECT_EQ(v, 1 - kMateScore) << "qexact " << c.qexact << " alpha " << c.alpha;
                break;
            case alpha_kept:
                EXPECT_EQ(v, c.alpha) << "qexact " << c.qexact << " alpha " << c.alpha;
                break;
        }
    }
    search_params = saved;
    set_qsearch_mask();
}

}  // namespace
