// Engine play with a scripted stand-in engine: the search protocol (one
// search per engine, held lines, silence after "stop", a crash), scores and
// mates, bestmoves without a move, the evaluation of all moves, played
// games and lines arriving under a hold.
#include "engine_play_fixture.h"

#include "chess/check.h"
#include "chess/enter_move.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "engineplay/book_choice.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/position_setup.h"
#include "message_box.h"

#include <random>
#include <set>

namespace korvane::engineplay::test {
namespace {

// Enters a move given as long algebraic text on the board of the fixture.
void enter(EnginePlayFixture& f, const std::string& move) {
    chess::MoveList list;
    (void)chess::generate_moves(f.game->level(), 128, f.game->level().white_to_move, list);
    const int k = list.find(move);
    ASSERT_GT(k, 0) << move;
    std::string text = move;
    ASSERT_FALSE(chess::enter_move(*f.game, text, k).has_value());
}

constexpr const char* kAnalysis =
    "@split 3\n"
    "info depth 1 seldepth 2 score cp 20 nodes 500 time 10 pv e2e4 e7e5\n"
    "info depth 2 multipv 1 score cp -35 nodes 5000 pv d2d4 d7d5\n"
    "info depth 2 currmove g1f3 currmovenumber 3\n"
    "@wait-stop\n"
    "bestmove d2d4 ponder d7d5\n";

TEST(EnginePlay, FreeAnalysisShowsTheLineAndRestartsOnANewPosition) {
    EnginePlayFixture f;
    f.useFakeEngine(0, kAnalysis);
    f.play->mnuStart_Click();
    ASSERT_TRUE(f.play->started[0]);
    EXPECT_TRUE(f.window.engine_button);
    ASSERT_TRUE(waitFor([&] { return f.window.output.find("1.d4 d5 : -0.35") != std::string::npos; }));
    EXPECT_NE(f.window.output.find("1.e4 e5 : 0.20"), std::string::npos);
    EXPECT_EQ(f.window.labels[6], "score cp:-0.35");
    EXPECT_EQ(f.window.labels[7], "depth:2/2");
    EXPECT_EQ(f.window.labels[10], "5K");
    EXPECT_EQ(f.window.labels[8], "d2d4 ");
    // A line without a score changes no score.
    ASSERT_TRUE(waitFor([&] { return f.received(0, "info depth 2 currmove"); }));
    drainEvents(50);
    EXPECT_FLOAT_EQ(f.game->engine.eval_score, -0.35F);
    EXPECT_EQ(f.play->engine_pv[0], "2");
    EXPECT_EQ(f.play->engine_pv[1], "d2-d4");
    // A move on the board: stop, the held position after the bestmove.
    enter(f, "e2-e4");
    ASSERT_TRUE(f.game->position_changed);
    f.play->Timer1_Timer(0);  // the next tick sees the new board
    ASSERT_TRUE(waitFor([&] { return f.count(0, true, "go infinite") == 2; }));
    EXPECT_EQ(f.count(0, true, "stop"), 1);
    const std::vector<std::string> sent = f.lines(0, true);
    EXPECT_EQ(sent[sent.size() - 2], "position fen " + f.game->current_fen);
    f.expectOneSearchAtATime();
    // The dropped bestmove moved nothing.
    EXPECT_EQ(f.game->ply_count, 1);
    f.play->mnuStop_Click();
    EXPECT_FALSE(f.play->started[0]);
    EXPECT_FALSE(f.window.engine_button);
}

TEST(EnginePlay, BlackToMoveScoresAreTurnedToWhitesView) {
    EnginePlayFixture f;
    f.setPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    f.useFakeEngine(0,
                    "info depth 3 score cp -35 pv e7e5 g1f3\n"
                    "info depth 4 score mate 2 pv e7e5\n"
                    "@wait-stop\nbestmove e7e5\n");
    f.play->mnuStart_Click();
    ASSERT_TRUE(waitFor([&] { return f.received(0, "info depth 4"); }));
    drainEvents(50);
    EXPECT_EQ(f.window.labels[6], "score mate:2");
    EXPECT_FLOAT_EQ(f.game->engine.eval_score, -998.0F);
    EXPECT_EQ(f.play->mate_in, 2);
    EXPECT_NE(f.window.output.find("1...e5 2.Nf3 : 0.35"), std::string::npos);
    EXPECT_NE(f.window.output.find("mate in 2\r\n"), std::string::npos);
    EXPECT_NE(f.window.output.find("1...e5 #"), std::string::npos);
}

// The engine stays silent after "stop": it is started again and the held
// lines follow its readyok.
TEST(EnginePlay, SilenceAfterStopRestartsTheEngine) {
    EnginePlayFixture f;
    f.useFakeEngine(0, "info depth 1 score cp 5 pv e2e4\n@silent\n");
    f.play->mnuStart_Click();
    ASSERT_TRUE(waitFor([&] { return f.received(0, "info depth 1"); }));
    enter(f, "d2-d4");
    f.play->Timer1_Timer(0);
    ASSERT_TRUE(waitFor([&] { return f.count(0, true, "go infinite") == 2; }, 10000));
    const std::vector<std::string> sent = f.lines(0, true);
    const std::vector<std::string> tail(sent.end() - 5, sent.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"stop", "uci", "isready",
                                              "position fen " + f.game->current_fen,
                                              "go infinite"}));
    EXPECT_TRUE(f.play->started[0]);
    f.play->mnuStop_Click();
}

// A crash mid-search ends the engine: its flag and the button go, and the
// next move of a played game starts it again.
TEST(EnginePlay, CrashMidSearchAndTheNextUseRestarts) {
    EnginePlayFixture f;
    f.useFakeEngine(0, "info depth 1 score cp 5 pv e7e5\n@crash\n");
    f.play->mnuPlaygame_Click();
    enter(f, "e2-e4");
    f.play->human_moved();
    ASSERT_TRUE(f.game->engine.game_running);
    ASSERT_TRUE(waitFor([&] { return !f.play->started[0]; }));
    EXPECT_FALSE(f.window.engine_button);
    EXPECT_EQ(f.window.status_panel(7), "Stopped !");
    f.play->mnuStart_Click();  // a running game continues
    EXPECT_TRUE(f.play->started[0]);
    ASSERT_TRUE(waitFor([&] { return f.count(0, true, "go wtime") == 2; }));
    f.play->mnuStop_Click();
}

struct NoMoveCase {
    const char* name;
    const char* bestmove;
};

class BestmoveWithoutAMove : public ::testing::TestWithParam<NoMoveCase> {};

// Evaluating a mate in one with an engine that answers each candidate with
// no move: Korvane scores the mated position itself and ranks the mate first.
TEST_P(BestmoveWithoutAMove, EvaluationScoresTheMateFirst) {
    EnginePlayFixture f;
    f.setPosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    f.play->options.movetime_seconds = 1;
    f.play->options.analysis_threshold = 0.5;
    f.useFakeEngine(0, std::string("info depth 1 score cp 0\n") + GetParam().bestmove + "\n");
    f.play->mnuEvaluate_Click();
    ASSERT_TRUE(f.play->evaluate_mode);
    EXPECT_TRUE(f.window.long_operation);
    const int candidates = f.play->eval_count;
    ASSERT_TRUE(waitFor([&] { return !f.play->evaluate_mode; }));
    EXPECT_EQ(f.count(0, true, "go movetime 1000"), candidates);
    f.expectOneSearchAtATime();
    const std::size_t summary = f.window.output.find("possible moves: \r\n");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_EQ(f.window.output.substr(summary + 18, 15), "Ra1-a8: 1000 \r\n");
    EXPECT_FALSE(f.window.long_operation);
    EXPECT_FALSE(f.play->started[0]);
    // The board is back at the evaluated position.
    EXPECT_EQ(f.game->current_ply, chess::first_ply);
    EXPECT_EQ(chess::fen_of(f.game->level()).substr(0, 26), "6k1/5ppp/8/8/8/8/5PPP/R5K1");
}

INSTANTIATE_TEST_SUITE_P(Answers, BestmoveWithoutAMove,
                         ::testing::Values(NoMoveCase{"None", "bestmove (none)"},
                                           NoMoveCase{"Zeros", "bestmove 0000"},
                                           NoMoveCase{"A1A1", "bestmove a1a1"}),
                         [](const ::testing::TestParamInfo<NoMoveCase>& p) { return p.param.name; });

