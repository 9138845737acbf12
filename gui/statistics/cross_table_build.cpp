/*
 * Builds the tournament cross table of the open CBF database. make_cross_table reads the index
 * afresh and walks the list order outward from a given game for as long as the records share its
 * source. It then hands those games to build_cross_table, which runs place_rounds,
 * collect_players, choose_layout, enter_results, compute_sonneborn_berger and rank_players in that
 * order. Each step fills fields of one CrossTable that the next ones read: slots, player count,
 * layout flags, per-slot arrays and points, so the order cannot change. cross_table_view turns the
 * finished table into grid cells, widths and captions, and cross_table_state copies the parts that
 * clicks need.
 */
#include "statistics/cross_table_build.h"

#include "chess/game_state.h"
#include "chess/text_utils.h"
#include "chess/window_services.h"
#include "database/database_state.h"
#include "database/quick_sort.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_format.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/header_decode.h"
#include "gamefiles/leading_number.h"
#include "statistics/player_names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <utility>
#include <variant>

namespace korvane::statistics {

namespace gf = korvane::gamefiles;

namespace {

constexpr const char* crlf = "\r\n";
constexpr const char* half = "\xBD";  // ½ in Windows-1252

// Grid layout in twips.
constexpr int rank_width = 400;
constexpr int name_width = 1600;
constexpr int elo_width = 600;
constexpr int total_width = 800;
constexpr int layout_width = 10000;
constexpr int layout_margin = 200;
// Result columns get this fixed width from narrow_from_columns rounds up; fewer rounds share the
// width that is left of layout_width instead.
constexpr int narrow_result_width = 400;
constexpr int narrow_from_columns = 18;
constexpr int grid_margin = 300;

// Font sizes and colours of the cells.
constexpr int score_font = 14;
constexpr int detail_font = 10;
constexpr int tie_font = 6;
constexpr std::uint32_t blue = 0xFF0000;  // RGB(0, 0, 255), red in the lowest byte

// The whole number a text starts with (0 when none).
std::int64_t leading_whole(std::string_view text)
{
    // The test !(value > 0) sends zero, negatives and NaN to 0. The cap keeps the cast in range,
    // and a fraction is cut off, so 3.7 gives 3.
    const double value = gf::leading_number(text);
    if (!(value > 0)) return 0;
    if (value >= 1e9) return 1'000'000'000;
    return static_cast<std::int64_t>(value);
}

// Gives players + 1 rows of slots + 1 default entries, so that indices 1..players and 1..slots are
// usable and index 0 stays unused; 4 players and 7 slots give a 5 x 8 table.
template <class T>
std::vector<std::vector<T>> table_of(int players, int slots)
{
    return std::vector<std::vector<T>>(static_cast<std::size_t>(players) + 1,
                                       std::vector<T>(static_cast<std::size_t>(slots) + 1, T{}));
}

// The normalised names of every game: white at 2k, black at 2k + 1.
std::vector<std::string> normalised_names(const CrossTable& table, bool spelling_tolerant)
{
    std::vector<std::string> names;
    names.reserve(table.games.size() * 2);
    for (const TournamentGame& g : table.games) {
        // Each name is normalised only here, so collect_players and enter_results both index this
        // list as 2k + side.
        names.push_back(::statistics::normalise_player_name(g.white, spelling_tolerant));
        names.push_back(::statistics::normalise_player_name(g.black, spelling_tolerant));
    }
    return names;
}

bool is_crlf_message_start(const std::string& message, const char* start)
{
    // rfind from position 0 is true only when message begins with start.
    return message.rfind(start, 0) == 0;
}

// The icon of a failure to read a file: critical for a locked or damaged
// file, information for the system's own description.
chess::MessageIcon failure_icon(const std::string& message)
{
    if (is_crlf_message_start(message, "File is locked") || is_crlf_message_start(message, "Damaged")) {
        return chess::MessageIcon::critical;
    }
    return chess::MessageIcon::information;
}

}  // namespace

// The first pass decides whether any round is dotted and finds B, the largest part after a dot;
// the second pass turns each round into a slot. With B = 4, round "2.3" gives (2 - 1) * 4 + 3 = 7.
// When dotted rounds exist, an undotted round keeps slot 0. ct_rounds ends as the largest slot, or
// 0 when no game was placed.
void place_rounds(CrossTable& table)
{
    std::int64_t b_max = 0;
    table.dotted_rounds = false;
    for (const TournamentGame& g : table.games) {
        const std::size_t dot = g.round.find('.');
        if (dot == std::string::npos) continue;
        table.dotted_rounds = true;
        b_max = std::max(b_max, leading_whole(std::string_view(g.round).substr(dot + 1)));
    }
    table.ct_rounds = 0;
    for (TournamentGame& g : table.games) {
        std::int64_t slot = 0;
        const std::size_t dot = g.round.find('.');
        if (table.dotted_rounds) {
            if (dot != std::string::npos) {
                const std::int64_t a = leading_whole(std::string_view(g.round).substr(0, dot));
                const std::int64_t b = leading_whole(std::string_view(g.round).substr(dot + 1));
                slot = (a - 1) * b_max + b;
            }
        } else {
            slot = leading_whole(g.round);
        }
        // A slot outside 1..max_cross_table_slot becomes 0, so the later column count stays
        // bounded.
        g.slot = slot >= 1 && slot <= max_cross_table_slot ? static_cast<int>(slot) : 0;
        table.ct_rounds = std::max(table.ct_rounds, g.slot);
    }
}

// Player numbers start at 1; index 0 of names and Elo holds an empty entry. A player keeps the
// spelling and Elo of the first game in which it appears. For games A-B and then B-C, A becomes 1
// and B becomes 2, B of the second game matches an earlier name, and C becomes 3.
void collect_players(CrossTable& table, bool spelling_tolerant)
{
    const std::vector<std::string> names = normalised_names(table, spelling_tolerant);
    table.ct_players = 0;
    table.ct_player_names.assign(1, std::string());
    table.ct_player_elo.assign(1, 0);
    // The distinct names of the games entered so far: whether a name matches
    // one of them depends only on the name.
    std::vector<const std::string*> earlier;
    // The pointers in earlier point into this set's elements, which keep their addresses when the
    // set rehashes; the set also keeps a repeated name from being compared twice.
    std::unordered_set<std::string> seen;
    const auto known = [&](const std::string& name) {
        return std::any_of(earlier.begin(), earlier.end(), [&](const std::string* other) {
            return ::statistics::normalised_names_match(name, *other);
        });
    };
    for (std::size_t k = 0; k < table.games.size(); ++k) {
        const TournamentGame& g = table.games[k];
        for (int side = 0; side < 2; ++side) {
            if (known(names[2 * k + static_cast<std::size_t>(side)])) continue;
            ++table.ct_players;
            table.ct_player_names.push_back(side == 0 ? g.white : g.black);
            table.ct_player_elo.push_back(
                static_cast<int>(leading_whole(side == 0 ? g.white_elo : g.black_elo)));
        }
        // Both names of game k join earlier only after both have been checked, so white and black
        // of one game are never compared with each other.
        for (int side = 0; side < 2; ++side) {
            const std::string& name = names[2 * k + static_cast<std::size_t>(side)];
            if (auto [it, added] = seen.insert(name); added) earlier.push_back(&*it);
        }
    }
}

bool choose_layout(CrossTable& table)
{
    const double n = table.ct_players;
    const double games = static_cast<double>(table.games.size());
    const double pairs = n * (n - 1) / 2;
    // A round robin needs no dotted rounds, at least 3 players, and more games than 70% of the
    // n(n-1)/2 pairs. With 6 players (15 pairs), 11 games qualify, since 11 > 10.5. More than 15
    // games makes it double, with 12 slots.
    table.ct_round_robin = !table.dotted_rounds && table.ct_players >= 3 && games > 0.7 * pairs;
    table.ct_double_round = false;
    if (table.ct_round_robin) {
        table.ct_double_round = games > pairs;
        // In a round robin the slots are opponent columns, so the round texts no longer set
        // ct_rounds.
        table.ct_rounds = table.ct_double_round ? 2 * table.ct_players : table.ct_players;
        return true;
    }
    // A table by rounds needs at least one placed slot.
    return table.ct_rounds > 0;
}

void enter_results(CrossTable& table, bool spelling_tolerant)
{
    const int n = table.ct_players;
    const int rounds = table.ct_rounds;
    table.ct_opponents = table_of<int>(n, rounds);
    table.ct_games = table_of<std::int64_t>(n, rounds);
    table.ct_colour = table_of<char>(n, rounds);
    table.ct_score = table_of<double>(n, rounds);
    table.ct_points.assign(static_cast<std::size_t>(n) + 1, 0.0);
    table.ct_order.assign(static_cast<std::size_t>(n) + 1, 0);
    // The identity order here is replaced by rank_players once the points and SB are known.
    for (int p = 1; p <= n; ++p) table.ct_order[static_cast<std::size_t>(p)] = p;

    // The players' stored names are normalised again so that each game name can be matched to a
    // player number.
    std::vector<std::string> players(static_cast<std::size_t>(n) + 1);
    for (int p = 1; p <= n; ++p) {
        players[static_cast<std::size_t>(p)] =
            ::statistics::normalise_player_name(table.ct_player_names[static_cast<std::size_t>(p)], spelling_tolerant);
    }
    const std::vector<std::string> names = normalised_names(table, spelling_tolerant);
    // Returns the first player whose name matches, or 0 when none does.
    const auto player_of = [&](const std::string& name) {
        for (int p = 1; p <= n; ++p) {
            if (::statistics::normalised_names_match(name, players[static_cast<std::size_t>(p)])) return p;
        }
        return 0;
    };

    for (std::size_t k = 0; k < table.games.size(); ++k) {
        const TournamentGame& g = table.games[k];
        const int w = player_of(names[2 * k]);
        const int b = player_of(names[2 * k + 1]);
        // A name that matches no player (possible only because matching is
        // not transitive) leaves its game out.
        if (w == 0 || b == 0) continue;
        int white_slot = g.slot;
        int black_slot = g.slot;
        if (table.ct_round_robin) {
            // The slots count opponents from the far end: with n = 6, white 2 and black 5, white's
            // slot is 2 and black's is 5.
            white_slot = n - b + 1;
            black_slot = n - w + 1;
            // Only white's slot is checked; when it is already filled, both slots move n further
            // for the second meeting.
            if (table.ct_double_round && table.ct_opponents[static_cast<std::size_t>(w)][static_cast<std::size_t>(white_slot)] != 0) {
                white_slot += n;
                black_slot += n;
            }
        }
        // A game without a slot (no round, or an undotted round among dotted
        // ones) is left out; the others are still placed.
        if (white_slot < 1 || black_slot < 1 || white_slot > rounds || black_slot > rounds) continue;
        const auto ws = static_cast<std::size_t>(white_slot);
        const auto bs = static_cast<std::size_t>(black_slot);
        const auto wp = static_cast<std::size_t>(w);
        const auto bp = static_cast<std::size_t>(b);
        // A later game with the same player and slot overwrites an earlier one.
        table.ct_opponents[wp][ws] = b;
        table.ct_colour[wp][ws] = 'w';
        table.ct_games[wp][ws] = g.game;
        table.ct_opponents[bp][bs] = w;
        table.ct_colour[bp][bs] = 'b';
        table.ct_games[bp][bs] = g.game;
        double white_score = 0;
        double black_score = 0;
        // A result other than these three fills opponent and colour but scores 0 for both sides
        // and adds no points.
        if (g.result == "1-0") {
            white_score = 1;
            table.ct_points[wp] += 1;
        } else if (g.result == "0-1") {
            black_score = 1;
            table.ct_points[bp] += 1;
        } else if (g.result == "1/2") {
            white_score = 0.5;
            black_score = 0.5;
            table.ct_points[wp] += 0.5;
            table.ct_points[bp] += 0.5;
        }
        table.ct_score[wp][ws] = white_score;
        table.ct_score[bp][bs] = black_score;
    }
}

// SB adds the full points of each beaten opponent and half the points of each drawn one. Beating a
// player with 4 points and drawing one with 3 gives 4 + 1.5 = 5.5. Losses and empty slots add
// nothing.
void compute_sonneborn_berger(CrossTable& table)
{
    const int n = table.ct_players;
    table.ct_sb.assign(static_cast<std::size_t>(n) + 1, 0.0);
    for (int p = 1; p <= n; ++p) {
        double sb = 0;
        for (int s = 1; s <= table.ct_rounds; ++s) {
            const int o = table.ct_opponents[static_cast<std::size_t>(p)][static_cast<std::size_t>(s)];
            if (o == 0) continue;
            const double score = table.ct_score[static_cast<std::size_t>(p)][static_cast<std::size_t>(s)];
            const double points = table.ct_points[static_cast<std::size_t>(o)];
            if (score == 1) sb += points;
            else if (score == 0.5) sb += points / 2;
        }
        table.ct_sb[static_cast<std::size_t>(p)] = sb;
    }
}

std::vector<int> rank_players(const std::vector<double>& points, const std::vector<double>& sb)
{
    // n counts players without the unused index 0; an empty points list gives an empty ranking.
    const std::size_t n = points.empty() ? 0 : points.size() - 1;
    std::vector<int> order(n + 1, 0);
    // Points decide first, then SB, whatever the size of SB.
    std::vector<std::pair<double, double>> keys(n + 1);
    for (std::size_t p = 1; p <= n; ++p) {
        order[p] = static_cast<int>(p);
        // A player beyond the end of sb gets an SB of 0 in its key.
        keys[p] = {points[p], p < sb.size() ? sb[p] : 0.0};
    }
    // With fewer than 2 players nothing is sorted and the identity order stays.
    if (n >= 2) database::quick_sort(keys, order, 1, static_cast<std::int64_t>(n));
    return order;
}

std::optional<CrossTable> build_cross_table(std::string source, std::vector<TournamentGame> games,
                                            bool spelling_tolerant, chess::WindowServices& window)
{
    // The status text stays while the steps run; on failure it is cleared before the message is
    // shown.
    window.set_status_panel(chess::message_panel, "Reading games");
    CrossTable table;
    table.source = std::move(source);
    table.games = std::move(games);
    place_rounds(table);
    collect_players(table, spelling_tolerant);
    const bool placed = choose_layout(table);
    // The check counts n * (ct_rounds + 4), the cells of the grid's columns; the int64 cast keeps
    // the product from overflowing int. With 1000 players and 2000 slots that is 2,004,000, above
    // the limit, so "Tournament too large for a table" is shown.
    if (!placed || static_cast<std::int64_t>(table.ct_players) * (table.ct_rounds + 4) > max_table_cells) {
        window.set_status_panel(chess::message_panel, "");
        window.message_box(placed ? "Tournament too large for a table" : "No rounds");
        return std::nullopt;
    }
    window.set_status_panel(chess::message_panel, "Formatting table");
    enter_results(table, spelling_tolerant);
    compute_sonneborn_berger(table);
    table.ct_order = rank_players(table.ct_points, table.ct_sb);
    return table;
}

std::string total_text(double points)
{
    const double whole = std::floor(points);
    // A fraction of at least 0.25 counts as a half: 3.5 gives "3" plus the half sign, 0.5 gives
    // the sign alone, and 3 gives "3".
    const bool has_half = points - whole >= 0.25;
    if (!has_half) return plain_number(whole);
    if (whole == 0) return half;
    return plain_number(whole) + half;
}

std::string plain_number(double value)
{
    char text[64];
    // %.10g drops trailing zeros and keeps up to 10 significant digits.
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string average_elo_text(const std::vector<int>& elo, int players)
{
    if (players < 1) return {};
    double sum = 0;
    for (int p = 1; p <= players; ++p) {
        const int e = elo[static_cast<std::size_t>(p)];
        // Any player without an Elo (0 or below) removes the whole text.
        if (e <= 0) return {};
        sum += e;
    }
    const double average = sum / players;
    // "####": halves away from zero; the category rounds halves to even.
    const long shown = std::lround(average);
    const long nearest = static_cast<long>(std::nearbyint(average));
    // An average of 2262.4 is shown as 2262, and 2262 / 25 = 90 in integer division, giving
    // category 90 - 89 = 1. At 2262.5 the shown number is 2263 while the category uses 2262.
    const int category = static_cast<int>(nearest / 25 - 89);
    return " (average elo: " + std::to_string(shown) + "  " + chess::to_roman(category) + " cat.)";
}

// Column 0 holds the rank, 1 the name, 2 the Elo, 3..rounds + 2 the results and rounds + 3 the
// total. Row 0 holds the headings. Each rank q takes row 2q - 1 for the scores and row 2q for the
// opponent rank and colour.
CrossTableView cross_table_view(const CrossTable& t)
{
    CrossTableView view;
    platform::GridContents& grid = view.grid;
    const int n = t.ct_players;
    const int rounds = t.ct_rounds;
    const int total_col = rounds + 3;
    grid.cols = rounds + 4;
    grid.rows = 2 * n + 1;
    grid.fixed_rows = 1;
    grid.fixed_cols = 3;
    grid.merge_cells = platform::kMergeRestrictRows;
    grid.merge_col.assign(static_cast<std::size_t>(grid.cols), 0);
    // Only the first three columns are marked for merging, and the loop below writes the same
    // rank, name and Elo into both of a player's rows.
    for (int c = 0; c < 3 && c < grid.cols; ++c) grid.merge_col[static_cast<std::size_t>(c)] = 1;

    // Column widths.
    const bool any_elo =
        std::any_of(t.ct_player_elo.begin() + (t.ct_player_elo.empty() ? 0 : 1), t.ct_player_elo.end(),
                    [](int e) { return e > 0; });
    // With no Elo anywhere the Elo column gets width 0.
    const int elo_col_width = any_elo ? elo_width : 0;
    grid.col_width.assign(static_cast<std::size_t>(grid.cols), 0);
    grid.col_width[0] = rank_width;
    grid.col_width[1] = name_width;
    grid.col_width[2] = elo_col_width;
    grid.col_width[static_cast<std::size_t>(total_col)] = total_width;
    int result_width = narrow_result_width;
    if (rounds < narrow_from_columns && rounds > 0) {
        const double w = static_cast<double>(layout_width - rank_width - name_width - elo_col_width - layout_margin -
                                             total_width) /
                         rounds;
        // With 10 rounds and an Elo column: (10000 - 400 - 1600 - 600 - 200 - 800) / 10 = 640,
        // less 20 gives 620 twips per round.
        result_width = static_cast<int>(std::nearbyint(w - 20));
    }
    for (int s = 1; s <= rounds; ++s) grid.col_width[static_cast<std::size_t>(s + 2)] = result_width;
    int sum = 0;
    for (int w : grid.col_width) sum += w;
    view.grid_width_twips = sum + grid_margin;

    // Captions.
    const std::string year =
        !t.games.empty() && t.games.front().year ? " " + std::to_string(*t.games.front().year) : std::string();
    view.command1 = t.source + year + average_elo_text(t.ct_player_elo, n);
    view.command2 = "rounds: " + std::to_string(rounds) + ";  players:" + std::to_string(n) +
                    ";  games: " + std::to_string(t.games.size());

    // Cell texts first (the double round robin looks at what is written).
    std::vector<platform::GridCell> cells;
    std::vector<std::string> upper(static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.cols));
    // written marks the cells already filled; the double round robin reads it to find out whether
    // an opponent's first column is taken.
    std::vector<std::uint8_t> written(upper.size(), 0);
    const auto at = [&](int row, int col) { return static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.cols) + static_cast<std::size_t>(col); };
    const auto put = [&](int row, int col, std::string text, int font = 0, std::uint32_t colour = 0) {
        // A cell outside the grid is dropped without a message.
        if (row < 0 || row >= grid.rows || col < 0 || col >= grid.cols) return;
        written[at(row, col)] = 1;
        upper[at(row, col)] = text;
        cells.push_back(platform::GridCell{row, col, std::move(text), {}, font, colour});
    };

