#include "engineplay/engine_play.h"

#include "chess/board.h"
#include "chess/check.h"
#include "chess/draw_rules.h"
#include "chess/enter_move.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/replay.h"
#include "chess/text_utils.h"
#include "database/quick_sort.h"
#include "engine_process.h"
#include "gamefiles/position_setup.h"
#include "engineplay/book_choice.h"
#include "engineplay/uci_output.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvane::engineplay {

namespace {

constexpr chess::Colour comment_blue = chess::blue_colour;
constexpr chess::Colour comment_red = chess::red_colour;
constexpr int panel_last_move = 2;
constexpr int panel_engine = 6;
constexpr int panel_engine_state = 7;
constexpr int panel_book = 9;
constexpr int panel_message = 10;

// Shown when an engine was stopped because its output outgrew the queue.
constexpr std::string_view engine_flood_message = "too much engine output - engine stopped";

// Seconds between two book steps of the main-line annotation (the readyok
// walk of the first engine pauses book_step_delay instead).
constexpr double main_line_step_pause = 0.5;

// Shown when an engine names a move that is not legal in its position.
constexpr std::string_view bad_engine_move_message = "engine move not found ";

// Shown when "Start" is given for a played game that has ended.
constexpr std::string_view game_over_message = "game over";

// A score as "#0.00" writes it; a score that rounds to zero has no sign
// (a negated 0 is "0.00", never "-0.00").
std::string fixed2(double value) {
    if (std::fabs(value) < 0.005) value = 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// A score with as many decimals as it needs; zero has no sign.
std::string general(double value) {
    auto single = static_cast<float>(value);
    if (single == 0.0F) single = 0.0F;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, single);
    return std::string(buffer, result.ptr);
}

// A number with thousands groups, nothing for 0 ("#,###").
std::string grouped(long long value) {
    if (value == 0) return {};
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) text += ',';
        text += digits[static_cast<std::size_t>(i)];
    }
    return value < 0 ? "-" + text : text;
}

std::string base_name(const std::string& path) {
    return chess::get_base_name(path);
}

// The name of an engine in a game's header: its program's base name and a blank.
std::string engine_name(const std::string& path) {
    return base_name(path) + " ";
}

// The engine's picture (its program path with ".jpg"), or "" when there is none.
std::string engine_picture(const std::string& path) {
    const std::string file = path + ".jpg";
    return chess::file_exists(file) ? file : std::string();
}

}  // namespace

EnginePlay::EnginePlay(chess::GameState& g, EngineWindow& window, platform::EngineProcess& engine1,
                       platform::EngineProcess& engine2)
    : g_(g), w_(window), proc_{&engine1, &engine2} {
    for (int e = 0; e < 2; ++e) {
        connect(proc_[static_cast<std::size_t>(e)], &platform::EngineProcess::DataReceived, this,
                [this, e](const QByteArray& line) { onLine(e, line); });
        connect(proc_[static_cast<std::size_t>(e)], &platform::EngineProcess::ProcessEnded, this,
                [this, e]() { onEnded(e); });
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, e]() { restartAfterSilence(e); });
        stop_timer_[static_cast<std::size_t>(e)] = timer;
    }
    book_timer_ = new QTimer(this);
    book_timer_->setSingleShot(true);
    connect(book_timer_, &QTimer::timeout, this, [this]() {
        // The pause after a book move between engines: the game goes on
        // only while it runs.
        if (g_.engine.play_game_mode && g_.engine.game_running && !g_.engine.game_over) play_move();
    });
    walk_timer_ = new QTimer(this);
    walk_timer_->setSingleShot(true);
    connect(walk_timer_, &QTimer::timeout, this, [this]() { bookWalkStep(); });
    analysis_board = g_.level();
}

EnginePlay::~EnginePlay() = default;

double EnginePlay::random01() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_engine);
}

// --- sending ------------------------------------------------------------------------

void EnginePlay::send(int e, const std::string& line) {
    proc_[static_cast<std::size_t>(e)]->Send(QByteArray::fromStdString(line + "\n"));
    emit lineSent(e, QString::fromStdString(line));
}

void EnginePlay::takeSnapshot() {
    analysis_board = g_.level();
    analysis_side = g_.level().white_to_move;
}

std::string EnginePlay::positionLine() const {
    return g_.current_fen.empty() ? "position startpos" : "position fen " + g_.current_fen;
}

std::string EnginePlay::moveTimeLine() const {
    return "go movetime " +
           std::to_string(static_cast<std::int64_t>(std::max(options.movetime_seconds, 1)) * 1000);
}

void EnginePlay::searchPosition(int e, const std::string& go_line) {
    takeSnapshot();
    chess::make_fen(g_);
    g_.position_changed = false;
    sendSearch(e, {positionLine(), go_line});
}

// Sends the lines of a search now when the engine is free; a busy engine is
// asked to stop and gets them after its bestmove, a starting one after its
// readyok.
void EnginePlay::sendSearch(int e, std::vector<std::string> lines) {
    SearchState& s = search[static_cast<std::size_t>(e)];
    if (s.awaiting_ready) {
        s.held = std::move(lines);
        return;
    }
    if (s.searching) {
        s.held = std::move(lines);
        s.drop_bestmove = true;
        if (!s.stop_sent) {
            send(e, "stop");
            s.stop_sent = true;
            stop_timer_[static_cast<std::size_t>(e)]->start(stop_timeout_ms);
        }
        return;
    }
    // A new search: what the engine said about the search before is not
    // this search's score or mate.
    EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    a.search_score.reset();
    a.mate_text.clear();
    for (const std::string& line : lines) send(e, line);
    s.searching = true;
    s.stop_sent = false;
    s.drop_bestmove = false;
    s.held.clear();
}

void EnginePlay::restartAfterSilence(int e) {
    SearchState& s = search[static_cast<std::size_t>(e)];
    if (!s.searching || !s.stop_sent) return;
    platform::EngineProcess& p = *proc_[static_cast<std::size_t>(e)];
    std::vector<std::string> held = std::move(s.held);
    const bool drop = s.drop_bestmove;
    p.Stop();
    s = SearchState{};
    g_.services().set_status_panel(panel_engine_state, "restarted");
    if (p.Start() != platform::EngineProcess::kStarted) {
        started[static_cast<std::size_t>(e)] = false;
        w_.set_engine_button(started[0] || started[1]);
        g_.services().set_status_panel(panel_engine_state, "Error: " + std::to_string(p.ErrorCode()) + "!");
        return;
    }
    s.awaiting_ready = true;
    // A search stopped by "Move now" gets a fresh search for its move.
    s.held = drop ? std::move(held) : std::vector<std::string>{};
    send(e, "uci");
    send(e, "isready");
}

// --- starting and stopping -------------------------------------------------------------

std::filesystem::path EnginePlay::engine_folder(const std::string& path,
                                                const std::filesystem::path& private_folder) {
    const std::filesystem::path program(path);
    const std::filesystem::path folder = program.parent_path();
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(folder.string())));
    if (folder.empty() || (info.isDir() && info.isWritable()) || private_folder.empty())
        return folder;
    // An installed engine runs in a folder of its own in the private folder.
    const std::filesystem::path own = private_folder / "engines" / program.filename();
    QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(own.string())));
    return own;
}

