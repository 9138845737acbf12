// The main window on the offscreen platform: the board drawn from the model,
// moves dragged on it compared with stockfish's move list, the picture after
// a move update equal to a full redraw, and start-up and shutdown with the
// settings file.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "../support/scratch_dir.h"
#include "board_view.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/replay.h"
#include "eval_chart_view.h"
#include "frm_main.h"
#include "frm_promote.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/gamefiles_state.h"
#include "message_box.h"
#include "move_text_view.h"
#include "open_dialog.h"
#include "recent_files.h"
#include "settings_file.h"
#include "main_window_fixture.h"
#include "status_panels.h"

namespace korvane::mainwindow {
namespace {

using korvane::testing::ScratchDir;
using namespace korvane::mainwindow::test;

// Answers the promotion question with a fixed piece.
class PromoteTo {
  public:
    // Installs a presenter that answers every promotion question with the given suffix, such as
    // "=Q", and keeps the presenter it replaced.
    explicit PromoteTo(std::string suffix) {
        previous_ = setPromotionPresenter([suffix](QWidget*) { return suffix; });
    }
    // Puts the replaced presenter back, so each answer holds only for the scope of this object.
    ~PromoteTo() { setPromotionPresenter(previous_); }

  private:
    PromotionPresenter previous_;
};

// Maps the board array's indices to square text: rank index 3 and file index 3 give "a1", and (10,
// 10) gives "h8". This is the inverse of the fixture's centre().
std::string squareText(int rank, int file) {
    return std::string{static_cast<char>('a' + file - 3), static_cast<char>('0' + rank - 2)};
}

// The moves stockfish counts with "go perft 1", as coordinate texts.
std::set<std::string> stockfishMoves(const std::string& fen) {
    ScratchDir dir;
    // Pipes three commands into one stockfish run. The FEN is placed inside the single-quoted
    // printf text, and the executable path is quoted as well.
    const std::string command = "printf 'position fen " + fen + "\\ngo perft 1\\nquit\\n' | '" +
                                std::string(STOCKFISH_EXECUTABLE) + "'";
    const std::string output = korvane::testing::run_in(dir.path(), command);
    std::set<std::string> moves;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // "go perft 1" prints one line per legal move: "e2e4: 1", or "e7e8q: 1" for a promotion,
        // so the colon falls at 4 or 5. Summary lines such as "Nodes searched: 20" have it
        // elsewhere and are left out.
        const auto colon = line.find(": ");
        if (colon == 4 || colon == 5) moves.insert(line.substr(0, colon));
    }
    return moves;
}

// Every drag of a piece of the side to move to every square, with each
// promotion piece for pawns on their seventh rank; the drags the window
// takes, as coordinate texts.
std::set<std::string> acceptedDrags(Window& w, const std::string& fen) {
    std::set<std::string> accepted;
    w.startFrom(fen);
    // Copied once, before any drag. Each attempt below restarts from the same FEN, so this copy
    // still holds the start position.
    const chess::Position start = w.g().level();
    // Indices 3 to 10 on both axes are the 64 playing squares; the lower indices belong to the
    // border around the board.
    for (int fr = 3; fr <= 10; ++fr) {
        for (int ff = 3; ff <= 10; ++ff) {
            const std::uint8_t code = start.at(fr, ff);
            // Skips empty squares and the pieces of the side not to move: a black piece while
            // white is to move, or a white piece while black is to move.
            if (code == chess::empty_cell || chess::is_black_piece(code) == start.white_to_move)
                continue;
            const bool pawn = chess::piece_type(code) == chess::pawn_type;
            // Rank index 9 is the seventh rank for white and index 4 the second rank for black,
            // the ranks from which a pawn move promotes.
            const bool seventh = pawn && fr == (start.white_to_move ? 9 : 4);
            const std::vector<std::string> suffixes =
                seventh ? std::vector<std::string>{"=Q", "=R", "=B", "=N"}
                        : std::vector<std::string>{""};
            for (int tr = 3; tr <= 10; ++tr) {
                for (int tf = 3; tf <= 10; ++tf) {
                    for (const std::string& suffix : suffixes) {
                        // A new presenter and a fresh position for every attempt, so an accepted
                        // earlier drag cannot carry over into the next one.
                        PromoteTo promote(suffix);
                        w.startFrom(fen);
                        w.drag(squareText(fr, ff), squareText(tr, tf));
                        // The window leaves ply_count at 0 when it rejects a drag, and that covers
                        // a drop back onto the start square too.
                        if (w.g().ply_count == 0) continue;
                        std::string uci = squareText(fr, ff) + squareText(tr, tf);
                        // Turns "=N" into "n", so a promotion reads "b7a8n", the same form as in
                        // stockfish's move list.
                        if (!suffix.empty()) uci += static_cast<char>(std::tolower(suffix[1]));
                        accepted.insert(uci);
                    }
                }
            }
        }
    }
    return accepted;
}

// Nine positions with castling on both sides, en passant for both colours, and promotions with and
// without capture.
const char* const kPerftPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/2k5/3Pp3/8/8/4K2B b - d3 0 1",
};

TEST(BoardMoveEntry, AcceptedDragsEqualStockfishMoves) {
    // The stockfish path is fixed when the tests are built. When it contains "NOTFOUND" the test
    // is skipped rather than failed.
    if (std::string(STOCKFISH_EXECUTABLE).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "stockfish not found";
    }
    // One window serves all nine positions; acceptedDrags resets it through startFrom for every
    // drag.
    Window w;
    for (const char* fen : kPerftPositions) {
        const std::set<std::string> expected = stockfishMoves(fen);
        // Guards against empty stockfish output, which would otherwise pass if the window also
        // accepted nothing.
        EXPECT_GE(expected.size(), 5U) << fen;
        EXPECT_EQ(acceptedDrags(w, fen), expected) << fen;
    }
}

TEST(BoardMoveEntry, BlackAtTheBottomTakesTheSameMoves) {
    if (std::string(STOCKFISH_EXECUTABLE).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "stockfish not found";
    }
    Window w;
    // Turns the board; centre() goes through the board's geometry, so the same square names still
    // reach the right squares of the turned picture.
    w.win->mnuBab_Click();
    const char* fen = kPerftPositions[1];
    EXPECT_EQ(acceptedDrags(w, fen), stockfishMoves(fen));
}

TEST(BoardMoveEntry, IllegalDragIsReportedAndChangesNothing) {
    Window w;
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Text7 shows the current FEN, so an unchanged text shows that the rejected drag left the
    // position alone.
    const std::string fen_before = w.g().current_fen;
    w.drag("e2", "e5");
    EXPECT_EQ(w.g().ply_count, 0);
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "e2-e5 illegal move!");
    EXPECT_EQ(w.win->Text7->text().toStdString(), fen_before);
    // The piece is back on its square: the picture is that of a full redraw.
    const QImage after = w.win->Picture1->canvas();
    w.win->draw_board(w.g());
    EXPECT_EQ(after, w.win->Picture1->canvas());
}

// Every move entered on the board is written to the one-game scratch pair of
// the private folder, which reads back with the same move bytes.
TEST(BoardMoveEntry, EnteredMovesAreWrittenToTheScratchGame) {
    // The window's home folder is its scratch directory, so the scratch game pair is written
    // there.
    Window w;
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    ASSERT_EQ(w.g().ply_count, 2);
    const std::filesystem::path base = w.dir / gamefiles::temp_game_base_name;
    gamefiles::CbfCodecState state;
    // Returns either the index or an error text; the text is printed when the check fails.
    auto index = gamefiles::read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<gamefiles::CbiIndex>(index))
        << std::get<std::string>(index);
    // Record 1 is the one game of the scratch pair.
    auto record = gamefiles::read_cbf_record_file(state, base, 1);
    ASSERT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(record))
        << std::get<std::string>(record);
    const auto& bytes = std::get<gamefiles::CbfRecord>(record).move_bytes;
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], w.g().move_bytes[0]);
    EXPECT_EQ(bytes[1], w.g().move_bytes[1]);
    EXPECT_TRUE(w.messages.texts.empty());
}

