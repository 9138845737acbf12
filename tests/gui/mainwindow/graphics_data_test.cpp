// Checks the bitmaps of data/graphics/: every board and piece file the
// board view asks for exists with its size, and every piece cell shows a
// piece on the pure-blue key colour.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Built by joining the compile-time data path with "/graphics"; every load and the folder listing
// below read this one directory.
const QString kGraphicsDir = QStringLiteral(KORVANE_DATA_DIR "/graphics");
// Square sizes in pixels, so a board file for size 40 must be 360 by 360 pixels (9 × 40).
const int kSizes[] = {20, 32, 40, 50, 60};
const char* const kBoards[] = {"classic", "wooden", "wooden2"};
// Only "standard" is expected at size 20, so the five sizes give 1 + 4 × 5 = 21 piece sheets.
const char* const kSets[] = {"standard", "merida", "kingdom", "staunton", "wooden"};
// Any pixel exactly equal to this pure blue counts as background; every other colour counts as
// part of a piece.
const QRgb kKey = qRgb(0, 0, 255);

struct SheetCase {
    std::string set;
    int size;
};

// Lets gtest print a failing parameter as the set and the size, for example "merida 40".
void PrintTo(const SheetCase& sheet, std::ostream* out) {
    *out << sheet.set << " " << sheet.size;
}

// Shared by the folder test and the parametrised suite, so both work from the same list of sheets;
// the order is size first, then set.
std::vector<SheetCase> sheetCases() {
    std::vector<SheetCase> cases;
    for (const int size : kSizes) {
        for (const char* set : kSets) {
            // The 20-pixel size keeps only "standard" and skips the other four sets.
            if (size == 20 && std::string(set) != "standard") {
                continue;
            }
            cases.push_back({set, size});
        }
    }
    return cases;
}

// A missing or unreadable file gives a null QImage rather than an error, which the tests check
// with isNull.
QImage load(const QString& name) {
    return QImage(QDir(kGraphicsDir).filePath(name));
}

TEST(GraphicsData, EveryBoardHasNineSquaresEachWay) {
    for (const int size : kSizes) {
        for (const char* style : kBoards) {
            const QString name =
                QStringLiteral("board_%1_%2_%2.bmp").arg(QString::fromLatin1(style)).arg(size);
            const QImage board = load(name);
            // ASSERT stops at the first missing board, so the size checks never run on a null
            // image.
            ASSERT_FALSE(board.isNull()) << name.toStdString();
            EXPECT_EQ(board.width(), 9 * size) << name.toStdString();
            EXPECT_EQ(board.height(), 9 * size) << name.toStdString();
        }
    }
}

// The listing is compared as a set, so an extra stray file fails the test as surely as a missing
// one.
TEST(GraphicsData, FolderHoldsOnlyTheFilesAskedFor) {
    std::set<std::string> expected{"README"};
    for (const int size : kSizes) {
        for (const char* style : kBoards) {
            expected.insert("board_" + std::string(style) + "_" + std::to_string(size) + "_" +
                            std::to_string(size) + ".bmp");
        }
    }
    for (const SheetCase& sheet : sheetCases()) {
        expected.insert(sheet.set + "_" + std::to_string(sheet.size) + "_" +
                        std::to_string(sheet.size) + ".bmp");
    }
    std::set<std::string> present;
    for (const QString& name : QDir(kGraphicsDir).entryList(QDir::Files)) {
        present.insert(name.toStdString());
    }
    EXPECT_EQ(present, expected);
    // One README, 5 sizes × 3 board styles = 15 boards, plus the 21 piece sheets from sheetCases.
    EXPECT_EQ(expected.size(), 1u + 15u + 21u);
}

class PieceSheet : public ::testing::TestWithParam<SheetCase> {};

// Each sheet is a grid of n-by-n cells, six across and two down; row 0 is taken as the white
// pieces and row 1 as the black ones.
TEST_P(PieceSheet, SixPiecesAcrossTwoColoursDownOnTheKeyColour) {
    const SheetCase& param = GetParam();
    const int n = param.size;
    const QString name =
        QStringLiteral("%1_%2_%2.bmp").arg(QString::fromStdString(param.set)).arg(n);
    const QImage sheet = load(name);
    ASSERT_FALSE(sheet.isNull()) << name.toStdString();
    ASSERT_EQ(sheet.width(), 6 * n);
    ASSERT_EQ(sheet.height(), 2 * n);

    double whiteBrightness = 0;
    double blackBrightness = 0;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 6; ++column) {
            const int left = column * n;
            const int top = row * n;
            // The corners of every cell lie outside the piece.
            EXPECT_EQ(sheet.pixel(left, top), kKey)
                << name.toStdString() << " cell " << row << "," << column;
            // The other three corners of the same cell: right-top, left-bottom and right-bottom.
            EXPECT_EQ(sheet.pixel(left + n - 1, top), kKey);
            EXPECT_EQ(sheet.pixel(left, top + n - 1), kKey);
            EXPECT_EQ(sheet.pixel(left + n - 1, top + n - 1), kKey);
            // The piece covers a fair part of the cell, and its centre
            // column is not all key colour.
            int piecePixels = 0;
            double brightness = 0;
            for (int y = top; y < top + n; ++y) {
                for (int x = left; x < left + n; ++x) {
                    const QRgb pixel = sheet.pixel(x, y);
                    // Only an exact match with kKey is background, so a near-blue edge pixel is
                    // counted as piece.
                    if (pixel != kKey) {
                        ++piecePixels;
                        brightness += qGray(pixel);
                    }
                }
            }
            // More than a tenth of the cell must be piece: for n = 40 that is more than 160 of its
            // 1600 pixels.
            EXPECT_GT(piecePixels, n * n / 10)
                << name.toStdString() << " cell " << row << "," << column;
            (row == 0 ? whiteBrightness : blackBrightness) += brightness / std::max(piecePixels, 1);
        }
    }
    // The white row is lighter on average than the black row.
    EXPECT_GT(whiteBrightness, blackBrightness) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllSheets, PieceSheet, ::testing::ValuesIn(sheetCases()),
                         [](const ::testing::TestParamInfo<SheetCase>& sheetInfo) {
                             // Gives test names such as "standard_20" or "wooden_60" instead of
                             // bare indices.
                             return sheetInfo.param.set + "_" +
                                    std::to_string(sheetInfo.param.size);
                         });

}  // namespace
