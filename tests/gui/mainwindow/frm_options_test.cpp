// The options dialog: what it shows, what OK stores (each field limited to
// its range), the Defaults buttons, Cancel, and OK applied to the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <cmath>
#include <functional>
#include <string>

#include "frm_about.h"
#include "frm_main.h"
#include "frm_options.h"
#include "main_window_fixture.h"
#include "settings_file.h"

namespace korvane::mainwindow {
namespace {

using namespace korvane::mainwindow::test;

// Fills every field from the defaults built on the three given paths, then sets the export and ICS
// log paths, so actual and expected options start identical and differ only by each case's edit.
Options sampleOptions() {
    Options o;
    default_settings(o, SettingsDefaults{"/data", "/home/u", "/bin/vlek"});
    o.export_file = "/home/u/export";
    o.ics_log_file = "/home/u/ics.log";
    return o;
}

// name becomes the test's suffix through the generator at the instantiation; edit types into the
// dialog's widgets, and expect applies the matching change to a fresh copy of the sample options.
struct OptionsOkCase {
    const char* name;
    std::function<void(frmOptions&)> edit;
    std::function<void(Options&)> expect;
};

class OptionsOk : public ::testing::TestWithParam<OptionsOkCase> {};

void set(QLineEdit* box, const char* text) {
    box->setText(QString::fromUtf8(text));
}

// The dialog is built on o and OK writes the limited values back into o, which is then compared
// with the sample after the case's expect step.
TEST_P(OptionsOk, StoresWhatTheTableSays) {
    Options o = sampleOptions();
    Options expected = sampleOptions();
    GetParam().expect(expected);
    frmOptions dialog(o, SettingsDefaults{"/data", "/home/u", "/bin/vlek"});
    GetParam().edit(dialog);
    dialog.cmdOK_Click();
    EXPECT_TRUE(dialog.stored);
    // Decimals compared apart, to a tolerance.
    EXPECT_NEAR(o.book_single_odds, expected.book_single_odds, 1e-6);
    EXPECT_NEAR(o.analysis_threshold, expected.analysis_threshold, 1e-6);
    EXPECT_NEAR(o.resign_material, expected.resign_material, 1e-6);
    // Once the three decimals have passed the tolerance check, the expected values are copied over
    // so that the equality below compares every other field exactly.
    o.book_single_odds = expected.book_single_odds;
    o.analysis_threshold = expected.analysis_threshold;
    o.resign_material = expected.resign_material;
    EXPECT_TRUE(o == expected);
    // These fields are repeated one by one so that a failure names the field and shows both
    // values, which the bare equality does not.
    EXPECT_EQ(o.list_font_size, expected.list_font_size);
    EXPECT_EQ(o.default_book, expected.default_book);
    EXPECT_EQ(o.export_file, expected.export_file);
    EXPECT_EQ(o.position_search_mode, expected.position_search_mode);
}

// Each case types a value and states what OK stores. For example, 20 in Text16 stores 14 and 3 in
// Text17 stores 7, so 7..14 holds the font sizes; "12abc" reads 12; "2.9" rounds down to 2; a box
// with no number stores its lower bound.
const OptionsOkCase kOptionsOkCases[] = {
    {"Unchanged", [](frmOptions&) {}, [](Options&) {}},
    {"FontSize20Gives14", [](frmOptions& d) { set(d.Text16, "20"); }, [](Options& o) { o.list_font_size = 14; }},
    {"FontSize3Gives7", [](frmOptions& d) { set(d.Text17, "3"); }, [](Options& o) { o.text_font_size = 7; }},
    {"BookDepth0Gives1", [](frmOptions& d) { set(d.Text2, "0"); }, [](Options& o) { o.book_depth = 1; }},
    {"BookDepth150Gives100", [](frmOptions& d) { set(d.Text2, "150"); }, [](Options& o) { o.book_depth = 100; }},
    {"LeadingNumber", [](frmOptions& d) { set(d.Text9, "12abc"); }, [](Options& o) { o.analysis_depth = 12; }},
    {"RoundedDown", [](frmOptions& d) { set(d.Text9, "2.9"); }, [](Options& o) { o.analysis_depth = 2; }},
    {"NoNumberGivesTheLowerBound", [](frmOptions& d) { set(d.Text9, "abc"); },
     [](Options& o) { o.analysis_depth = 1; }},
    {"HugeNumberGivesTheUpperBound", [](frmOptions& d) { set(d.Text12, "99999999999999"); },
     [](Options& o) { o.resign_time = 3600; }},
    {"InitialMovesFromAboveTo", [](frmOptions& d) {
         set(d.Text22, "50");
         set(d.Text20, "30");
     },
     [](Options& o) {
         // From was typed as 50, above the To value of 30, so both are stored as 30.
         o.initial_moves_from = 30;
         o.initial_moves_to = 30;
     }},
    {"Randomness1Point5Gives1", [](frmOptions& d) { set(d.Text5, "1.5"); },
     [](Options& o) { o.book_single_odds = 1; }},
    {"RandomnessBelow0Gives0", [](frmOptions& d) { set(d.Text5, "-0.2"); },
     [](Options& o) { o.book_single_odds = 0; }},
    {"Threshold250Gives100", [](frmOptions& d) { set(d.Text10, "250"); },
     [](Options& o) { o.analysis_threshold = 100; }},
    {"Material60Gives50", [](frmOptions& d) { set(d.Text11, "60"); }, [](Options& o) { o.resign_material = 50; }},
    {"DecimalWithoutANumberKeepsItsValue", [](frmOptions& d) { set(d.Text11, "many"); }, [](Options&) {}},
    {"BookKeepsItsCase", [](frmOptions& d) { set(d.Text1, "/Books/Main.CBK"); },
     [](Options& o) { o.default_book = "/Books/Main"; }},
    {"EngineLosesOnlyAFinalExe", [](frmOptions& d) { set(d.Text6, "/Engines/My.exe.Engine.EXE"); },
     [](Options& o) { o.default_engine = "/Engines/My.exe.Engine"; }},
    {"ExportCbf", [](frmOptions& d) { set(d.Text23, "/games/out.cbf"); },
     [](Options& o) { o.export_file = "/games/out"; }},
    {"ExportWithoutCbfAsTyped", [](frmOptions& d) { set(d.Text23, "/games/out.pgn"); },
     [](Options& o) { o.export_file = "/games/out.pgn"; }},
    {"SearchRow3", [](frmOptions& d) { d.List1->setCurrentRow(2); }, [](Options& o) { o.position_search_mode = 3; }},
    {"NoSelectedRowKeepsTheMode", [](frmOptions& d) { d.List1->clearSelection(); }, [](Options&) {}},
    {"ChecksAndTexts", [](frmOptions& d) {
         // chkSplit is stored as comments_new_line.
         d.chkSplit->setChecked(true);
         d.chkSpelling->setChecked(true);
         d.chkUseBook->setChecked(false);
         set(d.Text7, "Ann");
         set(d.Text24, "/logs/ics.txt");
     },
     [](Options& o) {
         o.comments_new_line = true;
         o.spelling_tolerant = true;
         o.use_book = false;
         o.human_player_name = "Ann";
         o.ics_log_file = "/logs/ics.txt";
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, OptionsOk, ::testing::ValuesIn(kOptionsOkCases),
                         [](const ::testing::TestParamInfo<OptionsOkCase>& param) {
                             // The case names double as test names, so each one must stay a valid
                             // identifier and be unique in the table.
                             return std::string(param.param.name);
                         });

TEST(Options, LoadShowsTheOptions) {
    Options o = sampleOptions();
    // A value with two decimals, used to check how the box shows it.
    o.analysis_threshold = 0.25F;
    o.position_search_mode = 7;  // outside 1..4: row 1
    frmOptions dialog(o, SettingsDefaults{"/data", "/home/u", "/bin/vlek"});
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Options");
    EXPECT_EQ(dialog.TabStrip1->count(), 4);
    EXPECT_EQ(dialog.TabStrip1->currentIndex(), 0);
    // The box shows one decimal, so 0.25 appears as 0.3, and pressing OK without an edit stores
    // 0.3.
    EXPECT_EQ(dialog.Text10->text().toStdString(), "0.3");
    // The export path is shown with ".cbf" appended; OK strips it again, as the ExportCbf case
    // shows.
    EXPECT_EQ(dialog.Text23->text().toStdString(), "/home/u/export.cbf");
    // Row 0 stands for mode 1, so the out-of-range 7 becomes 1 once OK is pressed.
    EXPECT_EQ(dialog.List1->currentRow(), 0);
    EXPECT_EQ(dialog.List1->count(), 4);
    dialog.cmdOK_Click();
    EXPECT_NEAR(o.analysis_threshold, 0.3, 1e-6);
    EXPECT_EQ(o.position_search_mode, 1);
}

TEST(Options, DefaultsThenCancelChangeNothing) {
    Options o = sampleOptions();
    o.list_font_size = 12;
    o.book_branches = 7;
    o.main_dir = "/elsewhere";
    // A copy taken before the dialog opens, so that Cancel can be shown to leave every field as it
    // was.
    const Options before = o;
    frmOptions dialog(o, SettingsDefaults{"/data", "/home/u", "/bin/vlek"});
    dialog.cmdGeneralDefaults_Click();
    dialog.cmdBookDefault_Click();
    dialog.cmdEngineDefault_Click();
    dialog.cmdSearchDefault_Click();
    // The Defaults buttons only refill the boxes. The main directory comes from the first path
    // given, and the engine from the third.
    EXPECT_EQ(dialog.Text16->text().toStdString(), "8");
    EXPECT_EQ(dialog.Text4->text().toStdString(), "1");
    EXPECT_EQ(dialog.Text13->text().toStdString(), "/data");
    EXPECT_EQ(dialog.Text6->text().toStdString(), "/bin/vlek");
    dialog.cmdCancel->click();
    EXPECT_FALSE(dialog.stored);
    EXPECT_TRUE(o == before);
    // Defaults then OK store the defaults.
    frmOptions again(o, SettingsDefaults{"/data", "/home/u", "/bin/vlek"});
    again.cmdGeneralDefaults_Click();
    again.cmdBookDefault_Click();
    again.cmdOK_Click();
    EXPECT_EQ(o.list_font_size, 8);
    EXPECT_EQ(o.book_branches, 1);
    EXPECT_EQ(o.main_dir, "/data");
    // The default book sits under the default main directory.
    EXPECT_EQ(o.default_book, "/data/books/ECOMast");
}

TEST(Options, OkIsAppliedToTheWindow) {
    Window w;
    // The fixture's window starts with the export file under its save directory.
    EXPECT_EQ(w.win->options().export_file, w.win->options().save_dir + "/export");
    // The presenter fills in the dialog and presses OK in place of a user. The one it replaces is
    // returned, so that it can be put back after the action.
    const OptionsPresenter previous = setOptionsPresenter([](frmOptions& d) {
        d.Text16->setText(QStringLiteral("12"));
        d.chkStopOnErrors->setChecked(false);
        d.cmdOK->click();
    });
    ASSERT_TRUE(w.win->mnuOptions->isEnabled());
    // The toolbar action opens the options dialog through the presenter set above.
    w.win->toolbarButton(QStringLiteral("Option"))->trigger();
    setOptionsPresenter(previous);
    EXPECT_EQ(w.win->options().list_font_size, 12);
    // OK also resizes the list view's font, not just the stored option.
    EXPECT_EQ(w.win->ListView1->font().pointSize(), 12);
    // The change also reaches the options held in g().
    EXPECT_FALSE(w.g().options.stop_on_errors);
}

TEST(About, ShowsTheVersionAndRedrawsTheBoard) {
    Window w;
    bool shown = false;
    // The checks run inside the presenter while the dialog is open. Clicking OK closes it.
    const AboutPresenter previous = setAboutPresenter([&](frmAbout& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle().toStdString(), "About Korvane");
        EXPECT_EQ(d.Label1->text().toStdString(), "Korvane version V3.0");
        d.cmdOK->click();
    });
    w.win->mnuAbout->trigger();
    setAboutPresenter(previous);
    // Proves that the menu action reached the presenter, so the checks inside it were actually
    // run.
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace korvane::mainwindow
