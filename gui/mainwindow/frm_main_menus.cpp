// The main window's menu bar, its three pop-up menus and the toolbars in
// the cool bar: every command has its item here. Items whose commands come
// with later work are present and disabled. The commands of the View menu
// that only switch or refresh, the toolbar placement and "Stop search" live
// here too; the other commands live in the files of their features.
#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <algorithm>

#include "chess/replay.h"
#include "cool_bar.h"
#include "engine_process.h"
#include "database/list_columns.h"
#include "database/list_events.h"
#include "engineplay/engine_play.h"
#include "frm_main.h"
#include "move_text_view.h"
#include "status_panels.h"

namespace korvane::mainwindow {

namespace {

// A menu item whose command comes with later work: shown, disabled.
QAction* later(QMenu* menu, const char* caption) {
    // The item is added to the menu and switched off at once. The feature files, such as
    // buildEnginePlay and wireListCommands, enable it when they connect it.
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setEnabled(false);
    return action;
}

// A check item is created the same way as a disabled item and is then made checkable.
QAction* checkItem(QMenu* menu, const char* caption) {
    QAction* action = later(menu, caption);
    action->setCheckable(true);
    return action;
}

// Every action of a menu and of its submenus, the submenus' own items included.
void collectActions(const QMenu* menu, std::vector<QAction*>& out) {
    // Separators are skipped. A submenu's own item is added before the items inside it, and then
    // its contents are collected recursively.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        out.push_back(action);
        if (const QMenu* sub = action->menu()) collectActions(sub, out);
    }
}

}  // namespace

