/*
 * Builds the Search dialog's widgets and layout, loads a SearchCriteria record into its boxes, and
 * writes the corrected boxes back into that same record when OK is pressed. The dialog holds the
 * record by reference, so OK changes the caller's record directly. search_cancelled is reset on
 * loading and set again only by Cancel or the close box. Change rules tie each lower Moves and Elo
 * box to its upper box, so the order in which boxes are filled matters. showSearchDialog shows
 * each dialog through one replaceable presenter, or modally with exec() when none is installed.
 */
#include "search/frm_search.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gamefiles/comment_codec.h"
#include "help_window.h"
#include "platform/chess_text.h"
#include "search/number_text.h"

namespace korvane::search {

namespace {

// A function-local static that starts empty; while it is empty, showSearchDialog falls back to
// exec().
SearchDialogPresenter& presenter() {
    static SearchDialogPresenter installed;
    return installed;
}

// The Elo bound OK stores for an empty box: the lowest rating, no limit.
constexpr const char* no_elo_bound = "1600";

// plain turns a stored criteria text into box text, and stored turns box text back; loading uses
// the first and OK the second.
QString plain(const std::string& text) { return platform::windows1252ToQString(text); }
std::string stored(const QString& text) { return platform::qStringToChessText(text); }

// Every line edit starts out as Text1. Loading later overwrites every box, and the change rules
// are connected only after the boxes are created, so this first text fires none of them.
QLineEdit* box(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setText(QStringLiteral("Text1"));
    return edit;
}

// Keeps the dialog's buttons out of Qt's default-button handling; keyPressEvent also swallows
// Enter and Escape.
QPushButton* button(const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setAutoDefault(false);  // Enter presses no button
    b->setDefault(false);
    return b;
}

// A "from" / "to" pair of boxes in a range frame.
void range_row(QGridLayout* grid, int row, QWidget* frame, QLineEdit* from, QLineEdit* to) {
    // Labels go in columns 0 and 2 of the row, the boxes in columns 1 and 3.
    grid->addWidget(new QLabel(QStringLiteral("from"), frame), row, 0);
    grid->addWidget(from, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), frame), row, 2);
    grid->addWidget(to, row, 3);
}

// True only for one upper-case letter from A to E. The entry any, an empty field or a lower-case
// letter therefore gives no ECO bound.
bool is_eco_letter(const QString& text) {
    return text.size() == 1 && text[0] >= QLatin1Char('A') && text[0] <= QLatin1Char('E');
}

// The whole number a box holds, limited to the range.
std::int32_t number_of(const QLineEdit* edit, std::int32_t lowest, std::int32_t highest) {
    // The box text is passed to box_number as UTF-8 bytes together with the field's limits; OK
    // writes the result back into the box.
    return box_number(edit->text().toStdString(), lowest, highest);
}

// Writes a corrected number back into its box without firing its change rule.
void write_back(QLineEdit* edit, const QString& text) {
    // The blocker silences textChanged for this one write. Without it, writing back a lower Moves
    // or Elo box would run its change rule and overwrite the upper box with 999 or 9999 before OK
    // reads it.
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

}  // namespace

const std::array<std::string, 17>& result_list_entries() {
    // Built once, on the first call. Indices 0 to 3 are fixed, and evaluation code c goes to index
    // c + 3: code 1 is entry 4 and code 13 is entry 16, the last of the 17. Loading and OK use the
    // same offset of 3 for search_result_index.
    static const std::array<std::string, 17> entries = [] {
        std::array<std::string, 17> e;
        e[0] = "any";
        e[1] = "0-1";
        e[2] = "1/2";
        e[3] = "1-0";
        for (int code = 1; code <= 13; ++code) e[static_cast<std::size_t>(code + 3)] = gamefiles::evaluation_text(code);
        return e;
    }();
    return entries;
}

