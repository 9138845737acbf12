// The main window's side of engine play: the "&Chess engine" menu and the
// engine toolbar buttons, "New game", the analysis window, Timer1, the
// clock buttons and what engine play shows through the window.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include "chess/text_utils.h"
#include "chess_text.h"
#include "engine_process.h"
#include "engineplay/book_choice.h"
#include "engineplay/engine_play.h"
#include "frm_main.h"
#include "frm_time_control.h"
#include "gamefiles/move_comment.h"
#include "gamefiles/temp_game_writer.h"
#include "move_text_view.h"
#include "status_panels.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {

namespace {

// The monotonic clock of the clock tick.
std::int64_t monotonicMs() {
    // The function-local static starts once, on the first call; every later call returns the
    // milliseconds since then. Timer1_Timer is fed these values, so only the differences between
    // ticks carry meaning.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Decodes a path held as a std::string with Qt's local file-name decoding. chooseEngine turns the
// dialog's answer back with QFile::encodeName, so a path makes the round trip unchanged.
QString qpath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// Creates EnginePlay over the game, the window and both launch objects, gives it its settings,
// enables and connects the engine items, and starts Timer1. The menus must already exist: the
// items used here are created disabled in buildMenus, and this function is what enables them.
void frmMain::buildEnginePlay() {
    engine_ = std::make_unique<engineplay::EnginePlay>(*game_, *this, *oLaunch, *oLaunch1);
    engineplay::EnginePlay& e = *engine_;
    // The first engine's path comes from the window's remembered engine1_path_;
    // engine_state_changed copies it back whenever the engine state is shown.
    e.engine_path[0] = engine1_path_;
    // optionsToEngine returns at once while engine_ is null, so it has to follow make_unique.
    optionsToEngine();
    // Start-up values: blitz 5 minutes each, engine 1 addressed, free analysis.
    game_->engine.time_allowance = {300, 300};
    e.engine_turn = 1;
    e.free_mode = true;

    // Every item wired here is switched on first, because buildMenus creates these items disabled.
    // `this` is the context of each connection, so the connections end with the window.
    auto wire = [this](QAction* item, auto handler) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, handler);
    };
    // The loads, the time control and engine against engine go through frmMain first, because they
    // need a file dialog or the time-control dialog. The other items forward straight to engine_.
    wire(mnuLoadEngine, [this]() { mnuLoadEngine_Click(); });
    wire(mnuLoadSecond, [this]() { mnuLoadSecond_Click(); });
    wire(mnuTimeControl, [this]() { mnuTimeControl_Click(); });
    wire(mnuStart, [this]() { engine_->mnuStart_Click(); });
    wire(mnuStop, [this]() { engine_->mnuStop_Click(); });
    wire(mnuEvaluate, [this]() { engine_->mnuEvaluate_Click(); });
    wire(mnuInsert, [this]() { engine_->mnuInsert_Click(); });
    wire(mnuFree, [this]() { engine_->mnuFree_Click(); });
    wire(mnuMainLIne, [this]() { engine_->mnuMainLIne_Click(); });
    wire(mnuAutoinsert, [this]() { engine_->mnuAutoinsert_Click(); });
    wire(mnuPlaygame, [this]() { engine_->mnuPlaygame_Click(); });
    wire(mnuEngineAgainst, [this]() { mnuEngineAgainst_Click(); });
    wire(mnuReverse, [this]() { engine_->mnuReverse_Click(); });
    wire(mnuPlayPosition, [this]() { engine_->mnuPlayPosition_Click(); });
    wire(mnuMoveNow, [this]() { engine_->mnuMoveNow_Click(); });
    wire(mnuResign, [this]() { engine_->mnuResign_Click(); });
    wire(mnuNewgame, [this]() { engine_->mnuNewgame_Click(); });
    // A check item has turned its check over before it runs: the window
    // follows the new check.
    wire(mnuShowAnalysis, [this]() { show_analysis_window(mnuShowAnalysis->isChecked()); });

    wire(mnuSetSlics, [this]() { engine_->mnuSetSlics_Click(); });
    // The prompt comes before the file check, so a "No" answer leaves the file alone even when it
    // exists.
    wire(mnuDeleteSlics, [this]() {
        // "Delete ICS logfile" asks first.
        const std::string& log = options_.ics_log_file;
        if (!ask_yes_no("Are you sure ?")) return;
        // There are three outcomes, each reported by message box: the file is not there; it was
        // removed; or QFile::remove failed, which is reported as locked.
        if (!chess::file_exists(log)) {
            message_box(log + " not found");
        } else if (QFile::remove(qpath(log))) {
            message_box(log + " deleted");
        } else {
            message_box(log + " locked");
        }
    });