    put(0, 1, "Players");
    put(0, 2, "ELO");
    for (int r = 1; r <= rounds; ++r) put(0, r + 2, std::to_string(r));
    put(0, total_col, "Total");

    // Rank of each player.
    std::vector<int> rank_of(static_cast<std::size_t>(n) + 1, 0);
    // Position i of ct_order gets rank n - i + 1, so with n = 4 the player at ct_order[4] is
    // ranked 1 and the one at ct_order[1] is ranked 4.
    for (int i = 1; i <= n; ++i) rank_of[static_cast<std::size_t>(t.ct_order[static_cast<std::size_t>(i)])] = n - i + 1;
    const auto total_of_rank = [&](int q) {
        // A rank outside 1..n yields 0 points.
        if (q < 1 || q > n) return 0.0;
        return t.ct_points[static_cast<std::size_t>(t.ct_order[static_cast<std::size_t>(n - q + 1)])];
    };

    for (int q = 1; q <= n; ++q) {
        const int p = t.ct_order[static_cast<std::size_t>(n - q + 1)];
        const auto pp = static_cast<std::size_t>(p);
        const int up = 2 * q - 1;
        const int low = 2 * q;
        for (int row : {up, low}) {
            put(row, 0, std::to_string(q));
            put(row, 1, t.ct_player_names[pp]);
            put(row, 2, std::to_string(t.ct_player_elo[pp]));
            view.centred_cells.emplace_back(row, 0);
            view.centred_cells.emplace_back(row, 2);
        }
        for (int s = 1; s <= rounds; ++s) {
            const int o = t.ct_opponents[pp][static_cast<std::size_t>(s)];
            const int opponent_rank = o > 0 ? rank_of[static_cast<std::size_t>(o)] : 0;
            int col = s + 2;
            // In a round robin the column is the opponent's rank, not the slot, and empty slots
            // get no cell at all. A second meeting moves n columns right when the first column is
            // already written.
            if (t.ct_round_robin) {
                if (o == 0) continue;
                col = opponent_rank + 2;
                if (t.ct_double_round && written[at(up, col)] != 0) col += n;
            }
            // In a table by rounds, a slot without a game shows "-".
            if (o == 0) {
                put(up, col, "-", score_font);
                view.centred_cells.emplace_back(up, col);
                continue;
            }
            const double score = t.ct_score[pp][static_cast<std::size_t>(s)];
            put(up, col, score == 0.5 ? std::string(half) : plain_number(score), score_font);
            view.centred_cells.emplace_back(up, col);
            // The lower row holds the opponent's rank followed by the colour, for example "3w".
            put(low, col, std::to_string(opponent_rank) + t.ct_colour[pp][static_cast<std::size_t>(s)], detail_font);
        }
        const double total = total_of_rank(q);
        put(up, total_col, total_text(total), score_font, blue);
        view.centred_cells.emplace_back(up, total_col);
        // SB is shown only when the total ties with a neighbouring rank and the rounds are not
        // dotted.
        if (!t.dotted_rounds && (total == total_of_rank(q - 1) || total == total_of_rank(q + 1))) {
            put(low, total_col, plain_number(t.ct_sb[pp]), tie_font);
        }
    }
    grid.cells = std::move(cells);
    return view;
}

