// The main window's side of editing the current game: the move text's
// pop-up menu (annotation symbols, the comment box, the structural
// commands), the comment box itself and its symbol palette. The editing is
// the game files library's.
#include <QAction>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include "chess_text.h"
#include "eval_chart_view.h"
#include "frm_char.h"
#include "frm_main.h"
#include "gamefiles/game_editing.h"
#include "gamefiles/move_comment.h"

namespace korvane::mainwindow {

namespace {

// Sets one annotation symbol on the current move through the game files library; only a refused
// change is reported, in a message box, and any other result passes silently.
void annotate(frmMain& w, gamefiles::GameFilesState& files, chess::GameState& g,
              gamefiles::AnnotationSlot slot, int index) {
    const gamefiles::AnnotationResult result = gamefiles::set_annotation_symbol(g, files, slot, index);
    if (result.change == gamefiles::AnnotationChange::refused)
        w.message_box(gamefiles::move_cannot_take_comment_message);
}

}  // namespace

// The three symbol menus differ only in the slot they fill: move mark here, evaluation and extra
// symbol below; the menu's index goes through unchanged.
void frmMain::mnuAdd1_Click(int index) {
    annotate(*this, files_, *game_, gamefiles::AnnotationSlot::move_mark, index);
}

void frmMain::mnuAdd2_Click(int index) {
    annotate(*this, files_, *game_, gamefiles::AnnotationSlot::evaluation, index);
}

void frmMain::mnuAdd3_Click(int index) {
    annotate(*this, files_, *game_, gamefiles::AnnotationSlot::extra_symbol, index);
}

void frmMain::mnuPUaddtext_Click() {
    const chess::GameState& g = *game_;
    // A negative ply has no move to carry a comment, so the box stays closed.
    if (g.current_ply < 0) return;
    Text4->show();
    Text4->setEnabled(true);
    cmdAccept->show();
    cmdAccept->setEnabled(true);
    Text4->raise();
    cmdAccept->raise();
    // The chart shares the box's place: it stays hidden until Accept shows it again.
    MSChart1->hide();
    Text4->clear();
    // The box starts with the move's existing comment text, and the cursor goes to its end so
    // typing appends.
    Text4->setPlainText(platform::chessTextToQString(
        gamefiles::comment_editor_text(g, files_, g.current_ply)));
    Text4->moveCursor(QTextCursor::End);
    Text4->setFocus();
}

// The chart comes back even when the comment is refused.
void frmMain::cmdAccept_Click() {
    close_comment_box();
    MSChart1->show();
    chess::GameState& g = *game_;
    const std::string text = platform::qStringToChessText(Text4->toPlainText());
    const gamefiles::SetCommentResult result = gamefiles::set_move_comment(
        g, files_, text, false, g.options.variant_color[2], false);
    if (result.change == gamefiles::CommentChange::refused)
        message_box(gamefiles::move_cannot_take_comment_message);
}

// The event filter stops the right press here after this call, so the palette replaces the text
// box's own context menu.
void frmMain::Text4_MouseDown(Qt::MouseButton button) {
    if (button == Qt::RightButton) showCharPalette(this, Text4, chess_font_family_);
}

void frmMain::mnuDeleteComments_Click() {
    gamefiles::delete_all_comments(*game_);
}

// Of the delete commands, only this one needs the game files state besides the game.
void frmMain::mnuDeleteEval_Click() {
    gamefiles::delete_evaluations(*game_, files_);
}

void frmMain::mnuDeleteVariants_Click() {
    gamefiles::delete_all_variants(*game_);
}

void frmMain::mnuDeleteLine_Click() {
    gamefiles::delete_remaining_moves(*game_);
}

void frmMain::mnuPromote_Click() {
    gamefiles::promote_variant(*game_);
}

}  // namespace korvane::mainwindow
