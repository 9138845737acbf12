#include "pgn/pgn_import.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <variant>

#include "chess/game_state.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbi_index.h"
#include "pgn/batch_workers.h"
#include "pgn/pgn_headers.h"
#include "pgn/pgn_record_writer.h"
#include "pgn/pgn_tokenizer.h"

namespace korvane::pgn {
namespace {

namespace gf = korvane::gamefiles;

// Most "error in game" lines one message box lists; the rest are counted.
constexpr std::size_t listed_errors = 30;

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Most bytes of record data reserved before the first record is written.
constexpr std::uintmax_t max_reserved_data = std::uintmax_t{1} << 30;

// Games converted side by side at a time, and the most threads that share them.
constexpr std::size_t import_batch_games = 256;
constexpr std::size_t lone_batch_games = 4;
constexpr std::size_t most_import_workers = 8;

// What one thread needs to convert games: a game state whose board levels
// and move bytes each game overwrites, tag values and a tokenizer.
struct WorkerScratch {
    std::unique_ptr<chess::GameState> g = std::make_unique<chess::GameState>();
    PgnTags tags;
    MoveTextTokenizer tokens{&comment_to_default_page};
};

// One game of a batch and what became of it.
struct BatchGame {
    PgnGame game;
    ImportRecord built;
    bool replaced_text = false;  // its stored text holds a "?" for a character Windows-1252 lacks
    bool altered_comments = false;  // a comment holds characters the comment code page stores otherwise
    std::exception_ptr failure;  // thrown while converting, passed on in game order
};

// True when a tag of this name goes into the record as text (the player
// and source strings).
bool is_text_tag(std::string_view name) {
    return name == "Event" || name == "Site" || name == "Round" || name == "White" ||
           name == "Black" || name == "Annotator";
}

// Reads the lines of one game into its tag values and its movetext tokens.
// Returns true when a text that goes into the record (a name, the source, a
// comment) holds a "?" that the reader put for a character Windows-1252 lacks.
bool read_game_lines(const PgnGame& game, PgnTags& tags, MoveTextTokenizer& tokens) {
    tags = PgnTags{};
    tokens.reset();
    bool replaced = false;
    auto next_replaced = game.replaced_lines.begin();
    for (std::size_t i = 0; i < game.lines.size(); ++i) {
        const std::string& line = game.lines[i];
        const bool marked = next_replaced != game.replaced_lines.end() && *next_replaced == i;
        if (marked) ++next_replaced;
        if (tokens.in_comment()) {
            tokens.feed_line(line);
            replaced = replaced || marked;
        } else if (!line.empty() && line.front() == '[') {
            if (apply_tag_line(line, tags) && marked && is_text_tag(pgn_tag_name(line)))
                replaced = true;
        } else if (!is_blank(line)) {
            tokens.feed_line(line);
            replaced = replaced || marked;
        }
    }
    tokens.finish();
    if (tags.result.empty() || tags.result == "*") {
        if (std::string marker = movetext_result(game); !marker.empty()) tags.result = marker;
    }
    return replaced;
}

// Empty, or the "Cannot write file:" message when no file can be made in the
// folder (missing, not a folder, no permission, read-only).
std::optional<std::string> check_output_folder(const std::filesystem::path& folder) {
    const std::filesystem::path target = import_scratch_path(folder).string() + ".cbf";
    std::string probe = (folder / ".korvane-write-test-XXXXXX").string();
    errno = 0;
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        return std::string("Cannot write file:\r\n") + target.string() + "\r\n" +
               std::strerror(errno);
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

// The message box text of a run's errors.
std::string error_list_text(const std::vector<ImportIssue>& issues) {
    std::string text;
    std::size_t listed = 0;
    std::size_t unlisted = 0;
    for (const ImportIssue& issue : issues) {
        if (issue.kind == ImportIssue::Kind::variation_cut || issue.kind == ImportIssue::Kind::note)
            continue;
        if (listed == listed_errors) {
            ++unlisted;
            continue;
        }
        if (!text.empty()) text += "\r\n";
        text += error_in_game_message + std::to_string(issue.game) + " - ";
        text += issue.kind == ImportIssue::Kind::skipped ? "skipped: "
                : issue.kind == ImportIssue::Kind::cut   ? "cut: "
                                                         : "";
        text += issue.reason;
        ++listed;
    }
    if (unlisted > 0) text += "\r\n... and " + std::to_string(unlisted) + " more";
    return text;
}

}  // namespace

std::string replaced_text_summary(std::int64_t games) {
    return std::to_string(games) + (games == 1 ? " game holds" : " games hold") +
           " characters that the database's code page (Windows-1252) lacks: stored as \"?\"";
}

std::string altered_comment_summary(std::int64_t games) {
    return std::to_string(games) + (games == 1 ? " game holds" : " games hold") +
           " comment characters that the comment code page stores as chess symbols or other characters: a PGN "
           "export writes those in their place";
}

std::string cut_names_summary(std::int64_t games) {
    return std::to_string(games) + (games == 1 ? " game holds" : " games hold") +
           " names longer than the 63 characters of their shared field: stored cut";
}

std::filesystem::path import_scratch_path(const std::filesystem::path& private_folder) {
    return private_folder / import_scratch_base;
}

ImportResult convert_pgn(const ImportRequest& request, chess::WindowServices& window,
                         ConversionServices& progress) {
    ImportResult result;
    const bool single = request.game_no > 0;
    window.set_busy_pointer(true);
    if (!single) {
        progress.set_progress_range(0, request.index != nullptr ? request.index->game_count() : 0);
        progress.set_progress_visible(true);
    }

    gf::CbfCodecState codec;
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets(1, 0);  // offsets[k] of record k; [0] unused
    if (!single) {
        // Room for the records from the start: growing the data step by step
        // would copy it again and again into fresh memory. A record takes
        // far fewer bytes than its game's text; only the bytes written are
        // touched.
        std::error_code unknown;
        const std::uintmax_t text_size = std::filesystem::file_size(request.pgn_file, unknown);
        if (!unknown) data.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(text_size / 2, max_reserved_data)));
        if (request.index != nullptr) offsets.reserve(static_cast<std::size_t>(request.index->game_count()) + 2);
    }

