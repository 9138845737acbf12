// Transcripts of the xboard protocol and the console setters through a pipe
// to the vlek binary, at fixed depths, with the book and learning off
// where a search runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "vlek_process.h"
#include "vlek_runner.h"

namespace vlek_test {
namespace {

// Lines of `text` that begin with `prefix`.
std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Commands that put the engine into xboard mode with a quiet, fixed search.
constexpr const char* xboard_start =
    "xboard\nprotover 2\nuse_book off\npos_learn 0\nnew\nsd 2\n";
// The same without a depth limit, for a time control first.
constexpr const char* xboard_start_untimed = "xboard\nprotover 2\nuse_book off\npos_learn 0\nnew\n";

TEST(VlekXboard, ProtoverTwoSendsTheFeatureListExactly) {
    VlekRun vlek;
    const std::string out = vlek.run("xboard\nprotover 2\nquit\n");
    EXPECT_NE(out.find("xboard_mode is On\n"), std::string::npos) << out;
    EXPECT_NE(out.find("feature ping=1\nfeature setboard=1\nfeature playother=0\nfeature san=0\n"
                       "feature usermove=0\nfeature time=1\nfeature draw=0\nfeature reuse=1\n"
                       "feature analyze=1\nfeature myname=\"Vlek 0.99.56\"\n"
                       "feature variants=\"normal\"\nfeature colors=1\nfeature ics=1\n"
                       "feature name=1\nfeature done=1\n"),
              std::string::npos)
        << out;
}

TEST(VlekXboard, ProtoverOneSendsNoFeaturesAndNameSwitchesIcsOn) {
    VlekRun vlek;
    const std::string out = vlek.run("xboard\nprotover 1\nname Tester\nics -\nics myhost\n");
    EXPECT_EQ(out.find("feature ping"), std::string::npos) << out;
    EXPECT_EQ(count_of(out, "tellics set 1 Vlek (Velkorn) 0.99.56\n"), 2) << out;
    EXPECT_NE(out.find("tellics say Hello from Vlek version 0.99.56\n"), std::string::npos);
}

TEST(VlekXboard, AMoveIsAnsweredAndPingAfterIt) {
    VlekRun vlek;
    const std::string out =
        vlek.run(std::string(xboard_start_untimed) + "level 40 5 0\nsd 2\ntime 30000\notim 30000\ne2e4\n"
                                             "ping 17\nquit\n");
    const size_t move = out.find("\nmove ");
    const size_t pong = out.find("pong 17\n");
    ASSERT_NE(move, std::string::npos) << out;
    ASSERT_NE(pong, std::string::npos) << out;
    EXPECT_LT(move, pong);
    // Under xboard the move echo and prompts are off.
    EXPECT_EQ(out.find("black ( 1):"), std::string::npos);
}

// The engine's promotion goes to xboard with the piece in lower case, as
// the protocol writes it.
TEST(VlekXboard, PromotionIsSentInLowerCase) {
    VlekProcess vlek(VLEK_EXECUTABLE);
    for (const char* line : {"xboard", "protover 2", "use_book off", "pos_learn 0", "book_learn 0", "new",
                             "sd 3", "setboard 8/P1k5/8/8/8/8/8/K7 w - - 0 1", "go"})
        vlek.send(line);
    bool found = false;
    const auto lines = vlek.read_until("move ", 60.0, &found);
    ASSERT_TRUE(found) << "no move";
    EXPECT_EQ(lines.back(), "move a7a8q");
    vlek.send("quit");
    vlek.finish(30.0);
}

TEST(VlekXboard, PingWhenIdleAnswersAtOnce) {
    VlekRun vlek;
    const std::string out = vlek.run("xboard\nprotover 2\nping 3\nping 4\nquit\n");
    EXPECT_NE(out.find("pong 3\npong 4\n"), std::string::npos) << out;
}

// Talking to a running engine: while it ponders (hard) a ping is answered
// at once and the pondering goes on; the predicted move then gets its
// answer; a ping arriving during the engine's own search is answered
// after its move.
TEST(VlekXboard, PingWhilePonderingAndDuringASearch) {
    VlekProcess vlek(VLEK_EXECUTABLE);
    for (const char* line : {"xboard", "protover 2", "use_book off", "pos_learn 0", "new", "hard",
                             "st 1", "e2e4"})
        vlek.send(line);
    bool found = false;
    const auto first = vlek.read_until("move ", 30.0, &found);
    ASSERT_TRUE(found) << "no answer to e2e4";
    // The engine now ponders on the move it predicts for us.
    const auto hint = vlek.read_until("Hint: ", 30.0, &found);
    ASSERT_TRUE(found) << "no pondering after the move";
    const std::string predicted = hint.back().substr(6);
    vlek.send("ping 5");
    const auto pong = vlek.read_until("pong 5", 30.0, &found);
    ASSERT_TRUE(found) << "ping not answered while pondering";
    for (const std::string& line : pong)
        EXPECT_NE(line.rfind("move ", 0), 0u) << "the ping ended the pondering: " << line;
    // A ponder hit: the answer follows.
    vlek.send(predicted);
    vlek.read_until("move ", 30.0, &found);
    ASSERT_TRUE(found) << "no answer after the ponder hit on " << predicted;
    // Our next move and a ping at once while the engine thinks (no pondering now).
    vlek.send("easy");
    vlek.send("force");
    vlek.send("new");
    vlek.send("e2e4");
    vlek.send("ping 6");
    const auto search = vlek.read_until("pong 6", 30.0, &found);
    ASSERT_TRUE(found) << "ping during a search not answered";
    bool moved = false;
    for (const std::string& line : search) moved = moved || line.rfind("move ", 0) == 0;
    EXPECT_TRUE(moved) << "pong before the move";
    vlek.send("quit");
    vlek.finish(30.0);
    EXPECT_EQ(vlek.exit_status(), 0);
}

TEST(VlekXboard, GoPlaysTheSideToMoveAndQuestionMarkMovesAtOnce) {
    VlekRun vlek;
    // "?" arrives while the engine thinks without a limit: it moves at once.
    const std::string out = vlek.run(
        "xboard\nprotover 2\nuse_book off\npos_learn 0\nnew\nst 1000\nforce\ne2e4\ngo\n?\nquit\n");
    const auto moves = lines_with(out, "move ");
    ASSERT_EQ(moves.size(), 1u) << out;
    EXPECT_EQ(moves[0].size(), std::string("move e7e5").size());
}

TEST(VlekXboard, ThirdOccurrenceAtTheRootIsClaimedInXboardAndConsole) {
    // After 5.Nf3 the position stands for the third time, Black to move.
    const std::string moves = "force\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\nst 1\ngo\n";
    VlekRun xboard;
    const std::string out = xboard.run(std::string(xboard_start_untimed) + moves);
    EXPECT_NE(out.find("1/2-1/2 {Draw by repetition}"), std::string::npos) << out;
    VlekRun console;
    const std::string typed = console.run("use_book off\npos_learn 0\nnew\n" + moves);
    EXPECT_NE(typed.find("1/2-1/2 {Draw by repetition}"), std::string::npos) << typed;
}

TEST(VlekXboard, ForceUndoRemoveAndSetboard) {
    VlekRun vlek;
    const std::string out = vlek.run(
        "xboard\nprotover 2\nnew\nforce\ne2e4\ne7e5\ng1f3\nundo\nfen\nremove\nfen\nundo\n"
        "setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\nfen\nquit\n");
    EXPECT_EQ(lines_with(out, "move ").size(), 0u) << out;
    EXPECT_NE(out.find("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"),
              std::string::npos);
    EXPECT_EQ(count_of(out, "cannot undo\n"), 1);
    EXPECT_NE(out.find("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\n"), std::string::npos);
}

TEST(VlekXboard, AnalyzeReportsStatisticsAndExitStops) {
    VlekRun vlek;
    const std::string out =
        vlek.run("xboard\nprotover 2\nuse_book off\npos_learn 0\nnew\npost\nanalyze\n.\nexit\n"
                 "ping 9\nquit\n");
    EXPECT_NE(out.find("stat01: "), std::string::npos) << out;
    EXPECT_NE(out.find("pong 9\n"), std::string::npos);
    EXPECT_EQ(lines_with(out, "move ").size(), 0u);
}

TEST(VlekXboard, HintAfterASearchAndWithout) {
    VlekRun vlek;
    const std::string out =
        vlek.run(std::string(xboard_start) + "hint\ne2e4\nhint\nquit\n");
    EXPECT_NE(out.find("Hint: no hint available\n"), std::string::npos) << out;
    const auto hints = lines_with(out, "Hint: ");
    ASSERT_EQ(hints.size(), 2u) << out;
    EXPECT_EQ(hints[1].size(), std::string("Hint: g1f3").size()) << hints[1];
}

TEST(VlekXboard, ResultIsLoggedIntoTheSgamesFile) {
    VlekRun vlek;
    const std::string out = vlek.run(std::string(xboard_start) +
                                     "sgames games.pgn\nname Opponent\ne2e4\nresult 1-0 {White "
                                     "wins}\nnew\nquit\n");
    const std::string pgn = vlek.read_file("games.pgn");
    EXPECT_NE(pgn.find("[White \"Opponent\"]\n[Black \"Vlek 0.99.56\"]\n[Result \"1-0\"]\n"),
              std::string::npos)
        << pgn;
    EXPECT_NE(pgn.find("1. e4 {"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("{White wins} 1-0\n\n"), std::string::npos) << pgn;
    EXPECT_EQ(count_of(pgn, "[Event "), 1) << pgn;
}

// A result that arrives while the engine searches its move or ponders on
// the opponent's ends the game at once: no move follows it, and the game
// log holds the moves exchanged, which pgn-extract reads.
TEST(VlekXboard, ResultMidSearchLogsTheMovesExchangedOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "<move": wait for the engine's move
        std::string logged;              // the log's moves ("*": the engine's move)
    };
    const std::vector<Case> cases = {
        {"Search", {"force", "e2e4", "e7e5", "st 30", "go"}, "e2e4 e7e5 0-1"},
        {"Pondering", {"hard", "st 1", "e2e4", "<move"}, "e2e4 * 0-1"},
    };
    for (const Case& c : cases) {
        VlekProcess vlek(VLEK_EXECUTABLE);
        for (const char* line : {"xboard", "protover 2", "sgames g.pgn", "new", "use_book off", "pos_learn 0",
                                 "book_learn 0"})
            vlek.send(line);
        std::string engine_move;
        for (const std::string& step : c.steps) {
            if (step != "<move") {
                vlek.send(step);
                continue;
            }
            bool found = false;
            const auto lines = vlek.read_until("move ", 60.0, &found);
            ASSERT_TRUE(found) << c.name;
            engine_move = lines.back().substr(5);
        }
        // Searching (or pondering) now.
        vlek.read_until("\x01", 0.3);
        vlek.send("result 0-1 {White resigns}");
        vlek.send("ping 1");
        bool pong = false;
        const auto after = vlek.read_until("pong 1", 5.0, &pong);
        EXPECT_TRUE(pong) << c.name;
        for (const std::string& line : after) EXPECT_NE(line.rfind("move ", 0), 0u) << c.name << ": " << line;
        vlek.send("quit");
        vlek.finish(30.0);
        std::string expected = c.logged;
        if (const std::size_t star = expected.find('*'); star != std::string::npos)
            expected.replace(star, 1, engine_move);
        const std::string command = "'" PGN_EXTRACT "' -s -Wuci --notags '" + vlek.folder() + "/g.pgn'";
        std::string moves;
        if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) moves.append(buffer, n);
            ::pclose(pipe);
        }
        while (!moves.empty() && (moves.back() == '\n' || moves.back() == ' ')) moves.pop_back();
        EXPECT_EQ(moves, expected) << c.name;
    }
}

