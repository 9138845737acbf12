// The match runner's verdicts on an engine that crashes, plays an illegal
// move, answers after its clock ran out, stays silent or answers only after
// "stop": each loses the game and leaves a fault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "match.h"

namespace {

namespace fs = std::filesystem;

struct FaultCase {
    const char* mode;
    const char* reason;
    const char* fault_part;
    // Time allowed past the clock before the side loses. The slow engine's
    // answer must arrive inside it even on a loaded machine.
    double grace_seconds;
};

class MatchFaults : public ::testing::TestWithParam<FaultCase> {};

// A script that runs the fake engine in `mode` (the runner starts engines without arguments).
std::string wrapper_script(const fs::path& folder, const std::string& mode) {
    const fs::path script = folder / ("fake_" + mode + ".sh");
    std::ofstream(script) << "#!/bin/sh\nexec '" FAKE_ENGINE "' " << mode << "\n";
    ::chmod(script.c_str(), 0755);
    return script.string();
}

TEST_P(MatchFaults, SideLosesWithAFault) {
    const std::string stockfish = STOCKFISH_EXECUTABLE;
    if (stockfish.empty() || stockfish.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "stockfish not found (the referee)";
    const fs::path folder =
        fs::temp_directory_path() / ("match_faults_" + std::to_string(::getpid()));
    fs::create_directories(folder);

    match::Referee referee;
    ASSERT_FALSE(referee.start(stockfish));
    match::UciPlayer fake("fake", wrapper_script(folder, GetParam().mode), {});
    match::UciPlayer opponent("stockfish", stockfish, {});
    match::MatchSettings settings;
    settings.base_seconds = 0.3;
    settings.increment_seconds = 0;
    settings.grace_seconds = GetParam().grace_seconds;
    match::Match games(fake, opponent, referee, settings);

    const match::GameRecord game = games.play_game(true);
    EXPECT_EQ(game.outcome.result, match::Result::black_wins);
    EXPECT_EQ(game.outcome.reason, GetParam().reason);
    ASSERT_EQ(game.faults.size(), 1u);
    EXPECT_NE(game.faults[0].find(GetParam().fault_part), std::string::npos) << game.faults[0];
    EXPECT_TRUE(game.moves.empty());
    fake.quit();
    opponent.quit();
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MatchFaults,
    ::testing::Values(FaultCase{"crash", "crash", "killed by signal 11", 0.2},
                      FaultCase{"illegal", "illegal move", "illegal move \"e2e5\"", 0.2},
                      FaultCase{"slow", "time forfeit", "with a clock of 0.3", 5.0},
                      FaultCase{"silent", "time forfeit", "not even after \"stop\"", 0.2},
                      FaultCase{"late", "time forfeit", "only after \"stop\"", 0.2}),
    [](const auto& param_info) { return std::string(param_info.param.mode); });

}  // namespace