// Builds the bar menus in order and ends with the pop-ups. buildToolbars, buildEnginePlay,
// wireListCommands and longOperation use the action pointers stored here, so this must run before
// them.
void frmMain::buildMenus() {
    QMenuBar* bar = menuBar();

    // --- File ---------------------------------------------------------------------
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // Items whose commands already work are connected as they are created, with the window as
    // context.
    mnuOpendb = mnuFile->addAction(QStringLiteral("&Open database..."), this,
                                   [this]() { mnuOpendb_Click(); });
    mnuNewDataBase = mnuFile->addAction(QStringLiteral("&New database..."), this,
                                        [this]() { mnuNewDataBase_Click(); });
    mnuSavedb = later(mnuFile, "Save database");
    mnuMerge = later(mnuFile, "Merge databases");
    mnuFile->addSeparator();
    mnuSavegame = later(mnuFile, "Save game");
    mnuPrint = mnuFile->addAction(QStringLiteral("Print game"), this, [this]() { mnuPrint_Click(); });
    mnuFile->addSeparator();
    mnuSetSlics = checkItem(mnuFile, "Analyse ICS logfile");
    mnuDeleteSlics = later(mnuFile, "Delete ICS logfile");
    mnuSetFENPosition = mnuFile->addAction(QStringLiteral("Set FEN position"), this,
                                           [this]() { mnuSetFENPosition_Click(); });
    mnuFileSeparator5 = mnuFile->addSeparator();
    // The recent-file items start with empty captions. Each one passes a number counted from 1, so
    // item i=0 calls mnuFileRecentFileItem_Click(1).
    for (int i = 0; i < kRecentFileCount; ++i) {
        mnuFileRecentFileItem[static_cast<std::size_t>(i)] = mnuFile->addAction(
            QString(), this, [this, i]() { mnuFileRecentFileItem_Click(i + 1); });
    }
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"), this, [this]() { mnuExit_Click(); });

    // --- View ---------------------------------------------------------------------
    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    QMenu* size = mnuView->addMenu(QStringLiteral("Board size"));
    // A QActionGroup is exclusive by default, so only one board size can be checked at a time. The
    // group is owned by the window.
    auto* size_group = new QActionGroup(this);
    const char* sizes[] = {"Mini", "Small", "Medium", "Large"};
    for (int i = 0; i < 4; ++i) {
        // Indexes 0 to 3 are the same numbers the toolbar's MiniB to LargeB buttons pass to
        // mnuBoard_Click.
        QAction* action = size->addAction(QString::fromLatin1(sizes[i]), this,
                                          [this, i]() { mnuBoard_Click(i); });
        action->setCheckable(true);
        size_group->addAction(action);
        mnuBoard[static_cast<std::size_t>(i)] = action;
    }
    QMenu* type = mnuView->addMenu(QStringLiteral("Board type"));
    auto* type_group = new QActionGroup(this);
    const char* types[] = {"Classic", "Wooden light", "Wooden dark"};
    for (int i = 0; i < 3; ++i) {
        QAction* action = type->addAction(QString::fromLatin1(types[i]), this,
                                          [this, i]() { mnuBoardType_Click(i); });
        action->setCheckable(true);
        type_group->addAction(action);
        mnuBoardType[static_cast<std::size_t>(i)] = action;
    }
    QMenu* pieces = mnuView->addMenu(QStringLiteral("Pieces"));
    auto* piece_group = new QActionGroup(this);
    const char* sets[] = {"Standard", "Merida", "Kingdom", "Staunton", "Wooden3D"};
    for (int i = 0; i < 5; ++i) {
        QAction* action = pieces->addAction(QString::fromLatin1(sets[i]), this,
                                            [this, i]() { mnuPieces_Click(i); });
        action->setCheckable(true);
        piece_group->addAction(action);
        mnuPieces[static_cast<std::size_t>(i)] = action;
    }
    mnuWab =
        mnuView->addAction(QStringLiteral("White at bottom"), this, [this]() { mnuWab_Click(); });
    mnuBab =
        mnuView->addAction(QStringLiteral("Black at bottom"), this, [this]() { mnuBab_Click(); });
    mnuWab->setCheckable(true);
    mnuBab->setCheckable(true);
    mnuFontColors = mnuView->addMenu(QStringLiteral("Font colors"));
    const char* colour_items[] = {"Main line color", "Variant 1 color", "Variant 2 color",
                                  "Variant 3 color", "Variant 4 color", "Variant 5 color",
                                  "Variant 6 color", "Comment color",   "Clipboard color"};
    // This member-pointer array runs parallel to the captions: caption i edits field i, so
    // "Clipboard color" edits mark_color.
    std::int32_t Options::*colour_fields[] = {
        &Options::main_line_color, &Options::variant1_color, &Options::variant2_color,
        &Options::variant3_color,  &Options::variant4_color, &Options::variant5_color,
        &Options::variant6_color,  &Options::comment_color,  &Options::mark_color};
    for (int i = 0; i < 9; ++i) {
        std::int32_t Options::*field = colour_fields[i];
        mnuColor[static_cast<std::size_t>(i)] =
            mnuFontColors->addAction(QString::fromLatin1(colour_items[i]), this, [this, field]() {
                // mnuColor_Click: the slot takes the chosen colour; Cancel keeps it.
                const auto value = static_cast<std::uint32_t>(options_.*field);
                const QColor current(static_cast<int>(value & 0xFF),
                                     static_cast<int>((value >> 8) & 0xFF),
                                     static_cast<int>((value >> 16) & 0xFF));
                const QColor chosen =
                    QColorDialog::getColor(current, this, QStringLiteral("Select font color"));
                // Cancel gives an invalid colour, which leaves the option as it was.
                if (!chosen.isValid()) return;
                // Packs the colour back in the same order: (255, 128, 0) becomes 255 + 128 * 256 =
                // 33023.
                options_.*field = chosen.red() + 256 * chosen.green() + 65536 * chosen.blue();
                // The changed colour reaches the game's options through optionsToGame.
                optionsToGame();
            });
    }
    mnuMainLineBold = mnuView->addAction(QStringLiteral("Main line bold"), this,
                                         [this]() { mnuMainLineBold_Click(); });
    mnuMainLineBold->setCheckable(true);
    mnuRefreshBoard = mnuView->addAction(QStringLiteral("Refresh board"), this,
                                         [this]() { mnuRefreshBoard_Click(); });
    mnuView->addSeparator();
    mnuShowGame = mnuView->addAction(QStringLiteral("Refresh game text window"), this,
                                     [this]() { mnuShowGame_Click(); });
    mnuRefreshList = mnuView->addAction(QStringLiteral("Refresh games list"), this,
                                        [this]() { mnuRefreshList_Click(); });
    mnuOrder = mnuView->addAction(QStringLiteral("Default column order"), this,
                                  [this]() { mnuOrder_Click(); });
    mnuShowMoves = mnuView->addAction(QStringLiteral("Show initial moves"), this,
                                      [this]() { mnuShowMoves_Click(); });
    mnuShowMoves->setCheckable(true);
    mnuShowEnding = mnuView->addAction(QStringLiteral("Show ending codes"), this,
                                       [this]() { mnuShowEnding_Click(); });
    mnuShowEnding->setCheckable(true);
    mnuShowHeader = mnuView->addAction(QStringLiteral("Show game header"), this,
                                       [this]() { mnuShowHeader_Click(); });
    mnuShowCrossTable = later(mnuView, "Show tournament cross table");
    // Created disabled and checkable. buildEnginePlay enables it and makes its click show or hide
    // the analysis pane.
    mnuShowAnalysis = checkItem(mnuView, "Show analysis window");
    mnuView->addSeparator();
    mnuToolbarTop = mnuView->addAction(QStringLiteral("Toolbar on top"), this,
                                       [this]() { mnuToolbarTop_Click(); });
    mnuToolbarTop->setCheckable(true);
    // The two placement items are not in a group, and they start with "on top" checked. Their
    // handlers keep exactly one of them checked.
    mnuToolbarTop->setChecked(true);
    mnuToolbarLeft = mnuView->addAction(QStringLiteral("Toolbar on the left"), this,
                                        [this]() { mnuToolbarLeft_Click(); });
    mnuToolbarLeft->setCheckable(true);

    // --- Game -----------------------------------------------------------------------
    mnuGame = bar->addMenu(QStringLiteral("&Game"));
    mnuGame->setObjectName(QStringLiteral("mnuGame"));
    // "New game" stays disabled until buildEnginePlay connects it to EnginePlay.
    mnuNewgame = later(mnuGame, "New game");
    mnuTraining =
        mnuGame->addAction(QStringLiteral("Training mode"), this, [this]() { mnuTraining_Click(); });
    mnuTraining->setCheckable(true);

    // --- Technical ------------------------------------------------------------------
    mnuTechnical = bar->addMenu(QStringLiteral("&Technical"));
    mnuTechnical->setObjectName(QStringLiteral("mnuTechnical"));
    mnuOptions = mnuTechnical->addAction(QStringLiteral("Options"), this,
                                         [this]() { mnuOptions_Click(); });
    mnuTechnical->addSeparator();
    mnuMarkDoubles = later(mnuTechnical, "Mark doubles");
    mnuMarkblitz = later(mnuTechnical, "Mark blitz, rapid, blindfold etc.");
    mnuTechnical->addSeparator();
    mnuCleanComments = later(mnuTechnical, "Clean DB from comments");
    mnuCleanVariants = later(mnuTechnical, "Clean DB from variants");
    mnuCleanAll = later(mnuTechnical, "Clean DB from comments and variants");
    mnuTechnical->addSeparator();
    mnuCreateBook = later(mnuTechnical, "Create book");

    // --- Export and search ------------------------------------------------------------
    mnuSearch = bar->addMenu(QStringLiteral("&Export and search"));
    mnuSearch->setObjectName(QStringLiteral("mnuSearch"));
    mnuExportGames = later(mnuSearch, "Export games");
    mnuExportClipboard = later(mnuSearch, "Export clipboard");
    mnuSearch->addSeparator();
    mnuSearchHeader = later(mnuSearch, "Search header");
    mnuSearchPosition = later(mnuSearch, "Search position from CBF files");
    mnuSearchPawn = later(mnuSearch, "Search pawn structure");
    mnuSearch->addSeparator();
    mnuStatistics = later(mnuSearch, "Player statistics");
    mnuECOStat = later(mnuSearch, "ECO statistics");
    mnuSearch->addSeparator();
    // "Stop search" is usable from the start, and longOperation is the one place that keeps it on
    // during an operation.
    mnuStopSearch =
        mnuSearch->addAction(QStringLiteral("Stop search"), this, [this]() { mnuStopSearch_Click(); });

    // --- Book -------------------------------------------------------------------------
    mnuBook = bar->addMenu(QStringLiteral("&Book"));
    mnuBook->setObjectName(QStringLiteral("mnuBook"));
    mnuLoadBook = later(mnuBook, "Load book");
    mnuBook->addSeparator();
    mnuSearchBook = later(mnuBook, "Search position from book");
    mnuRefine = later(mnuBook, "Refine book keys");
    mnuUnrefine = later(mnuBook, "Unrefine book keys");
    mnuShowFromBook = later(mnuBook, "Show position from book");
    mnuShowTree = later(mnuBook, "Show opening table");
    mnuBook->addSeparator();
    mnuClassifyAll = later(mnuBook, "Classify all games from CBF file");
    mnuClassifyGameOpening = later(mnuBook, "Classify game opening");
    mnuBook->addSeparator();
    mnuImport = later(mnuBook, "Import devudazi.txt");

    // --- Chess engine -----------------------------------------------------------------
    mnuEngine = bar->addMenu(QStringLiteral("&Chess engine"));
    mnuEngine->setObjectName(QStringLiteral("mnuEngine"));
    // Every item of this menu is created disabled, and buildEnginePlay enables and connects all of
    // them.
    mnuLoadEngine = later(mnuEngine, "Load engine");
    mnuLoadSecond = later(mnuEngine, "Load second engine");
    mnuEngine->addSeparator();
    mnuTimeControl = later(mnuEngine, "Time control");
    mnuEngine->addSeparator();
    mnuStart = later(mnuEngine, "Start");
    mnuStop = later(mnuEngine, "Stop");
    mnuEvaluate = later(mnuEngine, "Evaluate possible moves");
    mnuInsert = later(mnuEngine, "Insert variant");
    mnuEngine->addSeparator();
    mnuFree = checkItem(mnuEngine, "Free analysis");
    mnuMainLIne = checkItem(mnuEngine, "Main line analysis");
    mnuAutoinsert = checkItem(mnuEngine, "Auto insert");
    mnuPlaygame = checkItem(mnuEngine, "Play game");
    mnuEngine->addSeparator();
    mnuEngineAgainst = checkItem(mnuEngine, "Engine against engine");
    mnuReverse = checkItem(mnuEngine, "Reverse colors");
    mnuEngine->addSeparator();
    mnuPlayPosition = later(mnuEngine, "Play position");
    mnuMoveNow = later(mnuEngine, "Move now");
    mnuResign = later(mnuEngine, "Resign");

    // --- Help -------------------------------------------------------------------------
    mnuHelpMenu = bar->addMenu(QStringLiteral("&Help"));
    mnuHelpMenu->setObjectName(QStringLiteral("mnuHelpMenu"));
    mnuHelp = mnuHelpMenu->addAction(QStringLiteral("Help"), this, [this]() { mnuHelp_Click(); });
    mnuAbout = mnuHelpMenu->addAction(QStringLiteral("About Korvane"), this,
                                      [this]() { mnuAbout_Click(); });

    buildPopupMenus();
}

