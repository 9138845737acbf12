#include "database/open_database.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <vector>

#include "chess/text_utils.h"
#include "database/list_pages.h"
#include "database/pgn_game_list.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "pgn/pgn_import.h"

namespace korvane::database {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;

namespace {

constexpr const char* crlf = "\r\n";
constexpr const char* book_extension = ".cbk";
// Patterns and options with which an archive is unpacked.
const std::vector<std::string> archive_patterns = {"*.cbf", "*.cbi", "*.pgn", "*.*"};
constexpr std::int32_t archive_option = 1;
constexpr std::int32_t archive_number1 = 0;
constexpr std::int32_t archive_number2 = -1;
// Steps of ProgressBar1 while a PGN file is read (scaled by bytes read).
constexpr std::int64_t header_progress_steps = 32767;

bool file_exists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

fs::path with_extension(const std::string& base, const char* extension) {
    return fs::path(base + extension);
}

// A file in folder whose name equals name without regard to case.
std::optional<fs::path> find_file_any_case(const fs::path& folder, const std::string& name) {
    if (file_exists(folder / name)) return folder / name;
    const std::string wanted = chess::ascii_lower(name);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && chess::ascii_lower(entry.path().filename().string()) == wanted) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// Makes the checked database the open one: name, type, status panel 1,
// and a fresh list model.
void switch_to(GameDatabase& db, chess::WindowServices& window, const DatabasePath& chosen) {
    DatabaseState& state = db.state;
    state.list_sort_ascending = true;
    state.database_name = chosen.base;
    state.database_type = chosen.type;
    state.list_base = chosen.base;
    state.pgn_listed_converted = false;
    state.converted_game_numbers.clear();
    state.pgn_game_line = {};
    state.list_column_values.clear();
    state.list_stamp.clear();
    state.current_game = 0;
    db.scroll.value = 0;
    show_database_label(state, window);
}

OpenResult fail(chess::WindowServices& window, OpenResult result, std::string message) {
    // A file that another program holds locked is a stop; a missing file or
    // an archive without a database is told for information.
    const bool locked = message.rfind(pgn_locked_message, 0) == 0;
    window.message_box(message, locked ? chess::MessageIcon::critical : chess::MessageIcon::information);
    result.message = std::move(message);
    return result;
}

// Opens a CBF/CBI pair after checking both files and the index.
OpenResult open_cbf(GameDatabase& db, chess::WindowServices& window,
                    const chess::GameOptions& options, const DatabasePath& chosen,
                    OpenResult result) {
    // The index must be sound before anything changes. Opening the pair
    // first finishes a replacement that a kill interrupted (waiting, within
    // the one wait of the open, for a writer installing its own), so that
    // the checks of a failed open see the pair it left.
    gf::CbfCodecState probe;
    gf::CbfRecordReader pair;
    if (auto message = pair.open(probe, chosen.base)) {
        if (!file_exists(gf::cbi_path(chosen.base))) {
            return fail(window, result, std::string(cbi_missing_message) + crlf + chosen.base);
        }
        if (!file_exists(gf::cbf_path(chosen.base))) {
            return fail(window, result, std::string(cbf_missing_message) + crlf + chosen.base);
        }
        return fail(window, result, *message);
    }
    if (pair.game_count() == 0) {
        std::ifstream in(gf::cbi_path(chosen.base), std::ios::binary);
        char word[4] = {};
        if (!in.read(word, 4) || (word[0] | word[1] | word[2] | word[3]) == 0) {
            return fail(window, result,
                        std::string("No games:") + crlf + gf::cbi_path(chosen.base).string());
        }
    }

    switch_to(db, window, chosen);
    db.state.game_count = 0;
    // The first page comes from the index just checked: the list's codec
    // takes what reading it left, as when the list reads it itself.
    db.codec.cbi_word = probe.cbi_word;
    db.codec.game_offset = std::move(probe.game_offset);
    load_game_list_page(db, window, options, chosen.base, pair, 1, db.state.list_page_rows, true);
    if (db.state.game_count == 0) {
        db.list_visible = true;  // an empty base shows an empty list
        db.scroll.visible = false;
    }
    update_scroll_steps(db);
    if (file_exists(with_extension(chosen.base, book_extension))) {
        db.state.book_name = chosen.base;
        window.set_status_panel(book_panel, chess::get_base_name(chosen.base) + book_extension);
    }
    result.opened = true;
    return result;
}

// Opens a PGN file: lists it from its headers, or converts it whole when
// the moves or ending columns are shown and lists the converted base.
OpenResult open_pgn(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                    const DatabasePath& chosen, OpenResult result) {
    chess::WindowServices& window = dw.window;
    const fs::path pgn_file = with_extension(chosen.base, ".pgn");
    if (!file_exists(pgn_file)) {
        return fail(window, result, std::string(pgn_missing_message) + crlf + chosen.base);
    }

    if (options.show_moves || options.show_ending) {
        pgn::ImportResult converted;
        {
            LongOperation running(db);
            pgn::ImportRequest request;
            request.pgn_file = pgn_file;
            request.private_folder = db.private_folder;
            request.alt_codepage = options.comment_alt_codepage;
            converted = pgn::convert_pgn(request, window, dw.progress);
        }
        if (converted.failure) {
            result.message = *converted.failure;  // convert_pgn has shown it
            return result;
        }
        switch_to(db, window, chosen);
        db.state.list_base = pgn::import_scratch_path(db.private_folder).string();
        db.state.pgn_listed_converted = true;
        db.state.converted_game_numbers = converted.written_games;
        db.state.game_count = 0;
        load_game_list(db, window, options, db.state.list_base, 1, db.state.list_page_rows, true);
        if (db.state.game_count == 0) db.list_visible = true;
        update_scroll_steps(db);
        result.opened = true;
        return result;
    }

    // Read the whole file before anything changes. The file is stamped
    // first: one changed while it is read no longer matches its list.
    const std::string stamp = file_stamp(pgn_file);
    std::variant<PgnListing, std::string> listed;
    {
        LongOperation running(db);
        std::error_code error;
        const auto size = fs::file_size(pgn_file, error);
        const double scale = error || size == 0 ? 0.0
                                                : static_cast<double>(header_progress_steps) /
                                                      static_cast<double>(size);
        dw.progress.set_progress_range(1, header_progress_steps);
        dw.progress.set_progress_visible(true);
        window.set_status_panel(activity_panel, reading_headers_text);
        window.set_busy_pointer(true);
        std::int64_t shown = -1;
        listed = list_pgn_file(pgn_file, [&](std::int64_t, std::uint64_t bytes) {
            const auto step = static_cast<std::int64_t>(static_cast<double>(bytes) * scale);
            if (step != shown) {
                dw.progress.set_progress_value(
                    std::clamp<std::int64_t>(step, 1, header_progress_steps));
                shown = step;
            }
            window.process_events();
        });
        window.set_busy_pointer(false);
        // The file is read: the bar goes, as at the end of every other run.
        dw.progress.set_progress_visible(false);
        window.set_status_panel(activity_panel, "");
    }
    if (auto* message = std::get_if<std::string>(&listed)) return fail(window, result, *message);

    PgnListing& listing = std::get<PgnListing>(listed);
    switch_to(db, window, chosen);
    DatabaseState& state = db.state;
    state.list_stamp = stamp;
    state.game_count = listing.index.game_count();
    state.pgn_game_line = std::move(listing.index);
    state.list_column_values = std::move(listing.values);
    state.list_game_numbers.resize(static_cast<std::size_t>(state.game_count));
    for (std::int64_t i = 0; i < state.game_count; ++i) {
        state.list_game_numbers[static_cast<std::size_t>(i)] = i + 1;
    }
    state.list_columns = state.list_game_numbers;
    state.game_marks.assign(static_cast<std::size_t>(state.game_count), false);
    db.scroll.visible = needs_scrolling(state.game_count, state.list_page_rows);
    db.scroll.enabled = true;
    db.model.clear_rows();
    db.list_visible = true;
    if (state.game_count > 0) {
        vscroll_change(db, window, options);
    }
    if (!listing.skipped_lines.empty())
        window.message_box(pgn::skipped_lines_message(pgn_file, listing.skipped_lines));
    result.opened = true;
    return result;
}

}  // namespace

DatabasePath split_database_path(const std::string& path, const std::string& previous_type) {
    DatabasePath split{path, previous_type, false};
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return split;
    const std::string extension = chess::ascii_lower(path.substr(dot + 1));
    if (extension == type_cbf || extension == type_pgn || extension == type_zip) {
        split.base = path.substr(0, dot);
        split.type = extension;
        split.had_extension = true;
    }
    return split;
}

std::optional<fs::path> unpack_database_archive(const fs::path& archive, const fs::path& folder,
                                                const pgn::ZipExtractUi& ui) {
    std::error_code error;
    fs::create_directories(folder, error);
    pgn::ZipHandle zip;
    if (!zip.zip_readdir(archive.string())) {
        zip.zip_extractfiles(archive_patterns, archive_option, archive_number1, archive_number2,
                             folder.string(), ui);
    }
    const std::string base = chess::get_base_name(archive.string());
    if (auto found = find_file_any_case(folder, base + ".cbf")) return found;
    if (!base.empty()) {
        if (auto found = find_file_any_case(folder, base.substr(0, base.size() - 1) + ".cbf"))
            return found;
    }
    if (auto found = find_file_any_case(folder, base + ".pgn")) return found;
    // A database named apart from its archive ("Morphy.cbf" and "Morphy.cbi"
    // in "collection.zip"): the archive's one pair, or else its one PGN file.
    std::vector<std::string> pairs;
    std::vector<std::string> pgn_files;
    std::vector<std::string> names;
    for (const auto& entry : zip.zip_entries) names.push_back(pgn::file_parsename(entry.Filename));
    const auto has_name = [&names](const std::string& wanted) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) {
                               return chess::ascii_lower(name) == chess::ascii_lower(wanted);
                           });
    };
    for (const std::string& name : names) {
        const std::string low = chess::ascii_lower(name);
        if (low.size() <= 4) continue;
        const std::string stem = name.substr(0, name.size() - 4);
        const std::string extension = low.substr(low.size() - 4);
        if (extension == ".cbf" && has_name(stem + ".cbi") &&
            std::find(pairs.begin(), pairs.end(), chess::ascii_lower(stem)) == pairs.end()) {
            pairs.push_back(chess::ascii_lower(stem));
        } else if (extension == ".pgn" &&
                   std::find(pgn_files.begin(), pgn_files.end(), low) == pgn_files.end()) {
            pgn_files.push_back(low);
        }
    }
    if (pairs.size() == 1) return find_file_any_case(folder, pairs.front() + ".cbf");
    if (pairs.empty() && pgn_files.size() == 1)
        return find_file_any_case(folder, pgn_files.front());
    return std::nullopt;
}

