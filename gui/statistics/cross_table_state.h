// The tournament cross table as the grid window's clicks read it: who
// stands at which rank, and which game each result cell stands for. The
// cross table fills it; the grid window only reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::statistics {

// Grid rows 2q - 1 and 2q belong to rank q; grid column s + 2 to result column s.
struct CrossTableState {
    int ct_players = 0;             // n
    int ct_rounds = 0;              // R: result columns
    bool ct_round_robin = false;    // columns are opponents (else rounds)
    bool ct_double_round = false;   // two games between each pair, in two groups of columns
    // ct_order[k] (k = 1..n): the player at sorted position k; rank q is entry n - q + 1.
    std::vector<int> ct_order;
    // ct_opponents[p][s], ct_games[p][s] (p = 1..n, s = 1..R): opponent and game number of slot s.
    std::vector<std::vector<int>> ct_opponents;
    std::vector<std::vector<std::int64_t>> ct_games;
    // The database whose game numbers the table holds; once another is open
    // the result cells open nothing.
    std::string database_name;
};

// The game of the result cell at grid (row, col), or 0 when the cell holds
// none (rank, name, Elo and total columns, the header row, "-" cells, a
// player's own column, an index outside the tables).
std::int64_t cross_table_game(const CrossTableState& ct, int row, int col);

}  // namespace korvane::statistics