void frmMain::buildPopupMenus() {
    // The move text's menu.
    mnuPopUp1 = new QMenu(this);
    mnuPopUp1->setObjectName(QStringLiteral("mnuPopUp1"));
    mnuPUaddtext = mnuPopUp1->addAction(QStringLiteral("Text after move"), this,
                                        [this]() { mnuPUaddtext_Click(); });
    mnuPUadd1 = mnuPopUp1->addMenu(QStringLiteral("!, !?, ..."));
    const char* marks[] = {"(none)", "!",  "?",        "!?", "?!",
                           "!!",     "??", "Zugzwang", "Development adv."};
    // The loop bound comes from the member array, so each caption array needs at least as many
    // names as its array has elements.
    for (int i = 0; i < static_cast<int>(mnuAdd1.size()); ++i) {
        mnuAdd1[static_cast<std::size_t>(i)] = mnuPUadd1->addAction(
            QString::fromLatin1(marks[i]), this, [this, i]() { mnuAdd1_Click(i); });
    }
    mnuPUadd2 = mnuPopUp1->addMenu(QStringLiteral("+-, -+, ..."));
    const char* evaluations[] = {"(none)",          "+-",          "+/-",
                                 "+/=",             "=",           "Unclear",
                                 "=/+",             "-/+",         "-+",
                                 "Novelty",         "Compensation", "With counterplay",
                                 "With initiative", "With attack", "Zeitnot",
                                 "Only move"};
    for (int i = 0; i < static_cast<int>(mnuAdd2.size()); ++i) {
        mnuAdd2[static_cast<std::size_t>(i)] = mnuPUadd2->addAction(
            QString::fromLatin1(evaluations[i]), this, [this, i]() { mnuAdd2_Click(i); });
    }
    mnuPUAdd3 = mnuPopUp1->addMenu(QStringLiteral("RR, better..., with idea..."));
    const char* extras[] = {"(none)", "RR", "better", "with idea"};
    for (int i = 0; i < static_cast<int>(mnuAdd3.size()); ++i) {
        mnuAdd3[static_cast<std::size_t>(i)] = mnuPUAdd3->addAction(
            QString::fromLatin1(extras[i]), this, [this, i]() { mnuAdd3_Click(i); });
    }
    mnuPopUp1->addSeparator();  // mnusep5
    mnuDeleteComments = mnuPopUp1->addAction(QStringLiteral("Delete all game comments"), this,
                                             [this]() { mnuDeleteComments_Click(); });
    mnuDeleteEval = mnuPopUp1->addAction(QStringLiteral("Delete evaluations"), this,
                                         [this]() { mnuDeleteEval_Click(); });
    mnuDeleteVariants = mnuPopUp1->addAction(QStringLiteral("Delete all variants"), this,
                                             [this]() { mnuDeleteVariants_Click(); });
    mnuDeleteLine = mnuPopUp1->addAction(QStringLiteral("Delete remaining moves"), this,
                                         [this]() { mnuDeleteLine_Click(); });
    mnuPromote = mnuPopUp1->addAction(QStringLiteral("Promote variant"), this,
                                      [this]() { mnuPromote_Click(); });

    // The game list's menu.
    mnuPopup2 = new QMenu(this);
    mnuPopup2->setObjectName(QStringLiteral("mnuPopup2"));
    // The list pop-up's items are created disabled. The ones wired in wireListCommands become
    // usable there.
    mnuMoveToGame = later(mnuPopup2, "Move to game...");
    mnuMoveToClipboard = later(mnuPopup2, "Move to next game in clipboard");
    mnuMoveToNextSource = later(mnuPopup2, "Move to next source");
    mnuMoveToNextOpening = later(mnuPopup2, "Move to next opening code");
    mnuPopup2->addSeparator();
    mnuDelete1 = later(mnuPopup2, "Delete game");
    mnuDeleteMarked = later(mnuPopup2, "Delete all marked games");
    mnuPopup2->addSeparator();
    mnuMark = later(mnuPopup2, "Mark (clipboard = yes)");
    mnuUnmark = later(mnuPopup2, "Unmark (clipboard = no)");
    mnuUnmarkAll = later(mnuPopup2, "Unmark all");
    mnuInvert = later(mnuPopup2, "Invert clipboard selecton");
    mnuSortClipboard = later(mnuPopup2, "Sort games by clipboard");
    mnuPopup2->addSeparator();
    mnuViewHeader = mnuPopup2->addAction(QStringLiteral("Show game header"), this,
                                         [this]() { mnuViewHeader_Click(); });
    mnuCrossTable = later(mnuPopup2, "Show tournament cross table");

    // The board's menu.
    mnuPopup3 = new QMenu(this);
    mnuPopup3->setObjectName(QStringLiteral("mnuPopup3"));
    // Unlike later(), this helper leaves the item enabled and connects it through a member
    // pointer.
    auto item = [this](QMenu* menu, const char* caption, void (frmMain::*handler)()) {
        return menu->addAction(QString::fromLatin1(caption), this, [this, handler]() { (this->*handler)(); });
    };
    mnuSetposition = item(mnuPopup3, "Set position", &frmMain::mnuSetposition_Click);
    mnuEndsetposition = item(mnuPopup3, "End set position", &frmMain::mnuEndsetposition_Click);
    mnuPopup3->addSeparator();
    mnuSETFENPosition1 = item(mnuPopup3, "Set FEN position", &frmMain::mnuSETFENPosition1_Click);
    mnuPopup3->addSeparator();
    mnuClear = item(mnuPopup3, "Clear board", &frmMain::mnuClear_Click);
    mnuClearcase = item(mnuPopup3, "Clear case", &frmMain::mnuClearcase_Click);
    mnuPopup3->addSeparator();
    mnuWhite = item(mnuPopup3, "White", &frmMain::mnuWhite_Click);
    mnuBlack = item(mnuPopup3, "Black", &frmMain::mnuBlack_Click);
    mnuPopup3->addSeparator();
    const char* piece_names[] = {"King", "Queen", "Rook", "Bishop", "Knight", "Pawn"};
    for (int i = 0; i < static_cast<int>(mnuAddpiece.size()); ++i) {
        mnuAddpiece[static_cast<std::size_t>(i)] = mnuPopup3->addAction(
            QString::fromLatin1(piece_names[i]), this, [this, i]() { mnuAddpiece_Click(i); });
    }
    mnuPopup3->addSeparator();
    mnuWhitetomove = item(mnuPopup3, "White to move", &frmMain::mnuWhitetomove_Click);
    mnuBlacktomove = item(mnuPopup3, "Black to move", &frmMain::mnuBlacktomove_Click);
    // These four check items are not in an action group, so nothing here makes them exclusive.
    for (QAction* check : {mnuWhite, mnuBlack, mnuWhitetomove, mnuBlacktomove}) check->setCheckable(true);
    // Set-up mode is off at start.
    for (QAction* off : {mnuEndsetposition, mnuClear, mnuClearcase}) off->setEnabled(false);
    // The piece items are switched off together with the set-up commands above.
    for (QAction* piece : mnuAddpiece) piece->setEnabled(false);
    // The starting checks are White, and White to move.
    mnuWhite->setChecked(true);
    mnuWhitetomove->setChecked(true);
}

