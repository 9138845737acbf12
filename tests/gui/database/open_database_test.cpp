// Opening databases: path splitting, the checks made before anything
// changes, archives, "New database", and the book beside a base.
#include "database/open_database.h"

#include <gtest/gtest.h>

#include "case_names.h"
#include "database/list_pages.h"
#include "database_fixture.h"

namespace korvane::database {
namespace {

using namespace testing;

// Splits a path into base, type and a flag telling whether a database extension was found. Only a
// final cbf, pgn or zip counts, in any case, and the type comes back in lower case. Anything else
// keeps the whole path as the base, takes `previous` as the type and sets the flag to false; dots
// in folder names do not count.
TEST(OpenDatabase, SplitsOnlyAFinalDatabaseExtension) {
    struct Case {
        std::string path, previous;
        DatabasePath expected;
    };
    const Case cases[] = {
        {"C:\\games.2004\\wch.cbf", "", {"C:\\games.2004\\wch", "cbf", true}},
        {"/games.2004/wch.cbf", "pgn", {"/games.2004/wch", "cbf", true}},
        {"/g/WCH.CBF", "", {"/g/WCH", "cbf", true}},
        {"/g/x.Pgn", "cbf", {"/g/x", "pgn", true}},
        {"/g/a.zip", "cbf", {"/g/a", "zip", true}},
        {"/games/x", "cbf", {"/games/x", "cbf", false}},  // no extension: the previous type
        {"/games.2004/wch", "pgn", {"/games.2004/wch", "pgn", false}},  // a dot in a folder only
        {"/g/notes.txt", "cbf", {"/g/notes.txt", "cbf", false}},        // another extension
        {"/g/x.cbf.bak", "", {"/g/x.cbf.bak", "", false}},
    };
    // Each failure names its path.
    for (const auto& c : cases) {
        EXPECT_EQ(split_database_path(c.path, c.previous), c.expected) << c.path;
    }
}

// A harness with a 3-game base "first" open.
struct OpenHarness : Harness {
    // Writes and opens a 3-game base "first", then clears the messages so each test sees only what
    // its own action produced.
    OpenHarness() {
        write_database(path("first"), numbered_records(3));
        const auto opened = open_database(db, dw, options, path("first.cbf").string());
        EXPECT_TRUE(opened.opened) << opened.message;
        window.messages.clear();
    }
    // Checks that "first" is still the open database with its list.
    void expect_first_still_open(const std::string& what) {
        // The database name is the base without its extension; the label panel shows that name
        // with ".cbf " after it.
        EXPECT_EQ(db.state.database_name, path("first").string()) << what;
        EXPECT_EQ(db.state.database_type, "cbf") << what;
        EXPECT_EQ(db.state.game_count, 3) << what;
        EXPECT_EQ(window.status_panel(database_label_panel), path("first").string() + ".cbf ")
            << what;
        EXPECT_EQ(window.status_panel(game_count_panel), "3") << what;
        EXPECT_EQ(page_games(db), (std::vector<std::int64_t>{1, 2, 3})) << what;
        EXPECT_TRUE(db.list_visible) << what;
    }
};

// Each case prepares a missing or damaged target in a fresh harness. It expects exactly one
// message with the given start, and "first" still fully open.
TEST(OpenDatabase, FailuresLeaveThePreviousDatabaseOpen) {
    struct Case {
        std::string what;
        std::function<std::string(OpenHarness&)> prepare;  // returns the path to open
        std::string message_start;
    };
    const std::vector<Case> cases = {
        {"missing index",
         [](OpenHarness& h) {
             // A data file exists, but no index beside it.
             korvane::testing::write_file(h.path("noindex.cbf"), "x");
             return h.path("noindex.cbf").string();
         },
         "CBI File does not exist:\r\n"},
        {"missing data file",
         [](OpenHarness& h) {
             write_database(h.path("nodata"), numbered_records(2));
             // The index stays, but its data file is removed.
             std::filesystem::remove(h.path("nodata.cbf"));
             return h.path("nodata.cbf").string();
         },
         "CBF File does not exist:\r\n"},
        {"missing PGN file", [](OpenHarness& h) { return h.path("gone.pgn").string(); },
         "PGN File does not exist:\r\n"},
        {"name without extension keeps the CBF type",
         [](OpenHarness& h) { return h.path("other").string(); }, "CBI File does not exist:\r\n"},
        {"other extension is part of the base",
         [](OpenHarness& h) {
             // notes.cbf and notes.cbi exist, but "notes.txt" is kept whole as the base (see the
             // split cases), so the index looked for is not there.
             write_database(h.path("notes"), numbered_records(2));
             return h.path("notes.txt").string();
         },
         "CBI File does not exist:\r\n"},
        {"index with a huge word 0",
         [](OpenHarness& h) {
             write_database(h.path("huge"), numbered_records(2));
             std::string index = korvane::testing::read_file(h.path("huge.cbi"));
             // Only the first byte is overwritten; the file keeps its length.
             index[0] = '\x7f';
             korvane::testing::write_file(h.path("huge.cbi"), index);
             return h.path("huge.cbf").string();
         },
         "Damaged index:\r\n"},
        {"offsets outside the data file",
         [](OpenHarness& h) {
             write_database(h.path("short"), numbered_records(2));
             std::string data = korvane::testing::read_file(h.path("short.cbf"));
             // Five bytes are cut off the data, so the offsets in the index point past its end.
             korvane::testing::write_file(h.path("short.cbf"), data.substr(0, data.size() - 5));
             return h.path("short.cbf").string();
         },
         "Damaged index:\r\n"},
        {"index word 0 of 0",
         [](OpenHarness& h) {
             korvane::testing::write_file(h.path("zero.cbi"), std::string(4, '\0'));
             korvane::testing::write_file(h.path("zero.cbf"), "");
             return h.path("zero.cbf").string();
         },
         "No games:\r\n"},
        {"archive without a database",
         [](OpenHarness& h) {
             korvane::testing::write_file(h.path("zipsrc/readme.txt"), "hello");
             // The archive holds only a text file.
             korvane::testing::run_in(h.path("zipsrc"), "zip -q ../plain.zip readme.txt");
             return h.path("plain.zip").string();
         },
         "Archive does not contain a recognized chess file"},
    };
    for (const auto& c : cases) {
        // A new harness per case, so one case's files and state cannot affect the next.
        OpenHarness h;
        const std::string path = c.prepare(h);
        const OpenResult result = open_database(h.db, h.dw, h.options, path);
        EXPECT_FALSE(result.opened) << c.what;
        // ASSERT, so a case without a message stops before messages[0] is read.
        ASSERT_EQ(h.window.messages.size(), 1U) << c.what;
        EXPECT_TRUE(h.window.messages[0].starts_with(c.message_start))
            << c.what << ": " << h.window.messages[0];
        h.expect_first_still_open(c.what);
    }
}

TEST(OpenDatabase, AnUnknownTypeLoadsNothingAndChangesNothing) {
    Harness h;
    // Without a previous type, "x" splits to an empty type: nothing is opened, no message is
    // shown, and the state stays empty.
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path("x").string());
    EXPECT_FALSE(result.opened);
    EXPECT_TRUE(h.window.messages.empty());
    EXPECT_EQ(h.db.state.database_name, "");
    EXPECT_EQ(h.db.state.database_type, "");
}

TEST(OpenDatabase, ANameWithoutExtensionOpensWithThePreviousType) {
    OpenHarness h;
    write_database(h.path("second"), numbered_records(2));
    // "second" has no extension and takes cbf from the open "first".
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path("second").string());
    ASSERT_TRUE(result.opened) << result.message;
    EXPECT_EQ(h.db.state.database_name, h.path("second").string());
    EXPECT_EQ(h.window.status_panel(database_label_panel), h.path("second").string() + ".cbf ");
    EXPECT_EQ(h.window.status_panel(game_count_panel), "2");
}

