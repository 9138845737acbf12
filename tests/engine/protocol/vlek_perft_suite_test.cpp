// Perft counts of the vlek binary, fed "setboard <FEN>" and "perftest n"
// for the positions of the shared perft suite, against the suite's counts.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "vlek_runner.h"

namespace vlek_test {
namespace {

struct SuitePosition {
    std::string fen;
    std::vector<std::uint64_t> counts;  // counts[d - 1] = positions at depth d
};

// Reads "FEN ;D1 n ;D2 n ..." lines.
std::vector<SuitePosition> read_suite() {
    std::ifstream in(KORVANE_SHARED_DATA "/perft/perftsuite.epd");
    std::vector<SuitePosition> suite;
    std::string line;
    while (std::getline(in, line)) {
        const size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) continue;
        SuitePosition position;
        position.fen = line.substr(0, semicolon);
        while (!position.fen.empty() && position.fen.back() == ' ') position.fen.pop_back();
        std::istringstream fields(line.substr(semicolon));
        std::string depth_word;
        std::uint64_t count = 0;
        while (fields >> depth_word >> count) position.counts.push_back(count);
        suite.push_back(position);
    }
    return suite;
}

// Deepest depth whose count is at most `limit` (at most `max_depth`).
int depth_within(const SuitePosition& position, std::uint64_t limit, int max_depth) {
    int depth = 0;
    while (depth < max_depth && depth < static_cast<int>(position.counts.size()) &&
           position.counts[static_cast<size_t>(depth)] <= limit)
        ++depth;
    return depth;
}

// Runs the chosen positions in one vlek process and compares every depth's count.
void run_suite(const std::vector<std::pair<const SuitePosition*, int>>& jobs) {
    std::string input;
    for (const auto& [position, depth] : jobs)
        input += "setboard " + position->fen + "\nperftest " + std::to_string(depth) + "\n";
    input += "quit\n";
    VlekRun vlek;
    const std::string out = vlek.run(input);
    size_t at = 0;
    for (const auto& [position, depth] : jobs) {
        SCOPED_TRACE(position->fen);
        // The report of this position ends with its "Used" line.
        const size_t end = out.find("Used ", at);
        ASSERT_NE(end, std::string::npos);
        const std::string report = out.substr(at, end - at);
        for (int d = 1; d <= depth; ++d) {
            char expected[64];
            std::snprintf(
                expected, sizeof expected, "%2d: %15llu\n", d,
                static_cast<unsigned long long>(position->counts[static_cast<size_t>(d - 1)]));
            EXPECT_NE(report.find(expected), std::string::npos)
                << "depth " << d << ", expected " << expected;
        }
        at = end + 1;
    }
    EXPECT_EQ(out.find("Used ", at), std::string::npos);
}

TEST(PerftSuite, SubsetOnEveryBuild) {
    SKIP_WITHOUT_SHARED_DATA();
    const std::vector<SuitePosition> suite = read_suite();
    ASSERT_EQ(suite.size(), 126u);
#ifdef KORVANE_SANITIZE_BUILD
    const std::uint64_t limit = 20000;
#else
    const std::uint64_t limit = 300000;
#endif
    std::vector<std::pair<const SuitePosition*, int>> jobs;
    for (size_t i = 0; i < suite.size(); i += 3)
        jobs.emplace_back(&suite[i], std::max(1, depth_within(suite[i], limit, 4)));
    run_suite(jobs);
}

TEST(PerftSuite, FullDepthFour) {
    SKIP_WITHOUT_SHARED_DATA();
#ifdef KORVANE_SANITIZE_BUILD
    GTEST_SKIP() << "too slow under the sanitizers";
#else
    const std::vector<SuitePosition> suite = read_suite();
    std::vector<std::pair<const SuitePosition*, int>> jobs;
    for (const SuitePosition& position : suite) {
        // Depth 4 everywhere, depth 5 where its count is below ten million.
        const int depth = position.counts.size() >= 5 && position.counts[4] < 10000000 ? 5 : 4;
        jobs.emplace_back(&position, depth);
    }
    run_suite(jobs);
#endif
}

}  // namespace
}  // namespace vlek_test
