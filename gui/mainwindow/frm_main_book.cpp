// The main window's side of the opening books: the Book menu, "Create book"
// of the Technical menu, the toolbar's "LoadBook", the book browser window
// and the opening table in the grid window. The work itself is the openings
// library's.
#include <QAction>
#include <QFile>
#include <QPushButton>

#include "book_dialog.h"
#include "input_box.h"
#include "chess/text_utils.h"
#include "database/list_check.h"
#include "database/list_pages.h"
#include "frm_main.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/temp_game_writer.h"
#include "openings/book_browser.h"
#include "openings/classify_game.h"
#include "openings/create_book.h"
#include "openings/eco_base.h"
#include "openings/eco_import.h"
#include "openings/frm_browse_tree.h"
#include "openings/opening_table.h"
#include "search/position_commands.h"
#include "statistics/frm_cross_table.h"
#include "status_panels.h"

namespace korvane::mainwindow {

namespace fs = std::filesystem;

namespace {

// Paths pass between QString and std::string through QFile's file-name encoding, so
// std::filesystem and the openings library get the bytes the file system uses, and the window gets
// readable text back.
std::string encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString decoded(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Uses the error_code overload, so a missing or unreadable path gives false instead of throwing; a
// folder also counts as absent.
bool file_exists(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// A chosen file's path without its extension: its folder and base name.
std::string without_extension(const std::string& path)
{
    // Joins the parent folder with chess::get_base_name's result; callers add ".cbk", ".cbf" or
    // ".cbi" themselves when they need a file.
    const fs::path p(path);
    return (p.parent_path() / chess::get_base_name(path)).string();
}

// Base names are lowered byte by byte, with the cast to unsigned char keeping std::tolower defined
// for high bytes. An empty a always gives false, so when no database is open it never matches the
// book, even if b's base name is empty too.
bool same_base_name(const std::string& a, const std::string& b)
{
    std::string x = chess::get_base_name(a);
    std::string y = chess::get_base_name(b);
    for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !a.empty() && x == y;
}

}  // namespace

// book_tree_ is created here, and later handlers use it without a null check, so this must run
// before any book command fires.
void frmMain::setupBookCommands()
{
    book_tree_ = std::make_unique<openings::BookTreeState>();
    // Actions that are null are skipped; each one present is enabled and calls the member handler
    // that the lambda captured by value.
    const auto wire = [this](QAction* action, void (frmMain::*handler)()) {
        if (action == nullptr) return;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    wire(mnuLoadBook, &frmMain::mnuLoadBook_Click);
    wire(mnuSearchBook, &frmMain::mnuSearchBook_Click);
    wire(mnuRefine, &frmMain::mnuRefine_Click);
    wire(mnuUnrefine, &frmMain::mnuUnrefine_Click);
    wire(mnuShowFromBook, &frmMain::mnuShowFromBook_Click);
    wire(mnuShowTree, &frmMain::mnuShowTree_Click);
    wire(mnuClassifyGameOpening, &frmMain::mnuClassifyGameOpening_Click);
    wire(mnuImport, &frmMain::mnuImport_Click);
    wire(mnuCreateBook, &frmMain::mnuCreateBook_Click);
}

// The name goes into both the options and the database state so both hold the same book. Clearing
// pointers.built makes the next opening table rebuild its tree for the new book.
void frmMain::set_book_name(const std::string& name)
{
    options_.book_name = name;
    db_.state.book_name = name;
    if (book_tree_) book_tree_->pointers.built = false;
    StatusBar1->setPanelText(database::book_panel, decoded(chess::get_base_name(name)) + QStringLiteral(".cbk"));
}

// The dialog starts in the data folder's "books" subfolder; a cancel (no value) or an empty choice
// leaves the current book unchanged.
void frmMain::mnuLoadBook_Click()
{
    BookDialogRequest request;
    request.title = QStringLiteral("Select book");
    request.folder = decoded((paths_.data_folder / "books").string());
    request.filter = QStringLiteral("Korvane books (*.cbk)");
    const std::optional<QString> chosen = askBookFile(this, request);
    if (!chosen || chosen->isEmpty()) return;
    set_book_name(without_extension(encoded(*chosen)));
}

// Only a non-PGN database that has a name and at least one game can feed a book; otherwise only
// the message is shown.
void frmMain::mnuCreateBook_Click()
{
    const database::DatabaseState& s = db_.state;
    // A busy database returns at once, which also skips the reset of pointers.built at the end.
    if (db_.busy) return;
    if (s.database_type != database::type_pgn && !s.database_name.empty() && s.game_count != 0) {
        stop_request_ = false;
        BookDialogRequest request;
        request.title = QStringLiteral("Select chess book name");
        request.folder = decoded(fs::path(s.database_name).parent_path().string());
        request.file = decoded(s.database_name);
        request.filter = QStringLiteral("Korvane position (*.cbk)");
        request.save = true;
        if (const std::optional<QString> chosen = askBookFile(this, request); chosen && !chosen->isEmpty()) {
            // The games are read in list order: a list whose base changed on
            // disk since it was loaded is loaded again instead.
            const auto list = database::check_list(db_, dw_, game_->options);
            // When the list can't be checked, the write is finished and the handler returns before
            // pointers.built is reset.
            if (!list) {
                afterWrite();
                return;
            }
            bool changed = false;  // the index the book was built from is not the one listed
            openings::CreateBookRequest create;
            create.database_name = s.database_name;
            create.list_order = list->games(database::ListRows{});
            create.still_listed = list->confirmation(changed);
            create.book_name = without_extension(encoded(*chosen));
            create.book_depth = game_->options.book_depth;
            create.stop_on_errors = game_->options.stop_on_errors;
            openings::CreateBookResult result;
            {
                // The inner block limits the long operation's lifetime to the create_book call, so
                // it has ended before any reload or set_book_name.
                database::LongOperation operation(db_);
                result = openings::create_book(create, *this, *this);
            }
            // A changed index reloads the list and returns, so even a written book is not made the
            // current one.
            if (changed) {
                database::reload_changed_list(db_, dw_, game_->options);
                afterWrite();
                return;
            }
            // set_book_name also clears pointers.built, and the line after the branch clears it
            // again on every path that reaches it.
            if (result.written) set_book_name(create.book_name);
        }
    } else {
        message_box("Load a CBF file first");
    }
    // Reached after the message, after a cancelled dialog and after a run without a change.
    book_tree_->pointers.built = false;
}

void frmMain::show_book_position(std::int32_t record, bool set_board)
{
    openings::BrowseHost host;
    // A set browse_presenter takes the view. Otherwise a local frmBrowseTree shows it, and that
    // window lives only for the showRecord call.
    host.show = [this](const openings::BrowseView& view) {
        if (browse_presenter) return browse_presenter(view);
        openings::frmBrowseTree window(this);
        window.load_games = [this](std::int32_t shown) { loadGamesFromBook(shown); };
        return window.showRecord(view);
    };
    host.write_temp_game = [this] {
        if (auto failure = gamefiles::write_temp_game(*game_, files_)) message_box(*failure);
    };
    host.set_skip_paint = [this](bool skip) { skip_form_paint_ = skip; };
    openings::show_book_position(record, set_board, *game_, options_.book_name, host);
    // The paint flag is cleared after the browse, whatever the host set during it.
    skip_form_paint_ = false;
}

void frmMain::mnuSearchBook_Click()
{
    // Only a found record (non-zero) with the browse flag set opens the browser, and the board is
    // then left as it is.
    const openings::SearchBookResult result = openings::search_position_from_book(*game_, options_.book_name);
    if (result.record != 0 && result.browse) show_book_position(result.record, false);
}

void frmMain::loadGamesFromBook(std::int32_t record)
{
    const std::string& book = options_.book_name;
    // The open of the book's base, the marking and the write wait for a
    // writer at work one writer wait in all.
    gamefiles::CommandWriterWait writer_wait;
    // 1. The book's base becomes the open database when another is open.
    if (!same_base_name(db_.state.database_name, book)) {
        // Both the .cbf and the .cbi file must exist, though the message names only the .cbf file.
        if (!file_exists(gamefiles::cbf_path(book)) || !file_exists(gamefiles::cbi_path(book))) {
            message_box("Cannot find " + book + ".cbf");
            return;
        }
        if (!open_database(book + ".cbf")) return;
    }
    // 2. to 6. The games that reach the line's position go to the export
    // target.
    if (search::load_book_line_games(db_, dw_, game_->options, book, record, exportFile(), targetDialog()).ran)
        afterWrite();
}

void frmMain::mnuShowFromBook_Click()
{
    // The default answer is the book's record count.
    std::int32_t records = 0;
    {
        // The book is opened inside its own block, so the BookFile is gone before the input box
        // appears.
        auto opened = openings::BookFile::open(options_.book_name);
        if (const auto* message = std::get_if<std::string>(&opened)) {
            message_box(*message);
            return;
        }
        records = std::get<openings::BookFile>(opened).record_count();
    }
    const std::optional<QString> answer = askInputBox(this, QStringLiteral("Position number ?"),
                                                      QStringLiteral("Show position from book"),
                                                      QString::number(records));
    // A cancelled box gives 0. For a book of 120 records the box offers "120", and typing 0 or 121
    // shows nothing.
    const std::int32_t n = answer ? openings::typed_record_number(answer->toStdString()) : 0;
    // A number outside the book shows nothing.
    if (n < 1 || n > records) return;
    show_book_position(n, true);
}

openings::MakeOpeningTableResult frmMain::runOpeningTable(std::int32_t record, bool refine, bool show_table)
{
    openings::MakeOpeningTableRequest request;
    request.book_name = options_.book_name;
    request.record_no = record;
    request.refine = refine;
    request.show_table = show_table;
    // Both counts are raised to at least 1, so an option of 0 or less runs as 1.
    request.book_branches = std::max(1, options_.book_branches);
    request.book_games_in_line = std::max(1, options_.book_games_in_line);
    openings::MakeOpeningTableResult result;
    {
        database::LongOperation operation(db_);
        // The long operation spans only the table build; the list page is redrawn after it has
        // ended.
        result = openings::make_opening_table(*book_tree_, request, db_, game_->options, *this, *this);
    }
    // The run marks games of the book's own base: the page shown is drawn
    // again with the marks the list holds now.
    database::vscroll_change(db_, *this, game_->options);
    return result;
}

void frmMain::mnuRefine_Click()
{
    const std::string& book = options_.book_name;
    // The base from the book's own folder, through the open command.
    if (same_base_name(db_.state.database_name, book) && file_exists(gamefiles::cbf_path(book)) &&
        file_exists(gamefiles::cbi_path(book))) {
        if (!open_database(book + ".cbf")) return;
    }
    // Every mark is cleared first, so after the run the marks come only from this refine.
    std::fill(db_.state.game_marks.begin(), db_.state.game_marks.end(), false);
    // Record 0, refining, no table shown; the result is not used.
    runOpeningTable(0, true, false);
}

void frmMain::mnuUnrefine_Click()
{
    // The long operation covers the whole unrefine call.
    database::LongOperation operation(db_);
    openings::unrefine_book(options_.book_name, *this, *this);
}

statistics::frmCrossTable& frmMain::crossTableWindow()
{
    // The window is created once with this form as parent; its three callbacks are set only then.
    if (frmCrossTable1 == nullptr) {
        frmCrossTable1 = new statistics::frmCrossTable(this);
        frmCrossTable1->show_tree_position = [this](std::int32_t record, int col) { showTreePosition(record, col); };
        frmCrossTable1->open_database_name = [this] { return db_.state.database_name; };
        frmCrossTable1->open_game = [this](std::int64_t game) { openListedGame(game); };
    }
    return *frmCrossTable1;
}

void frmMain::openListedGame(std::int64_t game)
{
    // The first row of the list's order that holds the game.
    for (std::int64_t row = 1; row <= db_.state.game_count; ++row) {
        if (database::listed_game(db_.state, row) != game) continue;
        // With game 57 at row 3 and 20 rows a page, the page runs from row 3 to 23, and the click
        // on index 0 selects the game's row.
        database::show_list_page(db_, *this, game_->options, row, row + db_.state.list_page_rows);
        showGameList();
        ListView1_Click(0, false);
        return;
    }
}

void frmMain::mnuShowTree_Click()
{
    const openings::MakeOpeningTableResult result = runOpeningTable(0, false, true);
    if (!result.ran) return;
    // Called only for its side of creating the window; frmCrossTable1 is used directly after it.
    crossTableWindow();
    frmCrossTable1->tree_grid_mode = true;
    // The records are copied so the grid's clicks can map cells back to book records.
    frmCrossTable1->opening_table_records = book_tree_->opening_table_records;
    frmCrossTable1->setGrid(openings::opening_table_grid(result.table, game_->options.use_figurines));
    frmCrossTable1->setWindowTitle(QStringLiteral("Opening table"));
    frmCrossTable1->Command1->setText(QStringLiteral("Book: ") + decoded(options_.book_name) + QStringLiteral(".cbk"));
    frmCrossTable1->Command1->setVisible(true);
    frmCrossTable1->Command2->setVisible(false);
    frmCrossTable1->show();
    // Form_Resize runs after show so the layout fits the grid just set.
    frmCrossTable1->Form_Resize();
}

void frmMain::showTreePosition(std::int32_t record, int col)
{
    // The book is opened anew on each click.
    auto opened = openings::BookFile::open(options_.book_name);
    if (auto* message = std::get_if<std::string>(&opened)) {
        message_box(*message);
        return;
    }
    const openings::BookFile& book = std::get<openings::BookFile>(opened);
    bool outside = false;
    std::int32_t shown_from = record;
    const std::int32_t shown = statistics::tree_click_record(
        record, col, book.record_count(), [&](std::int32_t n, int& ply, std::int32_t& parent_no) {
            if (!book.read(n, game_->current_cbk_entry)) {
                outside = true;
                shown_from = n;
                return false;
            }
            ply = openings::record_ply(game_->current_cbk_entry);
            parent_no = openings::parent(game_->current_cbk_entry);
            return true;
        });
    if (outside) {
        message_box(openings::record_out_of_range_message(book, shown_from));
        return;
    }
    // The found record is shown with the board set to its position.
    show_book_position(shown, true);
}

void frmMain::mnuClassifyGameOpening_Click()
{
    // The callback resets the evaluation chart.
    openings::classify_game_opening(*game_, options_.book_name, db_.state.database_name,
                                    [this] { reset_eval_chart(); });
}

void frmMain::mnuImport_Click()
{
    database::LongOperation operation(db_);
    // The ECO table from the data folder is converted into a base in the private folder under one
    // long operation.
    openings::convert_eco_file(paths_.data_folder / openings::eco_table_relative_path,
                               files_.private_folder / openings::eco_import_base_name, *this);
}

void frmMain::classify_game1()
{
    database::LongOperation operation(db_);
    // The current game is classified against the ECO base in the data folder, under a long
    // operation.
    openings::classify_against_eco_base(*game_, paths_.data_folder / openings::eco_base_name, *this);
}

}  // namespace korvane::mainwindow