TEST(EnginePlay, EvaluationWithoutALegalMoveStartsNothing) {
    EnginePlayFixture f;
    f.setPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    f.useFakeEngine(0, "bestmove (none)\n");
    f.play->mnuEvaluate_Click();
    EXPECT_FALSE(f.play->evaluate_mode);
    EXPECT_FALSE(f.play->started[0]);
    EXPECT_TRUE(f.events.empty());
}

// Output that arrives while a message box is open (a hold) waits and is
// then handled in order.
TEST(EnginePlay, LinesArrivingUnderAMessageBoxWait) {
    EnginePlayFixture f;
    f.useFakeEngine(0, "info depth 1 score cp 7 pv e2e4\n@wait-stop\nbestmove e2e4\n");
    {
        platform::DeliveryHold message_box;
        f.play->mnuStart_Click();
        drainEvents(300);
        EXPECT_TRUE(f.events.size() >= 2);
        EXPECT_FALSE(f.received(0, "readyok"));
        EXPECT_TRUE(f.window.output.empty());
    }
    ASSERT_TRUE(waitFor([&] { return f.window.output.find("1.e4 : 0.07") != std::string::npos; }));
    f.play->mnuStop_Click();
}

// A game between the fake engine (White, as engine 2) and itself (Black):
// each engine gets one search per move, the clocks are sent, and a move the
// engine names that is not legal stops the game with one message.
TEST(EnginePlay, EngineGameMovesAndAnIllegalMoveStopsIt) {
    EnginePlayFixture f;
    f.useFakeEngine(1, "info depth 1 score cp 10 pv e2e4\nbestmove e2e4\n---\nbestmove e1e5\n");
    f.useFakeEngine(0, "info depth 1 score cp -10 pv e7e5\nbestmove e7e5\n");
    f.play->mnuPlaygame_Click();
    f.play->mnuEngineAgainst_Click(std::string(FAKE_UCI_ENGINE));
    f.play->mnuNewgame_Click();
    ASSERT_TRUE(f.game->engine.game_running);
    ASSERT_TRUE(waitFor([&] { return !f.window.messages.empty(); }));
    EXPECT_EQ(f.window.messages, std::vector<std::string>{"engine move not found "});
    EXPECT_FALSE(f.game->engine.game_running);
    EXPECT_EQ(f.game->ply_count, 2);
    EXPECT_EQ(f.game->move_text[0], "e2-e4");
    EXPECT_EQ(f.game->move_text[1], "e7-e5");
    EXPECT_EQ(f.count(1, true, "go wtime 300000 btime 300000"), 1);
    EXPECT_EQ(f.count(0, true, "go wtime"), 1);
    f.expectOneSearchAtATime();
    EXPECT_EQ(f.game->header.hdr_source, "engine vs. engine blitz 5/5");
    EXPECT_FALSE(f.play->started[0] || f.play->started[1]);
}

TEST(EnginePlay, StalemateEndsAPlayedGame) {
    EnginePlayFixture f;
    f.setPosition("7k/8/6Q1/8/8/8/8/6K1 w - - 0 1");
    f.useFakeEngine(0, "info depth 1 score cp 900 pv g6f7\nbestmove g6f7\n");
    f.play->mnuPlaygame_Click();
    f.play->mnuReverse_Click();  // engine 1 plays White
    f.play->mnuPlayPosition_Click();
    f.play->mnuMoveNow_Click();
    ASSERT_TRUE(waitFor([&] { return f.game->engine.game_over; }));
    EXPECT_EQ(f.game->header.hdr_result, "1/2");
    EXPECT_FALSE(f.game->engine.game_running);
    EXPECT_FALSE(f.play->started[0]);
    EXPECT_NE(f.window.move_text_plain().find("1/2"), std::string::npos);
}