    // Each timeout hands the current monotonic time to Timer1_Timer. No interval is set here, so
    // start() uses the interval the timer already has.
    connect(Timer1, &QTimer::timeout, this, [this]() { engine_->Timer1_Timer(monotonicMs()); });
    Timer1->start();
    // The menu checks are brought in line with the start-up modes just set. With only free_mode
    // on, "Free analysis" is the one engine mode shown checked. The analysis pane then starts
    // hidden, with the move text at its normal height.
    engine_state_changed();
    show_analysis_window(false);
}

// Copies the window's options into EnginePlay's option block. It does nothing until engine_
// exists.
void frmMain::optionsToEngine() {
    if (engine_ == nullptr) return;
    engineplay::EnginePlay& e = *engine_;
    e.options.human_player_name = options_.human_player_name;
    e.options.use_book = options_.use_book;
    e.options.book_single_odds = options_.book_single_odds;
    // Out-of-range settings are clamped rather than refused: a stored movetime of 0 becomes 1
    // second, and an analysis depth of 80 becomes 50.
    e.options.movetime_seconds = std::clamp(options_.movetime_seconds, 1, 3600);
    e.options.analysis_depth = std::clamp(options_.analysis_depth, 1, 50);
    e.options.analysis_threshold = options_.analysis_threshold;
    e.options.insert_evaluations = options_.insert_evaluations;
    // The option is stored as a plain integer and is cast to chess::Colour here without any check.
    e.options.variant3_color = static_cast<chess::Colour>(options_.variant3_color);
    // EnginePlay's private folder is the folder that holds the settings file.
    e.options.private_folder = paths_.settings_file.parent_path();
    // The square size is read from the board at the moment of this call. A later board resize
    // reaches the engine only if this function runs again.
    e.options.square_size = Picture1->geometry().square_size;
    e.ics.ics_log_file = options_.ics_log_file;
}

// --- commands with dialogs ------------------------------------------------------------

std::optional<std::string> frmMain::chooseEngine(const QString& title, const std::string& current) {
    // The dialog starts in the engine's folder and lists every file.
    QString folder = current.empty() ? QString() : QFileInfo(qpath(current)).absolutePath();
    // The dialog falls back to the folder of paths_.engine_path when no engine is set, or when the
    // current engine's folder is no longer a directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = qpath(paths_.engine_path.parent_path().string());
    const auto chosen = askFileName(this, title, folder, {QStringLiteral("All files (*)")}, false);
    // A cancelled dialog and an empty answer both give nullopt, and each caller then leaves its
    // engine as it was.
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    // Turns the chosen name back into the local 8-bit encoding that qpath decodes.
    std::string path = QFile::encodeName(*chosen).toStdString();
    // Engine programs have no ".exe" on Linux; one that does keeps working.
    return path;
}

void frmMain::mnuLoadEngine_Click() {
    // The dialog opens at the first engine's current path. A choice is remembered in engine1_path_
    // before it is loaded; Cancel changes neither.
    const auto chosen = chooseEngine(QStringLiteral("Select engine"), engine_->engine_path[0]);
    if (!chosen) return;
    engine1_path_ = *chosen;
    engine_->load_engine(*chosen);
}

void frmMain::mnuLoadSecond_Click() {
    // The second engine's path is kept only inside EnginePlay, as engine_path[1], and it is where
    // the next dialog starts.
    const auto chosen = chooseEngine(QStringLiteral("Select second engine"), engine_->engine_path[1]);
    if (!chosen) return;
    engine_->load_second_engine(*chosen);
}

void frmMain::mnuEngineAgainst_Click() {
    // If engine against engine is already on, the click turns it off and needs no file, so nullopt
    // is passed without a dialog. Otherwise a cancelled dialog also arrives as nullopt.
    if (game_->engine.engine_vs_engine) {
        engine_->mnuEngineAgainst_Click(std::nullopt);
        return;
    }
    engine_->mnuEngineAgainst_Click(
        chooseEngine(QStringLiteral("Select second engine"), engine_->engine_path[1]));
}

void frmMain::mnuTimeControl_Click() {
    // The hold lives as long as the modal dialog. It is the same type longOperation uses to keep
    // engine output and clock ticks waiting.
    platform::DeliveryHold hold;
    frmTimeControl dialog(engine_->time_control, game_->engine, this);
    // The result of exec() is not checked; what the dialog stores into the objects it was given is
    // what takes effect.
    dialog.exec();
}

// --- what engine play shows -----------------------------------------------------------

void frmMain::set_engine_label(int label, std::string_view text) {
    // Engine labels 6 to 11 map to engine_labels[0..5]; label 9, for example, writes index 3. Any
    // other number is ignored.
    if (label < 6 || label > 11) return;
    engine_labels[static_cast<std::size_t>(label - 6)]->setText(platform::chessTextToQString(text));
}

