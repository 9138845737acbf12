// "Search header" in the window: the criteria dialog, the file dialog and
// the target question answered by presenters; the matches exported and the
// target opened.
#include <QAction>
#include <QLineEdit>
#include <QCheckBox>
#include <gtest/gtest.h>

#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record.h"
#include "gamefiles/cbi_index.h"
#include "main_window_fixture.h"
#include "search/frm_search.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {
namespace {

using test::Window;
namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;

// Writes a base directly from records holding only the players, an event and a result, with no PGN
// import.
void write_players(const fs::path& base, const std::vector<std::string>& players) {
    gf::CbfCodecState codec;
    std::vector<std::uint8_t> data;
    // Offsets start with 0, get each record's start and then the final size, so four players give
    // six values.
    std::vector<std::int64_t> offsets{0};
    for (const std::string& player : players) {
        gf::CbfRecord record;
        record.player = player;
        record.source = "Event";
        record.header.result = 2;
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto bytes = gf::encode_record(codec, record);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    ASSERT_FALSE(gf::write_cbf_pair(base, data, gf::encode_cbi_index(codec, offsets)).has_value());
}

// Installs the criteria dialog and the file dialogs together and restores both presenters it
// replaced when the test ends.
struct SearchPresenters {
    SearchPresenters(search::SearchDialogPresenter dialog, WriteDialogPresenters files)
        : previous_dialog(search::setSearchDialogPresenter(std::move(dialog))),
          previous_files(setWriteDialogPresenters(std::move(files))) {}
    ~SearchPresenters() {
        search::setSearchDialogPresenter(previous_dialog);
        setWriteDialogPresenters(previous_files);
    }
    search::SearchDialogPresenter previous_dialog;
    WriteDialogPresenters previous_files;
};

TEST(SearchCommands, SearchHeaderRunsFromMenuAndToolbar) {
    Window w;
    ASSERT_TRUE(w.win->mnuSearchHeader->isEnabled());
    ASSERT_NE(w.win->toolbarButton(QStringLiteral("SearchHeader")), nullptr);
    EXPECT_TRUE(w.win->toolbarButton(QStringLiteral("SearchHeader"))->isEnabled());
    const fs::path base = w.dir / "club";
    const fs::path target = w.dir / "found";
    // With both colours, "miller" matches three of these four games; only Tal-Petrosian is left
    // out.
    write_players(base, {"Miller-Brandt", "Brandt-Miller", "Tal-Petrosian", "Miller-Tal"});
    ASSERT_TRUE(w.win->open_database(base.string() + ".cbf"));
    w.win->options().export_file = target.string();
    // Starts with the setting off, so the dialog's check box can show whether the setting reached
    // it.
    w.win->options().search_both_colours = false;

    int file_dialogs = 0;
    WriteDialogPresenters files;
    files.search_file = [&](QWidget*, const QString& title, const QString&, const QStringList& filters, int index,
                            const QString& first) {
        ++file_dialogs;
        EXPECT_EQ(title, QStringLiteral("Select files to search in"));
        EXPECT_EQ(filters.size(), 3);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(first.toStdString(), base.string());
        return std::optional<QString>(QString::fromStdString(base.string() + ".cbf"));
    };
    bool both_colours_shown = true;
    SearchPresenters installed(
        [&](search::frmSearch& d) {
            both_colours_shown = d.chkBothColors->isChecked();
            d.txtWhite->setText(QStringLiteral("miller"));
            d.chkBothColors->setChecked(true);
            d.cmdOK_Click();
        },
        files);
    w.win->mnuSearchHeader->trigger();
    EXPECT_FALSE(both_colours_shown);  // the dialog shows the setting
    EXPECT_TRUE(w.win->options().search_both_colours);  // and OK keeps the new one
    EXPECT_EQ(file_dialogs, 1);
    EXPECT_EQ(w.win->database_name(), target.string());
    EXPECT_EQ(w.win->gameDatabase().state.game_count, 3);
    ASSERT_FALSE(w.messages.texts.empty());
    EXPECT_EQ(w.messages.texts.back(), "3 games saved to " + target.string());
    EXPECT_EQ(w.win->searchCriteria().search_player1, "miller");
    // The search has ended: the window isn't left with Stop on and Search header off.
    EXPECT_FALSE(w.win->mnuStopSearch->isEnabled() && !w.win->mnuSearchHeader->isEnabled());

    // The toolbar key runs the same command; Cancel in the criteria ends it.
    search::setSearchDialogPresenter([](search::frmSearch& d) { d.cmdCancel_Click(); });
    w.win->Toolbar2_ButtonClick(QStringLiteral("SearchHeader"));
    // Cancel ends the command before the file dialog, so the count stays at one.
    EXPECT_EQ(file_dialogs, 1);
    EXPECT_TRUE(w.win->searchCriteria().search_cancelled);
}

}  // namespace
}  // namespace korvane::mainwindow
