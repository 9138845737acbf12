/*
 * Builds the modal "Game header" dialog over a caller-owned chess::GameHeader. The constructor
 * fills the text boxes and editable lists from the header's byte strings, and cmdOK_Click
 * validates, normalises and writes them back. The year is checked first, and a bad year stops the
 * whole store. ECO, year and Elo are rewritten in their boxes in padded form before being stored,
 * the free texts go in as typed, and a chosen result sign also sets hdr_eval. showGameHeader
 * chooses edit or view mode, and the reject override uses closing_by_button_ to decide when a
 * close counts as cancelled.
 */
#include "frm_game_header.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "chess_text.h"
#include "gamefiles/leading_number.h"
#include "help_window.h"
#include "message_box.h"

namespace korvane::mainwindow {

namespace {

constexpr int kHelpTopic = 250;

GameHeaderPresenter& presenter() {
    static GameHeaderPresenter installed;
    return installed;
}

// Header text in the plain fields is read as Windows-1252. toBytes goes back through the
// chess-text conversion, and the result list uses the chess-text conversion in both directions.
QString fromBytes(const std::string& text) {
    return platform::windows1252ToQString(text);
}

std::string toBytes(const QString& text) {
    return platform::qStringToChessText(text);
}

// n written with at least digits digits.
QString padded(long n, int digits) {
    // Pads with zeros on the left: padded(7, 2) gives "07", while a number already longer than
    // digits is kept whole.
    return QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'));
}

}  // namespace

// The order matters: cmdOK_Click turns the entry's index into hdr_eval, and entries 0 to 2 set
// none.
const std::array<std::string, 16>& headerResultEntries() {
    static const std::array<std::string, 16> entries = {
        "0-1", "1/2", "1-0", "+-", "\xB1", "\xB2", "=", "\xF7",
        "\xB3", "\xB5", "-+", "N", "\xB0", "\x84", "\x83", "\x82"};
    return entries;
}

long headerWholeValue(std::string_view text) {
    // The year check and the ECO and Elo clamps all go through here, so a fractional entry is
    // rounded before its range is tested.
    return std::lrint(gamefiles::leading_number(text));  // rounds halves to even
}

frmGameHeader::frmGameHeader(chess::GameHeader& header, const QString& text_font_family,
                             QWidget* parent)
    : QDialog(parent), header_(header) {
    setObjectName(QStringLiteral("frmGameHeader"));
    setWindowTitle(QStringLiteral("Game header"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Places a label and its control side by side at the current row, in columns 0-1 or 2-3. row
    // is captured by reference, so each ++row below starts the next line of the form.
    auto field = [&](const char* label, QWidget* control, int column = 0) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, column);
        grid->addWidget(control, row, column + 1);
    };
    auto line = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    auto list = [this](const char* name) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setEditable(true);
        // Editable but NoInsert: typed text stays in the edit line and is never added to the list.
        // The index checks in cmdOK_Click therefore see only the fixed entries.
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    };
    txtWhite = line("txtWhite");
    txtWhiteELO = line("txtWhiteELO");
    txtBlack = line("txtBlack");
    txtBlackELO = line("txtBlackELO");
    txtSource = line("txtSource");
    txtRound = line("txtRound");
    txtAnnotator = line("txtAnnotator");
    txtYear = line("txtYear");
    cmbMonth = list("cmbMonth");
    cmbDay = list("cmbDay");
    cmbResult = list("cmbResult");
    cmbECO = list("cmbECO");
    txtECO = line("txtECO");
    field("White", txtWhite);
    field("White ELO", txtWhiteELO, 2);
    ++row;
    field("Black", txtBlack);
    field("Black ELO", txtBlackELO, 2);
    ++row;
    field("Source", txtSource);
    field("Round", txtRound, 2);
    ++row;
    field("Annotator", txtAnnotator);
    field("Year (1772-2026)", txtYear, 2);
    ++row;
    field("Month", cmbMonth);
    field("Day", cmbDay, 2);
    ++row;
    field("Result", cmbResult);
    ++row;
    field("ECO letter (A-E)", cmbECO);
    field("ECO code (00-99)", txtECO, 2);
    ++row;
    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    buttons->addStretch();
    for (QPushButton* button : {cmdOK, cmdCancel, cmdHelp}) buttons->addWidget(button);
    grid->addLayout(buttons, row, 0, 1, 4);
    connect(cmdOK, &QPushButton::clicked, this, [this]() { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this]() { cmdCancel_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });

    // Load: the lists, then the fields from the header.
    cmbResult->setFont(QFont(text_font_family, cmbResult->font().pointSize()));
    cmbMonth->addItem(QStringLiteral("??"));
    for (int m = 1; m <= 12; ++m) cmbMonth->addItem(padded(m, 2));
    cmbDay->addItem(QStringLiteral("??"));
    for (int d = 1; d <= 31; ++d) cmbDay->addItem(padded(d, 2));
    for (const std::string& entry : headerResultEntries())
        cmbResult->addItem(platform::chessTextToQString(entry));
    for (const char* letter : {"??", "A", "B", "C", "D", "E"})
        cmbECO->addItem(QString::fromLatin1(letter));
    cmbMonth->setCurrentIndex(0);
    cmbDay->setCurrentIndex(0);
    // The result box shows the header's text even when no entry has it.
    cmbResult->setCurrentIndex(-1);
    // This leaves -1 when no entry matches the stored result; setEditText below then still shows
    // the header's own text.
    for (std::size_t i = 0; i < headerResultEntries().size(); ++i) {
        if (headerResultEntries()[i] == header_.hdr_result)
            cmbResult->setCurrentIndex(static_cast<int>(i));
    }
    cmbResult->setEditText(platform::chessTextToQString(header_.hdr_result));
    txtWhite->setText(fromBytes(header_.hdr_white));
    txtBlack->setText(fromBytes(header_.hdr_black));
    txtSource->setText(fromBytes(header_.hdr_source));
    txtAnnotator->setText(fromBytes(header_.hdr_annotator));
    txtRound->setText(fromBytes(header_.hdr_round));
    // A stored "1600" shows as an empty box. Since cmdOK_Click skips empty Elo boxes, the stored
    // value then stays as it was.
    if (header_.hdr_white_elo != "1600") txtWhiteELO->setText(fromBytes(header_.hdr_white_elo));
    if (header_.hdr_black_elo != "1600") txtBlackELO->setText(fromBytes(header_.hdr_black_elo));
    cmbECO->setCurrentIndex(-1);
    // hdr_eco is split into a letter plus up to two digits: "B07" gives "B" and "07". The size
    // check keeps substr(1, 2) off an empty string, and a lone "B" gives an empty code.
    cmbECO->setEditText(fromBytes(header_.hdr_eco.substr(0, 1)));
    txtECO->setText(fromBytes(header_.hdr_eco.size() > 1 ? header_.hdr_eco.substr(1, 2) : ""));
    txtYear->setText(fromBytes(header_.hdr_year));
}

