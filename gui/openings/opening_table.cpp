/*
 * Builds, refines and shows the opening tree of a book. make_opening_table opens the book and
 * reuses the tree pointers cached in BookTreeState unless the book or its record count changed,
 * then walks the tree. Depending on the request it then rewrites each record's ECO field with a
 * line sub-code, marks and re-orders the games of the matching database, and collects table rows
 * by stepping from records back toward the root. opening_table_grid lays those rows out for
 * display, and unrefine_book rewrites the fields without sub-codes. Both rewrites go through
 * rewrite_book, which builds the whole file in memory before replacing it.
 */
#include "openings/opening_table.h"

#include "chess/notation.h"
#include "chess/text_utils.h"
#include "database/list_pages.h"
#include "database/quick_sort.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/file_replacing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace korvane::openings {

namespace fs = std::filesystem;

namespace {

constexpr int activity_panel = 10;
constexpr int number_col_width = 400;
constexpr int move_col_width = 700;
constexpr int row_height = 400;
constexpr int header_font_size = 8;
constexpr int move_font_size = 9;
constexpr const char* chess_font = "KorvaneFonts";
constexpr std::size_t move_field = 8;

// Base names are compared ASCII case-insensitively. An empty first name never matches, not even
// another empty one.
bool same_base_name(const std::string& a, const std::string& b)
{
    return !a.empty() && chess::ascii_lower(chess::get_base_name(a)) == chess::ascii_lower(chess::get_base_name(b));
}

// x to the nearest whole number, ties to the even one.
int nearest(double x) { return static_cast<int>(std::nearbyint(x)); }

// Gives the last two decimal digits with a leading zero: 5 gives "05" and 123 gives "23".
std::string two_digits(int n)
{
    std::string text;
    text += static_cast<char>('0' + (n / 10) % 10);
    text += static_cast<char>('0' + n % 10);
    return text;
}

// Reads the whole book, lets edit change its records, and writes it beside
// the book and renames it over. A book that cannot be written gives the
// message; the book then stays as it was.
template <class Edit>
std::string rewrite_book(const BookFile& book, Edit edit)
{
    // The rights the write will run with (the effective user's) decide.
    if (::faccessat(AT_FDCWD, book.path().c_str(), W_OK, AT_EACCESS) != 0)
        return gamefiles::write_failure(book.path(), errno != 0 ? errno : EACCES);
    // The buffer holds every record, and record i (counted from 1) goes to offset (i - 1) *
    // book_record_size. edit sees the records in order 1 to n, and a record that fails to read
    // ends the rewrite before the file is touched.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(book.record_count()) * book_record_size);
    CbkEntry record;
    for (std::int32_t i = 1; i <= book.record_count(); ++i) {
        if (!book.read(i, record)) return record_out_of_range_message(book, i);
        edit(i, record);
        std::copy(record.bytes.begin(), record.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i - 1) * book_record_size));
    }
    // The book is written beside itself and then renamed over, so a failure leaves the old file in
    // place.
    if (auto failure = gamefiles::write_file_replacing(book.path(), bytes)) return *failure;
    return {};
}

}  // namespace