// The game log gives each of the opponent's moves the time it took, whether
// the engine pondered on another move or on that one: here the opponent
// thinks more than a second on its second move (not the one predicted) and
// on its third (the one predicted), and the log's seconds for each are
// within a second of the time the test measured between the engine's move
// and its own.
TEST(VlekXboard, OpponentMovesAreLoggedWithTheirTimesWhileTheEnginePonders) {
    VlekProcess vlek(VLEK_EXECUTABLE);
    for (const char* line : {"xboard", "protover 2", "sgames g.pgn", "use_book off", "pos_learn 0",
                             "book_learn 0", "new", "hard", "st 0.1", "e2e4"})
        vlek.send(line);
    // Waits for the engine's move and its pondering, thinks 1.1 s, then
    // plays `move` (or the predicted move); returns the seconds thought.
    const auto answer = [&](const std::string& move) {
        bool found = false;
        vlek.read_until("move ", 30.0, &found);
        EXPECT_TRUE(found) << "no move from the engine";
        const auto moved = std::chrono::steady_clock::now();
        const auto hint = vlek.read_until("Hint: ", 30.0, &found);
        EXPECT_TRUE(found) << "no pondering after the move";
        const std::string predicted = found ? hint.back().substr(6) : "";
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        // Both knight moves are legal after any first move of Black.
        if (move.empty())
            vlek.send(predicted);
        else
            vlek.send(predicted == "Nf3" ? "b1c3" : move);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - moved).count();
    };
    const double second_move = answer("g1f3");
    const double third_move = answer("");
    bool found = false;
    vlek.read_until("move ", 30.0, &found);
    ASSERT_TRUE(found) << "no answer to the third move";
    vlek.send("result 1/2-1/2 {Agreed}");
    vlek.send("quit");
    vlek.finish(30.0);
    std::ifstream in(vlek.folder() + "/g.pgn");
    const std::string pgn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const struct {
        const char* number;
        double thought;
    } moves[] = {{"2", second_move}, {"3", third_move}};
    for (const auto& m : moves) {
        // "2. Nf3 {1s}": a move read as input has no score before its seconds.
        const std::regex timed(std::string("(^|\\s)") + m.number +
                               R"(\.\s+\S+\s+\{(?:\S+\s+)?(\d+)s\})");
        std::smatch found_time;
        ASSERT_TRUE(std::regex_search(pgn, found_time, timed)) << m.number << "\n" << pgn;
        const double logged = std::stod(found_time[2].str());
        EXPECT_LE(std::abs(logged - m.thought), 1.0) << "move " << m.number << ": logged " << logged
                                                     << " s, measured " << m.thought << " s\n"
                                                     << pgn;
    }
}

