// Renders a piece sheet (six pieces across, white above black) from SVG
// drawings, with pure blue behind the pieces.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>
#include <variant>

namespace korvane::graphics {

// Where the twelve drawings of one piece set come from: either a folder of
// files named <Colour><Piece>.svg (xboard's themes) or one SVG/SVGZ file
// whose elements carry the ids <Colour><Piece> (the themes of Knights).
// A set with tones is recoloured: every pixel keeps its brightness and takes
// the tone of its side (used to turn a 3-D set into a wooden one).
struct PieceSource {
    enum class Kind { SvgFolder, ThemeFile };
    Kind kind;
    QString path;
    std::optional<QColor> whiteTone;
    std::optional<QColor> blackTone;
};

// Returns the sheet for one square size, or a message naming the file or
// element that could not be read.
std::variant<QImage, QString> renderPieceSheet(const PieceSource& source, int square);

}  // namespace korvane::graphics
