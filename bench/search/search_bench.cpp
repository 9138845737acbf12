// Timed tool: the searches over the master games imported as one CBF base,
// beside pgn-extract selecting the same games from the same PGN, in one
// run. Prints games per second of each and the ratio. Each time is the
// median of several runs.
//
// Rows are added to `rows` below: a name, the search to time (it gets the
// session and the base path) and pgn-extract's arguments.
//
// Usage: korvane_search_bench [runs]
#include <stdlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "chess/window_services.h"
#include "database/game_database.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_import.h"
#include "search/header_search.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace korvane;

double median_ms(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A database subsystem without a window; the target question answers Overwrite.
struct Session {
    explicit Session(const fs::path& folder) { db.private_folder = folder; }
    database::GameDatabase db;
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    database::DatabaseWindow dw{window, progress};
    chess::GameOptions options;
};

database::TargetReply overwrite(const database::TargetQuestion&) {
    return {database::TargetAnswer::overwrite, {}};
}

struct Row {
    std::string name;
    // Runs the search over base (path without extension) into target; returns the games found.
    std::function<std::int64_t(Session&, const fs::path& base, const fs::path& target)> search;
    std::string pgn_extract_arguments;  // before the input file
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string folder_name = (fs::temp_directory_path() / "korvane-search-bench-XXXXXX").string();
    if (::mkdtemp(folder_name.data()) == nullptr) return 1;
    const fs::path folder = folder_name;

    // The master games as one PGN file and as one CBF base.
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(MASTERS_FOLDER))
        if (entry.path().extension() == ".pgn") sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    const fs::path all_pgn = folder / "all.pgn";
    {
        std::ofstream out(all_pgn, std::ios::binary);
        for (const auto& source : sources) {
            std::ifstream in(source, std::ios::binary);
            out << in.rdbuf();
        }
    }
    const fs::path base = folder / "masters";
    std::int64_t games = 0;
    {
        Session s(folder);
        pgn::ImportRequest request;
        request.pgn_file = all_pgn;
        request.private_folder = folder;
        request.output_base = base;
        const pgn::ImportResult imported = pgn::convert_pgn(request, s.window, s.progress);
        if (imported.failure) {
            std::fprintf(stderr, "import failed: %s\n", imported.failure->c_str());
            return 1;
        }
        games = imported.games_written;
    }

    std::vector<Row> rows;
    rows.push_back({"header search, one player (Kasparov, either colour)",
                    [](Session& s, const fs::path& b, const fs::path& target) {
                        search::SearchCriteria c;
                        c.search_both_colours = true;
                        c.search_player1 = "Kasparov";
                        return search::run_header_search(s.db, s.dw, s.options, b.string() + ".cbf",
                                                         target.string(), overwrite, c, false)
                            .matches;
                    },
                    "-TpKasparov"});

    std::printf("%lld games, median of %d runs\n", static_cast<long long>(games), runs);
    for (const Row& row : rows) {
        std::int64_t found = 0;
        int target_number = 0;
        const double ours_ms = median_ms(runs, [&] {
            Session s(folder);
            found = row.search(s, base, folder / ("found" + std::to_string(++target_number)));
        });
        const std::string command = std::string(PGN_EXTRACT) + " -s " + row.pgn_extract_arguments + " -o '" +
                                    (folder / "extracted.pgn").string() + "' '" + all_pgn.string() + "' 2>/dev/null";
        const double theirs_ms = median_ms(runs, [&] {
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "pgn-extract failed\n");
        });
        const double ours_rate = static_cast<double>(games) / (ours_ms / 1000.0);
        const double theirs_rate = static_cast<double>(games) / (theirs_ms / 1000.0);
        std::printf("%s: %lld found\n  korvane     %9.1f ms  %10.0f games/s\n"
                    "  pgn-extract %9.1f ms  %10.0f games/s   (%s)\n  ratio (pgn-extract time / ours) %.2f\n",
                    row.name.c_str(), static_cast<long long>(found), ours_ms, ours_rate, theirs_ms, theirs_rate,
                    row.pgn_extract_arguments.c_str(), theirs_ms / ours_ms);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