// --- toolbars ------------------------------------------------------------------------

void frmMain::buildToolbars() {
    // The cool bar is a child of the central widget. arrangeCoolBar places and sizes it later.
    CoolBar1 = new CoolBar(centralWidget());
    // Each button's picture is <data folder>/graphics/toolbar/<key>.png; the key "OpenDB", for
    // example, loads OpenDB.png.
    const QString pictures = QFile::decodeName(
        QByteArray::fromStdString((paths_.data_folder / "graphics" / "toolbar").string()));
    // A button runs its toolbar's dispatch with its key; it is enabled
    // exactly while the menu item of its command is.
    auto addButton = [this, &pictures](QToolBar* bar, const char* key, const char* tip,
                                       QAction* item, bool first_toolbar) {
        const QString name = QString::fromLatin1(key);
        QAction* button = bar->addAction(QIcon(pictures + QLatin1Char('/') + name +
                                               QStringLiteral(".png")),
                                         QString::fromLatin1(tip));
        button->setObjectName(name);
        button->setToolTip(QString::fromLatin1(tip));
        // The key is captured by value, and first_toolbar chooses which of the two dispatchers
        // handles the click.
        connect(button, &QAction::triggered, this, [this, name, first_toolbar]() {
            if (first_toolbar) {
                Toolbar1_ButtonClick(name);
            } else {
                Toolbar2_ButtonClick(name);
            }
        });
        // The button takes the item's enabled state now and follows every later change through
        // enabledChanged. Every call below passes an item.
        if (item != nullptr) {
            button->setEnabled(item->isEnabled());
            connect(item, &QAction::enabledChanged, button, &QAction::setEnabled);
        }
        // The key is recorded so that toolbarButton can find the button later.
        toolbar_buttons_.emplace_back(name, button);
    };
    Toolbar1 = new QToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    addButton(Toolbar1, "OpenDB", "Open db", mnuOpendb, true);
    addButton(Toolbar1, "NewDB", "New db", mnuNewDataBase, true);
    addButton(Toolbar1, "SaveDB", "Save db", mnuSavedb, true);
    Toolbar1->addSeparator();
    addButton(Toolbar1, "NewGame", "New game", mnuNewgame, true);
    addButton(Toolbar1, "SaveGame", "Save game", mnuSavegame, true);
    Toolbar1->addSeparator();
    addButton(Toolbar1, "WhiteTop", "White on top", mnuWab, true);
    addButton(Toolbar1, "MiniB", "Mini board", mnuBoard[0], true);
    addButton(Toolbar1, "SmallB", "Small board", mnuBoard[1], true);
    addButton(Toolbar1, "MediumB", "Medium board", mnuBoard[2], true);
    addButton(Toolbar1, "LargeB", "Large board", mnuBoard[3], true);
    Toolbar1->addSeparator();
    addButton(Toolbar1, "Refresh", "Refresh", mnuShowGame, true);
    addButton(Toolbar1, "ShowAnalysis", "Show analysis", mnuShowAnalysis, true);

    Toolbar2 = new QToolBar(QStringLiteral("Toolbar2"));
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    addButton(Toolbar2, "LoadBook", "Load book", mnuLoadBook, false);
    addButton(Toolbar2, "SearchHeader", "Search header", mnuSearchHeader, false);
    addButton(Toolbar2, "StopSearch", "Stop search", mnuStopSearch, false);
    Toolbar2->addSeparator();
    addButton(Toolbar2, "LoadEngine", "Load engine", mnuLoadEngine, false);
    // SSEngine follows mnuStart's enabled state, except during an engine run, when
    // engine_long_operation enables it directly.
    addButton(Toolbar2, "SSEngine", "Start/stop engine", mnuStart, false);
    addButton(Toolbar2, "MoveNow", "Move now", mnuMoveNow, false);
    addButton(Toolbar2, "Time", "Time", mnuTimeControl, false);
    addButton(Toolbar2, "InsertVariant", "Insert variant", mnuInsert, false);
    Toolbar2->addSeparator();
    addButton(Toolbar2, "Option", "Options", mnuOptions, false);
    Toolbar2->addSeparator();
    addButton(Toolbar2, "Print", "Print", mnuPrint, false);
    Toolbar2->addSeparator();
    addButton(Toolbar2, "Help", "Help", mnuHelp, false);
    Toolbar2->addSeparator();
    addButton(Toolbar2, "Exit", "Exit", mnuExit, false);

    // The third band carries the FEN box.
    Toolbar3 = new QToolBar(QStringLiteral("Toolbar3"));
    Toolbar3->setObjectName(QStringLiteral("Toolbar3"));
    Toolbar3->addWidget(Text7);
    // toPixels results are kept at no less than 1 pixel, so the box never gets a zero size.
    Text7->setFixedSize(std::max(1, toPixels(kFenBoxWidth)), std::max(1, toPixels(kFenBoxHeight)));

    for (QToolBar* band : {Toolbar1, Toolbar2, Toolbar3}) {
        band->setIconSize(QSize(24, 24));
        band->setToolButtonStyle(Qt::ToolButtonIconOnly);
        CoolBar1->addBand(band);
    }
}

