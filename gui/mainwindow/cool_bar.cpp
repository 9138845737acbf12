/*
 * Lays toolbar bands out in rows along the top or columns down the left edge, wrapping by the room
 * given, and sizes the bar to fit them.
 */
#include "cool_bar.h"

#include <QToolBar>
#include <algorithm>

namespace korvane::mainwindow {

CoolBar::CoolBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CoolBar1"));
    setAutoFillBackground(true);
}

void CoolBar::addBand(QToolBar* band) {
    // The bar becomes each band's parent, and bands cannot be moved or floated away from it.
    band->setParent(this);
    band->setMovable(false);
    band->setFloatable(false);
    bands_.push_back(band);
}

QSize CoolBar::arrange(int room, bool vertical) {
    vertical_ = vertical;
    // Along the bar's direction a band runs on while it fits; across it,
    // each row (or column) is as thick as its thickest band.
    int along = 0;
    int across = 0;
    int thickness = 0;
    int longest = 0;
    for (QToolBar* band : bands_) {
        band->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
        band->adjustSize();
        const QSize size = band->sizeHint();
        const int length = vertical ? size.height() : size.width();
        const int thick = vertical ? size.width() : size.height();
        // A band wraps only when it is not first in its row, so a band longer than room still gets
        // a row and the bar grows past room. Example: room 300, widths 120, 150, 100: the first
        // two share a row (270 pixels), the third starts the next.
        if (along > 0 && along + length > room) {
            across += thickness;
            along = 0;
            thickness = 0;
        }
        if (vertical) {
            band->setGeometry(across, along, thick, length);
        } else {
            band->setGeometry(along, across, length, thick);
        }
        along += length;
        longest = std::max(longest, along);
        thickness = std::max(thickness, thick);
    }
    across += thickness;
    const QSize needed = vertical ? QSize(across, std::max(room, longest))
                                  : QSize(std::max(room, longest), across);
    resize(needed);
    return needed;
}

}  // namespace korvane::mainwindow
