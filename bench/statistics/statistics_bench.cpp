// Timed tool: "Player statistics" for Kasparov over the master games, once
// as the CBF base imported from them (the CBF scan) and once as their PGN
// file (the PGN scan), beside pgn-extract selecting his games from the same
// PGN file. One run each; the times and their ratios are printed.
//
// Usage: korvane_statistics_bench [player]
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "statistics/player_statistics.h"

namespace fs = std::filesystem;
using namespace korvane;
using bench::time_ms;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string player = argc > 1 ? argv[1] : "Kasparov";
    const bench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();

    // The masters as one PGN file, and the CBF base imported from it.
    bench::concatenate(bench::masters_pgn_files(MASTERS_FOLDER), folder / "masters.pgn");
    const pgn::ImportResult imported = bench::import_pgn(folder / "masters.pgn", folder / "masters", folder);

    const auto scan = [&](const char* type, std::int64_t& games) {
        bench::Session s(folder);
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
