/*
 * Holds one picture converted to 32-bit RGB and cuts the clip rectangle out of it; loading a file
 * or setting an image replaces the picture but keeps the rectangle.
 */
#include "picture_clip.h"

#include <QImageReader>

namespace korvane::platform {

std::optional<std::string> PictureClip::loadPicture(const QString& path) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        return "Cannot read the picture " + path.toStdString() + ": " +
               reader.errorString().toStdString();
    }
    setPicture(image);
    return std::nullopt;
}

void PictureClip::setPicture(const QImage& image) {
    picture_ = image.convertToFormat(QImage::Format_RGB32);
}

QImage PictureClip::clipPicture() const {
    // A zero or negative width or height gives a null image.
    if (clip_width_ <= 0 || clip_height_ <= 0) return {};
    // QImage::copy fills what lies outside the picture with zero bytes.
    return picture_.copy(QRect(clip_x_, clip_y_, clip_width_, clip_height_));
}

}  // namespace korvane::platform
