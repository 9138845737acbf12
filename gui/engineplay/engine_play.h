// Engine play: one or two UCI engines run as child processes for free
// analysis, automatic insertion, main-line annotation, the evaluation of
// every legal move and games against the engine or between two engines
// under clocks. The object holds the engine and mode state of the program;
// the main window forwards its menu commands, Timer1 and the engines'
// output here and shows what it is told through EngineWindow and the
// game's window services.
//
// Each engine runs at most one search at a time, from "go" to its
// "bestmove". A new position or search for a busy engine sends "stop" and
// keeps the new lines until that bestmove arrives; the bestmove and the
// info lines before it are then dropped and the kept lines sent. Lines for
// an engine that was just started wait for its "readyok". An engine that
// does not answer "stop" within stop_timeout_ms is started again.
#pragma once

#include "chess/game_state.h"
#include "engineplay/clocks.h"
#include "engineplay/engine_window.h"
#include "engineplay/ics_follow.h"
#include "engineplay/pv_to_san.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korvane::platform {
class EngineProcess;
}

namespace korvane::engineplay {

// The options of the settings file that engine play reads.
struct EnginePlayOptions {
    std::string human_player_name;
    bool use_book = false;
    double book_single_odds = 0.0;
    int movetime_seconds = 5;
    int analysis_depth = 10;
    double analysis_threshold = 0.5;
    bool insert_evaluations = false;
    bool evaluate_into_game = false;
    double book_step_delay = 1.0;
    chess::Colour variant3_color = 33023;
    int square_size = 32;
    // The private per-user folder: engines whose own folder Korvane cannot
    // write run in a folder of their own below it.
    std::filesystem::path private_folder;
};

// What the output handlers keep per engine between lines.
struct EngineAnalysisState {
    bool thinking_blink = false;
    bool final_ply_queued = false;
    std::string book_eco_text;
    std::string mate_text;
    std::string depth_text;
    std::string seldepth_text;
    std::string nodes_text;
    std::string last_pv_line;
    bool book_stepped = false;
    std::string book_text;
    std::string previous_engine_move;
    double previous_score = 0.0;
    // The score (White's view) this engine has given in its current search;
    // none until it gives one. A move played in a game carries this score
    // as its comment, so that a bare "bestmove" (a move from the engine's
    // own book) gets none rather than the other engine's last value.
    std::optional<double> search_score;
};

// The search protocol state of one engine.
struct SearchState {
    bool awaiting_ready = false;  // started; lines wait for its readyok
    bool searching = false;       // "go" sent, its bestmove not yet read
    bool stop_sent = false;       // "stop" sent to the running search
    bool drop_bestmove = false;   // the running search's result is not wanted
    std::vector<std::string> held;  // lines sent once the engine is free
};

class EnginePlay : public QObject {
    Q_OBJECT

  public:
    // g is the game on screen, window the main window; the two processes
    // are the main window's oLaunch and oLaunch1. The object connects to the
    // processes' signals.
    EnginePlay(chess::GameState& g, EngineWindow& window, platform::EngineProcess& engine1,
               platform::EngineProcess& engine2);
    ~EnginePlay() override;

    // --- menu commands ---------------------------------------------------
    void mnuStart_Click();
    void mnuStop_Click();
    void mnuFree_Click();
    void mnuAutoinsert_Click();
    void mnuMainLIne_Click();
    void mnuPlaygame_Click();
    void mnuReverse_Click();
    void mnuShowAnalysis_Click();
    void mnuNewgame_Click();
    void mnuPlayPosition_Click();
    void mnuMoveNow_Click();
    void mnuResign_Click();
    void mnuEvaluate_Click();
    void mnuInsert_Click();
    // "Engine against engine": off when on; else on with the chosen second
    // engine (path lower case... as chosen, without ".exe"), nothing when
    // none was chosen.
    void mnuEngineAgainst_Click(const std::optional<std::string>& second_engine);
    // "Load engine" / "Load second engine" with the chosen program.
    void load_engine(const std::string& path);
    void load_second_engine(const std::string& path);
    // The "SSEngine" toolbar button.
    void SSEngine_Click();

    // --- the game and the clocks -------------------------------------------
    // Makes the engine whose turn it is move (book move or search).
    void play_move();
    // Starts the engine that engine_turn selects and opens the connection.
    void start_engine();
    // The human's move on the board has entered the game (the play step of
    // the board's mouse handler): starts the game on its first move,
    // credits the clock and lets the engine answer. After the game's end or
    // Stop the move is an edit that no engine answers.
    void human_moved();
    // True while a played game runs and an engine is to move (always between
    // two engines): a move on the board then is not the human's to make.
    bool engine_to_move() const;
    // Another game than the one the engines worked on is shown (a game of
    // the list, a set-up position): the analysis labels and the output pane
    // are emptied and, unless a played game runs, the clocks and engine
    // pictures go. Free analysis follows the board to the game shown and
    // the analysis window shows it; automatic insertion, which would enter
    // moves into that game, and any analysis in training mode stop. With no
    // analysis running the window is closed, as showing a game closes it.
    void another_game_shown();
    // One tick of Timer1 at now_ms of a monotonic clock; the log following
    // runs first when it is switched on.
    void Timer1_Timer(std::int64_t now_ms);
    // "Analyse ICS logfile": following on or off (on starts a new game from
    // the board with the engines stopped).
    void mnuSetSlics_Click();

