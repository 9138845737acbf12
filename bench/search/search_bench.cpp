// Speed of the searches over the master games imported as one database,
// beside pgn-extract searching the same PGN file in the same run:
//  - the position search (mode 4, A00-E99) for the position after 16 plies
//    of the first game of Aronian.pgn, over every stored record as the
//    search reads them, against pgn-extract -Tf"<FEN>" without and with
//    --matchplylimit 19.
// Games per second and the ratios are printed. The import is not timed.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/window_services.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_import.h"
#include "search/position_search.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korvane;
using Clock = std::chrono::steady_clock;
constexpr int target_plies = 16;
constexpr int rounds = 3;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program (no shell), its output thrown away; true when it exits with 0.
bool run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Best of a few runs of a program, in seconds (0 when it failed).
double time_program(const std::vector<std::string>& argv)
{
    double best = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        if (!run(argv)) return 0;
        const double s = seconds_since(start);
        best = i == 0 ? s : std::min(best, s);
    }
    return best;
}

}  // namespace

int main()
{
    std::string name = (fs::temp_directory_path() / "korvane-search-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return 1;
    const fs::path scratch = name;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(MASTERS_FOLDER)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    const fs::path all = scratch / "masters.pgn";
    {
        std::ofstream out(all, std::ios::binary);
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            out << in.rdbuf() << "\n";
        }
    }
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ImportRequest import;
    import.pgn_file = all;
    import.private_folder = scratch;
    const pgn::ImportResult imported = pgn::convert_pgn(import, window, progress);
    const fs::path base = pgn::import_scratch_path(scratch);
    std::cout << "games in the database: " << imported.games_written << "\n";

    gamefiles::CbfCodecState codec;
    auto index = gamefiles::read_cbi_index_file(codec, base);
    if (!std::holds_alternative<gamefiles::CbiIndex>(index)) return 1;
    const auto& checked = std::get<gamefiles::CbiIndex>(index);

    // The target: the first game of Aronian.pgn (the first file) after 16 plies.
    auto shown = std::make_unique<chess::GameState>();
    {
        gamefiles::CbfRecordReader reader;
        if (reader.open(base, checked)) return 1;
        auto first = reader.read(codec, 1);
        if (!std::holds_alternative<gamefiles::CbfRecord>(first)) return 1;
        const auto& bytes = std::get<gamefiles::CbfRecord>(first).move_bytes;
        chess::setup_start_position(*shown);
        for (int k = 0; k < target_plies; ++k) {
            chess::Position& pos = shown->level();
            const int code = bytes.at(static_cast<std::size_t>(k)) & 127;
            (void)chess::generate_moves(*shown, code, pos.white_to_move);
            (void)chess::make_move(pos, shown->move_list[code]);
            pos.white_to_move = !pos.white_to_move;
            ++pos.level_ply;
        }
        chess::make_fen(*shown);
    }
    const std::string fen = shown->current_fen;
    std::cout << "target: " << fen << "\n";
    const search::PositionTarget target =
        search::make_position_target(*shown, search::PositionSearchKind::position, 4);

    // The position search as the search command reads the games: every
    // stored record through the sequential reader, then the per-game test.
    double ours = 0;
    std::int64_t matches = 0;
    std::int64_t replayed = 0;
    std::int64_t dropped = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        gamefiles::CbfRecordReader reader;
        if (reader.open(base, checked)) return 1;
        search::PositionSearch s(target);
        std::int64_t found = 0;
        for (std::int64_t n = 1; n <= reader.game_count(); ++n) {
            auto stored = reader.stored(n);
            if (!std::holds_alternative<std::span<const std::uint8_t>>(stored)) continue;
            if (s.test(std::get<std::span<const std::uint8_t>>(stored)) == search::GameTestResult::match) ++found;
        }
        const double took = seconds_since(start);
        ours = i == 0 ? took : std::min(ours, took);
        matches = found;
        replayed = s.games_replayed();
        dropped = s.games_dropped();
    }
    const double games = static_cast<double>(imported.games_written);
    std::cout << "position search (mode 4): " << matches << " games found, " << replayed << " replayed, " << dropped
              << " dropped early; " << ours << " s, " << games / ours << " games/s\n";

    if (std::string(PGN_EXTRACT).empty()) {
        std::cout << "pgn-extract is not installed\n";
    } else {
        const std::string out = (scratch / "found.pgn").string();
        const double unlimited = time_program({PGN_EXTRACT, "-s", "-Tf" + fen, "-o", out, all.string()});
        const double limited =
            time_program({PGN_EXTRACT, "-s", "-Tf" + fen, "--matchplylimit", "19", "-o", out, all.string()});
        std::cout << "pgn-extract -Tf: " << unlimited << " s, " << games / unlimited << " games/s\n";
        std::cout << "pgn-extract -Tf --matchplylimit 19: " << limited << " s, " << games / limited << " games/s\n";
        std::cout << "ratio position search / pgn-extract -Tf: " << (ours > 0 ? unlimited / ours : 0) << "\n";
        std::cout << "ratio position search / pgn-extract -Tf --matchplylimit 19: " << (ours > 0 ? limited / ours : 0)
                  << "\n";
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