GridContents opening_table_grid(const OpeningTable& table, bool use_figurines)
{
    GridContents grid;
    // Example: max_depth 8 gives w = 4. That means 9 columns, headers 1 to 6 at move width, the
    // key in column 7 and column 8 left at width 0. Odd depths give .5 values, which nearest
    // rounds to even.
    const double w = table.max_depth / 2.0;
    const int lines = static_cast<int>(table.rows.size());
    // When the limit was reached, one extra row shows only its number. The two rows added to
    // grid.rows cover the header row and one row past the last.
    const int r_count = lines + (table.reached_limit ? 1 : 0);
    // 2.
    grid.cols = nearest(w + 5);
    grid.rows = r_count + 2;
    grid.fixed_rows = 1;
    grid.fixed_cols = 1;
    grid.merge_cells = platform::kMergeRestrictColumns;
    grid.merge_col.assign(static_cast<std::size_t>(grid.cols), 1);
    grid.col_width.assign(static_cast<std::size_t>(grid.cols), 0);
    grid.row_height.assign(static_cast<std::size_t>(grid.rows), 0);
    grid.col_width[0] = number_col_width;
    // 3.
    const int headers = nearest(w + 2);
    // Headers stop before grid.cols even when the formula asks for more.
    for (int j = 1; j <= headers && j < grid.cols; ++j) {
        grid.col_width[static_cast<std::size_t>(j)] = move_col_width;
        grid.cells.push_back(GridCell{0, j, std::to_string(j), {}, header_font_size, 0});
    }
    const int key_col = nearest(w + 3);
    if (key_col < grid.cols) grid.cells.push_back(GridCell{0, key_col, "key", {}, 0, 0});
    // 4.
    for (int i = 1; i <= r_count; ++i) {
        grid.row_height[static_cast<std::size_t>(i)] = row_height;
        grid.cells.push_back(GridCell{i, 0, std::to_string(i), {}, header_font_size, 0});
        if (i > lines) break;  // the row after the 99th line: its number only
        const OpeningTableRow& row = table.rows[static_cast<std::size_t>(i - 1)];
        if (key_col < grid.cols) grid.cells.push_back(GridCell{i, key_col, row.code, {}, 0, 0});
        const auto step = [&](int j) {
            return chess::to_figurine(chess::to_short_notation(row.steps[static_cast<std::size_t>(j)]), use_figurines);
        };
        int c = 0;
        // Each cell pairs steps j - 1 and j - 2, with j starting at depth and going down by two.
        // The first step is padded to eight characters so the second lines up. A j of 2 gives one
        // step, a j below 2 gives an empty cell, and step 0 (the depth text) is never shown.
        for (int j = row.depth(); j >= 0; j -= 2) {
            ++c;
            if (c >= grid.cols) break;
            std::string text;
            if (j >= 2) {
                text = step(j - 1);
                text.resize(move_field, ' ');
                if (j > 2) text += " " + step(j - 2);
            }
            grid.cells.push_back(GridCell{i, c, text, chess_font, move_font_size, 0});
        }
    }
    return grid;
}

bool book_older_than_base(const std::string& database_name, const std::string& book_name)
{
    // Only a book with the database's own base name is compared. An unreadable time on either file
    // gives false.
    if (!same_base_name(database_name, book_name)) return false;
    std::error_code e1;
    std::error_code e2;
    const auto cbf_time = fs::last_write_time(gamefiles::cbf_path(database_name), e1);
    const auto cbk_time = fs::last_write_time(book_path(book_name), e2);
    return !e1 && !e2 && cbf_time > cbk_time;
}

