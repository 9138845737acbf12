#include "frm_main.h"
#include "statistics/frm_eco.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "application_title.h"
#include "board_move_entry.h"
#include "chess/board.h"
#include "chess/enter_move.h"
#include "chess/fen.h"
#include "chess/material.h"
#include "chess/notation.h"
#include "chess/replay.h"
#include "chess_text.h"
#include "cool_bar.h"
#include "data_folder.h"
#include "database/list_check.h"
#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/record_copy.h"
#include "engine_process.h"
#include "engineplay/engine_play.h"
#include "eval_chart_view.h"
#include "frm_options.h"
#include "frm_promote.h"
#include "gamefiles/temp_game_writer.h"
#include "message_box.h"
#include "move_text_view.h"
#include "settings_file.h"
#include "status_panels.h"
#include "twips.h"
#include "user_folder.h"

namespace korvane::mainwindow {

namespace {

QString fromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// The file name of a path without folder and extension.
std::string baseName(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

// A player label: the name, and " (Elo)" when the Elo's leading number is above 1600.
QString playerLabel(const std::string& name, const std::string& elo) {
    QString text = platform::windows1252ToQString(name);
    const long value = std::strtol(elo.c_str(), nullptr, 10);
    if (value > 1600)
        text += QStringLiteral(" (") + platform::windows1252ToQString(elo) + QLatin1Char(')');
    return text;
}

}  // namespace

std::variant<MainWindowPaths, std::string> defaultMainWindowPaths() {
    MainWindowPaths paths;
    auto data = platform::dataFolder();
    if (auto* message = std::get_if<std::string>(&data)) return *message;
    paths.data_folder = std::get<std::filesystem::path>(data);
    auto folder = private_user_folder();
    if (auto* message = std::get_if<std::string>(&folder)) return *message;
    const auto& user = std::get<std::filesystem::path>(folder);
    paths.settings_file = user / kSettingsFileName;
    paths.recent_files_store = user / kRecentFilesStoreName;
    paths.home_folder = QFile::encodeName(QDir::homePath()).toStdString();
    paths.engine_path =
        std::filesystem::path(
            QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()) /
        "vlek";
    return paths;
}

frmMain::frmMain(const MainWindowPaths& paths, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent),
      paths_(paths),
      game_(std::make_unique<chess::GameState>()),
      nav_(std::make_unique<navigation::MoveNavigation>(*game_, *this)) {
    setObjectName(QStringLiteral("frmMain"));
    game_->window = this;
    // The scratch bases and unpacked archives go to the private per-user
    // folder, the folder of the settings file.
    db_.private_folder = paths_.settings_file.parent_path();
    files_.private_folder = db_.private_folder;
    db_.on_long_operation = [this](bool running) { longOperation(running); };
    db_.reload_changed_list = [this] { database::reload_changed_list(db_, dw_, game_->options); };
    database::connect_list_checks(db_);
    buildControls();
    buildMenus();
    connectWriteCommands();
    buildToolbars();
    wireListCommands();
    setupBookCommands();
    setupCrossTableCommands();
    setupSearchCommands();
    setupPositionSearchCommands();
    setupStatisticsCommands();

    // Start-up, in the order of the design (steps that belong to parts not
    // built yet are left out).
    ProgressBar1->hide();
    for (QLabel* label : engine_labels) label->setText(QString());
    setWindowTitle(platform::applicationTitle());

    // Recent files, then the settings (defaults when there is no file).
    if (auto error = recent_files("get", recent_, paths_.recent_files_store)) {
        StatusBar1->setPanelText(10, QString::fromStdString(*error));
    }
    showRecentFiles();
    const SettingsDefaults defaults{paths_.data_folder, paths_.home_folder, paths_.engine_path};
    const SettingsLoad load = load_settings(paths_.settings_file, options_, defaults);
    if (load.status == SettingsLoad::Status::read_error) {
        platform::message_box(this, QString::fromLatin1(kSettingsErrorMessage));
    }
    mnuMainLineBold->setChecked(options_.main_line_bold);
    Timer1->setInterval(500);

    // The export target starts as "export" in the output folder.
    options_.export_file = (std::filesystem::path(options_.save_dir) / "export").string();
    set_book_name(withoutSuffix(options_.default_book, ".cbk"));
    engine1_path_ = withoutSuffix(options_.default_engine, ".exe");
    StatusBar1->setPanelText(
        8, QString::fromStdString(baseName(options_.book_name)) + QStringLiteral(".cbk "));
    StatusBar1->setPanelText(
        6, QString::fromStdString(baseName(engine1_path_)) + QStringLiteral("     "));

    close_comment_box();
    StatusBar1->setPanelText(1, QString());
    for (QPushButton* button : {Command3, Command4, Command5, Command6}) button->hide();
    white_at_bottom_ = true;
    mnuWab->setChecked(true);
    oLaunch = new platform::EngineProcess(this);
    oLaunch->setSetting1(8192);
    oLaunch->setSetting2(1000);
    oLaunch1 = new platform::EngineProcess(this);
    oLaunch1->setSetting1(8192);
    oLaunch1->setSetting2(1000);
    buildEnginePlay();
    Text7->setText(QString());
    Label1->setText(QString());
    Label2->setText(QString());
    txtOutput->hide();
    for (QLabel* label : engine_labels) label->hide();

    // The board: the "Small" size of the scale that fits the screen.
    mnuBoard[1]->setChecked(true);
    mnuBoardType[0]->setChecked(true);
    mnuPieces[0]->setChecked(true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screen_twips =
        screen != nullptr ? static_cast<int>(std::lround(screen->geometry().width() * 1440.0 /
                                                         screen->logicalDotsPerInchX()))
                          : 15360;
    const int size = squareSizeForItem(1, screen_twips);
    if (!loadBoardBitmaps(size, 0, 0)) {
        // Without the pictures no board can be shown; the window still opens.
        Picture1->setFixedSize(9 * size, 9 * size);
    }

    // The font that draws the chess codes, for the move text and its neighbours.
    game_->options.use_figurines = add_font();
    applyListFont(
        QFont(chess_font_family_, options_.list_font_size > 0 ? options_.list_font_size : 9));
    Text1->setFont(
        QFont(chess_font_family_, options_.text_font_size > 0 ? options_.text_font_size : 13));
    Text4->setFont(
        QFont(chess_font_family_, options_.enter_font_size > 0 ? options_.enter_font_size : 11));
    txtOutput->setFont(QFont(chess_font_family_,
                             options_.analysis_font_size > 0 ? options_.analysis_font_size : 11));
    QFont status_font(chess_font_family_, 10);
    status_font.setBold(false);
    StatusBar1->setFont(status_font);

    arrange_main_window();
    // The columns take their default order and widths for the list's width.
    db_.columns = database::default_column_layout(toTwips(ListView1->width()));
    showGameList();
    Text1->setFixedHeight(std::max(0, toPixels(layout_.notation_height)));
    MSChart1->hide();
    Text1->hide();
    StatusBar1->setPanelText(2, QString());
    MSChart1->setEmptyChart(EvalChartView::kStartRows);
    optionsToGame();

    // The database named on the command line, taken unchanged; it is
    // opened when the window is first shown.
    if (!arguments.isEmpty()) {
        command_line_database_ = QFile::encodeName(arguments.first()).toStdString();
    }

    // Start values that the settings do not hold: the position counts as
    // changed, and exports go to "export" in the private per-user folder.
    game_->position_changed = true;
    options_.export_file = (db_.private_folder / "export").string();

    // The start position and an empty game.
    chess::GameState& g = *game_;
    chess::setup_start_position(g);
    draw_board(g);
    g.level().level_ply = 0;
    (void)chess::save_position(g, -1);
    g.current_ply = -1;
    g.current_game = 1;
    rtf_append(
        std::string(1, chess::game_mark_char) + "game" + std::to_string(g.current_game) + " \r\n",
        true, kGameLineColour);
    built_ = true;
}

frmMain::~frmMain() {
    // The list's model is a member that goes before the view.
    ListView1->setModel(nullptr);
    game_->window = nullptr;
}

void frmMain::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    // Every change of the client's size (the window's, the status bar's
    // height, the least size after a board change) lays the window out.
    client->installEventFilter(this);
    StatusBar1 = new platform::StatusPanels(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    // The panels never widen the window: panel 10 takes the rest of the
    // window's width, and whatever does not fit is cut off at the right.
    // (A bar as wide as its panels would widen the window, which would lay
    // it out again, without end.)
    StatusBar1->setMinimumWidth(1);
    // Panel 10 holds the longest activity written there whole (a longer
    // message, such as that activity with its running count, keeps its end).
    StatusBar1->setMessagePanelLeastText(QString::fromLatin1(database::searching_exporting_text));

    Picture1 = new BoardView(client);
    Picture1->setModel([this]() -> const chess::Position* { return &game_->level(); });
    connect(Picture1, &BoardView::mousePressed, this,
            [this](Qt::MouseButton b, QPointF p) { Picture1_MouseDown(b, p.x(), p.y()); });
    connect(Picture1, &BoardView::mouseMoved, this,
            [this](QPointF p) { Picture1_MouseMove(p.x(), p.y()); });
    connect(Picture1, &BoardView::mouseReleased, this,
            [this](Qt::MouseButton b, QPointF p) { Picture1_MouseUp(b, p.x(), p.y()); });
    connect(Picture1, &BoardView::clicked, this, [this]() { Picture1_Click(); });
    connect(Picture1, &BoardView::doubleClicked, this, [this]() { Picture1_DblClick(); });
    // A repaint that found the model changed drew it afresh: the FEN box follows.
    connect(
        Picture1, &BoardView::redrawnFromModel, this,
        [this]() {
            chess::make_fen(*game_);
            Text7->setText(platform::windows1252ToQString(game_->current_fen));
        },
        Qt::QueuedConnection);

    Text1 = new MoveTextView(client);
    Text1->setKeyDownHandler([this](int& key) { Text1_KeyDown(key, 0); });
    connect(Text1, &MoveTextView::caretMoved, this, [this]() { Text1_SelChange(); });
    connect(Text1, &MoveTextView::mousePressed, this,
            [this](Qt::MouseButton b, QPoint) { Text1_MouseDown(b); });
    Text7 = new FenBox(client);
    Text7->setObjectName(QStringLiteral("Text7"));
    MSChart1 = new EvalChartView(client);
    connect(MSChart1, &EvalChartView::PointSelected, this,
            [this](int n) { MSChart1_PointSelected(n); });

    ListView1 = new QTableView(client);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    list_model = &db_.model;
    ListView1->setModel(list_model);
    // A list loaded inside a long command (a search or a classification that
    // ends with its message) is fitted at once, not only when the command returns.
    connect(list_model, &QAbstractItemModel::modelReset, this, [this] { fitListColumns(); });
    // Presses (left or right) and the page keys go to the list's handlers.
    ListView1->viewport()->installEventFilter(this);
    ListView1->installEventFilter(this);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setShowGrid(true);
    ListView1->verticalHeader()->hide();
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One scroll bar pages the list (VScroll1): the view shows exactly the
    // rows of one page and never scrolls them itself. The horizontal bar is
    // always there, so that the rows' room does not depend on the columns.
    ListView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListView1->setWordWrap(false);
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setMinimumSectionSize(1);
    // Clicks on the column headers do nothing until the list can be sorted.
    ListView1->horizontalHeader()->setSectionsClickable(false);
    VScroll1 = new QScrollBar(Qt::Vertical, client);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setRange(0, static_cast<int>(database::scroll_maximum));
    VScroll1->setEnabled(false);
    VScroll1->hide();
    connect(VScroll1, &QScrollBar::valueChanged, this,
            [this](int value) { VScroll1_Change(value); });
    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));

