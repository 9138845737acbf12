// The main window's side of the player and ECO statistics: "Player
// statistics" and "ECO statistics" of the "&Export and search" menu, the ECO
// statistics window they open, and the Elo curve drawn into the evaluation
// chart. The collection itself is the statistics library's.
#include <QAction>

#include "eval_chart_view.h"
#include "frm_main.h"
#include "input_box.h"
#include "platform/chess_text.h"
#include "statistics/frm_eco.h"

namespace korvane::mainwindow {

void frmMain::setupStatisticsCommands() {
    mnuStatistics->setEnabled(true);
    connect(mnuStatistics, &QAction::triggered, this, [this] { mnuStatistics_Click(); });
    mnuECOStat->setEnabled(true);
    connect(mnuECOStat, &QAction::triggered, this, [this] { mnuECOStat_Click(); });
}

void frmMain::mnuStatistics_Click() {
    // 1-2. The player, "*" for all players; no answer ends the command.
    const std::optional<QString> answer =
        askInputBox(this, QString::fromLatin1(statistics::player_statistics_prompt) + QStringLiteral("\n\n"),
                    QString::fromLatin1(statistics::player_statistics_title), QString());
    if (!answer || answer->isEmpty()) return;
    std::string name = platform::qStringToChessText(*answer);
    if (name == statistics::all_players_answer) name.clear();
    // 3-5. The collection and its window.
    statistics::CollectRequest request;
    request.name = name;
    request.spelling_tolerant = options_.spelling_tolerant;
    statistics::collect_player_games(player_stats_, db_, dw_, request);
    showEcoWindow(statistics::eco_window_caption(name));
    set_status_panel(database::activity_panel, "");
    // 6-7. The Elo curve of the found games.
    if (player_stats_.stat_games == 0) return;
    set_elo_curve(statistics::elo_curve(player_stats_));
}

void frmMain::mnuECOStat_Click() {
    statistics::CollectRequest request;
    // The header search's "First player" as last entered (empty: all games).
    request.name = search_criteria_.search_player1;
    request.spelling_tolerant = options_.spelling_tolerant;
    statistics::collect_player_games(player_stats_, db_, dw_, request);
    showEcoWindow(statistics::eco_statistics_caption);
    // The scan is over: "Processing games" would otherwise stay in the status bar.
    set_status_panel(database::activity_panel, "");
}

void frmMain::showEcoWindow(const std::string& caption) {
    // A new window each time: it opens on letter A with totals of the new tables.
    if (frmEco1) delete frmEco1.data();
    showGameChart();
    auto* window = new statistics::frmEco(player_stats_, this);
    // The Elo curve lasts while its statistics are shown.
    window->on_close = [this] { showGameChart(); };
    frmEco1 = window;
    // The caption holds a player's name: plain Windows-1252 text, no chess signs.
    frmEco1->setWindowTitle(platform::windows1252ToQString(caption));
    frmEco1->show();
}

statistics::frmEco* frmMain::ecoWindow() const {
    return frmEco1.data();
}

void frmMain::showGameChart() {
    if (!MSChart1->eloCurveShown()) return;
    MSChart1->showGameChart();
    reset_eval_chart();
}

void frmMain::set_elo_curve(const chess::EloCurve& curve) {
    MSChart1->hide();
    MSChart1->setEloCurve(curve);
    MSChart1->show();
}

}  // namespace korvane::mainwindow
