#include "piece_sheet.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "graphics_layout.h"

namespace korvane::graphics {
namespace {

// Pixels at least this opaque become piece pixels; the rest become the key
// colour. Half coverage keeps outlines without a blue or grey fringe.
constexpr int kOpaqueThreshold = 128;

// Size of a rendered piece relative to its square.
constexpr double kPieceScale = 0.94;

// Draws one drawing into a cell of the sheet, centred and scaled to keep
// its proportions.
void drawFitted(QPainter& painter, QSvgRenderer& renderer, const QString& element,
                const QRectF& cell) {
    QRectF bounds =
        element.isEmpty()
            ? renderer.viewBoxF()
            : renderer.transformForElement(element).mapRect(renderer.boundsOnElement(element));
    if (bounds.width() <= 0 || bounds.height() <= 0) {
        bounds = QRectF(0, 0, 1, 1);
    }
    const double scale =
        std::min(cell.width() / bounds.width(), cell.height() / bounds.height()) * kPieceScale;
    const QSizeF size(bounds.width() * scale, bounds.height() * scale);
    const QRectF target(cell.center().x() - size.width() / 2, cell.center().y() - size.height() / 2,
                        size.width(), size.height());
    if (element.isEmpty()) {
        renderer.render(&painter, target);
    } else {
        renderer.render(&painter, element, target);
    }
}

// Gives a colour the tone of a wooden piece, keeping its brightness.
QRgb toned(QRgb pixel, const QColor& tone) {
    const double brightness =
        (0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel)) / 255.0;
    const double factor = 0.35 + 0.9 * brightness;
    auto channel = [factor](int value) {
        return std::clamp(static_cast<int>(std::lround(value * factor)), 0, 255);
    };
    return qRgb(channel(tone.red()), channel(tone.green()), channel(tone.blue()));
}

// Turns the rendered picture (with transparency) into the opaque sheet:
// transparent pixels become the key colour, the others their own colour
// at full opacity, nudged off the key colour where they would match it.
QImage keyed(const QImage& rendered, const PieceSource& source, int square) {
    const QImage straight = rendered.convertToFormat(QImage::Format_ARGB32);
    QImage sheet(straight.size(), QImage::Format_RGB32);
    const QRgb key = qRgb(kKeyRed, kKeyGreen, kKeyBlue);
    for (int y = 0; y < straight.height(); ++y) {
        const bool blackRow = y >= square;
        const std::optional<QColor>& tone = blackRow ? source.blackTone : source.whiteTone;
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb pixel = straight.pixel(x, y);
            QRgb out = key;
            if (qAlpha(pixel) >= kOpaqueThreshold) {
                out = tone ? toned(pixel, *tone) : qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
                if (out == key) {
                    out = qRgb(kKeyRed, kKeyGreen, kKeyBlue - 1);
                }
            }
            sheet.setPixel(x, y, out);
        }
    }
    return sheet;
}

}  // namespace

std::variant<QImage, QString> renderPieceSheet(const PieceSource& source, int square) {
    QImage rendered(kSheetColumns * square, kSheetRows * square,
                    QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    std::unique_ptr<QSvgRenderer> theme;
    if (source.kind == PieceSource::Kind::ThemeFile) {
        theme = std::make_unique<QSvgRenderer>(source.path);
        if (!theme->isValid()) {
            return QStringLiteral("cannot read the SVG file %1").arg(source.path);
        }
    }
    for (int row = 0; row < kSheetRows; ++row) {
        for (int column = 0; column < kSheetColumns; ++column) {
            const QString name =
                QString::fromLatin1(kColourNames[row]) + QString::fromLatin1(kPieceNames[column]);
            const QRectF cell(column * square, row * square, square, square);
            if (theme) {
                if (!theme->elementExists(name)) {
                    return QStringLiteral("the SVG file %1 has no element %2")
                        .arg(source.path, name);
                }
                drawFitted(painter, *theme, name, cell);
            } else {
                const QString file = QDir(source.path).filePath(name + QStringLiteral(".svg"));
                QSvgRenderer single(file);
                if (!single.isValid()) {
                    return QStringLiteral("cannot read the SVG file %1").arg(file);
                }
                drawFitted(painter, single, QString(), cell);
            }
        }
    }
    painter.end();
    return keyed(rendered, source, square);
}

}  // namespace korvane::graphics