    Label1 = new QLabel(client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(client);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* label : {Label1, Label2}) {
        label->setTextFormat(Qt::PlainText);
        label->setFixedSize(240, 18);
    }
    auto makeButton = [client](const char* name, int width, int height) {
        auto* button = new QPushButton(client);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(width, height);
        return button;
    };
    Command3 = makeButton("Command3", 80, 22);
    Command4 = makeButton("Command4", 80, 22);
    Command5 = makeButton("Command5", 40, 40);
    Command6 = makeButton("Command6", 40, 40);
    const char* nav_names[] = {"cmdMain",     "cmdVar",    "cmdStart",
                               "cmdIndietro", "cmdAvanti", "cmdEnd"};
    const char* nav_captions[] = {"main", "var", "<<", "<", ">", ">>"};
    const char* nav_tips[] = {"Follow main line", "Go to next variant", "Go to start of game",
                              "Go back",          "Go ahead",           "Go to end of game"};
    for (std::size_t k = 0; k < nav_buttons.size(); ++k) {
        nav_buttons[k] = makeButton(nav_names[k], 40, 17);
        nav_buttons[k]->setText(QString::fromLatin1(nav_captions[k]));
        nav_buttons[k]->setToolTip(QString::fromLatin1(nav_tips[k]));
    }
    connect(nav_buttons[0], &QPushButton::clicked, this, [this]() { cmdMain_Click(); });
    connect(nav_buttons[1], &QPushButton::clicked, this, [this]() { cmdVar_Click(); });
    connect(nav_buttons[2], &QPushButton::clicked, this, [this]() { cmdStart_Click(); });
    connect(nav_buttons[3], &QPushButton::clicked, this, [this]() { cmdIndietro_Click(); });
    connect(nav_buttons[4], &QPushButton::clicked, this, [this]() { cmdAvanti_Click(); });
    connect(nav_buttons[5], &QPushButton::clicked, this, [this]() { cmdEnd_Click(); });
    Text4 = new QTextEdit(client);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text4->setAcceptRichText(false);
    cmdAccept = makeButton("cmdAccept", 80, 22);
    cmdAccept->setText(QStringLiteral("Enter text"));
    connect(cmdAccept, &QPushButton::clicked, this, [this]() { cmdAccept_Click(); });
    // A right press in the comment box opens the symbol palette.
    Text4->setContextMenuPolicy(Qt::NoContextMenu);
    Text4->viewport()->installEventFilter(this);
    txtOutput = new QTextEdit(client);
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setReadOnly(true);
    for (std::size_t i = 0; i < engine_labels.size(); ++i) {
        engine_labels[i] = new QLabel(client);
        engine_labels[i]->setObjectName(QStringLiteral("Label%1").arg(i + 6));
        engine_labels[i]->resize(70, std::max(16, engine_labels[i]->fontMetrics().height() + 2));
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
}

int frmMain::toPixels(int twips) const {
    return platform::twipsToPixels(twips, logicalDpiX());
}

int frmMain::toTwips(int pixels) const {
    return static_cast<int>(std::lround(pixels * 1440.0 / logicalDpiX()));
}

// --- appearance ----------------------------------------------------------------

bool frmMain::loadBoardBitmaps(int size, int style, int set) {
    const QString graphics = fromPath(paths_.data_folder / "graphics");
    if (auto error = Picture1->loadBitmaps(graphics, size, style, set)) {
        platform::message_box(this, QString::fromStdString(*error),
                              platform::MessageIcon::Critical);
        return false;
    }
    return true;
}

void frmMain::finishBoardChange() {
    arrange_main_window();
    draw_board(*game_);
}

void frmMain::mnuBoard_Click(int index) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screen_twips =
        screen != nullptr ? static_cast<int>(std::lround(screen->geometry().width() * 1440.0 /
                                                         screen->logicalDotsPerInchX()))
                          : 15360;
    const int size = squareSizeForItem(index, screen_twips);
    if (!loadBoardBitmaps(size, board_style_, piece_set_)) {
        mnuBoard[static_cast<std::size_t>(board_item_)]->setChecked(true);
        return;
    }
    board_item_ = index;
    mnuBoard[static_cast<std::size_t>(index)]->setChecked(true);
    finishBoardChange();
}

void frmMain::mnuBoardType_Click(int index) {
    if (!loadBoardBitmaps(Picture1->geometry().square_size, index, piece_set_)) {
        mnuBoardType[static_cast<std::size_t>(board_style_)]->setChecked(true);
        return;
    }
    board_style_ = index;
    mnuBoardType[static_cast<std::size_t>(index)]->setChecked(true);
    finishBoardChange();
}

void frmMain::mnuPieces_Click(int index) {
    // At the smallest size the standard set stays on the board; the choice
    // returns at the next larger size.
    if (!loadBoardBitmaps(Picture1->geometry().square_size, board_style_, index)) {
        mnuPieces[static_cast<std::size_t>(piece_set_)]->setChecked(true);
        return;
    }
    piece_set_ = index;
    mnuPieces[static_cast<std::size_t>(index)]->setChecked(true);
    finishBoardChange();
}

void frmMain::setOrientation(bool white_at_bottom) {
    white_at_bottom_ = white_at_bottom;
    Picture1->setWhiteAtBottom(white_at_bottom);
    mnuWab->setChecked(white_at_bottom);
    mnuBab->setChecked(!white_at_bottom);
    if (QAction* flip = toolbarButton(QStringLiteral("WhiteTop")))
        flip->setToolTip(white_at_bottom ? QStringLiteral("Black at bottom")
                                         : QStringLiteral("White at bottom"));
    draw_board(*game_);
    show_player_labels(game_->header);
}

void frmMain::mnuWab_Click() {
    setOrientation(true);
}
void frmMain::mnuBab_Click() {
    setOrientation(false);
}

void frmMain::mnuMainLineBold_Click() {
    options_.main_line_bold = mnuMainLineBold->isChecked();
    optionsToGame();
}

void frmMain::mnuRefreshBoard_Click() {
    draw_board(*game_);
}

void frmMain::mnuTraining_Click() {
    // The navigation turns the mode over and names it in the status bar; the
    // menu's check follows the mode.
    nav_->training_mode_click();
    mnuTraining->setChecked(game_->options.training_mode);
}

bool frmMain::add_font() {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"Symbola", "DejaVu Sans", "FreeSerif"}) {
        if (families.contains(QString::fromLatin1(name))) {
            chess_font_family_ = QString::fromLatin1(name);
            return true;
        }
    }
    chess_font_family_ = QApplication::font().family();
    return false;
}