TEST(OpenDatabase, AnEmptyBaseOpensWithAnEmptyList) {
    OpenHarness h;
    write_database(h.path("empty"), {});
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path("empty.cbf").string());
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(h.window.messages.empty());
    EXPECT_EQ(h.db.state.game_count, 0);
    EXPECT_TRUE(h.db.model.rows().empty());
    EXPECT_EQ(h.window.status_panel(game_count_panel), "0");
    // Paging an empty list does nothing.
    vscroll_change(h.db, h.window, h.options);
    EXPECT_TRUE(h.db.model.rows().empty());
}

TEST(OpenDatabase, TakesTheBookBesideTheBase) {
    Harness h;
    write_database(h.path("wch"), numbered_records(2));
    // A .cbk file with the base's name is taken as its book. book_name is the path without an
    // extension, and the panel shows the file name.
    korvane::testing::write_file(h.path("wch.cbk"), "book");
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("wch.cbf").string()).opened);
    EXPECT_EQ(h.db.state.book_name, h.path("wch").string());
    EXPECT_EQ(h.window.status_panel(book_panel), "wch.cbk");
}

TEST(OpenDatabase, OpensTheBaseInsideAnArchive) {
    Harness h;
    std::filesystem::create_directories(h.path("src"));
    write_database(h.path("src/wch2004"), numbered_records(4));
    korvane::testing::write_file(h.path("src/wch2004.pgn"), "[Event \"x\"]\n");
    korvane::testing::run_in(h.path("src"),
                             "zip -q ../wch2004a.zip wch2004.cbf wch2004.cbi wch2004.pgn");
    // The archive holds a base and a PGN file of its name, and the base is chosen.
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path("wch2004a.zip").string());
    ASSERT_TRUE(result.opened) << result.message;
    // The archive is unpacked into temp in the private folder, and the database name points there.
    // recent_path keeps the archive, so a reopen from the recent list goes through the archive.
    const auto unpacked = h.db.private_folder / "temp" / "wch2004";
    EXPECT_EQ(h.db.state.database_name, unpacked.string());
    EXPECT_EQ(h.db.state.database_type, "cbf");
    EXPECT_EQ(result.recent_path, h.path("wch2004a.zip").string());
    EXPECT_EQ(h.db.state.game_count, 4);
}