// A linear search by key that returns the first match. An unknown key gives nullptr, and every
// caller here checks for it.
QAction* frmMain::toolbarButton(const QString& key) const {
    for (const auto& [name, button] : toolbar_buttons_) {
        if (name == key) return button;
    }
    return nullptr;
}

void frmMain::Toolbar1_ButtonClick(const QString& key) {
    // A click runs its command and nothing else; a disabled command does not run.
    QAction* button = toolbarButton(key);
    // The button's enabled state is checked again, so a click that reaches here while the button
    // is disabled does nothing.
    if (button == nullptr || !button->isEnabled()) return;
    if (key == QLatin1String("OpenDB")) {
        mnuOpendb_Click();
    } else if (key == QLatin1String("NewDB")) {
        mnuNewDataBase_Click();
    } else if (key == QLatin1String("SaveDB")) {
        // Commands without a working handler here go through trigger(). Then a checkable item
        // toggles its check, and whatever is connected to it runs.
        mnuSavedb->trigger();
    } else if (key == QLatin1String("NewGame")) {
        mnuNewgame->trigger();
    } else if (key == QLatin1String("SaveGame")) {
        mnuSavegame->trigger();
    } else if (key == QLatin1String("WhiteTop")) {
        // WhiteTop works as a toggle: with white at the bottom it runs "Black at bottom", and
        // otherwise "White at bottom".
        if (white_at_bottom_) {
            mnuBab_Click();
        } else {
            mnuWab_Click();
        }
    } else if (key == QLatin1String("MiniB")) {
        mnuBoard_Click(0);
    } else if (key == QLatin1String("SmallB")) {
        mnuBoard_Click(1);
    } else if (key == QLatin1String("MediumB")) {
        mnuBoard_Click(2);
    } else if (key == QLatin1String("LargeB")) {
        mnuBoard_Click(3);
    } else if (key == QLatin1String("Refresh")) {
        mnuShowGame_Click();
    } else if (key == QLatin1String("ShowAnalysis")) {
        // trigger() first toggles the check, and the handler in buildEnginePlay then reads the new
        // state to show or hide the pane.
        mnuShowAnalysis->trigger();
    }
}