void frmMain::optionsToGame() {
    chess::GameOptions& o = game_->options;
    o.main_line_color = static_cast<chess::Colour>(options_.main_line_color);
    o.variant_color = {static_cast<chess::Colour>(options_.variant1_color),
                       static_cast<chess::Colour>(options_.variant2_color),
                       static_cast<chess::Colour>(options_.variant3_color),
                       static_cast<chess::Colour>(options_.variant4_color),
                       static_cast<chess::Colour>(options_.variant5_color),
                       static_cast<chess::Colour>(options_.variant6_color)};
    o.comment_color = static_cast<chess::Colour>(options_.comment_color);
    o.mark_color = static_cast<chess::Colour>(options_.mark_color);
    o.main_line_bold = options_.main_line_bold;
    o.stop_on_errors = options_.stop_on_errors;
    o.comments_new_line = options_.comments_new_line;
    o.comment_alt_codepage = options_.comment_alt_codepage;
    o.initial_moves_to = options_.initial_moves_to;
    o.initial_moves_from = options_.initial_moves_from;
    o.ending_from_ply = options_.ending_from_ply;
    o.book_depth = options_.book_depth;
    o.resign_material = options_.resign_material;
    o.resign_time = options_.resign_time;
    o.notation_height = layout_.notation_height;
    optionsToEngine();
}

