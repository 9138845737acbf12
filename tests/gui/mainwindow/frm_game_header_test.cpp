// The game header dialog: what it shows, what OK stores (numbers limited to
// their ranges, a year outside them refused), Cancel, the close box, and
// the view use of "Show game header".
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>

#include "chess_text.h"
#include "frm_game_header.h"
#include "frm_main.h"
#include "main_window_fixture.h"

namespace korvane::mainwindow {
namespace {

using namespace korvane::mainwindow::test;

// Installs a presenter for the life of the object.
class AnswerHeader {
  public:
    // Swaps in the given presenter and keeps the one it replaced, so the dialog calls made while
    // this object lives are answered by the test's lambda.
    explicit AnswerHeader(GameHeaderPresenter answer) {
        previous_ = setGameHeaderPresenter(std::move(answer));
    }
    // Restores the replaced presenter, so a later test or a later AnswerHeader in the same test
    // sees the presenter that was there before; instances nested in one scope restore in reverse
    // order.
    ~AnswerHeader() { setGameHeaderPresenter(previous_); }

  private:
    GameHeaderPresenter previous_;
};

// A filled header that every case starts from; the white Elo of 1600 is the value the dialog shows
// as empty.
chess::GameHeader sampleHeader() {
    chess::GameHeader h;
    h.hdr_white = "Anderssen";
    h.hdr_black = "Kieseritzky";
    h.hdr_white_elo = "1600";
    h.hdr_black_elo = "2450";
    h.hdr_source = "London";
    h.hdr_round = "1";
    h.hdr_annotator = "Steinitz";
    h.hdr_year = "1851";
    h.hdr_result = "1-0";
    h.hdr_eval = "0";
    h.hdr_eco = "C33";
    return h;
}

TEST(GameHeader, LoadShowsTheHeader) {
    QuietMessages messages;
    chess::GameHeader h = sampleHeader();
    frmGameHeader dialog(h, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Game header");
    EXPECT_EQ(dialog.txtWhite->text().toStdString(), "Anderssen");
    EXPECT_EQ(dialog.txtWhiteELO->text().toStdString(), "");  // 1600: no Elo
    EXPECT_EQ(dialog.txtBlackELO->text().toStdString(), "2450");
    EXPECT_EQ(dialog.txtYear->text().toStdString(), "1851");
    // The stored code C33 is split between the letter combo and the number box.
    EXPECT_EQ(dialog.cmbECO->currentText().toStdString(), "C");
    EXPECT_EQ(dialog.txtECO->text().toStdString(), "33");
    EXPECT_EQ(dialog.cmbResult->currentText().toStdString(), "1-0");
    EXPECT_EQ(dialog.cmbResult->count(), 16);
    EXPECT_EQ(dialog.cmbMonth->currentText().toStdString(), "??");
    EXPECT_EQ(dialog.cmbDay->count(), 32);
    // Every evaluation sign reads back as its byte.
    for (int i = 0; i < 16; ++i) {
        // Each result entry must come back, through the platform text conversion, as the same
        // bytes as its table entry, or OK would store a different result.
        EXPECT_EQ(platform::qStringToChessText(dialog.cmbResult->itemText(i)),
                  headerResultEntries()[static_cast<std::size_t>(i)])
            << i;
    }
}

// One OK case: edit changes the dialog before OK, expect turns a copy of the sample into the
// header that should result, and stays_open marks a refused OK.
struct OkCase {
    const char* name;
    std::function<void(frmGameHeader&)> edit;
    std::function<void(chess::GameHeader&)> expect;  // applied to the sample
    bool stays_open = false;
};

class GameHeaderOk : public ::testing::TestWithParam<OkCase> {};

TEST_P(GameHeaderOk, StoresWhatTheTableSays) {
    QuietMessages messages;
    chess::GameHeader h = sampleHeader();
    chess::GameHeader expected = sampleHeader();
    // The expected header is derived before the dialog is built, so the dialog cannot touch it.
    GetParam().expect(expected);
    frmGameHeader dialog(h, QStringLiteral("DejaVu Sans"));
    // The dialog must be shown, or isVisible would be false even for a refused OK.
    dialog.show();
    GetParam().edit(dialog);
    dialog.cmdOK_Click();
    EXPECT_EQ(dialog.isVisible(), GetParam().stays_open);
    // A refused OK shows exactly one message; an accepted one shows none.
    EXPECT_EQ(messages.texts.size(), GetParam().stays_open ? 1U : 0U);
    if (GetParam().stays_open) {
        EXPECT_EQ(messages.texts.front(), kYearRangeMessage);
    }
    // A refused OK is still not a cancel.
    EXPECT_FALSE(dialog.dialog_cancelled);
    // All fields are compared, so a refused OK is seen to store nothing, including edits made to
    // other fields.
    EXPECT_EQ(h.hdr_white, expected.hdr_white);
    EXPECT_EQ(h.hdr_black, expected.hdr_black);
    EXPECT_EQ(h.hdr_white_elo, expected.hdr_white_elo);
    EXPECT_EQ(h.hdr_black_elo, expected.hdr_black_elo);
    EXPECT_EQ(h.hdr_source, expected.hdr_source);
    EXPECT_EQ(h.hdr_round, expected.hdr_round);
    EXPECT_EQ(h.hdr_annotator, expected.hdr_annotator);
    EXPECT_EQ(h.hdr_year, expected.hdr_year);
    EXPECT_EQ(h.hdr_result, expected.hdr_result);
    EXPECT_EQ(h.hdr_eval, expected.hdr_eval);
    EXPECT_EQ(h.hdr_eco, expected.hdr_eco);
}

void setText(QLineEdit* box, const char* text) {
    box->setText(QString::fromLatin1(text));
}

const OkCase kOkCases[] = {
    {"Unchanged", [](frmGameHeader&) {}, [](chess::GameHeader&) {}},
    {"EmptyEloKeeps1600", [](frmGameHeader& d) { setText(d.txtWhiteELO, ""); },
     [](chess::GameHeader&) {}},
    {"Elo1500Gives1600", [](frmGameHeader& d) { setText(d.txtWhiteELO, "1500"); },
     [](chess::GameHeader& h) { h.hdr_white_elo = "1600"; }},
    {"Elo3000Gives2875", [](frmGameHeader& d) { setText(d.txtBlackELO, "3000"); },
     [](chess::GameHeader& h) { h.hdr_black_elo = "2875"; }},
    {"Elo2450Stays", [](frmGameHeader& d) { setText(d.txtWhiteELO, "2450"); },
     [](chess::GameHeader& h) { h.hdr_white_elo = "2450"; }},
    {"EloHalfRoundsToEven", [](frmGameHeader& d) { setText(d.txtWhiteELO, "2450.5"); },
     [](chess::GameHeader& h) { h.hdr_white_elo = "2450"; }},
    {"Year1990", [](frmGameHeader& d) { setText(d.txtYear, "1990"); },
     [](chess::GameHeader& h) { h.hdr_year = "1990"; }},
    {"Year90Refused", [](frmGameHeader& d) {
         // The name change shows that the refused year also blocks every other edit from being
         // stored.
         setText(d.txtYear, "90");
         setText(d.txtWhite, "Changed");
     },
     [](chess::GameHeader&) {}, true},
    {"Year2030Refused", [](frmGameHeader& d) { setText(d.txtYear, "2030"); },
     [](chess::GameHeader&) {}, true},
    {"YearUnknownKeeps", [](frmGameHeader& d) { setText(d.txtYear, "??"); },
     [](chess::GameHeader&) {}},
    {"YearEmptyKeeps", [](frmGameHeader& d) { setText(d.txtYear, ""); },
     [](chess::GameHeader&) {}},
    {"EcoB7", [](frmGameHeader& d) {
         // Index 2 of the letter combo is the letter B, as the expected codes show.
         d.cmbECO->setCurrentIndex(2);
         setText(d.txtECO, "7");
     },
     [](chess::GameHeader& h) { h.hdr_eco = "B07"; }},
    {"EcoB150", [](frmGameHeader& d) {
         d.cmbECO->setCurrentIndex(2);
         setText(d.txtECO, "150");
     },
     [](chess::GameHeader& h) { h.hdr_eco = "B99"; }},
    {"EcoUnknownLetterKeeps", [](frmGameHeader& d) {
         d.cmbECO->setCurrentIndex(0);
         setText(d.txtECO, "");
     },
     [](chess::GameHeader&) {}},
    {"PlusMinus", [](frmGameHeader& d) { d.cmbResult->setCurrentIndex(3); },
     [](chess::GameHeader& h) {
         h.hdr_result = "+-";
         h.hdr_eval = "1";
     }},
    {"WithAttack", [](frmGameHeader& d) { d.cmbResult->setCurrentIndex(15); },
     [](chess::GameHeader& h) {
         h.hdr_result = "\x82";
         h.hdr_eval = "13";
     }},
    {"ResultKeepsEval", [](frmGameHeader& d) { d.cmbResult->setCurrentIndex(0); },
     [](chess::GameHeader& h) { h.hdr_result = "0-1"; }},
    {"TypedResultKeepsEval", [](frmGameHeader& d) { d.cmbResult->setEditText("*"); },
     [](chess::GameHeader& h) { h.hdr_result = "*"; }},
    {"TextsAsTyped", [](frmGameHeader& d) {
         // Texts are stored as typed, trailing space included; the annotator, set from UTF-8, is
         // stored with the accented letter as one byte.
         setText(d.txtSource, "Paris ");
         setText(d.txtRound, "3.1");
         d.txtAnnotator->setText(QString::fromUtf8("N\xC3\xA9meth"));
     },
     [](chess::GameHeader& h) {
         h.hdr_source = "Paris ";
         h.hdr_round = "3.1";
         h.hdr_annotator = "N\xE9meth";
     }},
};

// Each test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Table, GameHeaderOk, ::testing::ValuesIn(kOkCases),
                         [](const ::testing::TestParamInfo<OkCase>& param) {
                             return std::string(param.param.name);
                         });

// With an empty header, a typed Elo inside the range is stored unchanged.
TEST(GameHeader, NewGameTakesATypedElo) {
    QuietMessages messages;
    chess::GameHeader h;
    frmGameHeader dialog(h, QStringLiteral("DejaVu Sans"));
    dialog.txtWhiteELO->setText(QStringLiteral("2100"));
    dialog.cmdOK_Click();
    EXPECT_EQ(h.hdr_white_elo, "2100");
}

TEST(GameHeader, CancelAndTheCloseBoxStoreNothing) {
    QuietMessages messages;
    // All four mixes of use (edit or view) and way out (Cancel or close box) must leave the sample
    // header as it was.
    for (const bool edit : {true, false}) {
        for (const bool close_box : {false, true}) {
            chess::GameHeader h = sampleHeader();
            // The presenter drives the dialog: it shows it, edits the white name, then leaves by
            // the chosen way.
            AnswerHeader answer([close_box](frmGameHeader& d) {
                d.show();
                d.txtWhite->setText(QStringLiteral("Edited"));
                if (close_box) {
                    d.close();
                } else {
                    d.cmdCancel->click();
                }
            });
            // The last argument chooses the edit use; it returns whether the dialog ended
            // cancelled.
            const bool cancelled = showGameHeader(nullptr, h, QStringLiteral("DejaVu Sans"), edit);
            EXPECT_EQ(h.hdr_white, "Anderssen") << edit << close_box;
            // Cancel marks it cancelled; the close box does in the edit use only.
            EXPECT_EQ(cancelled, !close_box || edit) << edit << close_box;
        }
    }
}

// Both menu items open the view use: the OK button is hidden and the Cancel button, labelled OK,
// closes the dialog marked cancelled, so the edit is dropped.
TEST(GameHeader, ShowGameHeaderHasOneOkButtonAndStoresNothing) {
    Window w;
    w.g().header = sampleHeader();
    for (QAction* item : {w.win->mnuShowHeader, w.win->mnuViewHeader}) {
        bool seen = false;
        AnswerHeader answer([&seen](frmGameHeader& d) {
            d.show();
            seen = true;
            EXPECT_FALSE(d.cmdOK->isVisible());
            EXPECT_EQ(d.cmdCancel->text().toStdString(), "OK");
            d.txtWhite->setText(QStringLiteral("Edited"));
            d.cmdCancel->click();
            EXPECT_TRUE(d.dialog_cancelled);
        });
        // The item must be enabled, or trigger would do nothing and seen would stay false.
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(seen);
        EXPECT_EQ(w.g().header.hdr_white, "Anderssen");
    }
    // The edit use has both buttons and stores.
    AnswerHeader answer([](frmGameHeader& d) {
        d.show();
        EXPECT_TRUE(d.cmdOK->isVisible());
        EXPECT_EQ(d.cmdCancel->text().toStdString(), "Cancel");
        d.txtWhite->setText(QStringLiteral("Edited"));
        d.cmdOK->click();
    });
    // editGameHeader returns false because the dialog was left with OK, not cancelled.
    EXPECT_FALSE(w.win->editGameHeader());
    EXPECT_EQ(w.g().header.hdr_white, "Edited");
}

}  // namespace
}  // namespace korvane::mainwindow
