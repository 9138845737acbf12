// Timed tool: merges every master game ("$" PGN merge into one file), then
// merges the converted collection into a new CBF base and exports all its
// games by record copy, and prints the times beside pgn-extract reading the
// same files in the same run. Each time is the median of several runs.
//
// Usage: korvane_database_writes_bench [runs]
#include <stdlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "chess/window_services.h"
#include "database/export_games.h"
#include "database/game_database.h"
#include "database/merge_databases.h"
#include "database/open_database.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_import.h"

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string folder_name = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (::mkdtemp(folder_name.data()) == nullptr) return 1;
    const fs::path folder = folder_name;

    std::vector<std::string> sources;
    for (const auto& entry : fs::directory_iterator(MASTERS_FOLDER)) {
        if (entry.path().extension() == ".pgn") sources.push_back(entry.path().string());
    }
    std::sort(sources.begin(), sources.end());
    std::string pgn_extract = std::string(PGN_EXTRACT) + " -s -o /dev/null";
    for (const auto& source : sources) pgn_extract += " '" + source + "'";

    std::int64_t merged = 0;
    const double merge_pgn_ms = median_ms(runs, [&] {
        Session s(folder);
        merged = database::merge_databases(s.db, s.dw, s.options, std::string(MASTERS_FOLDER) + "/$.pgn",
                                           (folder / "all").string(), overwrite)
                     .added;
    });
    const double extract_ms = median_ms(runs, [&] {
        if (std::system(pgn_extract.c_str()) != 0) std::fprintf(stderr, "pgn-extract failed\n");
    });

    // The collection as a CBF base (converted once), merged and exported by record copy.
    {
        Session s(folder);
        pgn::ImportRequest request;
        request.pgn_file = folder / "all.pgn";
        request.private_folder = folder;
        request.output_base = folder / "masters";
        pgn::convert_pgn(request, s.window, s.progress);
    }
    std::int64_t merged_cbf = 0;
    const double merge_cbf_ms = median_ms(runs, [&] {
        Session s(folder);
        merged_cbf = database::merge_databases(s.db, s.dw, s.options, (folder / "masters.cbf").string(),
                                               (folder / "merged").string(), overwrite)
                         .added;
    });
    std::int64_t exported = 0;
    const double export_ms = median_ms(runs, [&] {
        Session s(folder);
        database::open_database(s.db, s.dw, s.options, (folder / "masters.cbf").string());
        exported =
            database::export_game_range(s.db, s.dw, s.options, (folder / "exported").string(), overwrite, 0, 0).added;
    });

    std::printf("masters collection: %zu files\n", sources.size());
    std::printf("PGN merge of every file (\"$\"):   %9.1f ms  %lld games\n", merge_pgn_ms,
                static_cast<long long>(merged));
    std::printf("pgn-extract reading them:          %9.1f ms\n", extract_ms);
    std::printf("CBF merge into a new base:         %9.1f ms  %lld games\n", merge_cbf_ms,
                static_cast<long long>(merged_cbf));
    std::printf("CBF export of every row:           %9.1f ms  %lld games\n", export_ms,
                static_cast<long long>(exported));
    std::printf("(median of %d runs)\n", runs);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
