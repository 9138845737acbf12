// Time of building a book of the masters database at depth 40 ("Create
// book"), beside polyglot building its book of the same games
// ("make-book -pgn <games> -max-ply 40"), measured in the same run; the
// ratio is printed for each round and the median of the rounds. The import
// of the games into the CBF database is not timed.
//
// Usage: korvane_book_bench [rounds] [keep folder] [PGN folder]
// With a keep folder, the book of the last round is copied there
// (masters.cbk) to compare builds byte for byte. A PGN folder takes the
// place of the masters (a smaller set for a profiler).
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
#include <string>
#include <vector>

#include "chess/window_services.h"
#include "openings/book_file.h"
#include "openings/create_book.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_import.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korvane;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program (no shell) in folder; true when it exits with 0.
bool run(const std::vector<std::string>& argv, const fs::path& folder)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path keep = argc > 2 ? fs::path(argv[2]) : fs::path();
    const fs::path games_folder = argc > 3 ? fs::path(argv[3]) : fs::path(MASTERS_FOLDER);
    std::string name = (fs::temp_directory_path() / "korvane-book-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return 1;
    const fs::path scratch = name;
    // The masters collection as one PGN file.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(games_folder)) {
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
    std::cout << "games in the database: " << imported.games_written << "\n";

    openings::CreateBookRequest request;
    request.database_name = (scratch / pgn::import_scratch_base).string();
    request.book_name = (scratch / "masters").string();
    request.book_depth = 40;
    const bool have_polyglot = !std::string(POLYGLOT_EXECUTABLE).empty();
    if (!have_polyglot) std::cout << "polyglot is not installed\n";
    std::vector<double> ours_times;
    std::vector<double> theirs_times;
    std::vector<double> ratios;
    bool written = true;
    for (int round = 1; round <= rounds; ++round) {
        auto start = Clock::now();
        const openings::CreateBookResult built = openings::create_book(request, window, progress);
        const double ours = seconds_since(start);
        written = written && built.written;
        ours_times.push_back(ours);
        std::cout << "round " << round << ": Create book, depth 40: " << built.positions << " positions in " << ours
                  << " s";
        if (have_polyglot) {
            start = Clock::now();
            const bool ok = run({POLYGLOT_EXECUTABLE, "make-book", "-pgn", all.string(), "-bin",
                                 (scratch / "polyglot.bin").string(), "-max-ply", "40"},
                                scratch);
            const double theirs = seconds_since(start);
            theirs_times.push_back(theirs);
            ratios.push_back(theirs > 0 ? ours / theirs : 0);
            std::cout << "; polyglot make-book -max-ply 40: " << (ok ? "" : "(failed) ") << theirs
                      << " s; ratio Create book / polyglot: " << ratios.back();
        }
        std::cout << "\n";
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::cout << "median of " << rounds << " rounds: Create book " << median(ours_times) << " s";
    if (have_polyglot) {
        std::cout << ", polyglot " << median(theirs_times) << " s, ratio " << median(ratios) << ", rounds faster: "
                  << std::count_if(ratios.begin(), ratios.end(), [](double r) { return r < 1.0; }) << " of "
                  << rounds;
    }
    std::cout << "\n";
    if (!keep.empty()) {
        fs::create_directories(keep);
        fs::copy_file(openings::book_path(request.book_name), keep / "masters.cbk",
                      fs::copy_options::overwrite_existing);
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return written ? 0 : 1;
}
