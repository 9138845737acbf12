/*
 * Merges several game files into one target. merge_databases chooses the target and gathers the
 * sources: either the chosen file alone, or every file of its extension in its folder when the
 * chosen name is merge_all_name. It then hands them to merge_cbf or merge_pgn. merge_cbf unpacks
 * archives into fresh private folders, checks every source index and copies the records into a
 * CbfPairWriter. merge_pgn counts each PGN file's games and copies the file byte for byte into a
 * ReplacingFile. Each writer is finished only when games were added and is otherwise abandoned;
 * after a write, the target is shown and the count reported.
 */
#include "database/merge_databases.h"
#include "chess/text_utils.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <variant>

#include "database/export_games.h"
#include "database/open_database.h"
#include "database/record_copy.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_pair_writer.h"
#include "gamefiles/file_replacing.h"
#include "pgn/pgn_games.h"
#include "pgn/zip_handle.h"

namespace korvane::database {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;

namespace {

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // An error, such as a file that does not exist, counts as not the same file.
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

// A CBF base to copy from, and the name its messages give its data file
// (empty: the data file's own).
struct CbfBase {
    std::string base;
    std::string shown_name;
};

// The CBF bases to copy from: archives are unpacked first. An archive
// without a base gives its message and ends the list.
std::vector<CbfBase> cbf_bases(GameDatabase& db, DatabaseWindow& dw, const std::vector<std::string>& sources,
                               std::vector<fs::path>& unpacked) {
    std::vector<CbfBase> bases;
    for (const std::string& source : sources) {
        if (chess::lower_extension(source) != type_zip) {
            // A plain source loses its last four characters, the dot and the extension, to give
            // its base path.
            bases.push_back({source.substr(0, source.size() - 4), {}});
            continue;
        }
        pgn::ZipExtractUi ui;
        ui.let_events_run = [&dw] { dw.window.process_events(); };
        ui.show_message = [&dw](const std::string& text, const std::string&) { dw.window.message_box(text); };
        // Each archive gets its own folder. The folder is recorded in unpacked before unpacking,
        // so merge_cbf removes it even when unpacking finds no base.
        const fs::path folder = fresh_unpack_folder(db.private_folder);
        unpacked.push_back(folder);
        const auto found = unpack_database_archive(source, folder, ui);
        if (!found || chess::lower_extension(*found) != type_cbf) {
            dw.window.message_box(std::string(archive_without_database_message) + "\r\n" + source);
            // The emptied list makes merge_cbf find no games, so it shows its no-matches message
            // after this one and writes nothing.
            bases.clear();
            return bases;
        }
        const std::string path = found->string();
        // Messages about the member's records name both the archive and the member, for example
        // "games.zip (base.cbf)".
        bases.push_back({path.substr(0, path.size() - 4), archive_member_name(source, *found)});
    }
    return bases;
}

MergeOutcome merge_cbf(GameDatabase& db, DatabaseWindow& dw, const std::vector<std::string>& sources,
                       WriteTarget& target) {
    MergeOutcome outcome;
    // The long-operation mark lasts for the whole merge, across both passes over the sources.
    LongOperation running(db);
    std::vector<fs::path> unpacked;
    const std::vector<CbfBase> bases = cbf_bases(db, dw, sources, unpacked);
    const auto remove_unpacked = [&unpacked] {
        std::error_code ignored;
        for (const fs::path& folder : unpacked) fs::remove_all(folder, ignored);
    };
    // Every source index is checked before anything is written. The copy
    // then opens each source again, one at a time (a folder may hold more
    // bases than a program may keep open), and reads its games through the
    // pair it opened: should another program have rewritten a source
    // meanwhile, its new games are copied, whole.
    std::int64_t games = 0;
    std::int64_t bytes = 0;
    std::vector<std::int64_t> counts;
    for (const CbfBase& base : bases) {
        gf::CbfRecordReader pair;
        if (!open_source(dw, base.base, pair)) {
            remove_unpacked();
            return outcome;
        }
        const gf::CbiIndex& checked = pair.index();
        counts.push_back(checked.game_count);
        games += checked.game_count;
        // The bytes of game data run from the first game's offset to the last offset. With
        // offsets[1] = 100 and a last offset of 5100, that is 5000 bytes. The total goes to
        // begin_target together with the game count.
        if (checked.game_count > 0) bytes += checked.offsets.back() - checked.offsets[1];
    }
    if (games == 0) {
        remove_unpacked();
        dw.window.message_box(no_matches_message);
        return outcome;
    }
    gf::CbfCodecState codec;
    gf::CbfPairWriter writer;
    if (!begin_target(dw, codec, target, games, bytes, writer)) {
        remove_unpacked();
        return outcome;
    }
    {
        WriteProgress progress(dw, games, searching_exporting_text);
        std::int64_t done = 0;
        for (std::size_t k = 0; k < bases.size() && !outcome.stopped; ++k) {
            gf::CbfRecordReader pair;
            pair.set_shown_name(bases[k].shown_name);
            const bool opened = open_source(dw, bases[k].base, pair);
            const std::int64_t count = opened ? pair.game_count() : 0;
            dw.window.set_status_panel(database_label_panel, gf::cbf_path(bases[k].base).string());
            dw.window.set_status_panel(game_count_panel, std::to_string(count) + " games");
            // These are the numbers 1..count of the source as it was opened again, and that count
            // may differ from the checked counts[k].
            std::vector<std::int64_t> all(static_cast<std::size_t>(count));
            for (std::int64_t g = 1; g <= count; ++g) all[static_cast<std::size_t>(g - 1)] = g;
            const CopyRun run = opened ? copy_stored_records(dw, pair, all, writer, progress, done)
                                       : CopyRun{0, false, true};
            if (run.failed) {
                // A failed copy abandons the whole target, so none of the games copied from
                // earlier sources are written.
                writer.abandon();
                remove_unpacked();
                outcome.added = 0;
                return outcome;
            }
            // The progress base advances by the checked count, so the next source starts from the
            // sum of the checked counts, whatever this source actually copied.
            done += counts[k];
            outcome.added += run.added;
            // A stop ends the loop after this source. The games copied so far are still finished
            // and written below.
            outcome.stopped = run.stopped;
        }
    }
    // The unpacked folders are removed here because every read from them is done.
    remove_unpacked();
    if (outcome.added == 0) {
        writer.abandon();
        dw.window.message_box(no_matches_message);
        return outcome;
    }
    // finish returns a message when it fails. outcome.written then stays false, so nothing is
    // shown.
    if (auto message = writer.finish(codec)) {
        dw.window.message_box(*message);
        return outcome;
    }
    outcome.written = true;
    return outcome;
}

MergeOutcome merge_pgn(GameDatabase& db, DatabaseWindow& dw, const std::vector<std::string>& sources,
                       const WriteTarget& target) {
    MergeOutcome outcome;
    LongOperation running(db);
    gf::ReplacingFile out;
    // A failure to begin is shown by the end step below; no game is read.
    std::optional<std::string> failure = begin_pgn_target(out, target);
    {
        // The progress here counts source files, not games.
        WriteProgress progress(dw, static_cast<std::int64_t>(sources.size()), searching_exporting_text);
        std::int64_t file_number = 0;
        for (const std::string& source : sources) {
            if (failure || outcome.stopped) break;
            // step returns true when a stop was asked for. The games copied so far are still
            // committed below.
            if (progress.step(++file_number)) {
                outcome.stopped = true;
                break;
            }
            dw.window.set_status_panel(database_label_panel, source);
            // The games are counted by the one rule of where games begin,
            // then the file is copied byte for byte: names and comments keep
            // their encoding, whatever it is.
            auto counted = pgn::index_pgn_headers(source);
            if (auto* message = std::get_if<std::string>(&counted)) {
                failure = *message;
                break;
            }
            const std::int64_t games = std::get<pgn::PgnGameIndex>(counted).game_count();
            // A file that holds no games is not copied at all.
            if (games > 0) failure = out.copy_file(source, true);
            if (failure) break;
            // The count covers only the games of files that were copied.
            outcome.added += games;
            dw.window.set_status_panel(pgn::game_number_panel, std::to_string(outcome.added));
        }
    }
    if (failure) {
        // Any failure abandons the output and shows its message. added is reset, so no count is
        // reported.
        out.abandon();
        dw.window.message_box(*failure);
        outcome.added = 0;
        return outcome;
    }
    if (outcome.added == 0) {
        out.abandon();
        dw.window.message_box(no_matches_message);
        return outcome;
    }
    // commit returns a message when it fails. Then added is reset and written stays false.
    if (auto message = out.commit()) {
        dw.window.message_box(*message);
        outcome.added = 0;
        return outcome;
    }
    outcome.written = true;
    return outcome;
}

}  // namespace

std::optional<std::string> begin_pgn_target(gf::ReplacingFile& out, const WriteTarget& target) {
    const fs::path target_file = target.base + ".pgn";
    // When the merge appends, the old target file is copied first into the new output.
    if (auto message = out.begin(target_file)) return message;
    if (!target.append) return std::nullopt;
    // The old games are copied first, as they are; the copy then replaces the target.
    return out.copy_file(target_file, true);
}

std::optional<std::string> write_pgn_game(gf::ReplacingFile& out, const pgn::PgnGame& game) {
    // The game's lines without the empty lines at its end, then one empty line.
    std::size_t lines = game.lines.size();
    while (lines > 0 && game.lines[lines - 1].find_first_not_of(" \t") == std::string::npos) --lines;
    std::optional<std::string> failure;
    // Writing stops at the first failed write, and that message is returned.
    for (std::size_t i = 0; i < lines && !failure; ++i) {
        failure = out.write(game.lines[i]);
        if (!failure) failure = out.write(std::string_view("\r\n"));
    }
    // This second line break after the last kept line gives the empty line that ends the game.
    if (!failure) failure = out.write(std::string_view("\r\n"));
    return failure;
}

std::string archive_member_name(const std::string& archive, const fs::path& member) {
    return archive + " (" + member.filename().string() + ")";
}

fs::path fresh_unpack_folder(const fs::path& private_folder) {
    const fs::path parent = private_folder / archive_folder_name;
    std::error_code error;
    // The error is not checked: if the parent cannot be made, the create_directory calls below
    // fail instead.
    fs::create_directories(parent, error);
    for (int n = 1;; ++n) {
        const fs::path folder = parent / ("merge" + std::to_string(n));
        // create_directory returns false when the folder already exists, so the first free
        // "mergeN" is taken: with merge1 and merge2 present, merge3 is made. After 100000 tries
        // the folder is returned without having been created.
        if (fs::create_directory(folder, error) && !error) return folder;
        if (n > 100000) return folder;
    }
}

std::vector<std::string> merge_sources(const std::string& chosen, const std::string& target_base) {
    const fs::path path(chosen);
    const std::string extension = chess::lower_extension(path);
    const std::string name = path.filename().string();
    // This is the name without its dot and extension. The min keeps the subtraction from going
    // below zero for short names.
    const std::string stem = name.substr(0, name.size() - std::min(name.size(), extension.size() + 1));
    std::vector<std::string> sources;
    // Any name other than merge_all_name gives only the chosen file, and only when it is a regular
    // file.
    if (stem != merge_all_name) {
        std::error_code error;
        if (fs::is_regular_file(path, error)) sources.push_back(chosen);
        return sources;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // The target's own file is left out of the folder's list, so a merge into the same folder does
    // not read the target.
    const fs::path own = extension == type_pgn ? fs::path(target_base + ".pgn") : gf::cbf_path(target_base);
    std::error_code error;
    // An iteration error ends the listing, keeping the files found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error) || chess::lower_extension(it->path()) != extension) continue;
        if (!target_base.empty() && same_file(it->path(), own)) continue;
        sources.push_back(it->path().string());
    }
    // Sorting by path makes the merge order follow the file names, not the order of the directory
    // listing.
    std::sort(sources.begin(), sources.end());
    return sources;
}

MergeOutcome merge_databases(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                             const std::string& chosen, const std::string& export_file, const TargetDialog& dialog) {
    if (db.busy) return {};
    // The check of the target, the sources and the target's lock wait for
    // writers at work one writer wait in all.
    gf::CommandWriterWait writer_wait;
    const bool pgn_merge = chess::lower_extension(chosen) == type_pgn;
    const std::string kind = pgn_merge ? type_pgn : type_cbf;
    const TargetChoice choice =
        choose_write_target(export_file, kind, db.state.database_name, db.state.database_type, dialog);
    // A refusal is shown. Without a target nothing more is done.
    if (choice.refusal) dw.window.message_box(*choice.refusal);
    auto target = choice.target;
    if (!target) return {};
    const std::vector<std::string> sources = merge_sources(chosen, target->base);
    // When no sources are found, the no-matches message is shown and nothing is written.
    if (sources.empty()) {
        dw.window.message_box(no_matches_message);
        return {};
    }
    const MergeOutcome outcome =
        pgn_merge ? merge_pgn(db, dw, sources, *target) : merge_cbf(db, dw, sources, *target);
    if (!outcome.written) return outcome;
    // A PGN merge reports its count before the target is shown, and a CBF merge reports it after.
    if (pgn_merge) {
        dw.window.message_box(games_written_message(outcome.added, target->append, target->base));
        show_written_database(db, dw, options, target->base, type_pgn);
    } else {
        show_written_database(db, dw, options, target->base, type_cbf);
        dw.window.message_box(games_written_message(outcome.added, target->append, target->base));
    }
    return outcome;
}

}  // namespace korvane::database