TEST(BoardMoveEntry, ReleaseWithoutAPressOnAPieceDoesNothing) {
    Window w;
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    w.drag("e2", "e2");  // a drag from e2 leaves its start square behind
    // A marker text, so any status written by the presses below would show up as a change.
    w.win->StatusBar1->setPanelText(2, QStringLiteral("unchanged"));
    // A press on an empty square, then a release on e4: no e2-e4.
    const QPointF empty = w.centre("e4");
    w.win->Picture1_MouseDown(Qt::LeftButton, empty.x(), empty.y());
    w.win->Picture1_MouseUp(Qt::LeftButton, empty.x(), empty.y());
    // A press in the bottom margin, then a release on e4.
    const BoardGeometry& geo = w.win->Picture1->geometry();
    // The y value lies below the last row of squares, which ends 8 squares plus the border from
    // the top, so the press is not on any square.
    w.win->Picture1_MouseDown(Qt::LeftButton, empty.x(), 8.8 * geo.square_size + geo.board_border);
    w.win->Picture1_MouseUp(Qt::LeftButton, empty.x(), empty.y());
    EXPECT_EQ(w.g().ply_count, 0);
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "unchanged");
}

TEST(BoardMoveEntry, RightPressRemembersThePlaceAndStartsNoDrag) {
    Window w;
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const QPointF a = w.centre("e2");
    const QPointF b = w.centre("e4");
    w.win->Picture1_MouseDown(Qt::RightButton, a.x(), a.y());
    w.win->Picture1_MouseUp(Qt::RightButton, b.x(), b.y());
    EXPECT_EQ(w.g().ply_count, 0);
    // The press position is kept rounded to the nearest whole pixel.
    EXPECT_EQ(w.win->boardPress().board_mouse_x, static_cast<int>(std::nearbyint(a.x())));
    // The flag is still set after the release, so the right press is remembered.
    EXPECT_TRUE(w.win->navigation().state.right_button_down);
}

TEST(BoardMoveEntry, RealMouseEventsEnterAMove) {
    Window w;
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    QWidget* board = w.win->Picture1;
    const QPoint a = w.centre("g1").toPoint();
    const QPoint b = w.centre("f3").toPoint();
    // Sends real events to the board widget, so its own mouse handlers turn them into the
    // Picture1_Mouse calls, unlike drag(), which calls those handlers directly.
    QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(board, b);
    QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, b);
    EXPECT_EQ(w.g().ply_count, 1);
    EXPECT_EQ(w.win->Text7->text().toStdString(),
              "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1");
    EXPECT_TRUE(w.win->Text1->isVisible());
    // The knight is written as the chess font's figurine when the font was found.
    const std::string knight =
        w.win->use_figurines() ? std::string(1, static_cast<char>(164)) : "N";
    EXPECT_NE(w.win->Text1->model().plain().find("1." + knight + "f3"), std::string::npos);
}

// One move per case; promotion is empty unless the move promotes, and then it is the answer
// PromoteTo gives.
struct AnimationCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    const char* promotion;
};

