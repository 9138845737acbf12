// UCI transcripts through the built engine: identification, options,
// positions, every kind of go, stop, ponderhit and quit, with the exact
// lines the protocol layer prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "../search/vlek_process.h"

namespace {

using vlek_test::VlekProcess;

constexpr double kTimeout = 60;

// Starts the engine in UCI mode and returns the lines up to "uciok".
std::vector<std::string> start_uci(VlekProcess& engine) {
    // Sends "uci" and collects output up to the first line containing "uciok". EXPECT rather than
    // ASSERT lets the caller's test go on and report its own failures when the handshake times
    // out.
    engine.send("uci");
    bool found = false;
    auto lines = engine.read_until("uciok", kTimeout, &found);
    EXPECT_TRUE(found);
    // Searches here are the engine's own: no book moves, nothing learned.
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Position Learning value false");
    // The returned lines end at "uciok". Nothing the two setoption commands might print is read
    // here; it is left for the next read.
    return lines;
}

// Compares whole lines, not prefixes. A line such as "bestmove e2e4 ponder e7e5" is therefore not
// found by "bestmove e2e4".
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

// The bestmove line after a go command, with the lines before it.
std::vector<std::string> go(VlekProcess& engine, const std::string& command) {
    // Sends any command that should end in a bestmove, including "stop" and "ponderhit". Callers
    // rely on the last returned line being that bestmove line.
    engine.send(command);
    bool found = false;
    auto lines = engine.read_until("bestmove", kTimeout, &found);
    // The command is streamed into the failure message, so a timeout names the go variant that
    // hung.
    EXPECT_TRUE(found) << command;
    return lines;
}

// regex_match must cover the whole line. An info line carrying any other field, such as nps or
// seldepth, or with an empty pv, fails. The score is either centipawns or mate, optionally
// followed by upperbound or lowerbound.
const std::regex kInfoDepth(
    R"(info depth \d+ score (cp -?\d+|mate -?\d+)( upperbound| lowerbound)? nodes \d+ time \d+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+)");
// Coordinates with an optional lowercase promotion piece and an optional ponder move. "bestmove
// 0000" does not match, so the null-move tests compare that line exactly instead.
const std::regex kBestmove(
    R"(bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?)");

TEST(UciTranscript, IdentificationAndOptions) {
    VlekProcess engine(VLEK_EXECUTABLE);
    const auto lines = start_uci(engine);
    const std::vector<std::string> expected = {
        "id name Vlek 0.99.56",
        "id author Orrin Tavesk",
        "option name Ponder type check default false",
        "option name Hash type spin default 1 min 1 max 1024",
        "option name NalimovCache type spin min 1 max 16 default 2",
        "option name NalimovPath type string default <empty>",
        "option name Position Learning type check default true",
        "option name Log File type check default false",
        "option name Show hash performance type check default false",
        "option name Show add. EGTB info type combo default at end of search var never var at end "
        "of search var allways",
        "option name OwnBook type check default true",
        "option name BookFile type string default qvbook.bin",
        "option name LearnBookFile type string default qvlearn.bin",
        "option name Selectivity type combo default Normal var None var Normal var Risky",
        "option name Extensions type combo default Normal var Normal var Aggressive",
        "option name Add. time for so many moves type spin min 0 max 15 default 5",
        "option name Clear Hash type button",
        "uciok",
    };
    // The identification begins on a line of its own (after the console
    // prompt that was shown before "uci" arrived).
    auto it = std::find(lines.begin(), lines.end(), "id name Vlek 0.99.56");
    // ASSERT stops the test when the id line is missing, before the tail is built from an end
    // iterator.
    ASSERT_NE(it, lines.end());
    // Something must precede the id line. At begin() the comparison below could pass even if the
    // prompt handling changed.
    ASSERT_NE(it, lines.begin());
    const std::vector<std::string> tail(it, lines.end());
    // Compares the exact order and text of every option line through "uciok". Any added, removed
    // or reworded option fails here.
    EXPECT_EQ(tail, expected);
    // "isready" is answered only after earlier commands are handled, so "readyok" marks that the
    // engine is idle again.
    engine.send("isready");
    const auto ready = engine.read_until("readyok", kTimeout);
    EXPECT_EQ(ready.back(), "readyok");
    engine.send("quit");
    engine.finish(kTimeout);
    // A "quit" at rest must end the process with status 0.
    EXPECT_EQ(engine.exit_status(), 0);
}

TEST(UciTranscript, SetoptionConfirmationsUnderDebug) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    engine.send("debug on");
    engine.send("setoption name Hash value 16");
    engine.send("setoption name Ponder value true");
    engine.send("setoption name Clear Hash");
    engine.send("setoption name Add. time for so many moves value 7");
    // An unknown option is not an error: it is echoed back whole with "ignore".
    engine.send("setoption name NoSuchOption value 3");
    // A nonexistent path is still accepted and echoed; no check of the directory shows in the
    // output.
    engine.send("setoption name NalimovPath value /nonexistent");
    // Acts as a barrier: every echo of the setoption lines above arrives before "readyok".
    engine.send("isready");
    const auto lines = engine.read_until("readyok", kTimeout);
    EXPECT_TRUE(contains(lines, "info string hash=16"));
    EXPECT_TRUE(contains(lines, "info string do_ponder=1"));
    EXPECT_TRUE(contains(lines, "info string clear hash detected"));
    EXPECT_TRUE(contains(lines, "info string nmoves_inctime=7"));
    EXPECT_TRUE(contains(lines, "info string ignore setoption name NoSuchOption value 3"));
    EXPECT_TRUE(contains(lines, "info string tbldir=/nonexistent"));
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, GoDepthFromStartposWithMoves) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    engine.send("position startpos moves e2e4 e7e5 g1f3");
    const auto lines = go(engine, "go depth 4");
    int depth_lines = 0;
    for (const auto& l : lines)
        if (l.rfind("info depth", 0) == 0) {
            EXPECT_TRUE(std::regex_match(l, kInfoDepth)) << l;
            ++depth_lines;
        }
    // At least four depth reports for a depth-4 search; fewer would mean iterations went
    // unreported.
    EXPECT_GE(depth_lines, 4);
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    // Requires a report for exactly depth 4; the trailing space keeps "info depth 40" from
    // matching.
    EXPECT_NE(vlek_test::last_line_with(lines, "info depth 4 "), "");
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, MateInOneAndGoMate) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    // White mates with Qh5xf7.
    engine.send("position fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    auto lines = go(engine, "go depth 3");
    // 13 characters cover "bestmove " (9) plus a four-character move. The optional ponder part
    // after it is ignored.
    EXPECT_EQ(lines.back().substr(0, 13), "bestmove h5f7");
    // The last depth report is the final one, and it must announce mate in one.
    EXPECT_NE(vlek_test::last_line_with(lines, "info depth").find("score mate 1"),
              std::string::npos);
    // Mate in two: 1.Qxh7+ Kxh7 ... is not needed; go mate 2 stops once a mate in two is found.
    engine.send("position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10");
    lines = go(engine, "go mate 2");
    // "go mate 2" must still end with a bestmove, and its final report must say mate 2.
    EXPECT_EQ(lines.back().substr(0, 13), "bestmove d5f6");
    EXPECT_NE(vlek_test::last_line_with(lines, "info depth").find("score mate 2"),
              std::string::npos);
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, NoLegalMoveAnswersNullMove) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    // Fool's mate: White is checkmated.
    engine.send("position startpos moves f2f3 e7e5 g2g4 d8h4");
    // A clock-limited go must answer even with no legal move.
    auto lines = go(engine, "go wtime 10000 btime 10000");
    EXPECT_EQ(lines.back(), "bestmove 0000");
    // Stalemate: Black to move has no move.
    engine.send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    lines = go(engine, "go depth 5");
    EXPECT_EQ(lines.back(), "bestmove 0000");
    // Under go infinite the answer waits for stop.
    engine.send("go infinite");
    engine.send("isready");
    lines = engine.read_until("readyok", kTimeout);
    EXPECT_FALSE(contains(lines, "bestmove 0000"));
    // "stop" is sent through go() so the helper waits for the bestmove it triggers.
    lines = go(engine, "stop");
    EXPECT_EQ(lines.back(), "bestmove 0000");
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, GoInfiniteStopAndIsreadyInside) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    engine.send("position startpos");
    engine.send("go infinite");
    // Sent while the search runs. "readyok" must come back without ending the search.
    engine.send("isready");
    auto lines = engine.read_until("readyok", kTimeout);
    EXPECT_FALSE(contains(lines, "bestmove"));
    lines = go(engine, "stop");
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    engine.send("quit");
    engine.finish(kTimeout);
    EXPECT_EQ(engine.exit_status(), 0);
}