void frmMain::gameToOptions() {
    // Reading comments can switch the code page; that choice is kept.
    options_.comment_alt_codepage = game_->options.comment_alt_codepage;
}

void frmMain::showRecentFiles() {
    for (int i = 0; i < kRecentFileCount; ++i) {
        const std::string& path = recent_.recent_file_names[static_cast<std::size_t>(i)];
        QAction* item = mnuFileRecentFileItem[static_cast<std::size_t>(i)];
        item->setText(platform::windows1252ToQString(recent_file_caption(i + 1, path)));
        item->setVisible(!path.empty());
    }
    mnuFileSeparator5->setVisible(recent_.separator_visible);
}

void frmMain::saveSettings() {
    gameToOptions();
    const auto error = save_settings(paths_.settings_file, options_);
    settings_error_ = error ? *error : std::string();
    if (error)
        platform::message_box(this, QString::fromStdString(*error),
                              platform::MessageIcon::Exclamation);
}

// --- layout ----------------------------------------------------------------------

void frmMain::arrange_main_window() {
    // Placing the controls may resize the client again (its least size
    // follows the board): that resize is laid out by the outer call.
    if (arranging_) {
        arrange_again_ = true;
        return;
    }
    arranging_ = true;
    do {
        arrange_again_ = false;
        arrangeControls();
    } while (arrange_again_);
    arranging_ = false;
}

