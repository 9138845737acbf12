// What the PGN import stores, for comparing one build with another: every
// PGN file of the shared data (and the masters joined into one file) is
// imported with each comment code page, and a few single games are imported
// alone; each pair is exported back to PGN. For every run the tool writes
// the pair, the export and a report (the issues, the games written and the
// messages shown) into the output folder, so two builds can be compared
// with "md5sum OUT/*":
//   korvane_pgn_import_digest OUT
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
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

const char* kind_name(pgn::ImportIssue::Kind kind) {
    switch (kind) {
        case pgn::ImportIssue::Kind::skipped:
            return "skipped";
        case pgn::ImportIssue::Kind::cut:
            return "cut";
        case pgn::ImportIssue::Kind::variation_cut:
            return "variation_cut";
        case pgn::ImportIssue::Kind::note:
            return "note";
    }
    return "?";
}

// Imports file (all games, or game game_no) and exports the pair; writes
// NAME.cbf, NAME.cbi, NAME.pgn and NAME.report into out.
bool digest_run(const fs::path& file, std::int64_t game_no, bool alt_page, const fs::path& scratch,
                const fs::path& out, const std::string& name) {
    auto indexed = pgn::index_pgn_headers(file);
    if (!std::holds_alternative<pgn::PgnGameIndex>(indexed)) {
        std::cerr << file << ": " << std::get<std::string>(indexed) << "\n";
        return false;
    }
    const pgn::PgnGameIndex index = std::get<pgn::PgnGameIndex>(indexed);
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ImportRequest request;
    request.pgn_file = file;
    request.game_no = game_no;
    request.index = &index;
    request.private_folder = scratch;
    request.alt_codepage = alt_page;
    const pgn::ImportResult result = pgn::convert_pgn(request, window, progress);

    std::ofstream report(out / (name + ".report"), std::ios::binary);
    report << "games listed " << index.game_count() << "\nread " << result.games_read << "\nwritten "
           << result.games_written << "\nwanted " << result.wanted_written << " "
           << result.wanted_reason << "\nstopped " << result.stopped << "\nfailure "
           << result.failure.value_or("") << "\n";
    for (const std::int64_t n : result.written_games) report << "record of game " << n << "\n";
    for (const pgn::ImportIssue& issue : result.issues)
        report << "issue " << issue.game << " " << kind_name(issue.kind) << " " << issue.reason << "\n";
    for (const std::string& message : window.messages) report << "message " << message << "\n";
    report << "panel " << window.status_panel(pgn::game_number_panel) << " progress "
           << progress.progress_value << "/" << progress.progress_maximum << "\n";

    const fs::path base = pgn::import_scratch_path(scratch);
    std::error_code ignored;
    fs::copy_file(base.string() + ".cbf", out / (name + ".cbf"), ignored);
    fs::copy_file(base.string() + ".cbi", out / (name + ".cbi"), ignored);
    if (result.games_written > 0) {
        chess::HeadlessWindow export_window;
        pgn::HeadlessConversionServices export_progress;
        pgn::ExportRequest exported;
        exported.base = base;
        exported.output_file = out / (name + ".pgn");
        exported.alt_codepage = alt_page;
        const pgn::ExportResult written = pgn::export_pgn(exported, export_window, export_progress);
        report << "exported " << written.games_written << " " << written.failure.value_or("") << "\n";
        for (const pgn::ExportIssue& issue : written.issues)
            report << "export issue " << issue.row << " " << issue.reason << "\n";
        for (const std::string& message : export_window.messages)
            report << "export message " << message << "\n";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvane_pgn_import_digest OUTPUT_FOLDER\n";
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    std::string name = (fs::temp_directory_path() / "korvane-import-digest-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
        std::cerr << "cannot make a scratch folder\n";
        return 1;
    }
    const fs::path folder = name;
    const fs::path data = KORVANE_SHARED_DATA;

    std::vector<fs::path> files;
    for (const char* sub : {"masters", "samples"}) {
        for (const auto& entry : fs::directory_iterator(data / "pgn" / sub)) {
            if (entry.path().extension() == ".pgn") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    const fs::path joined = folder / "joined" / "masters.pgn";
    fs::create_directories(joined.parent_path());
    {
        std::ofstream all(joined, std::ios::binary);
        for (const fs::path& file : files) {
            if (file.parent_path().filename() != "masters") continue;
            std::ifstream in(file, std::ios::binary);
            all << in.rdbuf();
        }
    }
    files.push_back(joined);

    bool ok = true;
    for (const fs::path& file : files) {
        const std::string stem =
            file.parent_path().filename().string() + "-" + file.stem().string();
        for (const bool alt : {false, true}) {
            const std::string page = alt ? "-alt" : "-default";
            ok = digest_run(file, 0, alt, folder / "scratch", out, stem + page) && ok;
        }
        // Single games: the first, one in the middle, the last and one past the end.
        auto indexed = pgn::index_pgn_headers(file);
        if (!std::holds_alternative<pgn::PgnGameIndex>(indexed)) continue;
        const std::int64_t count = std::get<pgn::PgnGameIndex>(indexed).game_count();
        for (const std::int64_t n : {std::int64_t{1}, (count + 1) / 2, count, count + 1}) {
            if (n < 1) continue;
            ok = digest_run(file, n, true, folder / "scratch", out,
                            stem + "-game" + std::to_string(n)) &&
                 ok;
        }
        std::printf("%s\n", stem.c_str());
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return ok ? 0 : 1;
}
