#include "board_drawing.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "graphics_layout.h"

namespace korvane::graphics {
namespace {

// Colours of one board style: the two kinds of square, the frame and the
// line between frame and squares; `wood` switches the grain texture on.
struct BoardStyle {
    QColor light;
    QColor dark;
    QColor frame;
    QColor edge;
    bool wood;
};

const BoardStyle kStyles[] = {
    {QColor(238, 236, 214), QColor(118, 150, 86), QColor(62, 76, 54), QColor(30, 36, 26), false},
    {QColor(236, 206, 158), QColor(184, 132, 84), QColor(128, 84, 46), QColor(60, 36, 18), true},
    {QColor(198, 150, 100), QColor(112, 70, 40), QColor(74, 44, 24), QColor(30, 16, 8), true},
};
static_assert(std::size(kStyles) == kBoardStyles.size());

// A fixed integer hash of a lattice point, mapped to [0, 1); the texture
// is the same on every run.
double latticeValue(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<double>(h & 0xFFFFFFu) / static_cast<double>(0x1000000u);
}

// Smoothly interpolated value noise in [0, 1) at a point of the plane.
double valueNoise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double tx = x - fx;
    const double ty = y - fy;
    const double sx = tx * tx * (3.0 - 2.0 * tx);
    const double sy = ty * ty * (3.0 - 2.0 * ty);
    const double top =
        latticeValue(ix, iy, seed) * (1.0 - sx) + latticeValue(ix + 1, iy, seed) * sx;
    const double bottom =
        latticeValue(ix, iy + 1, seed) * (1.0 - sx) + latticeValue(ix + 1, iy + 1, seed) * sx;
    return top * (1.0 - sy) + bottom * sy;
}

// Brightness factor of wood grain at a point; `along` runs with the grain
// and `across` over the growth rings, both in units of a 40-pixel square.
double woodShade(double along, double across, std::uint32_t seed) {
    const double warp = 2.5 * valueNoise(along * 0.08, across * 0.25, seed) +
                        0.8 * valueNoise(along * 0.3, across * 0.9, seed + 7);
    const double rings = across * 0.55 + warp * 3.0;
    const double ring = 0.5 + 0.5 * std::sin(rings * std::numbers::pi);
    const double fibre = valueNoise(along * 0.6, across * 6.0, seed + 13);
    return 0.86 + 0.10 * ring * ring + 0.06 * fibre;
}

QColor scaled(const QColor& base, double factor) {
    auto channel = [factor](int value) {
        return std::clamp(static_cast<int>(std::lround(value * factor)), 0, 255);
    };
    return QColor(channel(base.red()), channel(base.green()), channel(base.blue()));
}

// Fills a rectangle of the image with a colour, as wood grain when asked;
// `horizontal` gives the direction of the grain.
void fillArea(QImage& image, const QRect& area, const QColor& colour, bool wood, bool horizontal,
              std::uint32_t seed, int square) {
    const double unit = 40.0 / square;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor pixel = colour;
            if (wood) {
                const double u = (horizontal ? x : y) * unit;
                const double v = (horizontal ? y : x) * unit;
                pixel = scaled(colour, woodShade(u, v, seed));
            }
            image.setPixel(x, y, pixel.rgb());
        }
    }
}

}  // namespace

QImage drawBoard(int style, int square) {
    assert(style >= 0 && style < static_cast<int>(std::size(kStyles)));
    const BoardStyle& look = kStyles[style];
    const int size = boardPixels(square);
    const int border = boardBorder(square);
    QImage image(size, size, QImage::Format_RGB32);

    // The frame: grain runs along each side; the top and bottom strips are
    // drawn last so that they overlap the side strips at the corners.
    fillArea(image, QRect(0, 0, border, size), look.frame, look.wood, false, 101, square);
    fillArea(image, QRect(size - border, 0, border, size), look.frame, look.wood, false, 102,
             square);
    fillArea(image, QRect(0, 0, size, border), look.frame, look.wood, true, 103, square);
    fillArea(image, QRect(0, size - border, size, border), look.frame, look.wood, true, 104,
             square);

    // The squares: a1 (bottom left) is dark; light squares have their grain
    // across, dark squares along the files, like a parquet.
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const bool dark = (rank + file) % 2 == 0;
            const QRect cell(border + file * square, border + (7 - rank) * square, square, square);
            const auto seed = static_cast<std::uint32_t>(1 + rank * 8 + file);
            fillArea(image, cell, dark ? look.dark : look.light, look.wood, !dark, seed, square);
        }
    }

    // A line around the squares and a lighter bevel on the frame's outer edge.
    QPainter painter(&image);
    const int line = std::max(1, square / 25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.edge);
    const QRect inner(border, border, 8 * square, 8 * square);
    painter.drawRect(
        QRect(inner.left() - line, inner.top() - line, inner.width() + 2 * line, line));
    painter.drawRect(
        QRect(inner.left() - line, inner.bottom() + 1, inner.width() + 2 * line, line));
    painter.drawRect(QRect(inner.left() - line, inner.top(), line, inner.height()));
    painter.drawRect(QRect(inner.right() + 1, inner.top(), line, inner.height()));
    painter.setBrush(scaled(look.frame, 1.35));
    painter.drawRect(QRect(0, 0, size, line));
    painter.drawRect(QRect(0, 0, line, size));
    painter.setBrush(scaled(look.frame, 0.6));
    painter.drawRect(QRect(0, size - line, size, line));
    painter.drawRect(QRect(size - line, 0, line, size));
    painter.end();
    return image;
}

}  // namespace korvane::graphics