    // Ends both engines (Exit and closing the window); returns at once when
    // none runs.
    void shutdown();

    // --- state (the globals of engine play) ----------------------------------
    int engine_turn = 1;
    bool free_mode = true;
    bool auto_insert_mode = false;
    bool main_line_mode = false;
    bool evaluate_mode = false;
    std::array<std::string, 2> engine_path;  // engine1_path, engine2_path
    std::array<bool, 2> started{false, false};
    int help_context = 100;
    int mate_in = 0;
    double engine_time = 0.0;
    EnginePv engine_pv;
    chess::Position analysis_board;
    bool analysis_side = true;
    bool mnu_reverse_checked = false;
    IcsState ics;  // the following of an ICS client's log
    TimeControl time_control;
    ClockState clock;
    std::array<EngineAnalysisState, 2> analysis;
    std::array<SearchState, 2> search;
    EnginePlayOptions options;
    // The book choice's random numbers (seeded at start; tests seed it).
    std::mt19937 random_engine{std::random_device{}()};
    // Milliseconds an engine has to answer "stop" before it is restarted.
    int stop_timeout_ms = 5000;

    // The evaluation run.
    int eval_start_ply = -1;
    std::vector<std::string> eval_moves;
    std::vector<int> eval_move_index;  // each candidate's move-list index
    int eval_count = 0;
    int eval_index = 0;
    std::vector<double> eval_scores;
    std::vector<std::string> eval_texts;

    // The engine's program and the folder it runs in.
    static std::filesystem::path engine_folder(const std::string& path,
                                               const std::filesystem::path& private_folder);

  signals:
    // Every line written to an engine (engine 0 or 1), for tests and logs.
    void lineSent(int engine, const QString& line);

  private:
    // Empties the analysis labels (Label6 .. Label11) and the output pane.
    void clearAnalysisDisplay();
    // Whether an engine runs free analysis or automatic insertion (the
    // modes whose search follows the board).
    bool analysing() const;
    // Whether engine e's output is for the engine addressed now.
    bool addressed(int e) const;
    double random01();
    void onLine(int e, const QByteArray& raw);
    void onEnded(int e);
    void handleInfo(int e, const std::string& line);
    void handleBestmove(int e, const std::string& line);
    // The reaction to readyok; search_released: the readyok has just sent
    // a search that was asked for while the engine started, so only the
    // state is reset and no search is started.
    void readyokReaction(int e, bool search_released);
    void bestmoveReaction(int e, int k, bool found, bool no_move);
    void playedMove(int e, int k, bool found, bool no_move);
    void evaluationStep(int e, const std::string& line);
    void mainLineStep(int e, const std::string& line, bool no_move);
    void autoInsert(int e);
    bool positionChangeRestart(int e);
    // The main-line book walk: while the position on the board is in the
    // book, waits delay_seconds and steps one ply forward; then runs then
    // (at once when the book is off or the position is not in it).
    void bookWalk(int e, bool collect_text, double delay_seconds, std::function<void()> then);
    // The walk's pending step, when its pause is over.
    void bookWalkStep();
    // The annotation step after the walk: the comment, then the next search
    // or the end.
    void annotateAndGoOn(int e, bool no_move);
    std::string bookMovesText(const BookProbe& probe);
    void summary();
    // current_ply := ply and its position on the board.
    void restorePly(int ply);
    void startEngineIndex(int e);
    void send(int e, const std::string& line);
    // Gives engine e the position on the board and the search go_line.
    void searchPosition(int e, const std::string& go_line);
    void sendSearch(int e, std::vector<std::string> lines);
    void restartAfterSilence(int e);
    void takeSnapshot();
    std::string positionLine() const;
    std::string moveTimeLine() const;
    void applyAnalysisWindow();
    void playedGameSetup(int e);
    // A game of the human against engine 1, which has White when
    // engine_white: the header's source and both names (Elo and round
    // cleared), the engine's colour and its picture.
    void nameHumanGame(bool engine_white);
    void newGameCommon(bool play_position);
    void setModes(bool free, bool auto_insert, bool main_line, bool play);
    int colourTurn() const;
    int movingEngine() const;
    // A candidate or game move of the move list of the position on the board.
    int findInMoveList(const std::string& move);
    void creditEngineMove();
    void stopGame(std::string_view message);
    // The game has ended (mate, a draw rule, a fallen flag, a resignation):
    // it has its result, or its end is marked.
    bool playedGameEnded() const;
    bool lastMainLinePly(int ply) const;

    chess::GameState& g_;
    EngineWindow& w_;
    std::array<platform::EngineProcess*, 2> proc_;
    std::array<QTimer*, 2> stop_timer_{};
    QTimer* book_timer_ = nullptr;
    QTimer* walk_timer_ = nullptr;
    std::function<void()> walk_step_;
    bool running_long_operation_ = false;
};

}  // namespace korvane::engineplay
