// The game list's model: the rows of the page shown, 15 columns each, as a
// Qt table model for the list view. A row carries its game number; a marked
// game's row is checked and drawn in the mark colour. Ticking a row's box
// marks the game in a CBF list and is refused in a PGN list.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/list_columns.h"

namespace korvane::database {

// One row of the list: its game number, the 15 texts (Windows-1252 bytes;
// the ending and moves columns may hold chess codes) and whether the game is
// marked.
struct ListRow {
    std::int64_t game = 0;
    std::array<std::string, list_column_count> texts;
    bool marked = false;

    bool operator==(const ListRow&) const = default;
};

class GameListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Role under which every cell gives its row's game number.
    static constexpr int GameNumberRole = Qt::UserRole + 1;

    explicit GameListModel(QObject* parent = nullptr);

    // Replaces the rows shown.
    void set_rows(std::vector<ListRow> rows);
    // Removes every row.
    void clear_rows();
    const std::vector<ListRow>& rows() const { return rows_; }

    // Colour of marked rows (red in the lowest byte).
    void set_mark_colour(std::uint32_t colour);

    // Called when the user ticks or clears a row's box, with the game number
    // and the new state; returns whether the change is kept.
    void set_check_handler(std::function<bool(std::int64_t game, bool checked)> handler);

    // Marks or unmarks the row of a game on the page, if it is there.
    void set_row_marked(std::int64_t game, bool marked);
    // Unmarks every row on the page, without reading the page again.
    void unmark_rows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    // Sets the mark of row r, telling the view when it changed.
    void set_marked_at(std::size_t r, bool marked);

    std::vector<ListRow> rows_;
    std::uint32_t mark_colour_ = 255;
    std::function<bool(std::int64_t, bool)> check_handler_;
};

}  // namespace korvane::database
