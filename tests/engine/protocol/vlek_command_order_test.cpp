// Command orders that match runners never send but a console user or
// another GUI does: side switches, new games, resets, set-ups and the board
// editor before take-backs, searches and analysis, and results that arrive
// while the engine searches, ponders or analyses. After each sequence the
// engine prints with "fen" the position expected (worked out by stockfish
// from the moves on the board, or given), which must pass the tests' own
// rule for a legal position, and answers "ping" within a second. No engine
// move may follow a result. Take-backs, set-ups and "go" sent while the
// engine ponders run on the board of the moves played; lines that come in
// one write with the move that starts the engine's search are taken as
// soon as it ponders. Lines that may run while the engine ponders run at
// once and the pondering goes on (the engine keeps using the processor);
// "easy" ends it. A board diagram shown while the engine ponders is the
// board of the moves played, as "fen" prints it afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "position_rule.h"
#include "vlek_process.h"

namespace vlek_test {
namespace {

// One case. Steps are lines to send (a step of several lines is sent in
// one write), except:
//   "<move"  wait for the engine's "move ..." and note the move,
//   "<best"  wait for "bestmove ..." and note the move,
//   "<hint"  wait for the "Hint: ..." of pondering,
//   "^TEXT"  within a second, a line that begins with TEXT (a "move ..." is noted),
//   "<stop"  within a second, the closing report of the search (the pondering has ended),
//   "<exit"  within a second, the engine ends with its input still open,
//   "=hint"  send the predicted move,
//   "~N"     wait N milliseconds,
//   "%busy"  over the next second the engine uses the processor (its search goes on),
//   "%idle"  over the next second it does not (it waits for input),
//   "@LINE"  send LINE and read the board diagram it prints; each diagram
//            must show the position that "fen" prints at the end.
// `expected` is the position afterwards: a FEN record (compared whole), or
// "sf " and a stockfish position command in which each "*" stands for the
// next move the engine sent (compared without the half-move clock).
struct OrderCase {
    const char* name;
    std::vector<std::string> steps;
    std::string expected;
};

constexpr const char* start_position = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> with_xboard(std::vector<std::string> steps) {
    std::vector<std::string> all = {"xboard", "protover 2", "use_book off", "pos_learn 0", "book_learn 0", "new"};
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

std::vector<std::string> console(std::vector<std::string> steps) {
    std::vector<std::string> all = {"use_book off", "pos_learn 0", "book_learn 0"};
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

const std::vector<OrderCase>& order_cases() {
    static const std::vector<OrderCase> cases = {
        // A side switch changes only who moves next: the move is taken back for its mover.
        {"WhiteThenUndo", with_xboard({"force", "e2e4", "white", "undo"}), start_position},
        {"WhiteThenUndoThenGo", with_xboard({"force", "e2e4", "white", "undo", "sd 3", "go", "<move"}),
         "sf startpos moves *"},
        {"BlackThenRemove", console({"force", "e4", "e5", "Nf3", "black", "remove"}), "sf startpos moves e2e4"},
        {"WhiteWhiteMoveThenRemove", console({"force", "e4", "white", "d4", "remove"}), start_position},
        {"MoveWhiteAnalyzeRemove", console({"sd 3", "move", "white", "analyze", "remove", "exit"}), start_position},
        {"BlackThenGoThenUndo", console({"sd 2", "black", "go", "~300", "force", "undo"}),
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        // After a reset nothing can be taken back and the board stays whole.
        {"ResetThenRemove", console({"force", "e4", "e5", "reset", "remove"}), "sf startpos moves e2e4 e7e5"},
        {"ResetThenUndoThenGo",
         console({"setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "force", "Rh7", "reset", "undo", "sd 3", "go", "~500",
                  "force"}),
         ""},
        {"ResetThenMoveThenRemove", console({"force", "e4", "reset", "e5", "remove"}), "sf startpos moves e2e4"},
        {"NewThenUndo", console({"force", "e4", "e5", "new", "undo"}), start_position},
        {"ForceThenUndoPastTheStart", console({"force", "e4", "undo 5", "remove"}), start_position},
        {"SetboardThenUndo", console({"setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "undo"}),
         "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        {"SetboardBlackThenRemove", console({"setboard 4k3/8/8/8/8/8/8/4K2R b K - 0 1", "force", "Kd8", "white",
                                              "remove"}),
         "4k3/8/8/8/8/8/8/4K2R b K - 0 1"},
        // The editor sets up a new position at move 1.
        {"EditThenUndo", console({"force", "e4", "e5", "edit", ".", "undo"}),
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
        {"EditThenGo", console({"edit", "#", "Ke1", "Ra1", "c", "Ke8", ".", "sd 2", "go", "~500", "force"}), ""},
        {"AnalyzeThenUndoTwiceThenExit", console({"force", "e4", "e5", "analyze", "undo", "undo", "exit"}),
         start_position},
        {"AnalyzeBlackExitGo", console({"sd 2", "analyze", "black", "exit", "go", "~500", "force"}), ""},
        {"WhiteThenExit", with_xboard({"force", "e2e4", "analyze", "white", "exit", "undo"}), start_position},
        {"UciNewWhiteRemove", {"uci", "sd 3", "new", "<best", "white", "remove", "b8c6"}, "uci"},
        // A result ends the search, the pondering and the analysis at once.
        {"ResultDuringGo", with_xboard({"st 30", "e2e4", "~300", "result 1-0 {Black resigns}"}),
         "sf startpos moves e2e4"},
        {"ResultDuringPondering",
         with_xboard({"hard", "st 1", "e2e4", "<move", "<hint", "~200", "result 0-1 {White resigns}"}),
         "sf startpos moves e2e4 *"},
        {"ResultDuringAnalyze", with_xboard({"force", "e2e4", "analyze", "~300", "result *", "exit"}),
         "sf startpos moves e2e4"},
        // The opponent plays the predicted move, and the result comes while
        // the engine searches its answer.
        {"ResultAfterPonderHit",
         with_xboard({"hard", "st 5", "e2e4", "<move", "<hint", "=hint", "~300", "result 1/2-1/2 {Draw}"}), ""},
        // A line that arrives in one write with the move the engine answers
        // stops its search, and is taken as soon as the engine ponders.
        {"MoveAndPingInOneWrite",
         with_xboard({"hard", "level 40 5 0", "c2c4\nping 7", "<move", "<hint", "^pong 7"}),
         "sf startpos moves c2c4 *"},
        {"MoveAndForceInOneWrite",
         with_xboard({"hard", "st 0.1", "c2c4\nforce", "<move", "<hint", "<stop", "g1f3"}),
         "sf startpos moves c2c4 * g1f3"},
        {"TwoMovesInOneWrite",
         with_xboard({"hard", "st 0.1", "c2c4\ng1f3", "<move", "<hint", "^move "}),
         "sf startpos moves c2c4 * g1f3 *"},
        {"MoveAndQuitInOneWrite",
         with_xboard({"hard", "st 0.1", "c2c4\nquit", "<move", "<exit"}), ""},
        // Take-backs, a set-up and "go" while the engine ponders end the
        // pondering (its predicted move is taken back) and then run.
        {"RemoveWhilePondering",
         with_xboard({"hard", "st 0.1", "f2f3", "<move", "<hint", "remove"}),
         start_position},
        {"RemoveWhilePonderingAfterAPonderHit",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "=hint", "<move", "<hint",
                      "remove"}),
         "sf startpos moves e2e4 *"},
        {"UndoWhilePondering",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "undo"}),
         "sf startpos moves e2e4"},
        {"UndoWhilePonderingAtTheConsole",
         console({"hard", "st 0.1", "e4", "<hint", "undo", "undo"}), start_position},
        {"GoWhilePondering",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "go", "<move"}),
         "sf startpos moves e2e4 * *"},
        {"SetboardWhilePondering",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint",
                      "setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1"}),
         "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        // Settings sent while the engine ponders run at once; the pondering
        // goes on without waiting for another line.
        {"HardWhilePondering", with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "hard", "%busy"}),
         "sf startpos moves e2e4 *"},
        {"TimeWhilePondering",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "time 30000", "%busy"}),
         "sf startpos moves e2e4 *"},
        {"OtimWhilePondering",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "otim 30000", "%busy"}),
         "sf startpos moves e2e4 *"},
        {"PostWhilePondering", with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "post", "%busy"}),
         "sf startpos moves e2e4 *"},
        {"NopostWhilePondering",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "nopost", "%busy"}),
         "sf startpos moves e2e4 *"},
        {"TimeOtimAndPingWhilePondering",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "time 30000\notim 29000\nping 5", "^pong 5",
                      "%busy"}),
         "sf startpos moves e2e4 *"},
        // "easy" switches pondering off: the pondering ends at once.
        {"EasyWhilePondering",
         with_xboard({"hard", "st 0.1", "e2e4", "<move", "<hint", "easy", "<stop", "%idle"}),
         "sf startpos moves e2e4 *"},
        // The board shown while the engine ponders is that of the moves
        // played, without the predicted move; the pondering goes on. After
        // 1. c4 no bishop can move, so "bd" is no move but the command.
        {"DWhilePondering", with_xboard({"hard", "st 0.1", "c2c4", "<move", "<hint", "@d", "%busy"}),
         "sf startpos moves c2c4 *"},
        {"DisplayWhilePondering",
         with_xboard({"hard", "st 0.1", "c2c4", "<move", "<hint", "@display", "%busy"}),
         "sf startpos moves c2c4 *"},
        {"BdWhilePondering", with_xboard({"hard", "st 0.1", "c2c4", "<move", "<hint", "@bd", "%busy"}),
         "sf startpos moves c2c4 *"},
        {"BoardWhilePondering",
         with_xboard({"hard", "st 0.1", "c2c4", "<move", "<hint", "@board", "%busy"}),
         "sf startpos moves c2c4 *"},
        {"DWhilePonderingAtTheConsole", console({"hard", "st 0.1", "c4", "<hint", "@d", "%busy"}), ""},
        {"DisplayWhilePonderingAtTheConsole", console({"hard", "st 0.1", "c4", "<hint", "@display", "%busy"}),
         ""},
        {"BdWhilePonderingAtTheConsole", console({"hard", "st 0.1", "c4", "<hint", "@bd", "%busy"}), ""},
        {"BoardWhilePonderingAtTheConsole", console({"hard", "st 0.1", "c4", "<hint", "@board", "%busy"}),
         ""},
    };
    return cases;
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// A FEN record at the end of a line, or "".
std::string fen_in(const std::string& line) {
    static const std::regex fen_at_end("(\\S+ [wb] \\S+ \\S+ \\d+ \\d+)$");
    std::smatch m;
    return std::regex_search(line, m, fen_at_end) ? m[1].str() : "";
}

