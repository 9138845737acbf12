// Runs korvane_make_graphics on made-up piece sets whose pieces are squares
// growing in width from pawn to king, and checks the files it writes: names,
// sizes, the cell layout and the key colour.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

namespace {

// Column order of the piece sheets and the piece part of the source names; the index is the
// column.
const char* const kPieces[] = {"Pawn", "Knight", "Bishop", "Rook", "Queen", "King"};
// Row 0 holds white pieces and row 1 black ones, in the sheets and in the names.
const char* const kColours[] = {"White", "Black"};
// Pure blue; every sheet pixel outside a piece must be exactly this.
const QRgb kKey = qRgb(0, 0, 255);

// The drawing of one piece: a square of 100 units high whose width grows
// with the column; white pieces are light grey, black ones dark grey.
QString pieceShape(int column, int row, double x) {
    // Width grows by 10 per column: pawn 30, king 80, all inside the 100-unit cell, so each piece
    // is wider than the one before.
    const int width = 30 + 10 * column;
    // The light fill's grey is above 128 and the dark one's below, which the sheet check's 128
    // threshold relies on.
    const char* fill = row == 0 ? "#e0e0e0" : "#202020";
    return QStringLiteral("<rect x=\"%1\" y=\"0\" width=\"%2\" height=\"100\" fill=\"%3\"/>")
        .arg(x)
        .arg(width)
        .arg(QLatin1String(fill));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT in this void helper only returns from the helper; the test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Compresses with gzip framing, as .svgz files are stored.
QByteArray gzip(const QByteArray& data) {
    z_stream stream{};
    // A window of 15 + 16 makes zlib write a gzip header and trailer instead of a zlib one.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    // Sized by deflateBound so a single Z_FINISH call completes, which the Z_STREAM_END check
    // expects; the output is then cut to total_out.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))),
                   '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

class MakeGraphics : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        QDir root(work_.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("xboard")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("knights")));
        // One file per piece, as xboard ships them.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 6; ++column) {
                // Each xboard file centres its piece: x = 50 − width/2, e.g. knight width 40 gives
                // x = 30.
                const QString svg = QStringLiteral(
                                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" "
                                        "height=\"100\" viewBox=\"0 0 100 100\">") +
                                    pieceShape(column, row, 50 - (30 + 10 * column) / 2.0) +
                                    QStringLiteral("</svg>");
                // Names such as "WhitePawn.svg" and "BlackKing.svg".
                writeFile(root.filePath(QStringLiteral("xboard/%1%2.svg")
                                            .arg(QLatin1String(kColours[row]),
                                                 QLatin1String(kPieces[column]))),
                          svg.toUtf8());
            }
        }
        // One file per theme with an element per piece, as Knights ships them.
        QString theme = QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"200\">");
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 6; ++column) {
                // All twelve pieces go in one SVG, each in a group whose id is colour plus piece,
                // placed 150 units apart along x, e.g. the king at 750.
                theme += QStringLiteral("<g id=\"%1%2\">")
                             .arg(QLatin1String(kColours[row]), QLatin1String(kPieces[column])) +
                         pieceShape(column, row, 150.0 * column) + QStringLiteral("</g>");
            }
        }
        theme += QStringLiteral("</svg>");
        // The same gzipped theme is written under three names; AThemeWithoutAPieceIsNamed later
        // overwrites plain.svgz alone.
        for (const char* name : {"plain.svgz", "east_west.svgz", "knights.svgz"}) {
            writeFile(root.filePath(QStringLiteral("knights/") + QLatin1String(name)),
                      gzip(theme.toUtf8()));
        }
    }

    // Runs the generator; returns its exit code.
    int run(const QString& knights) {
        QProcess process;
        // Merged channels put stderr in output_ too, where the tests look for names in messages.
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList environment = QProcess::systemEnvironment();
        // The offscreen platform lets the generator run without a display.
        environment << QStringLiteral("QT_QPA_PLATFORM=offscreen");
        process.setEnvironment(environment);
        process.start(QStringLiteral(KORVANE_MAKE_GRAPHICS),
                      {QStringLiteral("--out"), out(), QStringLiteral("--xboard"),
                       QDir(work_.path()).filePath(QStringLiteral("xboard")),
                       QStringLiteral("--knights"), knights});
        // Waits up to 60 s; on a timeout the failure is recorded but the exit code is still read.
        EXPECT_TRUE(process.waitForFinished(60000));
        output_ = process.readAll().toStdString();
        return process.exitCode();
    }

    // Not made by the fixture; only the generator creates it.
    QString out() const { return QDir(work_.path()).filePath(QStringLiteral("out")); }
    QString knights() const { return QDir(work_.path()).filePath(QStringLiteral("knights")); }

    QTemporaryDir work_;
    std::string output_;
};

