// Import and export of the whole masters collection beside the open-source
// peers, on the same file in the same run: the collection is joined into one
// PGN file, then timed (wall clock, one run each):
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
// The Scid tools come from Debian's "scid" package, which no test needs:
// install it by hand with "apt-get install -y scid" (they land in
// /usr/games). A missing peer is reported and left out.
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

}  // namespace

int main() {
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

    std::vector<Timing> timings;
    std::int64_t games = 0;

    // Ours: listing and conversion, then the export of the pair.
    {
        const auto start = Clock::now();
        const double cpu = cpu_seconds(RUSAGE_SELF);
        auto indexed = pgn::index_pgn_headers(joined);
        if (!std::holds_alternative<pgn::PgnGameIndex>(indexed)) {
            std::cerr << std::get<std::string>(indexed) << "\n";
            return 1;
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
        timings.push_back({"ours import", seconds_since(start), cpu_seconds(RUSAGE_SELF) - cpu,
                           "listing " + std::to_string(listed).substr(0, 5) + " s"});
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

    const double ours_import = timings[0].seconds;
    std::printf("%lld games of %s in one file\n\n", static_cast<long long>(games), MASTERS_FOLDER);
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
        std::printf("\nexport / pgn-extract reading: %.2f\n", timings[1].seconds / timings[2].seconds);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