TEST(OpenDatabase, AnArchiveWithABaseAndAPgnFileOpensTheBase) {
    Harness h;
    std::filesystem::create_directories(h.path("src"));
    write_database(h.path("src/games"), numbered_records(2));
    korvane::testing::write_file(h.path("src/games.pgn"), "[Event \"x\"]\n");
    // The PGN file is zipped first, so the base is chosen whatever the order in the archive.
    korvane::testing::run_in(h.path("src"), "zip -q ../games.zip games.pgn games.cbf games.cbi");
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path("games.zip").string());
    ASSERT_TRUE(result.opened) << result.message;
    EXPECT_EQ(h.db.state.database_type, "cbf");
    EXPECT_EQ(h.db.state.game_count, 2);

    // An archive with only a PGN file of its name opens that file.
    korvane::testing::write_file(h.path("src2/solo.pgn"), "[Event \"a\"]\n\n*\n[Event \"b\"]\n\n*\n");
    korvane::testing::run_in(h.path("src2"), "zip -q ../solo.zip solo.pgn");
    const OpenResult solo = open_database(h.db, h.dw, h.options, h.path("solo.zip").string());
    ASSERT_TRUE(solo.opened) << solo.message;
    EXPECT_EQ(h.db.state.database_type, "pgn");
    EXPECT_EQ(h.db.state.game_count, 2);
    EXPECT_EQ(solo.recent_path, h.path("solo.zip").string());
    EXPECT_EQ(h.db.state.database_name, (h.db.private_folder / "temp" / "solo").string());
}

// Archives whose files are named apart from the archive: after the choices
// by the archive's name, its one pair, or else its one PGN file, is opened;
// none or several give the message and leave the open database.
TEST(OpenDatabase, ArchivesNamedApartFromTheirDatabase) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // written into the archive, in this order
        std::string opened;              // base name opened, "" for the message
        std::string type;
    };
    const Case cases[] = {
        {"OnePairNamedApart", {"Morphy.cbf", "Morphy.cbi"}, "Morphy", "cbf"},
        {"OnePairUpperCase", {"WCH.CBF", "WCH.CBI"}, "WCH", "cbf"},
        {"OnePgnNamedApart", {"lichess.pgn"}, "lichess", "pgn"},
        {"PairBeforeAPgnFile", {"Morphy.cbf", "Morphy.cbi", "other.pgn"}, "Morphy", "cbf"},
        {"PairInAFolder", {"db/Morphy.cbf", "db/Morphy.cbi"}, "Morphy", "cbf"},
        {"TwoPairs", {"a.cbf", "a.cbi", "b.cbf", "b.cbi"}, "", ""},
        {"TwoPgnFiles", {"a.pgn", "b.pgn"}, "", ""},
        {"DataWithoutIndex", {"lone.cbf"}, "", ""},
        {"NoDatabase", {"readme.txt"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        write_database(h.path("first"), numbered_records(3));
        ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("first.cbf").string()).opened);
        // Each case builds its files in its own source folder.
        const std::filesystem::path src = h.path(std::string("src_") + c.name);
        std::string list;
        for (const std::string& file : c.files) {
            const std::filesystem::path target = src / file;
            std::filesystem::create_directories(target.parent_path());
            const std::string ext = target.extension().string();
            // write_database is given the stem and writes both the data and the index file. For an
            // upper-case name both outputs are renamed to upper case.
            if (ext == ".cbf" || ext == ".CBF") {
                write_database((target.parent_path() / target.stem()).string(),
                               numbered_records(5));
                if (ext == ".CBF") {
                    std::filesystem::rename(target.parent_path() / (target.stem().string() + ".cbf"),
                                            target);
                    std::filesystem::rename(target.parent_path() / (target.stem().string() + ".cbi"),
                                            target.parent_path() / (target.stem().string() + ".CBI"));
                }
            } else if (ext == ".pgn") {
                korvane::testing::write_file(
                    target, "[Event \"a\"]\n\n1. e4 *\n\n[Event \"b\"]\n\n1. d4 *\n");
            } else if (!std::filesystem::exists(target)) {
                korvane::testing::write_file(target, "text");
            }
            list += " " + file;
        }
        // zip stores the names as listed, relative to the source folder, so "db/Morphy.cbf" keeps
        // its folder inside the archive.
        korvane::testing::run_in(src, "zip -q ../collection.zip" + list);
        const std::string archive = h.path("collection.zip").string();
        const OpenResult result = open_database(h.db, h.dw, h.options, archive);
        // A case with no base to open must give the fixed message and leave "first" open with its
        // 3 games.
        if (c.opened.empty()) {
            EXPECT_FALSE(result.opened);
            EXPECT_EQ(result.message, archive_without_database_message);
            EXPECT_EQ(h.db.state.database_name, h.path("first").string());
            EXPECT_EQ(h.db.state.game_count, 3);
            continue;
        }
        ASSERT_TRUE(result.opened) << result.message;
        // The base is named after the file in the archive, not the archive, and a folder in the
        // archive does not appear in the name.
        EXPECT_EQ(h.db.state.database_name, (h.db.private_folder / "temp" / c.opened).string());
        EXPECT_EQ(h.db.state.database_type, c.type);
        EXPECT_EQ(h.db.state.game_count, c.type == "cbf" ? 5 : 2);
        EXPECT_EQ(result.recent_path, archive);
    }
}

