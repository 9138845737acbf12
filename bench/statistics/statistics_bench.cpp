// Timed tool: "Player statistics" for Kasparov over the master games, once
// as the CBF base imported from them (the CBF scan) and once as their PGN
// file (the PGN scan), beside pgn-extract selecting his games from the same
// PGN file. One run each; the times and their ratios are printed.
//
// Usage: korvane_statistics_bench [player]
#include <stdlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chess/window_services.h"
#include "database/game_database.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_import.h"
#include "statistics/player_statistics.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace korvane;

double time_ms(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A database subsystem without a window.
struct Session {
    database::GameDatabase db;
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    database::DatabaseWindow dw{window, progress};
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string player = argc > 1 ? argv[1] : "Kasparov";
    std::string folder_name = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (::mkdtemp(folder_name.data()) == nullptr) return 1;
    const fs::path folder = folder_name;

    // The masters as one PGN file, and the CBF base imported from it.
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(MASTERS_FOLDER)) {
        if (entry.path().extension() == ".pgn") sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    {
        std::ofstream out(folder / "masters.pgn", std::ios::binary);
        for (const auto& source : sources) out << std::ifstream(source, std::ios::binary).rdbuf();
    }
    Session import;
    pgn::ImportRequest request;
    request.pgn_file = folder / "masters.pgn";
    request.private_folder = folder;
    request.output_base = folder / "masters";
    const pgn::ImportResult imported = pgn::convert_pgn(request, import.window, import.progress);
    if (imported.failure) {
        std::fprintf(stderr, "import failed: %s\n", imported.failure->c_str());
        return 1;
    }

    const auto scan = [&](const char* type, std::int64_t& games) {
        Session s;
        s.db.state.database_name = (folder / "masters").string();
        s.db.state.database_type = type;
        s.db.state.game_count = imported.games_read;
        statistics::PlayerStatistics stats;
        statistics::CollectRequest wanted;
        wanted.name = player;
        collect_player_games(stats, s.db, s.dw, wanted);
        games = stats.stat_games;
    };
    std::int64_t cbf_games = 0;
    std::int64_t pgn_games = 0;
    const double cbf_ms = time_ms([&] { scan(database::type_cbf, cbf_games); });
    const double pgn_ms = time_ms([&] { scan(database::type_pgn, pgn_games); });
    const std::string command = std::string(PGN_EXTRACT) + " -s -Tp'" + player + "' -o '" +
                                (folder / "extracted.pgn").string() + "' '" + (folder / "masters.pgn").string() +
                                "' 2>/dev/null";
    int status = 0;
    const double extract_ms = time_ms([&] { status = std::system(command.c_str()); });
    std::int64_t extracted = 0;
    {
        std::ifstream in(folder / "extracted.pgn", std::ios::binary);
        for (std::string line; std::getline(in, line);) extracted += line.rfind("[Event ", 0) == 0 ? 1 : 0;
    }
    fs::remove_all(folder);

    std::printf("Player statistics for %s over %lld master games (one run each)\n", player.c_str(),
                static_cast<long long>(imported.games_read));
    std::printf("  CBF scan      %9.1f ms  %lld games\n", cbf_ms, static_cast<long long>(cbf_games));
    std::printf("  PGN scan      %9.1f ms  %lld games\n", pgn_ms, static_cast<long long>(pgn_games));
    std::printf("  pgn-extract   %9.1f ms  %lld games%s\n", extract_ms, static_cast<long long>(extracted),
                status == 0 ? "" : " (failed)");
    std::printf("  pgn-extract / CBF scan: %.1f (goal: at least 10)\n", extract_ms / cbf_ms);
    std::printf("  pgn-extract / PGN scan: %.2f\n", extract_ms / pgn_ms);
    return 0;
}
