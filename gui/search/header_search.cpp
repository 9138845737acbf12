/*
 * Runs the header search over the chosen game files and writes the matching games to a target. PGN
 * files take their own path, run_pgn_search: the tag lines of each game become a TestedHeader, the
 * criteria test it, and matches go into a replacing target file. That file is committed only when
 * at least one game matched and no write or list check failed. Other files go to run_search with a
 * SearchCommand whose test decodes each stored CBF header into the same TestedHeader shape.
 */
#include "search/header_search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <variant>

#include "chess/text_utils.h"
#include "database/export_games.h"
#include "database/merge_databases.h"
#include "database/record_copy.h"
#include "database/record_scan.h"
#include "gamefiles/file_replacing.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_headers.h"
#include "search/number_text.h"

namespace korvane::search {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;
namespace db_ = korvane::database;

namespace {

// An empty line counts as blank, as does a line of only spaces and tabs.
bool is_blank_line(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// The search takes the open list's marks: "Only clipboard" or "Not clipboard".
bool takes_marks(const SearchCriteria& criteria) {
    return criteria.search_only_clipboard || criteria.search_no_clipboard;
}

// The PGN files of the chosen path, with the target's own file left out of "$".
SearchOutcome run_pgn_search(db_::GameDatabase& db, db_::DatabaseWindow& dw, const chess::GameOptions& options,
                             const std::string& chosen, const std::string& export_file,
                             const db_::TargetDialog& dialog, const SearchCriteria& criteria,
                             bool spelling_tolerant) {
    SearchOutcome outcome;
    const DatabaseLabelKeeper label(db.state, dw.window, outcome);
    const db_::TargetChoice choice = db_::choose_write_target(export_file, db_::type_pgn, db.state.database_name,
                                                              db.state.database_type, dialog);
    const auto& target = choice.target;
    // A missing target means the choice was cancelled; this is the only place here that sets
    // outcome.cancelled.
    if (!target) {
        outcome.cancelled = true;
        return outcome;
    }
    outcome.target_base = target->base;
    outcome.append = target->append;
    const std::vector<std::string> sources = search_sources(chosen, target->base);
    for (const std::string& source : sources) {
        std::error_code error;
        // Comparing through the file system also catches a target named by another spelling of its
        // path. The error_code overload does not throw, and a comparison that fails counts as
        // different.
        if (fs::equivalent(source, target->base + ".pgn", error) && !error) {
            dw.window.message_box(std::string(target_is_source_message) + "\r\n" + source);
            return outcome;
        }
    }
    if (sources.empty()) {
        dw.window.message_box(db_::no_matches_message);
        return outcome;
    }
    const auto is_open_database = [&db](const std::string& source) {
        // Drops the last four characters, the .pgn extension, and compares the rest with the open
        // database's name, but only when the open database is itself a PGN file.
        return db.state.database_type == db_::type_pgn &&
               db_::same_database_file(source.substr(0, source.size() - 4), db.state.database_name,
                                       db_::type_pgn);
    };
    // Marks name the open list's games by number: its list is checked
    // first, and again once its file has been read.
    std::optional<db_::CheckedList> list;
    // The list is checked only when marks are needed and one of the sources is the open database;
    // a failed check ends the run before any file is opened.
    if (takes_marks(criteria) && std::any_of(sources.begin(), sources.end(), is_open_database)) {
        list = db_::check_list(db, dw, options);
        if (!list) return outcome;
    }

    // Held in a unique_ptr so it can be ended before a reload or before the written database is
    // shown.
    auto running = std::make_unique<db_::LongOperation>(db);
    chess::BusyPointer busy(dw.window);
    // Clears an earlier stop request so it cannot end this run before its first file.
    dw.progress.clear_stop_request();
    gf::ReplacingFile out;
    if (auto failure = db_::begin_pgn_target(out, *target)) {
        out.abandon();
        dw.window.message_box(*failure);
        return outcome;
    }
    std::int64_t games_in_run = 0;
    for (const std::string& source : sources) {
        // A stop is seen between files.
        if (dw.progress.stop_requested()) {
            dw.progress.clear_stop_request();
            outcome.stopped = true;
            break;
        }
        dw.window.set_status_panel(db_::database_label_panel, source);
        dw.window.set_status_panel(db_::activity_panel, db_::searching_exporting_text);
        auto opened = pgn::PgnGameReader::open(source);
        if (auto* message = std::get_if<std::string>(&opened)) {
            dw.window.message_box(*message);
            break;  // the games found so far are kept
        }
        pgn::PgnGameReader& reader = std::get<pgn::PgnGameReader>(opened);
        // Marks apply only to the file that is the open database; games of other files count as
        // unmarked.
        const db_::CheckedList* marks = list && is_open_database(source) ? &*list : nullptr;
        pgn::PgnGame game;
        bool failed = false;
        while (reader.next_game(game)) {
            TestedHeader tested = pgn_tested_header(game);
            tested.marked = marks != nullptr && marks->marked(game.number);
            if (header_matches(criteria, tested, spelling_tolerant)) {
                // A failed write discards the whole target, not just this game, and reports zero
                // matches.
                if (auto failure = db_::write_pgn_game(out, game)) {
                    out.abandon();
                    dw.window.message_box(*failure);
                    dw.window.set_status_panel(db_::activity_panel, "");
                    outcome.matches = 0;
                    return outcome;
                }
                ++outcome.matches;
                dw.window.set_status_panel(pgn::game_number_panel, std::to_string(outcome.matches));
            }
            ++games_in_run;
            // games_in_run counts over all files, so the status panel shows a running total every
            // write_progress_step games.
            if (games_in_run % db_::write_progress_step == 0)
                dw.window.set_status_panel(db_::activity_panel, std::string(db_::searching_exporting_text) + " " +
                                                                    std::to_string(games_in_run));
            dw.window.process_events();
        }
        if (!reader.skipped_lines().empty())
            dw.window.message_box(pgn::skipped_lines_message(source, reader.skipped_lines()));
        if (!reader.error().empty()) {
            dw.window.message_box(reader.error());
            failed = true;
        }
        // The games read must be the listed ones for their marks to count.
        if (marks != nullptr && !marks->still_listed()) {
            out.abandon();
            dw.window.set_status_panel(db_::activity_panel, "");
            outcome.matches = 0;
            running.reset();
            db_::reload_changed_list(db, dw, options);
            return outcome;
        }
        if (failed) break;
    }
    dw.window.set_status_panel(db_::activity_panel, "");
    // A run with no match writes nothing, whether it ended normally, was stopped or broke off at a
    // file.
    if (outcome.matches < 1) {
        out.abandon();
        dw.window.message_box(db_::no_matches_message);
        return outcome;
    }
    if (auto failure = out.commit()) {
        dw.window.message_box(*failure);
        outcome.matches = 0;
        return outcome;
    }
    outcome.written = true;
    running.reset();
    dw.window.message_box(db_::games_written_message(outcome.matches, target->append, target->base));
    db_::show_written_database(db, dw, options, target->base, db_::type_pgn);
    return outcome;
}

}  // namespace

// codec and tested are shared pointers captured by value, so every copy of the test shares one
// decoding state and one header buffer, reused from game to game. criteria is copied into the
// lambda.
SearchCommand header_search_command(const SearchCriteria& criteria, bool spelling_tolerant) {
    SearchCommand command;
    auto codec = std::make_shared<gf::CbfCodecState>();
    auto tested = std::make_shared<TestedHeader>();
    command.takes_marks = takes_marks(criteria);
    command.test = [criteria, spelling_tolerant, codec, tested](SearchGame& game) {
        auto stored = game.records.stored(game.number);
        // A string from stored is an error text, so the game gives error rather than no_match; so
        // does a header that read_cbf_tested_header fails on.
        if (std::holds_alternative<std::string>(stored)) return GameVerdict::error;
        if (read_cbf_tested_header(*codec, std::get<std::span<const std::uint8_t>>(stored), *tested))
            return GameVerdict::error;
        // Set again for every game because tested is reused; a game is unmarked when no list is
        // given.
        tested->marked = game.list != nullptr && game.list->marked(game.number);
        return header_matches(criteria, *tested, spelling_tolerant) ? GameVerdict::match : GameVerdict::no_match;
    };
    return command;
}

TestedHeader pgn_tested_header(const pgn::PgnGame& game) {
    pgn::PgnTags tags;
    std::string ply_count;
    bool has_ply_count = false;
    // Only the tag section is scanned: blank lines are skipped, and the first other line not
    // starting with [ ends the scan. PlyCount is kept apart, and every other tag goes through
    // apply_tag_line.
    for (const std::string& line : game.lines) {
        if (is_blank_line(line)) continue;
        if (line.front() != '[') break;  // the move text begins
        if (pgn::pgn_tag_name(line) == "PlyCount") {
            std::string text = line;
            ply_count = chess::pgn_tag_value(text).value_or(std::string());
            has_ply_count = true;
        } else {
            pgn::apply_tag_line(line, tags);
        }
    }
    TestedHeader tested;
    chess::GameHeader& h = tested.header;
    h.hdr_white = pgn::record_player_name(tags.white);
    h.hdr_black = pgn::record_player_name(tags.black);
    h.hdr_source = tags.event;
    h.hdr_site = tags.site;
    h.hdr_date = tags.date;
    h.hdr_round = tags.round;
    h.hdr_annotator = tags.annotator;
    h.hdr_eco = tags.eco;
    h.hdr_eco_sub = tags.eco_sub;
    h.hdr_year = tags.date.starts_with("??") ? "?" : tags.date.substr(0, std::min<std::size_t>(4, tags.date.size()));
    // 1/2-1/2 becomes 1/2, the spelling used by the result list.
    h.hdr_result = tags.result == "1/2-1/2" ? "1/2" : tags.result;
    // Ratings of 1600 or less count as none.
    h.hdr_white_elo = leading_number(tags.white_elo) > 1600 ? tags.white_elo : std::string();
    h.hdr_black_elo = leading_number(tags.black_elo) > 1600 ? tags.black_elo : std::string();
    // Plies become full moves rounded up: 41 plies give 21 moves and 40 give 20. Without a
    // PlyCount tag, moves keeps its default.
    if (has_ply_count) tested.moves = static_cast<int>(std::floor((leading_number(ply_count) + 1) / 2));
    tested.eval = 0;
    tested.setup = tags.setup_flag;
    return tested;
}

SearchOutcome run_header_search(db_::GameDatabase& db, db_::DatabaseWindow& dw, const chess::GameOptions& options,
                                const std::string& chosen, const std::string& export_file,
                                const db_::TargetDialog& dialog, const SearchCriteria& criteria,
                                bool spelling_tolerant) {
    // A busy database gets an empty outcome, and nothing is done.
    if (db.busy) return {};
    // A path whose lower-cased extension is the PGN type takes the PGN path; every other path goes
    // to run_search with the CBF header test.
    if (chess::lower_extension(chosen) == db_::type_pgn)
        return run_pgn_search(db, dw, options, chosen, export_file, dialog, criteria, spelling_tolerant);
    return run_search(db, dw, options, chosen, export_file, dialog,
                      header_search_command(criteria, spelling_tolerant));
}

}  // namespace korvane::search