void frmMain::arrangeControls() {
    // The status bar is as high as its panels' text needs, at least 300 twips.
    const int status_px =
        std::max(toPixels(kStatusBarHeight), StatusBar1->panelLabel(1)->sizeHint().height() + 6);
    StatusBar1->setFixedHeight(status_px);
    auto rectOf = [this](const QWidget* w) {
        return TwipsRect{toTwips(w->x()), toTwips(w->y()), toTwips(w->width()),
                         toTwips(w->height())};
    };
    LayoutInputs in;
    const QWidget* client = centralWidget();
    in.inner_width = toTwips(client->width());
    in.status_height = toTwips(status_px);
    // The bar needs its panels whole: every panel's width, the gaps between
    // them (as the bar spaces them, at least 6 pixels) and its margins; a
    // bar too narrow for that would squeeze the gaps and cut panel 10.
    int panels_width = 0;
    int gap = 6;
    for (int panel = 1; panel <= platform::StatusPanels::kPanelCount; ++panel) {
        const QLabel* label = StatusBar1->panelLabel(panel);
        panels_width += label->minimumWidth();
        if (panel > 1) {
            const QLabel* before = StatusBar1->panelLabel(panel - 1);
            gap = std::max(gap, label->x() - (before->x() + before->width()));
        }
    }
    const int status_need =
        std::max(StatusBar1->minimumSizeHint().width(),
                 panels_width + (platform::StatusPanels::kPanelCount - 1) * gap + 2 * gap);
    in.status_min_width = toTwips(status_need) + 1;
    in.inner_height = toTwips(client->height()) + in.status_height;
    in.outer_width = toTwips(frameGeometry().width());
    arrangeCoolBar();
    in.toolbar_left = mnuToolbarLeft->isChecked();
    in.coolbar_width = toTwips(CoolBar1->width());
    in.coolbar_height = toTwips(CoolBar1->height());
    for (const QToolBar* band : CoolBar1->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        QSize band_size = band->sizeHint();
        // The FEN box on top widens with the window and narrows with it
        // again: its band needs only the box's least width.
        if (band == Toolbar3 && !in.toolbar_left)
            band_size.rwidth() -= std::max(0, Text7->width() - toPixels(kFenBoxWidth));
        in.coolbar_min_length =
            std::max(in.coolbar_min_length,
                     toTwips(in.toolbar_left ? band_size.height() : band_size.width()) + 1);
    }
    in.board_width = toTwips(Picture1->width());
    in.board_height = toTwips(Picture1->height());
    in.list_font_points = ListView1->font().pointSize() > 0 ? ListView1->font().pointSize() : 9;
    const int row_px = ListView1->verticalHeader()->defaultSectionSize();
    const int chrome_px = listChromeHeight();
    in.list_row_height = toTwips(row_px);
    in.list_chrome_height = toTwips(chrome_px);
    const QFontMetrics button_metrics(nav_buttons[0]->font());
    int button_text = 0;
    for (const QPushButton* button : nav_buttons)
        button_text = std::max(button_text, button_metrics.horizontalAdvance(button->text()));
    in.nav_button_height = toTwips(button_metrics.height() + 6) + 1;
    in.nav_button_min_width = toTwips(button_text + 12) + 1;
    in.engine_picture_black = rectOf(Command5);
    in.engine_picture_white = rectOf(Command6);
    in.clock_black = rectOf(Command3);
    in.clock_white = rectOf(Command4);
    in.label_top = rectOf(Label1);
    in.label_bottom = rectOf(Label2);
    in.list = rectOf(ListView1);
    in.scroll = rectOf(VScroll1);
    in.chart = rectOf(MSChart1);
    in.move_text = rectOf(Text1);
    in.comment_box = rectOf(Text4);
    in.accept_button = rectOf(cmdAccept);
    in.engine_output = rectOf(txtOutput);
    for (std::size_t i = 0; i < engine_labels.size(); ++i)
        in.engine_label[i] = rectOf(engine_labels[i]);
    in.engine_label_text_width =
        toTwips(engine_labels[0]->fontMetrics().horizontalAdvance(QStringLiteral("score cp:-00.00 ")));
    in.progress = rectOf(ProgressBar1);
    for (int panel = 1; panel <= 9; ++panel)
        in.status_panel_widths_1_to_9 += StatusBar1->panelWidthTwips(panel);
    layout_ = arrange_layout(in);
    // The window is never smaller than the layout's least client (the status
    // bar lies outside the central widget).
    const ClientSize least = minimum_client_size(in);
    centralWidget()->setMinimumSize(toPixels(least.width) + 1,
                                    toPixels(least.height - in.status_height) + 1);
    // The list's rows in pixels: as many whole rows as the room above the
    // upper label holds; the list is exactly that high.
    const int list_room = toPixels(layout_.label_top.top) - toPixels(layout_.list.top);
    layout_.list_page_rows = std::max(0, (list_room - chrome_px) / std::max(row_px, 1));

    auto place = [this](QWidget* w, const TwipsRect& r) {
        w->setGeometry(toPixels(r.left), toPixels(r.top), std::max(0, toPixels(r.width)),
                       std::max(0, toPixels(r.height)));
    };
    for (std::size_t k = 0; k < nav_buttons.size(); ++k) {
        nav_buttons[k]->setFixedSize(std::max(1, toPixels(layout_.nav_button[k].width)),
                                     std::max(1, toPixels(layout_.nav_button[k].height)));
        place(nav_buttons[k], layout_.nav_button[k]);
    }
    place(ProgressBar1, layout_.progress);
    Picture1->move(toPixels(layout_.board.left), toPixels(layout_.board.top));
    Command5->move(toPixels(layout_.engine_picture_black.left),
                   toPixels(layout_.engine_picture_black.top));
    Command6->move(toPixels(layout_.engine_picture_white.left),
                   toPixels(layout_.engine_picture_white.top));
    Command3->move(toPixels(layout_.clock_black.left), toPixels(layout_.clock_black.top));
    Command4->move(toPixels(layout_.clock_white.left), toPixels(layout_.clock_white.top));
    Label2->move(toPixels(layout_.label_bottom.left), toPixels(layout_.label_bottom.top));
    Label1->move(toPixels(layout_.label_top.left), toPixels(layout_.label_top.top));
    const int list_height = std::max(layout_.list_page_rows, 1) * row_px + chrome_px;
    ListView1->setGeometry(toPixels(layout_.list.left), toPixels(layout_.list.top),
                           std::max(0, toPixels(layout_.list.width)), list_height);
    VScroll1->setGeometry(toPixels(layout_.scroll.left), toPixels(layout_.scroll.top),
                          std::max(0, toPixels(layout_.scroll.width)),
                          std::max(0, list_height - toPixels(60)));
    place(MSChart1, layout_.chart);
    Text1->setMinimumHeight(0);
    Text1->setMaximumHeight(QWIDGETSIZE_MAX);
    place(Text1, layout_.move_text);
    // The move text leaves the analysis window its room while that shows.
    set_move_text_height(txtOutput->isHidden() ? layout_.notation_height : layout_.notation_height_analysis);
    place(Text4, layout_.comment_box);
    place(cmdAccept, layout_.accept_button);
    place(txtOutput, layout_.engine_output);
    for (std::size_t i = 0; i < engine_labels.size(); ++i) place(engine_labels[i], layout_.engine_label[i]);
    StatusBar1->fitMessagePanel(in.outer_width);
    game_->options.notation_height = layout_.notation_height;
    // A list of another height shows as many rows as now fit.
    syncListPageRows();
}