frmSearch::frmSearch(SearchCriteria& criteria, const QString& chess_font, QWidget* parent)
    : QDialog(parent), criteria_(criteria) {
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(true);

    // Players and result.
    Frame5 = new QGroupBox(this);
    auto* players = new QGridLayout(Frame5);
    Label1 = new QLabel(QStringLiteral("First player"), Frame5);
    txtWhite = box(Frame5);
    Label2 = new QLabel(QStringLiteral("Second player"), Frame5);
    txtBlack = box(Frame5);
    Label12 = new QLabel(QStringLiteral("First player result"), Frame5);
    // Editable with NoInsert, so typed text stays in the edit field without becoming a list entry;
    // OK reads that text, so a typed result is stored as typed.
    cmbResult = new QComboBox(Frame5);
    cmbResult->setEditable(true);
    cmbResult->setInsertPolicy(QComboBox::NoInsert);
    chkBothColors = new QCheckBox(QStringLiteral("Both colors"), Frame5);
    players->addWidget(Label1, 0, 0);
    players->addWidget(Label12, 0, 1);
    players->addWidget(txtWhite, 1, 0);
    players->addWidget(cmbResult, 1, 1);
    players->addWidget(Label2, 2, 0);
    players->addWidget(txtBlack, 3, 0);
    players->addWidget(chkBothColors, 3, 1);
    players->setColumnStretch(0, 5);
    players->setColumnStretch(1, 2);

    // Source, annotator, round.
    Frame4 = new QGroupBox(this);
    auto* texts = new QGridLayout(Frame4);
    Label3 = new QLabel(QStringLiteral("Source"), Frame4);
    txtSource = box(Frame4);
    Label4 = new QLabel(QStringLiteral("Annotator"), Frame4);
    txtAnnotator = box(Frame4);
    Label8 = new QLabel(QStringLiteral("Round"), Frame4);
    txtRound = box(Frame4);
    texts->addWidget(Label3, 0, 0);
    texts->addWidget(Label8, 0, 1);
    texts->addWidget(txtSource, 1, 0);
    texts->addWidget(txtRound, 1, 1);
    texts->addWidget(Label4, 2, 0);
    texts->addWidget(txtAnnotator, 3, 0);
    texts->setColumnStretch(0, 5);
    texts->setColumnStretch(1, 2);

    // Number of moves and year, positions, clipboard.
    Frame6 = new QGroupBox(QStringLiteral("Number of moves"), this);
    auto* moves = new QGridLayout(Frame6);
    txtMoves = {box(Frame6), box(Frame6)};
    range_row(moves, 0, Frame6, txtMoves[0], txtMoves[1]);
    Frame3 = new QGroupBox(QStringLiteral("Year (1772-2026)"), this);
    auto* years = new QGridLayout(Frame3);
    txtYear = {box(Frame3), box(Frame3)};
    range_row(years, 0, Frame3, txtYear[0], txtYear[1]);
    frmPositions = new QGroupBox(QStringLiteral("Positions"), this);
    auto* positions = new QVBoxLayout(frmPositions);
    const char* position_captions[] = {"Also positions", "Not positions", "Only positions"};
    // The three position options share frmPositions as parent and so form one auto-exclusive
    // group; the clipboard options share Frame7 in the same way.
    for (std::size_t k = 0; k < 3; ++k) {
        Option1[k] = new QRadioButton(QString::fromLatin1(position_captions[k]), frmPositions);
        positions->addWidget(Option1[k]);
    }
    Frame7 = new QGroupBox(QStringLiteral("Clipboard"), this);
    auto* clipboard = new QVBoxLayout(Frame7);
    const char* clipboard_captions[] = {"Also clipboard", "Not clipboard", "Only clipboard"};
    for (std::size_t k = 0; k < 3; ++k) {
        optClipboard[k] = new QRadioButton(QString::fromLatin1(clipboard_captions[k]), Frame7);
        clipboard->addWidget(optClipboard[k]);
    }
    // Each group starts with its first option checked; loading sets the groups again from the
    // record.
    Option1[0]->setChecked(true);
    optClipboard[0]->setChecked(true);

    // Elo.
    Frame1 = new QGroupBox(QStringLiteral("ELO"), this);
    auto* elo = new QGridLayout(Frame1);
    optBothPlayers = new QRadioButton(QStringLiteral("both players"), Frame1);
    optOnePlayer = new QRadioButton(QStringLiteral("one player"), Frame1);
    optBothPlayers->setChecked(true);
    txtWhiteELO = {box(Frame1), box(Frame1)};
    elo->addWidget(optBothPlayers, 0, 0);
    elo->addWidget(optOnePlayer, 1, 0);
    // The from and to labels and both Elo boxes span rows 0 and 1, so they sit level between the
    // two player options.
    elo->addWidget(new QLabel(QStringLiteral("from"), Frame1), 0, 1, 2, 1);
    elo->addWidget(txtWhiteELO[0], 0, 2, 2, 1);
    elo->addWidget(new QLabel(QStringLiteral("to"), Frame1), 0, 3, 2, 1);
    elo->addWidget(txtWhiteELO[1], 0, 4, 2, 1);
    elo->setColumnStretch(2, 1);
    elo->setColumnStretch(4, 1);

    // ECO.
    Frame2 = new QGroupBox(this);
    auto* eco = new QGridLayout(Frame2);
    Label5 = new QLabel(QStringLiteral("ECO letter (A-E)"), Frame2);
    Label13 = new QLabel(QStringLiteral("ECO code (00-99)"), Frame2);
    eco->addWidget(new QLabel(QStringLiteral("from"), Frame2), 0, 1);
    eco->addWidget(new QLabel(QStringLiteral("to"), Frame2), 0, 2);
    eco->addWidget(Label5, 1, 0);
    eco->addWidget(Label13, 2, 0);
    // Index 0 is the from bound and 1 the to bound for both the letter list and its code box,
    // matching the order of search_eco_from and search_eco_to in OK.
    for (std::size_t k = 0; k < 2; ++k) {
        cmbECO[k] = new QComboBox(Frame2);
        cmbECO[k]->setEditable(true);
        cmbECO[k]->setInsertPolicy(QComboBox::NoInsert);
        txtECO[k] = box(Frame2);
        eco->addWidget(cmbECO[k], 1, static_cast<int>(k) + 1);
        eco->addWidget(txtECO[k], 2, static_cast<int>(k) + 1);
    }

    cmdClear = button("Clear all", this);
    cmdHelp = button("Help", this);
    cmdOK = button("OK", this);
    cmdCancel = button("Cancel", this);
    auto* buttons = new QGridLayout;
    buttons->addWidget(cmdClear, 0, 0);
    buttons->addWidget(cmdHelp, 0, 1);
    buttons->addWidget(cmdOK, 1, 0);
    buttons->addWidget(cmdCancel, 1, 1);
    buttons->setRowStretch(2, 1);

    auto* form = new QGridLayout(this);
    form->addWidget(Frame5, 0, 0, 1, 3);
    form->addWidget(Frame4, 1, 0, 1, 3);
    form->addWidget(Frame6, 2, 0);
    form->addWidget(Frame3, 3, 0);
    form->addWidget(frmPositions, 2, 1, 2, 1);
    form->addWidget(Frame7, 2, 2, 2, 1);
    form->addWidget(Frame1, 4, 0, 1, 3);
    form->addWidget(Frame2, 5, 0);
    form->addLayout(buttons, 5, 1, 1, 2);

    // The connections are made before loading, so the setText calls of loading run the Moves and
    // Elo change rules.
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    for (int k = 0; k < 2; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // activated fires only for a choice made from the list, not for setEditText, so loading
        // and Clear all never reset a code box through this rule.
        connect(cmbECO[i], &QComboBox::activated, this, [this, k](int) { cmbECO_Click(k); });
        connect(txtMoves[i], &QLineEdit::textChanged, this, [this, k] { txtMoves_Change(k); });
        connect(txtWhiteELO[i], &QLineEdit::textChanged, this, [this, k] { txtWhiteELO_Change(k); });
    }

    setTabOrder(txtWhite, txtBlack);
    setTabOrder(txtBlack, cmbResult);
    setTabOrder(cmbResult, chkBothColors);
    setTabOrder(chkBothColors, txtSource);
    setTabOrder(txtSource, txtAnnotator);
    setTabOrder(txtAnnotator, txtRound);
    setTabOrder(txtRound, txtMoves[0]);
    setTabOrder(txtMoves[0], txtMoves[1]);
    setTabOrder(txtMoves[1], txtYear[0]);
    setTabOrder(txtYear[0], txtYear[1]);
    setTabOrder(txtYear[1], Option1[0]);
    setTabOrder(Option1[0], optBothPlayers);
    setTabOrder(optBothPlayers, txtWhiteELO[0]);
    setTabOrder(txtWhiteELO[0], txtWhiteELO[1]);
    setTabOrder(txtWhiteELO[1], cmbECO[0]);
    setTabOrder(cmbECO[0], txtECO[0]);
    setTabOrder(txtECO[0], cmbECO[1]);
    setTabOrder(cmbECO[1], txtECO[1]);
    setTabOrder(txtECO[1], cmdClear);
    setTabOrder(cmdClear, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdHelp);

    // Form_Load.
    criteria_.search_cancelled = false;
    // Only the result list takes the chess font, because its evaluation entries are shown in it;
    // an empty family leaves the list's font unchanged.
    if (!chess_font.isEmpty()) {
        QFont font = cmbResult->font();
        font.setFamily(chess_font);
        cmbResult->setFont(font);
    }
    // Items are added in the order of result_list_entries, so an item's index is its position
    // there.
    for (const std::string& entry : result_list_entries()) cmbResult->addItem(platform::chessTextToQString(entry));
    for (QComboBox* letters : cmbECO) {
        for (const char* entry : {"any", "A", "B", "C", "D", "E"}) letters->addItem(QString::fromLatin1(entry));
    }
    txtWhite->setText(plain(criteria_.search_player1));
    txtBlack->setText(plain(criteria_.search_player2));
    txtSource->setText(plain(criteria_.search_source));
    txtAnnotator->setText(plain(criteria_.search_annotator));
    txtRound->setText(plain(criteria_.search_round));
    // OK stores an empty Elo box as 1600, the lowest rating, which limits
    // nothing: such a bound shows as the empty box it was left.
    for (std::size_t k = 0; k < 2; ++k) {
        // Lower bound first. Setting txtWhiteELO[0] fires its change rule, which writes 9999 into
        // the upper box, and the k = 1 pass then replaces that with the stored upper bound. In the
        // reverse order the stored upper bound would be lost.
        const std::string& bound = k == 0 ? criteria_.search_elo_from : criteria_.search_elo_to;
        txtWhiteELO[k]->setText(bound == no_elo_bound ? QString() : plain(bound));
    }
    // A stored bound such as C45 splits into C for the letter field and 45 for the code box. An
    // empty bound leaves both empty, and a one-character bound leaves the code box empty.
    cmbECO[0]->setEditText(plain(criteria_.search_eco_from.substr(0, 1)));
    cmbECO[1]->setEditText(plain(criteria_.search_eco_to.substr(0, 1)));
    txtECO[0]->setText(plain(criteria_.search_eco_from.size() > 1 ? criteria_.search_eco_from.substr(1, 2) : ""));
    txtECO[1]->setText(plain(criteria_.search_eco_to.size() > 1 ? criteria_.search_eco_to.substr(1, 2) : ""));
    txtYear[0]->setText(plain(criteria_.search_year_from));
    txtYear[1]->setText(plain(criteria_.search_year_to));
    // Lower before upper, as with Elo: setting txtMoves[0] writes 999 into txtMoves[1], which the
    // next line then replaces.
    txtMoves[0]->setText(plain(criteria_.search_moves_from));
    txtMoves[1]->setText(plain(criteria_.search_moves_to));
    // Entry 0 is selected first and its text replaced by the stored result, so a typed result that
    // is not in the list still shows. An index from 1 to 13 then selects entry index + 3, whose
    // text replaces the edit field; for example, index 2 selects entry 5.
    cmbResult->setCurrentIndex(0);
    cmbResult->setEditText(platform::chessTextToQString(criteria_.search_result));
    if (criteria_.search_result_index > 0 && criteria_.search_result_index <= 13)
        cmbResult->setCurrentIndex(criteria_.search_result_index + 3);
    chkBothColors->setChecked(false);
    if (criteria_.search_both_colours) chkBothColors->setChecked(true);
    optBothPlayers->setChecked(criteria_.search_both_players);
    optOnePlayer->setChecked(!criteria_.search_both_players);
    // Checking a later option unchecks the earlier one through auto-exclusivity, so when both
    // flags are set, the Only option wins.
    Option1[0]->setChecked(true);
    if (criteria_.search_no_positions) Option1[1]->setChecked(true);
    if (criteria_.search_only_positions) Option1[2]->setChecked(true);
    optClipboard[0]->setChecked(true);
    if (criteria_.search_no_clipboard) optClipboard[1]->setChecked(true);
    if (criteria_.search_only_clipboard) optClipboard[2]->setChecked(true);
    centre();
}