MakeOpeningTableResult make_opening_table(BookTreeState& state, const MakeOpeningTableRequest& request,
                                          database::GameDatabase& db, const chess::GameOptions& options,
                                          chess::WindowServices& window, TreeProgress& progress)
{
    MakeOpeningTableResult result;
    result.record_no = request.record_no;
    // 1. and 2.
    auto opened = BookFile::open(request.book_name);
    if (auto* message = std::get_if<std::string>(&opened)) {
        result.error = *message;
        window.message_box(*message, file_message_icon(*message));
        return result;
    }
    const BookFile& book = std::get<BookFile>(opened);
    const std::int32_t n = book.record_count();
    if (n == 0) {
        result.error = "Damaged book:\r\n" + book.path().string() + "\r\nthe book holds no positions";
        window.message_box(result.error, file_message_icon(result.error));
        return result;
    }
    // 3.
    if (!state.pointers.built || state.pointers.book_name != request.book_name ||
        state.pointers.record_count() != n) {
        // The pointers cached in state are rebuilt only when none exist, the book name differs, or
        // the record count changed. A rebuild failure leaves result.ran false.
        if (std::string error = build_tree_pointers(state.pointers, book, request.book_name, window, progress);
            !error.empty()) {
            result.error = error;
            window.message_box(error);
            return result;
        }
    }
    const TreePointers& pointers = state.pointers;
    // 4.
    TreeWalk walk(n, request.book_branches, request.book_games_in_line);
    std::int32_t start = request.record_no;
    // Refining and showing the table walk from the tree's root, when one was found, instead of
    // from the requested record.
    if ((request.refine || request.show_table) && pointers.root >= 1) start = pointers.root;
    std::string error;
    result.record_no = walk_opening_tree(pointers, walk, book, start, window, progress, error);
    if (!error.empty()) {
        result.error = error;
        window.message_box(error);
        return result;
    }
    result.ran = true;
    result.tree_nodes = walk.nodes;
    result.line_counter = walk.line_counter;
    // 5. The refine pass.
    if (request.refine) {
        window.set_status_panel(activity_panel, "Processing keys");
        // For each record u, refining stores eco[u] + sub * eco_subcode_factor - 32768. Here sub
        // is line_counter[u] minus line_counter_base, clamped at 0 for records on no counted line.
        // For example, eco 113 at counter base + 3 stores 113 + 3 * eco_subcode_factor - 32768.
        const std::string failure = rewrite_book(book, [&](std::int32_t i, CbkEntry& record) {
            const auto u = static_cast<std::size_t>(i);
            const int sub = std::max(0, walk.line_counter[u] - line_counter_base);
            set_eco_field(record, static_cast<std::int16_t>(pointers.eco[u] + sub * eco_subcode_factor - 32768));
        });
        window.set_status_panel(activity_panel, "");
        if (!failure.empty()) {
            result.error = failure;
            window.message_box(failure);
            return result;
        }
    }
    // 6. The book's own base: marks, and the list re-ordered when refining.
    database::DatabaseState& ds = db.state;
    // Marks and ordering apply only when the open database shares the book's base name.
    if (same_base_name(ds.database_name, request.book_name)) {
        if (book_older_than_base(ds.database_name, request.book_name))
            window.message_box(book_older_message);
        window.set_status_panel(activity_panel, std::to_string(walk.nodes.size()));
        const std::int64_t game_count = ds.game_count;
        // The marks are grown to game_count so every reached game can be marked.
        if (static_cast<std::int64_t>(ds.game_marks.size()) < game_count)
            ds.game_marks.resize(static_cast<std::size_t>(game_count), false);
        // Every game starts with key game_count. Nodes are visited from last to first, so the
        // earliest node naming a game sets its key last, and key[g] becomes that node's 1-based
        // position in the walk.
        std::vector<std::int64_t> key(static_cast<std::size_t>(game_count) + 1, game_count);
        for (std::size_t i = walk.nodes.size(); i >= 1; --i) {
            const std::int32_t g = pointers.first_game[static_cast<std::size_t>(walk.nodes[i - 1])];
            if (g >= 1 && g <= game_count) {
                ds.game_marks[static_cast<std::size_t>(g - 1)] = true;
                key[static_cast<std::size_t>(g)] = static_cast<std::int64_t>(i);
            }
        }
        if (request.refine && game_count > 0) {
            std::vector<std::int64_t> numbers(static_cast<std::size_t>(game_count) + 1, 0);
            for (std::int64_t g = 1; g <= game_count; ++g) numbers[static_cast<std::size_t>(g)] = g;
            // Sorting the numbers by key puts games reached at walk positions below game_count
            // first, in walk order, followed by the games that kept key game_count.
            database::quick_sort(key, numbers, 1, game_count);
            ds.list_game_numbers.assign(numbers.begin() + 1, numbers.end());
            ds.list_columns = ds.list_game_numbers;
            // Only the first page of the re-ordered list is loaded.
            const std::int64_t rows = std::min(ds.list_page_rows, game_count);
            database::load_game_list(db, window, options, ds.database_name, 1, rows, false);
        }
    }
    // 7. The opening table.
    if (request.show_table) {
        window.set_busy_pointer(true);
        window.set_status_panel(activity_panel, "Creating opening table");
        // Entry 0 is a placeholder, so opening_table_records[k] is the record of table row k.
        state.opening_table_records.assign(1, 0);
        auto work = std::make_unique<chess::GameState>();
        const int node_count = static_cast<int>(walk.nodes.size());
        // The loop stops at node_count - 1 because each node is compared with the node after it,
        // so the last node never becomes a row.
        for (int i = 1; i <= node_count - 1; ++i) {
            std::int32_t r = walk.nodes[static_cast<std::size_t>(i - 1)];
            const std::int32_t counter = walk.line_counter[static_cast<std::size_t>(r)];
            // 1.
            if (counter < line_counter_base) break;
            // 2. A line is shown once, by the last record of a run sharing one code.
            const std::int32_t next = walk.nodes[static_cast<std::size_t>(i)];
            if (walk.line_counter[static_cast<std::size_t>(next)] == counter &&
                pointers.eco[static_cast<std::size_t>(next)] == pointers.eco[static_cast<std::size_t>(r)])
                continue;
            // 3.
            if (static_cast<int>(result.table.rows.size()) + 1 >= table_rows_max) {
                // Row 100 shows its number and holds no record.
                result.table.reached_limit = true;
                // The limit row's entry is 0, so it maps to no record.
                state.opening_table_records.push_back(0);
                break;
            }
            OpeningTableRow row;
            row.record = r;
            // 5.
            const int e = pointers.eco[static_cast<std::size_t>(r)];
            // The code reverses eco_table_number. For e = 113 it gives 'B' and 112 % 100 = 12, and
            // with counter base + 3 the code is "B12/03". An ECO of 0 leaves the code empty.
            if (e != 0)
                row.code = std::string(1, static_cast<char>('A' + (e - 1) / 100)) + two_digits((e - 1) % 100) + "/" +
                           two_digits(counter - line_counter_base);
            // 6.
            row.steps.emplace_back();
            bool failed = false;
            // Each call returns the move leading into r and replaces r with its parent's number.
            // Steps therefore run from the record toward the root, until r reaches 0 or
            // line_steps_max is hit.
            while (r > 0 && row.depth() < line_steps_max) {
                std::int32_t parent_no = 0;
                const std::int32_t before = r;
                std::string move = book_move_from_parent(request.book_name, before, parent_no, r, *work, window);
                // A book that fails while lines are named ends the table.
                if (r == before && move.empty()) {
                    failed = true;
                    break;
                }
                row.steps.push_back(std::move(move));
            }
            // A failed line is dropped and ends the whole table; the rows already made are kept.
            if (failed) break;
            row.steps[0] = std::to_string(row.depth());
            // The widest line sets max_depth, which opening_table_grid uses for the column count.
            result.table.max_depth = std::max(result.table.max_depth, row.depth());
            state.opening_table_records.push_back(row.record);
            result.table.rows.push_back(std::move(row));
        }
        window.set_status_panel(activity_panel, "");
        window.set_busy_pointer(false);
    }
    return result;
}