void frmMain::syncListPageRows() {
    // The rows that stand whole in the list's viewport as it really is now
    // (after the window has grown for a larger board, been held at its least
    // size, or taken another list font).
    // A hidden list has its viewport laid out only when it shows: until
    // then the arrangement's count holds.
    const int row_px = std::max(1, ListView1->verticalHeader()->defaultSectionSize());
    const int room = ListView1->viewport()->height();
    if (ListView1->isVisible() && room > 0) layout_.list_page_rows = room / row_px;
    const std::int64_t page_rows = std::max(1, layout_.list_page_rows);
    if (page_rows == db_.state.list_page_rows) return;
    db_.state.list_page_rows = page_rows;
    if (database::database_loaded(db_.state) && db_.state.game_count > 0 && !db_.busy) {
        // The new page keeps the keyboard focus where it was.
        QWidget* focused = QApplication::focusWidget();
        database::update_scroll_steps(db_);
        database::vscroll_change(db_, *this, game_->options);
        showGameList();
        if (focused != nullptr) focused->setFocus();
    }
}

int frmMain::listChromeHeight() const {
    return 2 * ListView1->frameWidth() + ListView1->horizontalHeader()->sizeHint().height() +
           ListView1->horizontalScrollBar()->sizeHint().height();
}

void frmMain::applyListFont(const QFont& font) {
    // One font for the rows and the headers; rows as compact as a desktop
    // list: the font's height (or the check box's, when taller) and a margin.
    ListView1->setFont(font);
    ListView1->horizontalHeader()->setFont(font);
    const int indicator = ListView1->style()->pixelMetric(QStyle::PM_IndicatorHeight);
    ListView1->verticalHeader()->setDefaultSectionSize(
        std::max(QFontMetrics(font).height(), indicator) + 4);
    // The columns are fitted again to the new font.
    fitted_column_twips_.fill(0);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    // The client area follows the window; its own resize lays it out.
    QMainWindow::resizeEvent(event);
}

// --- start and end ----------------------------------------------------------------

void frmMain::stopEngines() {
    // The stop command ends both engines and resets the engine state.
    if (engine_ != nullptr) engine_->mnuStop_Click();
}

void frmMain::stop_engines() {
    stopEngines();
}

void frmMain::mnuExit_Click() {
    stopEngines();
    saveSettings();
    close();
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (command_line_database_.empty()) return;
    const std::string path = std::move(command_line_database_);
    command_line_database_.clear();
    open_database(path);
}

void frmMain::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    if (frmEco1) frmEco1->close();
    stopEngines();
    saveSettings();
    closing_ = true;
    event->accept();
}

// --- window services: status bar and move text --------------------------------------

void frmMain::set_status_panel(int panel, std::string_view text) {
    StatusBar1->setPanelText(panel, platform::chessTextToQString(text));
}

void frmMain::rtf_append(std::string_view text, bool bold, chess::Colour colour) {
    Text1->appendText(text, bold, colour);
}

void frmMain::rtf_insert(std::string_view text, int position, bool bold, chess::Colour colour) {
    Text1->insertText(text, position, bold, colour);
}

void frmMain::rtf_delete(int position, int length) {
    Text1->eraseText(position, length);
}

void frmMain::clear_move_text() {
    Text1->clearText();
}

std::string frmMain::move_text_plain() const {
    return Text1->plainBytes();
}

int frmMain::move_text_length() const {
    return Text1->textLength();
}

void frmMain::set_move_text_visible(bool visible) {
    Text1->setVisible(visible);
}

void frmMain::set_move_text_height(int twips) {
    // The height is fixed, as the analysis window fixes it, so that the
    // layout keeps it and a later change is not held by the earlier one.
    Text1->setFixedHeight(std::max(0, toPixels(twips)));
}

void frmMain::select_move_text(int start, int length) {
    Text1->selectText(start, length);
}

void frmMain::focus_move_text() {
    if (Text1->isVisible()) Text1->setFocus();
}

void frmMain::scroll_move_text_to_end() {
    Text1->scrollToEnd();
}

// --- window services: board ------------------------------------------------------------

void frmMain::draw_board(chess::GameState& g) {
    chess::make_fen(g);
    Text7->setText(platform::windows1252ToQString(g.current_fen));
    StatusBar1->setPanelText(3, QStringLiteral("hm") + QString::number(g.current_ply));
    if (g.current_ply >= 0) {
        StatusBar1->setPanelText(
            4, QStringLiteral("v") + QString::number(g.variation_level[g.current_ply]));
    }
    Picture1->setWhiteAtBottom(white_at_bottom_);
    Picture1->drawPosition(g.level());
    press_.dragging = false;
}

void frmMain::animate_move(int fr, int ff, int tr, int tf, int cr, int cf,
                           std::string_view letter) {
    chess::GameState& g = *game_;
    chess::make_fen(g);
    Text7->setText(platform::windows1252ToQString(g.current_fen));
    StatusBar1->setPanelText(3, QStringLiteral("hm") + QString::number(g.current_ply));
    // White to move now: a black piece has moved.
    const bool black = g.level().white_to_move;
    Picture1->animatePieces(fr, ff, tr, tf, cr, cf, letter, black);
    press_.drag_black = black;
    press_.drag_sprite = 1;
    press_.dragging = false;
    // The move panel shows the move as a move stepped to shows (a castling
    // comes here twice, for the king and the rook, and keeps its text).
    g.pending_move = chess::shown_move(g.pending_move, g.options.use_figurines);
    show_move_status(g, g.level().white_to_move);
}

