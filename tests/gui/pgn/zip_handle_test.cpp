/*
 * Tests the archive helpers: base names of stored paths, DOS date and time decoding, wildcard
 * matching, and the ZipHandle flow of listing, selecting and extracting. Each ZipHandle test
 * builds a real archive by running the external zip command in a ScratchDir, so that tool must be
 * on the path. zip_readdir fills zip_path and zip_entries, and zip_findfiles and zip_extractfiles
 * then work only on those entries, so a listing must come first. Extraction reports progress and
 * failures through the two callbacks of a ZipExtractUi.
 */
#include "pgn/zip_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace korvane::pgn {
namespace {

using korvane::testing::read_file;
using korvane::testing::run_in;
using korvane::testing::ScratchDir;
using korvane::testing::write_file;
using Names = std::vector<std::string>;

// Either slash or backslash ends a folder, even mixed in one name; a trailing separator or an
// empty name gives an empty base name.
TEST(FileParsename, Cases) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\\b\\c.cbf", "c.cbf"},   {"a/b/c.cbf", "c.cbf"}, {"a/b\\c", "c"}, {"a\\b/c", "c"},
        {"plain.pgn", "plain.pgn"}, {"dir/", ""},           {"dir\\", ""},   {"", ""}};
    for (const auto& [name, base] : cases) EXPECT_EQ(file_parsename(name), base) << name;
}

TEST(ZipDosDateTime, BitFields) {
    // 2003-07-15 13:45:58
    const std::uint16_t date = static_cast<std::uint16_t>(((2003 - 1980) << 9) | (7 << 5) | 15);
    // The time keeps seconds halved in bits 0 to 4, so 58 is stored as 29 and decoded back to 58;
    // odd seconds cannot be stored.
    const std::uint16_t time = static_cast<std::uint16_t>((13 << 11) | (45 << 5) | (58 / 2));
    const DosDateTime dt = zip_dosdatetime(date, time);
    EXPECT_EQ(dt, (DosDateTime{2003, 7, 15, 13, 45, 58}));
    // text() prints day/month/year and hour:minute:second with no zero padding.
    EXPECT_EQ(dt.text(), "15/7/2003 13:45:58");
    // 0x21 is month 1 (0x20) and day 1 with year field 0, so 1980; time 0 is midnight.
    EXPECT_EQ(zip_dosdatetime(0x21, 0).text(), "1/1/1980 0:0:0");
    // With every bit set the fields decode as they are, unclamped: year 127 + 1980 = 2107, month
    // 15, hour 31, minute 63 and seconds 31 * 2 = 62.
    EXPECT_EQ(zip_dosdatetime(0xFFFF, 0xFFFF), (DosDateTime{2107, 15, 31, 31, 63, 62}));
}

// The whole text must match: * takes any run, ? exactly one character, # one digit, [..] a set,
// [!..] its complement and [a-z] a range, while a lone [ is literal; "*.*" needs a dot.
TEST(ZipPatternMatch, Table) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"games.cbf", "*.cbf", true},
        {"games.cbi", "*.cbf", false},
        {"games.cbf", "*.*", true},
        {"readme", "*.*", false},
        {"a.b.c", "*.c", true},
        {"", "*", true},
        {"x", "?", true},
        {"", "?", false},
        {"g1.pgn", "g#.pgn", true},
        {"gx.pgn", "g#.pgn", false},
        {"b.pgn", "[abc].pgn", true},
        {"d.pgn", "[abc].pgn", false},
        {"d.pgn", "[!abc].pgn", true},
        {"m.pgn", "[a-z].pgn", true},
        {"5.pgn", "[a-z].pgn", false},
        {"[.pgn", "[.pgn", true},
        {"abc", "a*c", true},
        {"abxc", "a*c", true},
        {"abcd", "a*c", false},
        {"aaa", "*a*a*a*", true},
        {"aa", "*a*a*a*", false},
        {"file.cbf", "file.cbf", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zip_pattern_match(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
    }
}

// An archive of two files, one folder entry and one file inside a folder.
void make_archive(const ScratchDir& dir, const std::string& options = "") {
    write_file(dir / "src/first.pgn", "first");
    write_file(dir / "src/DB.CBF", "cbf data");
    write_file(dir / "src/sub/inner.cbi", "cbi data");
    // zip runs inside src so stored names are relative; naming sub adds a folder entry besides
    // sub/inner.cbi.
    run_in(dir / "src", "zip -q " + options + " ../a.zip first.pgn DB.CBF sub sub/inner.cbi");
}

TEST(ZipHandle, ReaddirListsFilesInArchiveOrderAndSetsPath) {
    // Both a plain archive and one made with -fd (data descriptors) must list the same.
    for (std::string options : {"", "-fd"}) {
        ScratchDir dir;
        make_archive(dir, options);
        ZipHandle zip;
        // A leftover entry proves the listing replaces zip_entries rather than appending to them.
        zip.zip_entries.push_back({});  // emptied by the next listing
        EXPECT_EQ(zip.zip_readdir((dir / "a.zip").string()), std::nullopt);
        EXPECT_EQ(zip.zip_path, (dir / "a.zip").string());
        // The folder entry sub/ is not listed, leaving three files in archive order.
        ASSERT_EQ(zip.zip_entries.size(), 3u) << options;
        // zip_getentry counts from 1.
        EXPECT_EQ(zip.zip_getentry(1).Filename, "first.pgn");
        EXPECT_EQ(zip.zip_getentry(2).Filename, "DB.CBF");
        EXPECT_EQ(zip.zip_getentry(3).Filename, "sub/inner.cbi");
        EXPECT_EQ(zip.zip_getentry(1).UncompressedSize, 5u);
        // "sub/inner.cbi" has 13 characters; the stored name keeps its folder.
        EXPECT_EQ(zip.zip_getentry(3).FileNameLength, 13);
        EXPECT_FALSE(zip.zip_getentry(1).FileDateTime.empty());
    }
}