OpenResult open_database(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                         const std::string& path) {
    OpenResult result;
    result.recent_path = path;
    if (db.busy) return result;
    chess::WindowServices& window = dw.window;

    DatabasePath chosen = split_database_path(path, db.state.database_type);
    if (chosen.type == type_zip) {
        pgn::ZipExtractUi ui;
        ui.let_events_run = [&window] { window.process_events(); };
        ui.show_message = [&window](const std::string& text, const std::string&) {
            window.message_box(text);
        };
        const auto unpacked =
            unpack_database_archive(path, db.private_folder / archive_folder_name, ui);
        if (!unpacked) return fail(window, result, archive_without_database_message);
        // The recent list keeps the archive: its unpacked file is replaced
        // by the next archive opened.
        chosen = split_database_path(unpacked->string(), db.state.database_type);
    }

    if (chosen.type == type_cbf) {
        result = open_cbf(db, window, options, chosen, result);
    } else if (chosen.type == type_pgn) {
        result = open_pgn(db, dw, options, chosen, result);
    } else {
        return result;  // no type: nothing is loaded
    }
    if (result.opened) {
        window.set_status_panel(game_count_panel, std::to_string(db.state.game_count));
    }
    return result;
}

void new_database(GameDatabase& db, chess::WindowServices& window) {
    if (db.busy) return;
    db.model.clear_rows();
    db.list_visible = true;
    db.state.database_name.clear();
    db.state.list_base.clear();
    db.state.game_count = 0;
    db.state.current_game = 0;
    db.state.game_marks.clear();
    db.state.list_game_numbers.clear();
    db.state.list_columns.clear();
    db.state.list_column_values.clear();
    db.state.pgn_game_line = {};
    db.state.pgn_listed_converted = false;
    db.scroll = ScrollBarState{};
    show_database_label(db.state, window);
    // No database, so no count: the count of the one before would be stale.
    window.set_status_panel(game_count_panel, "");
}

void show_database_label(const DatabaseState& state, chess::WindowServices& window) {
    window.set_status_panel(database_label_panel,
                            state.database_name.empty()
                                ? std::string()
                                : state.database_name + "." + state.database_type + " ");
}

}  // namespace korvane::database
