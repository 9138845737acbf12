/*
 * Builds the Options dialog as four tab pages of line edits, check boxes and a list, fills every
 * field from the Options object it holds by reference, and on OK parses each field back into that
 * same object. Numbers are clamped to fixed ranges and file names lose a known suffix on the way
 * back. The Defaults buttons only rewrite the fields of their own page, so nothing reaches the
 * options until OK. showOptions builds the dialog on the stack, hands it to an installed presenter
 * or runs it modally, and returns the stored flag, which only cmdOK_Click sets.
 */
#include "frm_options.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "chess_text.h"
#include "gamefiles/leading_number.h"
#include "help_window.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {

namespace {

// Help topic number passed to the help window by cmdHelp_Click.
constexpr int kHelpTopic = 720;

// A function-local static, so it exists on first use and is shared by setOptionsPresenter and
// showOptions; while it is empty, showOptions runs the dialog with exec().
OptionsPresenter& presenter() {
    static OptionsPresenter installed;
    return installed;
}

// Paths are kept as std::string in the file system's 8-bit encoding; QFile::decodeName and
// QFile::encodeName convert between that and QString, and this pair is used for every path field
// in both directions.
QString fromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string toPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QString number(std::int32_t value) {
    return QString::number(value);
}

QString oneDecimal(float value) {
    return QLocale().toString(static_cast<double>(value), 'f', 1);
}

// A decimal field in the user's locale limited to low..high; a text that is
// not a number keeps the old value.
float decimalField(const QLineEdit* box, float old, float low, float high) {
    // A NaN would pass through std::clamp unchanged because every comparison with it is false, so
    // it is caught here and the old value is kept. Example with range 0..1: "2.5" gives 1, "abc"
    // keeps the old value.
    bool ok = false;
    const double value = QLocale().toDouble(box->text().trimmed(), &ok);
    if (!ok || std::isnan(value)) return old;
    return static_cast<float>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

// Goes through optionWholeNumber, which does not consult QLocale, unlike decimalField.
std::int32_t wholeField(const QLineEdit* box, std::int32_t low, std::int32_t high) {
    return optionWholeNumber(box->text().toStdString(), low, high);
}

}  // namespace

// Floors first, then clamps in double, so the cast to int32 always gets a value inside low..high.
// Example with 1..100: "12.9" floors to 12 and stays 12, "250" gives 100, and "-3" gives 1.
std::int32_t optionWholeNumber(std::string_view text, std::int32_t low, std::int32_t high) {
    const double value = std::floor(gamefiles::leading_number(text));
    return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

// Text shorter than the suffix comes back unchanged. Only one suffix is removed, e.g. "a.cbk.cbk"
// with ".cbk" gives "a.cbk". Text equal to the suffix gives "".
std::string withoutSuffix(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) return text;
    const std::string tail = text.substr(text.size() - suffix.size());
    const bool same =
        std::equal(tail.begin(), tail.end(), suffix.begin(), suffix.end(), [](char a, char b) {
            // tolower takes its argument as unsigned char, so bytes above 127 do not reach it as
            // negative values; this makes "book.CBK" match ".cbk".
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return same ? text.substr(0, text.size() - suffix.size()) : text;
}

// The widgets are parented to the dialog or its pages, so Qt deletes them with it. The line, check
// and page helpers below only create and name widgets; each page's Defaults button is placed by
// the caller as that page's last row.
frmOptions::frmOptions(Options& options, const SettingsDefaults& defaults, QWidget* parent)
    : QDialog(parent), options_(options), defaults_(defaults) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    TabStrip1 = new QTabWidget(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    layout->addWidget(TabStrip1);
    auto line = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    auto check = [this](const char* name, const char* caption) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto page = [this](const char* caption, const char* defaults_name) {
        auto* widget = new QWidget(TabStrip1);
        auto* form = new QFormLayout(widget);
        TabStrip1->addTab(widget, QString::fromLatin1(caption));
        auto* button = new QPushButton(QStringLiteral("Defaults"), widget);
        button->setObjectName(QString::fromLatin1(defaults_name));
        // With autoDefault off, pressing Enter while a Defaults button has focus does not press
        // it; Enter goes to cmdOK, the dialog's default button.
        button->setAutoDefault(false);
        return std::pair{form, button};
    };

    // General.
    auto [general, general_defaults] = page("General     ", "cmdGeneralDefaults");
    Text7 = line("Text7");
    Text13 = line("Text13");
    Text14 = line("Text14");
    Text15 = line("Text15");
    Text16 = line("Text16");
    Text17 = line("Text17");
    Text18 = line("Text18");
    Text19 = line("Text19");
    Text22 = line("Text22");
    Text20 = line("Text20");
    Text21 = line("Text21");
    chkSplit = check("chkSplit", "Comments on new line");
    chkAlternate = check("chkAlternate", "Use alternate comment codes");
    chkSpelling = check("chkSpelling", "Consider differences in player names spelling");
    chkStopOnErrors = check("chkStopOnErrors", "Stop on errors during game read");
    general->addRow(QStringLiteral("Human player name"), Text7);
    general->addRow(QStringLiteral("Main directory"), Text13);
    general->addRow(QStringLiteral("Default input directory"), Text14);
    general->addRow(QStringLiteral("Default output directory"), Text15);
    general->addRow(QStringLiteral("Game list font size"), Text16);
    general->addRow(QStringLiteral("Game text font size"), Text17);
    general->addRow(QStringLiteral("Analysis window font size"), Text18);
    general->addRow(QStringLiteral("Enter text font size"), Text19);
    auto* initial = new QHBoxLayout;
    initial->addWidget(Text22);
    initial->addWidget(new QLabel(QStringLiteral("to"), this));
    initial->addWidget(Text20);
    general->addRow(QStringLiteral("Show initial moves from"), initial);
    general->addRow(QStringLiteral("Analyze ending from half-move"), Text21);
    for (QCheckBox* box : {chkSplit, chkAlternate, chkSpelling, chkStopOnErrors}) general->addRow(box);
    general->addRow(general_defaults);

    // Book options.
    auto [book, book_defaults] = page("Book options      ", "cmdBookDefault");
    Text1 = line("Text1");
    Text2 = line("Text2");
    Text3 = line("Text3");
    Text4 = line("Text4");
    Text5 = line("Text5");
    chkUseBook = check("chkUseBook", "Use book during play");
    book->addRow(QStringLiteral("Default book"), Text1);
    book->addRow(QStringLiteral("Book depth (half-moves)"), Text2);
    book->addRow(QStringLiteral("Games in the line"), Text3);
    book->addRow(QStringLiteral("Branches"), Text4);
    book->addRow(QStringLiteral("Book randomness"), Text5);
    book->addRow(chkUseBook);
    book->addRow(book_defaults);

    // Engine options.
    auto [engine, engine_defaults] = page("Engine options   ", "cmdEngineDefault");
    Text6 = line("Text6");
    Text24 = line("Text24");
    Text8 = line("Text8");
    Text9 = line("Text9");
    Text10 = line("Text10");
    chkInsertEvaluations = check("chkInsertEvaluations", "Insert evaluations as comments in game text");
    Text11 = line("Text11");
    Text12 = line("Text12");
    chkNeverResign = check("chkNeverResign", "Never resign during ending");
    engine->addRow(QStringLiteral("Default engine"), Text6);
    engine->addRow(QStringLiteral("Internet Chess Server Log file"), Text24);
    engine->addRow(new QLabel(QStringLiteral("Analysis"), this));
    engine->addRow(QStringLiteral("Analysis time (seconds)"), Text8);
    engine->addRow(QStringLiteral("Analysis depth (half-moves)"), Text9);
    engine->addRow(QStringLiteral("Analysis threshold"), Text10);
    engine->addRow(chkInsertEvaluations);
    engine->addRow(new QLabel(QStringLiteral("Resign"), this));
    engine->addRow(QStringLiteral("Material threshold for resign"), Text11);
    engine->addRow(QStringLiteral("Time threshold for resign (secs)"), Text12);
    engine->addRow(chkNeverResign);
    engine->addRow(engine_defaults);

    // Search options.
    auto [search, search_defaults] = page("Search options    ", "cmdSearchDefault");
    // Row n (from 0) stands for position_search_mode n + 1; the constructor and cmdOK_Click both
    // depend on this offset.
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    for (const char* row : kPositionSearchRows) List1->addItem(QString::fromLatin1(row));
    Text23 = line("Text23");
    cmdExportFile = new QPushButton(QStringLiteral("..."), this);
    cmdExportFile->setObjectName(QStringLiteral("cmdExportFile"));
    cmdExportFile->setAutoDefault(false);
    auto* export_row = new QHBoxLayout;
    export_row->addWidget(Text23);
    export_row->addWidget(cmdExportFile);
    search->addRow(QStringLiteral("Search position in CBF file"), List1);
    search->addRow(QStringLiteral("Export file"), export_row);
    search->addRow(search_defaults);

    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Being the default button, OK is pressed by Enter in any line edit.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    buttons->addStretch();
    for (QPushButton* button : {cmdOK, cmdCancel, cmdHelp}) buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, [this]() { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this]() { cmdCancel_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });
    connect(general_defaults, &QPushButton::clicked, this, [this]() { cmdGeneralDefaults_Click(); });
    connect(book_defaults, &QPushButton::clicked, this, [this]() { cmdBookDefault_Click(); });
    connect(engine_defaults, &QPushButton::clicked, this, [this]() { cmdEngineDefault_Click(); });
    connect(search_defaults, &QPushButton::clicked, this, [this]() { cmdSearchDefault_Click(); });
    connect(cmdExportFile, &QPushButton::clicked, this, [this]() { cmdExportFile_Click(); });

    // Load: the fields from the options, the first page shown.
    const Options& o = options_;
    // A stored mode outside 1..4 shows as row 0 (mode 1), so setCurrentRow always gets 0..3.
    // Example: mode 7 selects the first row.
    const int mode = o.position_search_mode >= 1 && o.position_search_mode <= 4 ? o.position_search_mode : 1;
    List1->setCurrentRow(mode - 1);
    TabStrip1->setCurrentIndex(0);
    // The name is converted from Windows-1252 for display; cmdOK_Click converts it back with
    // platform::qStringToChessText.
    Text7->setText(platform::windows1252ToQString(o.human_player_name));
    Text13->setText(fromPath(o.main_dir));
    Text14->setText(fromPath(o.open_dir));
    Text15->setText(fromPath(o.save_dir));
    Text16->setText(number(o.list_font_size));
    Text17->setText(number(o.text_font_size));
    Text18->setText(number(o.analysis_font_size));
    Text19->setText(number(o.enter_font_size));
    Text22->setText(number(o.initial_moves_from));
    Text20->setText(number(o.initial_moves_to));
    Text21->setText(number(o.ending_from_ply));
    chkSplit->setChecked(o.comments_new_line);
    chkAlternate->setChecked(o.comment_alt_codepage);
    chkSpelling->setChecked(o.spelling_tolerant);
    chkStopOnErrors->setChecked(o.stop_on_errors);
    Text1->setText(fromPath(o.default_book));
    Text2->setText(number(o.book_depth));
    Text3->setText(number(o.book_games_in_line));
    Text4->setText(number(o.book_branches));
    // Unlike the other decimals, shown with up to six significant digits, e.g. 0.85 shows as
    // "0.85" instead of being rounded to one decimal; decimalField reads it back in the same
    // locale.
    Text5->setText(QLocale().toString(static_cast<double>(o.book_single_odds), 'g', 6));
    chkUseBook->setChecked(o.use_book);
    Text6->setText(fromPath(o.default_engine));
    Text8->setText(number(o.movetime_seconds));
    Text9->setText(number(o.analysis_depth));
    Text10->setText(oneDecimal(o.analysis_threshold));
    chkInsertEvaluations->setChecked(o.insert_evaluations);
    Text11->setText(oneDecimal(o.resign_material));
    Text12->setText(number(o.resign_time));
    chkNeverResign->setChecked(o.never_resign_ending);
    // export_file is kept without its extension; ".cbf" is added only for display, and cmdOK_Click
    // strips it again.
    Text23->setText(fromPath(o.export_file + ".cbf"));
    Text24->setText(fromPath(o.ics_log_file));
}

void frmOptions::cmdOK_Click() {
    // Writes straight into the caller's Options, one field at a time; nothing here can fail,
    // because unparsable text falls back to a limit or to the old value.
    Options& o = options_;
    // 1. The position search keeps its mode when no row is selected.
    if (List1->currentRow() >= 0 && List1->currentItem() != nullptr &&
        List1->currentItem()->isSelected())
        o.position_search_mode = List1->currentRow() + 1;
    // 2. Book.
    o.default_book = withoutSuffix(toPath(Text1->text()), ".cbk");
    // Every whole-number field is clamped, e.g. a book depth of "250" is stored as 100.
    o.book_depth = wholeField(Text2, 1, 100);
    o.book_games_in_line = wholeField(Text3, 1, 50);
    o.book_branches = wholeField(Text4, 1, 10);
    // Text that does not parse keeps the current odds, e.g. "abc" leaves 0.8 at 0.8; "1.5" in an
    // English locale gives 1.
    o.book_single_odds = decimalField(Text5, o.book_single_odds, 0, 1);
    o.use_book = chkUseBook->isChecked();
    // 3. Engine.
    o.default_engine = withoutSuffix(toPath(Text6->text()), ".exe");
    o.movetime_seconds = wholeField(Text8, 1, 3600);
    o.analysis_depth = wholeField(Text9, 1, 50);
    o.analysis_threshold = decimalField(Text10, o.analysis_threshold, 0, 100);
    o.resign_material = decimalField(Text11, o.resign_material, 0, 50);
    // Unlike the other times, 0 is allowed here.
    o.resign_time = wholeField(Text12, 0, 3600);
    o.insert_evaluations = chkInsertEvaluations->isChecked();
    o.never_resign_ending = chkNeverResign->isChecked();
    o.spelling_tolerant = chkSpelling->isChecked();
    // 4. General.
    o.human_player_name = platform::qStringToChessText(Text7->text());
    // Directories are stored as typed, with no check that they exist.
    o.main_dir = toPath(Text13->text());
    o.open_dir = toPath(Text14->text());
    o.save_dir = toPath(Text15->text());
    // Font sizes are clamped to 7..14, e.g. "20" gives 14.
    o.list_font_size = wholeField(Text16, 7, 14);
    o.text_font_size = wholeField(Text17, 7, 14);
    o.analysis_font_size = wholeField(Text18, 7, 14);
    o.enter_font_size = wholeField(Text19, 7, 14);
    // 5. Initial moves and endings.
    o.initial_moves_to = wholeField(Text20, 1, 500);
    // The upper limit is initial_moves_to as just stored above, so these two lines must stay in
    // this order. Example: from "45" and to "30" give from = 30.
    o.initial_moves_from = wholeField(Text22, 0, o.initial_moves_to);
    o.ending_from_ply = wholeField(Text21, 1, 500);
    // 6. Export file: a final ".cbf" goes; any other text is the base path as typed.
    o.export_file = withoutSuffix(toPath(Text23->text()), ".cbf");
    // 7.
    o.ics_log_file = toPath(Text24->text());
    o.comment_alt_codepage = chkAlternate->isChecked();
    o.stop_on_errors = chkStopOnErrors->isChecked();
    o.comments_new_line = chkSplit->isChecked();
    // Set before accept() so that showOptions, reading it after exec() or after the presenter
    // returns, sees true.
    stored = true;
    accept();
}

// Leaves stored false and the options untouched; every edit made in the dialog is dropped.
void frmOptions::cmdCancel_Click() {
    reject();
}

void frmOptions::cmdHelp_Click() {
    platform::show_help_topic(kHelpTopic);
}

// Only the fields listed here change; chkSpelling and the other pages keep what they show until OK
// or Cancel.
void frmOptions::cmdGeneralDefaults_Click() {
    // A fresh Options filled by default_settings from defaults_ supplies the default paths; the
    // other values are written as literals.
    Options d;
    default_settings(d, defaults_);
    Text7->setText(QStringLiteral("human player"));
    Text13->setText(fromPath(d.main_dir));
    Text14->setText(fromPath(d.open_dir));
    Text15->setText(fromPath(d.save_dir));
    Text16->setText(QStringLiteral("8"));
    Text17->setText(QStringLiteral("13"));
    Text18->setText(QStringLiteral("11"));
    Text19->setText(QStringLiteral("11"));
    Text22->setText(QStringLiteral("0"));
    Text20->setText(QStringLiteral("30"));
    Text21->setText(QStringLiteral("40"));
    chkSplit->setChecked(false);
    chkAlternate->setChecked(true);
    chkStopOnErrors->setChecked(true);
}

void frmOptions::cmdBookDefault_Click() {
    Options d;
    default_settings(d, defaults_);
    Text1->setText(fromPath(d.default_book));
    Text2->setText(QStringLiteral("40"));
    Text3->setText(QStringLiteral("5"));
    Text4->setText(QStringLiteral("1"));
    // Shown with one decimal, so "0.8" in an English locale.
    Text5->setText(oneDecimal(0.8F));
    chkUseBook->setChecked(true);
}

void frmOptions::cmdEngineDefault_Click() {
    Options d;
    default_settings(d, defaults_);
    Text6->setText(fromPath(d.default_engine));
    Text8->setText(QStringLiteral("3"));
    Text9->setText(QStringLiteral("12"));
    Text10->setText(oneDecimal(0.3F));
    chkInsertEvaluations->setChecked(true);
    Text11->setText(oneDecimal(4.0F));
    Text12->setText(QStringLiteral("120"));
    chkNeverResign->setChecked(true);
}

// Selects the first row (mode 1); the export file field is left as it is.
void frmOptions::cmdSearchDefault_Click() {
    List1->setCurrentRow(0);
}

// The file dialog opens in the folder of the current text with its file name preselected; a
// relative text is resolved by QFileInfo against the current working directory.
void frmOptions::cmdExportFile_Click() {
    const QString text = Text23->text();
    const QFileInfo current(text);
    const auto chosen =
        askFileName(this, QStringLiteral("Export file"), text.isEmpty() ? QString() : current.absolutePath(),
                    {QStringLiteral("CBF files (*.cbf)")}, true, text.isEmpty() ? QString() : current.fileName());
    // Cancelling or choosing nothing keeps the text already in the field.
    if (chosen && !chosen->isEmpty()) Text23->setText(*chosen);
}

// Moves the old presenter out before installing the new one and returns it, so a caller can put it
// back afterwards; an empty replacement makes showOptions run the dialog itself again.
OptionsPresenter setOptionsPresenter(OptionsPresenter replacement) {
    OptionsPresenter previous = std::move(presenter());
    presenter() = std::move(replacement);
    return previous;
}

// The dialog lives only for this call, and a presenter gets it by reference to edit fields and
// press buttons. If neither OK is pressed nor the presenter calls cmdOK_Click, the result is
// false.
bool showOptions(QWidget* parent, Options& options, const SettingsDefaults& defaults) {
    frmOptions dialog(options, defaults, parent);
    if (presenter()) {
        presenter()(dialog);
    } else {
        dialog.exec();
    }
    return dialog.stored;
}

}  // namespace korvane::mainwindow
