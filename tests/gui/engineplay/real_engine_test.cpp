// Engine play with real engines (stockfish, toga2, vlek): free analysis
// shows a line that pgn-extract accepts, the evaluation of all moves ranks a
// mate in one first, main-line annotation comments every move and ends (also
// when the whole game is in the opening book), and
// a short game between stockfish and vlek ends and exports to PGN that
// pgn-extract reads, each of its moves carrying its own engine's score, and
// "Start" begins it; a game against vlek begun with "Start" has vlek move
// first.
#include "engine_play_fixture.h"

#include "chess/enter_move.h"
#include "chess/movegen.h"
#include "openings/book_builder.h"
#include "run_program.h"

#include <filesystem>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace korvane::engineplay::test {
namespace {

struct EngineCase {
    const char* name;
    const char* program;
};

std::vector<EngineCase> engines() {
    std::vector<EngineCase> list;
    if (std::string(STOCKFISH).size() > 0 && std::filesystem::exists(STOCKFISH))
        list.push_back({"Stockfish", STOCKFISH});
    if (std::string(TOGA2).size() > 0 && std::filesystem::exists(TOGA2))
        list.push_back({"Toga2", TOGA2});
    return list;
}

// Plays a game text of long algebraic moves into the fixture's game.
void play(EnginePlayFixture& f, const std::vector<std::string>& moves) {
    for (const std::string& move : moves) {
        chess::MoveList list;
        (void)chess::generate_moves(f.game->level(), 128, f.game->level().white_to_move, list);
        const int k = list.find(move);
        ASSERT_GT(k, 0) << move;
        std::string text = move;
        ASSERT_FALSE(chess::enter_move(*f.game, text, k).has_value());
    }
}

class RealEngine : public ::testing::TestWithParam<EngineCase> {};

TEST_P(RealEngine, FreeAnalysisShowsALinePgnExtractAccepts) {
    EnginePlayFixture f;
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    f.setPosition(fen);
    f.play->load_engine(GetParam().program);
    f.play->mnuStart_Click();
    ASSERT_TRUE(f.play->started[0]);
    // A line of at least three moves.
    std::string line;
    ASSERT_TRUE(waitFor([&] {
        std::istringstream lines(f.window.output);
        std::string l;
        while (std::getline(lines, l)) {
            if (l.rfind("1.", 0) == 0 && std::count(l.begin(), l.end(), ' ') >= 4) line = l;
        }
        return !line.empty();
    }));
    f.play->mnuStop_Click();
    // The moves without the score.
    line = line.substr(0, line.find(" : "));
    line = line.substr(0, line.find(" #"));
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("pv.pgn")).toStdString();
    std::ofstream(path) << "[Event \"pv\"]\n[SetUp \"1\"]\n[FEN \"" << fen << "\"]\n\n"
                        << line << " *\n";
    const auto out = gamefiles::run_program({PGN_EXTRACT, "-Wsan", "--notags", "-s", path});
    ASSERT_TRUE(out) << line;
    // pgn-extract wrote every move back.
    std::istringstream ours(line);
    std::istringstream theirs(*out);
    std::string word;
    int ours_count = 0;
    int theirs_count = 0;
    while (ours >> word) ++ours_count;
    while (theirs >> word)
        theirs_count += word != "*" && !std::isdigit(static_cast<unsigned char>(word[0]));
    EXPECT_GE(ours_count, 3);
    EXPECT_EQ(theirs_count, ours_count) << line << "\n" << *out;
}