void EnginePlay::start_engine() {
    startEngineIndex(engine_turn == 1 ? 0 : 1);
}

void EnginePlay::startEngineIndex(int e) {
    chess::WindowServices& ws = g_.services();
    // 1. The analysis snapshot.
    takeSnapshot();
    // 2. The engine.
    const std::string& path = engine_path[static_cast<std::size_t>(e)];
    if (path.empty()) {
        ws.message_box(e == 0 ? "no chess engine loaded" : "no second chess engine loaded");
        return;
    }
    // 3.-4. The status text and the engine's folder.
    ws.set_status_panel(panel_engine, base_name(path) + " ");
    platform::EngineProcess& p = *proc_[static_cast<std::size_t>(e)];
    const std::filesystem::path folder = engine_folder(path, options.private_folder);
    p.setWorkingDirectory(QFile::decodeName(QByteArray::fromStdString(folder.string())));
    // 5. Start.
    p.setProgramPath(QFile::decodeName(QByteArray::fromStdString(path)));
    const int status = p.Start();
    SearchState& s = search[static_cast<std::size_t>(e)];
    // 6. By status.
    if (status == platform::EngineProcess::kStarted) {
        started[static_cast<std::size_t>(e)] = true;
        s = SearchState{};
        s.awaiting_ready = true;
        w_.set_engine_button(true);
        ws.set_status_panel(panel_engine_state, path + " is running ...");
        playedGameSetup(e);
    } else if (status == platform::EngineProcess::kAlreadyRunning) {
        ws.set_status_panel(panel_engine_state, "Running !");
    } else {
        ws.set_status_panel(panel_engine_state, "Error: " + std::to_string(p.ErrorCode()) + "!");
    }
    // 7. The connection; the engine answers "readyok" once it is ready.
    w_.output_clear();
    if (status == platform::EngineProcess::kAlreadyRunning && s.searching) return;
    send(e, "uci");
    send(e, "isready");
    if (status == platform::EngineProcess::kAlreadyRunning) s.awaiting_ready = true;
    w_.engine_state_changed();
}

void EnginePlay::playedGameSetup(int e) {
    chess::EngineGameState& eg = g_.engine;
    chess::GameHeader& h = g_.header;
    if (!eg.play_game_mode) return;
    const std::string name1 = engine_name(engine_path[0]);
    const std::string name2 = engine_name(engine_path[1]);
    if (e == 0 && !eg.engine_vs_engine) {
        g_.services().set_move_text_visible(true);
        w_.set_clocks_visible(true);
        // The engine takes the side to move: its name and its colour, so
        // that the colour table addresses it when that side moves.
        nameHumanGame(g_.level().white_to_move);
    } else if (e == 1) {
        eg.game_running = true;
        w_.set_clocks_visible(true);
        g_.services().set_move_text_visible(true);
        h.hdr_source = "engine vs. engine " + time_control.time_control_text;
        h.hdr_white_elo.clear();
        h.hdr_black_elo.clear();
        h.hdr_round.clear();
        h.hdr_white = eg.reverse_sides ? name1 : name2;
        h.hdr_black = eg.reverse_sides ? name2 : name1;
        if (options.square_size > 20) {
            w_.set_engine_picture(0, engine_picture(engine_path[eg.reverse_sides ? 0 : 1]));
            w_.set_engine_picture(1, engine_picture(engine_path[eg.reverse_sides ? 1 : 0]));
        }
    } else {
        return;
    }
    h.hdr_year = std::to_string(QDate::currentDate().year());
    g_.services().show_player_labels(h);
}

void EnginePlay::onEnded(int e) {
    // An engine that wrote more than could wait was killed: say so.
    if (proc_[static_cast<std::size_t>(e)]->outputOverflowed())
        g_.services().message_box(base_name(engine_path[static_cast<std::size_t>(e)]) + ": " +
                                  std::string(engine_flood_message));
    // Either engine's end clears its flag and the button; a later use
    // starts it again.
    started[static_cast<std::size_t>(e)] = false;
    search[static_cast<std::size_t>(e)] = SearchState{};
    stop_timer_[static_cast<std::size_t>(e)]->stop();
    w_.set_engine_button(started[0] || started[1]);
    g_.services().set_status_panel(panel_engine_state, "Stopped !");
    w_.engine_state_changed();
}

void EnginePlay::mnuStop_Click() {
    chess::WindowServices& ws = g_.services();
    // 1.
    w_.set_progress(false, 0, 0);
    help_context = 100;
    w_.set_help_context(help_context);
    // 2. Both processes end (each waits for its program).
    for (int e = 0; e < 2; ++e) {
        proc_[static_cast<std::size_t>(e)]->Stop();
        search[static_cast<std::size_t>(e)] = SearchState{};
        stop_timer_[static_cast<std::size_t>(e)]->stop();
    }
    book_timer_->stop();
    walk_timer_->stop();
    walk_step_ = nullptr;
    // 3.-4.
    started = {false, false};
    mate_in = 0;
    w_.set_engine_button(false);
    // 5. A game that ran stays stopped: no engine answers a move on the
    // board until the game is taken up again.
    if (g_.engine.play_game_mode) {
        if (g_.engine.game_running) g_.engine.game_stopped = true;
        g_.engine.game_running = false;
        g_.engine.game_over = false;
    }
    // An evaluation run ends with the engines.
    evaluate_mode = false;
    for (EngineAnalysisState& a : analysis) a.final_ply_queued = false;
    if (running_long_operation_) {
        running_long_operation_ = false;
        w_.engine_long_operation(false);
    }
    // 6.
    w_.set_engine_picture(0, {});
    w_.set_engine_picture(1, {});
    // 7.-8.
    ws.focus_move_text();
    ws.draw_board(g_);
    w_.engine_state_changed();
}

void EnginePlay::shutdown() {
    for (int e = 0; e < 2; ++e) proc_[static_cast<std::size_t>(e)]->Stop();
    started = {false, false};
    search = {};
}

// --- commands -----------------------------------------------------------------------------

void EnginePlay::applyAnalysisWindow() {
    w_.show_analysis_window(w_.analysis_window_checked());
}

void EnginePlay::mnuSetSlics_Click() {
    ics.ics_follow = !ics.ics_follow;
    if (ics.ics_follow) {
        // "Set FEN position" keeps the board while following is on: a new
        // game from it, with the engines stopped and the clocks cleared.
        w_.set_fen_position_from_board();
        ics.ics_last_game = 0;
        ics.ics_last_ply = 0;
    }
    w_.engine_state_changed();
}

void EnginePlay::mnuShowAnalysis_Click() {
    w_.show_analysis_window(!w_.analysis_window_checked());
}

