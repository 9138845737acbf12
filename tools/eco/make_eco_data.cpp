// Makes the ECO data that ships in data/ from the named opening lines of
// the ECO data files (eco/a.tsv .. e.tsv), with the program's own code:
//   data/chessfiles/devudazi.txt   the ECO text table
//   data/devudazi.cbf, .cbi        the table imported ("Import devudazi.txt"): the ECO base
//   data/books/ECOMast.cbf, .cbi   the same games, the base of the shipped book
//   data/books/ECOMast.cbk         the book built from them at depth 40, refined
// Usage: korvane_make_eco_data <folder of the .tsv files> <data folder>
#include "eco_table_text.h"

#include "database/game_database.h"
#include "openings/create_book.h"
#include "openings/eco_import.h"
#include "openings/opening_table.h"

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using namespace korvane;
namespace fs = std::filesystem;

constexpr int book_depth = 40;
constexpr int book_branches = 2;
constexpr int book_games_in_line = 5;

// A window that prints its messages.
class PrintingWindow : public chess::WindowServices {
public:
    void message_box(std::string_view text, korvane::chess::MessageIcon = korvane::chess::MessageIcon::none) override {
        std::cout << text << "\n";
    }
};

bool copy_pair(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    for (const char* ext : {".cbf", ".cbi"}) {
        fs::path a = from;
        a += ext;
        fs::path b = to;
        b += ext;
        fs::copy_file(a, b, fs::copy_options::overwrite_existing, error);
        if (error) {
            std::cerr << "cannot write " << b << ": " << error.message() << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: korvane_make_eco_data <folder of the .tsv files> <data folder>\n";
        return 2;
    }
    const fs::path eco_folder = argv[1];
    const fs::path data = argv[2];
    // 1. The text table.
    std::vector<tools::EcoRow> rows;
    for (const char* name : {"a.tsv", "b.tsv", "c.tsv", "d.tsv", "e.tsv"}) {
        auto read = tools::read_eco_rows((eco_folder / name).string());
        if (auto* error = std::get_if<std::string>(&read)) {
            std::cerr << *error << "\n";
            return 1;
        }
        auto& part = std::get<std::vector<tools::EcoRow>>(read);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    const fs::path table = data / "chessfiles" / "devudazi.txt";
    std::error_code error;
    fs::create_directories(table.parent_path(), error);
    {
        std::ofstream out(table, std::ios::binary);
        out << tools::eco_table_text(rows);
        if (!out) {
            std::cerr << "cannot write " << table << "\n";
            return 1;
        }
    }
    std::cout << rows.size() << " openings written to " << table.string() << "\n";
    // 2. The import, into a scratch pair, copied to its two places.
    const fs::path scratch = fs::temp_directory_path() / ("korvane-eco-" + std::to_string(::getpid()));
    fs::create_directories(scratch, error);
    PrintingWindow window;
    const openings::EcoImportResult imported = openings::convert_eco_file(table, scratch / "temp_eco", window);
    if (!imported.converted || !copy_pair(scratch / "temp_eco", data / "devudazi") ||
        !copy_pair(scratch / "temp_eco", data / "books" / "ECOMast")) {
        fs::remove_all(scratch, error);
        return 1;
    }
    fs::remove_all(scratch, error);
    // 3. The book, in file order.
    pgn::HeadlessConversionServices progress;
    openings::CreateBookRequest request;
    request.database_name = (data / "books" / "ECOMast").string();
    request.book_name = request.database_name;
    request.book_depth = book_depth;
    const openings::CreateBookResult built = openings::create_book(request, window, progress);
    if (!built.written) return 1;
    // 4. Refined. No database is open, so no game list is marked or sorted.
    database::GameDatabase db;
    openings::BookTreeState state;
    openings::MakeOpeningTableRequest refine;
    refine.book_name = request.book_name;
    refine.refine = true;
    refine.book_branches = book_branches;
    refine.book_games_in_line = book_games_in_line;
    openings::TreeProgress tree_progress;
    const openings::MakeOpeningTableResult refined =
        openings::make_opening_table(state, refine, db, chess::GameOptions{}, window, tree_progress);
    if (!refined.error.empty()) return 1;
    std::cout << "book refined: " << refined.tree_nodes.size() << " lines\n";
    return 0;
}
