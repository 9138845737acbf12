// Games per second for importing every file of the masters collection into
// a CBF/CBI pair and exporting the pair again as PGN, and for pgn-extract
// parsing the same files ("-s -o /dev/null"), measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "chess/window_services.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_export.h"
#include "pgn/pgn_games.h"
#include "pgn/pgn_import.h"

namespace {

namespace fs = std::filesystem;
using namespace korvane;

// Lists the .pgn files of the masters folder, sorted by path so that every run handles them in the
// same order whatever order the directory iterator gives.
std::vector<fs::path> masters_files() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(MASTERS_FOLDER)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A private scratch folder for the pairs, removed at the end.
struct ScratchFolder {
    // mkdtemp fills in the XXXXXX in place; if it fails, path is left empty.
    ScratchFolder() {
        std::string name = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) path = name;
    }
    // Uses the error_code overload, so a failed removal cannot throw out of the destructor.
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Imports one file (after listing it, as opening a PGN file does); returns the games written.
std::int64_t import_file(const fs::path& file, const fs::path& folder) {
    // A file that cannot be listed is not imported and adds 0 games.
    auto indexed = pgn::index_pgn_headers(file);
    if (!std::holds_alternative<pgn::PgnGameIndex>(indexed)) return 0;
    const pgn::PgnGameIndex index = std::get<pgn::PgnGameIndex>(indexed);
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ImportRequest request;
    request.pgn_file = file;
    request.index = &index;
    request.private_folder = folder;
    return pgn::convert_pgn(request, window, progress).games_written;
}

// Reads the pair at import_scratch_path(folder), so it must run after import_file on the same
// folder; returns the games the export wrote.
std::int64_t export_pair(const fs::path& folder) {
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ExportRequest request;
    request.base = pgn::import_scratch_path(folder);
    request.output_file = folder / pgn::export_scratch_name;
    return pgn::export_pgn(request, window, progress).games_written;
}

void BM_ImportMasters(benchmark::State& state) {
    const std::vector<fs::path> files = masters_files();
    ScratchFolder scratch;
    std::int64_t games = 0;
    // One iteration imports every file, and the games written are summed over all of them.
    for (auto _ : state) {
        for (const fs::path& file : files) games += import_file(file, scratch.path);
    }
    // "games" is the count per iteration; kIsRate divides the total by the elapsed time, so 50000
    // games in 10 s report 5000 games per second.
    state.counters["games"] = static_cast<double>(games) / static_cast<double>(state.iterations());
    state.counters["games_per_second"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}

void BM_ImportAndExportMasters(benchmark::State& state) {
    const std::vector<fs::path> files = masters_files();
    ScratchFolder scratch;
    std::int64_t games = 0;
    for (auto _ : state) {
        for (const fs::path& file : files) {
            // The import's own count is discarded: only exported games are counted, and each
            // export right after its import writes the pair of the file just imported.
            import_file(file, scratch.path);
            games += export_pair(scratch.path);
        }
    }
    state.counters["games"] = static_cast<double>(games) / static_cast<double>(state.iterations());
    state.counters["games_per_second"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}

void BM_PgnExtractParseMasters(benchmark::State& state) {
    const std::string program = PGN_EXTRACT_EXECUTABLE;
    // An empty path, or one containing "NOTFOUND", is treated as no pgn-extract configured, and
    // the benchmark is skipped.
    if (program.empty() || program.find("NOTFOUND") != std::string::npos) {
        state.SkipWithError("pgn-extract not found");
        return;
    }
    const std::vector<fs::path> files = masters_files();
    // pgn-extract gives no game count here, so the count comes from our own listing, done once
    // before the timed loop so the listing is not part of the timing.
    std::int64_t listed = 0;
    for (const fs::path& file : files) {
        auto indexed = pgn::index_pgn_headers(file);
        if (std::holds_alternative<pgn::PgnGameIndex>(indexed)) {
            listed += std::get<pgn::PgnGameIndex>(indexed).game_count();
        }
    }
    std::int64_t games = 0;
    for (auto _ : state) {
        for (const fs::path& file : files) {
            const std::string command =
                "'" + program + "' -s -o /dev/null '" + file.string() + "' 2>/dev/null";
            // A nonzero exit marks the benchmark as errored, but the remaining files are still
            // run.
            if (std::system(command.c_str()) != 0) state.SkipWithError("pgn-extract failed");
        }
        games += listed;
    }
    state.counters["games"] = static_cast<double>(games) / static_cast<double>(state.iterations());
    state.counters["games_per_second"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}

// Each benchmark makes one pass over the collection; with real time, the rates use wall time,
// which includes the time spent in the pgn-extract child processes.
BENCHMARK(BM_ImportMasters)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportAndExportMasters)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PgnExtractParseMasters)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