void EnginePlay::mnuStart_Click() {
    applyAnalysisWindow();
    chess::EngineGameState& eg = g_.engine;
    // Start takes up a stopped game again (an ended one stays ended).
    eg.game_stopped = false;
    if (eg.play_game_mode && eg.game_running) {
        play_move();
        help_context = 570;
    } else if (eg.play_game_mode && playedGameEnded()) {
        // A finished game keeps its players and its result: no engine
        // starts for it. New game or Play position begins the next one.
        g_.services().set_status_panel(panel_message, std::string(game_over_message));
        help_context = 570;
    } else if (eg.play_game_mode && eg.engine_vs_engine) {
        // Between two engines Start begins the game as New game does: the
        // engine of the side to move is started and moves at once.
        eg.game_running = true;
        play_move();
        help_context = 570;
    } else if (eg.play_game_mode) {
        // Against the human engine 1 is the engine; it takes the side to
        // move once it is ready (its readyok begins the game).
        startEngineIndex(0);
        help_context = 520;
    } else {
        if (main_line_mode) {
            for (EngineAnalysisState& a : analysis) a.final_ply_queued = false;
            if (!running_long_operation_) {
                running_long_operation_ = true;
                w_.engine_long_operation(true);
            }
        }
        start_engine();
        help_context = 520;
    }
    w_.set_help_context(help_context);
    g_.services().draw_board(g_);
}

void EnginePlay::SSEngine_Click() {
    if (started[0] || started[1]) {
        mnuStop_Click();
    } else {
        mnuStart_Click();
    }
}

void EnginePlay::load_engine(const std::string& path) {
    engine_path[0] = path;
    g_.services().set_status_panel(panel_engine, base_name(path) + " ");
}

void EnginePlay::load_second_engine(const std::string& path) {
    engine_path[1] = path;
}

void EnginePlay::setModes(bool free, bool auto_insert, bool main_line, bool play) {
    free_mode = free;
    auto_insert_mode = auto_insert;
    main_line_mode = main_line;
    g_.engine.play_game_mode = play;
    w_.engine_state_changed();
}

void EnginePlay::mnuFree_Click() {
    setModes(true, false, false, false);
    engine_turn = 1;
}

void EnginePlay::mnuAutoinsert_Click() {
    const bool on = !auto_insert_mode;
    engine_turn = 1;
    setModes(!on, on, false, false);
}

void EnginePlay::mnuMainLIne_Click() {
    const bool on = !main_line_mode;
    engine_turn = 1;
    g_.options.training_mode = false;
    setModes(!on, false, on, false);
}

void EnginePlay::mnuPlaygame_Click() {
    const bool on = !g_.engine.play_game_mode;
    g_.options.training_mode = false;
    if (!on) engine_turn = 1;
    setModes(on ? free_mode : true, false, false, on);
}

void EnginePlay::mnuReverse_Click() {
    mnu_reverse_checked = !mnu_reverse_checked;
    g_.engine.reverse_sides = mnu_reverse_checked;
    w_.engine_state_changed();
}

void EnginePlay::mnuEngineAgainst_Click(const std::optional<std::string>& second_engine) {
    if (g_.engine.engine_vs_engine) {
        g_.engine.engine_vs_engine = false;
    } else if (second_engine) {
        engine_path[1] = *second_engine;
        g_.engine.engine_vs_engine = true;
    }
    w_.engine_state_changed();
}

// --- played games ---------------------------------------------------------------------------

int EnginePlay::colourTurn() const {
    const bool white = g_.level().white_to_move;
    const bool reverse = g_.engine.reverse_sides;
    return white ? (reverse ? 1 : 2) : (reverse ? 2 : 1);
}

int EnginePlay::movingEngine() const {
    return engine_turn == 2 && g_.engine.engine_vs_engine ? 1 : 0;
}

bool EnginePlay::addressed(int e) const {
    // Against the human engine 1 makes every engine move, also one for the
    // human's side ("Move now" on the human's turn), so its output counts
    // whichever colour is to move.
    const chess::EngineGameState& eg = g_.engine;
    if (e == 0) return engine_turn != 2 || (eg.play_game_mode && !eg.engine_vs_engine);
    return engine_turn != 1;
}

void EnginePlay::play_move() {
    chess::WindowServices& ws = g_.services();
    chess::EngineGameState& eg = g_.engine;
    // An ended game takes no more moves.
    if (eg.game_over) return;
    // 1.-2. The engine of the side to move, started when needed.
    engine_turn = colourTurn();
    const int e = movingEngine();
    if (!started[static_cast<std::size_t>(e)]) {
        startEngineIndex(e);
        if (!started[static_cast<std::size_t>(e)]) return;
        // The start has given the engine the side to move.
        engine_turn = colourTurn();
    }
    // 3.-4. The book.
    bool book_hit = false;
    if (options.use_book) {
        if (!w_.book_exists()) {
            ws.message_box("Book not found");
        } else if (const std::optional<BookProbe> probe = w_.probe_book()) {
            ws.set_status_panel(panel_book, probe->eco_text);
            const std::optional<int> slot =
                choose_book_slot(probe->count, random01(), random01(), options.book_single_odds);
            if (slot) {
                const int k = probe->moves[static_cast<std::size_t>(*slot - 1)];
                chess::MoveList& list = g_.move_list;
                (void)chess::generate_moves(g_.level(), k, g_.level().white_to_move, list);
                std::string move(list[k]);
                // The move panel shows the book move as it shows any move entered.
                g_.pending_move = move;
                if (!move.empty() && !chess::enter_move(g_, move, k)) {
                    book_hit = true;
                    creditEngineMove();
                    w_.set_timer_enabled(true);
                    w_.write_temp_game();
                }
            }
        }
    }
    // 5. A book move was played.
    if (book_hit) {
        ws.set_status_panel(panel_message, "Book ");
        // The move is made and no engine thinks over it.
        ws.set_status_panel(panel_engine_state, "played");
        if (eg.engine_vs_engine && !eg.game_over && eg.game_running) {
            w_.set_timer_enabled(false);
            engine_turn = 3 - engine_turn;
            book_timer_->start(1000);
        }
        return;
    }
    if (eg.game_over) return;
    // 6. The engine searches with both clocks.
    ws.set_status_panel(panel_message, "");
    auto left = [&](int side) {
        std::int64_t ms = eg.time_allowance[static_cast<std::size_t>(side)] * 1000 -
                          eg.clock_used_ms[static_cast<std::size_t>(side)];
        if (ms < 0) ms = 1000;
        return std::min<std::int64_t>(ms, 2147483647);
    };
    searchPosition(e, "go wtime " + std::to_string(left(white_side)) + " btime " +
                          std::to_string(left(black_side)));
    w_.set_timer_enabled(true);
    ws.set_status_panel(panel_engine, base_name(engine_path[static_cast<std::size_t>(e)]) + " ");
}

// The side that has just moved gets its increment back (a book move's
// crediting; the engine's bestmove adds 300 ms).
void EnginePlay::creditEngineMove() {
    chess::EngineGameState& eg = g_.engine;
    if (time_control.clock_mode == blitz_mode || time_control.clock_mode == long_game_mode) {
        const int moved = g_.level().white_to_move ? black_side : white_side;
        eg.clock_used_ms[static_cast<std::size_t>(moved)] -=
            time_control.blitz_increment[static_cast<std::size_t>(moved)] * 1000;
    } else if (time_control.clock_mode == move_time_mode) {
        eg.clock_used_ms = {0, 0};
    }
}