void frmMain::Toolbar2_ButtonClick(const QString& key) {
    QAction* button = toolbarButton(key);
    if (button == nullptr || !button->isEnabled()) return;
    if (key == QLatin1String("LoadBook")) {
        mnuLoadBook->trigger();
    } else if (key == QLatin1String("SearchHeader")) {
        mnuSearchHeader->trigger();
    } else if (key == QLatin1String("StopSearch")) {
        mnuStopSearch_Click();
    } else if (key == QLatin1String("LoadEngine")) {
        mnuLoadEngine->trigger();
    } else if (key == QLatin1String("SSEngine")) {
        // The choice depends on the started flags set by set_engine_button and
        // engine_state_changed: if either engine is running, the click stops it.
        if (engine1_started || engine2_started) {
            mnuStop->trigger();
        } else {
            mnuStart->trigger();
        }
    } else if (key == QLatin1String("MoveNow")) {
        mnuMoveNow->trigger();
    } else if (key == QLatin1String("Time")) {
        mnuTimeControl->trigger();
    } else if (key == QLatin1String("InsertVariant")) {
        mnuInsert->trigger();
    } else if (key == QLatin1String("Option")) {
        mnuOptions->trigger();
    } else if (key == QLatin1String("Print")) {
        mnuPrint->trigger();
    } else if (key == QLatin1String("Help")) {
        mnuHelp->trigger();
    } else if (key == QLatin1String("Exit")) {
        mnuExit_Click();
    }
}

