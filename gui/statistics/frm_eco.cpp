#include "statistics/frm_eco.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QCloseEvent>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace korvane::statistics {

namespace {

constexpr int page_side = 10;
// Fill colours of the bar sets of the tens digits 6 to 9; the others keep
// the chart's own colours.
constexpr std::array<std::array<int, 3>, 4> high_tens_colours{{
    {255, 255, 255},
    {255, 128, 64},
    {255, 128, 192},
    {128, 128, 255},
}};
constexpr int first_coloured_tens = 6;
// The score scale: 0..100 in two major divisions of five minor ones each.
constexpr double score_maximum = 100;
constexpr int score_major_divisions = 2;
constexpr int score_minor_divisions = 5;
// On the fixed score scale the category axis crosses at 50 %: bars rise
// above it for a plus score and fall below it for a minus score.
constexpr double score_crossing = 50;

// A games scale is divided into at most this many intervals.
constexpr int games_scale_intervals = 5;

// Sets axis to a games scale from 0 to a round number at or above most (at
// least 1): its ticks lie at whole numbers 1, 2 or 5 times a power of ten
// apart, so that each label, a whole number, is the value at its tick and
// no two labels read alike.
void setGamesScale(QValueAxis* axis, double most) {
    std::int64_t step = 1;
    for (std::int64_t decade = 1; step * games_scale_intervals < most; decade *= 10) {
        for (const std::int64_t factor : {1, 2, 5}) {
            step = decade * factor;
            if (step * games_scale_intervals >= most) break;
        }
    }
    const double needed = std::ceil(most / static_cast<double>(step));
    const std::int64_t intervals = std::max<std::int64_t>(1, static_cast<std::int64_t>(needed));
    axis->setRange(0, static_cast<double>(intervals * step));
    axis->setTickCount(static_cast<int>(intervals) + 1);
    axis->setMinorTickCount(0);
}

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

frmEco::frmEco(PlayerStatistics& stats, QWidget* parent) : QWidget(parent, Qt::Window), stats_(stats) {
    setObjectName(QStringLiteral("frmEco"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    Form_Load();
}

void frmEco::buildControls() {
    page_model_ = new EcoPageModel(this);
    letter_model_ = new EcoLetterModel(this);
    opening_model_ = new OpeningListModel(this);

    // MSChart1: the bar sets are the model's columns (tens), the categories its rows (units).
    auto* chart1 = new QChart();
    chart1->setMargins(QMargins(2, 2, 2, 2));
    chart1->setBackgroundRoundness(0);
    page_series_ = new QBarSeries(chart1);
    for (int t = 0; t < page_side; ++t) {
        auto* set = new QBarSet(QString());
        for (int u = 0; u < page_side; ++u) set->append(0.0);
        page_series_->append(set);
    }
    page_series_->setBarWidth(0.9);
    chart1->addSeries(page_series_);
    // The bars follow the page model.
    connect(page_model_, &QAbstractItemModel::dataChanged, this, [this] { showPageValues(); });
    units_axis_ = new QBarCategoryAxis(chart1);
    value_axis_ = new QValueAxis(chart1);
    value_axis_->setLabelFormat(QStringLiteral("%.0f"));
    chart1->addAxis(units_axis_, Qt::AlignBottom);
    chart1->addAxis(value_axis_, Qt::AlignLeft);
    page_series_->attachAxis(units_axis_);
    page_series_->attachAxis(value_axis_);
    // The fixed score scale: the bars hold score - 50 on a scale from -50 to
    // 50 whose labels read 0 to 100, so that they stand on the 50 % line.
    score_axis_ = new QCategoryAxis(chart1);
    score_axis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const double score_step = score_maximum / (score_major_divisions * score_minor_divisions);
    score_axis_->setStartValue(-score_crossing - score_step);
    for (int k = 0; k <= score_major_divisions * score_minor_divisions; ++k) {
        score_axis_->append(QString::number(k * score_step), k * score_step - score_crossing);
    }
    score_axis_->setRange(-score_crossing, score_maximum - score_crossing);
    score_axis_->setTitleText(QString::fromLatin1(score_axis_title));
    chart1->addAxis(score_axis_, Qt::AlignLeft);
    score_axis_->setVisible(false);
    chart1->legend()->setAlignment(Qt::AlignRight);
    MSChart1 = new QChartView(chart1, this);
    MSChart1->setObjectName(QStringLiteral("MSChart1"));
    MSChart1->setMinimumSize(360, 240);
    connect(page_series_, &QBarSeries::clicked, this, [this](int index, QBarSet* set) {
        MSChart1_PointSelected(static_cast<int>(page_series_->barSets().indexOf(set)) + 1, index + 1);
    });

    // MSChart2: one bar set, the five letters.
    auto* chart2 = new QChart();
    chart2->setMargins(QMargins(2, 2, 2, 2));
    chart2->setBackgroundRoundness(0);
    letter_series_ = new QBarSeries(chart2);
    auto* letters = new QBarSet(QString::fromLatin1(games_axis_title));
    for (int l = 0; l < eco_letter_count; ++l) letters->append(0.0);
    letter_series_->append(letters);
    chart2->addSeries(letter_series_);
    connect(letter_model_, &QAbstractItemModel::dataChanged, this, [this, letters] {
        for (int l = 0; l < eco_letter_count; ++l) {
            letters->replace(l, static_cast<double>(letter_model_->total(l)));
        }
    });
    auto* letters_axis = new QBarCategoryAxis(chart2);
    letters_axis->append({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                          QStringLiteral("E")});
    auto* totals_axis = new QValueAxis(chart2);
    totals_axis->setLabelFormat(QStringLiteral("%.0f"));
    chart2->addAxis(letters_axis, Qt::AlignBottom);
    chart2->addAxis(totals_axis, Qt::AlignLeft);
    letter_series_->attachAxis(letters_axis);
    letter_series_->attachAxis(totals_axis);
    chart2->legend()->hide();
    MSChart2 = new QChartView(chart2, this);
    MSChart2->setObjectName(QStringLiteral("MSChart2"));
    MSChart2->setMinimumSize(180, 160);

    Label1 = new QLabel(QStringLiteral("A00-99"), this);
    QFont big = Label1->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    Label1->setFont(big);
    Label2 = new QLabel(this);
    Label2->setWordWrap(true);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label5 = new QLabel(this);
    Combo1 = new QComboBox(this);
    Combo1->setModel(opening_model_);
    Combo1->setPlaceholderText(QString::fromLatin1(most_used_openings_text));
    Combo1->setMinimumContentsLength(24);
    Combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    chkSorted = new QCheckBox(QStringLiteral("Sorted"), this);
    cmdPrevious = new QPushButton(QStringLiteral("Previous"), this);
    cmdNext = new QPushButton(QStringLiteral("Next"), this);
    cmdScore = new QPushButton(QString::fromLatin1(score_caption), this);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    frmLabel = new QGroupBox(QStringLiteral("Openings"), this);

    auto* frame = new QVBoxLayout(frmLabel);
    frame->addWidget(Label4);
    frame->addWidget(Label3);
    frame->addWidget(Label5);
    frame->addWidget(Combo1);
    frame->addWidget(chkSorted);
    frame->addStretch(1);

    auto* right = new QVBoxLayout();
    right->addWidget(MSChart2, 1);
    right->addWidget(frmLabel);

    auto* charts = new QHBoxLayout();
    charts->addWidget(MSChart1, 3);
    charts->addLayout(right, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(cmdPrevious);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdScore);
    buttons->addStretch(1);
    buttons->addWidget(cmdExit);

    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addLayout(charts, 1);
    top->addWidget(Label2);
    top->addLayout(buttons);

    connect(chkSorted, &QCheckBox::toggled, this, [this](bool) { chkSorted_Click(); });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdScore, &QPushButton::clicked, this, [this] { cmdScore_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

void frmEco::Form_Load() {
    // 1. Centred on the screen.
    resize(820, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    // 2. The chart does not rotate: no hint.
    Label2->clear();
    Label5->clear();
    // 3. MSChart2: the games of each letter.
    eco_letter_totals = statistics::eco_letter_totals(stats_);
    letter_model_->setTotals(eco_letter_totals);
    if (auto* axis = qobject_cast<QValueAxis*>(MSChart2->chart()->axes(Qt::Vertical).value(0))) {
        std::int64_t most = 0;
        for (const std::int64_t total : eco_letter_totals) most = std::max(most, total);
        setGamesScale(axis, static_cast<double>(most));
    }
    // 4. MSChart1: the colours of the tens 6 to 9.
    const QList<QBarSet*> sets = page_series_->barSets();
    for (std::size_t k = 0; k < high_tens_colours.size(); ++k) {
        const int column = first_coloured_tens + static_cast<int>(k);
        if (column >= sets.size()) break;
        const auto& rgb = high_tens_colours[k];
        sets[column]->setColor(QColor(rgb[0], rgb[1], rgb[2]));
        sets[column]->setBorderColor(Qt::darkGray);
    }
    // 5. The mode's axis title and button caption (the scale itself is set by cmdScore).
    value_axis_->setTitleText(QString::fromLatin1(stats_.eco_show_score ? score_axis_title : games_axis_title));
    cmdScore->setText(QString::fromLatin1(stats_.eco_show_score ? games_caption : score_caption));
    // 6. "Sorted" ticked draws the page; then once more.
    chkSorted->setChecked(true);
    update_graphic();
}

void frmEco::update_graphic() {
    // 1-2. The letter.
    Label5->clear();
    Label1->setText(latin1(eco_range_text(eco_page)));
    // 3. Labels: the units as categories, the tens as bar sets.
    QStringList units;
    for (int i = 0; i < page_side; ++i) units.append(latin1(eco_code_text(eco_page + i)));
    units_axis_->setCategories(units);
    const QList<QBarSet*> sets = page_series_->barSets();
    for (int i = 0; i < sets.size() && i < page_side; ++i) {
        sets[i]->setLabel(latin1(eco_code_text(eco_page + i * page_side)));
    }
    // 4. Values.
    const EcoPageValues values = eco_page_values(stats_, eco_page, stats_.eco_show_score);
    page_model_->setPage(eco_page, values);
    if (automatic_scale_) fitValueAxis();
    // 5-6. The list of codes.
    opening_model_->setItems(opening_list(stats_, chkSorted->isChecked()));
    Combo1->setCurrentIndex(-1);
    // 7-8. The most used code and the letter's games.
    Label3->setText(latin1(most_used_label(eco_page, values)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Label4->setText(latin1(letter_games_label(eco_letter_totals[static_cast<std::size_t>(eco_page / 100)])));
    // 9.
    MSChart1->show();
}

void frmEco::showPageValues() {
    const double base = barBase();
    const QList<QBarSet*> sets = page_series_->barSets();
    for (int t = 0; t < sets.size() && t < page_side; ++t) {
        for (int u = 0; u < page_side; ++u) sets[t]->replace(u, page_model_->value(u, t) - base);
    }
}

QValueAxis* frmEco::valueAxis() const { return automatic_scale_ ? value_axis_ : score_axis_; }

double frmEco::barBase() const { return automatic_scale_ ? 0.0 : score_crossing; }

void frmEco::attachValueAxis(bool fixed_score) {
    QValueAxis* from = fixed_score ? value_axis_ : static_cast<QValueAxis*>(score_axis_);
    QValueAxis* to = fixed_score ? static_cast<QValueAxis*>(score_axis_) : value_axis_;
    page_series_->detachAxis(from);
    from->setVisible(false);
    if (!page_series_->attachedAxes().contains(to)) page_series_->attachAxis(to);
    to->setVisible(true);
}

void frmEco::fitValueAxis() {
    double most = 0;
    for (int r = 0; r < page_side; ++r) {
        for (int c = 0; c < page_side; ++c) most = std::max(most, page_model_->value(r, c));
    }
    setGamesScale(value_axis_, most);
}

void frmEco::chkSorted_Click() {
    update_graphic();
}

void frmEco::cmdPrevious_Click() {
    eco_page = previous_eco_page(eco_page);
    update_graphic();
}

void frmEco::cmdNext_Click() {
    eco_page = next_eco_page(eco_page);
    update_graphic();
}

void frmEco::cmdScore_Click() {
    if (stats_.eco_show_score) {
        stats_.eco_show_score = false;
        cmdScore->setText(QString::fromLatin1(score_caption));
        value_axis_->setTitleText(QString::fromLatin1(games_axis_title));
        automatic_scale_ = true;
        attachValueAxis(false);
    } else {
        stats_.eco_show_score = true;
        cmdScore->setText(QString::fromLatin1(games_caption));
        value_axis_->setTitleText(QString::fromLatin1(score_axis_title));
        automatic_scale_ = false;
        attachValueAxis(true);
    }
    update_graphic();
    // The values are written again on the scale now in use.
    showPageValues();
}

void frmEco::cmdExit_Click() {
    close();
}

void frmEco::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (on_close) on_close();
}

void frmEco::MSChart1_PointSelected(int series, int data_point) {
    Label5->setText(latin1(point_selected_text(stats_, eco_page, series, data_point)));
}

}  // namespace korvane::statistics