void EnginePlay::nameHumanGame(bool engine_white) {
    chess::GameHeader& h = g_.header;
    h.hdr_source = "human vs. engine " + time_control.time_control_text;
    h.hdr_white_elo.clear();
    h.hdr_black_elo.clear();
    h.hdr_round.clear();
    // Engine 1 has White exactly when the sides are reversed.
    g_.engine.reverse_sides = engine_white;
    const std::string engine = engine_name(engine_path[0]);
    h.hdr_white = engine_white ? engine : options.human_player_name;
    h.hdr_black = engine_white ? options.human_player_name : engine;
    if (options.square_size > 20) w_.set_engine_picture(engine_white ? 0 : 1, engine_picture(engine_path[0]));
}

void EnginePlay::human_moved() {
    chess::EngineGameState& eg = g_.engine;
    // A move after the game's end, or after Stop, is an edit of the game,
    // not a played move.
    if (!eg.play_game_mode || eg.game_over || eg.game_stopped) return;
    w_.set_timer_enabled(false);
    w_.set_clocks_visible(true);
    if (!eg.game_running && !eg.game_over) {
        eg.game_running = true;
        chess::GameHeader& h = g_.header;
        // The human has just moved: the side now to move is the engine's.
        // Both sides are named, since an engine started before this move
        // may have been given the side the human has played.
        const bool human_white = !g_.level().white_to_move;
        nameHumanGame(!human_white);
        h.hdr_year = std::to_string(QDate::currentDate().year());
        if (options.square_size > 20) w_.set_engine_picture(human_white ? 0 : 1, {});
        g_.services().show_player_labels(h);
    }
    creditEngineMove();
    play_move();
}

bool EnginePlay::engine_to_move() const {
    const chess::EngineGameState& eg = g_.engine;
    return eg.play_game_mode && eg.game_running && !eg.game_over && (eg.engine_vs_engine || colourTurn() == 1);
}

void EnginePlay::clearAnalysisDisplay() {
    for (int label = 6; label <= 11; ++label) w_.set_engine_label(label, "");
    w_.output_clear();
    for (EngineAnalysisState& a : analysis) a.last_pv_line.clear();
}

bool EnginePlay::analysing() const {
    return (started[0] || started[1]) && !g_.engine.play_game_mode && !evaluate_mode && !main_line_mode;
}

void EnginePlay::another_game_shown() {
    // The last analysis belongs to the game before.
    clearAnalysisDisplay();
    if (g_.engine.game_running) return;
    // Free analysis restarts on the board shown at its next output or tick
    // (showing the game has set position_changed), and the window shows it.
    // Automatic insertion would enter the engine's moves into the game just
    // opened, and training mode hides what the engine would show: they stop.
    if (analysing() && (auto_insert_mode || w_.training_checked())) mnuStop_Click();
    w_.show_analysis_window(analysing());
    // A finished (or never started) played game's clocks and pictures go
    // with it; the next played game shows them again.
    w_.set_clocks_visible(false);
    w_.set_engine_picture(0, {});
    w_.set_engine_picture(1, {});
}

bool EnginePlay::playedGameEnded() const {
    return g_.engine.game_over || !g_.header.hdr_result.empty();
}

void EnginePlay::stopGame(std::string_view message) {
    g_.services().message_box(message);
    mnuStop_Click();
}

void EnginePlay::newGameCommon(bool play_position) {
    chess::WindowServices& ws = g_.services();
    chess::EngineGameState& eg = g_.engine;
    // 1.
    engine_turn = 1;
    if (!play_position) {
        g_.position_changed = true;
        g_.engine.book_miss_count = 0;
    }
    // 2.-3. The game arrays, the board and the first line of the move text
    // (the reset that position set-up shares). Play position starts from
    // the position shown; a game that no longer starts from the initial
    // position is a set-up game, so the scratch game records where it began.
    const chess::Position restored = g_.level();
    const bool initial_position = g_.current_ply == chess::first_ply && !g_.setup_flag;
    w_.forget_loaded_comment_page();
    w_.new_game_displays();
    gamefiles::new_game_reset(g_, mnu_reverse_checked);
    if (play_position) {
        // The header stays, but not the result and the ECO code of the game
        // it came from: the new game has none yet.
        g_.header.hdr_result.clear();
        g_.header.hdr_eco.clear();
        g_.header.hdr_eco_sub.clear();
        g_.board[0] = restored;
        g_.board[0].level_ply = 0;
        if (initial_position) {
            (void)chess::save_position(g_, chess::first_ply);
        } else {
            gamefiles::set_fen_position(g_, {}, false);
        }
    } else {
        chess::setup_start_position(g_);
        g_.setup_flag = false;
        (void)chess::save_position(g_, chess::first_ply);
        // 4. The header.
        gamefiles::clear_game_header(g_.header);
    }
    // 5. The move panel shows what it shows at the start of the new game.
    ws.draw_board(g_);
    ws.set_status_panel(chess::move_panel, chess::start_move_status(g_));
    // The analysis of the game before no longer applies.
    clearAnalysisDisplay();
    // 7. The clocks show the new game's whole times, not the last game's.
    const std::array<ClockButton, 2> clocks = starting_clocks(time_control);
    for (int side : {white_side, black_side}) {
        const auto s = static_cast<std::size_t>(side);
        if (const std::optional<std::int64_t> base = clock_base(time_control, side, 0))
            eg.time_allowance[s] = *base;
        w_.set_clock(side, clocks[s]);
    }
    // 8.
    if (!play_position) {
        eg.eval_score = 0.0F;
        ws.set_status_panel(panel_message, "");
    }
    // 10.
    if (started[0] || started[1]) mnuStop_Click();
    // 11. The player labels name the new game's players (none yet after
    // New game; the engines' names once they begin).
    if (!eg.play_game_mode) {
        w_.set_clocks_visible(false);
        chess::GameHeader empty;
        ws.show_player_labels(empty);
    } else {
        ws.show_player_labels(g_.header);
        if (eg.engine_vs_engine) {
            eg.game_running = true;
            play_move();
        }
    }
    w_.write_temp_game();
    w_.engine_state_changed();
}

void EnginePlay::mnuNewgame_Click() {
    newGameCommon(false);
}

void EnginePlay::mnuPlayPosition_Click() {
    newGameCommon(true);
}

void EnginePlay::mnuMoveNow_Click() {
    // On the engine's turn its search ends now with the best move so far;
    // on the human's turn engine 1 moves for the human (and then answers).
    engine_turn = colourTurn();
    g_.engine.game_stopped = false;
    if (g_.engine.game_running) {
        const int e = movingEngine();
        SearchState& s = search[static_cast<std::size_t>(e)];
        if (s.searching && !s.stop_sent) {
            send(e, "stop");
            s.stop_sent = true;
            stop_timer_[static_cast<std::size_t>(e)]->start(stop_timeout_ms);
        } else if (!s.searching && !s.awaiting_ready) {
            play_move();
        }
        return;
    }
    play_move();
}

