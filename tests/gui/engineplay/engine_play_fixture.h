// A headless main window for engine play: the game, its navigation and
// scratch files, two engine processes and the engine-play object, with a
// record of every line sent to and received from the engines.
#pragma once

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game_state.h"
#include "engine_process.h"
#include "engineplay/book_choice.h"
#include "engineplay/engine_play.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/gamefiles_state.h"
#include "gamefiles/move_comment.h"
#include "gamefiles/temp_game_writer.h"
#include "navigation/move_navigation.h"
#include "navigation/navigation_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane::engineplay::test {

// Lets events run until done() holds or timeout_ms have passed.
inline bool waitFor(const std::function<bool()>& done, int timeout_ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

inline void drainEvents(int milliseconds) {
    waitFor([] { return false; }, milliseconds);
}

struct TestWindow : navigation::HeadlessNavigationWindow, EngineWindow {
    EnginePlay* play = nullptr;
    navigation::MoveNavigation* nav = nullptr;
    gamefiles::GameFilesState* files = nullptr;
    chess::GameState* game = nullptr;

    std::map<int, std::string> labels;
    std::string output;
    bool engine_button = false;
    bool timer_on = false;
    std::array<ClockButton, 2> clocks{};
    bool analysis_checked_ = true;
    bool long_operation = false;
    int long_operation_calls = 0;
    bool stop_request = false;
    std::optional<BookProbe> book;
    bool book_file = false;
    std::string book_name;  // a book on disk (path without ".cbk") instead of `book`
    // When set, the book record of the position on the board (before `book`).
    std::function<std::optional<BookProbe>(const chess::GameState&)> book_of;
    // The move in hand each time the board shows a move made (the status
    // panel's move).
    std::vector<std::string> shown_moves;

    void stop_engines() override {
        if (play != nullptr) play->mnuStop_Click();
    }
    void set_engine_label(int label, std::string_view text) override { labels[label] = text; }
    void output_append(std::string_view text) override { output += text; }
    void output_clear() override { output.clear(); }
    void set_engine_button(bool running) override { engine_button = running; }
    void set_timer_enabled(bool on) override { timer_on = on; }
    void set_clock(int side, const ClockButton& button) override {
        auto& c = clocks[static_cast<std::size_t>(side)];
        if (button.caption) c.caption = button.caption;
        if (button.colour != ClockColour::unchanged) c.colour = button.colour;
    }
    bool analysis_window_checked() const override { return analysis_checked_; }
    void show_analysis_window(bool show) override { analysis_checked_ = show; }
    void engine_long_operation(bool running) override {
        long_operation = running;
        ++long_operation_calls;
    }
    void write_temp_game() override {
        if (files != nullptr) (void)gamefiles::write_temp_game(*game, *files);
    }
    void set_move_comment(std::string_view text, chess::Colour colour) override {
        if (files != nullptr) (void)gamefiles::set_move_comment(*game, *files, text, false, colour, false);
    }
    void step_forward() override {
        // The caret on the move shown, then the Space key of the move text.
        const int at = game->current_ply >= 0
                           ? std::max(game->ply_text_pos[game->current_ply] - 1, 1)
                           : 0;
        select_move_text(at, 0);
        int key = 32;
        if (nav != nullptr) nav->key_down(key);
    }
    bool training_checked() const override { return game != nullptr && game->options.training_mode; }
    bool stop_requested() const override { return stop_request; }
    void clear_stop_request() override { stop_request = false; }
    void animate_move(int fr, int ff, int tr, int tf, int cr, int cf, std::string_view letter) override {
        navigation::HeadlessNavigationWindow::animate_move(fr, ff, tr, tf, cr, cf, letter);
        shown_moves.push_back(game->pending_move);
    }
    std::optional<BookProbe> probe_book() override {
        if (book_of) return book_of(*game);
        if (!book_name.empty()) return probe_engine_book(*game, book_name);
        return book;
    }
    bool book_exists() const override {
        return book_file || (!book_name.empty() && std::filesystem::exists(book_name + ".cbk"));
    }
};

// One event of the engine conversation, in order.
struct Event {
    int engine;
    bool sent;  // true: Korvane wrote it; false: the engine wrote it
    std::string line;
};

class EnginePlayFixture {
  public:
    EnginePlayFixture() {
        game = std::make_unique<chess::GameState>();
        game->window = &window;
        chess::setup_start_position(*game);
        (void)chess::save_position(*game, chess::first_ply);
        game->current_ply = chess::first_ply;
        files.private_folder = dir.path().toStdString();
        // The record of received lines comes before the handlers of engine play.
        for (int e = 0; e < 2; ++e) {
            platform::EngineProcess& p = e == 0 ? engine1 : engine2;
            p.setSetting2(200);
            QObject::connect(&p, &platform::EngineProcess::DataReceived,
                             [this, e](const QByteArray& line) {
                                 std::string text = line.toStdString();
                                 while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                                     text.pop_back();
                                 events.push_back({e, false, text});
                             });
        }
        nav = std::make_unique<navigation::MoveNavigation>(*game, window);
        play = std::make_unique<EnginePlay>(*game, window, engine1, engine2);
        play->options.private_folder = dir.path().toStdString();
        play->stop_timeout_ms = 800;
        window.play = play.get();
        window.nav = nav.get();
        window.files = &files;
        window.game = game.get();
        QObject::connect(play.get(), &EnginePlay::lineSent, [this](int e, const QString& line) {
            events.push_back({e, true, line.toStdString()});
        });
    }
    ~EnginePlayFixture() {
        if (::testing::Test::HasFailure()) {
            for (const Event& ev : events)
                std::fprintf(stderr, "%d %s %s\n", ev.engine, ev.sent ? ">" : "<", ev.line.c_str());
            std::fprintf(stderr, "output:\n%s\n", window.output.c_str());
        }
        play->shutdown();
        game->window = nullptr;
    }

    // Makes engine e the fake engine playing script (blocks separated by "---").
    void useFakeEngine(int e, const std::string& script) {
        const std::string path =
            dir.filePath(QStringLiteral("script%1.txt").arg(e)).toStdString();
        std::ofstream(path) << script;
        platform::EngineProcess& p = e == 0 ? engine1 : engine2;
        p.setArguments({QString::fromStdString(path)});
        if (e == 0) {
            play->load_engine(FAKE_UCI_ENGINE);
        } else {
            play->load_second_engine(FAKE_UCI_ENGINE);
        }
    }

    // Sets up the board from a FEN as a new game's start.
    void setPosition(const std::string& fen) {
        ASSERT_FALSE(chess::read_fen(*game, fen).has_value()) << fen;
        (void)chess::save_position(*game, chess::first_ply);
        game->current_ply = chess::first_ply;
        game->ply_count = 0;
        chess::make_fen(*game);
    }

    // Lines of one direction of engine e.
    std::vector<std::string> lines(int e, bool sent) const {
        std::vector<std::string> out;
        for (const Event& ev : events)
            if (ev.engine == e && ev.sent == sent) out.push_back(ev.line);
        return out;
    }
    bool received(int e, const std::string& prefix) const {
        for (const Event& ev : events)
            if (ev.engine == e && !ev.sent && ev.line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    int count(int e, bool sent, const std::string& prefix) const {
        int n = 0;
        for (const Event& ev : events)
            if (ev.engine == e && ev.sent == sent && ev.line.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    // The scratch game as written now and read back, as "Save game" stores it.
    std::unique_ptr<chess::GameState> savedGame() {
        window.write_temp_game();
        auto read = std::make_unique<chess::GameState>();
        gamefiles::GameFilesState read_files;
        const gamefiles::LoadResult loaded = gamefiles::load_cbf_game(
            *read, read_files, files.private_folder / gamefiles::temp_game_base_name, 1);
        EXPECT_TRUE(loaded.loaded) << loaded.error;
        return read;
    }
    chess::GameHeader savedHeader() { return savedGame()->header; }

    // No "position" or "go" went to an engine between one of its "go" lines
    // and the "bestmove" that answered it.
    void expectOneSearchAtATime() const {
        for (int e = 0; e < 2; ++e) {
            bool searching = false;
            for (const Event& ev : events) {
                if (ev.engine != e) continue;
                if (ev.sent && (ev.line.rfind("go", 0) == 0 || ev.line.rfind("position", 0) == 0)) {
                    EXPECT_FALSE(searching) << "sent during a search: " << ev.line;
                    if (ev.line.rfind("go", 0) == 0) searching = true;
                }
                if (!ev.sent && ev.line.rfind("bestmove", 0) == 0) searching = false;
                if (ev.sent && (ev.line == "uci")) searching = false;  // a fresh process
            }
        }
    }

    QTemporaryDir dir;
    TestWindow window;
    std::unique_ptr<chess::GameState> game;
    gamefiles::GameFilesState files;
    std::unique_ptr<navigation::MoveNavigation> nav;
    platform::EngineProcess engine1;
    platform::EngineProcess engine2;
    std::unique_ptr<EnginePlay> play;
    std::vector<Event> events;
};

}  // namespace korvane::engineplay::test
