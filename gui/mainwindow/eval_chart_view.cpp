/*
 * Shows a game's four evaluation curves against move rows, with a square marker on one row, or in
 * their place an Elo curve on its own value range. Rows are 1-based: fillSeries puts value i at x
 * i+1. setEloCurve hides the game series without clearing them and keeps their row count, so
 * showGameChart can bring them back. showGameSeries switches which set is visible and restores the
 * evaluation axis. fitAxis recomputes the x ticks after each change of rows and on every resize.
 */
#include "eval_chart_view.h"

#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace korvane::mainwindow {

namespace {

void fillSeries(QLineSeries* series, const std::vector<double>& values) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        points.append(QPointF(static_cast<double>(i + 1), values[i]));
    }
    series->replace(points);
}

}  // namespace

// The view is made with its chart: a chart given later through setChart
// would leave the view's default chart without an owner.
EvalChartView::EvalChartView(QWidget* parent) : QChartView(new QChart(), parent) {
    setObjectName(QStringLiteral("MSChart1"));
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    const QColor colours[4] = {QColor(0, 0, 160), QColor(200, 200, 200), QColor(90, 90, 90),
                               QColor(200, 0, 0)};
    // Series 4, the evaluation, is drawn 2 pixels wide; a click on any curve selects the nearest
    // row.
    for (int i = 0; i < 4; ++i) {
        series_[i] = new QLineSeries(chart);
        QPen pen(colours[i]);
        pen.setWidth(i == 3 ? 2 : 1);
        series_[i]->setPen(pen);
        chart->addSeries(series_[i]);
        connect(series_[i], &QLineSeries::clicked, this,
                [this](const QPointF& point) { selectPointAt(point.x()); });
    }
    marker_ = new QScatterSeries(chart);
    marker_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    marker_->setMarkerSize(8);
    marker_->setColor(Qt::black);
    marker_->setBorderColor(Qt::black);
    chart->addSeries(marker_);
    elo_ = new QLineSeries(chart);
    QPen elo_pen(QColor(0, 0, 160));
    elo_pen.setWidth(3);
    elo_->setPen(elo_pen);
    elo_->setVisible(false);
    chart->addSeries(elo_);
    axis_x_ = new QValueAxis(chart);
    axis_y_ = new QValueAxis(chart);
    axis_x_->setLabelFormat(QStringLiteral("%d"));
    axis_y_->setRange(kAxisMinimum, kAxisMaximum);
    axis_y_->setTickCount(3);
    // The default label format is kept so that leaving the Elo curve can restore it.
    eval_label_format_ = axis_y_->labelFormat();
    chart->addAxis(axis_x_, Qt::AlignBottom);
    chart->addAxis(axis_y_, Qt::AlignLeft);
    // Every series shares both axes, so the Elo curve is drawn against the y range set for it.
    for (QXYSeries* series :
         {static_cast<QXYSeries*>(series_[0]), static_cast<QXYSeries*>(series_[1]),
          static_cast<QXYSeries*>(series_[2]), static_cast<QXYSeries*>(series_[3]),
          static_cast<QXYSeries*>(marker_), static_cast<QXYSeries*>(elo_)}) {
        series->attachAxis(axis_x_);
        series->attachAxis(axis_y_);
    }
    setRenderHint(QPainter::Antialiasing, false);
    setEmptyChart(kStartRows);
}

void EvalChartView::setEmptyChart(int rows) {
    showGameSeries(true);
    const std::vector<double> zeros(static_cast<std::size_t>(rows > 0 ? rows : 0), 0.0);
    for (QLineSeries* series : series_) fillSeries(series, zeros);
    rows_ = rows;
    setMarkerRow(0);
    fitAxis();
}

void EvalChartView::setEvalChart(const chess::EvalChart& chart) {
    showGameSeries(true);
    fillSeries(series_[0], chart.material);
    fillSeries(series_[1], chart.white_control);
    fillSeries(series_[2], chart.black_control);
    fillSeries(series_[3], chart.evaluation);
    rows_ = chart.rows;
    // rows_ ends at least as large as the longest series, whatever chart.rows says.
    for (const std::vector<double>* values :
         {&chart.material, &chart.white_control, &chart.black_control, &chart.evaluation}) {
        if (static_cast<int>(values->size()) > rows_) rows_ = static_cast<int>(values->size());
    }
    setMarkerRow(0);
    fitAxis();
}

bool EvalChartView::setMarkerRow(int row) {
    // The marker is cleared before any check, so a false return leaves no marker; row 0 is how
    // callers clear it.
    marker_->clear();
    marker_row_ = 0;
    // The Elo curve has no move rows: the chart stays as it is.
    if (elo_shown_) return true;
    if (row < 1 || row > rows_) return false;
    marker_->append(static_cast<double>(row), 0.0);
    marker_row_ = row;
    return true;
}