// Width of the non-key pixels in the middle row of a cell.
int pieceWidth(const QImage& sheet, int column, int row, int n) {
    int width = 0;
    // Middle row of the cell, e.g. n = 40, row 1: y = 60, x from 40·column to 40·column + 39.
    const int y = row * n + n / 2;
    for (int x = column * n; x < (column + 1) * n; ++x) {
        width += sheet.pixel(x, y) != kKey ? 1 : 0;
    }
    return width;
}

TEST_F(MakeGraphics, WritesEveryFileInItsLayout) {
    ASSERT_EQ(run(knights()), 0) << output_;
    const QStringList files = QDir(out()).entryList(QDir::Files);
    // 36 = 15 boards (3 styles × 5 sizes) + 21 sheets (5 sets × 5 sizes, less the 4 sets not
    // written at size 20).
    EXPECT_EQ(files.size(), 36) << files.join(QLatin1Char(' ')).toStdString();

    for (const int n : {20, 32, 40, 50, 60}) {
        for (const char* style : {"classic", "wooden", "wooden2"}) {
            const QImage board(QDir(out()).filePath(
                QStringLiteral("board_%1_%2_%2.bmp").arg(QLatin1String(style)).arg(n)));
            ASSERT_FALSE(board.isNull()) << style << n;
            // A board is 9n square; b = n/2 is its border, around 8 × 8 squares of n.
            EXPECT_EQ(board.size(), QSize(9 * n, 9 * n));
            // a1 (bottom left) is darker than b1 and a2.
            const int b = n / 2;
            const auto grey = [&board, n, b](int file, int rank) {
                // Samples the centre of a square, rank 0 at the bottom, e.g. n = 40: a1 at (40,
                // 320).
                return qGray(board.pixel(b + file * n + n / 2, b + (7 - rank) * n + n / 2));
            };
            EXPECT_LT(grey(0, 0), grey(1, 0)) << style << n;
            EXPECT_LT(grey(0, 0), grey(0, 1)) << style << n;
        }
        for (const char* set : {"standard", "merida", "kingdom", "staunton", "wooden"}) {
            const QString name = QStringLiteral("%1_%2_%2.bmp").arg(QLatin1String(set)).arg(n);
            const QImage sheet(QDir(out()).filePath(name));
            // At size 20 only the standard set is written; the others must be missing.
            if (n == 20 && std::string(set) != "standard") {
                EXPECT_TRUE(sheet.isNull()) << name.toStdString();
                continue;
            }
            ASSERT_FALSE(sheet.isNull()) << name.toStdString();
            EXPECT_EQ(sheet.size(), QSize(6 * n, 2 * n));
            for (int row = 0; row < 2; ++row) {
                int previous = 0;
                for (int column = 0; column < 6; ++column) {
                    // The columns hold pawn .. king: the made-up pieces grow.
                    const int width = pieceWidth(sheet, column, row, n);
                    // Widths must grow strictly; previous starts at 0, so even the pawn must show
                    // pixels.
                    EXPECT_GT(width, previous)
                        << name.toStdString() << " row " << row << " column " << column;
                    previous = width;
                    // Outside the piece the key colour shows.
                    EXPECT_EQ(sheet.pixel(column * n, row * n + n / 2), kKey);
                    // The piece's colour follows the row.
                    const QRgb middle = sheet.pixel(column * n + n / 2, row * n + n / 2);
                    EXPECT_NE(middle, kKey);
                    if (row == 0) {
                        EXPECT_GT(qGray(middle), 128) << name.toStdString();
                    } else {
                        EXPECT_LT(qGray(middle), 128) << name.toStdString();
                    }
                }
            }
        }
    }
}

TEST_F(MakeGraphics, AMissingSourceWritesNothing) {
    // A missing knights folder must fail, name the folder in the output and leave no file in out;
    // a missing out folder also lists no files.
    EXPECT_NE(run(QDir(work_.path()).filePath(QStringLiteral("no such folder"))), 0);
    EXPECT_NE(output_.find("no such folder"), std::string::npos) << output_;
    EXPECT_TRUE(QDir(out()).entryList(QDir::Files).isEmpty());
}

TEST_F(MakeGraphics, AThemeWithoutAPieceIsNamed) {
    QString theme = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><g "
        "id=\"WhitePawn\"><rect width=\"10\" height=\"10\"/></g></svg>");
    // Only plain.svgz lacks pieces; the other two themes stay whole, and the output must name
    // WhiteKnight, a piece this theme lacks.
    writeFile(QDir(knights()).filePath(QStringLiteral("plain.svgz")), gzip(theme.toUtf8()));
    EXPECT_NE(run(knights()), 0);
    EXPECT_NE(output_.find("WhiteKnight"), std::string::npos) << output_;
}

}  // namespace