void frmMain::arrangeCoolBar() {
    const QWidget* client = centralWidget();
    // The placement is read from the "Toolbar on the left" check. arrangeCoolBar does not look at
    // the "on top" item.
    const bool left = mnuToolbarLeft->isChecked();
    if (left) {
        // On the left the FEN box gets a fixed 400 by 5000 size in the units toPixels converts, so
        // the band becomes a tall column.
        Text7->setFixedSize(std::max(1, toPixels(400)), std::max(1, toPixels(5000)));
    }
    // On the left the FEN wraps inside the tall box; on top it is one row.
    Text7->setWrapping(left);
    // The room for the bands is the window's height without the status bar when they are on the
    // left, and its full width when they are on top.
    const int room = left ? client->height() - StatusBar1->height() : client->width();
    if (!left) {
        // On top the box is at least its least width and, where the window
        // has the room, as wide as the longest FEN a position can have, so
        // that a maximised window shows every FEN whole.
        const QString longest = QStringLiteral(
            "rnbqkbnr/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/RNBQKBNR w KQkq e3 100 200");
        // The box's width is the text width of the longest FEN, plus both frames, both document
        // margins and 4 pixels.
        const int whole = Text7->fontMetrics().horizontalAdvance(longest) +
                          2 * Text7->frameWidth() + 2 * static_cast<int>(Text7->document()->documentMargin()) + 4;
        const int least = toPixels(kFenBoxWidth);
        // The width is max(least, min(whole, room - 8)). With least 200 and whole 700, a room of
        // 600 gives 592, and a room of 150 still gives 200.
        Text7->setFixedSize(std::max(1, std::max(least, std::min(whole, room - 8))),
                            std::max(1, toPixels(kFenBoxHeight)));
    }
    // The cool bar returns the size its bands need in the given room. The bar is then placed at
    // the top-left corner and raised above the other children.
    const QSize size = CoolBar1->arrange(std::max(1, room), left);
    CoolBar1->move(0, 0);
    CoolBar1->resize(size);
    CoolBar1->raise();
}