void frmMain::output_append(std::string_view text) {
    std::string plain(text);
    // The pane shows line ends as the text box of the window does.
    for (std::size_t p; (p = plain.find("\r\n")) != std::string::npos;) plain.erase(p, 1);
    // Inserting at the end cursor adds exactly the given text, with no line break of its own. The
    // cursor is then set back into the pane, so the view scrolls to the newest output.
    QTextCursor cursor = txtOutput->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(platform::chessTextToQString(plain));
    txtOutput->setTextCursor(cursor);
    txtOutput->ensureCursorVisible();
}

void frmMain::output_clear() {
    txtOutput->clear();
}

void frmMain::set_engine_button(bool running) {
    // The SSEngine button shows the engine state: its tooltip and text switch between Start and
    // Stop, and it is checked while running. If the button is missing, only the flags below are
    // updated.
    if (QAction* button = toolbarButton(QStringLiteral("SSEngine"))) {
        button->setToolTip(running ? QStringLiteral("Stop engine") : QStringLiteral("Start engine"));
        button->setText(button->toolTip());
        button->setCheckable(true);
        button->setChecked(running);
    }
    // These flags are what Toolbar2_ButtonClick reads to choose between Stop and Start. A null
    // engine_ counts as not started.
    engine1_started = engine_ != nullptr && engine_->started[0];
    engine2_started = engine_ != nullptr && engine_->started[1];
}

void frmMain::set_timer_enabled(bool on) {
    // The tick credits the time since the last tick that ran, so the timer
    // keeps running; "off" only holds the crediting until the next tick.
    if (on && !Timer1->isActive()) Timer1->start();
}

void frmMain::set_clock(int side, const engineplay::ClockButton& button) {
    // The white side drives Command4 and every other side value drives Command3.
    QPushButton* clock = side == engineplay::white_side ? Command4 : Command3;
    // A caption of nullopt keeps the button's text, so a tick can change only the colour.
    if (button.caption) clock->setText(QString::fromStdString(*button.caption));
    switch (button.colour) {
        case engineplay::ClockColour::green:
            clock->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));
            break;
        case engineplay::ClockColour::red:
            clock->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
            break;
        case engineplay::ClockColour::face:
            // An empty style sheet returns the button to its default face colour; `unchanged`
            // leaves the current style as it is.
            clock->setStyleSheet(QString());
            break;
        case engineplay::ClockColour::unchanged:
            break;
    }
}

void frmMain::set_clocks_visible(bool visible) {
    Command3->setVisible(visible);
    Command4->setVisible(visible);
    if (visible) {
        // Raising them keeps the clocks drawn above any sibling widgets they overlap.
        Command3->raise();
        Command4->raise();
    }
}

void frmMain::set_engine_picture(int side, const std::string& file) {
    // Command6 belongs to the white side and Command5 to the other. An empty file name clears the
    // icon and hides the button.
    QPushButton* button = side == engineplay::white_side ? Command6 : Command5;
    if (file.empty()) {
        button->setIcon(QIcon());
        button->hide();
        return;
    }
    button->setIcon(QIcon(qpath(file)));
    // The icon is sized to the button's size at this moment; a later resize of the button does not
    // rescale it.
    button->setIconSize(button->size());
    button->show();
}

void frmMain::set_progress(bool visible, std::int64_t maximum, std::int64_t value) {
    ProgressBar1->setVisible(visible);
    if (!visible) return;
    // The maximum is raised to at least 1, so a maximum of 0 still gives the valid range 0..1
    // rather than an empty bar. When the bar is hidden, range and value are left untouched.
    ProgressBar1->setRange(0, static_cast<int>(std::max<std::int64_t>(maximum, 1)));
    ProgressBar1->setValue(static_cast<int>(value));
}

void frmMain::show_analysis_window(bool show) {
    set_analysis_button(show ? 13 : 12, show ? "Hide analysis" : "Show analysis", show);
    // The move text height switches between the two notation heights in layout_, so it gives up
    // room to the analysis panel only while the panel is shown.
    set_move_text_height(show ? layout_.notation_height_analysis : layout_.notation_height);
    set_analysis_panel_visible(show);
}

bool frmMain::analysis_window_checked() const {
    return mnuShowAnalysis->isChecked();
}

