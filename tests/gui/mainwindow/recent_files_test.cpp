// Tests of the recent-file list: the store, the order after opening files,
// gaps in the store and the captions.
#include "recent_files.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvane::mainwindow::add_recent_file;
using korvane::mainwindow::recent_file_caption;
using korvane::mainwindow::recent_files;
using korvane::mainwindow::RecentFileList;

// Each test gets its own temporary folder; the store file recent_files.ini in it exists only after
// the first save.
class RecentFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        store_ = fs::path(folder_.path().toStdString()) / "recent_files.ini";
    }

    // Writes keys straight into the store, as an earlier run would have.
    void writeKeys(const std::vector<std::pair<int, std::string>>& keys) {
        // The keys RecentFile1 to RecentFile6 live in the group Recent Files of an INI file.
        QSettings store(QString::fromStdString(store_.string()), QSettings::IniFormat);
        store.beginGroup(QStringLiteral("Recent Files"));
        for (const auto& [item, path] : keys) {
            store.setValue(QStringLiteral("RecentFile%1").arg(item), QString::fromStdString(path));
        }
        store.endGroup();
    }

    // Reads the six keys straight from the store.
    std::vector<std::string> readKeys() {
        QSettings store(QString::fromStdString(store_.string()), QSettings::IniFormat);
        store.beginGroup(QStringLiteral("Recent Files"));
        std::vector<std::string> values;
        for (int item = 1; item <= 6; ++item) {
            const QString key = QStringLiteral("RecentFile%1").arg(item);
            // An absent key reads as <missing>, so a key written as an empty string can be told
            // apart from one never written.
            values.push_back(store.contains(key) ? store.value(key).toString().toStdString()
                                                 : "<missing>");
        }
        return values;
    }

    // Opens a database the way the open command does: add, then save.
    void open(RecentFileList& list, const std::string& path) {
        add_recent_file(list, path);
        // recent_files returns nullopt on success and an error text otherwise; the mode string
        // Save writes the list to the store.
        ASSERT_EQ(recent_files("Save", list, store_), std::nullopt);
    }

    RecentFileList load() {
        RecentFileList list;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void; the mode get reads the store into the list.
        EXPECT_EQ(recent_files("get", list, store_), std::nullopt);
        return list;
    }

    QTemporaryDir folder_;
    fs::path store_;
};

using Names = std::array<std::string, 6>;

TEST_F(RecentFiles, AFirstRunShowsNothing) {
    const RecentFileList list = load();
    // With no store file there are six empty names and a hidden separator.
    EXPECT_EQ(list.recent_file_names, Names{});
    EXPECT_FALSE(list.separator_visible);
}

TEST_F(RecentFiles, OpeningSevenFilesKeepsTheNewestSix) {
    RecentFileList list = load();
    for (int i = 1; i <= 7; ++i) {
        // Each new path goes to the front and the rest shift down, so the seventh open pushes
        // base1 out of the last slot.
        open(list, "/games/base" + std::to_string(i) + ".cbf");
        if (i == 1) {
            EXPECT_TRUE(list.separator_visible);
            EXPECT_EQ(readKeys(),
                      (std::vector<std::string>{"/games/base1.cbf", "", "", "", "", ""}))
                << "all six keys are written, empty ones as empty strings";
        }
    }
    const Names expected{"/games/base7.cbf", "/games/base6.cbf", "/games/base5.cbf",
                         "/games/base4.cbf", "/games/base3.cbf", "/games/base2.cbf"};
    EXPECT_EQ(list.recent_file_names, expected);
    const RecentFileList reread = load();
    EXPECT_EQ(reread.recent_file_names, expected);
    EXPECT_TRUE(reread.separator_visible);
    EXPECT_EQ(readKeys(), std::vector<std::string>(expected.begin(), expected.end()));
}

TEST_F(RecentFiles, ReopeningEntryOneChangesNothing) {
    RecentFileList list;
    list.recent_file_names = {"/a.cbf", "/b.cbf", "", "", "", ""};
    list.separator_visible = true;
    const RecentFileList before = list;
    // A path already in slot one makes add_recent_file return false and leaves names and separator
    // as they were.
    EXPECT_FALSE(add_recent_file(list, "/a.cbf"));
    EXPECT_EQ(list, before);
}

TEST_F(RecentFiles, ReopeningEntryFourMovesItToTheTop) {
    RecentFileList list;
    list.recent_file_names = {"/1.cbf", "/2.cbf", "/3.cbf", "/4.pgn", "/5.cbf", "/6.cbf"};
    // Moving slot four to the top shifts only slots one to three down; slots five and six stay
    // where they are.
    EXPECT_TRUE(add_recent_file(list, "/4.pgn"));
    EXPECT_EQ(list.recent_file_names,
              (Names{"/4.pgn", "/1.cbf", "/2.cbf", "/3.cbf", "/5.cbf", "/6.cbf"}));
    EXPECT_TRUE(list.separator_visible);
}

