/*
 * Writes games of the open CBF base, chosen by list rows or marks, into a target base, and
 * rewrites the base into itself to delete games. export_games is the shared path: it opens the
 * source pair, checks that it is the one listed, turns the rows into game numbers, begins a target
 * sized by their stored bytes, copies the stored records and then finishes or abandons the writer.
 * The range, marked and delete-marked commands choose a target and rows and call it; deleting one
 * game repeats these steps itself under a writer lock held from the list check to the end. A base
 * that was written is then opened so the list shows it.
 */
#include "database/export_games.h"

#include <algorithm>
#include <variant>

#include "database/list_pages.h"
#include "database/open_database.h"
#include "database/record_copy.h"
#include "gamefiles/cbf_files.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

// The same test as cbf_base_loaded.
bool cbf_open_with_games(const DatabaseState& state) {
    return !state.database_name.empty() && state.database_type == type_cbf && state.game_count > 0;
}

// The total length of the stored records of games in the checked index.
std::int64_t stored_bytes(const gf::CbiIndex& checked, const std::vector<std::int64_t>& games) {
    std::int64_t bytes = 0;
    for (const std::int64_t g : games) {
        // Game numbers outside the checked index add nothing; each other game adds offsets[g + 1]
        // - offsets[g].
        if (g >= 1 && g <= checked.game_count) {
            bytes += checked.offsets[static_cast<std::size_t>(g + 1)] - checked.offsets[static_cast<std::size_t>(g)];
        }
    }
    return bytes;
}

}  // namespace

void show_written_database(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                           const std::string& base, const std::string& type) {
    open_database(db, dw, options, base + "." + type);
}

ExportOutcome export_games(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                           const WriteTarget& chosen, const ListRows& rows, bool stop_abandons,
                           gf::WriterLock* held) {
    ExportOutcome outcome;
    WriteTarget target = chosen;
    if (db.busy) return outcome;
    gf::CommandWriterWait writer_wait;
    const std::string source = db.state.database_name;
    // The source is opened before the target is waited for; its games are
    // read through the pair opened. They are numbers of the list: the pair
    // must be the one listed.
    gf::CbfRecordReader pair;
    if (!open_source(dw, source, pair)) return outcome;
    const auto list = check_list(db, dw, options, pair.index());
    if (!list) return outcome;
    const std::vector<std::int64_t> games = list->games(rows);
    // No game to write: the message is shown and ran is true, but written stays false.
    if (games.empty()) {
        dw.window.message_box(no_matches_message);
        outcome.ran = true;
        return outcome;
    }
    // Delete marked rewrites the base into itself: a damaged record of its
    // own stays as it was and is reported.
    const bool into_itself = !target.append && target.base == source;
    DamagedGames damaged;
    {
        LongOperation running(db);
        const std::int64_t bytes = stored_bytes(pair.index(), games);
        gf::CbfCodecState codec;
        gf::CbfPairWriter writer;
        // The target is begun with the game count and total stored bytes; if that fails, ran and
        // written stay false.
        if (!begin_target(dw, codec, target, static_cast<std::int64_t>(games.size()), bytes, writer)) {
            return outcome;
        }
        CopyRun run;
        {
            // The progress lives in its own scope so that it closes before the writer is finished
            // or abandoned.
            WriteProgress progress(dw, static_cast<std::int64_t>(games.size()), exporting_games_text);
            run = copy_stored_records(dw, pair, games, writer, progress, 0, into_itself ? &damaged : nullptr);
        }
        if (run.failed) {
            writer.abandon();
            if (held != nullptr) held->release();
            outcome.ran = false;
            return outcome;
        }
        outcome.stopped = run.stopped;
        // With stop_abandons, Stop discards the partial base; without it, a stopped copy falls
        // through and keeps the games copied so far. No game copied shows the no-matches message.
        if ((run.stopped && stop_abandons) || run.added == 0) {
            writer.abandon();
            if (held != nullptr) held->release();
            if (!run.stopped) dw.window.message_box(no_matches_message);
            outcome.ran = !run.stopped;
            return outcome;
        }
        // A held lock is released after finish, whether or not finish failed.
        const auto failure = writer.finish(codec);
        if (held != nullptr) held->release();
        if (failure) {
            dw.window.message_box(*failure);
            return outcome;
        }
        outcome.added = run.added;
    }
    outcome.ran = true;
    outcome.written = true;
    // Damaged records are reported before the written base is opened and its count message is
    // shown.
    damaged.report(dw.window);
    show_written_database(db, dw, options, target.base, type_cbf);
    dw.window.message_box(games_written_message(outcome.added, target.append, target.base));
    return outcome;
}

ExportOutcome export_game_range(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                                const std::string& export_file, const TargetDialog& dialog,
                                const RangeDialog& ask_range) {
    // The check of the target and the writes after it wait for writers at
    // work one writer wait in all.
    gf::CommandWriterWait writer_wait;
    if (!cbf_open_with_games(db.state)) {
        dw.window.message_box(load_cbf_first_message);
        return {};
    }
    const TargetChoice choice = choose_write_target(export_file, type_cbf, db.state.database_name,
                                                    db.state.database_type, dialog);
    // A refusal is shown, but the command goes on if a target remains.
    if (choice.refusal) dw.window.message_box(*choice.refusal);
    const auto& target = choice.target;
    if (!target) return {};
    // The range dialog gets the game count. A to_row of 0 passes as it is; a positive to_row below
    // from_row ends quietly.
    const auto range = ask_range(db.state.game_count);
    if (!range) return {};
    const auto [from_row, to_row] = *range;
    if (to_row > 0 && to_row < from_row) return {};
    return export_games(db, dw, options, *target, ListRows{from_row, to_row, ExportMode::all});
}