void EnginePlay::mnuResign_Click() {
    chess::EngineGameState& eg = g_.engine;
    if (!eg.play_game_mode) return;
    // A game that has ended keeps its one result.
    if (playedGameEnded()) return;
    chess::WindowServices& ws = g_.services();
    g_.header.hdr_result = eg.reverse_sides ? "1-0" : "0-1";
    const std::string text = ws.move_text_plain();
    if (text.empty() || text.back() != '\n') {
        ws.rtf_append("\r\n" + g_.header.hdr_result, true, comment_red);
    } else {
        ws.rtf_append(g_.header.hdr_result, true, comment_red);
    }
    ws.rtf_append("\r\n", false, chess::black_colour);
    mnuStop_Click();
    // The game has its result: it ends as a mate or a draw ends it.
    eg.game_running = false;
    eg.game_over = true;
}

// --- the clocks ----------------------------------------------------------------------------

void EnginePlay::Timer1_Timer(std::int64_t now_ms) {
    // A tick inside another handler or a message box waits for the next.
    TickInputs in;
    in.now_ms = now_ms;
    in.skip = platform::DeliveryHold::active();
    if (in.skip) return;
    // Nothing else runs inside the tick.
    platform::DeliveryHold hold;
    if (ics.ics_follow) {
        bool rebuilt = false;
        (void)follow_log_step(g_, ics, rebuilt);
        w_.engine_state_changed();
    }
    // A board that changed restarts a free analysis even when the engine
    // says nothing meanwhile.
    const int addressed = engine_turn == 1 ? 0 : 1;
    if (started[static_cast<std::size_t>(addressed)] &&
        search[static_cast<std::size_t>(addressed)].searching)
        (void)positionChangeRestart(addressed);
    chess::EngineGameState& eg = g_.engine;
    in.game_running = eg.game_running;
    in.white_to_move = g_.level().white_to_move;
    in.level_ply = g_.level().level_ply;
    const TickResult r = clock_tick(time_control, clock, eg, in);
    if (!r.credited) return;
    for (int side : {white_side, black_side}) w_.set_clock(side, r.buttons[static_cast<std::size_t>(side)]);
    if (!r.flag_fell || !eg.play_game_mode || !eg.game_running) return;
    // Flag fall.
    chess::WindowServices& ws = g_.services();
    const int side = *r.flag_fell;
    g_.header.hdr_result = side == white_side ? "0-1" : "1-0";
    w_.set_clock(side, ClockButton{std::nullopt, ClockColour::red});
    const std::string text = ws.move_text_plain();
    if (text.empty() || text.back() != '\n') {
        ws.rtf_append("\r\n" + g_.header.hdr_result, true, comment_red);
    } else {
        ws.rtf_append(g_.header.hdr_result, true, comment_red);
    }
    ws.rtf_append("\r\n", false, chess::black_colour);
    mnuStop_Click();
    // The game has its result: it ends as a mate or a draw ends it.
    eg.game_running = false;
    eg.game_over = true;
}

// --- output ----------------------------------------------------------------------------------

void EnginePlay::onLine(int e, const QByteArray& raw) {
    const auto ue = static_cast<std::size_t>(e);
    // The delivered line is cut at its line end (a CR, or an LF alone).
    const std::vector<std::string> lines = assemble_lines(raw.toStdString());
    for (const std::string& line : lines) {
        const LineKind kind = classify_line(line);
        SearchState& s = search[ue];
        bool released_search = false;
        // The protocol state first, whatever the mode.
        if (kind == LineKind::bestmove) {
            if (!s.searching) continue;  // a search that is not ours
            s.searching = false;
            s.stop_sent = false;
            stop_timer_[ue]->stop();
            if (s.drop_bestmove) {
                s.drop_bestmove = false;
                std::vector<std::string> held = std::move(s.held);
                s.held.clear();
                if (!held.empty()) sendSearch(e, std::move(held));
                continue;
            }
        } else if (kind == LineKind::info) {
            if (s.drop_bestmove) continue;
        } else if (kind == LineKind::readyok) {
            if (!s.awaiting_ready) {
                if (s.searching || !s.held.empty()) continue;
            }
            s.awaiting_ready = false;
            if (!s.held.empty()) {
                // The search asked for while the engine started goes out
                // now; the reaction below then starts no second one.
                std::vector<std::string> held = std::move(s.held);
                s.held.clear();
                sendSearch(e, std::move(held));
                released_search = true;
            } else if (s.searching) {
                continue;
            }
        } else {
            continue;
        }
        // 1. Output of an engine not started or not addressed is ignored.
        if (!started[ue] || !addressed(e)) continue;
        EngineAnalysisState& a = analysis[ue];
        chess::WindowServices& ws = g_.services();
        // 2.-4. The state panel blinks while the engine searches; the
        // readyok of an engine that has nothing to search (one that started
        // after a book move, or in a game waiting for the human) leaves it.
        if (g_.engine.play_game_mode) a.book_text.clear();
        ws.set_status_panel(panel_engine, base_name(engine_path[ue]) + " ");
        if (kind != LineKind::readyok || s.searching) {
            a.thinking_blink = !a.thinking_blink;
            ws.set_status_panel(panel_engine_state, a.thinking_blink ? "is thinking" : "--------");
        }
        // 5. The board changed: the analysis starts again on it.
        if (positionChangeRestart(e)) continue;
        // 6.-7. By kind.
        if (kind == LineKind::info) {
            handleInfo(e, line);
        } else if (kind == LineKind::bestmove) {
            handleBestmove(e, line);
        } else {
            readyokReaction(e, released_search);
        }
    }
}

bool EnginePlay::positionChangeRestart(int e) {
    const chess::EngineGameState& eg = g_.engine;
    if (!g_.position_changed || eg.play_game_mode || evaluate_mode || main_line_mode) return false;
    EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    a.book_text = "--- ";
    if (options.use_book && g_.engine.book_miss_count < 10) {
        std::optional<BookProbe> probe;
        if (!w_.book_exists()) {
            g_.services().message_box("Book not found");
        } else {
            probe = w_.probe_book();
        }
        if (!probe) {
            ++g_.engine.book_miss_count;
        } else {
            g_.engine.book_miss_count = 0;
            a.book_eco_text = probe->eco_text;
            g_.services().set_status_panel(panel_book, probe->eco_text);
            a.book_text = "Book: " + bookMovesText(*probe) + "\r\n";
            w_.output_append(a.book_text);
        }
    }
    searchPosition(e, "go infinite");
    return true;
}

std::string EnginePlay::bookMovesText(const BookProbe& probe) {
    std::string text;
    for (int i = 0; i < probe.count; ++i) {
        const int k = probe.moves[static_cast<std::size_t>(i)];
        chess::MoveList list;
        (void)chess::generate_moves(g_.level(), k, g_.level().white_to_move, list);
        const std::string move(list[k]);
        if (move.empty()) continue;
        g_.pending_move = move;
        text += chess::to_figurine(chess::to_short_notation(move), g_.options.use_figurines) + "; ";
    }
    return text;
}

