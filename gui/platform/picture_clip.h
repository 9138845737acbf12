// A picture cut into equal cells: the stand-in for the picture-clip control
// that hands out one piece image or one board tile at a time.
#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <variant>

namespace korvane::platform {

class PictureClip {
  public:
    // Loads the picture from a file; returns a message naming the file and
    // the cause when it cannot be read. The clip rectangle is kept.
    std::optional<std::string> loadPicture(const QString& path);
    // Uses image as the picture.
    void setPicture(const QImage& image);
    const QImage& picture() const { return picture_; }

    void setClipX(int x) { clip_x_ = x; }
    void setClipY(int y) { clip_y_ = y; }
    void setClipWidth(int width) { clip_width_ = width; }
    void setClipHeight(int height) { clip_height_ = height; }
    int clipX() const { return clip_x_; }
    int clipY() const { return clip_y_; }
    int clipWidth() const { return clip_width_; }
    int clipHeight() const { return clip_height_; }

    // The part of the picture inside the clip rectangle, as a new image of
    // the clip size (parts outside the picture are transparent black).
    QImage clipPicture() const;

  private:
    QImage picture_;
    int clip_x_ = 0;
    int clip_y_ = 0;
    int clip_width_ = 0;
    int clip_height_ = 0;
};

}  // namespace korvane::platform