// adjustSize fits the form to its contents, and setFixedSize keeps it from being resized.
// Subtracting rect().center(), which is half the size, from the screen's centre gives the top-left
// corner. Without a screen, the position is left as it is.
void frmSearch::centre() {
    adjustSize();
    setFixedSize(size());
    if (const QScreen* shown_on = screen()) move(shown_on->availableGeometry().center() - rect().center());
}

// Any change to the lower box, whether typed or set, resets the upper box to 999; a change to the
// upper box does nothing.
void frmSearch::txtMoves_Change(int index) {
    if (index == 0) txtMoves[1]->setText(QStringLiteral("999"));
}

// The same rule for Elo, with 9999, which lies above OK's limit of 2875; OK limits such an upper
// bound to 2875 when it stores it.
void frmSearch::txtWhiteELO_Change(int index) {
    if (index == 0) txtWhiteELO[1]->setText(QStringLiteral("9999"));
}

// Picking a letter from A to E puts 00 in its code box, so B becomes B00. Picking any empties the
// code box.
void frmSearch::cmbECO_Click(int index) {
    const auto i = static_cast<std::size_t>(index);
    txtECO[i]->setText(is_eco_letter(cmbECO[i]->currentText()) ? QStringLiteral("00") : QString());
}

void frmSearch::cmdOK_Click() {
    // ECO bounds: a letter A..E with its code 00..99; anything else no bound.
    std::string* eco_bounds[] = {&criteria_.search_eco_from, &criteria_.search_eco_to};
    // Letter B with code box 7: the code is limited to 0..99, written back as 07 and stored as
    // B07. Any other letter field, including any, clears the bound and leaves the code box
    // untouched.
    for (std::size_t k = 0; k < 2; ++k) {
        const QString letter = cmbECO[k]->currentText();
        if (is_eco_letter(letter)) {
            const std::int32_t n = number_of(txtECO[k], 0, 99);
            write_back(txtECO[k], QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
            *eco_bounds[k] = letter.toStdString() + txtECO[k]->text().toStdString();
        } else {
            eco_bounds[k]->clear();
        }
    }
    // Years: an empty box or "??" is no bound.
    std::string* year_bounds[] = {&criteria_.search_year_from, &criteria_.search_year_to};
    for (std::size_t k = 0; k < 2; ++k) {
        const QString text = txtYear[k]->text();
        // Other text is limited to 1772..2026 and written back, so the box shows what is stored;
        // for example, 1700 becomes 1772.
        if (text.isEmpty() || text == QStringLiteral("??")) {
            year_bounds[k]->clear();
            continue;
        }
        write_back(txtYear[k], QString::number(number_of(txtYear[k], 1772, 2026)));
        *year_bounds[k] = txtYear[k]->text().toStdString();
    }
    // Elo: always a bound, an empty box giving 1600. Written back quietly, so
    // the upper box keeps what it holds.
    std::string* elo_bounds[] = {&criteria_.search_elo_from, &criteria_.search_elo_to};
    for (std::size_t k = 0; k < 2; ++k) {
        // The lower box comes first. Because it is written quietly, it does not reset the upper
        // box to 9999 before that box is read. The 1600 stored for an empty box is the value
        // loading shows as empty again.
        write_back(txtWhiteELO[k], QString::number(number_of(txtWhiteELO[k], 1600, 2875)));
        *elo_bounds[k] = txtWhiteELO[k]->text().toStdString();
    }
    // Moves: 0 is no bound.
    std::string* move_bounds[] = {&criteria_.search_moves_from, &criteria_.search_moves_to};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::int32_t n = number_of(txtMoves[k], 0, 999);
        // A count of 0 is written back as an empty box and so stored as an empty bound; any other
        // count is stored as its digits.
        write_back(txtMoves[k], n == 0 ? QString() : QString::number(n));
        *move_bounds[k] = txtMoves[k]->text().toStdString();
    }
    criteria_.search_source = stored(txtSource->text());
    criteria_.search_annotator = stored(txtAnnotator->text());
    criteria_.search_round = stored(txtRound->text());
    criteria_.search_player1 = stored(txtWhite->text());
    criteria_.search_player2 = stored(txtBlack->text());
    const QString result = cmbResult->currentText();
    // The entry any is stored as an empty result; any other text, whether chosen or typed, goes
    // through stored().
    criteria_.search_result = result == QStringLiteral("any") ? std::string() : stored(result);
    // The selected entry counts only while the edit field shows it.
    int selected = cmbResult->currentIndex();
    // currentIndex can stay on an entry after the text has been edited, so the index counts only
    // while the edit field shows that entry's text. Entries 0 to 3 give 0, and entry 5 gives 2,
    // the evaluation code that loading reselects.
    if (selected >= 0 && cmbResult->itemText(selected) != result) selected = -1;
    criteria_.search_result_index = selected > 3 ? selected - 3 : 0;
    // Any state other than unchecked counts as both colours.
    criteria_.search_both_colours = chkBothColors->checkState() != Qt::Unchecked;
    criteria_.search_both_players = optBothPlayers->isChecked();
    criteria_.search_no_positions = Option1[1]->isChecked();
    criteria_.search_only_positions = Option1[2]->isChecked();
    criteria_.search_no_clipboard = optClipboard[1]->isChecked();
    criteria_.search_only_clipboard = optClipboard[2]->isChecked();
    // Set before accept. closeEvent treats any close without a preceding button as Cancel, so this
    // flag keeps an OK from being marked cancelled.
    closed_by_button_ = true;
    accept();
}

