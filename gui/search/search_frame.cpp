#include "search/search_frame.h"
#include "chess/text_utils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>
#include <variant>
#include <vector>

#include "database/export_games.h"
#include "database/merge_databases.h"
#include "database/open_database.h"
#include "database/record_copy.h"
#include "database/record_scan.h"
#include "gamefiles/cbf_files.h"
#include "pgn/conversion_services.h"
#include "pgn/zip_handle.h"

namespace korvane::search {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;
namespace db_ = korvane::database;

namespace {

const std::string crlf = "\r\n";

// The path less its extension.
std::string without_extension(const std::string& path) {
    const std::string extension = chess::lower_extension(path);
    return extension.empty() ? path : path.substr(0, path.size() - extension.size() - 1);
}

bool all_files_name(const std::string& chosen) {
    return fs::path(without_extension(chosen)).filename().string() == database::merge_all_name;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Folders unpacked for this run; removed when it ends.
struct UnpackedFolders {
    std::vector<fs::path> folders;
    ~UnpackedFolders() { clear(); }
    void clear() {
        std::error_code ignored;
        for (const fs::path& folder : folders) fs::remove_all(folder, ignored);
        folders.clear();
    }
};

// ProgressBar1 over one file's games, hidden again at its end.
class FileProgress {
  public:
    FileProgress(db_::DatabaseWindow& dw, std::int64_t games, const char* activity)
        : dw_(dw), scale_(games) {
        dw_.progress.set_progress_range(0, scale_.maximum);
        dw_.progress.set_progress_visible(true);
        dw_.window.set_status_panel(db_::activity_panel, activity);
    }
    ~FileProgress() { dw_.progress.set_progress_visible(false); }
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;
    void step(std::int64_t game) {
        if (game % db_::write_progress_step == 0) dw_.progress.set_progress_value(scale_.value(game));
    }

  private:
    db_::DatabaseWindow& dw_;
    db_::ProgressScale scale_;
};

// How the walk through a file ended (list_changed: the open database's
// pair is not the one its list was loaded from).
enum class FileEnd { done, stopped, cancelled, failed, list_changed };

}  // namespace

std::vector<std::string> search_sources(const std::string& chosen, const std::string& target_base) {
    if (all_files_name(chosen)) return db_::merge_sources(chosen, target_base);
    return {chosen};
}

DatabaseLabelKeeper::~DatabaseLabelKeeper() {
    if (!outcome_.written) db_::show_database_label(state_, window_);
}

SearchOutcome run_search(db_::GameDatabase& db, db_::DatabaseWindow& dw, const chess::GameOptions& options,
                         const std::string& chosen, const std::string& export_file,
                         const db_::TargetDialog& dialog, const SearchCommand& command) {
    SearchOutcome outcome;
    if (db.busy || !command.test) return outcome;
    // The check of the target, the sources and the target's lock wait for
    // writers at work one writer wait in all.
    gf::CommandWriterWait writer_wait;
    const DatabaseLabelKeeper label(db.state, dw.window, outcome);
    const db_::TargetChoice choice = db_::choose_write_target(export_file, db_::type_cbf, db.state.database_name,
                                                              db.state.database_type, dialog);
    // A target that another program is changing ends the run with that
    // message alone; a question not answered cancels it.
    if (choice.refusal) {
        dw.window.message_box(*choice.refusal);
        return outcome;
    }
    auto target = choice.target;
    if (!target) {
        outcome.cancelled = true;
        return outcome;
    }
    outcome.target_base = target->base;
    outcome.append = target->append;
    const bool all_files = all_files_name(chosen);
    const bool chosen_zip = chess::lower_extension(chosen) == db_::type_zip;
    // The target is never searched: a chosen target is refused, "$" skips it.
    if (!all_files && !chosen_zip && db_::same_database_file(without_extension(chosen), target->base, db_::type_cbf)) {
        dw.window.message_box(std::string(target_is_source_message) + crlf + chosen);
        return outcome;
    }
    const std::string no_matches =
        command.no_matches_text.empty() ? std::string(db_::no_matches_message) : command.no_matches_text;
    const std::vector<std::string> sources = search_sources(chosen, target->base);
    if (sources.empty()) {
        dw.window.message_box(no_matches);
        return outcome;
    }
    // Marks name the open database's games by number: its list is checked
    // first, and the walk confirms it against the pair it opens.
    std::optional<db_::CheckedList> list;
    const auto is_open_database = [&db](const std::string& base) {
        return db.state.database_type == db_::type_cbf &&
               db_::same_database_file(base, db.state.database_name, db_::type_cbf);
    };
    if (command.takes_marks &&
        std::any_of(sources.begin(), sources.end(), [&](const std::string& source) {
            return chess::lower_extension(source) != db_::type_zip &&
                   is_open_database(without_extension(source));
        })) {
        list = db_::check_list(db, dw, options);
        if (!list) return outcome;
    }

    // The walk and the target's completion run as one long operation; the
    // target is opened after it.
    auto running = std::make_unique<db_::LongOperation>(db);
    chess::BusyPointer busy(dw.window);
    dw.progress.clear_stop_request();
    gf::CbfCodecState codec;
    gf::CbfPairWriter writer;
    // The number of matches is not known before the walk: the index limit is checked as they come.
    if (!db_::begin_target(dw, codec, *target, 0, 0, writer)) return outcome;
    outcome.append = target->append;
    db_::BadRecords bad;
    UnpackedFolders unpacked;
    bool failed = false;
    // The match count is this run's: a count left by the run before goes,
    // and the run ends with its final number, which the running count
    // (shown every match_count_step matches) may not have reached.
    if (command.match_count_panel != 0) dw.window.set_status_panel(command.match_count_panel, "");
    const auto show_final_count = [&] {
        if (command.match_count_panel != 0 && outcome.matches > 0)
            dw.window.set_status_panel(command.match_count_panel, std::to_string(outcome.matches));
    };

    // A base caught in a change (a writer at work on it, or a killed
    // writer's change that this user cannot complete) was not searched: its
    // message is the run's last word, without "no matches found".
    bool caught_in_change = false;

    // One file: its games tested in turn, the matches written. report_file
    // names it in the report of bad games.
    const auto search_file = [&](const std::string& base, const std::string& report_file) -> FileEnd {
        gf::CbfCodecState index_codec;
        gf::CbfRecordReader reader;
        if (auto message = reader.open(index_codec, base)) {
            dw.window.message_box(*message);
            caught_in_change = *message == gf::pair_pending_failure(base, gf::PendingReplacement::unfinished) ||
                               *message == gf::pair_pending_failure(base, gf::PendingReplacement::writer_busy);
            // A damaged index is that file's failure; one that cannot be opened ends the run.
            return starts_with(*message, "Damaged index:") ? FileEnd::done : FileEnd::failed;
        }
        const gf::CbiIndex& checked = reader.index();
        if (checked.game_count == 0) return FileEnd::done;  // nothing to search: the next file follows
        if (command.show_game_count)
            dw.window.set_status_panel(db_::game_count_panel, std::to_string(checked.game_count) + " games");
        const bool open_database = is_open_database(base);
        const db_::CheckedList* marks = open_database && list ? &*list : nullptr;
        if (marks != nullptr && !marks->still_listed(checked)) return FileEnd::list_changed;
        FileProgress progress(dw, checked.game_count, command.activity);
        std::int64_t in_hand = 0;
        const CheckedAdd add = [&](std::span<const std::uint8_t> made) {
            return db_::add_checked_record(reader, in_hand, writer, made);
        };
        for (std::int64_t n = 1; n <= checked.game_count; ++n) {
            dw.window.process_events();
            if (dw.progress.stop_requested()) {
                dw.progress.clear_stop_request();
                return FileEnd::stopped;
            }
            progress.step(n);
            SearchGame game{n, reader, base, report_file, open_database, marks};
            const GameVerdict verdict = command.test(game);
            if (verdict == GameVerdict::cancel) return FileEnd::cancelled;
            if (verdict == GameVerdict::error) bad.add(n, report_file);
            if (verdict != GameVerdict::match) continue;
            // A match whose record does not decode is that game's error.
            in_hand = n;
            const std::int64_t before = writer.game_count();
            const auto refused = command.write ? command.write(game, add) : add({});
            outcome.matches += writer.game_count() - before;
            if (refused && refused->cause == db_::RecordRefusal::damaged) {
                bad.add(n, report_file);
                continue;
            }
            if (refused) {
                dw.window.message_box(refused->message);
                // A full index keeps the games written so far.
                if (refused->cause == db_::RecordRefusal::target_full) return FileEnd::stopped;
                failed = true;
                return FileEnd::failed;
            }
            if (command.match_count_panel != 0 && outcome.matches % command.match_count_step == 0)
                dw.window.set_status_panel(command.match_count_panel, std::to_string(outcome.matches));
        }
        return FileEnd::done;
    };

    for (const std::string& source : sources) {
        if (dw.progress.stop_requested()) {
            dw.progress.clear_stop_request();
            outcome.stopped = true;
            break;
        }
        std::string base = without_extension(source);
        std::string report_file = all_files ? source : std::string();
        if (chess::lower_extension(source) == db_::type_zip) {
            pgn::ZipExtractUi ui;
            ui.let_events_run = [&dw] { dw.window.process_events(); };
            ui.show_message = [&dw](const std::string& text, const std::string&) { dw.window.message_box(text); };
            const fs::path folder = db_::fresh_unpack_folder(db.private_folder);
            unpacked.folders.push_back(folder);
            const auto found = db_::unpack_database_archive(source, folder, ui);
            if (!found || chess::lower_extension(*found) != db_::type_cbf) {
                dw.window.message_box(std::string(db_::archive_without_database_message) + crlf + source);
                break;
            }
            base = without_extension(found->string());
            if (all_files) report_file = db_::archive_member_name(source, *found);
        }
        dw.window.set_status_panel(db_::database_label_panel, gf::cbf_path(base).string());
        const FileEnd end = search_file(base, report_file);
        unpacked.clear();
        if (end == FileEnd::cancelled) {
            writer.abandon();
            outcome.cancelled = true;
            dw.window.set_status_panel(db_::activity_panel, "");
            show_final_count();
            return outcome;
        }
        if (failed || end == FileEnd::list_changed) {
            writer.abandon();
            outcome.matches = 0;
            dw.window.set_status_panel(db_::activity_panel, "");
            if (end == FileEnd::list_changed) {
                running.reset();
                db_::reload_changed_list(db, dw, options);
            }
            return outcome;
        }
        if (end == FileEnd::stopped) {
            outcome.stopped = true;
            break;
        }
        if (end == FileEnd::failed) break;
    }
    dw.window.set_status_panel(db_::activity_panel, "");
    show_final_count();

    // Final stage: the target is completed only when games were written.
    bad.report(dw.window);
    if (outcome.matches < 1) {
        writer.abandon();
        if (!caught_in_change) dw.window.message_box(no_matches);
        return outcome;
    }
    if (auto failure = writer.finish(codec)) {
        dw.window.message_box(*failure);
        return outcome;
    }
    outcome.written = true;
    running.reset();
    db_::show_written_database(db, dw, options, target->base, db_::type_cbf);
    dw.window.message_box(db_::games_written_message(outcome.matches, target->append, target->base));
    return outcome;
}

}  // namespace korvane::search