// Covers each way a move changes more than two squares: castling moves the rook as well, en
// passant removes a pawn from a third square, and promotion swaps the piece.
const AnimationCase kAnimationCases[] = {
    {"quiet", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1", "f3", ""},
    {"capture", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4", "d5", ""},
    {"white_short_castle", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "g1", ""},
    {"black_long_castle", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "c8", ""},
    {"en_passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5", "f6", ""},
    {"black_en_passant", "8/8/8/2k5/3Pp3/8/8/4K2B b - d3 0 1", "e4", "d3", ""},
    {"promotion_capture", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", "b7", "a8", "=N"},
    {"black_promotion", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "g2", "g1", "=Q"},
};

// After a move the picture of the move update equals that of a full redraw,
// for every board style, in both orientations.
TEST(MoveAnimation, PictureEqualsFullRedraw) {
    Window w;
    // Every board style, in both orientations, for all eight cases.
    for (int style = 0; style < kBoardStyleCount; ++style) {
        w.win->mnuBoardType_Click(style);
        for (bool white_at_bottom : {true, false}) {
            if (white_at_bottom) {
                w.win->mnuWab_Click();
            } else {
                w.win->mnuBab_Click();
            }
            for (const AnimationCase& c : kAnimationCases) {
                SCOPED_TRACE(std::string(c.name) + " style " + std::to_string(style) +
                             (white_at_bottom ? " white" : " black"));
                // An empty answer is installed for the cases that don't promote; those moves never
                // ask the question.
                PromoteTo promote(c.promotion);
                w.startFrom(c.fen);
                w.drag(c.from, c.to);
                ASSERT_EQ(w.g().ply_count, 1);
                // The picture after the move update is kept before the full redraw overwrites the
                // canvas.
                const QImage animated = w.win->Picture1->canvas();
                const std::string fen_shown = w.win->Text7->text().toStdString();
                w.win->draw_board(w.g());
                EXPECT_EQ(animated, w.win->Picture1->canvas());
                EXPECT_EQ(fen_shown, w.win->Text7->text().toStdString());
            }
        }
    }
}

TEST(BoardDrawing, EmptyBoardAndSpriteTables) {
    Window w;
    chess::GameState& g = w.g();
    // Empties the position; a board with no pieces must draw no sprites and leave the canvas equal
    // to the bare board picture.
    chess::clear_with_border(g.level());
    w.win->draw_board(g);
    EXPECT_EQ(w.win->Picture1->whiteSpriteCount(), 0);
    EXPECT_EQ(w.win->Picture1->blackSpriteCount(), 0);
    EXPECT_EQ(w.win->Picture1->canvas(), w.win->Picture1->boardPicture());
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // The sprite tables are read from index 1 below. Scanning from rank 1 and the a-file, white's
    // 1 is the a1 rook and 5 is the e1 king.
    EXPECT_EQ(w.win->Picture1->whiteSpriteCount(), 16);
    EXPECT_EQ(w.win->Picture1->blackSpriteCount(), 16);
    // Scan order: rank 1 first, a-file first.
    EXPECT_EQ(w.win->Picture1->whiteSprite(1).piece, chess::white_rook);
    EXPECT_EQ(w.win->Picture1->whiteSprite(5).piece, chess::white_king);
    // Black's first sprite is a pawn, because the scan reaches a7 on rank 7 before the pieces on
    // rank 8.
    EXPECT_EQ(w.win->Picture1->blackSprite(1).piece, chess::black_pawn);
    EXPECT_EQ(w.win->StatusBar1->panelText(3).toStdString(), "hm-1");
}

TEST(BoardDrawing, KeyColourIsTransparent) {
    Window w;
    w.startFrom("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const BoardView& view = *w.win->Picture1;
    const BoardGeometry& geo = view.geometry();
    // Rank index 3 and file index 7 are e1, the white king's square.
    const BoardPixel e1 = geo.squareOrigin(3, 7);
    // The corner pixel of a piece cell is key colour: the board shows through.
    EXPECT_EQ(view.canvas().pixel(e1.x, e1.y), view.boardPicture().pixel(e1.x, e1.y));
    // Somewhere in the square the king covers the board.
    bool covered = false;
    // Both loops stop at the first pixel the king changes.
    for (int y = 0; y < geo.square_size && !covered; ++y) {
        for (int x = 0; x < geo.square_size && !covered; ++x) {
            covered = view.canvas().pixel(e1.x + x, e1.y + y) !=
                      view.boardPicture().pixel(e1.x + x, e1.y + y);
        }
    }
    EXPECT_TRUE(covered);
}

// A repaint shows the model's position even when it changed without a redraw.
TEST(BoardDrawing, RepaintFollowsTheModel) {
    Window w;
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Changes the model only: nothing is drawn until the grab below forces a paint.
    ASSERT_FALSE(chess::read_fen(w.g(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    (void)w.win->Picture1->grab();
    const QImage painted = w.win->Picture1->canvas();
    w.win->draw_board(w.g());
    EXPECT_EQ(painted, w.win->Picture1->canvas());
}

TEST(BoardAppearance, SizesStylesAndSets) {
    Window w;
    // Picks the large board; the test accepts either 50 or 60 pixels per square.
    w.win->mnuBoard_Click(3);
    const int large = w.win->Picture1->geometry().square_size;
    EXPECT_TRUE(large == 50 || large == 60);
    EXPECT_EQ(w.win->Picture1->width(), 9 * large);
    // The border is half a square, so at 60 pixels the board is 540 wide with a 30-pixel border.
    EXPECT_EQ(w.win->Picture1->geometry().board_border, large / 2);
    w.win->mnuPieces_Click(1);
    EXPECT_EQ(w.win->piece_set(), 1);
    EXPECT_TRUE(w.win->mnuPieces[1]->isChecked());
    w.win->mnuBoardType_Click(2);
    EXPECT_EQ(w.win->board_style(), 2);
    EXPECT_TRUE(w.messages.texts.empty());
}

TEST(BoardAppearance, MissingBitmapKeepsTheBoardAndNamesTheFile) {
    ScratchDir data;
    ScratchDir dir;
    QuietMessages messages;
    MainWindowPaths paths = scratchPaths(dir);
    // A data folder whose graphics hold only the small classic board and standard pieces.
    std::filesystem::create_directories(data / "graphics");
    // Only the classic board and standard pieces, at 32 and 40 pixels, so choosing the wooden
    // style must fail to find its bitmap.
    for (const char* name : {"board_classic_32_32.bmp", "standard_32_32.bmp",
                             "board_classic_40_40.bmp", "standard_40_40.bmp"}) {
        std::filesystem::copy_file(
            std::filesystem::path(KORVANE_SOURCE_DATA_DIR) / "graphics" / name,
            data / "graphics" / name);
    }
    paths.data_folder = data.path();
    frmMain win(paths, {});
    const int size = win.Picture1->geometry().square_size;
    const QImage before = win.Picture1->canvas();
    // Asks for wooden boards (style 1), whose files are missing.
    win.mnuBoardType_Click(1);
    ASSERT_EQ(messages.texts.size(), 1U);
    EXPECT_NE(messages.texts[0].find("board_wooden_"), std::string::npos);
    // On failure the earlier style, its menu tick, its square size and the picture all stay as
    // they were.
    EXPECT_EQ(win.board_style(), 0);
    EXPECT_TRUE(win.mnuBoardType[0]->isChecked());
    EXPECT_EQ(win.Picture1->geometry().square_size, size);
    EXPECT_EQ(win.Picture1->canvas(), before);
}

TEST(PlayerLabels, NamesAndRatingsOnTheirSides) {
    Window w;
    chess::GameHeader header;
    header.hdr_white = "Morphy";
    header.hdr_white_elo = "2450";
    header.hdr_black = "Anderssen";
    header.hdr_black_elo = "1600";
    w.win->show_player_labels(header);
    // Label1 is the top label; with white at the bottom it names black. White's rating 2450 is
    // shown in parentheses, while black's 1600 is not shown at all.
    EXPECT_EQ(w.win->Label1->text().toStdString(), "Anderssen");
    EXPECT_EQ(w.win->Label2->text().toStdString(), "Morphy (2450)");
    w.win->game().header = header;
    // Turning the board swaps the two labels, using the header stored in the game.
    w.win->mnuBab_Click();
    EXPECT_EQ(w.win->Label1->text().toStdString(), "Morphy (2450)");
    EXPECT_EQ(w.win->Label2->text().toStdString(), "Anderssen");
}

TEST(MoveStatus, NumberAndCapture) {
    Window w;
    chess::GameState& g = w.g();
    g.level().level_ply = 1;
    g.pending_move = "e4";
    w.win->show_move_status(g, false);
    // rfind(…, 0) == 0 tests that the text begins with the prefix. An odd level_ply gives the
    // white move form "1.e4 ".
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString().rfind("1.e4 ", 0), 0U);
    g.level().level_ply = 2;
    g.pending_move = "e5";
    w.win->show_move_status(g, true);
    // An even level_ply gives the black form "1...e5 ".
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString().rfind("1...e5 ", 0), 0U);
    g.level().level_ply = 2;
    g.pending_move = "exd5";
    w.win->show_move_status(g, true);
    // With the same arguments, the capture "exd5" makes the panel read "takes" instead of a
    // numbered move.
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "takes");
}

TEST(EvalChart, MarkerStandsOnTheMainLinePly) {
    Window w;
    chess::GameState& g = w.g();
    chess::EvalChart chart;
    // A four-row chart: row n stands for the nth main-line move.
    chart.material = {0, 0, 1, 1};
    chart.evaluation = {0.1, 0.2, 0.3, 0.4};
    chart.rows = 4;
    w.win->set_eval_chart(chart);
    g.move_text[0] = "e2-e4";
    g.move_text[1] = "e7-e5";
    g.move_text[2] = "Ng1-f3";
    g.variation_level[2] = 0;
    // Ply 3 holds no move text; ply 4 lies at variation level 1, so only plies 0, 1 and 2 are
    // main-line moves.
    g.move_text[3] = "";  // a variation marker
    g.move_text[4] = "d2-d4";
    g.variation_level[4] = 1;
    g.ply_count = 5;
    g.current_ply = 2;
    w.win->reset_eval_chart();
    // Ply 2 is the third main-line move, 2.Nf3, so the marker stands on row 3.
    EXPECT_EQ(w.win->MSChart1->markerRow(), 3);
    EXPECT_TRUE(w.win->MSChart1->isVisible());
    g.current_ply = 4;  // inside a variation: the last main-line row
    w.win->reset_eval_chart();
    EXPECT_EQ(w.win->MSChart1->markerRow(), 3);
    g.current_ply = -1;  // the start position has no row: the chart stays hidden
    w.win->reset_eval_chart();
    EXPECT_FALSE(w.win->MSChart1->isVisible());
    // Series 4 holds the evaluation values that were set.
    EXPECT_EQ(w.win->MSChart1->seriesValues(4), chart.evaluation);
}

TEST(MoveText, CrLfCountsTwiceInTheModelAndOnceInTheView) {
    Window w;
    MoveTextView& text = *w.win->Text1;
    text.clearText();
    w.win->rtf_append("game1 \r\n", true, kGameLineColour);
    w.win->rtf_append("1.e4 ", false, 0);
    // The model counts "\r\n" as two characters: "game1 \r\n" is 8 and "1.e4 " is 5, so the length
    // is 13, while the view shows a single "\n".
    EXPECT_EQ(w.win->move_text_length(), 13);
    EXPECT_EQ(text.toPlainText().toStdString(), "game1 \n1.e4 ");
    // Position 13 is the end of the text in model counting.
    w.win->rtf_insert("e5 ", 13, false, 255);
    w.win->select_move_text(8, 4);  // "1.e4" after the line break
    EXPECT_EQ(text.textCursor().selectedText().toStdString(), "1.e4");
    // Removes the 5 characters "1.e4 " that start at model position 8, just after the line break.
    w.win->rtf_delete(8, 5);
    EXPECT_EQ(w.win->move_text_plain(), "game1 \r\ne5 ");
    EXPECT_EQ(text.toPlainText().toStdString(), "game1 \ne5 ");
    // Markup in a text stays text.
    w.win->rtf_append("<b>x</b>", false, 0);
    EXPECT_NE(text.toPlainText().toStdString().find("<b>x</b>"), std::string::npos);
}

TEST(StartUp, TitleStartPositionAndGameLine) {
    Window w;
    EXPECT_EQ(w.win->windowTitle().toStdString(), "Korvane V3.0");
    EXPECT_EQ(w.win->Text7->text().toStdString(),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(w.g().current_ply, -1);
    EXPECT_EQ(w.g().current_game, 1);
    // The text opens with a single marker character before the first game's line.
    EXPECT_EQ(w.win->move_text_plain(), std::string(1, static_cast<char>(182)) + "game1 \r\n");
    EXPECT_TRUE(w.win->white_at_bottom());
    EXPECT_EQ(w.win->list_model->columnCount(), kGameListColumnCount);
    EXPECT_EQ(w.win->list_model->headerData(14, Qt::Horizontal).toString().toStdString(),
              "move list");
    EXPECT_GT(w.win->list_page_rows(), 0);
    // The notation area in analysis is exactly 2000 units shorter than the normal one.
    EXPECT_EQ(w.win->notation_height_analysis(), w.win->notation_height() - 2000);
    EXPECT_EQ(w.win->MSChart1->rowCount(), EvalChartView::kStartRows);
    EXPECT_FALSE(w.win->MSChart1->isVisible());
    EXPECT_TRUE(w.messages.texts.empty());
    // The defaults: the book and the engine named in panels 8 and 6.
    EXPECT_EQ(w.win->StatusBar1->panelText(8).toStdString(), "ECOMast.cbk ");
    EXPECT_EQ(w.win->StatusBar1->panelText(6).toStdString(), "vlek     ");
}

TEST(StartUp, CommandLineDatabaseThatIsMissingOpensNothing) {
    Window w({QStringLiteral("/some where/Games.CBF"), QStringLiteral("ignored")});
    ASSERT_EQ(w.messages.texts.size(), 1U);
    // The message gives the path without its suffix. The second command-line argument plays no
    // part.
    EXPECT_EQ(w.messages.texts[0], "CBI File does not exist:\r\n/some where/Games");
    EXPECT_EQ(w.win->database_name(), "");
    EXPECT_EQ(w.win->StatusBar1->panelText(1).toStdString(), "");
    EXPECT_EQ(w.win->list_model->rowCount(), 0);
}

TEST(StartUp, BookAndEngineLoseTheirSuffixWhateverTheCase) {
    ScratchDir dir;
    QuietMessages messages;
    const MainWindowPaths paths = scratchPaths(dir);
    Options options;
    default_settings(options, {paths.data_folder, paths.home_folder, paths.engine_path});
    // Upper-case suffixes, to show that they are removed whatever their case.
    options.default_book = "/Books/ECOMast.CBK";
    options.default_engine = "/Engines/Vlek.EXE";
    ASSERT_FALSE(save_settings(paths.settings_file, options).has_value());
    frmMain win(paths, {});
    EXPECT_EQ(win.options().book_name, "/Books/ECOMast");
    EXPECT_EQ(win.engine1_path(), "/Engines/Vlek");
    // The panel adds its own lower-case ".cbk" to the name that was stripped.
    EXPECT_EQ(win.StatusBar1->panelText(8).toStdString(), "ECOMast.cbk ");
    EXPECT_EQ(win.StatusBar1->panelText(6).toStdString(), "Vlek     ");
}

TEST(Shutdown, ClosingSavesTheSettingsAndTheyReadBack) {
    ScratchDir dir;
    QuietMessages messages;
    const MainWindowPaths paths = scratchPaths(dir);
    {
        frmMain win(paths, {});
        win.options().human_player_name = "Paul \"the\" player";
        win.mnuMainLineBold->setChecked(true);
        win.mnuMainLineBold_Click();
        win.show();
        win.close();
        EXPECT_EQ(win.settingsError(), "");
    }
    const std::string written = korvane::testing::read_file(paths.settings_file);
    // In the file the value is quoted, and each quote inside it is doubled.
    EXPECT_NE(written.find("\"Paul \"\"the\"\" player\""), std::string::npos);
    frmMain again(paths, {});
    EXPECT_EQ(again.options().human_player_name, "Paul \"the\" player");
    EXPECT_TRUE(again.options().main_line_bold);
    EXPECT_TRUE(again.mnuMainLineBold->isChecked());
    EXPECT_TRUE(again.game().options.main_line_bold);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(Shutdown, ExitSavesAndClosesTheWindow) {
    ScratchDir dir;
    QuietMessages messages;
    const MainWindowPaths paths = scratchPaths(dir);
    frmMain win(paths, {});
    win.show();
    // The file does not exist beforehand, so its presence afterwards shows that exit wrote it.
    ASSERT_FALSE(std::filesystem::exists(paths.settings_file));
    win.mnuExit_Click();
    EXPECT_TRUE(std::filesystem::exists(paths.settings_file));
    EXPECT_FALSE(win.isVisible());
}

TEST(StartUp, UnreadableSettingsGiveTheMessageAndTheDefaults) {
    ScratchDir dir;
    QuietMessages messages;
    const MainWindowPaths paths = scratchPaths(dir);
    // A file of one line cannot be read as settings.
    korvane::testing::write_file(paths.settings_file, "\"only one line\"\r\n");
    frmMain win(paths, {});
    ASSERT_EQ(messages.texts.size(), 1U);
    EXPECT_EQ(messages.texts[0], kSettingsErrorMessage);
    EXPECT_EQ(win.options().text_font_size, 13);
    // The unreadable file is kept under the name ".bad" next to where it was, and the defaults are
    // used.
    EXPECT_TRUE(std::filesystem::exists(dir / "korvane.ini.bad"));
}

TEST(StartUp, RecentFilesShowInTheFileMenu) {
    ScratchDir dir;
    QuietMessages messages;
    const MainWindowPaths paths = scratchPaths(dir);
    RecentFileList list;
    // Slots 0 and 2 are filled; slot 1 is left empty to check that an empty slot's item stays
    // hidden.
    list.recent_file_names[0] = "/games/a.cbf";
    list.recent_file_names[2] = "/games/c.pgn";
    ASSERT_FALSE(recent_files("Save", list, paths.recent_files_store).has_value());
    frmMain win(paths, {});
    EXPECT_TRUE(win.mnuFileRecentFileItem[0]->isVisible());
    // The item text is "&" followed by the 1-based slot number, two blanks and the path.
    EXPECT_EQ(win.mnuFileRecentFileItem[0]->text().toStdString(), "&1  /games/a.cbf");
    EXPECT_FALSE(win.mnuFileRecentFileItem[1]->isVisible());
    EXPECT_TRUE(win.mnuFileRecentFileItem[2]->isVisible());
    EXPECT_TRUE(win.mnuFileSeparator5->isVisible());
}

}  // namespace
}  // namespace korvane::mainwindow

namespace korvane::mainwindow {
namespace {

// The FENs stockfish gives after lines of moves from the start position,
// without the en-passant field and the half-move clock (Korvane writes 0
// there): one stockfish sets up every line asked for (starting it takes far
// longer than setting up a position). A line not asked for, or one stockfish
// gave no FEN for, gives "?".
class StockfishFens {
  public:
    explicit StockfishFens(const std::vector<std::string>& lines) {
        ScratchDir dir;
        std::string script;
        // The "d" command prints the position, including a "Fen: " line, after each "position"
        // command.
        for (const std::string& moves : lines) script += "position startpos moves " + moves + "\\nd\\n";
        const std::string command =
            "printf '" + script + "quit\\n' | '" + std::string(STOCKFISH_EXECUTABLE) + "'";
        const std::string output = korvane::testing::run_in(dir.path(), command);
        // The n-th "Fen: " line of the output is taken for the n-th line of moves, in order.
        std::size_t at = output.find("Fen: ");
        for (const std::string& moves : lines) {
            // When stockfish gave fewer FENs than there are lines, the remaining lines stay out of
            // the map and later read as "?".
            if (at == std::string::npos) break;
            // Takes the text after "Fen: " up to the end of that output line.
            fens_[moves] = output.substr(at + 5, output.find('\n', at) - at - 5);
            at = output.find("Fen: ", at + 5);
        }
    }
    std::string operator()(const std::string& moves) const {
        const auto found = fens_.find(moves);
        return found == fens_.end() ? "?" : found->second;
    }

  private:
    std::map<std::string, std::string> fens_;
};

// Placement, side to move, castling and move number of a FEN.
std::string comparable(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, ep, half, full;
    in >> placement >> side >> castling >> ep >> half >> full;
    return placement + " " + side + " " + castling + " " + full;
}

// A game with a variation: 1.e4 e5 2.Nf3 (2.Bc4 Nf6) 2...Nc6, entered by
// dragging, then shown again as a loaded game is.
void enterGameWithVariation(Window& w) {
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    w.drag("g1", "f3");
    w.drag("b8", "c6");
    // Two steps back from after 2...Nc6 reach the position after 1...e5, ply 1.
    w.win->cmdIndietro_Click();
    w.win->cmdIndietro_Click();
    ASSERT_EQ(w.g().move_text[w.g().current_ply], "e7-e5");
    // A move made at a ply that already has a successor is added as a variation, 2.Bc4 here,
    // followed by 2...Nf6.
    w.drag("f1", "c4");
    w.drag("g8", "f6");
    // Showing the game again leaves it at the start position, current_ply -1.
    chess::show_game(w.g());
}

TEST(Navigation, ForwardKeysWalkTheGameAndTheBoardFollows) {
    if (std::string(STOCKFISH_EXECUTABLE).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "stockfish not found";
    }
    Window w;
    enterGameWithVariation(w);
    ASSERT_EQ(w.g().current_ply, -1);
    // "F" visits every move in the order of the text.
    const std::vector<std::string> lines = {
        "e2e4",           "e2e4 e7e5",           "e2e4 e7e5 g1f3",
        "e2e4 e7e5 f1c4", "e2e4 e7e5 f1c4 g8f6", "e2e4 e7e5 g1f3 b8c6"};
    const StockfishFens fen(lines);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        int key = 70;
        w.win->Text1_KeyDown(key, 0);
        // The handler sets the key to 0 when it has used it.
        EXPECT_EQ(key, 0);
        EXPECT_EQ(comparable(w.win->Text7->text().toStdString()), comparable(fen(line)));
        // The picture is that of a full redraw of the ply's position.
        const QImage shown = w.win->Picture1->canvas();
        w.win->draw_board(w.g());
        EXPECT_EQ(shown, w.win->Picture1->canvas());
    }
    // At the last ply "F" finds nothing and leaves the key alone.
    int key = 70;
    w.win->Text1_KeyDown(key, 0);
    // The key is left unchanged when there is no further move to step to.
    EXPECT_EQ(key, 70);
}

TEST(Navigation, EnterFollowsTheMainLineAndVEntersTheVariation) {
    if (std::string(STOCKFISH_EXECUTABLE).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "stockfish not found";
    }
    Window w;
    enterGameWithVariation(w);
    auto step = [&w](int key_code) {
        w.win->Text1_KeyDown(key_code, 0);
        return comparable(w.win->Text7->text().toStdString());
    };
    const StockfishFens fen({"", "e2e4", "e2e4 e7e5", "e2e4 e7e5 g1f3", "e2e4 e7e5 g1f3 b8c6",
                             "e2e4 e7e5 f1c4", "e2e4 e7e5 f1c4 g8f6"});
    // Key 13 follows the line the current move belongs to: the main line here, so it skips the
    // variation.
    EXPECT_EQ(step(13), comparable(fen("e2e4")));
    EXPECT_EQ(step(13), comparable(fen("e2e4 e7e5")));
    EXPECT_EQ(step(13), comparable(fen("e2e4 e7e5 g1f3")));
    EXPECT_EQ(step(13), comparable(fen("e2e4 e7e5 g1f3 b8c6")));
    EXPECT_EQ(w.win->current_line_level(), 0);
    // Back goes to the move before in the text: the variation's last move.
    EXPECT_EQ(step(37), comparable(fen("e2e4 e7e5 f1c4 g8f6")));
    EXPECT_EQ(w.win->current_line_level(), 0);
    // From 1...e5 "V" enters the variation, Enter follows it and leaves it.
    EXPECT_EQ(step(83), comparable(fen("")));
    EXPECT_EQ(step(13), comparable(fen("e2e4")));
    EXPECT_EQ(step(13), comparable(fen("e2e4 e7e5")));
    // Key 86 enters the variation from 1...e5, reaching 2.Bc4 and raising the line level.
    EXPECT_EQ(step(86), comparable(fen("e2e4 e7e5 f1c4")));
    EXPECT_GT(w.win->current_line_level(), 0);
    EXPECT_EQ(step(13), comparable(fen("e2e4 e7e5 f1c4 g8f6")));
    // At the variation's end, key 13 goes back to the main line at 2...Nc6.
    EXPECT_EQ(step(13), comparable(fen("e2e4 e7e5 g1f3 b8c6")));
    // End, start.
    EXPECT_EQ(step(69), comparable(fen("e2e4 e7e5 g1f3 b8c6")));
    EXPECT_EQ(step(83), comparable(fen("")));
    EXPECT_EQ(w.g().current_ply, -1);
}

TEST(Navigation, ButtonsAndChartPoints) {
    Window w;
    enterGameWithVariation(w);
    w.win->cmdEnd_Click();
    const int last = w.g().current_ply;
    // The end button stops at the last main-line move, not at the variation's last move.
    EXPECT_EQ(w.g().move_text[last], "Nb8-c6");
    w.win->cmdStart_Click();
    EXPECT_EQ(w.g().current_ply, -1);
    w.win->cmdAvanti_Click();
    EXPECT_EQ(w.g().current_ply, 0);
    // The third chart point is the third main-line move, 2.Nf3.
    w.win->MSChart1_PointSelected(3);
    EXPECT_EQ(w.g().move_text[w.g().current_ply], "Ng1-f3");
    EXPECT_EQ(w.win->MSChart1->markerRow(), 3);
    // The selection starts one character before the ply's stored text position.
    EXPECT_EQ(w.win->Text1->selectionStartPosition(), w.g().ply_text_pos[w.g().current_ply] - 1);
    const std::string shown = w.win->Text7->text().toStdString();
    w.win->draw_board(w.g());
    EXPECT_EQ(shown, w.win->Text7->text().toStdString());
}

TEST(Navigation, CaretInTheTextShowsItsPly) {
    Window w;
    enterGameWithVariation(w);
    chess::GameState& g = w.g();
    int ply = 0;
    while (g.move_text[ply] != "Bf1-c4") ++ply;
    // The user clicks inside the move's text.
    MoveTextView& text = *w.win->Text1;
    text.show();
    text.selectText(g.ply_text_pos[ply], 0);
    QTextCursor cursor(text.document());
    // Converts the model's text position into a document position, since the two count line breaks
    // differently.
    cursor.setPosition(text.documentPosition(g.ply_text_pos[ply]));
    const QRect r = text.cursorRect(cursor);
    // Clicks just right of the caret place at the start of the move, on the middle of its line.
    QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 1, r.center().y()));
    EXPECT_EQ(g.current_ply, ply);
    EXPECT_EQ(text.selectionStartPosition(), g.ply_text_pos[ply] - 1);
    // A right click leaves the ply as it is.
    QTest::mouseClick(text.viewport(), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(g.current_ply, ply);
    EXPECT_TRUE(w.win->navigation().state.right_button_down);
    // The board shows the position after 1.e4 e5 2.Bc4.
    EXPECT_EQ(comparable(w.win->Text7->text().toStdString()),
              comparable("rnbqkbnr/pppp1ppp/8/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR b KQkq - 0 2"));
}

TEST(Navigation, RealKeysReachTheNavigation) {
    Window w;
    enterGameWithVariation(w);
    w.win->Text1->show();
    // A real key event reaches the navigation through the move text's key handling, as
    // Text1_KeyDown does.
    QTest::keyClick(w.win->Text1, Qt::Key_F);
    EXPECT_EQ(w.g().current_ply, 0);
    QTest::keyClick(w.win->Text1, Qt::Key_End);
    EXPECT_EQ(w.g().move_text[w.g().current_ply], "Nb8-c6");
    QTest::keyClick(w.win->Text1, Qt::Key_Home);
    EXPECT_EQ(w.g().current_ply, -1);
}

// The window as a player sees it after opening a PGN file and stepping into
// a game with a comment and a variation: the list, the board, the move text
// and the chart.
// The number of distinct colours in a part of a picture, up to a limit.
int colourCount(const QImage& image, const QRect& part, int limit) {
    std::set<QRgb> seen;
    // Samples every second pixel in each direction, so this gives a lower bound on the colours
    // present.
    for (int y = part.top(); y <= part.bottom(); y += 2) {
        for (int x = part.left(); x <= part.right(); x += 2) {
            seen.insert(image.pixel(x, y));
            // Returns as soon as the limit is reached, so the result never exceeds the limit.
            if (static_cast<int>(seen.size()) >= limit) return limit;
        }
    }
    return static_cast<int>(seen.size());
}

// What a player sees of the window: the picture drawn holds the list's
// rows, the board, the move text and the chart, each whole inside the
// window. With KORVANE_SCREENSHOT set to a PNG path the picture is kept.
TEST(Screenshot, WindowWithAGameFromTheList) {
    ScratchDir files;
    // The file name contains a blank, so the path must survive being passed as a command-line
    // argument.
    const std::filesystem::path pgn = files / "Club training.pgn";
    korvane::testing::write_file(
        pgn, korvane::testing::read_file(std::filesystem::path(KORVANE_TEST_DIR) /
                                         "screenshot_games.pgn"));
    Window w({QString::fromStdString(pgn.string())});
    ASSERT_TRUE(w.messages.texts.empty());
    ASSERT_EQ(w.win->list_model->rowCount(), 3);
    QTableView* list = w.win->ListView1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 1)).center());
    ASSERT_GT(w.g().ply_count, 10);
    w.win->Text1->setFocus();
    // Seven steps forward, so that the position shown is inside the game.
    for (int step = 0; step < 7; ++step) QTest::keyClick(w.win->Text1, Qt::Key_F);
    // Gives pending layout and paint events time to run before the window is grabbed.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    const QImage picture = w.win->grab().toImage();
    const QRect window = picture.rect();
    struct Part {
        const char* name;
        QWidget* widget;
        int least_colours;
    };
    // Minimum numbers of distinct colours; a part that drew nothing would show only one or two.
    const Part parts[] = {{"game list", list->viewport(), 3},
                          {"board", w.win->Picture1, 8},
                          {"move text", w.win->Text1->viewport(), 3},
                          {"chart", w.win->MSChart1, 3}};
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        ASSERT_TRUE(part.widget->isVisible());
        // The widget's rectangle in the window's coordinates, so it can be checked against the
        // grabbed picture.
        const QRect r(part.widget->mapTo(w.win.get(), QPoint(0, 0)), part.widget->size());
        EXPECT_TRUE(window.contains(r));
        EXPECT_GE(colourCount(picture, r.intersected(window), part.least_colours),
                  part.least_colours);
    }
    // The list shows its three rows, the move text the game's moves.
    for (int row = 0; row < 3; ++row) {
        // Each row's bottom lies within the viewport, so all three rows are on screen.
        EXPECT_LE(list->visualRect(list->model()->index(row, 1)).bottom(),
                  list->viewport()->height());
    }
    EXPECT_NE(w.win->move_text_plain().find("1."), std::string::npos);
    // When the variable is unset or empty, no file is written.
    const QByteArray target = qgetenv("KORVANE_SCREENSHOT");
    if (!target.isEmpty()) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(target)));
    }
}

}  // namespace
}  // namespace korvane::mainwindow

