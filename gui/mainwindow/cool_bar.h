// CoolBar1: the strip along the top or the left edge of the main window
// that carries the toolbars as bands. Its size is an input of the window's
// layout, which lays the other controls out around it.
#pragma once

#include <QSize>
#include <QWidget>
#include <vector>

class QToolBar;

namespace korvane::mainwindow {

class CoolBar : public QWidget {
    Q_OBJECT

  public:
    explicit CoolBar(QWidget* parent = nullptr);
    // Adds a band; the bands keep the order in which they were added.
    void addBand(QToolBar* band);
    // Lays the bands out along the top (vertical false: rows of at most
    // room pixels, wrapping to a new row when a band does not fit) or down
    // the left edge (vertical true: columns of at most room pixels), and
    // takes the size they need. Returns that size.
    QSize arrange(int room, bool vertical);
    bool isVertical() const { return vertical_; }

  private:
    std::vector<QToolBar*> bands_;
    bool vertical_ = false;
};

}  // namespace korvane::mainwindow
