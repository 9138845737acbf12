// Timed tool: a base of a million games (the master games repeated until
// the count is reached), imported once into the scratch folder, and the
// steps a player waits for on it: open and show the first page, a click on
// a column header (the sort reads every record), a header search, player
// statistics and "Classify all games from CBF file" with the shipped book;
// beside `cat` of the base's files and a plain read of its PGN by
// pgn-extract in the same run. Each time is the median of several runs.
// The open is timed twice: again in this process, and in a new process of
// this program, as a player's first open of a session is.
//
// Usage: korvane_scale_bench [runs] [games] [keep folder]
// With a keep folder, what the steps showed and wrote goes there to compare
// builds byte for byte: pages of the list in file order and after the sort
// (pages.txt, with the sorted order whole), the found games of the header
// search, the player statistics (statistics.txt) and the classified base.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/list_sorting.h"
#include "database/open_database.h"
#include "search/header_search.h"
#include "search/position_commands.h"
#include "statistics/player_statistics.h"

namespace {

namespace fs = std::filesystem;
using namespace korvane;
using bench::median_ms;
using bench::Session;

constexpr std::int64_t page_rows = 30;

// The rows the list shows, one line each: game, mark and the column texts.
void write_rows(std::ofstream& out, const std::string& title, const database::GameDatabase& db)
{
    out << title << "\n";
    for (const auto& row : db.model.rows()) {
        out << row.game << (row.marked ? " *" : " -");
        for (const auto& text : row.texts) out << "|" << text;
        out << "\n";
    }
}

// The pages at the start, in the middle and at the end of the list's order.
void write_pages(std::ofstream& out, const std::string& title, Session& s)
{
    const std::int64_t count = s.db.state.game_count;
    for (const std::int64_t first : {std::int64_t{1}, count / 2, std::max<std::int64_t>(count - page_rows + 1, 1)}) {
        database::show_list_page(s.db, s.window, s.options, first, first + page_rows - 1);
        write_rows(out, title + " from " + std::to_string(first), s.db);
    }
}

void run_or_warn(const std::string& command)
{
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// Opens the base in session with a page of page_rows; ends the program when it does not open.
void open_or_exit(Session& session, const fs::path& cbf)
{
    session.db.state.list_page_rows = page_rows;
    const auto result = database::open_database(session.db, session.dw, session.options, cbf.string());
    if (!result.opened) {
        std::fprintf(stderr, "cannot open %s: %s\n", cbf.c_str(), result.message.c_str());
        std::exit(1);
    }
}

// Times the open in a new process of this program, as a player's first
// open of the session is: nothing of the base or of its arrays is in this
// process yet. Returns -1 (and says so) when the child fails.
double open_in_new_process_ms(const char* self, const fs::path& folder, const fs::path& cbf)
{
    const std::string command =
        "'" + std::string(self) + "' --open-once '" + folder.string() + "' '" + cbf.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return -1;
    double ms = -1;
    if (std::fscanf(child, "%lf", &ms) != 1) ms = -1;
    if (::pclose(child) != 0) ms = -1;
    if (ms < 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--open-once") {
        const double ms = bench::time_ms([&] {
            Session s(argv[2]);
            open_or_exit(s, argv[3]);
        });
        std::printf("%.3f\n", ms);
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::int64_t wanted = argc > 2 ? std::max<long long>(1, std::atoll(argv[2])) : 1000000;
    const fs::path keep = argc > 3 ? fs::path(argv[3]) : fs::path();
    if (!keep.empty()) fs::create_directories(keep);
    const bench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();

    // The masters once, then repeated into the big PGN until it holds the games wanted.
    const fs::path masters_pgn = folder / "masters.pgn";
    bench::concatenate(bench::masters_pgn_files(MASTERS_FOLDER), masters_pgn);
    const std::int64_t per_copy = bench::import_pgn(masters_pgn, folder / "masters", folder).games_written;
    if (per_copy <= 0) return 1;
    const std::int64_t copies = (wanted + per_copy - 1) / per_copy;
    const fs::path big_pgn = folder / "million.pgn";
    bench::concatenate(std::vector<fs::path>(static_cast<std::size_t>(copies), masters_pgn), big_pgn);
    const fs::path base = folder / "million";
    const fs::path cbf = base.string() + ".cbf";
    const fs::path cbi = base.string() + ".cbi";
    std::int64_t games = 0;
    const double import_ms =
        bench::time_ms([&] { games = bench::import_pgn(big_pgn, base, folder).games_written; });
    std::printf("%lld games (%lld copies of the masters), imported once in %.0f ms; median of %d runs\n",
                static_cast<long long>(games), static_cast<long long>(copies), import_ms, runs);

    const double cat_ms = median_ms(runs, [&] { run_or_warn("cat '" + cbf.string() + "' '" + cbi.string() + "' > /dev/null"); });
    const double cat_pgn_ms = median_ms(runs, [&] { run_or_warn("cat '" + big_pgn.string() + "' > /dev/null"); });
    const double extract_ms = median_ms(runs, [&] {
        run_or_warn(std::string(PGN_EXTRACT) + " -s -o /dev/null '" + big_pgn.string() + "' 2>/dev/null");
    });

    std::int64_t first_row = 0;
    const double open_ms = median_ms(runs, [&] {
        Session s(folder);
        open_or_exit(s, cbf);
        first_row = s.db.model.rows().empty() ? 0 : s.db.model.rows().front().game;
    });
    std::vector<double> new_process_times;
    for (int r = 0; r < runs; ++r) new_process_times.push_back(open_in_new_process_ms(argv[0], folder, cbf));
    std::sort(new_process_times.begin(), new_process_times.end());
    const double new_process_open_ms = new_process_times[new_process_times.size() / 2];
    const double sort_ms = [&] {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            Session s(folder);
            open_or_exit(s, cbf);
            times.push_back(bench::time_ms([&] {
                if (database::list_column_click(s.db, s.dw, s.options, 2) != database::ColumnClickEffect::sorted)
                    std::fprintf(stderr, "the sort failed\n");
            }));
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }();
    std::int64_t found = 0;
    int target_number = 0;
    const double header_ms = median_ms(runs, [&] {
        Session s(folder);
        search::SearchCriteria c;
        c.search_both_colours = true;
        c.search_player1 = "Kasparov";
        found = search::run_header_search(s.db, s.dw, s.options, cbf.string(),
                                          (folder / ("found" + std::to_string(++target_number))).string(),
                                          bench::overwrite, c, false)
                    .matches;
    });
    std::int64_t player_games = 0;
    const double stats_ms = median_ms(runs, [&] {
        Session s(folder);
        s.db.state.database_name = base.string();
        s.db.state.database_type = database::type_cbf;
        s.db.state.game_count = games;
        statistics::PlayerStatistics stats;
        statistics::CollectRequest request;
        request.name = "Kasparov";
        statistics::collect_player_games(stats, s.db, s.dw, request);
        player_games = stats.stat_games;
    });
    std::int64_t classified = 0;
    const double classify_ms = median_ms(runs, [&] {
        Session s(folder);
        classified = search::run_classify_files(s.db, s.dw, s.options, SHIPPED_BOOK, cbf.string(),
                                                (folder / "classified").string(), bench::overwrite,
                                                [] { return search::EcoAnswer::always_overwrite; })
                         .matches;
    });

    if (!keep.empty()) {
        std::ofstream pages(keep / "pages.txt", std::ios::binary);
        Session s(folder);
        open_or_exit(s, cbf);
        write_rows(pages, "first page on open", s.db);
        write_pages(pages, "file order", s);
        database::list_column_click(s.db, s.dw, s.options, 2);
        write_rows(pages, "first page after the sort", s.db);
        write_pages(pages, "sorted by white", s);
        pages << "sorted order\n";
        for (const std::int64_t game : s.db.state.list_columns) pages << game << "\n";
        std::ofstream numbers(keep / "statistics.txt", std::ios::binary);
        statistics::PlayerStatistics stats;
        statistics::CollectRequest request;
        request.name = "Kasparov";
        statistics::collect_player_games(stats, s.db, s.dw, request);
        numbers << stats.stat_games << "\n";
        for (std::size_t k = 0; k < stats.stat_game_eco.size(); ++k) {
            numbers << stats.stat_game_eco[k] << " "
                    << (stats.stat_game_score[k] ? std::to_string(*stats.stat_game_score[k]) : "-") << " "
                    << (stats.stat_game_elo[k] ? std::to_string(*stats.stat_game_elo[k]) : "-") << "\n";
        }
        const std::string found_base = (folder / ("found" + std::to_string(target_number))).string();
        for (const char* extension : {".cbf", ".cbi"}) {
            fs::copy_file(found_base + extension, keep / (std::string("found") + extension),
                          fs::copy_options::overwrite_existing);
            fs::copy_file((folder / "classified").string() + extension, keep / (std::string("classified") + extension),
                          fs::copy_options::overwrite_existing);
        }
    }

    std::printf("cat .cbf .cbi > /dev/null:                      %10.1f ms\n", cat_ms);
    std::printf("cat .pgn > /dev/null:                           %10.1f ms\n", cat_pgn_ms);
    std::printf("pgn-extract over the PGN (-s -o /dev/null):     %10.1f ms\n", extract_ms);
    std::printf("open and show the first page (%lld rows):        %10.1f ms  (goal: within 50 ms; first row game %lld)\n",
                static_cast<long long>(page_rows), open_ms, static_cast<long long>(first_row));
    std::printf("the same in a new process (a session's first):  %10.1f ms  (goal: within 50 ms)\n",
                new_process_open_ms);
    std::printf("sort by white (every record read):              %10.1f ms  (%.2f x cat)\n", sort_ms, sort_ms / cat_ms);
    std::printf("header search, Kasparov either colour:          %10.1f ms  (%lld found; pgn-extract read / ours %.2f)\n",
                header_ms, static_cast<long long>(found), extract_ms / header_ms);
    std::printf("player statistics, Kasparov:                    %10.1f ms  (%lld games; pgn-extract read / ours %.2f)\n",
                stats_ms, static_cast<long long>(player_games), extract_ms / stats_ms);
    std::printf("Classify all games from CBF file:               %10.1f ms  (%lld written; pgn-extract read / ours %.2f)\n",
                classify_ms, static_cast<long long>(classified), extract_ms / classify_ms);
    return 0;
}
