// Runs the PGN import and export and the ZIP reader without a window:
//   korvane_pgn_driver import <file.pgn> <folder> [game]   -> <folder>/temp.cbf, temp.cbi
//   korvane_pgn_driver export <base> <file.pgn>            base: database path without extension
//   korvane_pgn_driver zip-list <archive>
//   korvane_pgn_driver zip-extract <archive> <folder> <pattern>...
//   korvane_pgn_driver eco-base <base> <move>...          the ECO base's openings of the position
//                                                         after the coordinate moves (classify_game1)
//   korvane_pgn_driver db-... (the database commands that write, database_commands.cpp)
// Prints what the run reports; the exit code is 0 when the run did its work
// (an export, when it wrote every game it was asked for).
#include <cctype>
#include <cstdlib>
#include <memory>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "chess/board.h"
#include "chess/enter_move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/window_services.h"
#include "openings/eco_base.h"
#include "database_commands.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_export.h"
#include "pgn/pgn_games.h"
#include "pgn/pgn_import.h"
#include "pgn/zip_handle.h"

namespace {

using namespace korvane;

// Prints the synopsis to stderr and returns 2, which main also returns for an unknown command or a
// wrong argument count; the db- commands are not listed here.
int usage() {
    std::cerr << "usage: korvane_pgn_driver import <file.pgn> <folder> [game]\n"
                 "       korvane_pgn_driver export <base> <file.pgn>\n"
                 "       korvane_pgn_driver zip-list <archive>\n"
                 "       korvane_pgn_driver zip-extract <archive> <folder> <pattern>...\n"
                 "       korvane_pgn_driver eco-base <base> <move>...\n";
    return 2;
}

// Gives the word printed after the game number in an issue line; the empty string is reached only
// for a value outside the four enumerators.
const char* kind_text(pgn::ImportIssue::Kind kind) {
    switch (kind) {
        case pgn::ImportIssue::Kind::skipped:
            return "skipped";
        case pgn::ImportIssue::Kind::cut:
            return "cut";
        case pgn::ImportIssue::Kind::variation_cut:
            return "variation cut";
        case pgn::ImportIssue::Kind::note:
            return "note";
    }
    return "";
}

// The headers are indexed before anything converts, and an index error exits with 1. The index is
// passed by pointer in the request, so this local must stay alive through convert_pgn. A game of
// 0, which main passes when none is given, skips the wanted-game report at the end.
int run_import(const std::string& file, const std::string& folder, std::int64_t game) {
    auto indexed = pgn::index_pgn_headers(file);
    if (auto* error = std::get_if<std::string>(&indexed)) {
        std::cerr << *error << "\n";
        return 1;
    }
    const pgn::PgnGameIndex& index = std::get<pgn::PgnGameIndex>(indexed);
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ImportRequest request;
    request.pgn_file = file;
    request.game_no = game;
    request.index = &index;
    request.private_folder = folder;
    const pgn::ImportResult result = pgn::convert_pgn(request, window, progress);
    std::cout << "games listed " << index.game_count() << "\n";
    std::cout << "games read " << result.games_read << "\n";
    std::cout << "games written " << result.games_written << "\n";
    // Record numbers are printed from 1, so written_games[0] appears as "record 1" with the number
    // of the game it holds.
    for (std::size_t k = 0; k < result.written_games.size(); ++k) {
        std::cout << "record " << k + 1 << " game " << result.written_games[k] << "\n";
    }
    for (const pgn::ImportIssue& issue : result.issues) {
        std::cout << "game " << issue.game << " " << kind_text(issue.kind) << ": " << issue.reason
                  << "\n";
    }
    if (game > 0 && !result.wanted_written)
        std::cout << "wanted game not written: " << result.wanted_reason << "\n";
    // Window messages go to stderr, so stdout carries only the counts and issue lines that a test
    // compares.
    for (const std::string& message : window.messages) std::cerr << "message: " << message << "\n";
    // Issues and a missing wanted game do not change the exit code; only result.failure does.
    return result.failure ? 1 : 0;
}

int run_export(const std::string& base, const std::string& file) {
    // The hooks are armed before the export starts, so any hook the environment asks for is active
    // during export_pgn.
    korvane::driver::arm_step_hooks();
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ExportRequest request;
    request.base = base;
    request.output_file = file;
    const pgn::ExportResult result = pgn::export_pgn(request, window, progress);
    std::cout << "games written " << result.games_written << "\n";
    for (const pgn::ExportIssue& issue : result.issues) {
        std::cout << "row " << issue.row << ": " << issue.reason << "\n";
    }
    for (const std::string& message : window.messages) std::cerr << "message: " << message << "\n";
    // A game that could not be read is not exported: the run did not do its work.
    return result.failure || result.games_unread > 0 ? 1 : 0;
}

int run_zip_list(const std::string& archive) {
    pgn::ZipHandle zip;
    // zip_readdir returns an error only when it failed; on success each entry name is printed in
    // directory order.
    if (auto error = zip.zip_readdir(archive)) {
        std::cerr << *error << "\n";
        return 1;
    }
    for (const pgn::mcls_ZipEntry& entry : zip.zip_entries) std::cout << entry.Filename << "\n";
    return 0;
}

int run_zip_extract(const std::string& archive, const std::string& folder,
                    const std::vector<std::string>& patterns) {
    pgn::ZipHandle zip;
    if (auto error = zip.zip_readdir(archive)) {
        std::cerr << *error << "\n";
        return 1;
    }
    // There is no event loop, so let_events_run does nothing, and messages that would be shown in
    // a box go to stderr as "title: text".
    pgn::ZipExtractUi ui;
    ui.let_events_run = [] {};
    ui.show_message = [](const std::string& text, const std::string& title) {
        std::cerr << title << ": " << text << "\n";
    };
    const std::vector<std::string> failed = zip.zip_extractfiles(patterns, 0, 0, 0, folder, ui);
    // Prints every name that matches the patterns, even when some extractions failed; the exit
    // code is 1 as soon as the failed list has any name.
    for (const std::string& name : zip.zip_findfiles(patterns)) std::cout << name << "\n";
    return failed.empty() ? 0 : 1;
}

// Enters the coordinate moves from the initial position, then runs the
// classification against the ECO base and prints its messages.
int run_eco_base(const std::string& base, const std::vector<std::string>& moves) {
    auto g = std::make_unique<chess::GameState>();
    chess::HeadlessWindow window;
    g->window = &window;
    chess::setup_start_position(*g);
    (void)chess::save_position(*g, -1);
    g->current_ply = -1;
    for (const std::string& uci : moves) {
        const auto c = chess::parse_coord_move(uci);
        if (!c) {
            std::cerr << "not a move: " << uci << "\n";
            return 2;
        }
        // The fifth character is the promotion piece, upper-cased: "e7e8q" gives "Q", and a
        // four-character move gives an empty string.
        const std::string promo = uci.size() > 4 ? std::string(1, static_cast<char>(std::toupper(uci[4]))) : "";
        std::string move = chess::coordinate_move_to_san(*g, c->from_rank, c->from_file, c->to_rank, c->to_file, promo);
        (void)chess::generate_moves(*g, 300, g->level().white_to_move);
        const int index = g->move_list.find(move);
        if (index == 0 || chess::enter_move(*g, move, index)) {
            std::cerr << "not a legal move: " << uci << "\n";
            return 2;
        }
    }
    // Clears the messages raised while the moves were entered, so that only the classification's
    // messages are printed.
    window.messages.clear();
    pgn::HeadlessConversionServices progress;
    const openings::EcoBaseResult result = openings::classify_against_eco_base(*g, base, progress);
    for (const std::string& message : window.messages) std::cout << message << "\n";
    return result.matches > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name, so args[0] is the command.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    // The database commands are tried first; they return -1 for anything that is not theirs, and
    // only then are the commands below checked.
    if (const int code = korvane::driver::run_database_command(args); code >= 0) return code;
    const std::string& command = args[0];
    // atoll yields 0 for a game argument that is not a number, which is then handled like no game
    // at all.
    if (command == "import" && (args.size() == 3 || args.size() == 4)) {
        return run_import(args[1], args[2], args.size() == 4 ? std::atoll(args[3].c_str()) : 0);
    }
    if (command == "export" && args.size() == 3) return run_export(args[1], args[2]);
    if (command == "zip-list" && args.size() == 2) return run_zip_list(args[1]);
    if (command == "zip-extract" && args.size() >= 4) {
        return run_zip_extract(args[1], args[2],
                               std::vector<std::string>(args.begin() + 3, args.end()));
    }
    // With no moves the start position itself is classified.
    if (command == "eco-base" && args.size() >= 2) {
        return run_eco_base(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    return usage();
}
