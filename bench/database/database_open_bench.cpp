// Timed tool: opens the masters collection and shows its first page, as a
// CBF/CBI pair converted from the concatenated PGN files and as the PGN file
// itself, and prints the times beside `cat` reading the same files to
// /dev/null in the same run, and a sort of the pair by a column (a click on
// the "white" and on the "year" header). Each time is the median of several
// runs.
//
// Usage: korvane_database_bench [runs]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/list_events.h"
#include "database/list_paging.h"
#include "database/list_sorting.h"
#include "database/open_database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using korvane::bench::median_ms;
using korvane::database::GameDatabase;

constexpr std::int64_t page_rows = 30;

// Runs `cat` over the files to /dev/null.
void cat_files(const std::vector<fs::path>& files) {
    std::string command = "cat";
    for (const auto& file : files) command += " '" + file.string() + "'";
    command += " > /dev/null";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
}

struct Opened {
    std::int64_t games = 0;
    std::int64_t first_row_game = 0;
};

// Opens a database in session (a fresh subsystem) and shows its first page;
// ends the program when it does not open.
void open_or_exit(korvane::bench::Session& session, const fs::path& path) {
    session.db.state.list_page_rows = page_rows;
    const auto result = korvane::database::open_database(session.db, session.dw, session.options, path.string());
    if (!result.opened) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), result.message.c_str());
        std::exit(1);
    }
}

// Opens a database in a fresh subsystem and shows its first page.
Opened open_first_page(const fs::path& path, const fs::path& private_folder) {
    korvane::bench::Session session(private_folder);
    open_or_exit(session, path);
    const GameDatabase& db = session.db;
    return {db.state.game_count, db.model.rows().empty() ? 0 : db.model.rows().front().game};
}

// Opens the pair and times one click on the header of list column `column`
// (1..11): the sort reads every record and shows the first page.
double sort_by_column_ms(const fs::path& cbf, const fs::path& private_folder, int column) {
    korvane::bench::Session session(private_folder);
    open_or_exit(session, cbf);
    const auto start = Clock::now();
    if (korvane::database::list_column_click(session.db, session.dw, session.options, column) !=
        korvane::database::ColumnClickEffect::sorted) {
        std::fprintf(stderr, "the sort failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const korvane::bench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();

    // The collection as one PGN file.
    const std::vector<fs::path> sources = korvane::bench::masters_pgn_files(MASTERS_FOLDER);
    const fs::path pgn_file = folder / "masters.pgn";
    korvane::bench::concatenate(sources, pgn_file);

    // The converted pair (timed once, for information).
    korvane::chess::HeadlessWindow window;
    korvane::pgn::HeadlessConversionServices progress;
    korvane::pgn::ImportRequest request;
    request.pgn_file = pgn_file;
    request.private_folder = folder;
    const auto convert_start = Clock::now();
    const auto converted = korvane::pgn::convert_pgn(request, window, progress);
    const double convert_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - convert_start).count();
    const fs::path cbf = folder / "temp.cbf";
    const fs::path cbi = folder / "temp.cbi";

    Opened cbf_opened;
    Opened pgn_opened;
    const double cat_pair_ms = median_ms(runs, [&] { cat_files({cbf, cbi}); });
    const double open_cbf_ms = median_ms(runs, [&] { cbf_opened = open_first_page(cbf, folder); });
    const double cat_pgn_ms = median_ms(runs, [&] { cat_files({pgn_file}); });
    const double open_pgn_ms =
        median_ms(runs, [&] { pgn_opened = open_first_page(pgn_file, folder); });

    std::printf(
        "masters collection: %zu files, %lld games in the PGN file, %lld in the converted pair\n",
        sources.size(), static_cast<long long>(pgn_opened.games),
        static_cast<long long>(converted.games_written));
    std::printf("conversion to CBF/CBI (once):                 %9.1f ms\n", convert_ms);
    std::printf(
        "CBF/CBI: open and show the first page (%lld rows): %9.2f ms   cat .cbf .cbi > /dev/null: "
        "%9.2f ms\n",
        static_cast<long long>(page_rows), open_cbf_ms, cat_pair_ms);
    std::printf(
        "PGN:     open and show the first page (%lld rows): %9.2f ms   cat .pgn > /dev/null:      "
        "%9.2f ms\n",
        static_cast<long long>(page_rows), open_pgn_ms, cat_pgn_ms);
    const auto median_sort_ms = [&](int column) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) times.push_back(sort_by_column_ms(cbf, folder, column));
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const double sort_white_ms = median_sort_ms(2);
    const double sort_year_ms = median_sort_ms(8);
    std::printf(
        "CBF/CBI: sort by white (every record read, first page shown): %9.2f ms, by year: %9.2f ms   "
        "cat .cbf .cbi > /dev/null: %9.2f ms\n",
        sort_white_ms, sort_year_ms, cat_pair_ms);
    std::printf("(median of %d runs; first rows: game %lld and game %lld)\n", runs,
                static_cast<long long>(cbf_opened.first_row_game),
                static_cast<long long>(pgn_opened.first_row_game));
    return 0;
}
