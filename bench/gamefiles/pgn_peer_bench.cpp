// Import and export of the whole masters collection beside the open-source
// peers, on the same file in the same run: the collection is joined into one
// PGN file, then timed (wall clock):
//   ours import   - listing the file and converting every game to a CBF pair
//   ours export   - writing the pair back as PGN
//   pgn-extract   - "pgn-extract -s -o /dev/null" reading the file
//   sc_import     - Scid's tools: tkscid creating an empty base, sc_import
//                   filling it from the file
// and printed side by side with their ratios to ours, with the processor
// time each took (all its threads; for a peer, its processes). Our import
// and sc_import both convert on more than one core where the machine has
// them.
//
// Every program runs twice per round: on one core (this process and the
// peers it starts pinned to one core) and on all of them (the cores this
// process may use, as "taskset" gave them). Each figure is the median of
// the rounds.
//
// Usage: korvane_pgn_peer_bench [rounds [core]]
//   rounds: 3 when not given; core: the core of the one-core runs, the
//   first one this process may use when not given.
//
// The Scid tools come from Debian's "scid" package, which no test needs:
// install it by hand with "apt-get install -y scid" (they land in
// /usr/games). A missing peer is reported and left out.
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time (user and system) of this process, or of its ended children.
double cpu_seconds(int who) {
    rusage use{};
    ::getrusage(who, &use);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// The first of the candidates that exists, or "".
std::string find_tool(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

struct Timing {
    std::string name;
    double seconds = -1;  // -1: not run
    double cpu = -1;
    std::string note;
};

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One round of every program over the joined file in folder.
std::vector<Timing> run_round(const fs::path& folder, const fs::path& joined, std::int64_t& games) {
    std::vector<Timing> timings;

    // Ours: listing and conversion, then the export of the pair.
    {
        const auto start = Clock::now();
        const double cpu = cpu_seconds(RUSAGE_SELF);
        auto indexed = pgn::index_pgn_headers(joined);
        if (!std::holds_alternative<pgn::PgnGameIndex>(indexed)) {
            std::cerr << std::get<std::string>(indexed) << "\n";
            std::exit(1);
        }
        const pgn::PgnGameIndex index = std::get<pgn::PgnGameIndex>(indexed);
        const double listed = seconds_since(start);
        chess::HeadlessWindow window;
        pgn::HeadlessConversionServices progress;
        pgn::ImportRequest request;
        request.pgn_file = joined;
        request.index = &index;
        request.private_folder = folder;
        games = pgn::convert_pgn(request, window, progress).games_written;
        char note[64];
        std::snprintf(note, sizeof note, "listing %.3f s", listed);
        timings.push_back({"ours import", seconds_since(start), cpu_seconds(RUSAGE_SELF) - cpu, note});
    }
    {
        const auto start = Clock::now();
        const double cpu = cpu_seconds(RUSAGE_SELF);
        chess::HeadlessWindow window;
        pgn::HeadlessConversionServices progress;
        pgn::ExportRequest request;
        request.base = pgn::import_scratch_path(folder);
        request.output_file = folder / "export.pgn";
        pgn::export_pgn(request, window, progress);
        timings.push_back({"ours export", seconds_since(start), cpu_seconds(RUSAGE_SELF) - cpu, ""});
    }

    // pgn-extract reading the file.
    if (const std::string extract = find_tool({PGN_EXTRACT_EXECUTABLE, "/usr/games/pgn-extract"});
        !extract.empty()) {
        const std::string command =
            "'" + extract + "' -s -o /dev/null '" + joined.string() + "' 2>/dev/null";
        const auto start = Clock::now();
        const double cpu = cpu_seconds(RUSAGE_CHILDREN);
        const int status = std::system(command.c_str());
        timings.push_back({"pgn-extract -s", seconds_since(start), cpu_seconds(RUSAGE_CHILDREN) - cpu,
                           status == 0 ? "" : "failed"});
    } else {
        timings.push_back({"pgn-extract -s", -1, -1, "not installed"});
    }

    // Scid: tkscid creates the base, sc_import fills it.
    const std::string tkscid = find_tool({"/usr/games/tkscid", "/usr/bin/tkscid"});
    const std::string sc_import = find_tool({"/usr/games/sc_import", "/usr/bin/sc_import"});
    if (!tkscid.empty() && !sc_import.empty()) {
        const fs::path script = folder / "create.tcl";
        std::ofstream(script) << "set b [sc_base create [lindex $argv 0]]\nsc_base close $b\nexit 0\n";
        const fs::path base = folder / "scid";
        std::error_code ignored;
        for (const char* extension : {".si4", ".sg4", ".sn4"}) fs::remove(base.string() + extension, ignored);
        const std::string path_env = "PATH=\"" + fs::path(tkscid).parent_path().string() + ":$PATH\" ";
        const auto start = Clock::now();
        const double cpu = cpu_seconds(RUSAGE_CHILDREN);
        int status = std::system(("'" + tkscid + "' '" + script.string() + "' '" + base.string() +
                                  "' >/dev/null 2>&1")
                                     .c_str());
        if (status == 0) {
            status = std::system((path_env + "'" + sc_import + "' '" + base.string() + "' '" +
                                  joined.string() + "' >/dev/null 2>&1")
                                     .c_str());
        }
        timings.push_back({"tkscid + sc_import", seconds_since(start), cpu_seconds(RUSAGE_CHILDREN) - cpu,
                           status == 0 ? "" : "failed"});
    } else {
        timings.push_back({"tkscid + sc_import", -1, -1, "not installed (apt-get install -y scid)"});
    }
    return timings;
}

// The medians of the rounds' timings, program by program.
std::vector<Timing> medians(const std::vector<std::vector<Timing>>& rounds) {
    std::vector<Timing> out = rounds.front();
    for (std::size_t k = 0; k < out.size(); ++k) {
        std::vector<double> seconds;
        std::vector<double> cpu;
        for (const std::vector<Timing>& round : rounds) {
            if (round[k].seconds < 0) continue;
            seconds.push_back(round[k].seconds);
            cpu.push_back(round[k].cpu);
        }
        out[k].seconds = median(seconds);
        out[k].cpu = median(cpu);
    }
    return out;
}

void print_table(const std::vector<Timing>& timings, std::int64_t games) {
    const double ours_import = timings[0].seconds;
    std::printf("%-20s %9s %9s %12s %16s  %s\n", "program", "seconds", "cpu s", "games/s",
                "ours import / it", "note");
    for (const Timing& t : timings) {
        if (t.seconds < 0) {
            std::printf("%-20s %9s %9s %12s %16s  %s\n", t.name.c_str(), "-", "-", "-", "-", t.note.c_str());
            continue;
        }
        std::printf("%-20s %9.2f %9.2f %12.0f %16.2f  %s\n", t.name.c_str(), t.seconds, t.cpu,
                    static_cast<double>(games) / t.seconds, ours_import / t.seconds, t.note.c_str());
    }
    if (timings[1].seconds > 0 && timings[2].seconds > 0) {
        std::printf("export / pgn-extract reading: %.2f\n", timings[1].seconds / timings[2].seconds);
    }
    if (timings[3].seconds > 0) {
        std::printf("sc_import / ours import: %.2f wall, %.2f processor time\n",
                    timings[3].seconds / timings[0].seconds, timings[3].cpu / timings[0].cpu);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    cpu_set_t all_cores;
    CPU_ZERO(&all_cores);
    if (::sched_getaffinity(0, sizeof all_cores, &all_cores) != 0) {
        std::perror("sched_getaffinity");
        return 1;
    }
    int first_core = 0;
    while (first_core < CPU_SETSIZE && !CPU_ISSET(first_core, &all_cores)) ++first_core;
    if (argc > 2) first_core = std::atoi(argv[2]);
    cpu_set_t one_core;
    CPU_ZERO(&one_core);
    CPU_SET(first_core, &one_core);

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(MASTERS_FOLDER)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string name = (fs::temp_directory_path() / "korvane-peer-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
        std::cerr << "cannot make a scratch folder\n";
        return 1;
    }
    const fs::path folder = name;
    const fs::path joined = folder / "masters.pgn";
    {
        std::ofstream out(joined, std::ios::binary);
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            out << in.rdbuf();
        }
    }

    std::int64_t games = 0;
    std::vector<std::vector<Timing>> on_one;
    std::vector<std::vector<Timing>> on_all;
    for (int round = 0; round < rounds; ++round) {
        if (::sched_setaffinity(0, sizeof one_core, &one_core) != 0) {
            std::perror("sched_setaffinity");
            return 1;
        }
        on_one.push_back(run_round(folder, joined, games));
        ::sched_setaffinity(0, sizeof all_cores, &all_cores);
        on_all.push_back(run_round(folder, joined, games));
    }

    std::printf("%lld games of %s in one file; medians of %d rounds\n", static_cast<long long>(games),
                MASTERS_FOLDER, rounds);
    std::printf("\none core (core %d, every program pinned to it):\n", first_core);
    print_table(medians(on_one), games);
    std::printf("\nall cores (%d cores this process may use):\n", CPU_COUNT(&all_cores));
    print_table(medians(on_all), games);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}