void EnginePlay::handleInfo(int e, const std::string& line) {
    EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    const InfoLine info = parse_info(line);
    // The score, turned to White's view at once. A mate is shown as the
    // moves to mate, not as the stand-in score that ranks it.
    a.mate_text.clear();
    if (info.score) {
        const double s = *info.score;
        g_.engine.eval_score = static_cast<float>(analysis_side ? s : -s);
        a.search_score = g_.engine.eval_score;
        w_.set_engine_label(6, info.mate ? "score mate:" + std::to_string(*info.mate)
                                         : "score cp:" + fixed2(s));
        if (info.mate) {
            a.mate_text = "mate in " + std::to_string(*info.mate) + "\r\n";
            if (*info.mate != mate_in) {
                mate_in = *info.mate;
                w_.output_append(a.mate_text);
            }
        }
    }
    if (!info.depth.empty()) a.depth_text = info.depth;
    if (!info.seldepth.empty()) a.seldepth_text = info.seldepth;
    w_.set_engine_label(7, "depth:" + a.depth_text + "/" + a.seldepth_text);
    if (!info.nodes.empty()) {
        a.nodes_text = info.nodes;
        w_.set_engine_label(10, grouped(std::llround(static_cast<double>(leading_integer(a.nodes_text)) / 1024.0)) + "K");
    }
    if (info.time_ms) {
        engine_time = static_cast<double>(*info.time_ms) / 1000.0;
        w_.set_engine_label(9, clock_caption(static_cast<std::int64_t>(engine_time)) + "s");
    }
    if (!info.currmove.empty()) w_.set_engine_label(11, info.currmove + " ");
    // The principal variation.
    if (info.pv.empty()) return;
    if (ics.ics_follow && leading_integer(a.depth_text) <= 8 && leading_integer(a.nodes_text) <= 100000)
        return;
    const std::string san =
        pv_to_san(analysis_board, analysis_side, info.pv, engine_pv, g_.options.use_figurines);
    if (evaluate_mode && eval_index >= 1 && eval_index <= static_cast<int>(eval_texts.size()))
        eval_texts[static_cast<std::size_t>(eval_index - 1)] = san;
    const std::string score_text =
        a.mate_text.empty() ? ": " + fixed2(g_.engine.eval_score) : std::string("#");
    const std::string out_line = a.book_text + san + score_text + "\r\n";
    if (out_line != a.last_pv_line && !san.empty()) {
        w_.output_append(out_line);
        a.last_pv_line = out_line;
        w_.set_engine_label(8, info.pv.substr(0, info.pv.find(' ')) + " ");
    }
    if (auto_insert_mode && !san.empty()) autoInsert(e);
}

int EnginePlay::findInMoveList(const std::string& move) {
    if (move.empty()) return 0;
    const chess::Position& pos = g_.level();
    chess::MoveList list;
    (void)chess::generate_moves(pos, 128, pos.white_to_move, list);
    for (int k = 1; k <= list.count() && k <= 128; ++k) {
        if (list[k] != move) continue;
        // The list also holds moves that leave the mover's king attacked:
        // an engine that names one has lost the position.
        return chess::is_legal_move(pos, list[k], pos.white_to_move) ? k : 0;
    }
    return 0;
}

void EnginePlay::handleBestmove(int e, const std::string& line) {
    const std::string move = parse_bestmove(line);
    w_.output_append("bestmove " + move + "\r\n");
    // No legal move in the analysed position: Korvane scores it itself.
    chess::Position replying = analysis_board;
    replying.white_to_move = !analysis_side;
    const bool no_move = chess::no_legal_reply(replying);
    if (no_move) {
        const bool mated = chess::gives_check(analysis_board, !analysis_side);
        const double side_score = mated ? -1000.0 : 0.0;
        g_.engine.eval_score = static_cast<float>(analysis_side ? side_score : -side_score);
        g_.pending_move.clear();
        bestmoveReaction(e, 0, false, true);
        return;
    }
    const std::string san =
        pv_to_san(analysis_board, analysis_side, move, engine_pv, g_.options.use_figurines);
    int k = 0;
    if (!san.empty()) k = findInMoveList(engine_pv[1]);
    const bool found = k > 0;
    g_.pending_move = found ? engine_pv[1] : std::string();
    // An evaluation or annotation step builds on the engine's move: a move
    // the engine names that is not legal there ends the run as it ends a
    // played game ("(none)" and the like name no move).
    if (!san.empty() && !found && !g_.engine.play_game_mode && (evaluate_mode || main_line_mode)) {
        stopGame(bad_engine_move_message);
        return;
    }
    bestmoveReaction(e, k, found, false);
}

void EnginePlay::bestmoveReaction(int e, int k, bool found, bool no_move) {
    if (g_.engine.play_game_mode) {
        playedMove(e, k, found, no_move);
    } else if (evaluate_mode) {
        evaluationStep(e, "");
    } else if (main_line_mode) {
        mainLineStep(e, "", no_move);
    }
}

void EnginePlay::playedMove(int e, int k, bool found, bool no_move) {
    chess::EngineGameState& eg = g_.engine;
    chess::WindowServices& ws = g_.services();
    const EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    // 1.-2.
    w_.set_timer_enabled(false);
    if (!found || no_move) {
        stopGame(bad_engine_move_message);
        return;
    }
    // 3. The move enters the game. Its score is the one this engine gave
    // in this search (also for the resignation test of the entry); a move
    // without one (a bare "bestmove" from the engine's own book) has none,
    // not the other engine's last score.
    eg.eval_score = static_cast<float>(a.search_score.value_or(0.0));
    std::string move = g_.pending_move;
    if (auto error = chess::enter_move(g_, move, k)) {
        stopGame(error->message);
        return;
    }
    if (options.insert_evaluations && (a.search_score || !a.mate_text.empty())) {
        const std::string comment = a.mate_text.empty()
                                        ? "<" + fixed2(*a.search_score) + ">"
                                        : a.mate_text.substr(0, a.mate_text.size() - 2);
        w_.set_move_comment(comment, comment_blue);
    }
    // 4. The clocks: the increment and 300 ms for the engine's move.
    if (time_control.clock_mode == blitz_mode || time_control.clock_mode == long_game_mode) {
        const int moved = g_.level().white_to_move ? black_side : white_side;
        eg.clock_used_ms[static_cast<std::size_t>(moved)] -=
            time_control.blitz_increment[static_cast<std::size_t>(moved)] * 1000 + 300;
    } else {
        eg.clock_used_ms = {0, 0};
    }
    // 5.
    w_.set_timer_enabled(true);
    ws.set_status_panel(panel_engine_state, "played");
    ws.set_move_text_visible(true);
    w_.write_temp_game();
    // 6.-7. The other engine moves next; against the human, after a move
    // engine 1 made for the human's side ("Move now" on the human's turn),
    // it answers on its own side as after the human's move.
    if ((eg.engine_vs_engine || colourTurn() == 1) && !eg.game_over && eg.game_running) play_move();
}