    // Games are read here, in order, and converted a batch at a time side by
    // side; their records are then taken in game order, so the pair and the
    // report are the same as from one game after the other. With helper
    // threads there are two batches: the helpers convert one while this
    // thread reads the games of the other.
    BatchWorkers workers(single ? 0 : BatchWorkers::helpers_for(most_import_workers));
    std::vector<WorkerScratch> scratch(workers.workers());
    // Comments are checked against the page their records are written in.
    for (WorkerScratch& mine : scratch) {
        mine.tokens.set_comment_check([alt_page = request.alt_codepage](std::string_view comment) {
            return comment_keeps_characters(comment, alt_page);
        });
    }
    // Without helpers a batch is a few games only: each game is converted
    // while its lines are still in the processor's caches.
    const std::size_t batch_size = single ? 1 : workers.workers() > 1 ? import_batch_games : lone_batch_games;
    std::vector<BatchGame> batches[2] = {std::vector<BatchGame>(batch_size),
                                         std::vector<BatchGame>(workers.workers() > 1 ? batch_size : 0)};
    std::size_t reading = 0;  // the batch being read
    std::size_t filled = 0;   // games read into it
    std::size_t started = 0;  // games of the other batch handed to the helpers (0: none)
    const auto convert_in = [&](std::vector<BatchGame>& batch) {
        return [&batch, &scratch, &request](std::size_t k, std::size_t w) {
            BatchGame& item = batch[k];
            WorkerScratch& mine = scratch[w];
            try {
                item.replaced_text = read_game_lines(item.game, mine.tags, mine.tokens);
                item.altered_comments = mine.tokens.comment_altered();
                item.built = build_import_record(*mine.g, mine.tags, mine.tokens, request.alt_codepage);
            } catch (...) {
                item.failure = std::current_exception();
            }
        };
    };
    const BatchWorkers::Job convert[2] = {convert_in(batches[0]), convert_in(batches[1])};
    // A batch still with the helpers when an exception leaves this function
    // is finished before its games and jobs go away.
    struct FinishOnExit {
        BatchWorkers& workers;
        ~FinishOnExit() { workers.wait(); }
    } finish_on_exit{workers};
    // Takes the records of the first count games of a converted batch.
    const auto take = [&](std::vector<BatchGame>& batch, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            BatchGame& item = batch[k];
            if (item.failure) std::rethrow_exception(std::exchange(item.failure, nullptr));
            const std::int64_t number = item.game.number;
            ImportRecord& built = item.built;
            switch (built.outcome) {
                case ImportRecord::Outcome::skipped:
                    result.issues.push_back({number, ImportIssue::Kind::skipped, built.reason});
                    break;
                case ImportRecord::Outcome::cut:
                    result.issues.push_back({number, ImportIssue::Kind::cut, built.reason});
                    break;
                case ImportRecord::Outcome::written:
                    if (!built.note.empty()) {
                        result.issues.push_back(
                            {number, ImportIssue::Kind::variation_cut, built.note});
                    }
                    break;
            }
            for (std::string& note : built.notes)
                result.issues.push_back({number, ImportIssue::Kind::note, std::move(note)});
            if (built.outcome != ImportRecord::Outcome::skipped) {
                if (item.replaced_text) {
                    result.issues.push_back({number, ImportIssue::Kind::note, replaced_text_note});
                    ++result.games_with_replaced_text;
                }
                if (item.altered_comments) {
                    result.issues.push_back({number, ImportIssue::Kind::note, altered_comment_note});
                    ++result.games_with_altered_comments;
                }
                if (built.players_cut)
                    result.issues.push_back({number, ImportIssue::Kind::note, players_cut_note});
                if (built.source_cut)
                    result.issues.push_back({number, ImportIssue::Kind::note, source_cut_note});
                if (built.players_cut || built.source_cut) ++result.games_with_cut_names;
                offsets.push_back(static_cast<std::int64_t>(data.size()));
                const std::vector<std::uint8_t> bytes = gf::encode_record(codec, built.record);
                data.insert(data.end(), bytes.begin(), bytes.end());
                result.written_games.push_back(number);
                ++result.games_written;
            }
            if (single) {
                result.wanted_written = built.outcome != ImportRecord::Outcome::skipped;
                if (built.outcome != ImportRecord::Outcome::written)
                    result.wanted_reason = built.reason;
            }
        }
    };
    // Ends the batch the helpers are converting and takes its records.
    const auto take_started = [&]() {
        if (started == 0) return;
        workers.wait();
        const std::size_t count = std::exchange(started, 0);
        take(batches[1 - reading], count);
    };
    // The batch just read: with helpers, handed to them after the one before
    // it is taken, and reading goes on in the other batch; else converted
    // and taken here.
    const auto batch_read = [&]() {
        if (batches[1].empty()) {
            workers.run(filled, convert[reading]);
            take(batches[reading], filled);
        } else {
            take_started();
            workers.start(filled, convert[reading]);
            started = filled;
            reading = 1 - reading;
        }
        filled = 0;
    };
    // Every game read so far converted and taken.
    const auto take_all = [&]() {
        if (filled > 0) batch_read();
        take_started();
    };

    auto opened = PgnGameReader::open(request.pgn_file);
    if (auto* open_error = std::get_if<std::string>(&opened)) {
        result.failure = *open_error;
    } else if (auto folder_error = check_output_folder(request.private_folder)) {
        result.failure = *folder_error;
    } else {
        PgnGameReader& reader = std::get<PgnGameReader>(opened);
        if (single && request.index != nullptr) {
            if (request.game_no > request.index->game_count()) {
                result.failure = "The PGN file has no game " + std::to_string(request.game_no);
            } else if (auto error = reader.seek_game(
                           request.game_no, request.index->line_of_game(request.game_no),
                           request.index->column_of_game(request.game_no))) {
                result.failure = *error;
            }
        }
        while (!result.failure) {
            if (progress.stop_requested()) {
                result.stopped = true;
                break;
            }
            PgnGame& game = batches[reading][filled].game;
            if (!reader.next_game(game)) {
                if (!reader.error().empty()) result.failure = reader.error();
                break;
            }
            ++result.games_read;
            window.set_status_panel(game_number_panel, std::to_string(game.number));
            if (!single && request.index != nullptr && game.number <= request.index->game_count()) {
                progress.set_progress_value(game.number);
            }
            window.process_events();
            if (single && game.number < request.game_no) continue;  // a file read without its index

            if (++filled == batch_size) batch_read();
            if (single) break;
        }
        take_all();  // the games read before the end, a stop or a failure
        result.skipped_lines = reader.skipped_lines();
        if (single && !result.wanted_written && result.wanted_reason.empty()) {
            result.wanted_reason =
                result.failure ? *result.failure
                               : "The PGN file has no game " + std::to_string(request.game_no);
        }
    }

    // The index describes exactly the records written.
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    const std::vector<std::uint8_t> index = gf::encode_cbi_index(codec, offsets);
    const bool own_output = !request.output_base.empty();
    const std::filesystem::path output =
        own_output ? request.output_base : import_scratch_path(request.private_folder);
    if (own_output && result.stopped) {
        result.games_written = 0;
        result.written_games.clear();
    } else if (auto error = gf::write_cbf_pair(output, data, index)) {
        result.failure = *error;
        result.games_written = 0;
        result.written_games.clear();
        result.wanted_written = false;
    }

    window.set_busy_pointer(false);
    if (!single) progress.set_progress_visible(false);
    progress.clear_stop_request();
    if (result.failure) window.message_box(*result.failure);
    // A click on a game of the list converts it alone: the list named the
    // skipped lines when it was read and shows each "?" in its columns, so
    // only a run over all games reports them.
    if (!single && !result.skipped_lines.empty())
        window.message_box(skipped_lines_message(request.pgn_file, result.skipped_lines));
    std::string errors = error_list_text(result.issues);
    if (!single) {
        const std::pair<std::int64_t, std::string (*)(std::int64_t)> counts[] = {
            {result.games_with_replaced_text, &replaced_text_summary},
            {result.games_with_altered_comments, &altered_comment_summary},
            {result.games_with_cut_names, &cut_names_summary},
        };
        for (const auto& [games, summary] : counts) {
            if (games == 0) continue;
            if (!errors.empty()) errors += "\r\n";
            errors += summary(games);
        }
    }
    if (!errors.empty()) window.message_box(errors);
    if (result.games_written == 0) window.message_box(game_not_loaded_message);
    return result;
}

}  // namespace korvane::pgn
