// Helpers of the PGN import and export tests: running a conversion in a
// scratch folder, reading the scratch pair back, and reading PGN text the
// way the round-trip checks compare it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "chess/window_services.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_export.h"
#include "pgn/pgn_games.h"
#include "pgn/pgn_import.h"
#include "scratch_dir.h"

namespace korvane::pgn::testing {

// The result of one import with what the window showed.
struct ImportRun {
    ImportResult result;
    chess::HeadlessWindow window;
    HeadlessConversionServices progress;
};

// Lists and imports a PGN file into folder/temp.cbf, temp.cbi.
inline void run_import(ImportRun& run, const std::filesystem::path& pgn,
                       const std::filesystem::path& folder, std::int64_t game_no = 0,
                       bool alt_page = false) {
    auto indexed = index_pgn_headers(pgn);
    ASSERT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
    const PgnGameIndex index = std::get<PgnGameIndex>(indexed);
    ImportRequest request;
    request.pgn_file = pgn;
    request.game_no = game_no;
    request.index = &index;
    request.private_folder = folder;
    request.alt_codepage = alt_page;
    run.result = convert_pgn(request, run.window, run.progress);
}

// Every record of a pair, in index order.
inline std::vector<gamefiles::CbfRecord> read_pair(const std::filesystem::path& base) {
    std::vector<gamefiles::CbfRecord> records;
    gamefiles::CbfCodecState codec;
    auto indexed = gamefiles::read_cbi_index_file(codec, base);
    if (auto* message = std::get_if<std::string>(&indexed)) {
        ADD_FAILURE() << *message;
        return records;
    }
    const auto& index = std::get<gamefiles::CbiIndex>(indexed);
    gamefiles::CbfRecordReader reader;
    if (auto failure = reader.open(codec, base)) {
        ADD_FAILURE() << *failure;
        return records;
    }
    for (std::int64_t k = 1; k <= index.game_count; ++k) {
        auto read = reader.read(codec, k);
        if (auto* message = std::get_if<std::string>(&read)) {
            ADD_FAILURE() << *message;
            continue;
        }
        records.push_back(std::get<gamefiles::CbfRecord>(read));
    }
    return records;
}

// Exports a pair to a PGN file; returns the result.
inline ExportResult run_export(const std::filesystem::path& base, const std::filesystem::path& out,
                               chess::HeadlessWindow& window, std::vector<std::int64_t> order = {},
                               bool alt_page = false) {
    HeadlessConversionServices progress;
    ExportRequest request;
    request.base = base;
    request.output_file = out;
    request.list_order = std::move(order);
    request.alt_codepage = alt_page;
    return export_pgn(request, window, progress);
}

// The tag values of each game of a PGN text, in order (a game starts at "[Event ").
inline std::vector<std::map<std::string, std::string>> read_tag_sections(const std::string& text) {
    std::vector<std::map<std::string, std::string>> games;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("[Event ", 0) == 0) games.emplace_back();
        if (games.empty() || line.size() < 4 || line.front() != '[' || line.back() != ']') continue;
        const std::size_t blank = line.find(' ');
        const std::size_t quote = line.find('"');
        if (blank == std::string::npos || quote == std::string::npos || quote < blank) continue;
        std::string value;
        for (std::size_t i = quote + 1; i + 2 < line.size(); ++i) {
            if (line[i] == '\\' && i + 3 < line.size()) ++i;
            value += line[i];
        }
        games.back()[line.substr(1, blank - 1)] = value;
    }
    return games;
}

// The main lines pgn-extract reads from a PGN file, one line of coordinate
// moves (and the result) per game.
inline std::vector<std::string> pgn_extract_main_lines(const std::filesystem::path& folder,
                                                       const std::filesystem::path& pgn) {
    const std::string output = korvane::testing::run_in(
        folder, std::string("'") + PGN_EXTRACT_EXECUTABLE + "' -s -Wuci --notags '" + pgn.string() +
                    "' 2>/dev/null");
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \r") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

inline bool have_pgn_extract() {
    const std::string path = PGN_EXTRACT_EXECUTABLE;
    return !path.empty() && path.find("NOTFOUND") == std::string::npos;
}

}  // namespace korvane::pgn::testing