// Only what clicks need is copied: names, scores and points stay behind.
CrossTableState cross_table_state(const CrossTable& table, const std::string& database_name)
{
    CrossTableState state;
    state.ct_players = table.ct_players;
    state.ct_rounds = table.ct_rounds;
    state.ct_round_robin = table.ct_round_robin;
    state.ct_double_round = table.ct_double_round;
    state.ct_order = table.ct_order;
    state.ct_opponents = table.ct_opponents;
    state.ct_games = table.ct_games;
    state.database_name = database_name;
    return state;
}

std::optional<CrossTable> make_cross_table(const CrossTableRequest& request, const database::DatabaseState& state,
                                           chess::WindowServices& window,
                                           const std::function<void()>& unload_window)
{
    // A PGN database is refused before unload_window runs, so a table shown earlier stays open.
    if (state.database_type == database::type_pgn) {
        window.message_box("Convert to CBF first");
        return std::nullopt;
    }
    if (unload_window) unload_window();

    // The index afresh, into storage of its own: the current game's buffers stay as they are.
    gf::CbfCodecState codec;
    gf::CbfRecordReader reader;
    if (auto message = reader.open(codec, request.base)) {
        window.message_box(*message, failure_icon(*message));
        return std::nullopt;
    }
    const gf::CbiIndex& index = reader.index();
    // An index that no longer matches the list ends the command without a message.
    if (request.still_listed && !request.still_listed(index)) return std::nullopt;
    if (index.game_count <= 0) {
        window.message_box("No games:" + std::string(crlf) + gf::cbi_path(request.base).string(),
                           chess::MessageIcon::critical);
        return std::nullopt;
    }
    // The busy pointer covers the walk and the building of the table.
    chess::BusyPointer pointer(window);

    // The given game's row in the list order; a game not listed shows nothing.
    const auto& rows = state.list_columns;
    const auto found = std::find(rows.begin(), rows.end(), request.game);
    if (found == rows.end()) return std::nullopt;
    // given_row is 1-based, so row r reads rows[r - 1].
    const auto given_row = static_cast<std::int64_t>(found - rows.begin()) + 1;
    const auto last_row = static_cast<std::int64_t>(rows.size());

    // One step of the walk: the game of a row, its names, result, round and
    // source read into a scratch header.
    std::string failure;
    // Events are processed before every record so the window stays responsive. A read error stores
    // its text in failure, and the caller then returns fail(). An Elo code of 0 or below leaves
    // the Elo text empty.
    const auto read_row = [&](std::int64_t row, TournamentGame& out, std::string& source) {
        window.process_events();
        const std::int64_t game = rows[static_cast<std::size_t>(row - 1)];
        auto record = reader.read(codec, game);
        if (auto* message = std::get_if<std::string>(&record)) {
            failure = *message;
            return false;
        }
        const gf::CbfRecord& r = std::get<gf::CbfRecord>(record);
        chess::GameHeader scratch;
        source = r.source;
        out = TournamentGame{};
        out.game = game;
        gf::split_record_strings(r.player, source, out.white, out.black, scratch);
        gf::decode_result(r.header.result, scratch);
        out.result = scratch.hdr_result;
        out.round = scratch.hdr_round;
        if (r.header.white_elo > 0) out.white_elo = std::to_string(gf::elo_from_code(r.header.white_elo));
        if (r.header.black_elo > 0) out.black_elo = std::to_string(gf::elo_from_code(r.header.black_elo));
        out.year = gf::year_from_code(static_cast<std::uint8_t>(r.header.year));
        return true;
    };
    const auto fail = [&]() -> std::optional<CrossTable> {
        window.message_box(failure, failure_icon(failure));
        window.set_status_panel(chess::message_panel, "");
        return std::nullopt;
    };

    TournamentGame given;
    std::string tournament;
    if (!read_row(given_row, given, tournament)) return fail();

    std::vector<TournamentGame> entered;
    // Forward half: up to the row max_tournament_games after the given one;
    // when that row is entered the walk ends there.
    bool walk_back = true;
    // The forward walk stops at the list end, at the first row with another source, or
    // max_tournament_games rows on. If it takes the full 5000 rows, the given game itself is not
    // entered and there is no backward walk.
    const std::int64_t forward_end = std::min(last_row, given_row + max_tournament_games);
    for (std::int64_t row = given_row + 1; row <= forward_end; ++row) {
        TournamentGame g;
        std::string source;
        if (!read_row(row, g, source)) return fail();
        if (source != tournament) break;
        entered.push_back(std::move(g));
        if (row == given_row + max_tournament_games) walk_back = false;
    }
    // Backward half: the given game, then the rows before it.
    if (walk_back) {
        // The entry order is the forward rows ascending, then the given game, then earlier rows
        // descending, until the source changes or the cap is reached.
        entered.push_back(given);
        for (std::int64_t row = given_row - 1; row >= 1; --row) {
            if (static_cast<int>(entered.size()) >= max_tournament_games) break;
            TournamentGame g;
            std::string source;
            if (!read_row(row, g, source)) return fail();
            if (source != tournament) break;
            entered.push_back(std::move(g));
        }
    }
    // The reader is closed before building, since the later steps use only the entered games.
    reader.close();

    return build_cross_table(std::move(tournament), std::move(entered), request.spelling_tolerant, window);
}

}  // namespace korvane::statistics