void frmMain::show_move_status(const chess::GameState& g, bool white) {
    // white: White is to move, so the move in hand is Black's ("n...");
    // a move of White reads "n.".
    const int half = g.level().level_ply / 2;
    const int n = white ? half : half + 1;
    const std::string line = std::to_string(n) + (white ? "..." : ".") + g.pending_move + " " +
                             chess::material_text(g.level());
    const QString shown = platform::chessTextToQString(line);
    if (StatusBar1->panelText(2) == shown) return;
    StatusBar1->setPanelText(
        2, g.pending_move.find('x') == std::string::npos ? shown : QStringLiteral("takes"));
}

void frmMain::show_player_labels(const chess::GameHeader& header) {
    const QString white = playerLabel(header.hdr_white, header.hdr_white_elo);
    const QString black = playerLabel(header.hdr_black, header.hdr_black_elo);
    Label1->setText(white_at_bottom_ ? black : white);
    Label2->setText(white_at_bottom_ ? white : black);
    // The engine pictures and clocks sit at the corners of their player's side.
    const int py = Picture1->y();
    const int ph = Picture1->height();
    QPushButton* top_picture = white_at_bottom_ ? Command5 : Command6;
    QPushButton* bottom_picture = white_at_bottom_ ? Command6 : Command5;
    QPushButton* top_clock = white_at_bottom_ ? Command3 : Command4;
    QPushButton* bottom_clock = white_at_bottom_ ? Command4 : Command3;
    top_picture->move(top_picture->x(), py - top_picture->height() / 2);
    bottom_picture->move(bottom_picture->x(),
                         py + ph - bottom_picture->height() / 2 - toPixels(50));
    top_clock->move(top_clock->x(), py - top_clock->height() / 2);
    bottom_clock->move(bottom_clock->x(), py + ph - bottom_clock->height() / 2);
}

// --- window services: messages, panels, chart ----------------------------------------

void frmMain::message_box(std::string_view text, chess::MessageIcon icon) {
    ++messages_shown_;
    // Engine output and clock ticks wait while the box is open.
    platform::DeliveryHold hold;
    const platform::MessageIcon shown =
        icon == chess::MessageIcon::critical      ? platform::MessageIcon::Critical
        : icon == chess::MessageIcon::exclamation ? platform::MessageIcon::Exclamation
        : icon == chess::MessageIcon::information ? platform::MessageIcon::Information
                                                  : platform::MessageIcon::None;
    platform::message_box(this, platform::windows1252ToQString(text), shown);
}

bool frmMain::ask_yes_no(std::string_view text) {
    platform::MessageBoxRequest request;
    request.title = platform::applicationTitle();
    request.text = platform::windows1252ToQString(text);
    request.icon = platform::MessageIcon::Exclamation;
    request.buttons = platform::MessageButtons::YesNo;
    request.default_answer = platform::MessageAnswer::No;
    return platform::showMessage(this, request) == platform::MessageAnswer::Yes;
}

void frmMain::process_events() {
    // User input is handled too, so that Stop stays live; a long operation
    // disables every command that could change what it works on.
    // Not while a resize is being delivered: it comes from inside Qt's own
    // layout pass over the window (whose geometry change of the client runs
    // as an animation), and events run now could finish and free that
    // animation, or lay the window out again, under its feet.
    if (delivering_resize_) return;
    QCoreApplication::processEvents();
}

void frmMain::set_busy_pointer(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    }
}

void frmMain::set_analysis_panel_visible(bool visible) {
    txtOutput->setVisible(visible);
    for (QLabel* label : engine_labels) label->setVisible(visible);
}

void frmMain::set_analysis_button(int /*image*/, std::string_view tooltip, bool checked) {
    // The "ShowAnalysis" button and the menu check: set while the window is
    // shown, so that the next "Show analysis window" shows it again.
    mnuShowAnalysis->setCheckable(true);
    mnuShowAnalysis->setChecked(checked);
    if (QAction* button = toolbarButton(QStringLiteral("ShowAnalysis"))) {
        button->setCheckable(true);
        button->setChecked(checked);
        button->setToolTip(QString::fromLatin1(tooltip.data(), static_cast<qsizetype>(tooltip.size())));
    }
}

void frmMain::set_chart_visible(bool visible) {
    MSChart1->setVisible(visible);
}

void frmMain::set_eval_chart(const chess::EvalChart& chart) {
    MSChart1->setEvalChart(chart);
}

void frmMain::focus_game_list() {
    ListView1->setFocus();
}

// --- navigation window ----------------------------------------------------------------

int frmMain::move_text_caret() const {
    return Text1->selectionStartPosition();
}

bool frmMain::move_text_is_visible() const {
    return Text1->isVisible();
}

void frmMain::close_comment_box() {
    Text4->hide();
    Text4->setEnabled(false);
    cmdAccept->hide();
    cmdAccept->setEnabled(false);
}

void frmMain::set_chart_marker(int row) {
    MSChart1->hide();
    // A row that is not on the chart leaves it hidden until a later mark succeeds.
    if (!MSChart1->setMarkerRow(row)) return;
    MSChart1->show();
}

void frmMain::endSetupWait() {
    chess::end_setup_wait(*game_, true);
}

void frmMain::Text1_MouseDown(Qt::MouseButton button) {
    endSetupWait();
    nav_->mouse_down(button == Qt::RightButton);
    if (button == Qt::RightButton) mnuPopUp1->popup(QCursor::pos());
}