void frmMain::engine_state_changed() {
    if (engine_ == nullptr) return;
    const engineplay::EnginePlay& e = *engine_;
    // "Free analysis" is shown checked only when free_mode is set and none of the other three
    // modes is on. For example, free_mode together with auto insert shows only "Auto insert"
    // checked.
    mnuFree->setChecked(e.free_mode && !e.auto_insert_mode && !e.main_line_mode &&
                        !game_->engine.play_game_mode);
    mnuMainLIne->setChecked(e.main_line_mode);
    mnuAutoinsert->setChecked(e.auto_insert_mode);
    mnuPlaygame->setChecked(game_->engine.play_game_mode);
    mnuEngineAgainst->setChecked(game_->engine.engine_vs_engine);
    mnuReverse->setChecked(e.mnu_reverse_checked);
    mnuTraining->setChecked(game_->options.training_mode);
    mnuSetSlics->setChecked(e.ics.ics_follow);
    // The window keeps its own copies of the ICS follow flag, the two started flags and the first
    // engine's path, taken from EnginePlay each time this runs.
    ics_follow = e.ics.ics_follow;
    engine1_started = e.started[0];
    engine2_started = e.started[1];
    engine1_path_ = e.engine_path[0];
}

void frmMain::engine_long_operation(bool running) {
    // Evaluation and main-line annotation work through the game: every
    // command but the engine's Stop is off meanwhile.
    if (running && !engine_run_) {
        engine_run_ = true;
        commands_before_engine_run_.clear();
        std::vector<QMenu*> menus{mnuFile, mnuView, mnuGame, mnuTechnical, mnuSearch,
                                  mnuBook, mnuEngine, mnuPopUp1, mnuPopup2, mnuPopup3};
        for (QMenu* menu : menus) {
            // An explicit stack walks nested submenus, so items at any depth are reached.
            std::vector<QMenu*> stack{menu};
            while (!stack.empty()) {
                QMenu* m = stack.back();
                stack.pop_back();
                for (QAction* action : m->actions()) {
                    if (action->menu() != nullptr) stack.push_back(action->menu());
                    // Skipped: separators, Stop, Exit, items that are already disabled, and
                    // submenu entries. A submenu's entry stays enabled while the items inside it
                    // are disabled.
                    if (action->isSeparator() || action == mnuStop || action == mnuExit ||
                        !action->isEnabled() || action->menu() != nullptr)
                        continue;
                    commands_before_engine_run_.push_back(action);
                    action->setEnabled(false);
                }
            }
        }
        // Stop is forced on even if it was disabled when the run began.
        mnuStop->setEnabled(true);
        // The SSEngine button follows mnuStart's enabled state, and mnuStart has just been
        // switched off. Enabling the button again keeps it usable, and with an engine started it
        // triggers Stop.
        if (QAction* button = toolbarButton(QStringLiteral("SSEngine"))) button->setEnabled(true);
    } else if (!running && engine_run_) {
        engine_run_ = false;
        // Only the items this call switched off are switched back on, so items that were already
        // disabled stay disabled.
        for (QAction* action : commands_before_engine_run_) action->setEnabled(true);
        commands_before_engine_run_.clear();
        // After a run the button goes back to following mnuStart.
        if (QAction* button = toolbarButton(QStringLiteral("SSEngine")))
            button->setEnabled(mnuStart->isEnabled());
    }
    // The list, board and text box follow `running` on every call, even a repeated one.
    ListView1->setEnabled(!running);
    Picture1->setEnabled(!running);
    Text1->setEnabled(!running);
}

void frmMain::write_temp_game() {
    // write_temp_game returns a message only when it fails, and that message is shown.
    if (auto failure = gamefiles::write_temp_game(*game_, files_)) message_box(*failure);
}

void frmMain::set_move_comment(std::string_view text, chess::Colour colour) {
    (void)gamefiles::set_move_comment(*game_, files_, text, false, colour, false);
}

void frmMain::step_forward() {
    // The caret on the move shown, then the Space key of the move text.
    const chess::GameState& g = *game_;
    // The caret goes one place before the current move's text position, but never below 1; with no
    // current ply (below 0) it goes to 0. For example, a text position of 10 puts the caret at 9,
    // and a text position of 1 stays at 1.
    const int at = g.current_ply >= 0 ? std::max(g.ply_text_pos[g.current_ply] - 1, 1) : 0;
    select_move_text(at, 0);
    // The key is held in a variable because key_down receives it as an int lvalue.
    int key = 32;
    nav_->key_down(key);
}

bool frmMain::training_checked() const {
    return game_->options.training_mode;
}

bool frmMain::book_exists() const {
    // book_name is kept without its extension, and ".cbk" is added for the check. An empty name
    // gives false without looking at the disk.
    return !options_.book_name.empty() && chess::file_exists(options_.book_name + ".cbk");
}

std::optional<engineplay::BookProbe> frmMain::probe_book() {
    return engineplay::probe_engine_book(*game_, options_.book_name);
}

void frmMain::forget_loaded_comment_page() {
    gamefiles::forget_loaded_comment_page(files_);
}

void frmMain::set_help_context(int topic) {
    help_context = topic;
}

void frmMain::set_fen_position_from_board() {
    // The flag is set before the FEN command runs, so that command runs with ICS follow on.
    ics_follow = true;
    mnuSetFENPosition_Click();
}

}  // namespace korvane::mainwindow
