// The criteria dialog offscreen: what OK stores for what the boxes hold
// (number reading, rounding, limits, empty bounds), the change rules, the
// result list, Clear all, Cancel, the close box and the keys.
#include "search/frm_search.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <string>

#include "case_names.h"
#include "platform/chess_text.h"

namespace korvane::search {
namespace {

// Opens the dialog on the record, lets fill type into it, presses OK.
SearchCriteria after_ok(std::function<void(frmSearch&)> fill, SearchCriteria criteria = {}) {
    // after_ok passes its own copy of the record to the dialog, and OK writes into that copy, so a
    // caller's record changes only through the returned value. The empty second argument is the
    // result list's font family.
    frmSearch dialog(criteria, QString());
    // A null fill presses OK on the boxes exactly as the record filled them.
    if (fill) fill(dialog);
    // OK is pressed by calling its handler, so the dialog never has to be shown or run modally.
    dialog.cmdOK_Click();
    return criteria;
}

TEST(frmSearch, FirstOpeningOkStoresEmptyCriteria) {
    SearchCriteria fresh;
    const SearchCriteria c = after_ok(nullptr, fresh);
    EXPECT_EQ(c.search_eco_from, "");
    EXPECT_EQ(c.search_eco_to, "");
    EXPECT_EQ(c.search_year_from, "");
    EXPECT_EQ(c.search_year_to, "");
    EXPECT_EQ(c.search_moves_from, "");
    EXPECT_EQ(c.search_moves_to, "");
    EXPECT_EQ(c.search_player1, "");
    EXPECT_EQ(c.search_player2, "");
    EXPECT_EQ(c.search_source, "");
    EXPECT_EQ(c.search_annotator, "");
    EXPECT_EQ(c.search_round, "");
    EXPECT_EQ(c.search_result, "");
    EXPECT_EQ(c.search_result_index, 0);
    // Unlike the other ranges, empty Elo boxes are stored as 1600 on both sides rather than as
    // empty text.
    EXPECT_EQ(c.search_elo_from, "1600");
    EXPECT_EQ(c.search_elo_to, "1600");
    EXPECT_TRUE(c.search_both_colours);  // as the settings file had it
    EXPECT_FALSE(c.search_both_players);  // "one player" at the first opening
    EXPECT_FALSE(c.search_no_positions || c.search_only_positions || c.search_no_clipboard ||
                 c.search_only_clipboard || c.search_cancelled);
}

// One row of the box table: what to type, which stored field to read back and the text OK must put
// there. The name is printed when a row fails.
struct BoxCase {
    const char* name;
    std::function<void(frmSearch&)> fill;
    // A pointer to a string member of SearchCriteria, so one test body can check whichever field
    // the row names.
    std::string SearchCriteria::*field;
    std::string expected;
};

class frmSearchBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(frmSearchBoxes, OkStores) {
    const BoxCase& c = GetParam();
    // Each row starts from a default record, so only the row's own typing differs from the
    // first-opening case.
    SearchCriteria stored = after_ok(c.fill);
    EXPECT_EQ(stored.*(c.field), c.expected) << c.name;
}

// Fills the lower ECO letter combo's edit text and the lower code box. Only the pointers are
// captured, so they must outlive the function, which string literals do.
std::function<void(frmSearch&)> eco(const char* letter, const char* code) {
    return [letter, code](frmSearch& d) {
        d.cmbECO[0]->setEditText(QString::fromLatin1(letter));
        d.txtECO[0]->setText(QString::fromLatin1(code));
    };
}
std::function<void(frmSearch&)> text(QLineEdit* frmSearch::*edit, const char* value) {
    return [edit, value](frmSearch& d) { (d.*edit)->setText(QString::fromLatin1(value)); };
}
// Fills the lower and upper box, elements 0 and 1 of a two-box array member; an empty string
// leaves that box empty.
std::function<void(frmSearch&)> pair(std::array<QLineEdit*, 2> frmSearch::*boxes, const char* from,
                                     const char* to) {
    return [boxes, from, to](frmSearch& d) {
        (d.*boxes)[0]->setText(QString::fromLatin1(from));
        (d.*boxes)[1]->setText(QString::fromLatin1(to));
    };
}

using S = SearchCriteria;
INSTANTIATE_TEST_SUITE_P(
    Cases, frmSearchBoxes,
    ::testing::Values(
        BoxCase{"C 5", eco("C", "5"), &S::search_eco_from, "C05"},
        BoxCase{"C 150", eco("C", "150"), &S::search_eco_from, "C99"},
        BoxCase{"C -3", eco("C", "-3"), &S::search_eco_from, "C00"},
        BoxCase{"C x", eco("C", "x"), &S::search_eco_from, "C00"},
        BoxCase{"C 4.5", eco("C", "4.5"), &S::search_eco_from, "C04"},
        BoxCase{"any 12", eco("any", "12"), &S::search_eco_from, ""},
        BoxCase{"lower-case c", eco("c", "12"), &S::search_eco_from, ""},
        BoxCase{"empty letter", eco("", "12"), &S::search_eco_from, ""},
        BoxCase{"upper bound",
                [](frmSearch& d) {
                    // The upper ECO bound uses the second combo and box of each pair. 99 is the
                    // top code and is stored unchanged.
                    d.cmbECO[1]->setEditText(QStringLiteral("E"));
                    d.txtECO[1]->setText(QStringLiteral("99"));
                },
                &S::search_eco_to, "E99"},
        BoxCase{"year 1500", pair(&frmSearch::txtYear, "1500", ""), &S::search_year_from, "1772"},
        BoxCase{"year 2100", pair(&frmSearch::txtYear, "2100", ""), &S::search_year_from, "2026"},
        BoxCase{"year 1990.5", pair(&frmSearch::txtYear, "1990.5", ""), &S::search_year_from, "1990"},
        BoxCase{"year 1991.5", pair(&frmSearch::txtYear, "1991.5", ""), &S::search_year_from, "1992"},
        BoxCase{"year letters", pair(&frmSearch::txtYear, "abc", ""), &S::search_year_from, "1772"},
        BoxCase{"year ??", pair(&frmSearch::txtYear, "??", "1995"), &S::search_year_from, ""},
        BoxCase{"year empty upper", pair(&frmSearch::txtYear, "1990", ""), &S::search_year_to, ""},
        BoxCase{"year upper", pair(&frmSearch::txtYear, "1990", " 1 995 "), &S::search_year_to, "1995"},
        BoxCase{"year eleven nines", pair(&frmSearch::txtYear, "99999999999", ""), &S::search_year_from, "2026"},
        BoxCase{"elo 3000", pair(&frmSearch::txtWhiteELO, "3000", "3000"), &S::search_elo_from, "2875"},
        BoxCase{"elo abc", pair(&frmSearch::txtWhiteELO, "abc", "2700"), &S::search_elo_from, "1600"},
        // A corrected lower bound fires no change rule: the upper box keeps its text.
        BoxCase{"elo upper kept", pair(&frmSearch::txtWhiteELO, "1500", "2700"), &S::search_elo_to, "2700"},
        BoxCase{"elo upper 9999", text(&frmSearch::txtWhite, ""), &S::search_elo_to, "1600"},
        BoxCase{"moves 1000", pair(&frmSearch::txtMoves, "1000", ""), &S::search_moves_from, "999"},
        BoxCase{"moves 0", pair(&frmSearch::txtMoves, "0", "50"), &S::search_moves_from, ""},
        BoxCase{"moves -5", pair(&frmSearch::txtMoves, "-5", ""), &S::search_moves_from, ""},
        BoxCase{"moves 007", pair(&frmSearch::txtMoves, "007", ""), &S::search_moves_from, "7"},
        BoxCase{"moves upper kept", pair(&frmSearch::txtMoves, "0", "50"), &S::search_moves_to, "50"},
        BoxCase{"moves 1e2", pair(&frmSearch::txtMoves, "1e2", ""), &S::search_moves_from, "100"},
        BoxCase{"player as typed", text(&frmSearch::txtWhite, "  Kasparov, G "), &S::search_player1,
                "  Kasparov, G "},
        BoxCase{"second player", text(&frmSearch::txtBlack, "Karpov"), &S::search_player2, "Karpov"},
        BoxCase{"source", text(&frmSearch::txtSource, "Open"), &S::search_source, "Open"},
        BoxCase{"annotator", text(&frmSearch::txtAnnotator, "Tal"), &S::search_annotator, "Tal"},
        BoxCase{"round", text(&frmSearch::txtRound, "3"), &S::search_round, "3"}),
    korvane::testing::NamedCase());

// keyClicks types as a user would, so the dialog's reaction to edits runs. The upper boxes are
// filled first so that their reset can be seen.
TEST(frmSearch, ChangeRulesOfTheLowerBoxes) {
    SearchCriteria criteria;
    frmSearch d(criteria, QString());
    d.txtMoves[1]->setText(QStringLiteral("20"));
    QTest::keyClicks(d.txtMoves[0], QStringLiteral("3"));
    // One digit typed into the lower moves box replaces the upper bound 20 with 999, the moves
    // maximum.
    EXPECT_EQ(d.txtMoves[1]->text(), QStringLiteral("999"));
    d.txtWhiteELO[1]->setText(QStringLiteral("2000"));
    QTest::keyClicks(d.txtWhiteELO[0], QStringLiteral("2"));
    // The Elo reset writes 9999, above the 2875 that OK later clamps a bound to.
    EXPECT_EQ(d.txtWhiteELO[1]->text(), QStringLiteral("9999"));
    // Typing in an upper box changes nothing else.
    d.txtMoves[0]->setText(QStringLiteral("5"));
    d.txtWhiteELO[0]->setText(QStringLiteral("2400"));
    // The lower boxes were set just before, and typing in the upper boxes must leave them as set.
    QTest::keyClicks(d.txtMoves[1], QStringLiteral("1"));
    QTest::keyClicks(d.txtWhiteELO[1], QStringLiteral("1"));
    EXPECT_EQ(d.txtMoves[0]->text(), QStringLiteral("5"));
    EXPECT_EQ(d.txtWhiteELO[0]->text(), QStringLiteral("2400"));
}

// Choosing a letter puts 00 into its code box, replacing the 45 here. Choosing the first entry,
// whose text is empty, empties the code box.
TEST(frmSearch, ChoosingALetterSetsItsCode) {
    SearchCriteria criteria;
    frmSearch d(criteria, QString());
    d.txtECO[0]->setText(QStringLiteral("45"));
    d.cmbECO[0]->setCurrentIndex(2);
    // Qt emits activated only for choices made by the user, not for setCurrentIndex, so the signal
    // is emitted by hand to run the dialog's handler.
    emit d.cmbECO[0]->activated(2);
    EXPECT_EQ(d.cmbECO[0]->currentText(), QStringLiteral("B"));
    EXPECT_EQ(d.txtECO[0]->text(), QStringLiteral("00"));
    d.cmbECO[0]->setCurrentIndex(0);
    emit d.cmbECO[0]->activated(0);
    EXPECT_EQ(d.txtECO[0]->text(), QString());
    d.cmbECO[1]->setCurrentIndex(5);
    emit d.cmbECO[1]->activated(5);
    EXPECT_EQ(d.txtECO[1]->text(), QStringLiteral("00"));
}

// OK stores each entry as its text plus an evaluation index. In every pick shown from position 4
// up, the index is the position minus 3 (7 gives 4, 16 gives 13). The empty entry and the plain
// result at position 2 store index 0.
TEST(frmSearch, ResultListAndWhatItStores) {
    SearchCriteria criteria;
    frmSearch d(criteria, QStringLiteral("KorvaneFonts"));
    ASSERT_EQ(d.cmbResult->count(), 17);
    EXPECT_EQ(d.cmbResult->font().family(), QStringLiteral("KorvaneFonts"));
    // The list must show the shared entry table converted from chess text, so the displayed
    // entries and the stored texts come from one table.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(d.cmbResult->itemText(i), platform::chessTextToQString(result_list_entries()[static_cast<std::size_t>(i)]));
    // OK stores these raw chess-text bytes, not the converted display text.
    EXPECT_EQ(result_list_entries()[5], "\xb1");
    EXPECT_EQ(result_list_entries()[16], "\x82");
    struct Pick {
        int position;
        std::string result;
        int index;
    };
    for (const Pick& p : {Pick{0, "", 0}, Pick{2, "1/2", 0}, Pick{7, "=", 4}, Pick{4, "+-", 1},
                          Pick{5, "\xb1", 2}, Pick{16, "\x82", 13}}) {
        SearchCriteria c = after_ok([&](frmSearch& dialog) { dialog.cmbResult->setCurrentIndex(p.position); });
        EXPECT_EQ(c.search_result, p.result) << p.position;
        EXPECT_EQ(c.search_result_index, p.index) << p.position;
    }
    // A typed result is stored as typed, without an evaluation code.
    SearchCriteria typed = after_ok([](frmSearch& dialog) {
        dialog.cmbResult->setCurrentIndex(7);
        // Typing over a picked evaluation entry overrides the pick: the typed text is stored and
        // the index falls back to 0.
        dialog.cmbResult->setEditText(QStringLiteral("*"));
    });
    EXPECT_EQ(typed.search_result, "*");
    EXPECT_EQ(typed.search_result_index, 0);
}

// An OK followed by a new dialog on the same record must show the boxes as stored, not as typed.
TEST(frmSearch, ReopeningShowsTheStoredCriteria) {
    SearchCriteria criteria = after_ok([](frmSearch& d) {
        d.cmbECO[0]->setEditText(QStringLiteral("B"));
        d.txtECO[0]->setText(QStringLiteral("7"));
        d.txtWhiteELO[0]->setText(QStringLiteral("2500.4"));
        d.txtWhiteELO[1]->setText(QStringLiteral("2600"));
        d.txtMoves[0]->setText(QStringLiteral("20"));
        d.txtMoves[1]->setText(QStringLiteral("40"));
        d.cmbResult->setCurrentIndex(11);  // "-+", code 8
        // Option1[1] sets search_no_positions and optClipboard[2] sets search_only_clipboard; the
        // other flag of each pair stays false.
        d.Option1[1]->setChecked(true);
        d.optClipboard[2]->setChecked(true);
        d.optBothPlayers->setChecked(true);
    });
    EXPECT_EQ(criteria.search_eco_from, "B07");
    EXPECT_EQ(criteria.search_result_index, 8);
    EXPECT_TRUE(criteria.search_no_positions);
    EXPECT_FALSE(criteria.search_only_positions);
    EXPECT_TRUE(criteria.search_only_clipboard);
    EXPECT_FALSE(criteria.search_no_clipboard);
    EXPECT_TRUE(criteria.search_both_players);
    frmSearch d(criteria, QString());
    EXPECT_EQ(d.cmbECO[0]->currentText(), QStringLiteral("B"));
    // The code box shows only the two digits, and the letter goes back into the combo.
    EXPECT_EQ(d.txtECO[0]->text(), QStringLiteral("07"));
    EXPECT_EQ(d.cmbECO[1]->currentText(), QString());
    // 2500.4 was rounded on OK, so the reopened box shows 2500.
    EXPECT_EQ(d.txtWhiteELO[0]->text(), QStringLiteral("2500"));
    EXPECT_EQ(d.txtWhiteELO[1]->text(), QStringLiteral("2600"));
    EXPECT_EQ(d.txtMoves[0]->text(), QStringLiteral("20"));
    EXPECT_EQ(d.txtMoves[1]->text(), QStringLiteral("40"));
    EXPECT_EQ(d.cmbResult->currentIndex(), 11);
    EXPECT_EQ(d.cmbResult->currentText(), QStringLiteral("-+"));
    EXPECT_TRUE(d.Option1[1]->isChecked());
    EXPECT_TRUE(d.optClipboard[2]->isChecked());
    EXPECT_TRUE(d.optBothPlayers->isChecked());
    // The same criteria again after an OK without changes.
    SearchCriteria again = criteria;
    frmSearch unchanged(again, QString());
    // An OK on an unchanged reopened dialog must reproduce the record field for field, as compared
    // by SearchCriteria's equality.
    unchanged.cmdOK_Click();
    EXPECT_EQ(again, criteria);
}

// Elo boxes left empty are stored as 1600, which limits nothing: reopened,
// the dialog shows them empty again (not "1600 to 1600"), and an OK then
// stores the same criteria; a bound typed shows as stored.
struct EloReopenCase {
    const char* name;
    const char* from;  // typed into the boxes before the first OK
    const char* to;
    // What each Elo box shows in a new dialog on the stored record; it is empty wherever 1600 was
    // stored.
    const char* shown_from;  // the boxes at the reopening
    const char* shown_to;
};

class frmSearchEloReopened : public ::testing::TestWithParam<EloReopenCase> {};

TEST_P(frmSearchEloReopened, ShowsTheBoxesAsLeft) {
    const EloReopenCase& c = GetParam();
    SearchCriteria criteria = after_ok([&c](frmSearch& d) {
        d.txtWhiteELO[0]->setText(QString::fromLatin1(c.from));
        d.txtWhiteELO[1]->setText(QString::fromLatin1(c.to));
    });
    frmSearch reopened(criteria, QString());
    EXPECT_EQ(reopened.txtWhiteELO[0]->text().toStdString(), c.shown_from);
    EXPECT_EQ(reopened.txtWhiteELO[1]->text().toStdString(), c.shown_to);
    SearchCriteria again = criteria;
    // A second OK on the unchanged dialog must store the same record, whether the boxes came back
    // empty or filled.
    frmSearch unchanged(again, QString());
    unchanged.cmdOK_Click();
    EXPECT_EQ(again, criteria);
}

// In LowestTyped, a typed 1600 cannot be told from an empty box, so it reopens empty while the
// upper 2000 stays.
INSTANTIATE_TEST_SUITE_P(frmSearch, frmSearchEloReopened,
                         ::testing::Values(EloReopenCase{"BothEmpty", "", "", "", ""},
                                           EloReopenCase{"LowerOnly", "2300", "", "2300", ""},
                                           EloReopenCase{"Range", "2200", "2400", "2200", "2400"},
                                           EloReopenCase{"LowestTyped", "1600", "2000", "", "2000"}),
                         korvane::testing::NamedCase{});

// Clear all changes only what the dialog shows. A Cancel afterwards must leave every stored field
// as before and set search_cancelled alone.
TEST(frmSearch, ClearAllThenCancelKeepsTheRecord) {
    SearchCriteria criteria = after_ok([](frmSearch& d) {
        d.txtWhite->setText(QStringLiteral("Tal"));
        d.txtYear[0]->setText(QStringLiteral("1960"));
        d.Option1[2]->setChecked(true);
        d.optClipboard[1]->setChecked(true);
        d.optOnePlayer->setChecked(true);
    });
    const SearchCriteria before = criteria;
    frmSearch d(criteria, QString());
    // Clearing empties the text boxes and the result, unchecks both colours and selects both
    // players.
    d.cmdClear_Click();
    EXPECT_EQ(d.txtWhite->text(), QString());
    EXPECT_EQ(d.txtYear[0]->text(), QString());
    EXPECT_EQ(d.txtWhiteELO[1]->text(), QString());
    EXPECT_EQ(d.txtMoves[1]->text(), QString());
    EXPECT_EQ(d.cmbResult->currentText(), QString());
    EXPECT_FALSE(d.chkBothColors->isChecked());
    EXPECT_TRUE(d.optBothPlayers->isChecked());
    EXPECT_TRUE(d.Option1[2]->isChecked());  // the two groups keep their choice
    EXPECT_TRUE(d.optClipboard[1]->isChecked());
    d.cmdCancel_Click();
    SearchCriteria expected = before;
    expected.search_cancelled = true;
    EXPECT_EQ(criteria, expected);
}

// Building the dialog already sets search_cancelled false in the caller's record, so the dialog
// writes to that record from construction on.
TEST(frmSearch, LoadingClearsCancelledAndCloseBoxCancels) {
    SearchCriteria criteria;
    criteria.search_cancelled = true;
    {
        frmSearch d(criteria, QString());
        EXPECT_FALSE(criteria.search_cancelled);
        d.show();
        d.close();
    }
    // The block has ended the dialog's life before this check, so closing it without OK or Cancel
    // must have marked the record cancelled.
    EXPECT_TRUE(criteria.search_cancelled);
}

// Escape and Return go to a focused box of a shown window. Neither may close the dialog or store
// anything; only the OK handler does both.
TEST(frmSearch, EscapeAndEnterPressNoButton) {
    SearchCriteria criteria;
    frmSearch d(criteria, QString());
    d.show();
    // Key events reach the box only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.txtWhite->setText(QStringLiteral("Tal"));
    d.txtWhite->setFocus();
    QTest::keyClick(d.txtWhite, Qt::Key_Escape);
    QTest::keyClick(d.txtWhite, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(criteria.search_cancelled);
    EXPECT_EQ(criteria.search_player1, "");
    d.cmdOK_Click();
    // OK hides the dialog as well as storing the typed name.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(criteria.search_player1, "Tal");
}

// setSearchDialogPresenter replaces how showSearchDialog presents the dialog and returns the
// presenter it replaced. That presenter is put back at the end so later tests are unaffected.
TEST(frmSearch, PresenterAnswersForTheDialog) {
    SearchCriteria criteria;
    const auto previous = setSearchDialogPresenter([](frmSearch& d) {
        d.txtBlack->setText(QStringLiteral("Karpov"));
        d.cmdOK_Click();
    });
    // showSearchDialog returns false after OK and true after Cancel, and after OK the record holds
    // what the presenter typed.
    EXPECT_FALSE(showSearchDialog(nullptr, criteria, QString()));
    EXPECT_EQ(criteria.search_player2, "Karpov");
    setSearchDialogPresenter([](frmSearch& d) { d.cmdCancel_Click(); });
    EXPECT_TRUE(showSearchDialog(nullptr, criteria, QString()));
    setSearchDialogPresenter(previous);
}

}  // namespace
}  // namespace korvane::search
