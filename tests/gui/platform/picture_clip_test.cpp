// The picture cut into cells: clip rectangles, pictures read from files,
// and a file that cannot be read.
#include "picture_clip.h"

#include <gtest/gtest.h>

#include <QImage>

#include "../support/scratch_dir.h"

namespace korvane::platform {
namespace {

// A 4 x 2 picture of 10-pixel cells, each filled with its own colour.
QImage cellPicture() {
    QImage image(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(x / 10 * 60, y / 10 * 100, 7));
    }
    return image;
}

TEST(PictureClip, HandsOutTheCellOfTheClipRectangle) {
    PictureClip clip;
    clip.setPicture(cellPicture());
    clip.setClipWidth(10);
    clip.setClipHeight(10);
    clip.setClipX(30);
    clip.setClipY(10);
    const QImage cell = clip.clipPicture();
    ASSERT_EQ(cell.size(), QSize(10, 10));
    EXPECT_EQ(cell.pixel(0, 0), qRgb(180, 100, 7));
    EXPECT_EQ(cell.pixel(9, 9), qRgb(180, 100, 7));
}

TEST(PictureClip, NoClipSizeGivesNoPicture) {
    PictureClip clip;
    clip.setPicture(cellPicture());
    EXPECT_TRUE(clip.clipPicture().isNull());
}

TEST(PictureClip, ReadsAFileAndNamesOneItCannotRead) {
    korvane::testing::ScratchDir dir;
    const QString good = QString::fromStdString((dir / "cells.bmp").string());
    ASSERT_TRUE(cellPicture().save(good, "BMP"));
    PictureClip clip;
    EXPECT_FALSE(clip.loadPicture(good).has_value());
    EXPECT_EQ(clip.picture().size(), QSize(40, 20));

    korvane::testing::write_file(dir / "broken.bmp", "BM not a bitmap");
    const QString broken = QString::fromStdString((dir / "broken.bmp").string());
    const auto error = clip.loadPicture(broken);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("broken.bmp"), std::string::npos);
    // The picture held before stays.
    EXPECT_EQ(clip.picture().size(), QSize(40, 20));
}

}  // namespace
}  // namespace korvane::platform
