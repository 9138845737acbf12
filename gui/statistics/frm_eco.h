// frmEco, the ECO statistics window: the codes of one ECO letter as a bar
// chart (MSChart1: one bar set per tens digit over the ten units digits),
// the games of the five letters (MSChart2), the list of all codes (Combo1),
// paging through the letters, games or score percent, and the label of a
// clicked bar. Non-modal; the statistics commands make a new one each time.
#pragma once

#include <QWidget>

#include <functional>
#include <array>
#include <cstdint>

#include "statistics/eco_statistics_models.h"
#include "statistics/player_statistics.h"

class QBarSeries;
class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QValueAxis;
class QCategoryAxis;
class QBarCategoryAxis;

namespace korvane::statistics {

class frmEco : public QWidget {
    Q_OBJECT

  public:
    // Loads the window over the statistics (Form_Load): letter totals,
    // both charts, the list and the labels of letter A. The window is not
    // shown yet.
    explicit frmEco(PlayerStatistics& stats, QWidget* parent = nullptr);

    // Redraws the page eco_page: chart values and labels, the list, Label3 and Label4.
    void update_graphic();
    void chkSorted_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdScore_Click();
    void cmdExit_Click();
    // A bar of MSChart1 was clicked: series is its tens digit + 1, data_point its units digit + 1.
    void MSChart1_PointSelected(int series, int data_point);

    // Runs when the window closes (its close box or Exit).
    std::function<void()> on_close;

    // The shown letter (0, 100, .. 400) and the letters' games, summed at load.
    int eco_page = 0;
    std::array<std::int64_t, eco_letter_count> eco_letter_totals{};

    QChartView* MSChart1 = nullptr;
    QChartView* MSChart2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QCheckBox* chkSorted = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdScore = nullptr;
    QPushButton* cmdExit = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* frmLabel = nullptr;

    // What the charts show, for tests.
    EcoPageModel* pageModel() const { return page_model_; }
    EcoLetterModel* letterModel() const { return letter_model_; }
    OpeningListModel* openingModel() const { return opening_model_; }
    QBarSeries* pageSeries() const { return page_series_; }
    QBarSeries* letterSeries() const { return letter_series_; }
    // The value axis the bars stand on now: the games scale, or the fixed
    // score scale whose labels run 0..100.
    QValueAxis* valueAxis() const;
    QBarCategoryAxis* unitsAxis() const { return units_axis_; }
    // The value axis follows the values (games mode) or is fixed at 0..100.
    bool automaticScale() const { return automatic_scale_; }
    // The value the bars rise or fall from: 50 on the fixed score scale
    // (where the category axis crosses), else 0. A bar's value in the
    // series is the shown value less this.
    double barBase() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Form_Load();
    void buildControls();
    // The automatic value scale: from 0 to a round number at or above the
    // highest bar, in whole-number ticks.
    void fitValueAxis();
    // Copies the page model's values into the bars of MSChart1.
    void showPageValues();
    // Stands the bars on the games scale or on the fixed score scale.
    void attachValueAxis(bool fixed_score);

    PlayerStatistics& stats_;
    EcoPageModel* page_model_ = nullptr;
    EcoLetterModel* letter_model_ = nullptr;
    OpeningListModel* opening_model_ = nullptr;
    QBarSeries* page_series_ = nullptr;
    QBarSeries* letter_series_ = nullptr;
    QValueAxis* value_axis_ = nullptr;
    QCategoryAxis* score_axis_ = nullptr;
    QBarCategoryAxis* units_axis_ = nullptr;
    bool automatic_scale_ = true;
};

}  // namespace korvane::statistics