// --- the evaluation of all moves ----------------------------------------------------------------

void EnginePlay::restorePly(int ply) {
    g_.current_ply = ply;
    (void)chess::restore_position(g_, ply);
    // The start snapshot records the other side to move.
    if (ply == chess::first_ply) g_.level().white_to_move = !g_.level().white_to_move;
}

void EnginePlay::mnuEvaluate_Click() {
    chess::WindowServices& ws = g_.services();
    // The candidates: every legal move of the position on the board.
    std::vector<std::string> moves;
    std::vector<int> indices;
    {
        chess::MoveList list;
        const chess::Position& pos = g_.level();
        (void)chess::generate_moves(pos, 128, pos.white_to_move, list);
        for (int i = 1; i <= list.count(); ++i) {
            if (i > 127) break;
            if (chess::is_legal_move(pos, list[i], pos.white_to_move)) {
                moves.emplace_back(list[i]);
                indices.push_back(i);
            }
        }
    }
    if (moves.empty()) {
        ws.set_status_panel(panel_message, "no legal move");
        return;
    }
    // 1.
    engine_turn = 1;
    evaluate_mode = true;
    w_.clear_stop_request();
    eval_start_ply = g_.current_ply;
    eval_moves = std::move(moves);
    eval_move_index = std::move(indices);
    eval_count = static_cast<int>(eval_moves.size());
    eval_scores.assign(eval_moves.size(), 0.0);
    eval_texts.assign(eval_moves.size(), std::string());
    ws.set_status_panel(panel_message, "");
    // 4.-5.
    w_.set_progress(true, eval_count, 0);
    if (!running_long_operation_) {
        running_long_operation_ = true;
        w_.engine_long_operation(true);
    }
    if (!started[0]) startEngineIndex(0);
    if (!started[0]) {
        mnuStop_Click();
        return;
    }
    // 6.-7.
    restorePly(eval_start_ply);
    eval_index = 1;
    w_.set_progress(true, eval_count, 1);
    g_.pending_move = eval_moves[0];
    ws.set_status_panel(panel_last_move, g_.pending_move);
    w_.output_append(g_.pending_move + "\r\n");
    // 8.-9. The candidate on the board.
    if (options.evaluate_into_game) {
        std::string move = g_.pending_move;
        (void)chess::enter_move(g_, move, eval_move_index[0]);
    } else {
        (void)chess::make_move(g_, g_.pending_move);
        g_.level().white_to_move = !g_.level().white_to_move;
    }
    if (w_.training_checked()) {
        chess::make_fen(g_);
        ws.set_status_panel(panel_message, "");
    } else {
        ws.draw_board(g_);
    }
    // 10.-12.
    applyAnalysisWindow();
    searchPosition(0, moveTimeLine());
    w_.engine_state_changed();
}

void EnginePlay::evaluationStep(int e, const std::string& /*line*/) {
    chess::WindowServices& ws = g_.services();
    const EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    // 2. The candidate's score.
    if (eval_index >= 1 && eval_index <= eval_count)
        eval_scores[static_cast<std::size_t>(eval_index - 1)] = g_.engine.eval_score;
    const std::string s = fixed2(g_.engine.eval_score);
    if (options.evaluate_into_game) {
        w_.set_move_comment(a.mate_text.empty() ? "<" + s + ">"
                                                : a.mate_text.substr(0, a.mate_text.size() - 2),
                            comment_blue);
    }
    // 3. The next candidate.
    if (eval_index < eval_count && !w_.stop_requested()) {
        restorePly(eval_start_ply);
        ++eval_index;
        w_.set_progress(true, eval_count, eval_index);
        const auto i = static_cast<std::size_t>(eval_index - 1);
        g_.pending_move = eval_moves[i];
        ws.set_status_panel(panel_last_move, g_.pending_move);
        w_.output_append(g_.pending_move + "\r\n");
        if (options.evaluate_into_game) {
            std::string move = g_.pending_move;
            (void)chess::enter_move(g_, move, eval_move_index[i]);
        } else {
            (void)chess::make_move(g_, g_.pending_move);
            g_.level().white_to_move = !g_.level().white_to_move;
        }
        if (w_.training_checked()) {
            chess::make_fen(g_);
            ws.set_status_panel(panel_message, "");
        } else {
            ws.draw_board(g_);
            ws.set_status_panel(panel_message, eval_moves[i - 1] + ": " + s);
        }
        searchPosition(e, moveTimeLine());
        return;
    }
    summary();
}

void EnginePlay::summary() {
    chess::WindowServices& ws = g_.services();
    const int n = eval_index;
    // The candidates ordered by score, ascending (the one sort routine).
    std::vector<double> keys(eval_scores.begin(), eval_scores.begin() + n);
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    database::quick_sort(keys, order, 0, n - 1);
    restorePly(eval_start_ply);
    ws.draw_board(g_);
    std::string text = "\r\npossible moves: \r\n";
    const bool white = g_.level().white_to_move;
    if (white) std::reverse(order.begin(), order.end());
    if (!order.empty()) {
        const double first = eval_scores[static_cast<std::size_t>(order.front())];
        for (const int i : order) {
            const auto u = static_cast<std::size_t>(i);
            if (std::fabs(eval_scores[u] - first) > options.analysis_threshold) break;
            text += eval_moves[u] + ": " + general(eval_scores[u]) + " " + eval_texts[u] + "\r\n";
        }
    }
    w_.output_append(text);
    mnuStop_Click();
    w_.set_progress(false, 0, 0);
    evaluate_mode = false;
}

void EnginePlay::mnuInsert_Click() {
    chess::WindowServices& ws = g_.services();
    if (engine_pv[0].empty()) return;
    const long long n = leading_integer(engine_pv[0]);
    ws.set_move_text_visible(true);
    for (long long i = 1; i <= n && i < static_cast<long long>(engine_pv.size()); ++i) {
        const std::string& move = engine_pv[static_cast<std::size_t>(i)];
        const int k = findInMoveList(move);
        if (k == 0) {
            // The line does not fit the position: what follows is not
            // entered, and an engine that names illegal moves is stopped.
            ws.set_status_panel(panel_last_move, move + " illegal move!");
            stopGame(bad_engine_move_message);
            return;
        }
        ws.set_status_panel(panel_last_move, move);
        // The move in hand, as the board's status shows it.
        g_.pending_move = move;
        std::string entered = move;
        if (chess::enter_move(g_, entered, k)) break;
        w_.write_temp_game();
    }
    // The score is White's view already.
    w_.set_move_comment("<" + fixed2(g_.engine.eval_score) + ">", options.variant3_color);
    w_.write_temp_game();
}

// --- main-line annotation ----------------------------------------------------------------------

bool EnginePlay::lastMainLinePly(int ply) const {
    for (int k = ply + 1; k < g_.ply_count; ++k) {
        if (!g_.move_text[k].empty() && g_.variation_level[k] == 0) return false;
    }
    return true;
}

