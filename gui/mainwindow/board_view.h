// The board picture of the main window (Picture1): the board bitmap with
// the pieces drawn over it as sprites through the blue key colour, the
// incremental update of one move, and the working sprite of a drag. Mouse
// events are handed to the window, which owns the move entry.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "board_geometry.h"
#include "chess/position.h"
#include "picture_clip.h"

namespace korvane::mainwindow {

// The key colour: pixels of exactly this colour in a piece image are transparent.
inline constexpr QRgb kKeyColour = 0xFF0000FFu;

// One piece sprite. Fields 1 to 9 and the picture are kept between drawings;
// the background image is the pixels under the sprite, held while an
// operation moves the sprite (the memory contexts of the original are not
// needed: an image carries its own pixels).
struct SpriteRecord {
    int x = 0;      // left edge on the board, pixels
    int y = 0;      // top edge
    int width = 0;  // size of the piece image
    int height = 0;
    int saved_x = 0;  // place whose pixels `background` holds
    int saved_y = 0;
    int rank = 0;  // square the sprite was built for
    int file = 0;
    int piece = 0;      // piece code
    QImage picture;     // the piece image cut from the piece bitmap
    QImage background;  // pixels under the sprite at (saved_x, saved_y)
};

// The column of a piece code's cell in the piece bitmap (pawn 0, knight 1,
// bishop 2, rook 3, queen 4, king 5).
int pieceCellColumn(std::uint8_t piece_code);
// The column of a piece letter ("K".."N"; anything else is a pawn).
int letterCellColumn(std::string_view letter);

class BoardView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSpriteTableSize = 64;

    explicit BoardView(QWidget* parent = nullptr);

    // Loads the board bitmap of style and the piece bitmap of set at square
    // size from graphics_folder and makes them current, with the border at
    // half a square. On failure everything stays as it was and the message
    // names the file and the cause.
    std::optional<std::string> loadBitmaps(const QString& graphics_folder, int size, int style,
                                           int set);

    const BoardGeometry& geometry() const { return geometry_; }
    void setWhiteAtBottom(bool white_at_bottom) {
        geometry_.white_at_bottom = white_at_bottom;
        drawn_.reset();
    }

    // The position that repaints show when nothing is dragged (the current
    // level of the game on screen); null shows the last drawn picture.
    void setModel(std::function<const chess::Position*()> source) { model_ = std::move(source); }

    // Draws the board picture and every piece of pos, rebuilding both sprite tables.
    void drawPosition(const chess::Position& pos);
    // Paints the empty square (rank, file) at pixel (x, y).
    void moveSprite(int x, int y, int rank, int file);
    // Shows one move on the drawn board: the squares touched are painted
    // empty and the piece of letter ("" a pawn) and colour is drawn on the
    // target; a non-zero (extra_rank, extra_file) is emptied too.
    void animatePieces(int from_rank, int from_file, int to_rank, int to_file, int extra_rank,
                       int extra_file, std::string_view letter, bool black);

    // Draws sprite at (x, y): unless skip_restore, first puts back the
    // background it saved; then saves the pixels at (x, y) and draws the
    // piece over them with the key colour transparent.
    void drawSprite(bool skip_restore, SpriteRecord& sprite, int x, int y);

    // The drag: picks the piece of code up from (rank, file), follows the
    // pointer with its centre, and puts it back on its square.
    void beginDrag(int rank, int file, std::uint8_t piece_code);
    void dragTo(double x, double y);
    void endDrag();
    bool dragging() const { return dragging_; }

    // The picture as shown (board and sprites).
    const QImage& canvas() const { return canvas_; }
    const QImage& boardPicture() const { return board_picture_; }
    int whiteSpriteCount() const { return white_count_; }
    int blackSpriteCount() const { return black_count_; }
    const SpriteRecord& whiteSprite(int entry) const { return white_table_[entry - 1]; }
    const SpriteRecord& blackSprite(int entry) const { return black_table_[entry - 1]; }

    QSize sizeHint() const override { return board_picture_.size(); }

  signals:
    void mousePressed(Qt::MouseButton button, QPointF position);
    void mouseMoved(QPointF position);
    void mouseReleased(Qt::MouseButton button, QPointF position);
    void clicked();
    void doubleClicked();
    // A repaint drew the model's position afresh because it had changed.
    void redrawnFromModel();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // Cuts the cell of column and row out of the piece bitmap.
    QImage pieceImage(int column, int row);
    SpriteRecord& workingSprite(bool black) { return black ? black_table_[0] : white_table_[0]; }

    BoardGeometry geometry_;
    QImage board_picture_;
    platform::PictureClip piece_clip_;  // the piece bitmap
    platform::PictureClip tile_clip_;   // the board bitmap, for empty squares
    QImage canvas_;
    std::array<SpriteRecord, kSpriteTableSize> white_table_;
    std::array<SpriteRecord, kSpriteTableSize> black_table_;
    int white_count_ = 0;
    int black_count_ = 0;
    // The drag's working sprite is entry 1 of the table of its colour.
    bool dragging_ = false;
    bool drag_black_ = false;
    bool press_inside_ = false;
    // What the canvas shows when nothing is dragged, and where it comes from.
    std::optional<chess::Position> drawn_;
    std::function<const chess::Position*()> model_;
};

}  // namespace korvane::mainwindow
