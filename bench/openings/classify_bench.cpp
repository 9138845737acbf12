// Timed tool: "Classify all games from CBF file" over the master games
// imported as one CBF base, with the shipped book, beside pgn-extract's ECO
// classification (-e with its own eco.pgn) of the same games in the same
// run; prints the median times and their ratio.
//
// Every game is classified ("Always overwrite" to the ECO question), so
// each game's main line is replayed and looked up.
//
// Usage: korvane_classify_bench [runs] [keep folder]
// With a keep folder, the classified base of the last run is copied there
// (classified.cbf, classified.cbi) to compare builds byte for byte.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "search/position_commands.h"

namespace {

namespace fs = std::filesystem;
using namespace korvane;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path keep = argc > 2 ? fs::path(argv[2]) : fs::path();
    const bench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();

    const auto [all_pgn, base, games] = bench::masters_base(MASTERS_FOLDER, folder);
    const fs::path target = folder / "classified";

    std::int64_t written = 0;
    const double ours_ms = bench::median_ms(runs, [&] {
        bench::Session s(folder);
        const auto outcome = search::run_classify_files(
            s.db, s.dw, s.options, SHIPPED_BOOK, base.string() + ".cbf", target.string(), bench::overwrite,
            [] { return search::EcoAnswer::always_overwrite; });
        written = outcome.matches;
    });
    const std::string command = std::string(PGN_EXTRACT) + " -s -e" + PGN_EXTRACT_ECO + " -o '" +
                                (folder / "classified.pgn").string() + "' '" + all_pgn.string() + "' 2>/dev/null";
    const double theirs_ms = bench::median_ms(runs, [&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "pgn-extract failed\n");
    });
    std::printf("%lld games, %lld written, median of %d runs\n", static_cast<long long>(games),
                static_cast<long long>(written), runs);
    std::printf("Classify all games from CBF file: %9.1f ms\n", ours_ms);
    std::printf("pgn-extract -e:                   %9.1f ms\n", theirs_ms);
    std::printf("ratio (ours / pgn-extract):       %9.2f\n", ours_ms / theirs_ms);
    if (!keep.empty()) {
        fs::create_directories(keep);
        for (const char* extension : {".cbf", ".cbi"}) {
            fs::copy_file(fs::path(target.string() + extension), keep / (std::string("classified") + extension),
                          fs::copy_options::overwrite_existing);
        }
    }
    return 0;
}
