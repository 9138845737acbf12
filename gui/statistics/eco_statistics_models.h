// The Qt models behind the ECO statistics window: the 10 x 10 values of a
// letter page (rows the units digit, columns the tens digit, so that each
// column is one bar set of the chart), the games of the five letters, and
// the list of all 500 codes.
#pragma once

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "statistics/eco_statistics.h"

namespace korvane::statistics {

// The values of one letter page: row r (units digit) of column t (tens
// digit) holds code page + 10 t + r. The row headers name the units
// ("A00" .. "A09"), the column headers the tens ("A00", "A10" .. "A90").
class EcoPageModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit EcoPageModel(QObject* parent = nullptr);

    // Shows the values of page (0, 100, .. 400).
    void setPage(int page, const EcoPageValues& values);
    int page() const { return page_; }
    double value(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    int page_ = 0;
    EcoPageValues values_;
};

// The games of the letters A .. E, one row each, in one column.
class EcoLetterModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit EcoLetterModel(QObject* parent = nullptr);

    void setTotals(const std::array<std::int64_t, eco_letter_count>& totals);
    std::int64_t total(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::array<std::int64_t, eco_letter_count> totals_{};
};

// The list of codes with their games and scores, one row an item.
class OpeningListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit OpeningListModel(QObject* parent = nullptr);

    void setItems(const std::vector<std::string>& items);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QStringList items_;
};

}  // namespace korvane::statistics
