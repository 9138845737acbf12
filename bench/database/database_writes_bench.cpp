// Timed tool: merges every master game ("$" PGN merge into one file), then
// merges the converted collection into a new CBF base and exports all its
// games by record copy, and prints the times beside pgn-extract reading the
// same files in the same run. Each time is the median of several runs.
//
// Usage: korvane_database_writes_bench [runs]
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/export_games.h"
#include "database/merge_databases.h"
#include "database/open_database.h"

namespace fs = std::filesystem;
using namespace korvane;
using bench::median_ms;
using bench::overwrite;
using bench::Session;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();

    const std::vector<fs::path> sources = bench::masters_pgn_files(MASTERS_FOLDER);
    std::string pgn_extract = std::string(PGN_EXTRACT) + " -s -o /dev/null";
    for (const auto& source : sources) pgn_extract += " '" + source.string() + "'";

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
    bench::import_pgn(folder / "all.pgn", folder / "masters", folder);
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
    return 0;
}
