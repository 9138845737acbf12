// What the timed tools over the master games share: timing, a scratch
// folder, the collection as one PGN file and as a CBF base, and a database
// subsystem without a window.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "chess/window_services.h"
#include "database/game_database.h"
#include "database/write_targets.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_import.h"

namespace korvane::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Wall time in milliseconds of one call of work.
inline double time_ms(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median wall time in milliseconds of runs calls of work.
inline double median_ms(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) times.push_back(time_ms(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the run.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string name = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = name;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

// The PGN files of the master games, in name order.
inline std::vector<fs::path> masters_pgn_files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Writes the files one after another into target.
inline void concatenate(const std::vector<fs::path>& files, const fs::path& target) {
    std::ofstream out(target, std::ios::binary);
    for (const auto& file : files) out << std::ifstream(file, std::ios::binary).rdbuf();
}

// A database subsystem without a window.
struct Session {
    explicit Session(const fs::path& private_folder) { db.private_folder = private_folder; }
    database::GameDatabase db;
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    database::DatabaseWindow dw{window, progress};
    chess::GameOptions options;
};

// The target question answered "Overwrite".
inline database::TargetReply overwrite(const database::TargetQuestion&) {
    return {database::TargetAnswer::overwrite, {}};
}

// Converts pgn_file into the CBF base `base` (path without extension); ends
// the program when the conversion fails.
inline pgn::ImportResult import_pgn(const fs::path& pgn_file, const fs::path& base, const fs::path& private_folder) {
    Session s(private_folder);
    pgn::ImportRequest request;
    request.pgn_file = pgn_file;
    request.private_folder = private_folder;
    request.output_base = base;
    pgn::ImportResult imported = pgn::convert_pgn(request, s.window, s.progress);
    if (imported.failure) {
        std::fprintf(stderr, "import of %s failed: %s\n", pgn_file.c_str(), imported.failure->c_str());
        std::exit(1);
    }
    return imported;
}

// The master games in `folder` as one PGN file (all.pgn) and as one CBF
// base converted from it (masters), with the number of games written.
struct MastersBase {
    fs::path pgn;
    fs::path base;
    std::int64_t games = 0;
};

inline MastersBase masters_base(const fs::path& masters_folder, const fs::path& folder) {
    MastersBase m{folder / "all.pgn", folder / "masters"};
    concatenate(masters_pgn_files(masters_folder), m.pgn);
    m.games = import_pgn(m.pgn, m.base, folder).games_written;
    return m;
}

}  // namespace korvane::bench