// A line longer than the reader holds is refused whole with one error line:
// no piece of it runs (here a shell escape where the old reader cut it).
TEST(VlekInput, OverlongLineIsRefusedWhole) {
    VlekRun vlek;
    std::string line = "echo " + std::string(8186, 'y') + "!touch made_by_a_piece ";
    line += std::string(20000 - line.size(), 'z');
    const std::string out = vlek.run(line + "\nping 1\nquit\n");
    EXPECT_EQ(count_of(out, "Error (line longer than 8191 characters): refused\n"), 1) << out.substr(0, 2000);
    const std::size_t error = out.find("Error (line longer");
    const std::size_t pong = out.find("pong 1\n");
    ASSERT_NE(pong, std::string::npos);
    EXPECT_LT(error, pong);
    EXPECT_EQ(out.find("yyyy"), std::string::npos) << "the line ran as echo";
    EXPECT_FALSE(fs::exists(vlek.dir() / "made_by_a_piece"));
    EXPECT_EQ(vlek.exit_status, 0);
}

TEST(VlekXboard, RandomDrawAndVariantAreSilentUnderXboard) {
    VlekRun console;
    EXPECT_EQ(count_of(console.run("random\ndraw\nvariant\n"), "Not implemented yet\n"), 3);
    VlekRun xboard;
    EXPECT_EQ(count_of(xboard.run("xboard\nrandom\ndraw\nvariant\n"), "Not implemented yet"), 0);
}

