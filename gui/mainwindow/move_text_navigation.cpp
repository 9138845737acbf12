// Navigation through the current game by the keys of the move text, its
// caret, the navigation buttons and training mode: each step selects the
// ply's text, restores the ply's stored position and shows it on the board.
#include <QPushButton>
#include <QTextEdit>

#include "chess/board.h"
#include "chess/notation.h"
#include "chess/replay.h"
#include "eval_chart_view.h"
#include "frm_main.h"
#include "move_text_view.h"

namespace korvane::mainwindow {

namespace {

// Pawn moves carry no leading letter, so for them the piece string stays empty.
bool isPieceLetter(char c) {
    return c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K';
}

}  // namespace

// ply_text_pos counts from 1 while the selection counts from 0, hence the minus one.
void frmMain::scrollAndSelectPly(int ply) {
    const chess::GameState& g = *game_;
    // First past the move, so that text after it comes into view.
    Text1->selectText(g.ply_text_pos[ply] - 1 + 200, 0);
    Text1->selectText(g.ply_text_pos[ply] - 1, g.ply_text_len[ply]);
}

void frmMain::showPlyWithoutAnimation(int ply) {
    chess::GameState& g = *game_;
    g.current_ply = ply;
    (void)chess::restore_position(g, ply);
    g.pending_move =
        chess::to_figurine(chess::to_short_notation(g.move_text[ply]), g.options.use_figurines);
    draw_board(g);
    show_move_status(g, g.level().white_to_move);
}

void frmMain::goToStartPosition() {
    chess::GameState& g = *game_;
    // Selects the text before the first ply, from offset 0 up to where ply 0 begins.
    Text1->selectText(0, g.ply_text_pos[0] - 1);
    g.current_ply = -1;
    (void)chess::restore_position(g, -1);
    // The start position is stored with the side to move inverted, as every
    // ply is; unlike a ply's, it must be switched back to be the position.
    g.level().white_to_move = !g.level().white_to_move;
    draw_board(g);
}

// Animates the move's piece, or redraws the board without animation when the move text can't be
// read. Castling animates the king and then the rook on the mover's rank.
void frmMain::animatePlyMove(const std::string& move) {
    chess::GameState& g = *game_;
    if (move == "O-O" || move == "O-O-O") {
        const int r = g.level().white_to_move ? 10 : 3;
        if (move == "O-O") {
            animate_move(r, 7, r, 9, 0, 0, "K");
            animate_move(r, 10, r, 8, 0, 0, "R");
        } else {
            animate_move(r, 7, r, 5, 0, 0, "K");
            animate_move(r, 3, r, 6, 0, 0, "R");
        }
        return;
    }
    // Example: "e7-e8=Q" keeps all its characters and finds '=' at 5, so it animates with "Q".
    // "Ng1-f3" loses its "N" to piece and leaves 5 characters, so it animates as a plain move.
    std::string m = move;
    std::string piece;
    if (!m.empty() && isPieceLetter(m[0])) {
        piece = m.substr(0, 1);
        m.erase(0, 1);
    }
    if (m.size() < 5) {
        draw_board(g);
        show_move_status(g, g.level().white_to_move);
        return;
    }
    const int ff = static_cast<unsigned char>(m[0]) - 94;
    const int fr = m[1] - '0' + 2;
    const int tf = static_cast<unsigned char>(m[3]) - 94;
    const int tr = m[4] - '0' + 2;
    const std::size_t eq = m.find('=');
    if (m.size() == 5) {
        animate_move(fr, ff, tr, tf, 0, 0, piece);
    } else if (eq != std::string::npos && eq + 1 < m.size()) {
        animate_move(fr, ff, tr, tf, 0, 0, m.substr(eq + 1, 1));
    } else if (m.find("e.p.") != std::string::npos) {
        // Only en passant passes non-zero values in the two extra arguments: the start rank and
        // the target file.
        animate_move(fr, ff, tr, tf, fr, tf, piece);
    } else {
        draw_board(g);
        show_move_status(g, g.level().white_to_move);
    }
}

void frmMain::Text1_KeyDown(int& key_code, int /*shift*/) {
    chess::GameState& g = *game_;
    // 1. Every key closes the comment box and shows the chart.
    Text4->hide();
    Text4->setEnabled(false);
    cmdAccept->hide();
    cmdAccept->setEnabled(false);
    MSChart1->show();
    // 2. Page keys and Home/End.
    if (key_code == 34 || key_code == 35) key_code = 69;
    if (key_code == 33 || key_code == 36) key_code = 83;
    // 3. Nothing to step through.
    if (g.ply_count == 0) return;
    const int last = g.ply_count - 1;

    switch (key_code) {
        case 70:
        case 39:
        case 40:
        case 13:
        case 32:
        case 86: {
            // 4. Forward.
            const int c = Text1->selectionStart();
            // i becomes the first ply whose text starts at or after the caret, capped at last.
            // Plies with position 0 are skipped.
            int i = 0;
            while (i < last && !(g.ply_text_pos[i] != 0 && g.ply_text_pos[i] >= c)) ++i;
            // For codes 39 and 40 the search below starts at the ply under the caret itself, not
            // after it.
            if (key_code == 39 || key_code == 40) --i;
            int j = -1;
            if (c == 0) {
                j = 0;
            } else {
                for (int k = i + 1; k <= last; ++k) {
                    if (k < 0 || g.move_text[k].empty()) continue;
                    const int level = g.variation_level[k];
                    // Codes 13 and 32 skip plies deeper than the current line, so they stay in it.
                    // Code 86 skips plies of the current level, so it enters a variation.
                    if ((key_code == 13 || key_code == 32) && level > current_line_level_) continue;
                    if (key_code == 86 && level == current_line_level_) continue;
                    j = k;
                    break;
                }
                // With no later ply to go to, the key returns early and skips the common ending,
                // so key_code stays unchanged and the chart is not reset.
                if (j < 0) return;
            }
            g.variation_depth = g.variation_level[j];
            scrollAndSelectPly(j);
            // Only ply 0, the next ply of the same line, or code 13 on the main line is animated.
            // Any other jump is shown at once in short notation.
            const bool plain =
                j == 0 || (j == g.current_ply + 1 && g.variation_level[j] == current_line_level_) ||
                (key_code == 13 && current_line_level_ == 0);
            current_line_level_ = g.variation_level[j];
            g.current_ply = j;
            (void)chess::restore_position(g, j);
            g.pending_move = g.move_text[j];
            if (!plain) {
                g.pending_move = chess::to_figurine(chess::to_short_notation(g.pending_move),
                                                    g.options.use_figurines);
                draw_board(g);
                show_move_status(g, g.level().white_to_move);
            } else if (g.pending_move == "--") {
                // A null move passes the turn: the board shows the ply's
                // position (the side to move changes), but the key goes on.
                draw_board(g);
                return;
            } else {
                animatePlyMove(g.pending_move);
            }
            break;
        }
        case 37:
        case 38:
        case 66: {
            // 5. Back.
            const int c = Text1->selectionStart();
            int i = 0;
            while (i < g.ply_count && !(g.ply_text_pos[i] != 0 && g.ply_text_pos[i] >= c)) ++i;
            if (i == 0) {
                goToStartPosition();
                return;
            }
            int j = i - 1;
            while (j > 0 && g.move_text[j].empty()) --j;
            if (g.move_text[j].empty()) {
                goToStartPosition();
                return;
            }
            g.variation_depth = g.variation_level[j];
            scrollAndSelectPly(j);
            showPlyWithoutAnimation(j);
            break;
        }
        case 69: {
            // 6. The last ply with a move.
            int j = last;
            while (j > 0 && g.move_text[j].empty()) --j;
            if (g.move_text[j].empty()) return;
            g.variation_depth = g.variation_level[j];
            scrollAndSelectPly(j);
            showPlyWithoutAnimation(j);
            break;
        }
        case 83:
            // 7. The start position.
            goToStartPosition();
            return;
        case 67:
            // 8. The comment box comes with game editing; until then the key does nothing.
            break;
        default:
            break;
    }
    // 9. Common ending.
    skip_form_paint_ = false;
    reset_eval_chart();
    skip_form_paint_ = true;
    key_code = 0;
}

void frmMain::Text1_SelChange() {
    chess::GameState& g = *game_;
    Text4->hide();
    Text4->setEnabled(false);
    cmdAccept->hide();
    cmdAccept->setEnabled(false);
    MSChart1->show();
    // The right button flag comes from Text1_MouseDown, so a selection made with the right button
    // does not move the board.
    if (g.ply_text_pos[0] < 9 || press_.right_button_down) return;
    const int c = Text1->selectionStart();
    int i = 0;
    // i becomes the first ply whose text ends at or after the caret, so a caret inside a move's
    // text selects that move.
    while (!(i >= g.ply_count ||
             (g.ply_text_pos[i] != 0 && c <= g.ply_text_pos[i] + g.ply_text_len[i])))
        ++i;
    if (i == 0 && g.ply_text_pos[0] > c) {
        goToStartPosition();
        return;
    }
    int j = i;
    while (j <= chess::last_ply && g.move_text[j].empty()) ++j;
    // Gives up when the search runs past the last stored ply or past the game's plies.
    if (j > chess::last_ply || j >= g.ply_count) return;
    g.variation_depth = g.variation_level[j];
    scrollAndSelectPly(j);
    current_line_level_ = g.variation_level[j];
    showPlyWithoutAnimation(j);
    reset_eval_chart();
}

void frmMain::Text1_MouseDown(Qt::MouseButton button) {
    // The move text's pop-up menu comes with game editing.
    press_.right_button_down = button == Qt::RightButton;
}

void frmMain::sendNavigationKey(int key_code) {
    // Passes a copy, so the caller's code is not zeroed, and gives the focus back to the move
    // text.
    Text1_KeyDown(key_code, 0);
    if (Text1->isVisible()) Text1->setFocus();
}

void frmMain::trainingStep(bool main_line) {
    chess::GameState& g = *game_;
    // If no later ply qualifies, the replay goes to last_ply.
    int p = chess::last_ply;
    for (int k = g.current_ply + 1; k <= (main_line ? chess::last_ply - 1 : chess::last_ply); ++k) {
        if (g.move_text[k].empty()) continue;
        // On the main line a ply counts only if the next ply has text and is on level 0. The loop
        // stops at last_ply - 1, so k + 1 stays in range.
        if (main_line && (g.move_text[k + 1].empty() || g.variation_level[k + 1] != 0)) continue;
        p = k;
        break;
    }
    // The game is replayed up to the chosen ply. Code 39 then selects and shows it, starting its
    // search at the ply under the caret.
    chess::replay_to_move(g, p);
    int key = 39;
    Text1_KeyDown(key, 0);
}

void frmMain::cmdMain_Click() {
    // In training mode the main-line, variation and forward buttons replay moves instead of only
    // stepping through the text.
    if (mnuTraining->isChecked()) {
        trainingStep(true);
    } else {
        sendNavigationKey(13);
    }
}

void frmMain::cmdVar_Click() {
    if (mnuTraining->isChecked()) {
        trainingStep(false);
    } else {
        sendNavigationKey(86);
    }
}

void frmMain::cmdAvanti_Click() {
    if (mnuTraining->isChecked()) {
        trainingStep(false);
    } else {
        sendNavigationKey(70);
    }
}

void frmMain::cmdStart_Click() {
    sendNavigationKey(83);
}
void frmMain::cmdIndietro_Click() {
    sendNavigationKey(37);
}
void frmMain::cmdEnd_Click() {
    sendNavigationKey(69);
}

}  // namespace korvane::mainwindow
