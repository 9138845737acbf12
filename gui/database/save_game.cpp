#include "database/save_game.h"
#include "chess/notation_text.h"
#include "chess/text_utils.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <variant>

#include "database/export_games.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "database/record_copy.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_format.h"
#include "gamefiles/cbf_pair_writer.h"
#include "gamefiles/file_replacing.h"
#include "gamefiles/temp_game_writer.h"
#include "pgn/pgn_export.h"
#include "pgn/pgn_import.h"

namespace korvane::database {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;

namespace {

constexpr const char* crlf = "\r\n";

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The chosen path split at its last dot after the folder: base and lower-case extension.
std::pair<std::string, std::string> split_extension(const std::string& chosen) {
    const std::size_t dot = chosen.rfind('.');
    const std::size_t separator = chosen.find_last_of('/');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {chosen, ""};
    return {chosen.substr(0, dot), chess::ascii_lower(chosen.substr(dot + 1))};
}

}  // namespace

bool save_game(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options, chess::GameState& g,
               const SaveGameDialogs& dialogs) {
    if (db.busy) return false;
    // The target's pending replacement, its index and its lock wait for a
    // writer at work one writer wait in all.
    gf::CommandWriterWait writer_wait;
    chess::WindowServices& window = dw.window;
    std::string base = db.state.database_name;
    bool append = true;
    bool new_base = false;  // neither file of the chosen target exists
    // 1. The target: the open CBF base, else a base chosen in frmNewfile.
    const bool chosen_base = base.empty() || db.state.database_type != type_cbf;
    if (chosen_base) {
        if (!dialogs.choose_new_file) return false;
        const auto chosen = dialogs.choose_new_file();
        if (!chosen || chosen->empty()) return false;
        const DatabasePath split = split_database_path(*chosen, type_cbf);
        if (split.had_extension && split.type != type_cbf) {
            window.message_box(std::string(select_cbf_extension_message) + crlf + *chosen);
            return false;
        }
        if (!split.had_extension && chosen->find('.', chosen->find_last_of('/') + 1) != std::string::npos) {
            window.message_box(std::string(select_cbf_extension_message) + crlf + *chosen);
            return false;
        }
        base = split.base;
    }
    // A base that another program is writing is waited for before it is
    // looked at; one still held at the end of the wait is refused before
    // the header is edited.
    if (auto busy = gf::pair_writer_refusal(base)) {
        window.message_box(*busy);
        return false;
    }
    if (chosen_base) {
        // A replacement that a kill interrupted is finished before the files are looked at.
        gf::finish_pending_replacement(base);
        // An index without its header (empty, too short, word 0 zero) counts
        // as missing: appending after it would write over the data.
        append = appendable_pair(base);
        new_base = !cbf_target_exists(base);
        if (data_without_index(base) && !window.ask_yes_no(missing_index_question(base))) return false;
    }
    // 2. The index of an existing target must be sound.
    if (append) {
        gf::CbfCodecState probe;
        auto index = gf::read_cbi_index_file(probe, base);
        if (auto* message = std::get_if<std::string>(&index)) {
            window.message_box(*message);
            return false;
        }
    }
    // 3. The header.
    if (dialogs.edit_header && !dialogs.edit_header()) return false;
    // 4-7. The record. The header is now the one the record stores (as the
    // dialog left it, names and ratings normalised): the window shows it.
    const gf::CbfRecord record = gf::current_game_record(g);
    chess::show_header_change(g);
    if (record.comments_block.size() > gf::cbf_comments_max) {
        window.message_box("The comments of the game are too long to be stored (" +
                           std::to_string(record.comments_block.size()) + " bytes, at most 65535):" + crlf +
                           gf::cbf_path(base).string());
        return false;
    }
    std::int64_t count = 0;
    {
        LongOperation running(db);
        window.set_busy_pointer(true);
        gf::CbfCodecState codec;
        const std::vector<std::uint8_t> stored = gf::encode_record(codec, record);
        // A target that was new is looked at again under the writer lock
        // (which the writer then keeps): a base another program made
        // meanwhile gets the game added to its games.
        gf::WriterLock lock;
        if (new_base) {
            std::optional<std::string> failure = gf::lock_pair(lock, base);
            if (!failure && cbf_target_exists(base)) {
                if (appendable_pair(base)) {
                    append = true;
                } else {
                    failure = target_exists_failure(base);
                }
            }
            if (failure) {
                window.set_busy_pointer(false);
                window.message_box(*failure);
                return false;
            }
        }
        gf::CbfPairWriter writer;
        WriteTarget target{base, append};
        if (!begin_target(dw, codec, target, 1, static_cast<std::int64_t>(stored.size()), writer)) {
            window.set_busy_pointer(false);
            return false;
        }
        auto failure = writer.add_record(stored);
        if (!failure) {
            count = writer.game_count();
            failure = writer.finish(codec);
        }
        window.set_busy_pointer(false);
        if (failure) {
            window.message_box(*failure);
            return false;
        }
    }
    // The game shown is now the stored one: its heading names its number there.
    g.current_game = count;
    chess::show_header_change(g);
    // 9. The target is the open base; its list shows the page ending with the new game.
    if (db.state.database_name != base || db.state.database_type != type_cbf) {
        show_written_database(db, dw, options, base, type_cbf);
    }
    db.state.list_sort_ascending = true;
    const std::int64_t first = std::max<std::int64_t>(1, count - db.state.list_page_rows + 1);
    load_game_list(db, window, options, base, first, count, true);
    db.scroll.value = static_cast<int>(first - 1);
    return true;
}

bool save_database_as(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                      const std::string& chosen) {
    if (db.busy) return false;
    gf::CommandWriterWait writer_wait;
    chess::WindowServices& window = dw.window;
    const auto [target, target_type] = split_extension(chosen);
    const std::string source = db.state.database_name;
    const std::string source_type = db.state.database_type;
    if (target_type.empty() || source.empty()) return false;
    if (target_type == source_type &&
        (target == source || (target_type == type_pgn ? same_database_file(target, source, type_pgn)
                                                      : same_database_file(target, source, type_cbf)))) {
        window.message_box(cannot_overwrite_current_message);
        return false;
    }
    const std::string pgn_target = target + ".pgn";
    if (source_type == type_cbf && target_type == type_cbf) {
        // Any target that is there is refused, one that another program is
        // changing too: its writer is not waited for.
        if (cbf_target_present(target)) {
            window.message_box(target_exists_failure(target));
            return false;
        }
        std::vector<std::int64_t> games(static_cast<std::size_t>(db.state.game_count));
        gf::CbfCodecState codec;
        // The games are read through the pair opened here, before the
        // target is waited for.
        gf::CbfRecordReader pair;
        if (!open_source(dw, source, pair)) return false;
        const gf::CbiIndex& checked = pair.index();
        games.resize(static_cast<std::size_t>(checked.game_count));
        for (std::int64_t k = 0; k < checked.game_count; ++k) games[static_cast<std::size_t>(k)] = k + 1;
        bool written = false;
        {
            LongOperation running(db);
            gf::CbfPairWriter writer;
            const std::int64_t bytes = checked.game_count > 0 ? checked.offsets.back() : 0;
            WriteTarget copy{target, false, true};
            if (!begin_target(dw, codec, copy, checked.game_count, bytes, writer)) {
                return false;
            }
            CopyRun run;
            {
                WriteProgress progress(dw, checked.game_count, exporting_games_text);
                run = copy_stored_records(dw, pair, games, writer, progress);
            }
            if (!run.failed && !run.stopped) {
                if (auto message = writer.finish(codec)) {
                    window.message_box(*message);
                } else {
                    written = true;
                }
            }
            writer.abandon();
        }
        if (!written) return false;
        db.state.database_name = target;
        db.state.list_base = target;
        window.set_status_panel(database_label_panel, target + "." + type_cbf + " ");
        return true;
    }
    if (source_type == type_pgn && target_type == type_pgn) {
        if (is_file(pgn_target)) {
            window.message_box("PGN File already exists:" + std::string(crlf) + target);
            return false;
        }
        gf::ReplacingFile out;
        std::optional<std::string> failure = out.begin(pgn_target);
        if (!failure) failure = out.copy_file(source + ".pgn");
        if (!failure) failure = out.commit();
        if (failure) {
            out.abandon();
            window.message_box(*failure);
            return false;
        }
        db.state.database_name = target;
        db.state.list_base = db.state.pgn_listed_converted ? db.state.list_base : target;
        window.set_status_panel(database_label_panel, target + "." + type_pgn + " ");
        return true;
    }
    if (source_type == type_pgn && target_type == type_cbf) {
        if (is_file(gf::cbi_path(target))) {
            window.message_box("CBI File already exists:" + std::string(crlf) + target);
            return false;
        }
        if (is_file(gf::cbf_path(target))) {
            window.message_box("CBF File already exists:" + std::string(crlf) + target);
            return false;
        }
        pgn::ImportResult result;
        {
            LongOperation running(db);
            pgn::ImportRequest request;
            request.pgn_file = source + ".pgn";
            request.private_folder = db.private_folder;
            request.alt_codepage = options.comment_alt_codepage;
            request.output_base = target;
            result = pgn::convert_pgn(request, window, dw.progress);
        }
        if (result.failure || result.stopped || result.games_written == 0) return false;
        show_written_database(db, dw, options, target, type_cbf);
        return true;
    }
    if (source_type == type_cbf && target_type == type_pgn) {
        if (is_file(pgn_target)) {
            window.message_box("PGN File already exists:" + std::string(crlf) + target);
            return false;
        }
        pgn::ExportResult result;
        {
            LongOperation running(db);
            pgn::ExportRequest request;
            request.base = source;
            // The export writes beside the target and renames over it when complete.
            request.output_file = pgn_target;
            request.alt_codepage = options.comment_alt_codepage;
            result = pgn::export_pgn(request, window, dw.progress);
        }
        if (result.failure) return false;
        show_written_database(db, dw, options, target, type_pgn);
        return true;
    }
    return false;
}

}  // namespace korvane::database