TEST_P(RealEngine, MateInOneIsRankedFirst) {
    EnginePlayFixture f;
    f.setPosition("k7/2P5/1K6/8/8/8/8/8 w - - 0 1");
    f.play->options.movetime_seconds = 1;
    f.play->options.analysis_threshold = 0.5;
    f.play->load_engine(GetParam().program);
    f.play->mnuEvaluate_Click();
    ASSERT_TRUE(f.play->evaluate_mode);
    EXPECT_EQ(f.play->eval_count, 9);
    ASSERT_TRUE(waitFor([&] { return !f.play->evaluate_mode; }, 60000));
    f.expectOneSearchAtATime();
    const std::size_t summary = f.window.output.find("possible moves: \r\n");
    ASSERT_NE(summary, std::string::npos) << f.window.output;
    const std::string first = f.window.output.substr(summary + 18, 7);
    EXPECT_TRUE(first == "c7-c8=Q" || first == "c7-c8=R") << f.window.output.substr(summary);
    EXPECT_FALSE(f.play->started[0]);
}

// How a fixture's game meets the annotation's ends.
enum class AnnotationEnd {
    plain,                // the main line simply ends
    variation_on_last,    // a variation hangs on the last main-line move
    book_built_from_game  // every position of the game is in the opening book
};

struct AnnotationCase {
    const char* name;
    std::vector<std::string> moves;
    AnnotationEnd end;
};