namespace korvane::mainwindow {
namespace {

// The piece image of a cell of a piece bitmap file.
QImage pieceCell(const std::string& file, int size, int column, int row) {
    QImage sheet(
        QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/graphics/" + file));
    // Cuts one n-by-n cell: column 3, row 0 at size 40 is the 40-pixel square at x = 120, y = 0,
    // which the test below compares with the white rook sprite.
    return sheet.convertToFormat(QImage::Format_RGB32).copy(column * size, row * size, size, size);
}

TEST(BoardAppearance, SmallestSizeShowsStandardPiecesAndKeepsTheChosenSet) {
    Window w;
    w.win->mnuPieces_Click(1);
    // The smallest board; at 20 pixels only the standard set exists, so the sprites come from it.
    w.win->mnuBoard_Click(0);
    const int size = w.win->Picture1->geometry().square_size;
    const std::string set = size == 20 ? "standard" : "merida";
    const std::string name = set + "_" + std::to_string(size) + "_" + std::to_string(size) + ".bmp";
    // White's first sprite is the rook on a1.
    EXPECT_EQ(w.win->Picture1->whiteSprite(1).picture, pieceCell(name, size, 3, 0));
    // The chosen set stays selected even though it was not drawn.
    EXPECT_EQ(w.win->piece_set(), 1);
    EXPECT_TRUE(w.win->mnuPieces[1]->isChecked());
    // At the medium size the merida set is drawn again.
    w.win->mnuBoard_Click(2);
    const int medium = w.win->Picture1->geometry().square_size;
    const std::string merida =
        "merida_" + std::to_string(medium) + "_" + std::to_string(medium) + ".bmp";
    EXPECT_EQ(w.win->Picture1->whiteSprite(1).picture, pieceCell(merida, medium, 3, 0));
}

TEST(BoardAppearance, OrientationTurnsTheBoard) {
    Window w;
    w.win->mnuBab_Click();
    EXPECT_FALSE(w.win->white_at_bottom());
    EXPECT_TRUE(w.win->mnuBab->isChecked());
    EXPECT_FALSE(w.win->mnuWab->isChecked());
    const BoardGeometry& geo = w.win->Picture1->geometry();
    // a1 is drawn at the top right.
    const SpriteRecord& rook = w.win->Picture1->whiteSprite(1);
    // With black at the bottom, a1 is drawn in the top-right corner: x = 7 squares plus the
    // border, y = the border.
    EXPECT_EQ(rook.x, 7 * geo.square_size + geo.board_border);
    EXPECT_EQ(rook.y, geo.board_border);
    w.win->mnuWab_Click();
    // Turning back puts a1's rook on the bottom row, at y = 7 squares plus the border.
    EXPECT_EQ(w.win->Picture1->whiteSprite(1).y, 7 * geo.square_size + geo.board_border);
}

}  // namespace
}  // namespace korvane::mainwindow

namespace korvane::mainwindow {
namespace {

TEST(Layout, WindowKeepsItsSizeAndFollowsAResize) {
    Window w;
    // Lets the layout run; the window must keep the size the fixture gave it.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(w.win->size(), QSize(1000, 720));
    w.win->resize(1200, 800);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(w.win->size(), QSize(1200, 800));
    // Panel 10 takes the rest of the width; the move text ends 120 twips before the right edge.
    int others = 0;
    for (int panel = 1; panel <= 9; ++panel) others += w.win->StatusBar1->panelWidthTwips(panel);
    EXPECT_EQ(w.win->StatusBar1->panelWidthTwips(10),
              w.win->frameGeometry().width() * 1440 / w.win->logicalDpiX() - others);
    const int twips_right =
        (1200 - (w.win->Text1->x() + w.win->Text1->width())) * 1440 / w.win->logicalDpiX();
    // 120 twips is 8 pixels at 96 dpi; up to 30 twips either way is allowed.
    EXPECT_NEAR(twips_right, 120, 30);
    // The board stands above the buttons, at the left edge.
    EXPECT_EQ(w.win->Picture1->x(), 0);
    // The board's bottom edge lies above the first navigation button.
    EXPECT_LT(w.win->Picture1->y() + w.win->Picture1->height(), w.win->nav_buttons[0]->y());
}

}  // namespace
}  // namespace korvane::mainwindow

namespace korvane::mainwindow {
namespace {

TEST(TrainingMode, ButtonsUncoverTheGameStepByStep) {
    Window w;
    enterGameWithVariation(w);
    w.win->mnuTraining->setChecked(true);
    w.win->mnuTraining_Click();
    // Panel 10 shows training mode while it is on and is empty again once it is off.
    EXPECT_EQ(w.win->StatusBar1->panelText(10).toStdString(), "Training mode");
    chess::show_game(w.g());  // a game shown in training mode leaves the move text empty
    w.win->cmdAvanti_Click();
    EXPECT_EQ(w.g().current_ply, 0);
    EXPECT_EQ(comparable(w.win->Text7->text().toStdString()),
              comparable("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    // A left press in training mode starts no drag; the click steps on.
    const QPointF e7 = w.centre("e7");
    w.win->Picture1_MouseDown(Qt::LeftButton, e7.x(), e7.y());
    EXPECT_FALSE(w.win->boardPress().dragging);
    // In training mode a click on the board steps one ply forward.
    w.win->Picture1_Click();
    EXPECT_EQ(w.g().current_ply, 1);
    EXPECT_EQ(comparable(w.win->Text7->text().toStdString()),
              comparable("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"));
    w.win->mnuTraining->setChecked(false);
    w.win->mnuTraining_Click();
    EXPECT_EQ(w.win->StatusBar1->panelText(10).toStdString(), "");
}

}  // namespace
}  // namespace korvane::mainwindow

namespace korvane::mainwindow {
namespace {

TEST(BoardMoveEntry, DraggedPieceFollowsThePointerOverAnEmptySquare) {
    Window w;
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const BoardView& view = *w.win->Picture1;
    const int s = view.geometry().square_size;
    auto region = [s](const QImage& image, const BoardPixel& p) {
        return image.copy(p.x, p.y, s, s);
    };
    // Rank index 4 is e2 and rank index 6 is e4, both at file index 7.
    const BoardPixel e2 = view.geometry().squareOrigin(4, 7);
    const BoardPixel e4 = view.geometry().squareOrigin(6, 7);
    const QPointF a = w.centre("e2");
    const QPointF b = w.centre("e4");
    w.win->Picture1_MouseDown(Qt::LeftButton, a.x(), a.y());
    // A left press on a piece of the side to move starts a drag at once.
    EXPECT_TRUE(w.win->boardPress().dragging);
    w.win->Picture1_MouseMove(b.x(), b.y());
    // The start square shows the empty board; the pawn stands under the pointer.
    EXPECT_EQ(region(view.canvas(), e2), region(view.boardPicture(), e2));
    EXPECT_NE(region(view.canvas(), e4), region(view.boardPicture(), e4));
    // Dropped on a square it cannot reach: back home, nothing entered.
    const QPointF c = w.centre("e6");
    w.win->Picture1_MouseMove(c.x(), c.y());
    w.win->Picture1_MouseUp(Qt::LeftButton, c.x(), c.y());
    EXPECT_EQ(w.g().ply_count, 0);
    // After a rejected drop the drag picture is cleared from e4 and the pawn is drawn back on e2.
    EXPECT_EQ(region(view.canvas(), e4), region(view.boardPicture(), e4));
    EXPECT_NE(region(view.canvas(), e2), region(view.boardPicture(), e2));
}

}  // namespace
}  // namespace korvane::mainwindow

namespace korvane::mainwindow {
namespace {

TEST(StartUp, WithoutBoardPicturesTheWindowStillOpens) {
    ScratchDir data;
    ScratchDir dir;
    QuietMessages messages;
    MainWindowPaths paths = scratchPaths(dir);
    // An empty data folder has no board or piece bitmaps at all.
    paths.data_folder = data.path();
    frmMain win(paths, {});
    win.show();
    ASSERT_EQ(messages.texts.size(), 1U);
    // The single message names the default classic board file.
    EXPECT_NE(messages.texts[0].find("board_classic_"), std::string::npos);
    EXPECT_EQ(win.Text7->text().toStdString(),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Mouse events and a grab, to show that the board takes input and paints without its bitmaps.
    win.Picture1_MouseDown(Qt::LeftButton, 100, 260);
    win.Picture1_MouseMove(100, 200);
    win.Picture1_MouseUp(Qt::LeftButton, 100, 200);
    (void)win.grab();
    win.close();
}

}  // namespace
}  // namespace korvane::mainwindow

namespace korvane::mainwindow {
namespace {

// Database names are kept without their suffix, so this is compared with database_name() as it
// stands.
const std::string kSampleBase = std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy";

// The text of a list cell on the page shown.
std::string cell(const Window& w, int row, int column) {
    return w.win->list_model->index(row, column).data().toString().toStdString();
}

// Clicks row (0-based on the page) of the game list with a mouse button.
void clickRow(Window& w, int row, Qt::MouseButton button = Qt::LeftButton) {
    QTableView* list = w.win->ListView1;
    const QRect r = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), button, {}, r.center());
}

TEST(OpenDatabase, CommandLineDatabaseListsItsFirstPage) {
    Window w({QString::fromStdString(kSampleBase + ".cbf")});
    EXPECT_TRUE(w.messages.texts.empty());
    EXPECT_EQ(w.win->database_name(), kSampleBase);
    // Panel 1 gives the full file name with a trailing blank; panel 2 gives the number of games,
    // 211.
    EXPECT_EQ(w.win->StatusBar1->panelText(1).toStdString(), kSampleBase + ".cbf ");
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "211");
    const int rows = w.win->list_model->rowCount();
    // The first page holds as many games as the page has rows, or all 211 if fewer.
    EXPECT_EQ(rows, std::min(211, w.win->list_page_rows()));
    ASSERT_GT(rows, 1);
    // Game 2: Morphy,Paul - Morphy,Alonzo, New Orleans 1848, C33, 1-0 (the
    // import writes names without the blank after the comma).
    EXPECT_EQ(std::stoi(cell(w, 1, 0)), 2);
    EXPECT_NE(cell(w, 1, 1).find("Morphy,Paul"), std::string::npos) << cell(w, 1, 1);
    EXPECT_NE(cell(w, 1, 3).find("Morphy,Alonzo"), std::string::npos) << cell(w, 1, 3);
    EXPECT_NE(cell(w, 1, 5).find("New Orleans"), std::string::npos);
    EXPECT_EQ(cell(w, 1, 6).substr(0, 3), "C33");
    EXPECT_EQ(cell(w, 1, 7), "1848");
    EXPECT_EQ(cell(w, 1, 8), "1-0");
}

TEST(OpenDatabase, ClickedGameIsShownAndTheKeysStepThroughIt) {
    if (std::string(STOCKFISH_EXECUTABLE).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "stockfish not found";
    }
    Window w({QString::fromStdString(kSampleBase + ".cbf")});
    ASSERT_GT(w.win->list_model->rowCount(), 1);
    clickRow(w, 1);
    // Clicking page row 1 loads game 2.
    EXPECT_EQ(w.win->gameDatabase().state.current_game, 2);
    EXPECT_FALSE(w.win->navigation().state.right_button_down);
    ASSERT_GT(w.g().ply_count, 6);
    EXPECT_EQ(w.g().current_ply, -1);
    w.win->Text1->show();
    std::vector<std::string> lines;
    for (const char* move : {"e2e4", "e7e5", "f2f4", "e5f4", "f1c4", "d8h4"}) {
        // Each line extends the one before by a move: "e2e4", then "e2e4 e7e5", and so on.
        lines.push_back(lines.empty() ? move : lines.back() + " " + move);
    }
    const StockfishFens fen(lines);
    for (const std::string& moves : lines) {
        QTest::keyClick(w.win->Text1, Qt::Key_F);
        EXPECT_EQ(comparable(w.win->Text7->text().toStdString()), comparable(fen(moves))) << moves;
    }
    // A right click on a row keeps the game shown and is remembered.
    clickRow(w, 0, Qt::RightButton);
    EXPECT_TRUE(w.win->navigation().state.right_button_down);
    // After six forward steps current_ply is 5, and the right click leaves it there.
    EXPECT_EQ(w.g().current_ply, 5);
}

TEST(OpenDatabase, PageKeysReachTheLastGameAndComeBack) {
    Window w({QString::fromStdString(kSampleBase + ".cbf")});
    const int rows = w.win->list_model->rowCount();
    ASSERT_GT(rows, 0);
    // The sample has more games than one page holds, so the page keys have something to move
    // through.
    ASSERT_LT(rows, 211);
    w.win->ListView1->setFocus();
    QTest::keyClick(w.win->ListView1, Qt::Key_PageDown);
    // After Page Down the first row shows a later game than game 1.
    EXPECT_GT(std::stoi(cell(w, 0, 0)), 1);
    QTest::keyClick(w.win->ListView1, Qt::Key_End);
    EXPECT_EQ(std::stoi(cell(w, w.win->list_model->rowCount() - 1, 0)), 211);
    EXPECT_TRUE(w.win->VScroll1->isVisible());
    EXPECT_EQ(w.win->VScroll1->value(), w.win->VScroll1->maximum());
    QTest::keyClick(w.win->ListView1, Qt::Key_Home);
    EXPECT_EQ(std::stoi(cell(w, 0, 0)), 1);
    EXPECT_EQ(w.win->VScroll1->value(), 0);
    // The scroll bar moved by the user shows its page.
    w.win->VScroll1->setValue(w.win->VScroll1->maximum());
    EXPECT_EQ(std::stoi(cell(w, w.win->list_model->rowCount() - 1, 0)), 211);
}

// Answers the open dialog with fixed paths, one per call.
class ChooseFiles {
  public:
    explicit ChooseFiles(std::vector<QString> paths) : paths_(std::move(paths)) {
        // Each call records the folder the dialog would start in and returns the next path. Once
        // the paths run out it returns no value, as a cancelled dialog does.
        previous_ = setOpenDialogPresenter([this](QWidget*, const QString& folder) {
            folders.push_back(folder);
            if (next_ >= paths_.size()) return std::optional<QString>();
            return std::optional<QString>(paths_[next_++]);
        });
    }
    // Puts the replaced presenter back when the object goes out of scope.
    ~ChooseFiles() { setOpenDialogPresenter(previous_); }
    std::vector<QString> folders;

