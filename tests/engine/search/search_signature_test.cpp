// The search on fixed positions to a fixed depth with a fixed hash: the
// node count is the same in fresh processes and after "Clear Hash", and
// the best move is the known one. The bench signature's total over its
// positions is pinned as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_signature_positions.h"
#include "vlek_process.h"

namespace {

using vlek_test::VlekProcess;

struct SearchCase {
    const char* name;
    const char* fen;
    int depth;
    const char* best;  // expected best move, or "" when only the count matters
    bool mate;         // the best move mates (found at a smaller depth too)
    // Nodes of the full-depth search. A change of the search changes them:
    // update them on purpose, with the reason, when the search changes.
    const char* nodes;
};

const SearchCase kCases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, "", false, "33811"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, "",
     false, "254388"},
    {"wac001", "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 5, "g3g6", true, "10930"},
    {"wac003", "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1", 6, "e3g3", false, "52608"},
    {"wac004", "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1", 5, "h6h7", true, "907"},
    {"wac008", "r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1", 6, "e7f7", false, "44743"},
};

// Depth searched: one less in the sanitizer build, which runs several times slower.
int depth_of(const SearchCase& c) {
#ifdef VLEK_SEARCH_SMALL
    return c.depth - 1;
#else
    return c.depth;
#endif
}

struct SearchResult {
    std::string nodes;
    std::string best;
};

// Runs one fixed-depth search and returns the node count of the last
// completed depth and the best move.
SearchResult search(VlekProcess& engine, const SearchCase& c) {
    engine.send("position fen " + std::string(c.fen));
    engine.send("go depth " + std::to_string(depth_of(c)));
    bool found = false;
    const auto lines = engine.read_until("bestmove", 120, &found);
    EXPECT_TRUE(found) << c.name;
    SearchResult r;
    // The last report is the final one (a found mate may end the search early).
    r.nodes = vlek_test::word_after(vlek_test::last_line_with(lines, "info depth "), "nodes");
    r.best = vlek_test::word_after(vlek_test::last_line_with(lines, "bestmove"), "bestmove");
    return r;
}

void start(VlekProcess& engine) {
    engine.send("uci");
    engine.read_until("uciok", 30);
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Position Learning value false");
    engine.send("setoption name Hash value 16");
    engine.send("isready");
    engine.read_until("readyok", 30);
}

class SearchSignature : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchSignature, ReproducibleNodesAndBestMove) {
    const SearchCase& c = GetParam();
    SearchResult first;
    SearchResult second;
    {
        VlekProcess engine(VLEK_EXECUTABLE);
        start(engine);
        first = search(engine, c);
        engine.finish(30);
    }
    {
        VlekProcess engine(VLEK_EXECUTABLE);
        start(engine);
        second = search(engine, c);
        // The same search again after clearing the table.
        engine.send("setoption name Clear Hash");
        const SearchResult third = search(engine, c);
        EXPECT_EQ(third.nodes, first.nodes) << c.name << " after Clear Hash";
        EXPECT_EQ(third.best, first.best) << c.name << " after Clear Hash";
        engine.finish(30);
    }
    ASSERT_FALSE(first.nodes.empty()) << c.name;
    EXPECT_EQ(second.nodes, first.nodes) << c.name;
    EXPECT_EQ(second.best, first.best) << c.name;
#ifdef VLEK_SEARCH_SMALL
    const bool check_best = c.mate;
#else
    const bool check_best = true;
#endif
#ifndef VLEK_SEARCH_SMALL
    EXPECT_EQ(first.nodes, c.nodes) << c.name << ": the search's node count changed";
#endif
    if (c.best[0] != '\0' && check_best) {
        EXPECT_EQ(first.best, c.best) << c.name;
    }
    std::printf("%s: depth %d nodes %s bestmove %s\n", c.name, depth_of(c), first.nodes.c_str(),
                first.best.c_str());
}

std::string case_name(const ::testing::TestParamInfo<SearchCase>& param_info) {
    return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(FixedPositions, SearchSignature, ::testing::ValuesIn(kCases), case_name);

// The bench signature's "Nodes searched" (bench/engine/search_signature.cpp):
// its positions in one process, the table cleared before each, the depths
// in full. Speed work keeps it; a change of the search changes it on purpose.
constexpr unsigned long long kBenchSignatureNodes = 2105380;

TEST(BenchSignature, TotalNodesOfThePositions) {
#ifdef VLEK_SEARCH_SMALL
    GTEST_SKIP() << "the full depths are too slow under the sanitizers";
#else
    VlekProcess engine(VLEK_EXECUTABLE);
    start(engine);
    unsigned long long total = 0;
    for (const vlek_test::SignaturePosition& p : vlek_test::kSignaturePositions) {
        engine.send("setoption name Clear Hash");
        engine.send(std::string("position fen ") + p.fen);
        engine.send("isready");
        engine.read_until("readyok", 30);
        engine.send("go depth " + std::to_string(p.depth));
        bool found = false;
        const auto lines = engine.read_until("bestmove", 300, &found);
        ASSERT_TRUE(found) << p.fen;
        const std::string nodes =
            vlek_test::word_after(vlek_test::last_line_with(lines, "info depth "), "nodes");
        ASSERT_FALSE(nodes.empty()) << p.fen << ": no search";
        total += std::strtoull(nodes.c_str(), nullptr, 10);
    }
    engine.finish(30);
    EXPECT_EQ(total, kBenchSignatureNodes) << "the bench signature's node count changed";
#endif
}

}  // namespace