TEST(VlekXboard, XboardOffRestoresTheConsole) {
    VlekRun vlek;
    const std::string out = vlek.run("xboard\nxboard off\nforce\ne4\nquit\n");
    EXPECT_NE(out.find("xboard_mode is Off\n"), std::string::npos) << out;
    EXPECT_NE(out.find("white ( 1): e4\n"), std::string::npos) << out;
}

TEST(VlekXboard, GuiSelectsTheInterfaceType) {
    // Type 2 writes coordinate moves without the line break before "move".
    VlekRun chess;
    const std::string out =
        chess.run(std::string(xboard_start) + "gui Chess\ne2e4\nquit\n");
    EXPECT_NE(out.find("\nmove "), std::string::npos) << out;
    EXPECT_EQ(out.find("\n\nmove "), std::string::npos) << out;
    VlekRun other;
    const std::string out2 = other.run(std::string(xboard_start) + "gui Other\ne2e4\nquit\n");
    EXPECT_NE(out2.find("\n\nmove "), std::string::npos) << out2;
}

// Setters of the console: echoes, range checks and the limits they clear.
TEST(VlekSetters, EchoesAndRangeChecks) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"sd 7", "search depth=7\n"},
        {"depth 3", "search depth=3\n"},
        {"nodes 20k", "search_nodes=20000\n"},
        {"snodes 0", "search_nodes=0\n"},
        {"rscore -3", "rscore = -300/100\n"},
        {"rscore -2.9", "Value between -3 and -20 required\n"},
        {"rmoves 2", "Value between 3 and 20 required\n"},
        {"rmoves 5", "rmove = 5\n"},
        {"use_book OFF", "I am not using the opening book\n"},
        {"use_book no", "I am using the opening book\n"},
        {"margin_book_learn -30", "margin_book_learn = -30\n"},
        {"margin_book_learn_white -10", "margin_book_learn_white = -10\n"},
        {"kids_mode 1", "kids_mode = 1\n"},
        {"halvec_mode 3", "halvec_mode = 3\n"},
        {"overwrite_vgm 1", "overwrite_vgm = 1\n"},
        {"show_book 1", "show_book = 1\n"},
        {"book_random 0", "book_random = 0\n"},
        {"autokibitz 1", "autokibitz = 1\n"},
        {"op_info 1", "op_info = 1\n"},
        {"ignore_time 1", "ignore_time = 1\n"},
        {"margin_pos_learn 30", "margin_pos_learn = 30\n"},
        {"book_holes 0", "book_holes = 0\n"},
        {"eco", "Sorry, don't know the opening\n"},
        {"parameters", "null_low=3.00, null_high=3.00, null_endgame=2.00, null_split=4.50, "},
    };
    for (const Case& c : cases) {
        VlekRun vlek;
        const std::string out = vlek.run(std::string(c.input) + "\n");
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.input << "\n" << out;
        EXPECT_EQ(out.find("not available yet"), std::string::npos) << c.input;
    }
}

TEST(VlekSetters, EditorSetsUpAndRefusesAsFenDoes) {
    VlekRun vlek;
    const std::string out = vlek.run("edit\n#\nc\nKe8\nc\nKe1\nQd1\n.\nfen\n"
                                     "edit\n#\nKe1\n.\nfen\n");
    EXPECT_NE(out.find("4k3/8/8/8/8/8/8/3QK3 w - - 0 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("edit: position refused"), std::string::npos) << out;
    EXPECT_EQ(count_of(out, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1\n"), 2) << out;
}

TEST(VlekSetters, EditorKeepsAnEnPassantSquareOnlyBesideAPawn) {
    VlekRun vlek;
    const std::string out =
        vlek.run("edit\n#\nKe1\nPd5\nc\nKe8\nPe5\nep e6\n.\nfen\n"
                 "edit\n#\nKe1\nPa5\nc\nKe8\nPe5\nep e6\n.\nfen\n");
    EXPECT_NE(out.find("4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("4k3/8/8/P3p3/8/8/8/4K3 w - - 0 1\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vlek_test