// Stockfish's FEN of a position command.
std::string stockfish_fen(const std::string& position) {
    VlekProcess stockfish(STOCKFISH_EXECUTABLE);
    stockfish.send("uci");
    stockfish.send(position);
    stockfish.send("d");
    bool found = false;
    const auto lines = stockfish.read_until("Fen: ", 10.0, &found);
    stockfish.send("quit");
    stockfish.finish(10.0);
    return found ? lines.back().substr(5) : "";
}

// The legal moves of a position command, in coordinates.
std::vector<std::string> stockfish_moves(const std::string& position) {
    VlekProcess stockfish(STOCKFISH_EXECUTABLE);
    stockfish.send("uci");
    stockfish.send(position);
    stockfish.send("go perft 1");
    const auto lines = stockfish.read_until("Nodes searched", 10.0);
    stockfish.send("quit");
    stockfish.finish(10.0);
    std::vector<std::string> moves;
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(": ");
        if (colon >= 4 && colon <= 5 && line.find(' ') == colon + 1) moves.push_back(line.substr(0, colon));
    }
    return moves;
}

// The piece placement (first FEN field) of the board diagram in `lines`:
// rows "N| p | ... |" by rank, or "" when not all eight ranks are there.
std::string diagram_placement(const std::vector<std::string>& lines) {
    static const std::regex row("([1-8])((?:\\| . ){8})\\|");
    std::string squares[8];
    int rows = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        const int rank = m[1].str()[0] - '1';
        std::string cells;
        const std::string text = m[2].str();
        for (int file = 0; file < 8; ++file) cells.push_back(text[file * 4 + 2]);
        if (squares[rank].empty()) ++rows;
        squares[rank] = cells;
    }
    if (rows != 8) return "";
    std::string placement;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (const char c : squares[rank]) {
            if (c == ' ') {
                ++empty;
                continue;
            }
            if (empty > 0) placement += std::to_string(empty);
            empty = 0;
            placement.push_back(c);
        }
        if (empty > 0) placement += std::to_string(empty);
        if (rank > 0) placement.push_back('/');
    }
    return placement;
}