TEST(UciTranscript, GoPonderThenPonderhit) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    engine.send("setoption name Ponder value true");
    engine.send("position startpos moves e2e4 e7e5");
    // The clocks are given at 2000 each. During pondering no bestmove may appear until ponderhit
    // or stop.
    engine.send("go ponder wtime 2000 btime 2000 winc 0 binc 0");
    engine.send("isready");
    auto lines = engine.read_until("readyok", kTimeout);
    EXPECT_FALSE(contains(lines, "bestmove"));
    // ponderhit turns the ponder search into a normal one, which then ends on its own with a
    // bestmove.
    lines = go(engine, "ponderhit");
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    // A ponder search ended by stop also answers.
    engine.send("position startpos moves d2d4");
    // No isready here: "stop" follows at once, so the ponder search may be cut very early and must
    // still answer.
    engine.send("go ponder wtime 2000 btime 2000");
    lines = go(engine, "stop");
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, ClockAndMovetime) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    engine.send("position startpos moves e2e4");
    // Three ways to bound a search, each of which must end unaided: a one-second clock with no
    // increment, a fixed 200 ms and a node count.
    auto lines = go(engine, "go wtime 1000 btime 1000 winc 0 binc 0");
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    engine.send("position startpos moves e2e4 c7c5");
    lines = go(engine, "go movetime 200");
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    engine.send("position startpos");
    lines = go(engine, "go nodes 3000");
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, IllegalMoveInPositionKeepsTheEngineRunning) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    // e1e3 is not a legal king move. The engine reports it, and neither it nor g8f6 after it is
    // played.
    engine.send("position startpos moves e2e4 e7e5 e1e3 g8f6");
    engine.send("isready");
    auto lines = engine.read_until("readyok", kTimeout);
    EXPECT_TRUE(contains(lines, "info string illegal move in position: e1e3"));
    // The position after 1.e4 e5 stays: White is to move.
    lines = go(engine, "go depth 2");
    // The bestmove's move word. Size 4 rules out a promotion.
    const std::string best = vlek_test::word_after(lines.back(), "bestmove");
    ASSERT_EQ(best.size(), 4u);
    // best[1] is the rank of the from-square. With 1.e4 e5 on the board, White's pawn on e4 is
    // blocked, so every White move starts on rank 1 or 2. Had Black been left to move, the rank
    // would be 7 or 8 or another.
    EXPECT_TRUE(best[1] == '1' || best[1] == '2') << best;
    engine.send("quit");
    engine.finish(kTimeout);
    EXPECT_EQ(engine.exit_status(), 0);
}

