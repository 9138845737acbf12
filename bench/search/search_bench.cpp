// Timed tool: the searches over the master games imported as one CBF base,
// beside pgn-extract selecting the same games from the same PGN, in one
// run. Prints games per second of each and the ratio. Each time is the
// median of several runs.
//
// Rows are added to `rows` below: a name, the search to time (it gets the
// session and the base path) and pgn-extract's arguments. The position
// search looks for the position after 16 plies of the first game of
// Aronian.pgn (the first file) in mode 4 (A00-E99), beside pgn-extract -Tf
// with that FEN, without and with --matchplylimit 19.
//
// Usage: korvane_search_bench [runs]
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "search/header_search.h"
#include "search/position_commands.h"

namespace {

namespace fs = std::filesystem;
using namespace korvane;

using bench::median_ms;
using bench::overwrite;
using bench::Session;

struct Row {
    std::string name;
    // Runs the search over base (path without extension) into target; returns the games found.
    std::function<std::int64_t(Session&, const fs::path& base, const fs::path& target)> search;
    std::string pgn_extract_arguments;  // before the input file
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();

    // The master games as one PGN file and as one CBF base.
    const auto [all_pgn, base, games] = bench::masters_base(MASTERS_FOLDER, folder);

    std::vector<Row> rows;
    rows.push_back({"header search, one player (Kasparov, either colour)",
                    [](Session& s, const fs::path& b, const fs::path& target) {
                        search::SearchCriteria c;
                        c.search_both_colours = true;
                        c.search_player1 = "Kasparov";
                        return search::run_header_search(s.db, s.dw, s.options, b.string() + ".cbf",
                                                         target.string(), overwrite, c, false)
                            .matches;
                    },
                    "-TpKasparov"});

    // The position search's board: the first game after 16 plies.
    constexpr int target_plies = 16;
    auto shown = std::make_shared<chess::GameState>();
    {
        gamefiles::CbfCodecState codec;
        auto index = gamefiles::read_cbi_index_file(codec, base);
        if (!std::holds_alternative<gamefiles::CbiIndex>(index)) return 1;
        gamefiles::CbfRecordReader reader;
        if (reader.open(codec, base)) return 1;
        auto first = reader.read(codec, 1);
        if (!std::holds_alternative<gamefiles::CbfRecord>(first)) return 1;
        const auto& bytes = std::get<gamefiles::CbfRecord>(first).move_bytes;
        chess::setup_start_position(*shown);
        for (int k = 0; k < target_plies && k < static_cast<int>(bytes.size()); ++k) {
            chess::Position& pos = shown->level();
            const int code = bytes[static_cast<std::size_t>(k)] & 127;
            (void)chess::generate_moves(*shown, code, pos.white_to_move);
            (void)chess::make_move(pos, shown->move_list[code]);
            pos.white_to_move = !pos.white_to_move;
            ++pos.level_ply;
        }
        chess::make_fen(*shown);
    }
    const std::string fen = shown->current_fen;
    std::printf("position search target: %s\n", fen.c_str());
    const auto position_search = [shown](Session& s, const fs::path& b, const fs::path& target) {
        return search::run_position_search(s.db, s.dw, s.options, *shown, search::PositionSearchKind::position, 4,
                                           b.string() + ".cbf", target.string(), overwrite)
            .matches;
    };
    rows.push_back({"position search, mode 4 (position after 16 plies of Aronian.pgn's first game)", position_search,
                    "'-Tf" + fen + "'"});
    rows.push_back({"position search, mode 4, against pgn-extract with --matchplylimit 19", position_search,
                    "'-Tf" + fen + "' --matchplylimit 19"});

    std::printf("%lld games, median of %d runs\n", static_cast<long long>(games), runs);
    for (const Row& row : rows) {
        std::int64_t found = 0;
        int target_number = 0;
        const double ours_ms = median_ms(runs, [&] {
            Session s(folder);
            found = row.search(s, base, folder / ("found" + std::to_string(++target_number)));
        });
        const std::string command = std::string(PGN_EXTRACT) + " -s " + row.pgn_extract_arguments + " -o '" +
                                    (folder / "extracted.pgn").string() + "' '" + all_pgn.string() + "' 2>/dev/null";
        const double theirs_ms = median_ms(runs, [&] {
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "pgn-extract failed\n");
        });
        const double ours_rate = static_cast<double>(games) / (ours_ms / 1000.0);
        const double theirs_rate = static_cast<double>(games) / (theirs_ms / 1000.0);
        std::printf("%s: %lld found\n  korvane     %9.1f ms  %10.0f games/s\n"
                    "  pgn-extract %9.1f ms  %10.0f games/s   (%s)\n  ratio (pgn-extract time / ours) %.2f\n",
                    row.name.c_str(), static_cast<long long>(found), ours_ms, ours_rate, theirs_ms, theirs_rate,
                    row.pgn_extract_arguments.c_str(), theirs_ms / ours_ms);
    }
    return 0;
}