// "Play position" in the middle of a game starts a set-up game from the
// position shown: the scratch game written after the next move reads back
// with that start and that move; the header keeps the players, not the
// result or the ECO code. At the start of a game without a set-up the
// initial position stays the start.
TEST(EnginePlay, PlayPositionStartsASetUpGame) {
    EnginePlayFixture f;
    for (const char* move : {"e2-e4", "e7-e5", "Ng1-f3"}) enter(f, move);
    f.game->current_ply = 1;  // after 1...e5: White to move
    (void)chess::restore_position(*f.game, 1);
    const chess::Position shown = f.game->level();
    f.game->header.hdr_white = "White player";
    f.game->header.hdr_result = "1-0";
    f.game->header.hdr_eco = "C44";
    f.play->mnuPlayPosition_Click();
    chess::GameState& g = *f.game;
    EXPECT_EQ(g.ply_count, 0);
    EXPECT_EQ(g.current_ply, chess::first_ply);
    EXPECT_EQ(g.level().level_ply, 0);
    EXPECT_TRUE(g.level().white_to_move);
    ASSERT_TRUE(g.setup_flag);
    EXPECT_EQ(g.setup_bytes, gamefiles::setup_block(shown));
    EXPECT_EQ(g.header.hdr_white, "White player");
    EXPECT_TRUE(g.header.hdr_result.empty());
    EXPECT_TRUE(g.header.hdr_eco.empty());
    enter(f, "Ng1-f3");
    f.window.write_temp_game();
    auto read_game = std::make_unique<chess::GameState>();
    chess::GameState& read = *read_game;
    gamefiles::GameFilesState files;
    read.engine.book_miss_count = 7;  // a load starts the count again
    const gamefiles::LoadResult loaded =
        gamefiles::load_cbf_game(read, files, f.files.private_folder / gamefiles::temp_game_base_name, 1);
    ASSERT_TRUE(loaded.loaded) << loaded.error;
    EXPECT_TRUE(read.setup_flag);
    EXPECT_EQ(read.ply_count, 1);
    EXPECT_EQ(read.move_text[0], "Ng1-f3");
    EXPECT_EQ(read.engine.book_miss_count, 0);
    // A new game leaves the set-up and starts the book count again; Play
    // position at its start keeps the initial position.
    g.engine.book_miss_count = 10;
    f.play->mnuNewgame_Click();
    EXPECT_FALSE(g.setup_flag);
    EXPECT_EQ(g.engine.book_miss_count, 0);
    f.play->mnuPlayPosition_Click();
    EXPECT_FALSE(g.setup_flag);
    chess::make_fen(g);
    EXPECT_EQ(g.current_fen.substr(0, 45), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w");
}

TEST(EnginePlay, ModeCommands) {
    EnginePlayFixture f;
    EnginePlay& p = *f.play;
    p.mnuAutoinsert_Click();
    EXPECT_TRUE(p.auto_insert_mode);
    EXPECT_FALSE(p.free_mode);
    p.mnuAutoinsert_Click();
    EXPECT_FALSE(p.auto_insert_mode || p.main_line_mode || f.game->engine.play_game_mode);
    EXPECT_TRUE(p.free_mode);
    p.mnuAutoinsert_Click();
    p.mnuPlaygame_Click();
    EXPECT_FALSE(p.auto_insert_mode);
    EXPECT_TRUE(f.game->engine.play_game_mode);
    p.engine_turn = 2;
    p.mnuFree_Click();
    EXPECT_EQ(p.engine_turn, 1);
    EXPECT_FALSE(f.game->engine.play_game_mode);
    // Stop clears the game flags only in play mode.
    f.game->engine.game_running = true;
    f.game->engine.game_over = true;
    p.mnuStop_Click();
    EXPECT_TRUE(f.game->engine.game_running);
    p.mnuResign_Click();  // outside play mode: nothing
    EXPECT_TRUE(f.game->header.hdr_result.empty());
}

TEST(EnginePlay, NoEngineLoaded) {
    EnginePlayFixture f;
    f.play->engine_path[0].clear();
    f.play->mnuStart_Click();
    EXPECT_EQ(f.window.messages, std::vector<std::string>{"no chess engine loaded"});
    f.play->engine_turn = 2;
    f.play->start_engine();
    EXPECT_EQ(f.window.messages.back(), "no second chess engine loaded");
    EXPECT_TRUE(f.events.empty());
}

TEST(EnginePlay, FailedStartShowsTheError) {
    EnginePlayFixture f;
    f.play->load_engine(f.dir.filePath(QStringLiteral("missing")).toStdString());
    f.play->mnuStart_Click();
    EXPECT_FALSE(f.play->started[0]);
    EXPECT_EQ(f.window.status_panel(7), "Error: 2!");
}

TEST(EnginePlay, TimerFlagFallEndsTheGame) {
    EnginePlayFixture f;
    f.play->mnuPlaygame_Click();
    f.play->time_control.blitz_time = {1, 1};
    f.game->engine.game_running = true;
    f.play->Timer1_Timer(0);
    {
        platform::DeliveryHold message_box;
        f.play->Timer1_Timer(800);  // skipped
    }
    EXPECT_EQ(f.game->engine.clock_used_ms[0], 0);
    f.play->Timer1_Timer(1600);
    EXPECT_EQ(f.game->engine.clock_used_ms[0], 1600);
    EXPECT_EQ(f.game->header.hdr_result, "0-1");
    EXPECT_EQ(f.window.clocks[0].colour, ClockColour::red);
    EXPECT_FALSE(f.game->engine.game_running);
    EXPECT_NE(f.window.move_text_plain().find("0-1\r\n"), std::string::npos);
}

// --- engine moves that leave the king in check --------------------------------------------

// Black's king on e8 may not step to d7, which the rook on d1 holds; the
// move is in the pseudo-legal list all the same.
constexpr const char* kKingInCheckBlack = "4k3/8/8/8/8/8/3R4/3RK3 b - - 0 1";
constexpr const char* kKingInCheckWhite = "4k3/8/8/8/8/8/3R4/3RK3 w - - 0 1";
// An analysis that waits for "stop", and a search that answers at once.
constexpr const char* kKingStepsIntoCheck =
    "info depth 12 score cp 0 pv e8d7\n@wait-stop\nbestmove e8d7\n";
constexpr const char* kKingStepsIntoCheckAtOnce = "info depth 1 score cp 0 pv e8d7\nbestmove e8d7\n";

struct IllegalMoveCase {
    const char* name;
    const char* fen;
    const char* script;
    // Brings the engine to the move; the game's ply count afterwards
    // should stay what it returns.
    std::function<int(EnginePlayFixture&)> run;
};

class IllegalEngineMove : public ::testing::TestWithParam<IllegalMoveCase> {};

TEST_P(IllegalEngineMove, EntersNothingAndStopsTheEngine) {
    EnginePlayFixture f;
    f.setPosition(GetParam().fen);
    f.play->options.movetime_seconds = 1;
    f.useFakeEngine(0, GetParam().script);
    const int plies = GetParam().run(f);
    ASSERT_TRUE(waitFor([&] { return !f.window.messages.empty(); }));
    drainEvents(100);
    EXPECT_EQ(f.window.messages, std::vector<std::string>{"engine move not found "});
    EXPECT_EQ(f.game->ply_count, plies);
    for (int p = 0; p < f.game->ply_count; ++p) EXPECT_NE(f.game->move_text[p], "Ke8-d7");
    EXPECT_EQ(f.window.move_text_plain().find("Kd7"), std::string::npos);
    EXPECT_FALSE(f.play->started[0]);
    EXPECT_FALSE(f.play->evaluate_mode);
    EXPECT_FALSE(f.window.long_operation);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, IllegalEngineMove,
    ::testing::Values(
        IllegalMoveCase{"PlayedGame", kKingInCheckWhite, kKingStepsIntoCheckAtOnce,
                        [](EnginePlayFixture& f) {
                            f.play->mnuPlaygame_Click();
                            f.play->mnuPlayPosition_Click();
                            enter(f, "Rd2-c2");
                            f.play->human_moved();
                            return 1;
                        }},
        IllegalMoveCase{"MoveNow", kKingInCheckBlack, kKingStepsIntoCheckAtOnce,
                        [](EnginePlayFixture& f) {
                            f.play->mnuPlaygame_Click();
                            f.play->mnuPlayPosition_Click();
                            f.play->mnuMoveNow_Click();
                            return 0;
                        }},
        IllegalMoveCase{"AutoInsert", kKingInCheckBlack, kKingStepsIntoCheck,
                        [](EnginePlayFixture& f) {
                            f.play->mnuAutoinsert_Click();
                            f.play->mnuStart_Click();
                            return 0;
                        }},
        IllegalMoveCase{"InsertVariant", kKingInCheckBlack, kKingStepsIntoCheck,
                        [](EnginePlayFixture& f) {
                            f.play->mnuStart_Click();
                            EXPECT_TRUE(waitFor([&] { return f.play->engine_pv[0] == "1"; }));
                            f.play->mnuInsert_Click();
                            return 0;
                        }},
        IllegalMoveCase{"EvaluateAllMoves", kKingInCheckWhite, kKingStepsIntoCheckAtOnce,
                        [](EnginePlayFixture& f) {
                            f.play->mnuEvaluate_Click();
                            return 0;
                        }},
        IllegalMoveCase{"MainLineAnnotation", kKingInCheckWhite, kKingStepsIntoCheckAtOnce,
                        [](EnginePlayFixture& f) {
                            enter(f, "Rd2-c2");
                            enter(f, "Ke8-e7");
                            f.game->current_ply = 0;
                            (void)chess::restore_position(*f.game, 0);
                            f.play->mnuMainLIne_Click();
                            f.play->mnuStart_Click();
                            return 2;
                        }}),
    [](const ::testing::TestParamInfo<IllegalMoveCase>& p) { return p.param.name; });

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// --- the end of a played game ----------------------------------------------------------------

constexpr const char* kHumanName = "Ann Player";

struct GameEndCase {
    const char* name;
    const char* script;                           // the engine's moves, the first of them 1...e5
    std::function<void(EnginePlayFixture&)> end;  // after 1.e4 e5
    const char* result;
    const char* later_move;  // a move on the board after the end ("" when there is none)
};

class PlayedGameEnd : public ::testing::TestWithParam<GameEndCase> {};

// After 1.e4 e5 the game ends by mate, a fallen flag or White's
// resignation; "Resign", a later move on the board, "Move now", "Start" and
// the clock then change nothing: no clock, no engine, no second result, and the
// header written for "Save game" keeps the result and the names.
TEST_P(PlayedGameEnd, ALaterMoveOrResignChangesNothing) {
    const GameEndCase& c = GetParam();
    EnginePlayFixture f;
    f.play->options.human_player_name = kHumanName;
    f.useFakeEngine(0, c.script);
    f.play->mnuPlaygame_Click();
    f.play->mnuNewgame_Click();
    enter(f, "e2-e4");
    f.play->human_moved();
    ASSERT_TRUE(waitFor([&] { return f.game->ply_count == 2; }));
    c.end(f);
    EXPECT_EQ(f.game->header.hdr_result, c.result);
    EXPECT_TRUE(f.game->engine.game_over);
    EXPECT_FALSE(f.game->engine.game_running);
    EXPECT_FALSE(f.play->started[0]);
    const int plies = f.game->ply_count;
    const auto used = f.game->engine.clock_used_ms;
    f.play->mnuResign_Click();
    EXPECT_EQ(f.game->header.hdr_result, c.result);
    const bool later = *c.later_move != '\0';
    if (later) {
        enter(f, c.later_move);
        f.play->human_moved();
    }
    f.play->mnuMoveNow_Click();
    f.play->mnuStart_Click();
    EXPECT_EQ(f.window.status_panel(10), "game over");
    f.play->Timer1_Timer(20000);
    f.play->Timer1_Timer(40000);
    drainEvents(300);
    EXPECT_EQ(f.game->ply_count, plies + (later ? 1 : 0));
    EXPECT_FALSE(f.game->engine.game_running);
    EXPECT_FALSE(f.play->started[0]);
    EXPECT_EQ(f.count(0, true, "uci"), 1);
    EXPECT_EQ(f.game->engine.clock_used_ms, used);
    EXPECT_EQ(f.game->header.hdr_result, c.result);
    auto results_shown = [&] {
        const std::string text = f.window.move_text_plain();
        int results = 0;
        for (const char* result : {"1-0", "0-1", "1/2"})
            for (std::size_t at = text.find(result); at != std::string::npos;
                 at = text.find(result, at + 1))
                ++results;
        return results;
    };
    EXPECT_EQ(results_shown(), 1) << f.window.move_text_plain();
    // "Stop" ends the game's state as well; its result still stands, and
    // "Start" still starts no engine for it.
    f.play->mnuStop_Click();
    f.play->mnuResign_Click();
    f.play->mnuStart_Click();
    drainEvents(200);
    EXPECT_FALSE(f.play->started[0]);
    EXPECT_EQ(f.count(0, true, "uci"), 1);
    EXPECT_EQ(f.game->ply_count, plies + (later ? 1 : 0));
    EXPECT_EQ(f.game->header.hdr_result, c.result);
    EXPECT_EQ(results_shown(), 1) << f.window.move_text_plain();
    const chess::GameHeader saved = f.savedHeader();
    EXPECT_EQ(saved.hdr_result, c.result);
    EXPECT_EQ(saved.hdr_white, kHumanName);
    EXPECT_EQ(saved.hdr_black, "fake_uci_engine");
}

constexpr const char* kAnswersE5 = "info depth 1 score cp 0 pv e7e5\nbestmove e7e5\n";

INSTANTIATE_TEST_SUITE_P(
    Ends, PlayedGameEnd,
    ::testing::Values(
        GameEndCase{"FlagFall", kAnswersE5,
                    [](EnginePlayFixture& f) {
                        f.play->time_control.blitz_time = {1, 1};
                        f.play->Timer1_Timer(0);
                        f.play->Timer1_Timer(5000);
                    },
                    "0-1", "Ng1-f3"},
        GameEndCase{"Resign", kAnswersE5, [](EnginePlayFixture& f) { f.play->mnuResign_Click(); },
                    "0-1", "Ng1-f3"},
        // The engine's flag falls while it thinks over 2.Nf3.
        GameEndCase{"EngineFlagFall", "bestmove e7e5\n---\n@wait-stop\nbestmove b8c6\n",
                    [](EnginePlayFixture& f) {
                        enter(f, "Ng1-f3");
                        f.play->human_moved();
                        EXPECT_TRUE(waitFor([&] { return f.count(0, true, "go wtime") == 2; }));
                        f.play->time_control.blitz_time = {1, 1};
                        f.play->Timer1_Timer(0);
                        f.play->Timer1_Timer(5000);
                    },
                    "1-0", "Nb8-c6"},
        // The human mates: 2.Bc4 Nc6 3.Qh5 Nf6 4.Qxf7#.
        GameEndCase{"Mate", "bestmove e7e5\n---\nbestmove b8c6\n---\nbestmove g8f6\n",
                    [](EnginePlayFixture& f) {
                        enter(f, "Bf1-c4");
                        f.play->human_moved();
                        EXPECT_TRUE(waitFor([&] { return f.game->ply_count == 4; }));
                        enter(f, "Qd1-h5");
                        f.play->human_moved();
                        EXPECT_TRUE(waitFor([&] { return f.game->ply_count == 6; }));
                        enter(f, "Qh5xf7");
                        f.play->human_moved();
                    },
                    "1-0", ""}),
    [](const ::testing::TestParamInfo<GameEndCase>& p) { return p.param.name; });

// --- the engine begins a played game ---------------------------------------------------------

struct EngineBeginsCase {
    const char* name;
    const char* fen;
    const char* script;  // the engine's first and second move
    // Up to the engine's first search (the human may move first).
    std::function<void(EnginePlayFixture&)> begin;
    int plies;          // in the game once the engine has answered
    const char* reply;  // the human's move then
    bool engine_white;
};

class EngineBeginsGame : public ::testing::TestWithParam<EngineBeginsCase> {};

// A game against the engine begun with "Start" or "Move now": the engine
// takes the side to move and plays it on its clock, answers the human's
// reply, and the player labels and the header written for "Save game"
// name the engine for its side and the human for the other.
TEST_P(EngineBeginsGame, TheEngineMovesAndBothSidesAreNamed) {
    const EngineBeginsCase& c = GetParam();
    EnginePlayFixture f;
    f.setPosition(c.fen);
    f.play->options.human_player_name = kHumanName;
    f.useFakeEngine(0, c.script);
    f.play->mnuPlaygame_Click();
    f.play->mnuPlayPosition_Click();
    c.begin(f);
    auto humans_turn = [&](int plies) {
        return f.game->ply_count == plies && f.game->level().white_to_move != c.engine_white;
    };
    ASSERT_TRUE(waitFor([&] { return humans_turn(c.plies); }, 5000)) << "the engine did not move";
    enter(f, c.reply);
    f.play->human_moved();
    ASSERT_TRUE(waitFor([&] { return humans_turn(c.plies + 2); }, 5000))
        << "the engine did not answer";
    EXPECT_TRUE(f.game->engine.game_running);
    EXPECT_FALSE(f.game->engine.game_over);
    EXPECT_TRUE(f.window.messages.empty());
    EXPECT_EQ(f.count(0, true, "go wtime"), 2);
    f.expectOneSearchAtATime();
    const std::string engine = "fake_uci_engine ";
    const std::string white = c.engine_white ? engine : kHumanName;
    const std::string black = c.engine_white ? kHumanName : engine;
    EXPECT_EQ(f.window.white_label, white);
    EXPECT_EQ(f.window.black_label, black);
    // The stored names lose the blank after the engine's.
    const chess::GameHeader saved = f.savedHeader();
    EXPECT_EQ(saved.hdr_white, c.engine_white ? "fake_uci_engine" : kHumanName);
    EXPECT_EQ(saved.hdr_black, c.engine_white ? kHumanName : "fake_uci_engine");
    EXPECT_EQ(saved.hdr_source.rfind("human vs. engine ", 0), 0u) << saved.hdr_source;
    f.play->mnuStop_Click();
}

constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

INSTANTIATE_TEST_SUITE_P(
    Starts, EngineBeginsGame,
    ::testing::Values(
        EngineBeginsCase{"StartWithWhiteToMove", kStartFen, "bestmove e2e4\n---\nbestmove g1f3\n",
                         [](EnginePlayFixture& f) { f.play->mnuStart_Click(); }, 1, "e7-e5", true},
        EngineBeginsCase{"StartWithBlackToMove", kAfterE4, "bestmove e7e5\n---\nbestmove b8c6\n",
                         [](EnginePlayFixture& f) { f.play->mnuStart_Click(); }, 1, "Ng1-f3",
                         false},
        // "Start", then the human moves White before the engine is ready.
        EngineBeginsCase{"HumanMovesBeforeTheEngineIsReady", kStartFen,
                         "bestmove e7e5\n---\nbestmove b8c6\n",
                         [](EnginePlayFixture& f) {
                             platform::DeliveryHold message_box;
                             f.play->mnuStart_Click();
                             enter(f, "e2-e4");
                             f.play->human_moved();
                         },
                         2, "Ng1-f3", false},
        EngineBeginsCase{"MoveNowWithWhiteToMove", kStartFen, "bestmove d2d4\n---\nbestmove c2c4\n",
                         [](EnginePlayFixture& f) { f.play->mnuMoveNow_Click(); }, 1, "d7-d5",
                         true}),
    [](const ::testing::TestParamInfo<EngineBeginsCase>& p) { return p.param.name; });

// --- the next game after a game against the engine -------------------------------------------

struct NextGameCase {
    const char* name;
    std::function<void(EnginePlayFixture&)> time_control;  // before the first game
    std::function<void(EnginePlay&)> start;                // New game or Play position
    const char* clock;      // both clocks' caption then
    bool keeps_header;      // the labels name the players of the header kept
    const char* next_move;  // the human's move in the new game
    const char* go;         // the search it sends: both whole times
};

class NextGame : public ::testing::TestWithParam<NextGameCase> {};

// After 1.e4 e5 against the engine, with ten seconds gone on White's clock,
// New game or Play position shows at once the new game's players and both
// clocks at their whole time on the face colour, and the engine's first
// search in it gets the whole times.
TEST_P(NextGame, ShowsItsPlayersAndWholeClocksAtOnce) {
    const NextGameCase& c = GetParam();
    EnginePlayFixture f;
    f.play->options.human_player_name = kHumanName;
    f.useFakeEngine(0, kAnswersE5);
    c.time_control(f);
    f.play->mnuPlaygame_Click();
    f.play->mnuNewgame_Click();
    enter(f, "e2-e4");
    f.play->human_moved();
    ASSERT_TRUE(waitFor([&] { return f.game->ply_count == 2; }));
    f.play->Timer1_Timer(0);
    f.play->Timer1_Timer(10000);
    ASSERT_EQ(f.window.white_label, kHumanName);
    ASSERT_EQ(f.window.clocks[white_side].colour, ClockColour::green);
    ASSERT_NE(f.window.clocks[white_side].caption, c.clock);
    c.start(*f.play);
    for (int side : {white_side, black_side}) {
        EXPECT_EQ(f.window.clocks[static_cast<std::size_t>(side)].caption, c.clock) << side;
        EXPECT_EQ(f.window.clocks[static_cast<std::size_t>(side)].colour, ClockColour::face) << side;
    }
    EXPECT_EQ(f.window.white_label, c.keeps_header ? kHumanName : "");
    EXPECT_EQ(f.window.black_label, c.keeps_header ? "fake_uci_engine " : "");
    enter(f, c.next_move);
    f.play->human_moved();
    ASSERT_TRUE(waitFor([&] { return f.count(0, true, "go wtime") == 2; }));
    EXPECT_EQ(f.lines(0, true).back(), c.go);
    f.play->mnuStop_Click();
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, NextGame,
    ::testing::Values(
        NextGameCase{"NewGameBlitz", [](EnginePlayFixture&) {}, [](EnginePlay& p) { p.mnuNewgame_Click(); },
                     "0:05:00", false, "e2-e4", "go wtime 300000 btime 300000"},
        // The game before had reached its second period on both clocks.
        NextGameCase{"NewGameLongGame",
                     [](EnginePlayFixture& f) {
                         f.play->time_control.clock_mode = long_game_mode;
                         f.game->engine.time_allowance = {10800, 10800};
                     },
                     [](EnginePlay& p) { p.mnuNewgame_Click(); }, "2:00:00", false, "d2-d4",
                     "go wtime 7200000 btime 7200000"},
        NextGameCase{"PlayPositionTimePerMove",
                     [](EnginePlayFixture& f) {
                         f.play->time_control.clock_mode = move_time_mode;
                         f.game->engine.time_allowance = {15, 15};
                     },
                     [](EnginePlay& p) { p.mnuPlayPosition_Click(); }, "0:00:15", true, "Ng1-f3",
                     "go wtime 15000 btime 15000"}),
    [](const ::testing::TestParamInfo<NextGameCase>& p) { return p.param.name; });

// --- Stop in a played game ---------------------------------------------------------------------

// The engine's answer to 1.e4, half a second after its search began, and
// its answer to 2.Nf3 after that.
constexpr const char* kSlowE5 =
    "info depth 1 score cp 5 pv e7e5\n@sleep 500\nbestmove e7e5\n---\n"
    "info depth 1 score cp 5 pv b8c6\nbestmove b8c6\n";

struct StopCase {
    const char* name;
    bool between_engines;                          // else the human has White
    std::function<void(EnginePlayFixture&)> then;  // what follows Stop
    bool plays_on;  // the engine's answer is followed by 2.Nf3, which it answers
    int plies;      // in the game afterwards
    int searches;   // searches sent after Stop
};

class StopInAPlayedGame : public ::testing::TestWithParam<StopCase> {};

// Stop while the engine thinks over 1...e5: no engine move is entered
// afterwards, not even in answer to a move on the board, until Start, Move
// now or a new game takes the game up; then the engine answers the search
// it was given, once, and the game goes on: the player's next move is
// answered too.
TEST_P(StopInAPlayedGame, NoEngineMovesUntilTheGameIsTakenUp) {
    const StopCase& c = GetParam();
    EnginePlayFixture f;
    f.play->options.human_player_name = kHumanName;
    f.useFakeEngine(0, kSlowE5);
    f.play->mnuPlaygame_Click();
    if (c.between_engines) {
        f.useFakeEngine(1, "bestmove e2e4\n---\nbestmove g1f3\n");
        f.play->mnuEngineAgainst_Click(std::string(FAKE_UCI_ENGINE));
        f.play->mnuNewgame_Click();
    } else {
        f.play->mnuNewgame_Click();
        enter(f, "e2-e4");
        f.play->human_moved();
    }
    ASSERT_TRUE(waitFor([&] { return f.received(0, "info"); }));
    ASSERT_EQ(f.game->ply_count, 1);
    f.play->mnuStop_Click();
    const std::size_t stopped_at = f.events.size();
    c.then(f);
    if (c.plays_on) {
        ASSERT_TRUE(waitFor([&] { return f.game->ply_count == 2; }));
        enter(f, "Ng1-f3");
        f.play->human_moved();
    }
    if (c.searches > 0) {
        EXPECT_TRUE(waitFor([&] { return f.game->ply_count == c.plies; }));
    }
    drainEvents(1200);
    EXPECT_EQ(f.game->ply_count, c.plies);
    EXPECT_EQ(f.game->move_text[1], "e7-e5");
    if (c.plays_on) {
        EXPECT_EQ(f.game->move_text[3], "Nb8-c6");
    }
    int searches = 0;
    for (std::size_t i = stopped_at; i < f.events.size(); ++i) {
        if (f.events[i].sent && f.events[i].line.rfind("go", 0) == 0) ++searches;
    }
    EXPECT_EQ(searches, c.searches);
    f.expectOneSearchAtATime();
    EXPECT_TRUE(f.window.messages.empty());
    f.play->mnuStop_Click();
}

INSTANTIATE_TEST_SUITE_P(
    Stop, StopInAPlayedGame,
    ::testing::Values(
        StopCase{"AMoveOnTheBoardIsAnEdit", false,
                 [](EnginePlayFixture& f) {
                     enter(f, "e7-e5");
                     f.play->human_moved();
                 },
                 false, 2, 0},
        StopCase{"BetweenEnginesAMoveOnTheBoardIsAnEdit", true,
                 [](EnginePlayFixture& f) {
                     enter(f, "e7-e5");
                     f.play->human_moved();
                 },
                 false, 2, 0},
        StopCase{"StartTakesTheGameUp", false,
                 [](EnginePlayFixture& f) { f.play->mnuStart_Click(); }, true, 4, 2},
        StopCase{"MoveNowTakesTheGameUp", false,
                 [](EnginePlayFixture& f) { f.play->mnuMoveNow_Click(); }, true, 4, 2},
        StopCase{"NewGameBeginsAgain", false,
                 [](EnginePlayFixture& f) {
                     f.play->mnuNewgame_Click();
                     enter(f, "e2-e4");
                     f.play->human_moved();
                 },
                 true, 4, 2}),
    [](const ::testing::TestParamInfo<StopCase>& p) { return p.param.name; });

// --- automatic insertion up to the end of the game -------------------------------------------

// The UCI text of a long algebraic move ("Ra1-a8" gives "a1a8").
std::string uci(const std::string& move) {
    std::string out;
    for (const char c : move)
        if ((c >= 'a' && c <= 'h') || (c >= '1' && c <= '8')) out += c;
    return out;
}

// A legal move of the side to move that is no capture and no pawn move,
// leaves the other side a legal reply and reaches a position not in seen.
std::optional<std::string> quietMove(const chess::Position& pos, std::set<std::string>& seen,
                                     std::mt19937& random) {
    chess::MoveList list;
    (void)chess::generate_moves(pos, 128, pos.white_to_move, list);
    std::vector<std::pair<std::string, std::string>> candidates;
    for (int k = 1; k <= list.count(); ++k) {
        const std::string move(list[k]);
        if (!chess::is_legal_move(pos, move, pos.white_to_move)) continue;
        if (move.find('x') != std::string::npos || (move[0] >= 'a' && move[0] <= 'h')) continue;
        chess::Position next = pos;
        if (chess::make_move(next, move)) continue;
        next.white_to_move = !next.white_to_move;
        const std::string key = chess::fen_of(next).substr(0, chess::fen_of(next).find(' ', 0) + 2);
        if (seen.count(key) != 0) continue;
        chess::MoveList replies;
        (void)chess::generate_moves(next, 128, next.white_to_move, replies);
        bool reply = false;
        for (int r = 1; r <= replies.count() && !reply; ++r)
            reply = chess::is_legal_move(next, replies[r], next.white_to_move);
        if (reply) candidates.emplace_back(move, key);
    }
    if (candidates.empty()) return std::nullopt;
    const auto& chosen = candidates[random() % candidates.size()];
    seen.insert(chosen.second);
    return chosen.first;
}

struct DrawCase {
    const char* name;
    const char* fen;
    std::vector<std::string> moves;  // entered before the insertion
    int quiet_plies;                 // then as many quiet moves (no repetition)
    std::string insert;              // the engine's move (empty: one more quiet move)
    std::string status;              // status panel 10 afterwards
};

class AutoInsertStops : public ::testing::TestWithParam<DrawCase> {};

TEST_P(AutoInsertStops, AtTheEndOfTheGame) {
    const DrawCase& c = GetParam();
    EnginePlayFixture f;
    f.setPosition(c.fen);
    for (const std::string& move : c.moves) enter(f, move);
    std::set<std::string> seen;
    std::mt19937 random(7);
    for (int i = 0; i < c.quiet_plies; ++i) {
        const auto move = quietMove(f.game->level(), seen, random);
        ASSERT_TRUE(move) << "ply " << i;
        enter(f, *move);
        ASSERT_TRUE(f.window.status_panel(10).empty()) << "ply " << i << ": " << f.window.status_panel(10);
    }
    std::string insert = c.insert;
    if (insert.empty()) {
        const auto move = quietMove(f.game->level(), seen, random);
        ASSERT_TRUE(move);
        insert = uci(*move);
    }
    const int before = f.game->ply_count;
    f.useFakeEngine(0, "info depth 12 score cp 0 pv " + insert + "\n@wait-stop\nbestmove " + insert + "\n");
    f.play->mnuAutoinsert_Click();
    f.play->mnuStart_Click();
    ASSERT_TRUE(waitFor([&] { return !f.play->started[0]; }));
    drainEvents(200);
    EXPECT_EQ(f.game->ply_count, before + 1);
    EXPECT_EQ(f.window.status_panel(10), c.status);
    EXPECT_EQ(f.count(0, true, "go infinite"), 1);
    EXPECT_TRUE(f.window.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AutoInsertStops,
    ::testing::Values(
        DrawCase{"Mate", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {}, 0, "a1a8", "mate"},
        DrawCase{"Stalemate", "7k/8/6Q1/8/8/8/8/6K1 w - - 0 1", {}, 0, "g6f7", "stalemate"},
        DrawCase{"ThreefoldRepetition",
                 "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                 {"Ng1-f3", "Ng8-f6", "Nf3-g1", "Nf6-g8", "Ng1-f3", "Ng8-f6", "Nf3-g1"},
                 0,
                 "f6g8",
                 "draw: 3 repetitions"},
        DrawCase{"FiftyMoves", "4k3/p6r/8/8/8/8/P6R/4K3 w - - 0 1", {}, 99, "", "draw: 50 moves limit"},
        DrawCase{"InsufficientMaterial", "4k3/8/8/8/8/8/4r3/4KN2 w - - 0 1", {}, 0, "e1e2",
                 "draw: not enough material"}),
    [](const ::testing::TestParamInfo<DrawCase>& p) { return p.param.name; });

// --- an engine that writes without end under a message box ------------------------------------

TEST(EnginePlay, AFloodUnderAMessageBoxStaysBoundedAndStopsTheEngine) {
    EnginePlayFixture f;
    f.useFakeEngine(0, "@flood info depth 1 score cp 1 nodes 1 pv e2e4\n");
    f.play->mnuStart_Click();
    ASSERT_TRUE(waitFor([&] { return f.received(0, "info depth 1"); }));
    std::size_t most = 0;
    {
        platform::DeliveryHold message_box;
        ASSERT_TRUE(waitFor([&] {
            most = std::max(most, f.engine1.queuedBytes());
            EXPECT_LE(f.engine1.queuedLines(), platform::EngineProcess::kQueueLimitLines);
            return !f.engine1.isRunning();
        }));
        EXPECT_TRUE(f.engine1.outputOverflowed());
        EXPECT_LE(f.engine1.queuedBytes(), platform::EngineProcess::kQueueLimitBytes);
        EXPECT_EQ(f.engine1.queuedLines(), 0u);
        EXPECT_TRUE(f.window.messages.empty());
    }
    EXPECT_LE(most, platform::EngineProcess::kQueueLimitBytes);
    ASSERT_TRUE(waitFor([&] { return !f.play->started[0]; }));
    EXPECT_EQ(f.window.messages, std::vector<std::string>{"fake_uci_engine: too much engine output - engine stopped"});
    EXPECT_FALSE(f.window.engine_button);
}

// --- what the analysis window shows ----------------------------------------------------------

// The move-list index of a move of the position on the board.
int indexOf(const EnginePlayFixture& f, const std::string& move) {
    chess::MoveList list;
    (void)chess::generate_moves(f.game->level(), 128, f.game->level().white_to_move, list);
    return list.find(move);
}

struct DisplayCase {
    const char* name;
    const char* fen;
    const char* script;
    std::function<void(EnginePlayFixture&)> run;  // up to the lines looked at
    std::vector<std::string> shown;               // in the output pane
    std::vector<std::string> not_shown;
    std::string score_label;                      // Label6 afterwards ("" not looked at)
};

class AnalysisDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(AnalysisDisplay, ShowsTheLinesOfThePositionAnalysed) {
    const DisplayCase& c = GetParam();
    EnginePlayFixture f;
    f.setPosition(c.fen);
    f.play->options.movetime_seconds = 1;
    f.useFakeEngine(0, c.script);
    c.run(f);
    drainEvents(100);
    for (const std::string& text : c.shown) EXPECT_NE(f.window.output.find(text), std::string::npos) << text;
    for (const std::string& text : c.not_shown)
        EXPECT_EQ(f.window.output.find(text), std::string::npos) << text;
    if (!c.score_label.empty()) {
        EXPECT_EQ(f.window.labels[6], c.score_label);
    }
    f.play->mnuStop_Click();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisDisplay,
    ::testing::Values(
        // The start position is in the book; after the inserted 1.e4 the
        // lines carry the prefix of the new position, which is not.
        DisplayCase{"AutoInsertLinesTakeTheNewPositionsPrefix", kStartFen,
                    "info depth 12 score cp 20 pv e2e4 e7e5\n@wait-stop\nbestmove e2e4\n---\n"
                    "info depth 3 score cp -10 pv e7e5 g1f3\n@wait-stop\nbestmove e7e5\n",
                    [](EnginePlayFixture& f) {
                        BookProbe start;
                        for (const char* move : {"e2-e4", "d2-d4", "c2-c4"})
                            start.moves[static_cast<std::size_t>(start.count++)] = indexOf(f, move);
                        f.window.book_of = [start](const chess::GameState& g) -> std::optional<BookProbe> {
                            if (g.ply_count == 0) return start;
                            return std::nullopt;
                        };
                        f.window.book_file = true;
                        f.play->options.use_book = true;
                        f.game->position_changed = true;
                        f.play->mnuAutoinsert_Click();
                        f.play->mnuStart_Click();
                        EXPECT_TRUE(waitFor([&] { return f.received(0, "info depth 3"); }));
                    },
                    {"Book: e4; d4; c4; \r\n1.e4 e5 : 0.20\r\n", "--- 1...e5 2.Nf3 : 0.10\r\n"},
                    {"\r\n1...e5"},
                    "score cp:-0.10"},
        DisplayCase{"ZeroWithBlackToMoveHasNoSign",
                    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                    "info depth 3 score cp 0 pv e7e5 g1f3\n@wait-stop\nbestmove e7e5\n",
                    [](EnginePlayFixture& f) {
                        f.play->mnuStart_Click();
                        EXPECT_TRUE(waitFor([&] { return f.received(0, "info depth 3"); }));
                    },
                    {"1...e5 2.Nf3 : 0.00\r\n"},
                    {"-0"},
                    "score cp:0.00"},
        DisplayCase{"ZeroInTheEvaluationSummaryHasNoSign", "7k/8/8/8/8/8/8/K7 w - - 0 1",
                    "info depth 1 score cp 0 pv h8g8\nbestmove h8g8\n",
                    [](EnginePlayFixture& f) {
                        f.play->mnuEvaluate_Click();
                        EXPECT_TRUE(waitFor([&] { return !f.play->evaluate_mode; }));
                    },
                    {"possible moves: \r\n", "Ka1-a2: 0 "},
                    {"-0"},
                    ""},
        // Free analysis left "--- " before its lines; the evaluation that
        // follows starts the engine again, and its readyok sends the held
        // search: its lines have no prefix.
        DisplayCase{"ReadyokThatSendsTheHeldSearchClearsThePrefix", "7k/8/8/8/8/8/8/K7 w - - 0 1",
                    "info depth 2 score cp 10 pv a1a2\n@wait-stop\nbestmove a1a2\n",
                    [](EnginePlayFixture& f) {
                        f.window.book_file = true;
                        f.window.book_of = [](const chess::GameState&) { return std::nullopt; };
                        f.play->options.use_book = true;
                        f.game->position_changed = true;
                        f.play->mnuStart_Click();
                        EXPECT_TRUE(waitFor(
                            [&] { return f.window.output.find("--- 1.Ka2") != std::string::npos; }));
                        f.play->mnuStop_Click();
                        f.useFakeEngine(0, "info depth 1 score cp 0 pv h8g8\nbestmove h8g8\n");
                        f.play->mnuEvaluate_Click();
                        EXPECT_TRUE(waitFor([&] { return !f.play->evaluate_mode; }));
                    },
                    {"1...Kg8 : 0.00\r\n"},
                    {"--- "},
                    ""},
        // A mate shows as such in the label; a later line without a score
        // is no mate line.
        DisplayCase{"MateLines", kStartFen,
                    "info depth 3 score mate 2 pv e2e4\ninfo depth 3 nodes 900 pv d2d4 d7d5\n"
                    "@wait-stop\nbestmove d2d4\n",
                    [](EnginePlayFixture& f) {
                        f.play->mnuStart_Click();
                        EXPECT_TRUE(waitFor([&] { return f.received(0, "info depth 3 nodes"); }));
                    },
                    {"mate in 2\r\n1.e4 #\r\n", "1.d4 d5 : 998.00\r\n"},
                    {"cp:999", "1.d4 d5 #"},
                    "score mate:2"}),
    [](const ::testing::TestParamInfo<DisplayCase>& p) { return p.param.name; });

// "Insert variant" shows each inserted move as the move in hand.
TEST(EnginePlay, InsertVariantShowsTheMovesItEnters) {
    EnginePlayFixture f;
    f.useFakeEngine(0, "info depth 5 score cp 30 pv e2e4 e7e5 g1f3\n@wait-stop\nbestmove e2e4\n");
    f.game->pending_move = "a7-a6";  // left by something earlier
    f.play->mnuStart_Click();
    ASSERT_TRUE(waitFor([&] { return f.play->engine_pv[0] == "3"; }));
    f.play->mnuInsert_Click();
    EXPECT_EQ(f.game->ply_count, 3);
    EXPECT_EQ(f.window.shown_moves, (std::vector<std::string>{"e2-e4", "e7-e5", "Ng1-f3"}));
    EXPECT_EQ(f.window.status_panel(2), "Ng1-f3");
    f.play->mnuStop_Click();
}

// A game against the human with the book beside the base: the human plays
// 1.e4 and the book (its one move, played at once) answers 1...c6.
void humanPlaysE4AndTheBookAnswersC6(EnginePlayFixture& f) {
    f.window.book_file = true;
    f.window.book_of = [&f](const chess::GameState& g) -> std::optional<BookProbe> {
        if (g.ply_count != 1) return std::nullopt;
        BookProbe probe;
        probe.eco_text = "B10";
        probe.moves[0] = indexOf(f, "c7-c6");
        probe.count = 1;
        return probe;
    };
    f.play->options.use_book = true;
    f.play->options.book_single_odds = 1.0;
    f.play->mnuPlaygame_Click();
    enter(f, "e2-e4");
    f.play->human_moved();
}

// A book move against the human is the move in hand when the board shows
// it: the move panel names it, not the human's move before it.
TEST(EnginePlay, ABookMoveIsTheMoveShown) {
    EnginePlayFixture f;
    f.useFakeEngine(0, "info depth 1 score cp 0 pv c7c5\n@wait-stop\nbestmove c7c5\n");
    humanPlaysE4AndTheBookAnswersC6(f);
    ASSERT_EQ(f.game->ply_count, 2);
    EXPECT_EQ(f.game->move_text[1], "c7-c6");
    ASSERT_FALSE(f.window.shown_moves.empty());
    EXPECT_EQ(f.window.shown_moves.back(), "c7-c6");
    EXPECT_EQ(f.window.status_panel(10), "Book ");
    f.play->mnuStop_Click();
}

// The main-line annotation walks the book moves at the start with the
// pause the options give between steps, then searches the first position
// out of the book.
TEST(EnginePlay, MainLineBookWalkPausesBetweenSteps) {
    EnginePlayFixture f;
    for (const char* move : {"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6"}) enter(f, move);
    f.game->current_ply = chess::first_ply;
    (void)chess::restore_position(*f.game, chess::first_ply);
    f.game->level().white_to_move = true;
    f.window.book_file = true;
    f.window.book_of = [](const chess::GameState& g) -> std::optional<BookProbe> {
        if (g.current_ply >= 1) return std::nullopt;
        BookProbe probe;
        probe.eco_text = "C20";
        return probe;
    };
    f.play->options.use_book = true;
    f.play->options.book_step_delay = 0.3;
    f.useFakeEngine(0, "info depth 1 score cp 10 pv g1f3\nbestmove g1f3\n");
    f.play->mnuMainLIne_Click();
    QElapsedTimer clock;
    clock.start();
    f.play->mnuStart_Click();
    ASSERT_TRUE(waitFor([&] { return f.count(0, true, "go movetime") > 0; }));
    // Two book steps (the start, then after 1.e4), each after its pause.
    EXPECT_GE(clock.elapsed(), 550);
    const std::vector<std::string> sent = f.lines(0, true);
    const auto go = std::find(sent.begin(), sent.end(), "go movetime 5000");
    ASSERT_NE(go, sent.begin());
    EXPECT_EQ(*(go - 1), "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2")
        << "the position after 1.e4 e5";
    f.play->mnuStop_Click();
}

// Every message box (the "Are you sure ?" question as much as a message)
// holds the delivery of engine output while it is open.
TEST(EnginePlay, MessageBoxesHoldEngineOutput) {
    std::vector<bool> held;
    const platform::MessageBoxPresenter previous =
        platform::setMessageBoxPresenter([&](QWidget*, const platform::MessageBoxRequest&) {
            held.push_back(platform::DeliveryHold::active());
            return platform::MessageAnswer::Yes;
        });
    EXPECT_TRUE(platform::confirm_are_you_sure(nullptr));
    platform::message_box(nullptr, QStringLiteral("text"));
    platform::setMessageBoxPresenter(previous);
    EXPECT_EQ(held, (std::vector<bool>{true, true}));
    EXPECT_FALSE(platform::DeliveryHold::active());
}

// --- the score a played move carries ----------------------------------------------------------

// Between two engines with "insert evaluations" on, each move carries the
// score its own engine gave in that search, turned to White's view: a move
// answered with a bare "bestmove" (a move from the engine's own book) has
// no comment, neither the other engine's last score nor its own mate of a
// search before. The saved game keeps exactly these comments.
TEST(EnginePlay, EachMoveCarriesItsOwnEnginesScore) {
    EnginePlayFixture f;
    // Engine 2 plays White, engine 1 Black.
    f.useFakeEngine(1,
                    "info depth 1 score cp 36 pv e2e4\nbestmove e2e4\n---\n"
                    "bestmove g1f3\n---\n"
                    "info depth 3 score mate 3 pv f1b5\nbestmove f1b5\n---\n"
                    "bestmove b5a4\n---\n@wait-stop\nbestmove d2d3\n");
    f.useFakeEngine(0,
                    "bestmove e7e5\n---\n"
                    "info depth 2 score cp -20 pv b8c6\nbestmove b8c6\n---\n"
                    "bestmove a7a6\n---\n@wait-stop\nbestmove g8f6\n");
    f.play->options.insert_evaluations = true;
    f.play->mnuPlaygame_Click();
    f.play->mnuEngineAgainst_Click(std::string(FAKE_UCI_ENGINE));
    f.play->mnuNewgame_Click();
    ASSERT_TRUE(waitFor([&] { return f.game->ply_count == 7; }));
    f.play->mnuStop_Click();
    const std::vector<std::string> moves{"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6", "Bf1-b5", "a7-a6", "Bb5-a4"};
    const std::vector<std::string> comments{"(<0.36>)", "", "", "(<0.20>)", "(mate in 3)", "", ""};
    const auto saved = f.savedGame();
    ASSERT_EQ(saved->ply_count, 7);
    for (int ply = 0; ply < 7; ++ply) {
        const auto p = static_cast<std::size_t>(ply);
        EXPECT_EQ(saved->move_text[ply], moves[p]) << "ply " << ply;
        EXPECT_EQ(saved->comment_text[ply], comments[p]) << "ply " << ply;
    }
    EXPECT_TRUE(f.window.messages.empty());
}

// --- Start, Move now and a book move in played games ---------------------------------------------

struct EngineMatchStart {
    const char* name;
    bool reverse;  // engine 1 plays White
};

class StartBetweenEngines : public ::testing::TestWithParam<EngineMatchStart> {};

// "Start" with "Play game" and "Engine against engine" begins the game as
// "New game" does: the engine of the side to move moves at once, the other
// answers, and the header names both engines.
TEST_P(StartBetweenEngines, BeginsTheGame) {
    EnginePlayFixture f;
    const bool reverse = GetParam().reverse;
    // Each engine plays whichever colour it has.
    f.useFakeEngine(reverse ? 0 : 1, "bestmove e2e4\n---\nbestmove g1f3\n---\n@wait-stop\nbestmove d2d4\n");
    f.useFakeEngine(reverse ? 1 : 0, "bestmove e7e5\n---\n@wait-stop\nbestmove b8c6\n");
    f.play->mnuPlaygame_Click();
    f.play->mnuEngineAgainst_Click(std::string(FAKE_UCI_ENGINE));
    if (reverse) f.play->mnuReverse_Click();
    f.play->mnuStart_Click();
    EXPECT_TRUE(f.game->engine.game_running);
    ASSERT_TRUE(waitFor([&] { return f.game->ply_count == 3; }, 5000)) << "the game did not begin";
    f.play->mnuStop_Click();
    EXPECT_EQ(f.game->move_text[0], "e2-e4");
    EXPECT_EQ(f.game->move_text[1], "e7-e5");
    EXPECT_EQ(f.game->move_text[2], "Ng1-f3");
    const int white = reverse ? 0 : 1;
    EXPECT_EQ(f.count(white, true, "go wtime"), 2);
    EXPECT_EQ(f.count(1 - white, true, "go wtime"), 2);  // the last over 3...
    // White's engine got the first search.
    for (const Event& ev : f.events) {
        if (!ev.sent || ev.line.rfind("go wtime", 0) != 0) continue;
        EXPECT_EQ(ev.engine, white);
        break;
    }
    f.expectOneSearchAtATime();
    const chess::GameHeader saved = f.savedHeader();
    EXPECT_EQ(saved.hdr_white, "fake_uci_engine");
    EXPECT_EQ(saved.hdr_black, "fake_uci_engine");
    EXPECT_EQ(saved.hdr_source, "engine vs. engine blitz 5/5");
    EXPECT_TRUE(f.window.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Colours, StartBetweenEngines,
                         ::testing::Values(EngineMatchStart{"SecondEngineWhite", false},
                                           EngineMatchStart{"FirstEngineWhite", true}),
                         [](const ::testing::TestParamInfo<EngineMatchStart>& p) { return p.param.name; });

// "Move now" on the human's turn: engine 1 moves for the human, then
// answers on its own side as after the human's move; the game goes on with
// the human to move.
TEST(EnginePlay, MoveNowOnTheHumansTurnMovesForTheHuman) {
    EnginePlayFixture f;
    f.play->options.human_player_name = kHumanName;
    f.useFakeEngine(0, "bestmove e7e5\n---\nbestmove g1f3\n---\nbestmove b8c6\n---\n@wait-stop\nbestmove a7a6\n");
    f.play->mnuPlaygame_Click();
    f.play->mnuNewgame_Click();
    enter(f, "e2-e4");
    f.play->human_moved();
    ASSERT_TRUE(waitFor([&] { return f.game->ply_count == 2; }));
    f.play->mnuMoveNow_Click();
    ASSERT_TRUE(waitFor([&] { return f.game->ply_count == 4; }, 5000)) << "no move for the human";
    drainEvents(200);
    EXPECT_EQ(f.game->ply_count, 4);
    EXPECT_EQ(f.game->move_text[2], "Ng1-f3");
    EXPECT_EQ(f.game->move_text[3], "Nb8-c6");
    EXPECT_TRUE(f.game->level().white_to_move);
    EXPECT_TRUE(f.game->engine.game_running);
    EXPECT_EQ(f.count(0, true, "go wtime"), 3);
    f.expectOneSearchAtATime();
    // The human still plays White.
    const chess::GameHeader saved = f.savedHeader();
    EXPECT_EQ(saved.hdr_white, kHumanName);
    EXPECT_EQ(saved.hdr_black, "fake_uci_engine");
    EXPECT_TRUE(f.window.messages.empty());
    f.play->mnuStop_Click();
}

// A book move played for an engine that has just been started: the state
// panel says the move is played, also after the engine's readyok.
TEST(EnginePlay, AfterABookMoveTheEngineIsNotThinking) {
    EnginePlayFixture f;
    f.useFakeEngine(0, "@wait-stop\nbestmove c7c5\n");
    humanPlaysE4AndTheBookAnswersC6(f);
    ASSERT_EQ(f.game->ply_count, 2);
    ASSERT_TRUE(waitFor([&] { return f.received(0, "readyok"); }));
    drainEvents(100);
    EXPECT_EQ(f.window.status_panel(7), "played");
    EXPECT_EQ(f.count(0, true, "go"), 0);
    f.play->mnuStop_Click();
}

// --- the analysis when another game is shown --------------------------------------------------

struct AnotherGameCase {
    const char* name;
    std::function<void(EnginePlayFixture&)> mode;  // before Start
    bool training;
    bool follows;  // the analysis goes on in a shown window; else it stops
};

class AnalysisAndAnotherGame : public ::testing::TestWithParam<AnotherGameCase> {};

// A game shown while the engine analyses (showing it closes the window and
// moves the board): free analysis goes on with the position shown, in the
// window shown again and with an empty output pane; automatic insertion and
// analysis in training mode stop, and the window stays closed. "New game"
// empties the pane as well.
TEST_P(AnalysisAndAnotherGame, TheAnalysisFollowsVisiblyOrStops) {
    const AnotherGameCase& c = GetParam();
    EnginePlayFixture f;
    f.useFakeEngine(0, "info depth 2 score cp 15 pv e7e5 g1f3\n@wait-stop\nbestmove e7e5\n");
    enter(f, "e2-e4");
    c.mode(f);
    f.play->mnuStart_Click();
    ASSERT_TRUE(waitFor([&] { return f.window.output.find("1...e5 2.Nf3") != std::string::npos; }));
    // Another game: its start, as showing a game leaves the board.
    f.game->options.training_mode = c.training;
    f.setPosition("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1");
    f.game->position_changed = true;
    f.window.analysis_checked_ = false;
    f.play->another_game_shown();
    EXPECT_TRUE(f.window.output.empty()) << f.window.output;
    EXPECT_EQ(f.window.labels[6], "");
    EXPECT_EQ(f.window.analysis_checked_, c.follows);
    EXPECT_EQ(f.play->started[0], c.follows);
    f.play->Timer1_Timer(0);
    if (c.follows) {
        ASSERT_TRUE(waitFor([&] { return f.count(0, true, "go infinite") == 2; }));
        EXPECT_EQ(f.lines(0, true).end()[-2], "position fen " + f.game->current_fen);
        EXPECT_NE(f.game->current_fen.find("3P4"), std::string::npos);
        ASSERT_TRUE(waitFor([&] { return f.window.output.find("1...e5 2.Nf3") != std::string::npos; }));
        f.expectOneSearchAtATime();
        f.play->mnuNewgame_Click();
        EXPECT_TRUE(f.window.output.empty()) << f.window.output;
    } else {
        drainEvents(200);
        EXPECT_EQ(f.count(0, true, "go infinite"), 1);
        EXPECT_EQ(f.game->ply_count, 0);
    }
    f.play->mnuStop_Click();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AnalysisAndAnotherGame,
    ::testing::Values(AnotherGameCase{"FreeAnalysisFollows", [](EnginePlayFixture&) {}, false, true},
                      AnotherGameCase{"AutoInsertStops",
                                      [](EnginePlayFixture& f) {
                                          f.play->options.analysis_depth = 50;
                                          f.play->mnuAutoinsert_Click();
                                      },
                                      false, false},
                      AnotherGameCase{"TrainingModeStops", [](EnginePlayFixture&) {}, true, false}),
    [](const ::testing::TestParamInfo<AnotherGameCase>& p) { return p.param.name; });

TEST(BookChoice, WeightsWithASeededGenerator) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::array<int, 4> counts{};
    constexpr int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        const auto slot = choose_book_slot(3, uniform(random), uniform(random), 0.5);
        ASSERT_TRUE(slot);
        ++counts[static_cast<std::size_t>(*slot)];
    }
    EXPECT_NEAR(counts[1] / double(draws), 3.0 / 6.0, 0.01);
    EXPECT_NEAR(counts[2] / double(draws), 2.0 / 6.0, 0.01);
    EXPECT_NEAR(counts[3] / double(draws), 1.0 / 6.0, 0.01);
    EXPECT_FALSE(choose_book_slot(1, 0.3, 0.1, 0.0));
    EXPECT_EQ(choose_book_slot(1, 0.3, 0.9, 0.5), 1);
    EXPECT_FALSE(choose_book_slot(1, 0.6, 0.9, 0.5));
    EXPECT_FALSE(choose_book_slot(0, 0.1, 0.1, 1.0));
    EXPECT_EQ(choose_book_slot(2, 0.99, 0.0, 0.0), 1);
    EXPECT_EQ(choose_book_slot(2, 0.99, 0.99, 0.0), 2);
}

}  // namespace
}  // namespace korvane::engineplay::test
