/*
 * Builds a book from a database: games are read in the request's list order, each game not from a
 * set-up position goes to a BookBuilder, and the builder's bytes are then written to the book
 * path. Reading shows progress and a running position count and ends early on a stop request; a
 * failure to open the database or to write the book shows its message and leaves written false.
 */
#include "openings/create_book.h"

#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/file_replacing.h"
#include "openings/book_file.h"

namespace korvane::openings {

namespace {

const std::string crlf = "\r\n";
constexpr int activity_panel = 10;
constexpr std::int32_t count_step = 50;

}  // namespace

CreateBookResult create_book(const CreateBookRequest& request, chess::WindowServices& window,
                             pgn::ConversionServices& progress)
{
    CreateBookResult result;
    // A stop request left from an earlier run would otherwise end this read at its first game.
    progress.clear_stop_request();
    // 6. and 7. The index of the open database.
    gamefiles::CbfCodecState codec;
    gamefiles::CbfRecordReader reader;
    if (auto message = reader.open(codec, request.database_name)) {
        window.message_box(*message);
        return result;
    }
    const auto& checked = reader.index();
    // A false answer from still_listed ends the run without any message.
    if (request.still_listed && !request.still_listed(checked)) return result;
    if (checked.game_count == 0) {
        window.message_box("No games:" + crlf + gamefiles::cbi_path(request.database_name).string());
        return result;
    }
    // 8. The capacity.
    std::int64_t capacity = (checked.game_count + 1) * request.book_depth;
    if (capacity > book_capacity_max) {
        window.message_box("File too big - max " + std::to_string(book_capacity_max) + " positions will be saved");
        capacity = book_capacity_max;
    }
    capacity = std::min(capacity, request.capacity);
    // 9.
    BookBuilder builder(request.book_depth, capacity);
    // 11.
    progress.set_progress_range(0, checked.game_count);
    progress.set_progress_visible(true);
    std::int32_t shown = 0;
    // 12. The read phase, in list order.
    for (std::int64_t i = 1; i <= checked.game_count; ++i) {
        window.process_events();
        if (progress.stop_requested()) {
            progress.clear_stop_request();
            break;
        }
        progress.set_progress_value(i);
        // list_order maps list position i to a game number; positions past its end read game i, so
        // an empty list reads the index in order.
        const std::int64_t g = static_cast<std::int64_t>(request.list_order.size()) >= i
                                    ? request.list_order[static_cast<std::size_t>(i - 1)]
                                    : i;
        ++result.games_read;
        auto record = reader.read(codec, g);
        bool decoded = std::holds_alternative<gamefiles::CbfRecord>(record);
        if (decoded) {
            const auto& r = std::get<gamefiles::CbfRecord>(record);
            const int eco = gamefiles::eco_number_from_header(r.header.player_len_byte, r.header.source_len_byte,
                                                              r.header.flags);
            // Set-up games count in games_read but add nothing and report no error.
            if ((r.header.flags & gamefiles::cbf_flag_setup) != 0) continue;
            decoded = builder.add_game(static_cast<std::int32_t>(g), eco, r.move_bytes);
        }
        // With stop_on_errors set, each game that fails to decode or be added is reported by
        // message; reading goes on either way.
        if (!decoded && request.stop_on_errors) window.message_box("error in game: " + std::to_string(g));
        // Panel 10 shows the count each time it reaches a multiple of 50.
        if (builder.count() / count_step != shown / count_step) {
            // Example: shown 100 and a count of 151 give 151 / 50 = 3, not 2, so the panel shows
            // 150.
            shown = builder.count() / count_step * count_step;
            window.set_status_panel(activity_panel, std::to_string(shown));
        }
    }
    reader.close();
    // The running count ends on the final number, which its steps of 50 may not have reached.
    if (builder.count() != shown) window.set_status_panel(activity_panel, std::to_string(builder.count()));
    // 13. The write phase: beside the book, then renamed over it.
    progress.set_progress_range(0, builder.count());
    const std::vector<std::uint8_t> bytes = builder.book_bytes();
    progress.set_progress_value(builder.count());
    progress.set_progress_visible(false);
    const std::filesystem::path target = book_path(request.book_name);
    // A failing write returns with written false and positions 0, while games_read keeps its
    // count.
    if (auto failure = gamefiles::write_file_replacing(target, bytes)) {
        window.message_box(*failure);
        return result;
    }
    // 14.
    result.written = true;
    result.positions = builder.count();
    window.message_box(std::to_string(builder.count()) + " positions saved");
    return result;
}

}  // namespace korvane::openings