TEST(OpenDatabase, NewDatabaseEmptiesTheList) {
    OpenHarness h;
    ASSERT_EQ(h.window.status_panel(game_count_panel), "3");
    // The list and name are cleared, the count panel is blank rather than "0", and the files on
    // disk stay.
    new_database(h.db, h.window);
    EXPECT_TRUE(h.db.model.rows().empty());
    EXPECT_TRUE(h.db.list_visible);
    EXPECT_EQ(h.db.state.database_name, "");
    EXPECT_EQ(h.db.state.game_count, 0);
    EXPECT_EQ(h.window.status_panel(database_label_panel), "");
    // The count of the base that was open goes with it.
    EXPECT_EQ(h.window.status_panel(game_count_panel), "");
    EXPECT_TRUE(std::filesystem::exists(h.path("first.cbf")));  // nothing is removed
}

// Listing a PGN file, or one inside an archive, shows the progress bar while
// it reads and hides it at the end, as every other run does.
struct ReadProgressCase {
    std::string name;
    // A path relative to the harness folder; `name` gives the test its name through NamedCase.
    std::string opened;  // the path opened, in the harness's folder
};

class ReadProgress : public ::testing::TestWithParam<ReadProgressCase> {};

TEST_P(ReadProgress, TheBarGoesWhenTheFileIsRead) {
    const ReadProgressCase& c = GetParam();
    OpenHarness h;
    std::string text;
    for (int k = 1; k <= 5; ++k) text += "[Event \"E" + std::to_string(k) + "\"]\n\n1. e4 e5 *\n\n";
    korvane::testing::write_file(h.path("src/games.pgn"), text);
    // The file is zipped, then copied up beside the archive, so both cases find their target.
    korvane::testing::run_in(h.path("src"), "zip -q ../games.zip games.pgn && cp games.pgn ..");
    // Reset so updates from the constructor's open of "first" are not counted.
    h.progress.progress_updates = 0;
    const OpenResult result = open_database(h.db, h.dw, h.options, h.path(c.opened).string());
    ASSERT_TRUE(result.opened) << result.message;
    EXPECT_EQ(h.db.state.game_count, 5);
    // At least one update must show, and the bar must be hidden once the open returns.
    EXPECT_GT(h.progress.progress_updates, 0);
    EXPECT_FALSE(h.progress.progress_visible);
}

INSTANTIATE_TEST_SUITE_P(OpenDatabase, ReadProgress,
                         ::testing::Values(ReadProgressCase{"PgnFile", "games.pgn"},
                                           ReadProgressCase{"ArchiveWithAPgnFile", "games.zip"}),
                         korvane::testing::NamedCase{});

TEST(OpenDatabase, AReopenStartsAtTheTopWithoutMarks) {
    OpenHarness h;
    h.db.state.game_marks[1] = true;
    // A scroll value far past anything a 3-game list needs, so a reopen that kept it would show.
    h.db.scroll.value = 20000;
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("first.cbf").string()).opened);
    EXPECT_EQ(h.db.scroll.value, 0);
    EXPECT_FALSE(h.db.state.game_marks[1]);
    EXPECT_TRUE(h.db.state.list_sort_ascending);
}

}  // namespace
}  // namespace korvane::database
