/*
 * Maps a click on the cross-table grid to a game number: the row gives a rank and, through
 * ct_order, a player; the column gives a result slot; the player's per-slot tables give the game.
 */
#include "statistics/cross_table_state.h"

namespace korvane::statistics {

namespace {

template <class T>
bool has(const std::vector<T>& v, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < v.size();
}

}  // namespace

std::int64_t cross_table_game(const CrossTableState& ct, int row, int col)
{
    const int n = ct.ct_players;
    const int rounds = ct.ct_rounds;
    // 1.
    int c = col - 2;
    // Two grid rows per rank: rows 1 and 2 give q = 1, rows 3 and 4 give q = 2.
    const int q = (row + 1) / 2;
    // 2.
    if (c < 1 || c > rounds || q < 1 || q > n || row < 1) return 0;
    // 3.
    if (!has(ct.ct_order, n - q + 1)) return 0;
    const int p = ct.ct_order[static_cast<std::size_t>(n - q + 1)];
    if (!has(ct.ct_games, p) || !has(ct.ct_opponents, p)) return 0;
    const auto& games = ct.ct_games[static_cast<std::size_t>(p)];
    const auto& opponents = ct.ct_opponents[static_cast<std::size_t>(p)];
    // 4.
    int start = 1;
    // In a double round the second column group folds onto the first: with R = 14, column 9
    // becomes 2 and slots are searched from 8.
    if (ct.ct_double_round && c > rounds / 2) {
        c -= rounds / 2;
        start = rounds / 2 + 1;
    }
    // 5.
    std::int64_t game = 0;
    if (ct.ct_round_robin) {
        if (!has(ct.ct_order, n - c + 1)) return 0;
        const int o = ct.ct_order[static_cast<std::size_t>(n - c + 1)];
        for (int s = start; s <= rounds; ++s) {
            if (has(opponents, s) && opponents[static_cast<std::size_t>(s)] == o) {
                game = has(games, s) ? games[static_cast<std::size_t>(s)] : 0;
                break;
            }
        }
    } else if (has(games, c)) {
        game = games[static_cast<std::size_t>(c)];
    }
    // 6.
    return game > 0 ? game : 0;
}

}  // namespace korvane::statistics