// --- toolbar placement ---------------------------------------------------------------

void frmMain::mnuToolbarTop_Click() {
    // Both checks are set explicitly because the two items are not grouped. This also puts back a
    // check that the click itself removed, and arrange_main_window then lays the window out again.
    mnuToolbarTop->setChecked(true);
    mnuToolbarLeft->setChecked(false);
    arrange_main_window();
}

void frmMain::mnuToolbarLeft_Click() {
    mnuToolbarTop->setChecked(false);
    mnuToolbarLeft->setChecked(true);
    arrange_main_window();
}

// --- stop and long operations ------------------------------------------------------

void frmMain::mnuStopSearch_Click() {
    // This only raises stop_request_; nothing is stopped here directly.
    stop_request_ = true;
}

void frmMain::longOperation(bool running) {
    // Nothing that changes the open database, its list or the game shown
    // runs inside the operation: every command but "Stop search" is off,
    // and comes back as it was when the operation ends.
    if (running && !long_operation_running_) {
        long_operation_running_ = true;
        std::vector<QAction*> actions;
        // The Help menu is included here, unlike in engine_long_operation, so Help is also off
        // during an operation.
        for (const QMenu* menu : {mnuFile, mnuView, mnuGame, mnuTechnical, mnuSearch, mnuBook,
                                  mnuEngine, mnuHelpMenu, mnuPopUp1, mnuPopup2, mnuPopup3})
            collectActions(menu, actions);
        // Only the items enabled now are switched off and back on: an
        // item that is hidden reads as disabled and must not be forced so.
        commands_before_long_operation_.clear();
        for (QAction* action : actions) {
            if (action == mnuStopSearch || !action->isEnabled()) continue;
            commands_before_long_operation_.push_back(action);
            action->setEnabled(false);
        }
        // "Stop search" is forced on even if it was disabled before the operation began.
        mnuStopSearch->setEnabled(true);
    } else if (!running && long_operation_running_) {
        long_operation_running_ = false;
        for (QAction* action : commands_before_long_operation_) action->setEnabled(true);
        commands_before_long_operation_.clear();
    }
    ListView1->setEnabled(!running);
    // The scroll bar comes back only if db_.scroll.enabled allows it; otherwise it stays disabled
    // after the operation.
    VScroll1->setEnabled(!running && db_.scroll.enabled);
    Picture1->setEnabled(!running);
    Text1->setEnabled(!running);
    // Engine output and clock ticks wait until the operation has ended.
    if (running && long_operation_hold_ == nullptr) {
        long_operation_hold_ = std::make_unique<platform::DeliveryHold>();
    } else if (!running) {
        long_operation_hold_.reset();
    }
}

// --- View commands that switch or refresh -------------------------------------------

void frmMain::mnuShowGame_Click() {
    chess::GameState& g = *game_;
    // A game with no moves leaves the display untouched and does not notify the engine.
    if (g.ply_count == 0) return;
    // Status panel 10 is cleared and panel 5 shows the number of plies.
    StatusBar1->setPanelText(10, QString());
    StatusBar1->setPanelText(5, QString::number(g.ply_count));
    chess::show_game(g);
    // The board is back at the game's start: an analysis follows it there.
    if (engine_ != nullptr) engine_->another_game_shown();
}

void frmMain::mnuShowMoves_Click() {
    // The check is the option; the list page is filled again with it.
    game_->options.show_moves = mnuShowMoves->isChecked();
    // Calling VScroll1_Change with the current value refills the same page without scrolling.
    VScroll1_Change(VScroll1->value());
}

void frmMain::mnuShowEnding_Click() {
    // Only the option changes; unlike "Show initial moves", the list page is not refilled here.
    game_->options.show_ending = mnuShowEnding->isChecked();
}

void frmMain::mnuRefreshList_Click() {
    VScroll1_Change(VScroll1->value());
}

void frmMain::mnuOrder_Click() {
    // The default layout is sized to the list's current width, converted to twips, and the list is
    // then drawn with it.
    db_.columns = database::default_column_layout(toTwips(ListView1->width()));
    showGameList();
}

}  // namespace korvane::mainwindow
