// The evaluation chart of the main window (MSChart1): one row per main-line
// move, the material, control and evaluation series, and the marker series
// that stands on the row of the move shown. A click on a point reports its
// 1-based row.
#pragma once

#include <QChartView>
#include <utility>
#include <vector>

#include "chess/window_services.h"

class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace korvane::mainwindow {

class EvalChartView : public QChartView {
    Q_OBJECT

  public:
    static constexpr int kStartRows = 50;  // the empty chart of the start-up
    static constexpr double kAxisMinimum = -5.0;
    static constexpr double kAxisMaximum = 5.0;

    explicit EvalChartView(QWidget* parent = nullptr);

    // Shows rows of zero in every series (the chart of no game).
    void setEmptyChart(int rows);
    // Shows the series of a game's main line.
    void setEvalChart(const chess::EvalChart& chart);
    // Shows the Elo curve of "Player statistics" in place of the series (the
    // next setEvalChart or setEmptyChart brings them back).
    void setEloCurve(const chess::EloCurve& curve);
    // Shows the game's series again in place of an Elo curve.
    void showGameChart();
    bool eloCurveShown() const { return elo_shown_; }
    // The curve's points (row, Elo), rows without an Elo left out; and the value axis.
    std::vector<std::pair<int, double>> eloPoints() const;
    double valueAxisMinimum() const;
    double valueAxisMaximum() const;

    // Puts the marker on row (1..rows) at value 0; false (and the marker
    // removed) when the row is not on the chart.
    bool setMarkerRow(int row);
    // The marker's row, 0 when none is shown.
    int markerRow() const { return marker_row_; }
    int rowCount() const { return rows_; }
    // The values of series 1..4 (for tests).
    std::vector<double> seriesValues(int series) const;

    // Reports the row under a click at the chart's x value, as a click on
    // that data point does.
    void selectPointAt(double x);
    // Rows between two ticks of the row axis.
    int tickInterval() const;

  signals:
    // A data point was clicked: its 1-based row.
    void PointSelected(int data_point);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Room between two row labels, and what the chart takes besides its
    // plot and value labels (margins, frame, ticks).
    static constexpr int kLabelGap = 10;
    static constexpr int kChartFrame = 40;
    void fitAxis();
    // Shows the series of a game (true) or the Elo curve.
    void showGameSeries(bool game);

    QLineSeries* series_[4];
    QScatterSeries* marker_;
    QLineSeries* elo_;
    bool elo_shown_ = false;
    int game_rows_ = 0;  // the rows of the game's series while an Elo curve is shown
    QString eval_label_format_;
    QValueAxis* axis_x_;
    QValueAxis* axis_y_;
    int rows_ = 0;
    int marker_row_ = 0;
};

}  // namespace korvane::mainwindow