TEST_F(RecentFiles, PathsAreComparedExactly) {
    RecentFileList list;
    // Paths that differ only in case count as two entries, the later one first.
    add_recent_file(list, "/games/Base.cbf");
    add_recent_file(list, "/games/base.cbf");
    EXPECT_EQ(list.recent_file_names,
              (Names{"/games/base.cbf", "/games/Base.cbf", "", "", "", ""}));
}

TEST_F(RecentFiles, AllSixKeysAreReadWhenTheFirstIsEmpty) {
    // Keys 4 and 6 are absent and read as empty names; an empty key 1 does not stop the read, and
    // the separator shows because some name is set.
    writeKeys({{1, ""}, {2, "/x.cbf"}, {3, "/y.pgn"}, {5, "/z.cbf"}});
    const RecentFileList list = load();
    EXPECT_EQ(list.recent_file_names, (Names{"", "/x.cbf", "/y.pgn", "", "/z.cbf", ""}));
    EXPECT_TRUE(list.separator_visible);
}

TEST_F(RecentFiles, AGapNeverMakesAPathAppearTwice) {
    writeKeys({{1, ""}, {2, "/x.cbf"}, {3, "/y.pgn"}, {4, ""}, {5, "/z.cbf"}, {6, "/w.cbf"}});
    RecentFileList list = load();
    // Traced: the store holds empty, x, y, empty, z, w; the new path goes in front and w drops
    // off, the gaps keeping their places. Reopening y from slot four moves it to the top and the
    // slots above it shift down, so it is never listed twice.
    open(list, "/new.cbf");
    EXPECT_EQ(list.recent_file_names, (Names{"/new.cbf", "", "/x.cbf", "/y.pgn", "", "/z.cbf"}));
    open(list, "/y.pgn");
    EXPECT_EQ(list.recent_file_names, (Names{"/y.pgn", "/new.cbf", "", "/x.cbf", "", "/z.cbf"}));
    EXPECT_EQ(load().recent_file_names, list.recent_file_names);
}

TEST_F(RecentFiles, OnlyTheExactModeSaveWrites) {
    RecentFileList list;
    list.recent_file_names = {"/a.cbf", "", "", "", "", ""};
    // Lowercase save is not the write mode: the call reads the empty store into the list, clearing
    // it, and writes no key.
    ASSERT_EQ(recent_files("save", list, store_), std::nullopt);  // a read, not a save
    EXPECT_EQ(list.recent_file_names, Names{});
    EXPECT_EQ(readKeys(), std::vector<std::string>(6, "<missing>"));
}

TEST_F(RecentFiles, NamesKeepTheirBytes) {
    RecentFileList list;
    // UTF-8 bytes, a comma, quotes, an equals sign, an ampersand and brackets, which INI syntax
    // treats specially, come back unchanged.
    open(list, "/spiele/K\xC3\xB6nig, \"=\" & [1].cbf");
    EXPECT_EQ(load().recent_file_names[0], "/spiele/K\xC3\xB6nig, \"=\" & [1].cbf");
}

TEST_F(RecentFiles, CaptionsNumberTheItems) {
    // The caption is an ampersand, the item number, two blanks and the path; in a Qt menu the
    // ampersand makes the number the item's shortcut key.
    EXPECT_EQ(recent_file_caption(1, "/games/a.cbf"), "&1  /games/a.cbf");
    EXPECT_EQ(recent_file_caption(6, "x.pgn"), "&6  x.pgn");
}

TEST_F(RecentFiles, AStoreThatCannotBeWrittenIsReported) {
    // The open below saves first, which creates recent_files.ini as a regular file, so this store
    // path through it can never be written.
    const fs::path nowhere = store_.parent_path() / "recent_files.ini" / "inside a file";
    // A folder path through a regular file cannot be created by anyone.
    RecentFileList list;
    open(list, "/a.cbf");
    const auto error = recent_files("Save", list, nowhere);
    ASSERT_TRUE(error.has_value());
    // The error text names the store path.
    EXPECT_NE(error->find(nowhere.string()), std::string::npos);
}

TEST(RecentFilesLocation, TheStoreLivesInThePrivateUserFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at a temporary folder only while the path is looked up.
    qputenv("HOME", home.path().toLocal8Bit());
    const auto path = korvane::mainwindow::recent_files_store_path();
    qputenv("HOME", oldHome);
    // The result holds either the path or an error text, which is printed when the lookup fails.
    ASSERT_TRUE(std::holds_alternative<fs::path>(path)) << std::get<std::string>(path);
    const fs::path store = std::get<fs::path>(path);
    EXPECT_EQ(store.filename(), "recent_files.ini");
    // rfind from position 0 is a prefix test: the store must sit under the new HOME.
    EXPECT_EQ(store.string().rfind(home.path().toStdString(), 0), 0u) << store;
}

}  // namespace
