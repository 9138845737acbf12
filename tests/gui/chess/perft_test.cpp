// Perft over the shared perft suite: the legal moves are the generated list
// filtered by the single legality test, and every node count must match.
#include "chess/check.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::chess {
namespace {

struct SuiteEntry {
    int line = 0;
    std::string fen;
    std::vector<std::uint64_t> counts;  // counts[d - 1] is the count at depth d
};

std::vector<SuiteEntry> load_suite()
{
    std::vector<SuiteEntry> suite;
    std::ifstream in(PERFT_SUITE);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        const std::size_t semi = text.find(';');
        if (semi == std::string::npos) continue;
        SuiteEntry e;
        e.line = line;
        e.fen = text.substr(0, semi);
        while (!e.fen.empty() && e.fen.back() == ' ') e.fen.pop_back();
        std::istringstream fields(text.substr(semi));
        std::string token;
        while (fields >> token) {
            if (token.size() > 2 && token[0] == ';' && token[1] == 'D') {
                std::uint64_t n = 0;
                fields >> n;
                e.counts.push_back(n);
            }
        }
        suite.push_back(e);
    }
    return suite;
}

const std::vector<SuiteEntry>& suite()
{
    static const std::vector<SuiteEntry> entries = load_suite();
    return entries;
}

// Number of leaf nodes of the legal move tree of pos to depth.
std::uint64_t perft(const Position& pos, int depth)
{
    if (depth == 0) return 1;
    MoveList list;
    const std::optional<int> n = generate_moves(pos, -1, pos.white_to_move, list);
    EXPECT_TRUE(n.has_value());
    std::uint64_t nodes = 0;
    for (int i = 1; i <= list.count(); ++i) {
        const std::string_view move = list[i];
        if (!is_legal_move(pos, move, pos.white_to_move)) continue;
        if (depth == 1) {
            ++nodes;
            continue;
        }
        Position next = pos;
        EXPECT_FALSE(make_move(next, move));
        next.white_to_move = !next.white_to_move;
        nodes += perft(next, depth - 1);
    }
    return nodes;
}

Position position_of(const std::string& fen)
{
    auto g = std::make_unique<GameState>();
    const ChessStatus err = read_fen(*g, fen);
    EXPECT_FALSE(err.has_value()) << fen << ": " << (err ? err->message : "");
    return g->board[0];
}

TEST(PerftSuite, HasEveryPosition)
{
    SKIP_WITHOUT_SHARED_DATA();
    EXPECT_EQ(suite().size(), 126u);
}

class PerftSuiteTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PerftSuiteTest, CountsMatch)
{
    SKIP_WITHOUT_SHARED_DATA();
    ASSERT_LT(GetParam(), suite().size());
    const SuiteEntry& e = suite()[GetParam()];
    ASSERT_EQ(e.line, static_cast<int>(GetParam()) + 1) << "the case's name is not its line";
    const Position pos = position_of(e.fen);
    int checked = 0;
    for (std::size_t d = 1; d <= e.counts.size(); ++d) {
        if (e.counts[d - 1] > PERFT_NODE_CAP && d > 1) break;
        EXPECT_EQ(perft(pos, static_cast<int>(d)), e.counts[d - 1])
            << "line " << e.line << " depth " << d << ": " << e.fen;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The suite holds one position a line, so case k is line k + 1; the case is
// named after that line ("Line007"), which the failure message gives too.
std::string line_name(const ::testing::TestParamInfo<std::size_t>& info)
{
    std::string digits = std::to_string(info.param + 1);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "Line" + digits;
}

INSTANTIATE_TEST_SUITE_P(Suite, PerftSuiteTest, ::testing::Range<std::size_t>(0, 126), line_name);

// b5xc6 e.p. after ...c7-c5 would open the fifth rank between the king on
// a5 and the rook on h5: the capture is legal only with the victim taken
// from c5. Counts from stockfish's "go perft".
TEST(PerftDeep, EnPassantThatWouldOpenTheKingsRank)
{
    const Position pos = position_of("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1");
    const std::vector<std::uint64_t> counts = {14, 191, 2812, 43238, 674624};
    for (std::size_t d = 1; d <= counts.size() && counts[d - 1] <= PERFT_NODE_CAP; ++d) {
        EXPECT_EQ(perft(pos, static_cast<int>(d)), counts[d - 1]) << "depth " << d;
    }
}

// Kiwipete at depth 4 catches a stale e.p. capture after two castlings.
TEST(PerftDeep, KiwipeteDepth4)
{
#ifdef PERFT_SANITIZED
    GTEST_SKIP() << "the deepest perft runs in the release build only";
#else
    const Position pos = position_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    EXPECT_EQ(perft(pos, 4), 4085603u);
#endif
}

}  // namespace
}  // namespace korvane::chess