std::string unrefine_book(const std::string& book_name, chess::WindowServices& window, TreeProgress& progress)
{
    auto opened = BookFile::open(book_name);
    if (auto* message = std::get_if<std::string>(&opened)) {
        window.message_box(*message, file_message_icon(*message));
        return *message;
    }
    const BookFile& book = std::get<BookFile>(opened);
    window.set_busy_pointer(true);
    // The range starts at 0, while the callback reports records 1 to record_count.
    progress.set_progress_range(0, book.record_count());
    progress.set_progress_visible(true);
    const std::string failure = rewrite_book(book, [&](std::int32_t i, CbkEntry& record) {
        progress.set_progress_value(i);
        // Keeps the remainder, modulo eco_subcode_factor, of the field shifted by 32768. A field
        // refined as E + S * eco_subcode_factor - 32768, with 0 ≤ E < eco_subcode_factor, becomes
        // E - 32768. That is the value refining would store with sub 0.
        set_eco_field(record, static_cast<std::int16_t>((eco_field(record) + 32768) % eco_subcode_factor - 32768));
    });
    window.set_busy_pointer(false);
    progress.set_progress_visible(false);
    // The message is shown here and also returned, so the caller gets the same text.
    if (!failure.empty()) window.message_box(failure);
    return failure;
}

}  // namespace korvane::openings
