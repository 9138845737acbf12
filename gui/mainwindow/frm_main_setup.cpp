// Position set-up: building a start position piece by piece through the
// board's pop-up menu, or from the FEN box with "Set FEN position". The
// position logic is the game files library's.
#include <QAction>
#include <QLineEdit>
#include <QTextEdit>

#include "chess_text.h"
#include "eval_chart_view.h"
#include "frm_main.h"
#include "engineplay/engine_play.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/position_setup.h"
#include "move_text_view.h"

namespace korvane::mainwindow {

namespace {

void setChecked(QAction* on, QAction* off) {
    on->setChecked(true);
    off->setChecked(false);
}

// The window's part of the new-game reset (steps 1 and 6), around the game's.
// What showed the game before goes with it: the chart, the ply count, the
// ECO panel and the analysis lines (as "New game" drops them); the header,
// the player labels, the move panel, the analysis labels and the clocks of
// a finished played game are those of no game.
void resetForNewGame(frmMain& w, chess::GameState& g, gamefiles::GameFilesState& files,
                            bool reverse_sides) {
    w.set_move_text_height(w.notation_height());
    w.set_analysis_panel_visible(false);
    gamefiles::forget_loaded_comment_page(files);
    gamefiles::new_game_reset(g, reverse_sides);
    w.stop_engines();
    w.new_game_displays();
    w.set_status_panel(2, "");
    gamefiles::clear_game_header(g.header);
    w.show_player_labels(g.header);
    w.enginePlay().another_game_shown();
}

// Status panel 2 names the side to move of the position set up.
void showSideToMove(frmMain& w, const chess::GameState& g) {
    w.set_status_panel(2, g.level().white_to_move ? "White to move" : "Black to move");
}

}  // namespace

void frmMain::new_game_displays() {
    // The chart is empty and hidden as at start-up until a game with moves
    // is shown again.
    MSChart1->setEmptyChart(EvalChartView::kStartRows);
    MSChart1->hide();
    set_status_panel(gamefiles::ply_count_panel, "");
    set_status_panel(gamefiles::eco_panel, "");
    output_clear();
}

void frmMain::mnuSetposition_Click() {
    mnuSetposition->setEnabled(false);
    for (QAction* on : {mnuEndsetposition, mnuClear, mnuClearcase}) on->setEnabled(true);
    for (QAction* piece : mnuAddpiece) piece->setEnabled(true);
    resetForNewGame(*this, *game_, files_, mnuReverse->isChecked());
}

void frmMain::mnuEndsetposition_Click() {
    chess::GameState& g = *game_;
    if (auto refusal = gamefiles::end_setup(g, mnuWhitetomove->isChecked())) {
        message_box(*refusal);
        return;
    }
    mnuSetposition->setEnabled(true);
    for (QAction* off : {mnuEndsetposition, mnuClear, mnuClearcase}) off->setEnabled(false);
    for (QAction* piece : mnuAddpiece) piece->setEnabled(false);
    draw_board(g);
    showSideToMove(*this, g);
}

void frmMain::mnuSetFENPosition_Click() {
    chess::GameState& g = *game_;
    const std::string fen = platform::qStringToChessText(Text7->text().trimmed());
    // What would be refused is refused before anything changes.
    if (!ics_follow && !fen.empty()) {
        if (auto refusal = gamefiles::check_fen(fen)) {
            message_box(*refusal);
            return;
        }
    }
    resetForNewGame(*this, g, files_, mnuReverse->isChecked());
    gamefiles::set_fen_position(g, fen, ics_follow);
    draw_board(g);
    showSideToMove(*this, g);
}

void frmMain::mnuClear_Click() {
    gamefiles::clear_setup_board(*game_);
    draw_board(*game_);
}

void frmMain::mnuClearcase_Click() {
    const BoardGeometry& geo = Picture1->geometry();
    const gamefiles::SetupSquare square = gamefiles::setup_square_at(
        press_.board_mouse_x, press_.board_mouse_y, geo.board_border, geo.square_size, white_at_bottom_);
    if (gamefiles::clear_setup_square(*game_, square.rank, square.file)) draw_board(*game_);
}

void frmMain::mnuWhite_Click() {
    setChecked(mnuWhite, mnuBlack);
}

void frmMain::mnuBlack_Click() {
    setChecked(mnuBlack, mnuWhite);
}

void frmMain::mnuAddpiece_Click(int index) {
    const BoardGeometry& geo = Picture1->geometry();
    const gamefiles::SetupSquare square = gamefiles::setup_square_at(
        press_.board_mouse_x, press_.board_mouse_y, geo.board_border, geo.square_size, white_at_bottom_);
    gamefiles::place_setup_piece(*game_, index, mnuWhite->isChecked(), square.rank, square.file);
    draw_board(*game_);
}

void frmMain::mnuWhitetomove_Click() {
    setChecked(mnuWhitetomove, mnuBlacktomove);
}

void frmMain::mnuBlacktomove_Click() {
    setChecked(mnuBlacktomove, mnuWhitetomove);
}

}  // namespace korvane::mainwindow