// The FEN without its half-move clock (the engine counts it from the last set-up).
std::string without_clock(const std::string& fen) {
    std::vector<std::string> w = words_of(fen);
    if (w.size() != 6) return fen;
    return w[0] + " " + w[1] + " " + w[2] + " " + w[3] + " " + w[5];
}

class CommandOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CommandOrder, LeavesTheExpectedPositionAndAnswersPing) {
    const OrderCase& c = GetParam();
    VlekProcess vlek(VLEK_EXECUTABLE);
    std::vector<std::string> engine_moves;
    std::vector<std::string> seen;
    bool result_sent = false;
    bool ended = false;
    std::string hint;
    std::vector<std::string> diagrams;
    const auto note = [&](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            seen.push_back(line);
            const bool move = line.rfind("move ", 0) == 0;
            if (result_sent) {
                EXPECT_FALSE(move) << "a move after the result: " << line;
            }
        }
    };
    for (const std::string& step : c.steps) {
        bool found = true;
        if (step == "<move" || step == "<best") {
            const std::string prefix = step == "<move" ? "move " : "bestmove ";
            const auto lines = vlek.read_until(prefix, 120.0, &found);
            note(lines);
            ASSERT_TRUE(found) << "no " << prefix << "line";
            engine_moves.push_back(words_of(lines.back()).at(1));
        } else if (step == "<hint") {
            const auto lines = vlek.read_until("Hint: ", 60.0, &found);
            note(lines);
            ASSERT_TRUE(found) << "no pondering";
            hint = lines.back().substr(6);
        } else if (step[0] == '^') {
            const std::string prefix = step.substr(1);
            const auto lines = vlek.read_until(prefix, 1.0, &found);
            note(lines);
            ASSERT_TRUE(found) << "no line \"" << prefix << "\" within a second";
            if (prefix.rfind("move ", 0) == 0)
                engine_moves.push_back(words_of(lines.back()).at(1));
        } else if (step == "<stop") {
            // The closing report of a search: depth, score, time, nodes, then "f." or "u.".
            static const std::regex closing("^\\d+ -?\\d+ \\d+ \\d+ [fu]\\. .*");
            const auto closes = [](const std::string& line) {
                return std::regex_match(line, closing);
            };
            const auto lines = vlek.read_until_match(closes, 1.0, &found);
            note(lines);
            ASSERT_TRUE(found) << "the pondering goes on";
        } else if (step == "<exit") {
            note(vlek.read_until_end(1.0, &ended));
            ASSERT_TRUE(ended) << "the engine has not ended within a second";
        } else if (step == "=hint") {
            vlek.send(hint);
        } else if (step == "%busy" || step == "%idle") {
            const double before = vlek.cpu_seconds();
            ASSERT_GE(before, 0.0) << "no processor time of the engine";
            note(vlek.read_until("\x01", 1.0));
            double used = vlek.cpu_seconds() - before;
            // A busy machine may give the engine less than its share for a
            // while: a search that goes on passes the mark within a few
            // seconds, a frozen one never does.
            for (int more = 0; step == "%busy" && used < 0.2 && more < 6; ++more) {
                note(vlek.read_until("\x01", 0.5));
                used = vlek.cpu_seconds() - before;
            }
            if (step == "%busy") {
                EXPECT_GE(used, 0.2) << "the engine does not search on: " << used << " s of processor time";
            } else {
                EXPECT_LT(used, 0.05) << "the engine still searches: " << used << " s of processor time";
            }
        } else if (step[0] == '@') {
            vlek.send(step.substr(1));
            const auto lines = vlek.read_until_holding("a   b   c   d   e   f   g   h", 2.0, &found);
            note(lines);
            ASSERT_TRUE(found) << "no board diagram after \"" << step.substr(1) << "\"";
            diagrams.push_back(diagram_placement(lines));
        } else if (step[0] == '~') {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.substr(1))));
        } else {
            if (step.rfind("result", 0) == 0) {
                // What the engine printed before the result may hold a move.
                note(vlek.read_until("\x01", 0.05));
                result_sent = true;
            }
            vlek.send(step);
        }
    }

    if (ended) {
        note(vlek.finish(30.0));
        EXPECT_EQ(vlek.exit_status(), 0);
        if (HasFailure())
            for (const std::string& line : seen) std::printf("  | %s\n", line.c_str());
        return;
    }

    // The engine has taken every line of the case (its start-up and slow
    // steps are not timed); the answer to the next ping is.
    {
        bool synced = false;
        vlek.send(c.expected == "uci" ? "isready" : "ping 999");
        note(vlek.read_until_holding(c.expected == "uci" ? "readyok" : "pong 999", 60.0, &synced));
        ASSERT_TRUE(synced) << "the engine does not answer";
    }
    if (c.expected == "uci") {
        // Under UCI "fen" and "ping" print nothing: a ready check and a
        // search of the position the moves leave.
        vlek.send("isready");
        bool ready = false;
        note(vlek.read_until("readyok", 1.0, &ready));
        EXPECT_TRUE(ready) << "isready not answered within a second";
        vlek.send("go depth 2");
        bool found = false;
        const auto lines = vlek.read_until("bestmove ", 60.0, &found);
        ASSERT_TRUE(found);
        // The engine's first bestmove was played; white, remove and b8c6
        // left the initial position with White to move.
        const std::string best = words_of(lines.back()).at(1);
        const auto legal = stockfish_moves("position startpos");
        EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << best;
    } else {
        static int counter = 0;
        const std::string n = std::to_string(++counter);
        vlek.send("fen");
        vlek.send("ping " + n);
        bool pong = false;
        const auto lines = vlek.read_until_holding("pong " + n, 1.0, &pong);
        note(lines);
        EXPECT_TRUE(pong) << "ping " << n << " not answered within a second";
        std::string fen;
        for (const std::string& line : lines)
            if (!fen_in(line).empty()) fen = fen_in(line);
        ASSERT_FALSE(fen.empty()) << "no FEN printed";
        EXPECT_TRUE(legal_position(fen)) << fen;
        for (const std::string& diagram : diagrams)
            EXPECT_EQ(diagram, words_of(fen).at(0)) << "the board shown is not that of the moves played";
        if (c.expected.rfind("sf ", 0) == 0) {
            std::string position = c.expected.substr(3);
            std::size_t next = 0;
            for (std::size_t at = position.find('*'); at != std::string::npos; at = position.find('*')) {
                ASSERT_LT(next, engine_moves.size()) << "fewer engine moves than the case expects";
                position.replace(at, 1, engine_moves[next++]);
            }
            const std::string oracle = stockfish_fen("position " + position);
            ASSERT_FALSE(oracle.empty()) << position;
            EXPECT_EQ(without_clock(fen), without_clock(oracle)) << position;
        } else if (!c.expected.empty()) {
            EXPECT_EQ(fen, c.expected);
        }
    }
    vlek.send("quit");
    note(vlek.finish(30.0));
    EXPECT_EQ(vlek.exit_status(), 0);
    if (HasFailure())
        for (const std::string& line : seen) std::printf("  | %s\n", line.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sequences, CommandOrder, ::testing::ValuesIn(order_cases()),
                         [](const ::testing::TestParamInfo<OrderCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vlek_test