  private:
    std::vector<QString> paths_;
    std::size_t next_ = 0;
    OpenDialogPresenter previous_;
};

TEST(OpenDatabase, SevenFilesFromTheDialogLeaveTheNewestSixInTheRecentList) {
    Window w;
    std::vector<QString> chosen;
    for (int k = 1; k <= 7; ++k) {
        const std::filesystem::path file = w.dir / ("games" + std::to_string(k) + ".pgn");
        korvane::testing::write_file(file, "[Event \"E" + std::to_string(k) +
                                               "\"]\n[White \"W\"]\n[Black \"B\"]\n"
                                               "[Result \"1-0\"]\n\n1.e4 e5 1-0\n");
        chosen.push_back(QString::fromStdString(file.string()));
    }
    ChooseFiles dialog(chosen);
    // Seven openings through the dialog, one file each.
    for (int k = 0; k < 7; ++k) w.win->mnuOpendb_Click();
    EXPECT_TRUE(w.messages.texts.empty());
    // The name is kept without the ".pgn" suffix.
    EXPECT_EQ(w.win->database_name(), (w.dir / "games7").string());
    EXPECT_EQ(w.win->list_model->rowCount(), 1);
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "1 games");
    // The dialog starts in the folder of the file chosen before.
    EXPECT_EQ(dialog.folders.back().toStdString(), w.dir.path().string());
    std::array<std::string, kRecentFileCount> expected;
    for (int k = 0; k < kRecentFileCount; ++k) {
        // The newest file comes first: slot 0 is games7 and the last slot is games2; games1 has
        // dropped out.
        expected[static_cast<std::size_t>(k)] =
            chosen[static_cast<std::size_t>(6 - k)].toStdString();
    }
    EXPECT_EQ(w.win->recentFiles().recent_file_names, expected);
    EXPECT_TRUE(w.win->mnuFileRecentFileItem[5]->isVisible());
    // The store holds the same list.
    RecentFileList stored;
    // Reads the store back and compares it with the list in memory.
    ASSERT_FALSE(recent_files("get", stored, scratchPaths(w.dir).recent_files_store).has_value());
    EXPECT_EQ(stored.recent_file_names, expected);
    // A recent item opens its file and moves it to the top.
    w.win->mnuFileRecentFileItem[3]->trigger();
    EXPECT_EQ(w.win->database_name(), (w.dir / "games4").string());
    EXPECT_EQ(w.win->recentFiles().recent_file_names[0], chosen[3].toStdString());
    // A clicked PGN game is converted alone and shown.
    clickRow(w, 0);
    EXPECT_EQ(w.g().ply_count, 2);
    // The one PGN game, 1.e4 e5, is shown with its moves in coordinate form.
    EXPECT_EQ(w.g().move_text[1], "e7-e5");
}

// While a PGN file is read the events keep running, but the commands that
// would change the list or the game do nothing and are disabled.
TEST(OpenDatabase, CommandsWaitWhileAPgnFileIsRead) {
    SKIP_WITHOUT_SHARED_DATA();
    Window w({QString::fromStdString(kSampleBase + ".cbf")});
    const std::string pgn = std::string(KORVANE_MASTERS_FOLDER) + "/Morphy.pgn";
    ChooseFiles dialog({QString::fromStdString(pgn)});
    struct Seen {
        int polls = 0;
        bool open_enabled = true;
        bool list_enabled = true;
        bool progress_shown = false;
        std::string name_inside;
    } seen;
    QTimer probe;
    probe.setInterval(0);
    // The timer fires while events are processed during the reading. The handler acts only on the
    // first time it finds the database busy, and then records the state of the commands.
    QObject::connect(&probe, &QTimer::timeout, [&]() {
        if (!w.win->gameDatabase().busy || seen.polls > 0) return;
        ++seen.polls;
        seen.open_enabled = w.win->mnuFileRecentFileItem[0]->isEnabled();
        seen.list_enabled = w.win->ListView1->isEnabled();
        seen.progress_shown = w.win->ProgressBar1->isVisible();
        // A command given meanwhile changes nothing.
        w.win->mnuFileRecentFileItem_Click(1);
        w.win->ListView1_Click(0, false);
        seen.name_inside = w.win->database_name();
    });
    probe.start();
    w.win->mnuOpendb_Click();
    probe.stop();
    EXPECT_EQ(seen.polls, 1);
    EXPECT_FALSE(seen.open_enabled);
    EXPECT_FALSE(seen.list_enabled);
    // During the reading the earlier sample database is still the one named.
    EXPECT_EQ(seen.name_inside, kSampleBase);
    EXPECT_EQ(w.g().ply_count, 0);
    // Afterwards the PGN file is open and the commands are back.
    EXPECT_EQ(w.win->database_name(), std::string(KORVANE_MASTERS_FOLDER) + "/Morphy");
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "211 games");
    EXPECT_TRUE(w.win->mnuFileRecentFileItem[0]->isEnabled());
    EXPECT_TRUE(w.win->ListView1->isEnabled());
    // The progress bar showed the reading and is gone at its end.
    EXPECT_TRUE(seen.progress_shown);
    EXPECT_FALSE(w.win->ProgressBar1->isVisible());
}

// With the moves column shown it stands second in the list, and the list's
// cells hold the game's first moves.
TEST(OpenDatabase, MovesColumnStandsSecondWhenShown) {
    Window w;
    // The option is set before the database is opened, so the list is built with the moves column
    // shown.
    w.g().options.show_moves = true;
    ChooseFiles dialog({QString::fromStdString(kSampleBase + ".cbf")});
    w.win->mnuOpendb_Click();
    ASSERT_GT(w.win->list_model->rowCount(), 1);
    const QHeaderView* header = w.win->ListView1->horizontalHeader();
    // Logical column 14 is moved to visual position 1, which shifts the columns after it by one:
    // column 1 goes to 2 and column 13 to 14.
    EXPECT_EQ(header->visualIndex(14), 1);
    EXPECT_EQ(header->visualIndex(0), 0);
    EXPECT_EQ(header->visualIndex(1), 2);
    EXPECT_EQ(header->visualIndex(13), 14);
    EXPECT_FALSE(cell(w, 1, 14).empty());
}

TEST(OpenDatabase, FailedOpenKeepsTheDatabaseThatWasOpen) {
    Window w({QString::fromStdString(kSampleBase + ".cbf")});
    const int rows = w.win->list_model->rowCount();
    ChooseFiles dialog({QString::fromStdString((w.dir / "missing.pgn").string())});
    w.win->mnuOpendb_Click();
    ASSERT_EQ(w.messages.texts.size(), 1U);
    // The message names the missing file without its suffix.
    EXPECT_EQ(w.messages.texts[0], "PGN File does not exist:\r\n" + (w.dir / "missing").string());
    EXPECT_EQ(w.win->database_name(), kSampleBase);
    EXPECT_EQ(w.win->StatusBar1->panelText(1).toStdString(), kSampleBase + ".cbf ");
    EXPECT_EQ(w.win->list_model->rowCount(), rows);
    ASSERT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "211 games");
    // A new empty database clears the name, the list and both status panels.
    w.win->mnuNewDataBase_Click();
    EXPECT_EQ(w.win->database_name(), "");
    EXPECT_EQ(w.win->list_model->rowCount(), 0);
    // No base is open: panel 1 names none and panel 2 counts nothing.
    EXPECT_EQ(w.win->StatusBar1->panelText(1).toStdString(), "");
    EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), "");
}

}  // namespace
}  // namespace korvane::mainwindow