// Writes an opening book of the fixture game's main line beside the scratch files.
std::string bookOfTheGame(EnginePlayFixture& f) {
    openings::BookBuilder builder(40, openings::book_capacity_max);
    EXPECT_TRUE(builder.add_game(1, 0, std::span<const std::uint8_t>(f.game->move_bytes.data(),
                                                                     static_cast<std::size_t>(f.game->ply_count))));
    const std::vector<std::uint8_t> bytes = builder.book_bytes();
    const std::string name = f.dir.filePath(QStringLiteral("game-book")).toStdString();
    std::ofstream(name + ".cbk", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return name;
}

TEST_P(RealEngine, MainLineAnnotationCommentsEveryMoveAndEnds) {
    for (const AnnotationCase& c :
         {AnnotationCase{"Plain", {"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6"}, AnnotationEnd::plain},
          AnnotationCase{"VariationOnTheLastMove", {"d2-d4", "d7-d5", "c2-c4"}, AnnotationEnd::variation_on_last},
          AnnotationCase{"EndingInABookBuiltFromIt",
                         {"e2-e4", "c7-c5", "Ng1-f3", "d7-d6", "d2-d4"},
                         AnnotationEnd::book_built_from_game}}) {
        SCOPED_TRACE(c.name);
        EnginePlayFixture f;
        f.play->options.movetime_seconds = 1;
        f.play->load_engine(GetParam().program);
        play(f, c.moves);
        if (c.end == AnnotationEnd::variation_on_last) {
            // Back one move and a different last move: a variation.
            f.game->current_ply = static_cast<int>(c.moves.size()) - 2;
            (void)chess::restore_position(*f.game, f.game->current_ply);
            play(f, {"Ng1-f3"});
        }
        if (c.end == AnnotationEnd::book_built_from_game) {
            f.window.book_name = bookOfTheGame(f);
            f.play->options.use_book = true;
        }
        // Back to the start.
        f.game->current_ply = chess::first_ply;
        (void)chess::restore_position(*f.game, chess::first_ply);
        f.game->level().white_to_move = !f.game->level().white_to_move;
        chess::make_fen(*f.game);
        f.window.select_move_text(0, 0);  // the caret at the start of the move text
        f.play->mnuMainLIne_Click();
        f.play->mnuStart_Click();
        EXPECT_TRUE(f.window.long_operation);
        ASSERT_TRUE(waitFor([&] { return !f.play->started[0]; }, 60000));
        EXPECT_FALSE(f.window.long_operation);
        const int last = static_cast<int>(c.moves.size()) - 1;
        for (int k = 0; k < f.game->ply_count; ++k) {
            if (f.game->move_text[k].empty() || f.game->variation_level[k] != 0) continue;
            // The plies walked in the book carry no engine comment; the
            // walk ends on the last move, which the engine comments.
            if (c.end == AnnotationEnd::book_built_from_game && k < last) {
                EXPECT_TRUE(f.game->comment_text[k].empty()) << "ply " << k << ": " << f.game->comment_text[k];
                continue;
            }
            EXPECT_FALSE(f.game->comment_text[k].empty()) << "ply " << k << "\n" << f.window.move_text_plain();
            EXPECT_NE(f.game->comment_text[k].find('<'), std::string::npos) << f.game->comment_text[k];
        }
        EXPECT_EQ(f.game->current_ply, last);
        EXPECT_TRUE(f.window.messages.empty());
        f.expectOneSearchAtATime();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RealEngine, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<EngineCase>& p) { return p.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealEngine);

// Stockfish (White, engine 2) against vlek (Black, engine 1) at 20 seconds
// each: the game ends by mate, a draw rule or a fallen flag, and its PGN
// export reads back in pgn-extract.
TEST(EngineGame, StockfishAgainstVlekEndsAndExports) {
    if (!std::filesystem::exists(STOCKFISH)) GTEST_SKIP() << "no stockfish";
    EnginePlayFixture f;
    f.play->load_engine(VLEK);
    f.play->time_control.blitz_time = {20, 20};
    f.play->time_control.time_control_text = "blitz 0.20/0.20";
    f.game->engine.time_allowance = {20, 20};
    f.play->mnuPlaygame_Click();
    f.play->mnuEngineAgainst_Click(std::string(STOCKFISH));
    f.play->Timer1_Timer(0);
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { f.play->Timer1_Timer(clock.elapsed()); });
    timer.start(100);
    f.play->mnuNewgame_Click();
    ASSERT_TRUE(f.game->engine.game_running);
    ASSERT_TRUE(waitFor([&] { return !f.game->engine.game_running; }, 120000));
    timer.stop();
    EXPECT_FALSE(f.play->started[0] || f.play->started[1]);
    EXPECT_FALSE(f.game->header.hdr_result.empty()) << f.window.move_text_plain();
    EXPECT_GT(f.game->ply_count, 2);
    f.expectOneSearchAtATime();
    // The scratch game exports to PGN that pgn-extract reads whole.
    const std::string base = (std::filesystem::path(f.dir.path().toStdString()) / "temp1").string();
    const std::string pgn = (std::filesystem::path(f.dir.path().toStdString()) / "game.pgn").string();
    ASSERT_TRUE(gamefiles::run_program({PGN_DRIVER, "export", base, pgn}));
    const auto checked = gamefiles::run_program({PGN_EXTRACT, "-s", "--notags", "-Wuci", pgn});
    ASSERT_TRUE(checked);
    std::istringstream words(*checked);
    std::string word;
    int moves = 0;
    while (words >> word) moves += word.size() >= 4 && std::isalpha(static_cast<unsigned char>(word[0]));
    EXPECT_EQ(moves, f.game->ply_count) << *checked;
}

// Runs Timer1 of engine play every 100 ms on a monotonic clock while it lives.
class ClockDriver {
  public:
    explicit ClockDriver(EnginePlay& play) {
        clock_.start();
        play.Timer1_Timer(0);
        QObject::connect(&timer_, &QTimer::timeout, [&play, this] { play.Timer1_Timer(clock_.elapsed()); });
        timer_.start(100);
    }

  private:
    QElapsedTimer clock_;
    QTimer timer_;
};

// The comment a played move should carry from the lines its engine wrote in
// the search that found it: the last score turned to White's view ("<0.36>"),
// "mate in n", or nothing when the engine gave no score (a bare bestmove).
struct SearchRecord {
    int engine;
    std::string comment;
};

std::vector<SearchRecord> searchesInOrder(const EnginePlayFixture& f) {
    std::vector<SearchRecord> done;
    std::array<std::string, 2> last;
    std::array<bool, 2> searching{false, false};
    std::array<bool, 2> black{false, false};
    for (const Event& ev : f.events) {
        const auto e = static_cast<std::size_t>(ev.engine);
        if (ev.sent) {
            if (ev.line.rfind("go ", 0) == 0) {
                searching[e] = true;
                last[e].clear();
                // The plies alternate from White's first move.
                black[e] = done.size() % 2 == 1;
            }
            continue;
        }
        if (!searching[e]) continue;
        if (ev.line.rfind("info", 0) == 0) {
            std::istringstream words(ev.line);
            std::string word;
            while (words >> word) {
                if (word != "score") continue;
                std::string kind;
                long value = 0;
                words >> kind >> value;
                if (kind == "cp") {
                    double pawns = static_cast<double>(black[e] ? -value : value) / 100.0;
                    if (std::fabs(pawns) < 0.005) pawns = 0.0;
                    char text[32];
                    std::snprintf(text, sizeof text, "<%.2f>", pawns);
                    last[e] = text;
                } else if (kind == "mate") {
                    last[e] = "mate in " + std::to_string(value);
                }
            }
        } else if (ev.line.rfind("bestmove", 0) == 0) {
            searching[e] = false;
            done.push_back({ev.engine, last[e]});
        }
    }
    return done;
}

// Vlek (engine 1, Black, with its own book) against stockfish (engine 2,
// White) with "insert evaluations": every saved move carries the score its
// own engine gave in the search that found it, and vlek's book moves, which
// it answers with a bare bestmove, carry none.
TEST(EngineGame, EachMoveCarriesItsOwnEnginesScore) {
    if (!std::filesystem::exists(STOCKFISH)) GTEST_SKIP() << "no stockfish";
    EnginePlayFixture f;
    f.play->load_engine(VLEK);
    f.play->options.insert_evaluations = true;
    f.play->time_control.blitz_time = {20, 20};
    f.play->time_control.time_control_text = "blitz 0.20/0.20";
    f.game->engine.time_allowance = {20, 20};
    f.play->mnuPlaygame_Click();
    f.play->mnuEngineAgainst_Click(std::string(STOCKFISH));
    const ClockDriver clock(*f.play);
    f.play->mnuNewgame_Click();
    ASSERT_TRUE(waitFor([&] { return f.game->ply_count >= 16 || !f.game->engine.game_running; }, 120000));
    f.play->mnuStop_Click();
    const int plies = f.game->ply_count;
    const std::vector<SearchRecord> searches = searchesInOrder(f);
    ASSERT_GE(static_cast<int>(searches.size()), plies);
    const auto saved = f.savedGame();
    ASSERT_EQ(saved->ply_count, plies);
    int bare_vlek_moves = 0;
    for (int ply = 0; ply < plies; ++ply) {
        const SearchRecord& s = searches[static_cast<std::size_t>(ply)];
        EXPECT_EQ(s.engine, ply % 2 == 0 ? 1 : 0) << "ply " << ply;
        const std::string expected = s.comment.empty() ? std::string() : "(" + s.comment + ")";
        EXPECT_EQ(saved->comment_text[ply], expected) << "ply " << ply << " " << saved->move_text[ply];
        bare_vlek_moves += s.engine == 0 && s.comment.empty();
    }
    // Vlek played from its book: the case in question was met.
    EXPECT_GT(bare_vlek_moves, 0) << f.window.move_text_plain();
}

// "Start" with stockfish loaded, vlek as the second engine, "Play game" and
// "Engine against engine": the game begins at once, vlek (engine 2) with
// White, and both engines move.
TEST(EngineGame, StartBeginsAGameBetweenTheEngines) {
    if (!std::filesystem::exists(STOCKFISH)) GTEST_SKIP() << "no stockfish";
    EnginePlayFixture f;
    f.play->load_engine(STOCKFISH);
    f.play->time_control.blitz_time = {20, 20};
    f.play->time_control.time_control_text = "blitz 0.20/0.20";
    f.game->engine.time_allowance = {20, 20};
    f.play->mnuEngineAgainst_Click(std::string(VLEK));
    f.play->mnuPlaygame_Click();
    const ClockDriver clock(*f.play);
    f.play->mnuStart_Click();
    EXPECT_TRUE(f.game->engine.game_running);
    ASSERT_TRUE(waitFor([&] { return f.game->ply_count >= 4; }, 30000))
        << "the game did not begin: " << f.window.status_panel(7);
    f.play->mnuStop_Click();
    EXPECT_GE(f.count(0, true, "go wtime"), 2);
    EXPECT_GE(f.count(1, true, "go wtime"), 1);
    f.expectOneSearchAtATime();
    const chess::GameHeader saved = f.savedHeader();
    EXPECT_EQ(saved.hdr_white, "vlek");
    EXPECT_EQ(saved.hdr_black, "stockfish");
    EXPECT_EQ(saved.hdr_source, "engine vs. engine blitz 0.20/0.20");
    EXPECT_TRUE(f.window.messages.empty());
}

struct VlekStartCase {
    const char* name;
    const char* fen;
    const char* reply;  // the human's move after the engine's first
    bool vlek_white;
};

class VlekBeginsGame : public ::testing::TestWithParam<VlekStartCase> {};

// "Start" in a game against vlek with vlek to move: vlek plays that side
// on a running clock of five seconds, answers the human's reply, and the
// header written for "Save game" names vlek for its side and the human
// for the other.
TEST_P(VlekBeginsGame, StartMovesWithinItsTimeAndNamesBothSides) {
    const VlekStartCase& c = GetParam();
    EnginePlayFixture f;
    f.setPosition(c.fen);
    f.play->options.human_player_name = "Ann Player";
    f.play->load_engine(VLEK);
    f.play->time_control.blitz_time = {5, 5};
    f.game->engine.time_allowance = {5, 5};
    f.play->mnuPlaygame_Click();
    f.play->mnuPlayPosition_Click();
    QElapsedTimer clock;
    clock.start();
    f.play->Timer1_Timer(0);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { f.play->Timer1_Timer(clock.elapsed()); });
    timer.start(100);
    f.play->mnuStart_Click();
    const int vlek_side = c.vlek_white ? white_side : black_side;
    auto humans_turn = [&](int plies) {
        return f.game->ply_count == plies && f.game->level().white_to_move != c.vlek_white;
    };
    ASSERT_TRUE(waitFor([&] { return humans_turn(1) || f.game->engine.game_over; }, 20000));
    ASSERT_TRUE(humans_turn(1)) << f.window.move_text_plain();
    EXPECT_TRUE(f.game->engine.game_running);
    EXPECT_LT(f.game->engine.clock_used_ms[static_cast<std::size_t>(vlek_side)], 5000);
    play(f, {c.reply});
    f.play->human_moved();
    ASSERT_TRUE(waitFor([&] { return humans_turn(3) || f.game->engine.game_over; }, 20000));
    timer.stop();
    ASSERT_TRUE(humans_turn(3)) << f.window.move_text_plain();
    EXPECT_TRUE(f.game->engine.game_running);
    EXPECT_TRUE(f.game->header.hdr_result.empty());
    EXPECT_TRUE(f.window.messages.empty());
    f.expectOneSearchAtATime();
    const chess::GameHeader saved = f.savedHeader();
    EXPECT_EQ(saved.hdr_white, c.vlek_white ? "vlek" : "Ann Player");
    EXPECT_EQ(saved.hdr_black, c.vlek_white ? "Ann Player" : "vlek");
    f.play->mnuStop_Click();
}

INSTANTIATE_TEST_SUITE_P(
    Sides, VlekBeginsGame,
    ::testing::Values(VlekStartCase{"White",
                                    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                    "e7-e6", true},
                      VlekStartCase{"Black",
                                    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                                    "d2-d4", false}),
    [](const ::testing::TestParamInfo<VlekStartCase>& p) { return p.param.name; });

}  // namespace
}  // namespace korvane::engineplay::test
