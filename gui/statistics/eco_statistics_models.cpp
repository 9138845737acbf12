/*
 * Exposes the ECO figures to Qt views: one page's values as a 10 x 10 table, the five letter
 * totals in one column, and the code list texts. Each model is filled only through its setter,
 * which emits dataChanged or a model reset so that attached views and charts redraw. The readers
 * answer from the stored copy, giving 0 or an empty QVariant outside their range.
 */
#include "statistics/eco_statistics_models.h"

namespace korvane::statistics {

namespace {

constexpr int page_side = 10;

QString latin1(const std::string& text) {
    // Reads the bytes as Latin-1 with an explicit length, so no terminator is needed.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

EcoPageModel::EcoPageModel(QObject* parent) : QAbstractTableModel(parent) {}

void EcoPageModel::setPage(int page, const EcoPageValues& values) {
    const bool page_changed = page != page_;
    page_ = page;
    values_ = values;
    // The whole block is reported as changed because any value may differ even on the same page.
    // Headers depend only on page_, so they are signalled only when page_ moves.
    emit dataChanged(index(0, 0), index(page_side - 1, page_side - 1), {Qt::DisplayRole});
    if (page_changed) {
        emit headerDataChanged(Qt::Horizontal, 0, page_side - 1);
        emit headerDataChanged(Qt::Vertical, 0, page_side - 1);
    }
}

double EcoPageModel::value(int row, int column) const {
    if (row < 0 || row >= page_side || column < 0 || column >= page_side) return 0;
    // Column-major layout: row r of column t is value 10 t + r, so row 3, column 3 is code page +
    // 33.
    return values_.values[static_cast<std::size_t>(column * page_side + row)];
}

int EcoPageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : page_side;
}

int EcoPageModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : page_side;
}

QVariant EcoPageModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole) return {};
    return value(index.row(), index.column());
}

QVariant EcoPageModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0 || section >= page_side) return {};
    // Horizontal headers step by tens and vertical ones by units: on page 100, column 3 reads
    // "B30" and row 3 reads "B03".
    const int step = orientation == Qt::Horizontal ? page_side : 1;
    return latin1(eco_code_text(page_ + section * step));
}

EcoLetterModel::EcoLetterModel(QObject* parent) : QAbstractTableModel(parent) {}

void EcoLetterModel::setTotals(const std::array<std::int64_t, eco_letter_count>& totals) {
    totals_ = totals;
    emit dataChanged(index(0, 0), index(eco_letter_count - 1, 0), {Qt::DisplayRole});
}

std::int64_t EcoLetterModel::total(int row) const {
    if (row < 0 || row >= eco_letter_count) return 0;
    return totals_[static_cast<std::size_t>(row)];
}

int EcoLetterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : eco_letter_count;
}

int EcoLetterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant EcoLetterModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole) return {};
    // Converted to qlonglong so that the 64-bit total fits in the QVariant.
    return static_cast<qlonglong>(total(index.row()));
}

QVariant EcoLetterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        // Only column 0 has a title, the games axis text.
        return section == 0 ? QVariant(QString::fromLatin1(games_axis_title)) : QVariant();
    }
    if (section < 0 || section >= eco_letter_count) return {};
    // Row 1 reads "B".
    return QString(QChar('A' + section));
}

OpeningListModel::OpeningListModel(QObject* parent) : QAbstractListModel(parent) {}

void OpeningListModel::setItems(const std::vector<std::string>& items) {
    // A reset rather than dataChanged, because the number of rows may change.
    beginResetModel();
    items_.clear();
    for (const std::string& item : items) items_.append(latin1(item));
    endResetModel();
}

int OpeningListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant OpeningListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole) return {};
    return items_.at(index.row());
}

}  // namespace korvane::statistics