// Fixed range without a dialog; the lambda ignores the game count it is given.
ExportOutcome export_game_range(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                                const std::string& export_file, const TargetDialog& dialog, std::int64_t from_row,
                                std::int64_t to_row) {
    return export_game_range(db, dw, options, export_file, dialog,
                             [from_row, to_row](std::int64_t) {
                                 return std::make_optional(std::pair{from_row, to_row});
                             });
}

ExportOutcome export_marked_games(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                                  const std::string& export_file, const TargetDialog& dialog) {
    gf::CommandWriterWait writer_wait;
    if (!cbf_open_with_games(db.state)) {
        dw.window.message_box(load_cbf_first_message);
        return {};
    }
    const TargetChoice choice = choose_write_target(export_file, type_cbf, db.state.database_name,
                                                    db.state.database_type, dialog);
    if (choice.refusal) dw.window.message_box(*choice.refusal);
    const auto& target = choice.target;
    if (!target) return {};
    const ExportOutcome outcome =
        export_games(db, dw, options, *target, ListRows{0, 0, ExportMode::marked});
    // Every mark is cleared whatever the outcome, including when nothing was written.
    std::fill(db.state.game_marks.begin(), db.state.game_marks.end(), false);
    // The rows shown lose their ticks where they are: the page is not read
    // again (a base that the export could not read would say so twice).
    db.model.unmark_rows();
    return outcome;
}

// The players are added only when the game is on a row of the shown page; otherwise the text names
// just its number.
std::string delete_game_question(const GameDatabase& db, std::int64_t game) {
    std::string text = std::string(are_you_sure_text) + "\r\nDelete game " + std::to_string(game);
    for (const ListRow& row : db.model.rows()) {
        if (row.game != game) continue;
        text += ": " + row.texts[col_white] + " - " + row.texts[col_black];
        break;
    }
    return text;
}

bool delete_game(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options, std::int64_t game) {
    if (db.busy) return false;
    if (db.state.database_type != type_cbf) {
        dw.window.message_box(convert_to_cbf_first_message);
        return false;
    }
    // A game number outside 1..game_count is refused without a message.
    if (game < 1 || game > db.state.game_count) return false;
    if (!dw.window.ask_yes_no(delete_game_question(db, game))) return false;
    gf::CommandWriterWait writer_wait;
    // The base is held from the check of the list to the end of the rewrite.
    gf::WriterLock lock;
    if (!lock_base(dw, db.state.database_name, lock)) return false;
    const auto list = check_list(db, dw, options);
    if (!list) return false;
    std::vector<std::int64_t> games;
    games.reserve(static_cast<std::size_t>(db.state.game_count));
    // All games but the deleted one in file order, so each game after it moves down by one number.
    for (std::int64_t g = 1; g <= db.state.game_count; ++g) {
        if (g != game) games.push_back(g);
    }
    const std::string base = db.state.database_name;
    bool written = false;
    DamagedGames damaged;  // the base's own damaged records, kept as they were
    bool changed = false;  // the pair opened is not the one listed
    {
        LongOperation running(db);
        gf::CbfCodecState codec;
        gf::CbfPairWriter writer;
        gf::CbfRecordReader pair;
        WriteTarget rewrite{base, false};
        const bool opened = open_source(dw, base, pair);
        // When the pair opened is not the one listed, nothing is written and the list is reloaded
        // instead.
        changed = opened && !list->still_listed(pair.index());
        if (opened && !changed &&
            begin_target(dw, codec, rewrite, static_cast<std::int64_t>(games.size()),
                         stored_bytes(pair.index(), games), writer)) {
            CopyRun run;
            {
                WriteProgress progress(dw, static_cast<std::int64_t>(games.size()), exporting_games_text);
                run = copy_stored_records(dw, pair, games, writer, progress, 0, &damaged);
            }
            // A stop or failed copy skips finish, so the base on disk stays as it was.
            if (!run.failed && !run.stopped) {
                if (auto message = writer.finish(codec)) {
                    dw.window.message_box(*message);
                } else {
                    written = true;
                }
            }
            writer.abandon();
        }
    }
    // The lock is released before the list is reloaded or the base is opened again.
    lock.release();
    if (changed) {
        reload_changed_list(db, dw, options);
        return false;
    }
    // The base is opened again even when nothing was written.
    show_written_database(db, dw, options, base, type_cbf);
    // Damaged records are reported only when the rewrite succeeded.
    if (written) damaged.report(dw.window);
    return written;
}

bool delete_marked_games(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options) {
    if (db.busy) return false;
    if (db.state.database_type != type_cbf) {
        dw.window.message_box(convert_to_cbf_first_message);
        return false;
    }
    if (!dw.window.ask_yes_no(delete_marked_warning)) return false;
    gf::CommandWriterWait writer_wait;
    gf::WriterLock lock;
    if (!lock_base(dw, db.state.database_name, lock)) return false;
    const std::string base = db.state.database_name;
    // The unmarked rows are rewritten into the base itself. stop_abandons makes Stop leave the
    // base unchanged, and export_games releases the passed lock once the writer is done.
    const ExportOutcome outcome = export_games(db, dw, options, WriteTarget{base, false},
                                               ListRows{0, 0, ExportMode::unmarked}, true, &lock);
    // A written base was already opened by export_games; otherwise it is opened here so the list
    // matches the file.
    if (!outcome.written) show_written_database(db, dw, options, base, type_cbf);
    return outcome.written;
}

}  // namespace korvane::database
