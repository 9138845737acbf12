/*
 * Serves the rows of the current page to Qt views. data decodes each cell's bytes, treating every
 * column from col_ending_a onward as chess codes, gives the number column its check box and
 * colours marked rows. Marks change programmatically through set_row_marked and unmark_rows, which
 * skip unchanged rows, or by the user through setData, which first asks the check handler. Each
 * change emits dataChanged across the whole row, since both the check state and the text colour
 * depend on the mark.
 */
#include "database/gamelist_model.h"

#include <QColor>

#include "chess_text.h"

namespace korvane::database {
namespace {

// The ending and moves columns hold chess codes; every other column is
// plain Windows-1252 text.
bool holds_chess_codes(int column) {
    // Relies on the column order: every column index from col_ending_a upward is decoded as chess
    // codes.
    return column >= col_ending_a;
}

QColor colour_of(std::uint32_t rgb) {
    // The colour is 0x00BBGGRR with red in the lowest byte, e.g. 255 gives (255, 0, 0), pure red.
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

}  // namespace

GameListModel::GameListModel(QObject* parent) : QAbstractTableModel(parent) {}

void GameListModel::set_rows(std::vector<ListRow> rows) {
    // A model reset rather than row insertions, as the whole page is replaced at once.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void GameListModel::clear_rows() {
    set_rows({});
}

void GameListModel::set_mark_colour(std::uint32_t colour) {
    mark_colour_ = colour;
    // With no rows, index(rowCount() - 1, ...) would be invalid, so nothing is emitted.
    if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, list_column_count - 1),
                         {Qt::ForegroundRole});
    }
}

void GameListModel::set_check_handler(std::function<bool(std::int64_t, bool)> handler) {
    check_handler_ = std::move(handler);
}

void GameListModel::set_marked_at(std::size_t r, bool marked) {
    // Unchanged marks return early so that no needless repaint signal goes out.
    if (rows_[r].marked == marked) return;
    rows_[r].marked = marked;
    const int row = static_cast<int>(r);
    emit dataChanged(index(row, 0), index(row, list_column_count - 1), {Qt::CheckStateRole, Qt::ForegroundRole});
}

void GameListModel::set_row_marked(std::int64_t game, bool marked) {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        // Does not stop at the first hit: every row carrying that game number is updated.
        if (rows_[r].game == game) set_marked_at(r, marked);
    }
}

void GameListModel::unmark_rows() {
    for (std::size_t r = 0; r < rows_.size(); ++r) set_marked_at(r, false);
}

int GameListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GameListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_column_count;
}

QVariant GameListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ListRow& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            const std::string& text = row.texts[static_cast<std::size_t>(column)];
            return holds_chess_codes(column) ? platform::chessTextToQString(text)
                                             : platform::windows1252ToQString(text);
        }
        case Qt::CheckStateRole:
            if (column != col_number) return {};
            return row.marked ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole:
            // Every column of a marked row is drawn in the mark colour, and unmarked rows are
            // drawn in black.
            return row.marked ? colour_of(mark_colour_) : QColor(Qt::black);
        case GameNumberRole:
            return QVariant::fromValue<qlonglong>(row.game);
        default:
            return {};
    }
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= list_column_count) {
        return {};
    }
    return QString::fromLatin1(list_column_captions[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags GameListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags item_flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == col_number) item_flags |= Qt::ItemIsUserCheckable;
    return item_flags;
}

bool GameListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != col_number ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    ListRow& row = rows_[static_cast<std::size_t>(index.row())];
    const bool checked = value.toInt() == Qt::Checked;
    // Without a handler, or when it refuses, the row keeps its old state and false tells the view
    // nothing changed.
    if (!check_handler_ || !check_handler_(row.game, checked)) return false;
    // Signals only when the mark really changed; once the handler accepts, true is returned either
    // way.
    if (row.marked != checked) {
        row.marked = checked;
        emit dataChanged(this->index(index.row(), 0),
                         this->index(index.row(), list_column_count - 1),
                         {Qt::CheckStateRole, Qt::ForegroundRole});
    }
    return true;
}

}  // namespace korvane::database