void frmSearch::cmdCancel_Click() {
    criteria_.search_cancelled = true;
    closed_by_button_ = true;
    reject();
}

void frmSearch::cmdClear_Click() {
    // Only the texts, the result, both colours and the Elo mode are reset; the position and
    // clipboard options keep their choice. Clearing a lower Elo or Moves box fires its change
    // rule, which fills the upper box, and the upper box is cleared afterwards, so the lower box
    // must be cleared first.
    for (QLineEdit* edit : {txtWhite, txtBlack, txtSource, txtAnnotator, txtRound}) edit->setText(QString());
    txtWhiteELO[0]->setText(QString());
    txtWhiteELO[1]->setText(QString());
    // setEditText does not fire activated, so the code boxes are cleared explicitly below.
    cmbECO[0]->setEditText(QString());
    cmbECO[1]->setEditText(QString());
    txtECO[0]->setText(QString());
    txtECO[1]->setText(QString());
    txtYear[0]->setText(QString());
    txtYear[1]->setText(QString());
    txtMoves[0]->setText(QString());
    txtMoves[1]->setText(QString());
    cmbResult->setCurrentIndex(0);
    cmbResult->setEditText(QString());
    chkBothColors->setChecked(false);
    optBothPlayers->setChecked(true);
}

void frmSearch::cmdHelp_Click() { platform::show_help_topic(search_help_topic); }

void frmSearch::keyPressEvent(QKeyEvent* event) {
    // Neither Escape nor Enter presses a button of this dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSearch::closeEvent(QCloseEvent* event) {
    // The close box cancels.
    if (!closed_by_button_) criteria_.search_cancelled = true;
    QDialog::closeEvent(event);
}

SearchDialogPresenter setSearchDialogPresenter(SearchDialogPresenter replacement) {
    // The previous presenter is returned so a test can put it back; an empty replacement restores
    // modal exec().
    SearchDialogPresenter previous = std::move(presenter());
    presenter() = std::move(replacement);
    return previous;
}

bool showSearchDialog(QWidget* parent, SearchCriteria& criteria, const QString& chess_font) {
    // The dialog lives on the stack for this call only. Loading has reset search_cancelled, so the
    // returned value reflects only this showing; a presenter that neither cancels nor closes
    // leaves it false.
    frmSearch dialog(criteria, chess_font, parent);
    if (presenter()) {
        presenter()(dialog);
    } else {
        dialog.exec();
    }
    return criteria.search_cancelled;
}

}  // namespace korvane::search