TEST(ZipHandle, FindfilesByBaseNameIgnoringCase) {
    ScratchDir dir;
    make_archive(dir);
    ZipHandle zip;
    zip.zip_readdir((dir / "a.zip").string());
    // Patterns match the base name without regard to case, yet the full stored name is returned.
    EXPECT_EQ(zip.zip_findfiles({"*.*"}), (Names{"first.pgn", "DB.CBF", "sub/inner.cbi"}));
    EXPECT_EQ(zip.zip_findfiles({"*.cbf"}), (Names{"DB.CBF"}));
    EXPECT_EQ(zip.zip_findfiles({"*.CBI"}), (Names{"sub/inner.cbi"}));
    // Each pattern scans all entries in turn and results are joined, so DB.CBF appears twice.
    EXPECT_EQ(zip.zip_findfiles({"*.cbf", "*.*"}),
              (Names{"DB.CBF", "first.pgn", "DB.CBF", "sub/inner.cbi"}));
    EXPECT_EQ(zip.zip_findfiles({"sub*"}), Names{});  // the folder is not part of the base name
    EXPECT_EQ(zip.zip_findfiles({}), Names{});
}

TEST(ZipHandle, ExtractfilesIntoTheFolder) {
    ScratchDir dir;
    make_archive(dir);
    std::filesystem::create_directories(dir / "temp");
    ZipHandle zip;
    zip.zip_readdir((dir / "a.zip").string());
    int events = 0;
    Names messages;
    const ZipExtractUi ui{[&] { ++events; },
                          [&](const std::string& text, const std::string& title) {
                              messages.push_back(title + ": " + text);
                          }};
    // The result lists entries that failed; empty means every selected entry was written.
    EXPECT_EQ(zip.zip_extractfiles({"*.cbf", "*.cbi"}, 1, 0, -1, (dir / "temp").string(), ui),
              Names{});
    // let_events_run was called once for each of the two extracted entries.
    EXPECT_EQ(events, 2);
    EXPECT_EQ(messages, Names{});
    EXPECT_EQ(read_file(dir / "temp/DB.CBF"), "cbf data");
    // Files land under their base name; the sub folder is not recreated.
    EXPECT_EQ(read_file(dir / "temp/inner.cbi"), "cbi data");
    EXPECT_FALSE(std::filesystem::exists(dir / "temp/first.pgn"));
}

TEST(ZipHandle, FailedEntryIsReportedOnceAndTheNextIsStillExtracted) {
    ScratchDir dir;
    const std::string text = "first entry text that will be damaged";
    write_file(dir / "src/a.pgn", text);
    write_file(dir / "src/b.pgn", "second");
    // -0 stores the data uncompressed, so the text sits verbatim in the archive bytes and can be
    // found.
    run_in(dir / "src", "zip -q -0 ../a.zip a.pgn b.pgn");
    std::string bytes = read_file(dir / "a.zip");
    const auto at = bytes.find(text);
    ASSERT_NE(at, std::string::npos);
    // One changed byte leaves the headers readable but the stored data no longer matches its
    // recorded CRC.
    bytes[at] = 'F';
    write_file(dir / "a.zip", bytes);
    std::filesystem::create_directories(dir / "temp");

    ZipHandle zip;
    zip.zip_readdir((dir / "a.zip").string());
    Names messages;
    // A null let_events_run must be tolerated.
    const ZipExtractUi ui{nullptr, [&](const std::string& text_shown, const std::string& title) {
                              messages.push_back(title + ": " + text_shown);
                          }};
    EXPECT_EQ(zip.zip_extractfiles({"*.pgn"}, 1, 0, -1, (dir / "temp").string(), ui),
              Names{"a.pgn"});
    EXPECT_EQ(messages, Names{"Damn...: Failed to extract file: a.pgn !"});
    // No partial file is left for the failed entry, and b.pgn is still extracted after it.
    EXPECT_FALSE(std::filesystem::exists(dir / "temp/a.pgn"));
    EXPECT_EQ(read_file(dir / "temp/b.pgn"), "second");
}

TEST(ZipHandle, UnreadableArchiveListsNothing) {
    ScratchDir dir;
    write_file(dir / "bad.zip", "not a zip");
    ZipHandle zip;
    const auto error = zip.zip_readdir((dir / "bad.zip").string());
    // A bad archive yields an error text, no entries, but still records zip_path.
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(zip.zip_entries.empty());
    EXPECT_EQ(zip.zip_path, (dir / "bad.zip").string());
}

}  // namespace
}  // namespace korvane::pgn
