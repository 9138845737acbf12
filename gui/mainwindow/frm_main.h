// The main window of Korvane: the board with its move entry, the move text,
// the FEN box, the status panels, the evaluation chart and the room of the
// game list; it starts and ends the program's run (settings, recent files)
// and implements the window services through which the game model shows
// what it does, and the navigation window through which the navigation
// library steps through the shown game.
#pragma once

#include <QFont>
#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "board_view.h"
#include "chess/game_state.h"
#include "chess/window_services.h"
#include "database/game_database.h"
#include "database/write_targets.h"
#include "engineplay/engine_window.h"
#include "fen_box.h"
#include "gamefiles/gamefiles_state.h"
#include "main_window_layout.h"
#include "navigation/move_navigation.h"
#include "navigation/navigation_window.h"
#include "openings/book_browser.h"
#include "openings/opening_table.h"
#include "options.h"
#include "pgn/conversion_services.h"
#include "recent_files.h"
#include "search/position_search.h"
#include "search/search_criteria.h"
#include "statistics/player_statistics.h"

class QAbstractItemModel;
class QAction;
class QFont;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTableView;
class QTextEdit;
class QTimer;
class QToolBar;

namespace korvane::engineplay {
class EnginePlay;
}

namespace korvane::statistics {
class frmCrossTable;
class frmEco;
}  // namespace korvane::statistics

namespace korvane::platform {
class DeliveryHold;
class EngineProcess;
class StatusPanels;
}  // namespace korvane::platform