// --- board mouse move entry -----------------------------------------------------------------

void frmMain::Picture1_MouseDown(Qt::MouseButton button, double x, double y) {
    chess::GameState& g = *game_;
    // 1. A press that ends the wait of a shown set-up position does only that.
    if (g.skip_board_click) {
        chess::end_setup_wait(g, true);
        return;
    }
    // 2. Right button or training mode: remember the place, no drag.
    const bool right = button == Qt::RightButton;
    if (right) nav_->state.right_button_down = true;
    if (right || g.options.training_mode) {
        press_.drag_sprite = 0;
        press_.dragging = false;
        press_.board_mouse_x = static_cast<int>(std::nearbyint(x));
        press_.board_mouse_y = static_cast<int>(std::nearbyint(y));
        return;
    }
    nav_->state.right_button_down = false;
    // 3. A left press during set-up first ends it (or says why it cannot).
    if (mnuEndsetposition->isEnabled()) mnuEndsetposition_Click();
    // 4. The square under the pointer; a press beside the board does nothing.
    const BoardSquare square = Picture1->geometry().squareAt(x, y);
    press_.dragging = false;
    if (!onBoard(square.rank) || !onBoard(square.file)) return;
    // 5.-10. A piece is picked up.
    const std::uint8_t code = g.level().at(square.rank, square.file);
    if (code == chess::empty_cell) return;
    press_.dragging = true;
    press_.drag_from_file = square.file;
    press_.drag_from_rank = square.rank;
    press_.drag_black = chess::is_black_piece(code);
    press_.drag_sprite = 1;
    const auto letter = chess::piece_letter_from_code(code);
    g.drag_piece_letter =
        letter && *letter != 'P' && *letter != 'p'
            ? std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(*letter))))
            : std::string();
    Picture1->beginDrag(square.rank, square.file, code);
}

void frmMain::Picture1_MouseMove(double x, double y) {
    if (press_.drag_sprite != 0 && press_.dragging) Picture1->dragTo(x, y);
}

void frmMain::Picture1_MouseUp(Qt::MouseButton /*button*/, double x, double y) {
    chess::GameState& g = *game_;
    // 1. Only the release of a drag that a press on a piece started acts.
    if (press_.drag_from_rank == 0 || press_.drag_from_file == 0 || press_.drag_sprite == 0 ||
        nav_->state.right_button_down || !press_.dragging) {
        return;
    }
    // 2. The target square, a release beside the board taking the nearest edge square.
    BoardSquare target = Picture1->geometry().squareAt(x, y);
    target.rank = std::clamp(target.rank, 3, 10);
    target.file = std::clamp(target.file, 3, 10);
    // 3. The move text.
    std::string pending = chess::coordinate_move_to_san(
        g, press_.drag_from_rank, press_.drag_from_file, target.rank, target.file, "");
    // 4.-5. The piece goes back onto its square; the move, if legal, is shown from there.
    Picture1->endDrag();
    press_.dragging = false;
    // In a played game an engine's move comes from the engine: a piece
    // dragged while an engine is to move goes back and nothing is entered.
    if (engine_ != nullptr && engine_->engine_to_move()) return;
    // 6. A pawn of the side to move on its seventh rank asks for the new piece.
    const chess::Position& pos = g.level();
    const std::uint8_t code = pos.at(press_.drag_from_rank, press_.drag_from_file);
    if (asks_promotion(pos, press_.drag_from_rank, g.drag_piece_letter,
                       chess::is_black_piece(code))) {
        pending += askPromotion(this);
    }
    g.pending_move = pending;
    // 7.-8. The core's legality test.
    const int index = legal_drag_move_index(g.level(), pending);
    if (index == 0) {
        StatusBar1->setPanelText(
            2, platform::chessTextToQString(pending) + QStringLiteral(" illegal move!"));
        return;
    }
    // A move the game already plays here (the line's next move, or the first
    // move of a variation in its place) is a step onto it, not a new variation.
    for (const int next : chess::next_moves_in_line(g)) {
        if (g.move_bytes[static_cast<std::size_t>(next)] == index) {
            StatusBar1->setPanelText(2, platform::chessTextToQString(pending));
            nav_->step_to_ply(next);
            return;
        }
    }
    // 9. The move enters the game and is shown on the board and in the move text.
    StatusBar1->setPanelText(2, platform::chessTextToQString(pending));
    std::string move = pending;
    if (auto error = chess::enter_move(g, move, index)) {
        StatusBar1->setPanelText(2, QString::fromStdString(error->message));
        return;
    }
    Text1->show();
    // The one-game scratch database follows every move entered.
    if (auto failure = gamefiles::write_temp_game(g, files_)) message_box(*failure);
    if (after_move_entered) after_move_entered(g);
    // In a played game the engine answers.
    if (g.engine.play_game_mode && engine_ != nullptr) engine_->human_moved();
}

void frmMain::Picture1_Click() {
    chess::GameState& g = *game_;
    if (nav_->state.right_button_down) {
        mnuPopup3->popup(QCursor::pos());
        return;
    }
    if (!g.options.training_mode) return;
    // Training: on to the next move of the game.
    int n = g.current_ply + 1;
    bool stepped = false;
    while (n < 2046 && !(!g.move_text[n].empty() && !g.move_text[n + 1].empty() &&
                         g.variation_level[n + 1] <= 0)) {
        ++n;
        stepped = true;
    }
    chess::replay_to_move(g, stepped ? n - 1 : n);
    // The replay leaves the board to its caller: show the move reached.
    draw_board(g);
}

void frmMain::Picture1_DblClick() {
    draw_board(*game_);
}

}  // namespace korvane::mainwindow