std::vector<double> EvalChartView::seriesValues(int series) const {
    std::vector<double> values;
    if (series < 1 || series > 4) return values;
    for (const QPointF& point : series_[series - 1]->points()) values.push_back(point.y());
    return values;
}

void EvalChartView::selectPointAt(double x) {
    if (elo_shown_) return;
    // The click's x is rounded to the nearest row; clicks outside 1..rows_ or on the Elo curve
    // send nothing.
    const int row = static_cast<int>(std::lround(x));
    if (row >= 1 && row <= rows_) emit PointSelected(row);
}

void EvalChartView::showGameSeries(bool game) {
    // Already showing the asked set: nothing changes.
    if (game == !elo_shown_) return;
    elo_shown_ = !game;
    for (QLineSeries* series : series_) series->setVisible(game);
    marker_->setVisible(game);
    elo_->setVisible(!game);
    if (game) {
        // Only the Elo points are dropped; the game series kept their data while hidden.
        elo_->clear();
        axis_y_->setRange(kAxisMinimum, kAxisMaximum);
        axis_y_->setTickCount(3);
        axis_y_->setLabelFormat(eval_label_format_);
    }
}

void EvalChartView::setEloCurve(const chess::EloCurve& curve) {
    // The game's row count is saved only when leaving the game chart, so a second Elo curve does
    // not overwrite it with its own count.
    if (!elo_shown_) game_rows_ = rows_;
    showGameSeries(false);
    marker_->clear();
    marker_row_ = 0;
    // Rows without an Elo are empty data points: the line joins the rows on either side.
    QList<QPointF> points;
    for (std::size_t k = 0; k < curve.elo.size(); ++k) {
        if (curve.elo[k]) points.append(QPointF(static_cast<double>(k + 1), *curve.elo[k]));
    }
    elo_->replace(points);
    // rows_ counts every entry, with or without an Elo, so the x axis covers them all.
    rows_ = static_cast<int>(curve.elo.size());
    axis_y_->setRange(curve.minimum, curve.maximum);
    axis_y_->setTickCount(3);
    axis_y_->setLabelFormat(QStringLiteral("%.0f"));
    fitAxis();
}

void EvalChartView::showGameChart() {
    if (!elo_shown_) return;
    showGameSeries(true);
    rows_ = game_rows_;
    fitAxis();
}

std::vector<std::pair<int, double>> EvalChartView::eloPoints() const {
    std::vector<std::pair<int, double>> points;
    if (!elo_shown_) return points;
    for (const QPointF& point : elo_->points()) points.emplace_back(static_cast<int>(std::lround(point.x())), point.y());
    return points;
}

double EvalChartView::valueAxisMinimum() const {
    return axis_y_->min();
}

double EvalChartView::valueAxisMaximum() const {
    return axis_y_->max();
}

void EvalChartView::fitAxis() {
    // Whole-number ticks on the move rows, about ten of them, and no more
    // than the chart's width holds with each label whole: a narrow chart
    // (the least window with a large board) shows fewer ticks, never
    // shortened labels.
    const int last = rows_ > 1 ? rows_ : 2;
    axis_x_->setRange(1, last);
    axis_x_->setTickType(QValueAxis::TicksDynamic);
    axis_x_->setTickAnchor(1);
    const QFontMetrics x_metrics(axis_x_->labelsFont());
    const QFontMetrics y_metrics(axis_y_->labelsFont());
    const int label = x_metrics.horizontalAdvance(QString::number(last)) + kLabelGap;
    const int value_labels = std::max(y_metrics.horizontalAdvance(QStringLiteral("-5.0")),
                                      y_metrics.horizontalAdvance(QString::number(std::lround(axis_y_->max()))));
    // plot is never less than one label, so at least one tick always fits.
    const int plot = std::max(label, width() - value_labels - kChartFrame);
    const int fitting = std::max(1, plot / label);
    // Example: rows_ 60 with room for 10 labels starts at interval 6, giving 10 ticks and no
    // change; with room for 5 the loop climbs to 12, where 59/12+1 is 5. The loop also stops once
    // interval reaches last.
    int interval = rows_ > 10 ? (rows_ + 9) / 10 : 1;
    while ((last - 1) / interval + 1 > fitting && interval < last) ++interval;
    axis_x_->setTickInterval(interval);
}

int EvalChartView::tickInterval() const {
    return static_cast<int>(axis_x_->tickInterval());
}

void EvalChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // The width decides how many labels fit, so each resize refits the ticks.
    fitAxis();
}

}  // namespace korvane::mainwindow
