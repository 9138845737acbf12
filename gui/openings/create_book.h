// "Create book": the open CBF database becomes an opening book. The games
// are read in the order of the game list, their main lines replayed by the
// BookBuilder, and the book written beside its target and renamed over it,
// so that a failure keeps the old book.
#pragma once

#include "chess/window_services.h"
#include "gamefiles/cbi_index.h"
#include "openings/book_builder.h"
#include "pgn/conversion_services.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvane::openings {

struct CreateBookRequest {
    std::string database_name;              // the open database, path without extension
    std::vector<std::int64_t> list_order;   // game numbers in list order (empty: file order)
    std::string book_name;                  // the book to write, path without ".cbk"
    int book_depth = 40;
    bool stop_on_errors = true;
    std::int64_t capacity = book_capacity_max;  // at most 1,000,000
    // When set, asked with the index read whether the base is still the one
    // list_order was taken from; when not, nothing is written or shown.
    std::function<bool(const gamefiles::CbiIndex&)> still_listed;
};

struct CreateBookResult {
    bool written = false;
    std::int32_t positions = 0;
    std::int64_t games_read = 0;
};

// Builds and writes the book (create_book after the save dialog). Messages:
// the index's own, "No games:", "File too big - max 1000000 positions will
// be saved", "error in game: " (with stop_on_errors), the write failure, and
// at the end the number of positions and " positions saved". Panel 10 shows
// the count of positions every 50 new ones and, when the games have been
// read, the final count.
CreateBookResult create_book(const CreateBookRequest& request, chess::WindowServices& window,
                             pgn::ConversionServices& progress);

}  // namespace korvane::openings
