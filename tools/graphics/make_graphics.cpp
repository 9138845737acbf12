// korvane_make_graphics: writes the board and piece bitmaps of data/graphics/.
//
//   korvane_make_graphics --out DIR [--xboard DIR] [--knights DIR]
//
// --xboard names the folder of xboard's default SVG pieces and --knights the
// folder of the Knights themes (the paths where Debian installs them are the
// defaults). Boards are drawn here; pieces are rendered from those SVGs.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <variant>
#include <vector>

#include "board_drawing.h"
#include "graphics_layout.h"
#include "piece_sheet.h"

namespace {

using korvane::graphics::PieceSource;

// Folders from which the piece SVGs are read and the output folder.
struct Options {
    QString out;
    QString xboard = QStringLiteral("/usr/share/games/xboard/themes/default");
    QString knights = QStringLiteral("/usr/share/knights/themes");
};

void usage() {
    std::fprintf(stderr, "usage: korvane_make_graphics --out DIR [--xboard DIR] [--knights DIR]\n");
}

// Reads the command line; nullopt-like failure is reported by an empty `out`.
bool parseArguments(const QStringList& arguments, Options& options) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i + 1 >= arguments.size()) {
            return false;
        }
        const QString value = arguments[++i];
        if (argument == QLatin1String("--out")) {
            options.out = value;
        } else if (argument == QLatin1String("--xboard")) {
            options.xboard = value;
        } else if (argument == QLatin1String("--knights")) {
            options.knights = value;
        } else {
            return false;
        }
    }
    return !options.out.isEmpty();
}

// The source of each piece set, in the order of kPieceSets.
std::array<PieceSource, korvane::graphics::kPieceSets.size()> pieceSources(const Options& options) {
    const QDir knights(options.knights);
    auto theme = [&knights](const char* file) {
        return PieceSource{PieceSource::Kind::ThemeFile,
                           knights.filePath(QString::fromLatin1(file)), std::nullopt, std::nullopt};
    };
    PieceSource wooden = theme("knights.svgz");
    wooden.whiteTone = QColor(226, 182, 124);
    wooden.blackTone = QColor(142, 88, 48);
    return {
        PieceSource{PieceSource::Kind::SvgFolder, options.xboard, std::nullopt, std::nullopt},
        theme("plain.svgz"),
        theme("east_west.svgz"),
        theme("knights.svgz"),
        wooden,
    };
}

bool save(const QImage& image, const QDir& out, const QString& name) {
    const QString path = out.filePath(name);
    if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "korvane_make_graphics: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(name), image.width(), image.height());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    Options options;
    if (!parseArguments(QCoreApplication::arguments(), options)) {
        usage();
        return EXIT_FAILURE;
    }
    QDir out(options.out);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "korvane_make_graphics: cannot create %s\n", qPrintable(options.out));
        return EXIT_FAILURE;
    }

    // Everything is made before anything is written, so that a missing
    // source leaves the output folder as it was.
    using namespace korvane::graphics;
    std::vector<std::pair<QString, QImage>> files;
    const auto sources = pieceSources(options);
    for (const int square : kSquareSizes) {
        const QString size = QStringLiteral("_%1_%1.bmp").arg(square);
        for (int style = 0; style < static_cast<int>(kBoardStyles.size()); ++style) {
            files.emplace_back(
                QStringLiteral("board_") + QString::fromLatin1(kBoardStyles[style]) + size,
                drawBoard(style, square));
        }
        for (std::size_t set = 0; set < sources.size(); ++set) {
            if (set > 0 && square < kSmallestSquareWithAllSets) {
                break;
            }
            const auto sheet = renderPieceSheet(sources[set], square);
            if (const auto* error = std::get_if<QString>(&sheet)) {
                std::fprintf(stderr, "korvane_make_graphics: %s\n", qPrintable(*error));
                return EXIT_FAILURE;
            }
            files.emplace_back(QString::fromLatin1(kPieceSets[set]) + size,
                               std::get<QImage>(sheet));
        }
    }
    for (const auto& [name, image] : files) {
        if (!save(image, out, name)) {
            return EXIT_FAILURE;
        }
    }
    return EXIT_SUCCESS;
}