namespace korvane::mainwindow {

class CoolBar;
class EvalChartView;
class MoveTextView;

// The game list has the 15 columns of the database library's list model.
inline constexpr int kGameListColumnCount = database::list_column_count;

// The colour of the game line, the first line of a game's move text.
inline constexpr chess::Colour kGameLineColour = 1600010;

// Where the window finds and keeps its files; tests point them at scratch folders.
struct MainWindowPaths {
    std::filesystem::path data_folder;         // read-only: graphics/, help/, books/
    std::filesystem::path settings_file;       // korvane.ini
    std::filesystem::path recent_files_store;  // the "Recent Files" store
    std::filesystem::path home_folder;         // default save folder
    std::filesystem::path engine_path;         // the vlek beside korvane
};

// Returns the paths of a normal run (the data folder, the private per-user
// folder), or a message when one of them cannot be found or made.
std::variant<MainWindowPaths, std::string> defaultMainWindowPaths();

class frmMain : public QMainWindow,
                public chess::WindowServices,
                public engineplay::EngineWindow,
                public navigation::NavigationWindow,
                public pgn::ConversionServices {
    Q_OBJECT

  public:
    // Runs the start-up: settings, recent files, layout, board bitmaps, the
    // chess font, the game-list columns, the empty chart and the start
    // position. arguments are the command-line arguments after the program
    // name: the first is taken unchanged as the database to open.
    frmMain(const MainWindowPaths& paths, const QStringList& arguments, QWidget* parent = nullptr);
    ~frmMain() override;

    // --- window services ---------------------------------------------------
    void set_status_panel(int panel, std::string_view text) override;
    void rtf_append(std::string_view text, bool bold, chess::Colour colour) override;
    void rtf_insert(std::string_view text, int position, bool bold, chess::Colour colour) override;
    void rtf_delete(int position, int length) override;
    void clear_move_text() override;
    std::string move_text_plain() const override;
    int move_text_length() const override;
    void set_move_text_visible(bool visible) override;
    void set_move_text_height(int twips) override;
    void select_move_text(int start, int length) override;
    void focus_move_text() override;
    void scroll_move_text_to_end() override;
    void draw_board(chess::GameState& g) override;
    void animate_move(int fr, int ff, int tr, int tf, int cr, int cf,
                      std::string_view letter) override;
    void show_move_status(const chess::GameState& g, bool white) override;
    void show_player_labels(const chess::GameHeader& header) override;
    void message_box(std::string_view text,
                     chess::MessageIcon icon = chess::MessageIcon::none) override;
    bool ask_yes_no(std::string_view text) override;
    void process_events() override;
    void set_busy_pointer(bool busy) override;
    void set_analysis_panel_visible(bool visible) override;
    void set_analysis_button(int image, std::string_view tooltip, bool checked) override;
    void set_chart_visible(bool visible) override;
    void set_eval_chart(const chess::EvalChart& chart) override;
    void focus_game_list() override;
    void stop_engines() override;

    // --- navigation window -----------------------------------------------------
    int move_text_caret() const override;
    bool move_text_is_visible() const override;
    void close_comment_box() override;
    void set_chart_marker(int row) override;

    // --- progress of long operations (ProgressBar1 and the stop request) -------
    void set_progress_range(std::int64_t minimum, std::int64_t maximum) override;
    void set_progress_value(std::int64_t value) override;
    void set_progress_visible(bool visible) override;
    bool stop_requested() const override { return stop_request_; }
    void clear_stop_request() override { stop_request_ = false; }

    // --- databases and the game list ------------------------------------------
    // Opens the database at path (full path, or a base path that keeps the
    // type of the database open before); on success the first page is
    // listed and the settings are saved. Returns whether it was opened.
    bool open_database(const std::string& path);
    // "Open database": the open dialog, then the chosen file is opened.
    void mnuOpendb_Click();
    // Recent-file item index (1..6): moves it to the top and opens it.
    void mnuFileRecentFileItem_Click(int index);
    // "New database": an empty list, no database open.
    void mnuNewDataBase_Click();
    // A press on row (0-based on the page shown) of the game list. Returns
    // true when it showed no game of the row: the list was loaded again
    // instead (another program changed its base), or the game could not be
    // loaded. The press then selects nothing in the list.
    bool ListView1_Click(int row, bool right_button);
    // Whether point (in the list's viewport) lies on a row's check box.
    bool onListCheckBox(QPoint point) const;
    // A key in the game list (PageUp 33, PageDown 34, End 35, Home 36).
    void ListView1_KeyDown(int key_code);
    // The scroll bar beside the list moved to value.
    void VScroll1_Change(int value);
    database::GameDatabase& gameDatabase() { return db_; }

    // --- board (the handlers keep the names of the design) --------------------
    void Picture1_MouseDown(Qt::MouseButton button, double x, double y);
    void Picture1_MouseMove(double x, double y);
    void Picture1_MouseUp(Qt::MouseButton button, double x, double y);
    void Picture1_Click();
    void Picture1_DblClick();
    // Marks the current move on the evaluation chart.
    void reset_eval_chart() { nav_->reset_eval_chart(); }
    void MSChart1_PointSelected(int data_point) { nav_->chart_point_selected(data_point); }
    // Places every control for the window size, board size and toolbar
    // position; the list's page then has the rows its viewport holds.
    void arrange_main_window();

    // --- move-text navigation: the handlers pass on to the navigation ----------
    // Navigation by key code (Enter 13, Space 32, PageUp 33 .. Down 40, "B"
    // 66, "C" 67, "E" 69, "F" 70, "S" 83, "V" 86); a handled key becomes 0.
    void Text1_KeyDown(int& key_code, int /*shift*/) {
        endSetupWait();
        nav_->key_down(key_code);
    }
    // Maps the caret of the move text to a ply and shows it.
    void Text1_SelChange() { nav_->sel_change(); }
    void Text1_Click() { Text1_SelChange(); }
    void Text1_MouseDown(Qt::MouseButton button);
    void cmdMain_Click() {
        endSetupWait();
        nav_->button_click(navigation::NavigationButton::main_line);
    }
    void cmdVar_Click() {
        endSetupWait();
        nav_->button_click(navigation::NavigationButton::next_variation);
    }
    void cmdStart_Click() {
        endSetupWait();
        nav_->button_click(navigation::NavigationButton::start);
    }
    void cmdIndietro_Click() {
        endSetupWait();
        nav_->button_click(navigation::NavigationButton::back);
    }
    void cmdAvanti_Click() {
        endSetupWait();
        nav_->button_click(navigation::NavigationButton::ahead);
    }
    void cmdEnd_Click() {
        endSetupWait();
        nav_->button_click(navigation::NavigationButton::end);
    }
    int current_line_level() const { return nav_->state.current_line_level; }
    // A set-up game that waits for a click on the board goes on as that
    // click would go on: the navigation buttons and the move text then work
    // at once.
    void endSetupWait();
    navigation::MoveNavigation& navigation() { return *nav_; }

    void mnuBoard_Click(int index);
    void mnuBoardType_Click(int index);
    void mnuPieces_Click(int index);
    void mnuWab_Click();
    void mnuBab_Click();
    void mnuMainLineBold_Click();
    void mnuRefreshBoard_Click();
    void mnuTraining_Click();
    void mnuExit_Click();

    // --- menus and toolbars (frm_main_menus.cpp) -------------------------------
    // "Stop search": asks the running long operation to stop; live while it runs.
    void mnuStopSearch_Click();
    // The toolbars' buttons: each runs the command of its key, nothing else.
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar2_ButtonClick(const QString& key);
    // The button of a toolbar key ("OpenDB", "StopSearch", ...), or nullptr.
    QAction* toolbarButton(const QString& key) const;
    void mnuToolbarTop_Click();
    void mnuToolbarLeft_Click();
    void mnuShowGame_Click();
    void mnuShowMoves_Click();
    void mnuShowEnding_Click();
    void mnuRefreshList_Click();
    void mnuOrder_Click();
    // The number of the help topic that "Help" opens (100 at start).
    int help_context = 100;

    // --- opening books (frm_main_book.cpp) ---------------------------------------
    // Wires and enables the Book menu and "Create book" (not "Classify all
    // games from CBF file").
    void setupBookCommands();
    // The one setter of the loaded book: the option, the database state,
    // status panel 8; the tree pointers are built again for the new book.
    void set_book_name(const std::string& name);
    void mnuLoadBook_Click();
    void mnuCreateBook_Click();
    void mnuSearchBook_Click();
    void mnuShowFromBook_Click();
    void mnuRefine_Click();
    void mnuUnrefine_Click();
    void mnuShowTree_Click();
    void mnuClassifyGameOpening_Click();
    void mnuImport_Click();
    // Classification against the ECO base beside the program (no menu item).
    void classify_game1();
    // A walk of the book browser from record (set_board: the board is set to it first).
    void show_book_position(std::int32_t record, bool set_board);
    // The browser's "Load games" for the record it shows.
    void loadGamesFromBook(std::int32_t record);
    // A click at (record's row, col) of the opening table.
    void showTreePosition(std::int32_t record, int col);
    openings::BookTreeState& bookTree() { return *book_tree_; }
    statistics::frmCrossTable* crossTable() const { return frmCrossTable1; }
    // When set, the book browser's answers come from here instead of its window (tests).
    std::function<int(const openings::BrowseView&)> browse_presenter;
    // The grid window (made when first needed): its clicks open games of the
    // list and book positions in this window.
    statistics::frmCrossTable& crossTableWindow();
    // Pages the list to the first row that holds game and loads it (nothing when no row does).
    void openListedGame(std::int64_t game);

    // --- the searches (frm_main_search.cpp) --------------------------------------
    // Wires and enables "Search header" (and its toolbar key).
    void setupSearchCommands();
    void mnuSearchHeader_Click();
    // --- position, pawn-structure searches and the classification of files
    // (frm_main_position_search.cpp) ------------------------------------------
    void setupPositionSearchCommands();
    void mnuSearchPosition_Click();
    void mnuSearchPawn_Click();
    void mnuClassifyAll_Click();
    void runPositionSearch(search::PositionSearchKind kind);
    // The header search's criteria, kept until the program ends
    // (search_both_colours also in the settings file).
    search::SearchCriteria& searchCriteria() { return search_criteria_; }

    // --- the tournament cross table (frm_main_cross_table.cpp) -------------------
    void setupCrossTableCommands();
    // "Show tournament cross table" of the list's pop-up menu (the right-clicked
    // row's game) and of the View menu (the game shown).
    void mnuCrossTable_Click();
    void mnuShowCrossTable_Click();
    // Builds the table of game's tournament in the CBF base and shows it in
    // the grid window; false after any message.
    bool make_cross_table(const std::string& base, std::int64_t game);

    // --- editing the game (frm_main_edit.cpp) ---------------------------------------
    // Annotation symbols of the current move by menu index.
    void mnuAdd1_Click(int index);
    void mnuAdd2_Click(int index);
    void mnuAdd3_Click(int index);
    // "Text after move": the comment box for the current move.
    void mnuPUaddtext_Click();
    // "Enter text": the comment box's text becomes the move's comment.
    void cmdAccept_Click();
    // A press in the comment box; the right button opens the symbol palette.
    void Text4_MouseDown(Qt::MouseButton button);
    void mnuDeleteComments_Click();
    void mnuDeleteEval_Click();
    void mnuDeleteVariants_Click();
    void mnuDeleteLine_Click();
    void mnuPromote_Click();
    void open_comment_box() override { mnuPUaddtext_Click(); }
    gamefiles::GameFilesState& gameFiles() { return files_; }

    // --- position set-up (frm_main_setup.cpp) -----------------------------------------
    void mnuSetposition_Click();
    void mnuEndsetposition_Click();
    void mnuSETFENPosition1_Click() { mnuSetFENPosition_Click(); }
    void mnuSetFENPosition_Click();
    void mnuClear_Click();
    void mnuClearcase_Click();
    void mnuWhite_Click();
    void mnuBlack_Click();
    void mnuAddpiece_Click(int index);
    void mnuWhitetomove_Click();
    void mnuBlacktomove_Click();
    // Following an Internet Chess Server client's log: "Set FEN position"
    // then keeps the board instead of reading the FEN box.
    bool ics_follow = false;

    // --- dialogs of the main window (frm_main_dialogs.cpp) ---------------------------
    // "Show game header" of the View menu and of the list's pop-up menu:
    // the header of the current game, for viewing only.
    void mnuShowHeader_Click();
    void mnuViewHeader_Click();
    // The header dialog in its edit use ("Save game"): returns true when it
    // was cancelled, false when OK stored the fields into the game's header.
    bool editGameHeader();
    // "Options": the options dialog; OK applies the fonts, the layout and
    // the options that the game model reads.
    void mnuOptions_Click();
    // "About Korvane" (nothing while a PGN file is open).
    void mnuAbout_Click();
    // "Help": the help topic help_context.
    void mnuHelp_Click();
    // "Print game": the move text (its selection, if any) on a chosen printer.
    void mnuPrint_Click();

    // --- commands that write a database (frm_main_writes.cpp) -------------------
    void mnuSavegame_Click();
    void mnuSavedb_Click();
    void mnuMerge_Click();
    void mnuExportGames_Click();
    void mnuExportClipboard_Click();
    void mnuCleanComments_Click();
    void mnuCleanVariants_Click();
    void mnuCleanAll_Click();
    void mnuDelete1_Click();
    void mnuDeleteMarked_Click();
    // --- the game list's sorting, marks and moves (frm_main_list_commands.cpp) ---
    // A click on the header of list column `column` (1..15).
    void ListView1_ColumnClick(int column);
    void mnuMoveToGame_Click();
    void mnuMoveToClipboard_Click();
    void mnuMoveToNextSource_Click();
    void mnuMoveToNextOpening_Click();
    void mnuMark_Click();
    void mnuUnmark_Click();
    void mnuUnmarkAll_Click();
    void mnuInvert_Click();
    void mnuSortClipboard_Click();
    void mnuMarkDoubles_Click();
    void mnuMarkblitz_Click();
    // The game of the row last clicked with the right button.
    std::int64_t clicked_game() const { return clicked_game_; }

    // --- player and ECO statistics (frm_main_statistics.cpp) -----------------------
    // "Player statistics": asks for the player ("*" all), collects the
    // games, opens the ECO statistics window and draws the Elo curve.
    void mnuStatistics_Click();
    // "ECO statistics": the games of the header search's first player.
    void mnuECOStat_Click();
    // Draws the Elo curve into MSChart1 until the next game's chart.
    void set_elo_curve(const chess::EloCurve& curve) override;
    // The ECO statistics window shown, or nullptr.
    statistics::frmEco* ecoWindow() const;
    statistics::PlayerStatistics& playerStatistics() { return player_stats_; }

    // --- engine play (frm_main_engine.cpp) ---------------------------------------
    void set_engine_label(int label, std::string_view text) override;
    void output_append(std::string_view text) override;
    void output_clear() override;
    void set_engine_button(bool running) override;
    void set_timer_enabled(bool on) override;
    void set_clock(int side, const engineplay::ClockButton& button) override;
    void set_clocks_visible(bool visible) override;
    void set_engine_picture(int side, const std::string& file) override;
    void set_progress(bool visible, std::int64_t maximum, std::int64_t value) override;
    void show_analysis_window(bool show) override;
    bool analysis_window_checked() const override;
    void engine_state_changed() override;
    void engine_long_operation(bool running) override;
    void write_temp_game() override;
    void set_move_comment(std::string_view text, chess::Colour colour) override;
    void step_forward() override;
    bool training_checked() const override;
    std::optional<engineplay::BookProbe> probe_book() override;
    bool book_exists() const override;
    void forget_loaded_comment_page() override;
    void new_game_displays() override;
    void set_help_context(int topic) override;
    void set_fen_position_from_board() override;
    // Engine play's state and commands.
    engineplay::EnginePlay& enginePlay() { return *engine_; }
    // "Load engine", "Load second engine", "Engine against engine" and "Time
    // control" with their dialogs.
    void mnuLoadEngine_Click();
    void mnuLoadSecond_Click();
    void mnuEngineAgainst_Click();
    void mnuTimeControl_Click();

    // --- state, for the next parts and for tests -------------------------------
    chess::GameState& game() { return *game_; }
    Options& options() { return options_; }
    const RecentFileList& recentFiles() const { return recent_; }
    const std::string& database_name() const { return db_.state.database_name; }
    const std::string& engine1_path() const { return engine1_path_; }
    bool white_at_bottom() const { return white_at_bottom_; }
    int list_page_rows() const { return layout_.list_page_rows; }
    int notation_height() const { return layout_.notation_height; }
    int notation_height_analysis() const { return layout_.notation_height_analysis; }
    bool use_figurines() const { return game_->options.use_figurines; }
    int board_style() const { return board_style_; }
    int piece_set() const { return piece_set_; }
    // The last error of saving the settings, "" when none.
    const std::string& settingsError() const { return settings_error_; }

    BoardView* Picture1 = nullptr;
    MoveTextView* Text1 = nullptr;
    FenBox* Text7 = nullptr;
    platform::StatusPanels* StatusBar1 = nullptr;
    EvalChartView* MSChart1 = nullptr;
    QTableView* ListView1 = nullptr;
    QAbstractItemModel* list_model = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    std::array<QPushButton*, 6>
        nav_buttons{};  // cmdMain, cmdVar, cmdStart, cmdIndietro, cmdAvanti, cmdEnd
    QTextEdit* Text4 = nullptr;
    QPushButton* cmdAccept = nullptr;
    QTextEdit* txtOutput = nullptr;
    std::array<QLabel*, 6> engine_labels{};  // Label6 .. Label11
    QTimer* Timer1 = nullptr;
    QAction* mnuWab = nullptr;
    QAction* mnuBab = nullptr;
    QAction* mnuMainLineBold = nullptr;
    QAction* mnuTraining = nullptr;
    std::array<QAction*, 4> mnuBoard{};
    std::array<QAction*, 3> mnuBoardType{};
    std::array<QAction*, 5> mnuPieces{};
    std::array<QAction*, kRecentFileCount> mnuFileRecentFileItem{};
    QAction* mnuFileSeparator5 = nullptr;

    // The menu bar. Items whose commands come with later work exist and are
    // disabled; enabling one is setEnabled(true) plus its triggered handler.
    // A toolbar button follows the enabled state of its menu item.
    QMenu* mnuFile = nullptr;
    QAction* mnuSavegame = nullptr;
    QAction* mnuSavedb = nullptr;
    QAction* mnuMerge = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuSetFENPosition = nullptr;
    QAction* mnuSetSlics = nullptr;
    QAction* mnuDeleteSlics = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuFontColors = nullptr;
    std::array<QAction*, 9> mnuColor{};
    QAction* mnuRefreshBoard = nullptr;
    QAction* mnuShowGame = nullptr;
    QAction* mnuShowMoves = nullptr;
    QAction* mnuShowEnding = nullptr;
    QAction* mnuShowHeader = nullptr;
    QAction* mnuShowCrossTable = nullptr;
    QAction* mnuRefreshList = nullptr;
    QAction* mnuOrder = nullptr;
    QAction* mnuShowAnalysis = nullptr;
    QAction* mnuToolbarTop = nullptr;
    QAction* mnuToolbarLeft = nullptr;
    QMenu* mnuGame = nullptr;
    QAction* mnuNewgame = nullptr;
    QMenu* mnuTechnical = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* mnuMarkDoubles = nullptr;
    QAction* mnuMarkblitz = nullptr;
    QAction* mnuCleanComments = nullptr;
    QAction* mnuCleanVariants = nullptr;
    QAction* mnuCleanAll = nullptr;
    QAction* mnuCreateBook = nullptr;
    QMenu* mnuSearch = nullptr;  // "&Export and search"
    QAction* mnuExportGames = nullptr;
    QAction* mnuExportClipboard = nullptr;
    QAction* mnuSearchHeader = nullptr;
    QAction* mnuSearchPosition = nullptr;
    QAction* mnuSearchPawn = nullptr;
    QAction* mnuStatistics = nullptr;
    QAction* mnuECOStat = nullptr;
    QAction* mnuStopSearch = nullptr;
    QMenu* mnuBook = nullptr;
    QAction* mnuLoadBook = nullptr;
    QAction* mnuSearchBook = nullptr;
    QAction* mnuRefine = nullptr;
    QAction* mnuUnrefine = nullptr;
    QAction* mnuShowFromBook = nullptr;
    QAction* mnuShowTree = nullptr;
    QAction* mnuClassifyAll = nullptr;
    QAction* mnuClassifyGameOpening = nullptr;
    QAction* mnuImport = nullptr;
    QMenu* mnuEngine = nullptr;  // "&Chess engine"
    QAction* mnuLoadEngine = nullptr;
    QAction* mnuLoadSecond = nullptr;
    QAction* mnuTimeControl = nullptr;
    QAction* mnuStart = nullptr;
    QAction* mnuStop = nullptr;
    QAction* mnuEvaluate = nullptr;
    QAction* mnuInsert = nullptr;
    QAction* mnuFree = nullptr;
    QAction* mnuMainLIne = nullptr;
    QAction* mnuAutoinsert = nullptr;
    QAction* mnuPlaygame = nullptr;
    QAction* mnuEngineAgainst = nullptr;
    QAction* mnuReverse = nullptr;
    QAction* mnuPlayPosition = nullptr;
    QAction* mnuMoveNow = nullptr;
    QAction* mnuResign = nullptr;
    QMenu* mnuHelpMenu = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuAbout = nullptr;

    // The move text's pop-up menu: annotation, comment and editing commands.
    QMenu* mnuPopUp1 = nullptr;
    QAction* mnuPUaddtext = nullptr;
    QMenu* mnuPUadd1 = nullptr;
    QMenu* mnuPUadd2 = nullptr;
    QMenu* mnuPUAdd3 = nullptr;
    std::array<QAction*, 9> mnuAdd1{};
    std::array<QAction*, 16> mnuAdd2{};
    std::array<QAction*, 4> mnuAdd3{};
    QAction* mnuDeleteComments = nullptr;
    QAction* mnuDeleteEval = nullptr;
    QAction* mnuDeleteVariants = nullptr;
    QAction* mnuDeleteLine = nullptr;
    QAction* mnuPromote = nullptr;
    // The game list's pop-up menu (CBF lists only).
    QMenu* mnuPopup2 = nullptr;
    QAction* mnuMoveToGame = nullptr;
    QAction* mnuMoveToClipboard = nullptr;
    QAction* mnuMoveToNextSource = nullptr;
    QAction* mnuMoveToNextOpening = nullptr;
    QAction* mnuDelete1 = nullptr;
    QAction* mnuDeleteMarked = nullptr;
    QAction* mnuMark = nullptr;
    QAction* mnuUnmark = nullptr;
    QAction* mnuUnmarkAll = nullptr;
    QAction* mnuInvert = nullptr;
    QAction* mnuSortClipboard = nullptr;
    QAction* mnuViewHeader = nullptr;
    QAction* mnuCrossTable = nullptr;
    // The board's pop-up menu: position set-up.
    QMenu* mnuPopup3 = nullptr;
    QAction* mnuSetposition = nullptr;
    QAction* mnuEndsetposition = nullptr;
    QAction* mnuSETFENPosition1 = nullptr;
    QAction* mnuClear = nullptr;
    QAction* mnuClearcase = nullptr;
    QAction* mnuWhite = nullptr;
    QAction* mnuBlack = nullptr;
    std::array<QAction*, 6> mnuAddpiece{};
    QAction* mnuWhitetomove = nullptr;
    QAction* mnuBlacktomove = nullptr;

    // CoolBar1 with its three bands: Toolbar1 (database, game, view),
    // Toolbar2 (books, searches, engine, tools), Toolbar3 (the FEN box).
    CoolBar* CoolBar1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QToolBar* Toolbar2 = nullptr;
    QToolBar* Toolbar3 = nullptr;

    // Runs after a move dragged on the board has entered the game: the game
    // files write the one-game scratch database here.
    std::function<void(chess::GameState&)> after_move_entered;

    // The drag and press state of the board.
    struct BoardPress {
        bool dragging = false;
        bool drag_black = false;
        int drag_sprite = 0;
        int drag_from_file = 0;
        int drag_from_rank = 0;
        int board_mouse_x = 0;
        int board_mouse_y = 0;
    };
    const BoardPress& boardPress() const { return press_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Enables the items of the commands that write a database and connects them.
    void connectWriteCommands();
    // export_file, set to "export" in the private folder when empty.
    std::string exportFile();
    // frmMessage for the commands' target questions.
    database::TargetDialog targetDialog();
    // Shows the list and the game count after a command that wrote.
    void afterWrite();
    void buildControls();
    void buildMenus();
    // The toolbars in CoolBar1 (Text7 goes into the third band).
    void buildToolbars();
    // Places the cool bar's bands for the window's size; its size goes to the layout.
    void arrangeCoolBar();
    // The pop-up menus of the move text, the game list and the board.
    void buildPopupMenus();
    // Enables the game list's sorting, marking and moving commands and
    // connects them and the list's header clicks.
    void wireListCommands();
    // Shows the list, its scroll bar and its column layout as the database
    // operations left them.
    void showGameList();
    // A long operation of the database starts (true) or ends (false): the
    // commands that would change the same files or lists are disabled meanwhile.
    void longOperation(bool running);
    // Loads the bitmaps of a size, style and set; on failure tells the user
    // which file is missing and keeps the current pictures. True on success.
    bool loadBoardBitmaps(int size, int style, int set);
    // After a change of size, style or set: lay out and redraw.
    void finishBoardChange();
    void setOrientation(bool white_at_bottom);
    // Copies the options that the game model reads into it, and back.
    void optionsToGame();
    void gameToOptions();
    void saveSettings();
    void showRecentFiles();
    // Chooses the font that draws the chess codes; false when none has them.
    bool add_font();
    // Stops the running engines (the shutdown's part of engine play).
    void stopEngines();
    // Panel 9 after another database is opened: the ECO code of the game
    // shown, in place of the count a run over the last database left there.
    void showShownGameEco();
    // Sets the game list's font (rows and headers) and its row height.
    void applyListFont(const QFont& font);
    // What the game list takes besides its rows: frame, header, horizontal bar.
    int listChromeHeight() const;
    // One pass of arrange_main_window.
    void arrangeControls();
    // Counts the rows of a page from the list's viewport as it is now and,
    // when the count changed, shows the page again with that many rows.
    void syncListPageRows();
    bool arranging_ = false;
    bool arrange_again_ = false;
    // A resize of the client or of the list's viewport is being handled:
    // pending events wait until it is over (process_events).
    bool delivering_resize_ = false;
    // Start-up has built every control (resizes before it lay nothing out).
    bool built_ = false;
    // The database whose columns were fitted and the widths (twips) the
    // list's layout gave them then: fitted widths only grow until the
    // database, the layout's widths or the list font change.
    std::string fitted_columns_for_;
    std::array<int, kGameListColumnCount> fitted_column_twips_{};
    // Widens each column of the list to its header and its widest value on
    // the page (the number column to the largest game number).
    void fitListColumns();
    // The widths the list's delegate gave cells, by column, check state and
    // text, in the font, style and resolution they were measured in: the
    // columns are fitted after every page, and a page mostly repeats values
    // measured before (measuring lays the text out).
    struct ListCellWidths {
        QFont font;
        const QStyle* style = nullptr;
        const QObject* delegate = nullptr;
        int dpi = 0;
        int count = 0;
        // Index: column * 4 + check state (3: none).
        std::array<QHash<QString, int>, kGameListColumnCount * 4> widths;
    };
    ListCellWidths list_cell_widths_;
    // Creates engine play over oLaunch and oLaunch1 and wires its commands.
    void buildEnginePlay();
    // The options engine play reads, after start-up and the options dialog.
    void optionsToEngine();
    // An engine file dialog starting in the folder of current; the chosen
    // program or nothing.
    std::optional<std::string> chooseEngine(const QString& title, const std::string& current);
    int toPixels(int twips) const;
    int toTwips(int pixels) const;

    MainWindowPaths paths_;
    std::unique_ptr<chess::GameState> game_;
    // The navigation through the shown game (its state holds the right-button
    // flag that the board, the list and the move text share).
    std::unique_ptr<navigation::MoveNavigation> nav_;
    Options options_;
    RecentFileList recent_;
    // Database management and the game files' working state.
    database::GameDatabase db_;
    gamefiles::GameFilesState files_;
    database::DatabaseWindow dw_{*this, *this, game_.get(), [this] { showGameList(); }};
    bool stop_request_ = false;
    // Message boxes shown through the window services so far: a command
    // tells from it whether its work ended with a message.
    int messages_shown_ = 0;
    // The game of the row last clicked with the right button (clicked_game).
    std::int64_t clicked_game_ = 0;
    // The seven kinds of special games, kept while the program runs.
    std::array<bool, 7> doubles_mark_special_{};
    // While a long operation runs, the menu items it switched off (switched
    // on again when it ends); empty otherwise.
    std::vector<QAction*> commands_before_long_operation_;
    bool long_operation_running_ = false;
    // Toolbar keys and their buttons.
    std::vector<std::pair<QString, QAction*>> toolbar_buttons_;
    // The database named on the command line, opened when the window is
    // first shown (its list then has the rows of the window's real size).
    std::string command_line_database_;
    QAction* mnuOpendb = nullptr;
    QAction* mnuNewDataBase = nullptr;
    std::string engine1_path_;
    std::string settings_error_;
    bool white_at_bottom_ = true;
    int board_style_ = 0;
    int piece_set_ = 0;
    int board_item_ = 1;
    BoardPress press_;
    LayoutResult layout_;
    QString chess_font_family_;
    search::SearchCriteria search_criteria_;
    platform::EngineProcess* oLaunch = nullptr;
    platform::EngineProcess* oLaunch1 = nullptr;
    bool engine1_started = false;
    bool engine2_started = false;
    bool closing_ = false;
    // The opening books: the tree pointers and the opening table's rows, the
    // grid window, and the main window's paint switch of the book browser.
    // Runs make_opening_table and then draws the list's page again, with
    // the marks the run gave the games of the book's own base.
    openings::MakeOpeningTableResult runOpeningTable(std::int32_t record, bool refine, bool show_table);
    std::unique_ptr<openings::BookTreeState> book_tree_;
    statistics::frmCrossTable* frmCrossTable1 = nullptr;
    bool skip_form_paint_ = false;
    std::unique_ptr<engineplay::EnginePlay> engine_;
    // The statistics of the last collection and the window that shows them.
    void setupStatisticsCommands();
    void showEcoWindow(const std::string& caption);
    // The game's evaluation chart in place of a player's Elo curve.
    void showGameChart();
    statistics::PlayerStatistics player_stats_;
    QPointer<statistics::frmEco> frmEco1;
    // The commands an engine mode's run switched off.
    std::vector<QAction*> commands_before_engine_run_;
    bool engine_run_ = false;
    // Engine output waits while a database operation runs inside its handler.
    std::unique_ptr<platform::DeliveryHold> long_operation_hold_;
};

}  // namespace korvane::mainwindow