void EnginePlay::bookWalk(int e, bool collect_text, double delay_seconds,
                          std::function<void()> then) {
    EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    if (!options.use_book || g_.engine.book_miss_count >= 10) {
        then();
        return;
    }
    if (!w_.book_exists()) {
        g_.services().message_box("Book not found");
        then();
        return;
    }
    const std::optional<BookProbe> probe = w_.probe_book();
    if (!probe) {
        ++g_.engine.book_miss_count;
        if (a.book_stepped) w_.set_move_comment("out of book", comment_red);
        then();
        return;
    }
    // A book position: the step over its game move follows after the pause,
    // so that the player sees each book move on the board.
    walk_step_ = [this, e, collect_text, delay_seconds, found = *probe, then = std::move(then)]() {
        EngineAnalysisState& state = analysis[static_cast<std::size_t>(e)];
        g_.engine.book_miss_count = 0;
        state.book_eco_text = found.eco_text;
        g_.services().set_status_panel(panel_book, found.eco_text);
        state.previous_engine_move.clear();
        state.book_text = collect_text ? "Book: " + bookMovesText(found) : std::string();
        state.book_stepped = true;
        // A step that does not advance ends the walk.
        const int before = g_.current_ply;
        w_.step_forward();
        if (g_.current_ply == before || lastMainLinePly(g_.current_ply)) {
            then();
            return;
        }
        bookWalk(e, collect_text, delay_seconds, then);
    };
    walk_timer_->start(static_cast<int>(std::lround(std::clamp(delay_seconds, 0.0, 3600.0) * 1000.0)));
}

void EnginePlay::bookWalkStep() {
    // Stop (or another mode) has ended the annotation meanwhile.
    if (!walk_step_ || !main_line_mode) {
        walk_step_ = nullptr;
        return;
    }
    // Nothing runs under a message box: the step waits for it.
    if (platform::DeliveryHold::active()) {
        walk_timer_->start(100);
        return;
    }
    const std::function<void()> step = std::move(walk_step_);
    walk_step_ = nullptr;
    step();
}

void EnginePlay::mainLineStep(int e, const std::string& /*line*/, bool no_move) {
    EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    // 2.-3. The book walk, then the comment and the next search.
    a.book_stepped = false;
    bookWalk(e, false, main_line_step_pause, [this, e, no_move]() { annotateAndGoOn(e, no_move); });
}

void EnginePlay::annotateAndGoOn(int e, bool no_move) {
    EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    chess::EngineGameState& eg = g_.engine;
    // 4. What the side that has just moved lost.
    const double score = eg.eval_score;
    const double diff = g_.level().white_to_move ? score - a.previous_score : a.previous_score - score;
    // 5. The comment on the game move.
    if (g_.current_ply >= 0) {
        const std::string s = fixed2(score);
        const std::string game_move = g_.move_text[g_.current_ply];
        const std::string engine_short =
            chess::to_figurine(chess::to_short_notation(a.previous_engine_move), g_.options.use_figurines);
        if (!a.mate_text.empty()) {
            w_.set_move_comment(a.mate_text.substr(0, a.mate_text.size() - 2), comment_blue);
        } else if (!a.book_text.empty()) {
            w_.set_move_comment("<" + s + ">, " + a.book_text, comment_blue);
        } else if (diff > options.analysis_threshold && !a.previous_engine_move.empty() &&
                   a.previous_engine_move != game_move) {
            w_.set_move_comment("<" + s + ">, " + engine_short, comment_red);
        } else if (a.previous_engine_move.empty() || a.previous_engine_move == game_move) {
            w_.set_move_comment("<" + s + ">", comment_blue);
        } else {
            w_.set_move_comment("<" + s + ">, " + engine_short, comment_blue);
        }
    }
    // 6.
    if (!a.book_text.empty()) {
        a.book_text.clear();
    } else {
        a.previous_engine_move = no_move ? std::string() : g_.pending_move;
    }
    // 7.-8. On to the next move while the main line goes on.
    a.previous_score = score;
    const int before = g_.current_ply;
    const bool last = before >= 0 && lastMainLinePly(before);
    if (!last && !a.final_ply_queued) w_.step_forward();
    if (!last && !a.final_ply_queued && g_.current_ply != before) {
        searchPosition(e, moveTimeLine());
        if (lastMainLinePly(g_.current_ply)) a.final_ply_queued = true;
    } else {
        mnuStop_Click();
        a.final_ply_queued = false;
    }
}

// --- readyok and automatic insertion ----------------------------------------------------------

void EnginePlay::readyokReaction(int e, bool search_released) {
    EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    a.book_text.clear();
    if (search_released) return;
    if (evaluate_mode) {
        searchPosition(e, moveTimeLine());
    } else if (main_line_mode) {
        a.book_stepped = false;
        a.previous_engine_move.clear();
        // The first engine pauses as the options say between book steps.
        const double pause = e == 0 ? options.book_step_delay : main_line_step_pause;
        bookWalk(e, true, pause, [this, e]() {
            searchPosition(e, moveTimeLine());
            if (g_.current_ply >= 0 && lastMainLinePly(g_.current_ply))
                analysis[static_cast<std::size_t>(e)].final_ply_queued = true;
        });
    } else if (g_.engine.play_game_mode) {
        // play_move starts the searches of a game. An engine that "Start"
        // gave the side to move begins the game (or, started again after
        // silence, makes its move): its first search runs on its clock.
        chess::EngineGameState& eg = g_.engine;
        if (e == 0 && !eg.engine_vs_engine && !eg.game_over && colourTurn() == 1) {
            eg.game_running = true;
            play_move();
        }
    } else {
        searchPosition(e, "go infinite");
    }
}

void EnginePlay::autoInsert(int e) {
    const EngineAnalysisState& a = analysis[static_cast<std::size_t>(e)];
    if (!(engine_time > options.movetime_seconds ||
          leading_integer(a.depth_text) >= options.analysis_depth))
        return;
    const int k = findInMoveList(engine_pv[1]);
    g_.pending_move = engine_pv[1];
    std::string move = g_.pending_move;
    if (k == 0) {
        stopGame(bad_engine_move_message);
        return;
    }
    if (auto error = chess::enter_move(g_, move, k)) {
        stopGame(error->message);
        return;
    }
    g_.services().set_move_text_visible(true);
    w_.write_temp_game();
    // The game ended (mate, stalemate or a draw rule, whose text the move's
    // entry has put in the status bar): nothing more to insert.
    chess::Position replying = g_.level();
    replying.white_to_move = !replying.white_to_move;
    if (chess::no_legal_reply(replying) || g_.engine.game_over || chess::check_draw(g_)) {
        mnuStop_Click();
        return;
    }
    // The search goes on from the new position as after any change of the
    // board: the book prefix of the lines is that position's.
    if (!g_.engine.play_game_mode) {
        g_.position_changed = true;
        (void)positionChangeRestart(e);
    }
}

}  // namespace korvane::engineplay