void frmGameHeader::cmdOK_Click() {
    // The year is checked before anything is stored.
    const std::string year_text = toBytes(txtYear->text());
    const bool year_given = !year_text.empty() && year_text != "??";
    const long year = year_given ? headerWholeValue(year_text) : 0;
    if (year_given && (year < 1772 || year > 2026)) {
        platform::message_box(this, QString::fromLatin1(kYearRangeMessage),
                              platform::MessageIcon::Exclamation);
        txtYear->setFocus();
        return;
    }
    // 1. ECO.
    const QString letter = cmbECO->currentText();
    if (letter.size() == 1 && letter.at(0) >= QLatin1Char('A') && letter.at(0) <= QLatin1Char('E')) {
        const long n = std::clamp(headerWholeValue(toBytes(txtECO->text())), 0L, 99L);
        txtECO->setText(padded(n, 2));
        header_.hdr_eco = toBytes(letter + txtECO->text());
    }
    // 2. Year.
    if (year_given) {
        txtYear->setText(padded(year, 4));
        header_.hdr_year = toBytes(txtYear->text());
    }
    // 3. Elo.
    for (auto [box, field] : {std::pair{txtWhiteELO, &chess::GameHeader::hdr_white_elo},
                              std::pair{txtBlackELO, &chess::GameHeader::hdr_black_elo}}) {
        if (box->text().isEmpty()) continue;
        // Each Elo is clamped to 1600..2875 and padded: "3000" is stored as "2875" and "1200" as
        // "1600". The pairs of member pointers let one loop serve both players.
        const long elo = std::clamp(headerWholeValue(toBytes(box->text())), 1600L, 2875L);
        box->setText(padded(elo, 4));
        header_.*field = toBytes(box->text());
    }
    // 4. The texts as typed.
    header_.hdr_source = toBytes(txtSource->text());
    header_.hdr_annotator = toBytes(txtAnnotator->text());
    header_.hdr_round = toBytes(txtRound->text());
    header_.hdr_white = toBytes(txtWhite->text());
    header_.hdr_black = toBytes(txtBlack->text());
    // 5. Result, and the evaluation code of a chosen sign.
    header_.hdr_result = toBytes(cmbResult->currentText());
    const int index = cmbResult->currentIndex();
    // hdr_eval is set only when the shown text still equals a listed entry at index 3 or later:
    // entry 3 gives "1", and entry 15 gives "13". A result typed by hand, or one of the first
    // three entries, leaves hdr_eval unchanged.
    if (index >= 3 && cmbResult->itemText(index) == cmbResult->currentText())
        header_.hdr_eval = std::to_string(index - 2);
    // 6. Close.
    closing_by_button_ = true;
    accept();
}

void frmGameHeader::cmdCancel_Click() {
    dialog_cancelled = true;
    // Marks the close as coming from a button before reject runs the override below.
    closing_by_button_ = true;
    reject();
}

void frmGameHeader::cmdHelp_Click() {
    platform::show_help_topic(kHelpTopic);
}

void frmGameHeader::reject() {
    // The close box and Escape store nothing; in the edit use they are Cancel.
    if (!closing_by_button_ && editing) dialog_cancelled = true;
    QDialog::reject();
}

GameHeaderPresenter setGameHeaderPresenter(GameHeaderPresenter replacement) {
    GameHeaderPresenter previous = std::move(presenter());
    presenter() = std::move(replacement);
    return previous;
}

bool showGameHeader(QWidget* parent, chess::GameHeader& header, const QString& text_font_family,
                    bool edit) {
    frmGameHeader dialog(header, text_font_family, parent);
    // Set before the presenter or exec runs, because the reject override reads editing.
    dialog.editing = edit;
    dialog.dialog_cancelled = false;
    if (!edit) {
        dialog.cmdOK->hide();
        // In view mode the Cancel button is the only one, labelled OK. Pressing it still goes
        // through cmdCancel_Click, so showGameHeader returns true.
        dialog.cmdCancel->setText(QStringLiteral("OK"));
        dialog.cmdCancel->setDefault(true);
        // Shown for viewing only: nothing typed would be stored, so the
        // fields take no typing (their texts can still be selected and
        // copied) and the lists do not open.
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) field->setReadOnly(true);
        for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
            if (QLineEdit* field = list->lineEdit()) field->setReadOnly(true);
            // Disabling the list keeps its popup from opening; making its edit line read-only
            // alone would still let an entry be picked.
            list->setEnabled(false);
        }
    }
    if (presenter()) {
        presenter()(dialog);
    } else {
        dialog.exec();
    }
    // True after Cancel, or after the close box or Escape in edit mode; false after OK.
    return dialog.dialog_cancelled;
}

}  // namespace korvane::mainwindow
