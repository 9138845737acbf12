// The main window on the offscreen platform with a scratch folder of its
// own and message boxes recorded instead of shown: the fixture of the
// window's tests.
#pragma once

#include <QPointF>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../support/scratch_dir.h"
#include "board_view.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "database/list_columns.h"
#include "frm_main.h"
#include "message_box.h"

namespace korvane::mainwindow::test {

using korvane::testing::ScratchDir;

inline MainWindowPaths scratchPaths(const ScratchDir& dir) {
    MainWindowPaths paths;
    paths.data_folder = KORVANE_SOURCE_DATA_DIR;
    paths.settings_file = dir / "korvane.ini";
    paths.recent_files_store = dir / "recent_files.ini";
    paths.home_folder = dir.path();
    paths.engine_path = dir / "vlek";
    return paths;
}

// Records message boxes instead of showing them.
class QuietMessages {
  public:
    QuietMessages() {
        previous_ = platform::setMessageBoxPresenter(
            [this](QWidget*, const platform::MessageBoxRequest& request) {
                texts.push_back(request.text.toStdString());
                icons.push_back(request.icon);
                return platform::MessageAnswer::Ok;
            });
    }
    ~QuietMessages() { platform::setMessageBoxPresenter(previous_); }
    std::vector<std::string> texts;
    std::vector<platform::MessageIcon> icons;

  private:
    platform::MessageBoxPresenter previous_;
};

// A window with its own scratch folder.
struct Window {
    ScratchDir dir;
    QuietMessages messages;
    std::unique_ptr<frmMain> win;

    explicit Window(const QStringList& arguments = {}) {
        win = std::make_unique<frmMain>(scratchPaths(dir), arguments);
        win->resize(1000, 720);
        win->show();
    }
    ~Window() {
        if (win) win->close();
    }
    chess::GameState& g() { return win->game(); }

    // Sets up an empty game from fen and draws it.
    void startFrom(const std::string& fen) {
        chess::GameState& game = g();
        const auto error = chess::read_fen(game, fen);
        ASSERT_FALSE(error.has_value()) << fen;
        game.ply_count = 0;
        game.move_bytes.fill(0);
        game.move_text.fill(std::string());
        game.variation_level.fill(0);
        ASSERT_FALSE(chess::save_position(game, -1));
        game.current_ply = -1;
        win->draw_board(game);
    }

    // The centre pixel of the square of a text such as "e2".
    QPointF centre(std::string_view square) const {
        const BoardGeometry& geo = win->Picture1->geometry();
        const BoardPixel p = geo.squareOrigin(square[1] - '0' + 2, square[0] - 'a' + 3);
        return {p.x + geo.square_size / 2.0, p.y + geo.square_size / 2.0};
    }

    // Drags a piece from one square to another through the board's handlers.
    void drag(std::string_view from, std::string_view to) {
        const QPointF a = centre(from);
        const QPointF b = centre(to);
        win->Picture1_MouseDown(Qt::LeftButton, a.x(), a.y());
        win->Picture1_MouseMove((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
        win->Picture1_MouseMove(b.x(), b.y());
        win->Picture1_MouseUp(Qt::LeftButton, b.x(), b.y());
    }

    // Whether row `row` of the list shown draws its tick.
    bool rowTicked(int row) const {
        return win->list_model->index(row, database::col_number).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // Ticks row `row` of the list, as a press on its box does.
    void tickRow(int row) {
        win->list_model->setData(win->list_model->index(row, database::col_number), Qt::Checked, Qt::CheckStateRole);
    }
};


}  // namespace korvane::mainwindow::test