TEST(UciTranscript, PromotionMovesInPositionAndPv) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    // A promotion in the move list, then a position whose best move promotes.
    engine.send("position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8q h7g6");
    auto lines = go(engine, "go depth 3");
    for (const auto& l : lines) {
        if (l.rfind("info depth", 0) == 0) {
            EXPECT_TRUE(std::regex_match(l, kInfoDepth)) << l;
        }
    }
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    engine.send("position fen 8/P1k5/8/8/8/8/8/K7 w - - 0 1");
    lines = go(engine, "go depth 4");
    // 14 characters include the promotion letter: "bestmove " (9) + "a7a8q" (5).
    EXPECT_EQ(lines.back().substr(0, 14), "bestmove a7a8q") << lines.back();
    const std::string last = vlek_test::last_line_with(lines, "info depth");
    // The principal variation must begin with the promoting move, with its "q".
    EXPECT_NE(last.find(" pv a7a8q"), std::string::npos) << last;
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, RepetitionAndBareKingsStillAnswerAMove) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    // The start position for the third time: the GUI, not the engine, decides the draw.
    engine.send("position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    auto lines = go(engine, "go depth 3");
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    engine.send("position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1");
    lines = go(engine, "go depth 3");
    EXPECT_TRUE(std::regex_match(lines.back(), kBestmove)) << lines.back();
    // Characters 9 and 10 are the from-square after "bestmove ". With bare kings, only the White
    // king on e1 can move.
    EXPECT_EQ(lines.back().substr(9, 2), "e1");
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, SearchmovesRestrictsTheRootMoves) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    engine.send("position startpos");
    // The depth token follows the move list, so the parser must end searchmoves at the first
    // non-move word.
    const auto lines = go(engine, "go searchmoves a2a3 h2h3 depth 4");
    const std::string best = vlek_test::word_after(lines.back(), "bestmove");
    EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, PonderOnAFinishedSearchWaitsForPonderhit) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    // Mate in one is found at once; the answer still waits for ponderhit.
    engine.send("position fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    // The mate in one is found at once, yet pondering must hold the answer back.
    engine.send("go ponder wtime 5000 btime 5000");
    engine.send("isready");
    auto lines = engine.read_until("readyok", kTimeout);
    // Only the mating bestmove is checked; the mate must not be printed before ponderhit.
    EXPECT_FALSE(contains(lines, "bestmove h5f7"));
    lines = go(engine, "ponderhit");
    EXPECT_EQ(lines.back().substr(0, 13), "bestmove h5f7");
    // Checkmated while pondering: "bestmove 0000" after ponderhit.
    engine.send("position startpos moves f2f3 e7e5 g2g4 d8h4");
    engine.send("go ponder wtime 5000 btime 5000");
    engine.send("isready");
    lines = engine.read_until("readyok", kTimeout);
    // Pondering with White checkmated must also wait for ponderhit before the null move.
    EXPECT_FALSE(contains(lines, "bestmove 0000"));
    lines = go(engine, "ponderhit");
    EXPECT_EQ(lines.back(), "bestmove 0000");
    engine.send("quit");
    engine.finish(kTimeout);
}

TEST(UciTranscript, QuitDuringASearchAnswersAndEnds) {
    VlekProcess engine(VLEK_EXECUTABLE);
    start_uci(engine);
    engine.send("position startpos");
    engine.send("go infinite");
    // "quit" during an infinite search must still print a bestmove before the process ends.
    engine.send("quit");
    // finish() returns the remaining output. The last bestmove in it must be well formed, and the
    // exit status zero.
    const auto lines = engine.finish(kTimeout);
    EXPECT_TRUE(std::regex_match(vlek_test::last_line_with(lines, "bestmove"), kBestmove));
    EXPECT_EQ(engine.exit_status(), 0);
}

}  // namespace
