// Engine play with a scripted stand-in engine: the search protocol (one
// search per engine, held lines, silence after "stop", a crash), scores and
// mates, bestmoves without a move, the evaluation of all moves, played
// games and lines arriving under a hold.
#include "engine_play_fixture.h"

#include "chess/enter_move.h"
#include "chess/movegen.h"
#include "engineplay/book_choice.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/position_setup.h"

#include <random>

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
    EXPECT_EQ(f.window.labels[6], "score cp:998.00");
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
// with that start and that move. At the start of a game without a set-up
// the initial position stays the start.
TEST(EnginePlay, PlayPositionStartsASetUpGame) {
    EnginePlayFixture f;
    for (const char* move : {"e2-e4", "e7-e5", "Ng1-f3"}) enter(f, move);
    f.game->current_ply = 1;  // after 1...e5: White to move
    (void)chess::restore_position(*f.game, 1);
    const chess::Position shown = f.game->level();
    f.game->header.hdr_white = "White player";
    f.game->header.hdr_result = "1-0";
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
