/*
 * Draws the board bitmap and its piece sprites onto an off-screen canvas image, which paintEvent
 * copies to the widget. loadBitmaps must succeed first: it sets the square size and the clips that
 * cut piece cells and empty tiles, and resets the canvas. drawPosition rebuilds the whole picture,
 * while animatePieces, beginDrag, dragTo and endDrag change only the squares they touch. They do
 * so through drawSprite, which keeps the pixels under a sprite so the next call can put them back.
 * When no drag runs, each repaint compares the model's position with the one last drawn and
 * redraws when they differ.
 */
#include "board_view.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "chess/chess_types.h"

namespace korvane::mainwindow {

// Piece types the switch does not name are drawn with the pawn cell.
int pieceCellColumn(std::uint8_t piece_code) {
    switch (chess::piece_type(piece_code)) {
        case chess::pawn_type:
            return 0;
        case chess::knight_type:
            return 1;
        case chess::bishop_type:
            return 2;
        case chess::rook_type:
            return 3;
        case chess::queen_type:
            return 4;
        case chess::king_type:
            return 5;
        default:
            return 0;
    }
}

int letterCellColumn(std::string_view letter) {
    if (letter == "K") return 5;
    if (letter == "Q") return 4;
    if (letter == "R") return 3;
    if (letter == "B") return 2;
    if (letter == "N") return 1;
    return 0;
}

BoardView::BoardView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Picture1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::optional<std::string> BoardView::loadBitmaps(const QString& graphics_folder, int size,
                                                  int style, int set) {
    // Both bitmaps are loaded into locals and checked before any member changes, so a failure
    // returns with the view untouched.
    const QDir folder(graphics_folder);
    platform::PictureClip board;
    if (auto error = board.loadPicture(
            folder.filePath(QString::fromStdString(boardBitmapName(style, size))))) {
        return error;
    }
    platform::PictureClip pieces;
    if (auto error = pieces.loadPicture(
            folder.filePath(QString::fromStdString(pieceBitmapName(set, size))))) {
        return error;
    }
    // The board is eight squares plus a half-square border on each side, nine squares across: at
    // size 40 it must be 360 x 360.
    if (board.picture().width() != 9 * size || board.picture().height() != 9 * size) {
        return "The board picture " + boardBitmapName(style, size) + " is not " +
               std::to_string(9 * size) + " pixels square";
    }
    // Six cells (pawn to king) in two rows, white on row 0 and black on row 1: 240 x 80 at size
    // 40.
    if (pieces.picture().width() != 6 * size || pieces.picture().height() != 2 * size) {
        return "The piece picture " + pieceBitmapName(set, size) + " is not " +
               std::to_string(6 * size) + " x " + std::to_string(2 * size) + " pixels";
    }
    board_picture_ = board.picture();
    tile_clip_ = board;
    piece_clip_ = pieces;
    for (platform::PictureClip* clip : {&tile_clip_, &piece_clip_}) {
        clip->setClipWidth(size);
        clip->setClipHeight(size);
    }
    geometry_.square_size = size;
    geometry_.board_border = size / 2;
    // The canvas goes back to the bare board and drawn_ is cleared, so the next repaint draws the
    // model's pieces at the new size.
    canvas_ = board_picture_;
    white_count_ = 0;
    black_count_ = 0;
    drawn_.reset();
    setFixedSize(board_picture_.size());
    update();
    return std::nullopt;
}

QImage BoardView::pieceImage(int column, int row) {
    // Example: a black knight at size 40 is the cell whose top-left is (40, 40).
    piece_clip_.setClipX(column * geometry_.square_size);
    piece_clip_.setClipY(row * geometry_.square_size);
    return piece_clip_.clipPicture();
}

void BoardView::drawSprite(bool skip_restore, SpriteRecord& sprite, int x, int y) {
    if (canvas_.isNull() || sprite.picture.isNull()) return;
    QPainter painter(&canvas_);
    // Putting the old background back first means the sprite leaves no trace at its previous
    // place.
    if (!skip_restore && !sprite.background.isNull()) {
        painter.drawImage(sprite.saved_x, sprite.saved_y, sprite.background);
    }
    painter.end();
    const QRect place(x, y, sprite.width, sprite.height);
    // The pixels under the new place are saved before the piece is drawn; they are what the next
    // call without skip_restore puts back.
    sprite.background = canvas_.copy(place);
    // Piece pixels replace the picture's; key-colour pixels leave it as it is.
    const QRect visible = place.intersected(canvas_.rect());
    for (int py = visible.top(); py <= visible.bottom(); ++py) {
        auto* target = reinterpret_cast<QRgb*>(canvas_.scanLine(py));
        const auto* source = reinterpret_cast<const QRgb*>(sprite.picture.constScanLine(py - y));
        for (int px = visible.left(); px <= visible.right(); ++px) {
            // Alpha is forced opaque before the comparison, so a key-coloured pixel is skipped
            // whatever alpha the piece image stored.
            const QRgb pixel = source[px - x] | 0xFF000000u;
            if (pixel != kKeyColour) target[px] = pixel;
        }
    }
    // The repainted region covers both the new place and the saved place that was restored.
    update(place.united(QRect(sprite.saved_x, sprite.saved_y, sprite.width, sprite.height)));
}

void BoardView::drawPosition(const chess::Position& pos) {
    dragging_ = false;
    // From the bare board each piece is drawn with skip_restore true, since no sprite has anything
    // to put back.
    canvas_ = board_picture_;
    white_count_ = 0;
    black_count_ = 0;
    for (int rank = 3; rank <= 10; ++rank) {
        for (int file = 3; file <= 10; ++file) {
            const std::uint8_t code = pos.at(rank, file);
            if (code == chess::empty_cell) continue;
            const bool black = chess::is_black_piece(code);
            // Each colour's table fills from entry 1 in square order; the counts say how many
            // entries are current.
            SpriteRecord& sprite = black ? black_table_[static_cast<std::size_t>(black_count_++)]
                                         : white_table_[static_cast<std::size_t>(white_count_++)];
            sprite.piece = code;
            sprite.picture = pieceImage(pieceCellColumn(code), black ? 1 : 0);
            sprite.rank = rank;
            sprite.file = file;
            sprite.width = sprite.picture.width();
            sprite.height = sprite.picture.height();
            const BoardPixel origin = geometry_.squareOrigin(rank, file);
            sprite.x = origin.x;
            sprite.y = origin.y;
            drawSprite(true, sprite, sprite.x, sprite.y);
            sprite.background = QImage();  // released with the drawing, as after every operation
        }
    }
    // Remembering the drawn position lets paintEvent skip the redraw while the model still shows
    // it.
    drawn_ = pos;
    update();
}

void BoardView::moveSprite(int x, int y, int rank, int file) {
    // The empty square is cut from the board picture at the square's own
    // place, so that boards whose squares differ (wood grain) look the same
    // after a move as after a full redraw.
    const BoardPixel origin = geometry_.squareOrigin(rank, file);
    tile_clip_.setClipX(origin.x);
    tile_clip_.setClipY(origin.y);
    SpriteRecord tile;
    tile.picture = tile_clip_.clipPicture();
    tile.width = tile.picture.width();
    tile.height = tile.picture.height();
    // The tile goes through a fresh record with skip_restore true, so nothing is restored and the
    // background it saves is discarded.
    drawSprite(true, tile, x, y);
}

void BoardView::animatePieces(int from_rank, int from_file, int to_rank, int to_file,
                              int extra_rank, int extra_file, std::string_view letter, bool black) {
    dragging_ = false;
    const BoardPixel target = geometry_.squareOrigin(to_rank, to_file);
    // Target, source and the optional extra square are painted empty; last ends on the last square
    // emptied, the extra square when there is one.
    moveSprite(target.x, target.y, to_rank, to_file);
    BoardPixel last = geometry_.squareOrigin(from_rank, from_file);
    moveSprite(last.x, last.y, from_rank, from_file);
    if (extra_rank != 0 && extra_file != 0) {
        last = geometry_.squareOrigin(extra_rank, extra_file);
        moveSprite(last.x, last.y, extra_rank, extra_file);
    }
    drag_black_ = black;
    // The working sprite is entry 1 of its colour's table, so this overwrites the record
    // drawPosition stored there for that colour's first piece.
    SpriteRecord& sprite = workingSprite(black);
    sprite.picture = pieceImage(letterCellColumn(letter), black ? 1 : 0);
    sprite.width = sprite.picture.width();
    sprite.height = sprite.picture.height();
    sprite.x = last.x;
    sprite.y = last.y;
    // Setting the saved place to the start square keeps the first draw's update region to that one
    // square.
    sprite.saved_x = last.x;
    sprite.saved_y = last.y;
    // The first draw on last saves the empty tile there; the second puts that tile back and draws
    // the piece on the target, so only the target shows it.
    drawSprite(true, sprite, sprite.x, sprite.y);
    sprite.saved_x = sprite.x;
    sprite.saved_y = sprite.y;
    sprite.x = target.x;
    sprite.y = target.y;
    drawSprite(false, sprite, sprite.x, sprite.y);
    // Dropping the background stops a later call from restoring it over the board.
    sprite.background = QImage();
}

void BoardView::beginDrag(int rank, int file, std::uint8_t piece_code) {
    const bool black = chess::is_black_piece(piece_code);
    drag_black_ = black;
    SpriteRecord& sprite = workingSprite(black);
    sprite.picture = pieceImage(pieceCellColumn(piece_code), black ? 1 : 0);
    sprite.width = sprite.picture.width();
    sprite.height = sprite.picture.height();
    sprite.piece = piece_code;
    sprite.rank = rank;
    sprite.file = file;
    const BoardPixel origin = geometry_.squareOrigin(rank, file);
    // The start square is painted empty first, so the background the sprite saves there is the
    // empty tile that dragTo and endDrag put back.
    moveSprite(origin.x, origin.y, rank, file);
    sprite.x = origin.x;
    sprite.y = origin.y;
    sprite.saved_x = origin.x;
    sprite.saved_y = origin.y;
    drawSprite(true, sprite, sprite.x, sprite.y);
    // Set last, so dragTo and endDrag act only after the pickup has been drawn.
    dragging_ = true;
}

void BoardView::dragTo(double x, double y) {
    if (!dragging_) return;
    SpriteRecord& sprite = workingSprite(drag_black_);
    sprite.saved_x = sprite.x;
    sprite.saved_y = sprite.y;
    // The pointer becomes the sprite's centre: with a 40-pixel piece, a pointer at x 100.0 puts
    // the left edge at 80.
    sprite.x = static_cast<int>(std::nearbyint(x - sprite.width / 2.0));
    sprite.y = static_cast<int>(std::nearbyint(y - sprite.height / 2.0));
    drawSprite(false, sprite, sprite.x, sprite.y);
}

void BoardView::endDrag() {
    if (!dragging_) return;
    SpriteRecord& sprite = workingSprite(drag_black_);
    // Back onto the square where the drag started (the tile saved there).
    const BoardPixel origin = geometry_.squareOrigin(sprite.rank, sprite.file);
    sprite.saved_x = sprite.x;
    sprite.saved_y = sprite.y;
    sprite.x = origin.x;
    sprite.y = origin.y;
    // The last saved pixels are restored and the piece is drawn again at its start square, over
    // the empty tile it was lifted from.
    drawSprite(false, sprite, sprite.x, sprite.y);
    sprite.background = QImage();
    dragging_ = false;
}

void BoardView::paintEvent(QPaintEvent* /*event*/) {
    // Outside a drag the board shows the model's position: a position
    // changed without a redraw is drawn afresh before it is shown.
    if (!dragging_ && model_) {
        // A null model, or the position already drawn, leaves the canvas as it is; drawPosition's
        // own update() schedules one more paint, which then finds nothing changed.
        if (const chess::Position* pos = model_(); pos != nullptr && (!drawn_ || *drawn_ != *pos)) {
            drawPosition(*pos);
            emit redrawnFromModel();
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
}

void BoardView::mousePressEvent(QMouseEvent* event) {
    press_inside_ = true;
    emit mousePressed(event->button(), event->position());
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->position());
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseReleased(event->button(), event->position());
    // clicked is sent only when both the press and the release fall inside the widget's rectangle.
    if (press_inside_ && rect().contains(event->position().toPoint())) emit clicked();
    press_inside_ = false;
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    emit doubleClicked();
}

}  // namespace korvane::mainwindow
