// The test-suite runners through the engine binary (standard input stays
// open, as under a GUI): result files, the summary in "test.sum", and the
// EPD operation reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vlek_process.h"

namespace {

using vlek_test::VlekProcess;
namespace fs = std::filesystem;

// The engine's working folder holds the files it writes; the process helper
// runs it in a fresh folder, which the test finds through "pwd"-like echo.
std::string read_text(const fs::path& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

class SuiteFolder {
  public:
    SuiteFolder() {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("vlek_suite_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~SuiteFolder() { fs::remove_all(dir_); }
    const fs::path& dir() const { return dir_; }
    void write(const std::string& name, const std::string& text) const {
        std::FILE* f = std::fopen((dir_ / name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

  private:
    fs::path dir_;
};

int count_lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TestSuites, EpdSuiteFilesItsPositionsAndSummarises) {
    SuiteFolder folder;
    folder.write("s.epd",
                 "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";\n"
                 "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - am Nxc6; id "
                 "\"avoid\";\n"
                 "not a position\n"
                 "4k3/8/8/8/8/8/4P3/4K3 w - - bm Kd1; id \"hopeless\";\n");
    VlekProcess engine(VLEK_EXECUTABLE);
    engine.send("pos_learn 0");
    engine.send("sd 4");
    engine.send("epdtest " + (folder.dir() / "s.epd").string());
    bool done = false;
    const auto lines = engine.read_until("log(win_nodes)", 120, &done);
    ASSERT_TRUE(done);
    int no_fen = 0;
    for (const auto& l : lines)
        if (l.find("No FEN found") != std::string::npos) ++no_fen;
    EXPECT_EQ(no_fen, 1);
    engine.send("quit");
    engine.finish(30);
    const fs::path dir = engine.folder();
    // The avoid position is solved by any other move; the pawn ending is not.
    const std::string sum = read_text(dir / "test.sum");
    EXPECT_NE(sum.find("TEST "), std::string::npos);
    EXPECT_NE(sum.find("  3 tested,   2 found,   1 not found"), std::string::npos) << sum;
    // The evaluation counts are the run's own: some evaluations, part of them full.
    unsigned long nodes = 0;
    unsigned long evals = 0;
    double leaves = 0.0;
    double full = 0.0;
    const std::size_t counts = sum.find(" nodes, ");
    ASSERT_NE(counts, std::string::npos) << sum;
    ASSERT_EQ(std::sscanf(sum.c_str() + sum.rfind('\n', counts) + 1,
                          "%lu nodes, %lf%% leavenodes %lu eval %lf%% score", &nodes, &leaves,
                          &evals, &full),
              4)
        << sum;
    EXPECT_GT(evals, 0ul) << sum;
    EXPECT_GT(full, 0.0) << sum;
    EXPECT_LE(full, 100.0) << sum;
    // No tablebases are found, so no probe is made.
    EXPECT_NE(sum.find("egtb_probe=0, egtb_found=0\n"), std::string::npos) << sum;
    EXPECT_NE(read_text(dir / "lost.epd").find("id \"hopeless\""), std::string::npos);
    EXPECT_EQ(count_lines(read_text(dir / "eclean.ci")), 6);
    EXPECT_NE(read_text(dir / "eclean.ci").find("title WAC.001\nsetboard "), std::string::npos);
    EXPECT_NE(read_text(dir / "tmp.pgn").find("[Event \"WAC.001 1\"]"), std::string::npos);
}

TEST(TestSuites, ResultFilesOfAScriptSuite) {
    SuiteFolder folder;
    folder.write("suite.txt",
                 "; a comment line\n"
                 "title mates\n"
                 "setboard 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1\n"
                 "solution Qg6\n"
                 "whatever this is\n"
                 "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n"
                 "solution Kd1\n"
                 "quit\n");
    VlekProcess engine(VLEK_EXECUTABLE);
    // Run the suite inside the folder so that its result files land there.
    engine.send("pos_learn 0");
    engine.send("sd 3");
    engine.send("test " + (folder.dir() / "suite.txt").string());
    bool done = false;
    const auto lines = engine.read_until("log(win_nodes)", 120, &done);
    ASSERT_TRUE(done);
    bool tested_two = false;
    for (const auto& l : lines)
        if (l.find("  2 tested,   1 found") != std::string::npos) tested_two = true;
    EXPECT_TRUE(tested_two);
    engine.send("quit");
    engine.finish(30);
    const fs::path dir = engine.folder();
    EXPECT_EQ(read_text(dir / "lost.ci"),
              "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nsolution Kd1\nsrch\n");
    EXPECT_NE(read_text(dir / "tmp.epd").find("bm Qg6; id \"mates 1\";"), std::string::npos)
        << read_text(dir / "tmp.epd");
    // Solved at once and never lost: only eclean.ci.
    EXPECT_EQ(read_text(dir / "eclean.ci"),
              "setboard 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1\n"
              "solution Qg6\nsrch\n");
    EXPECT_EQ(read_text(dir / "clean.ci"), "");
}

TEST(TestSuites, WinAtChessAtDepthFive) {
    VlekProcess engine(VLEK_EXECUTABLE);
    engine.send("pos_learn 0");
    engine.send("sd 5");
    engine.send("epdtest " KORVANE_SHARED_DATA "/epd/wacnew.epd");
    bool done = false;
    engine.read_until("log(win_nodes)", 600, &done);
    ASSERT_TRUE(done);
    engine.send("quit");
    engine.finish(30);
    const std::string sum = read_text(fs::path(engine.folder()) / "test.sum");
    int tested = 0;
    int found = 0;
    const std::size_t at = sum.find(" tested, ");
    ASSERT_NE(at, std::string::npos) << sum;
    std::sscanf(sum.c_str() + sum.rfind('\n', at) + 1, "%d tested, %d found", &tested, &found);
    EXPECT_EQ(tested, 300);
    // 260 at the time of writing; the search may change, not collapse.
    EXPECT_GE(found, 240) << sum;
    std::printf("wacnew at depth 5: %d of %d solved\n", found, tested);
}

}  // namespace
