/*
 * These tests check the zip reader and extractor against archives built by the zip tool and by
 * libzip, taking zipinfo's listing as the expected result. list unwraps read_zip_directory's
 * entries-or-error variant and records a failure. zipinfo_files and file_names turn both listings
 * into comparable file-name lists in archive order, with folders dropped. make_sources builds one
 * fixed source tree, and archive_kinds repeats the listing and extraction tests over several
 * archive layouts. run_in runs the shell commands, so zip, zipinfo and touch must be on the path.
 */
#include "platform/zipit.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "scratch_dir.h"

namespace korvane::platform {
namespace {

using korvane::testing::read_file;
using korvane::testing::run_in;
using korvane::testing::ScratchDir;
using korvane::testing::write_file;

// If the variant holds an error string, the expectation fails with that message and an empty list
// is returned. Callers then carry on without std::get throwing.
std::vector<ZipDirectoryEntry> list(const std::filesystem::path& archive) {
    auto listed = read_zip_directory(archive.string());
    EXPECT_TRUE(std::holds_alternative<std::vector<ZipDirectoryEntry>>(listed))
        << std::get<std::string>(listed);
    if (!std::holds_alternative<std::vector<ZipDirectoryEntry>>(listed)) return {};
    return std::get<std::vector<ZipDirectoryEntry>>(listed);
}

// The names "zipinfo -1" lists, less its folder entries.
std::vector<std::string> zipinfo_files(const std::filesystem::path& archive) {
    // The archive path is single-quoted for the shell. zipinfo -1 prints one entry name per line.
    std::istringstream out(run_in(archive.parent_path(), "zipinfo -1 '" + archive.string() + "'"));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(out, line)) {
        // Folder entries end in '/', so dropping them leaves only files, matching file_names
        // below. Blank lines are skipped.
        if (!line.empty() && line.back() != '/') names.push_back(line);
    }
    return names;
}

std::vector<std::string> file_names(const std::vector<ZipDirectoryEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) {
        if (!e.is_folder) names.push_back(e.name);
    }
    return names;
}

// Source files for the archives: two files in the top folder and one in a
// sub-folder, and an empty folder.
void make_sources(const ScratchDir& dir) {
    write_file(dir / "src/games.pgn", "[Event \"x\"]\n\n1. e4 *\n");
    write_file(dir / "src/notes.txt", std::string(5000, 'n'));
    // The length-taking constructor is needed because the bytes include a zero, which would end a
    // C string early.
    write_file(dir / "src/sub/base.cbf",
               std::string("\x01\x02\x00\xff", 4) + std::string(3000, 'c'));
    // The empty folder adds only a folder entry, so every kind must list exactly 3 files.
    std::filesystem::create_directories(dir / "src/empty");
}

struct ArchiveKind {
    const char* name;
    const char* command;  // run in src/, writes ../a.zip
};

// Each command writes the same tree in a different layout. -0 stores without compression, -fd
// forces data descriptors, -fz forces zip64 records. Streaming to stdout through a pipe leaves zip
// unable to seek back, so sizes follow the data.
const ArchiveKind archive_kinds[] = {
    {"deflated", "zip -q -r ../a.zip ."},
    {"stored", "zip -q -0 -r ../a.zip ."},
    {"data descriptors", "zip -q -fd -r ../a.zip ."},
    {"streamed", "zip -q -r - . | cat > ../a.zip"},
    {"zip64", "zip -q -fz -r ../a.zip ."},
};

TEST(ReadZipDirectory, ListsWhatZipinfoListsForEveryKindOfArchive) {
    for (const auto& kind : archive_kinds) {
        ScratchDir dir;
        make_sources(dir);
        int status = 0;
        run_in(dir / "src", kind.command, &status);
        ASSERT_EQ(status, 0) << kind.name;
        const auto entries = list(dir / "a.zip");
        const auto expected = zipinfo_files(dir / "a.zip");
        EXPECT_EQ(expected.size(), 3u) << kind.name;
        EXPECT_EQ(file_names(entries), expected) << kind.name;
        for (const auto& e : entries) {
            if (e.is_folder) continue;
            // The listed size must equal the source file's size on disk, whatever the compression.
            const auto size = std::filesystem::file_size(dir / "src" / e.name);
            EXPECT_EQ(e.uncompressed_size, size) << kind.name << " " << e.name;
            EXPECT_FALSE(e.is_link);
            EXPECT_FALSE(e.is_unsafe_name);
            EXPECT_EQ(e.name_length, e.name.size());
        }
    }
}

TEST(ExtractFile, WritesEachEntryUnderItsBaseNameForEveryKindOfArchive) {
    for (const auto& kind : archive_kinds) {
        ScratchDir dir;
        make_sources(dir);
        run_in(dir / "src", kind.command);
        std::filesystem::create_directories(dir / "temp");
        // zipinfo's names are used as given, sub-folder prefix included, and each must extract.
        for (const auto& name : zipinfo_files(dir / "a.zip")) {
            EXPECT_EQ(
                ExtractFile((dir / "a.zip").string(), name, (dir / "temp").string(), 0, 0, -1),
                extract_file_true)
                << kind.name << " " << name;
            // Entries land under their base name, for example sub/base.cbf is written as
            // temp/base.cbf.
            EXPECT_EQ(read_file(dir / "temp" / zip_base_name(name)), read_file(dir / "src" / name))
                << kind.name << " " << name;
        }
        // Base names only: no folder of the archive was made.
        std::vector<std::string> written;
        // Every item must be a regular file, which shows that no archive folder was recreated
        // under temp.
        for (const auto& item : std::filesystem::directory_iterator(dir / "temp")) {
            EXPECT_TRUE(item.is_regular_file()) << item.path();
            written.push_back(item.path().filename().string());
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{"base.cbf", "games.pgn", "notes.txt"}));
    }
}

TEST(ExtractFile, LaterEntryOfTheSameBaseNameReplacesTheEarlier) {
    ScratchDir dir;
    write_file(dir / "src/x/g.pgn", "first");
    write_file(dir / "src/y/g.pgn", "second, longer");
    run_in(dir / "src", "zip -q -r ../a.zip x/g.pgn y/g.pgn");
    // The old file is 8 bytes and "first" is 5. A write without truncation would read "firstile",
    // so this checks that the file is fully replaced.
    write_file(dir / "temp/g.pgn", "old file");
    const std::string archive = (dir / "a.zip").string();
    const std::string temp = (dir / "temp").string();
    EXPECT_EQ(ExtractFile(archive, "x/g.pgn", temp, 1, 0, -1), extract_file_true);
    EXPECT_EQ(read_file(dir / "temp/g.pgn"), "first");
    EXPECT_EQ(ExtractFile(archive, "y/g.pgn", temp, 1, 0, -1), extract_file_true);
    EXPECT_EQ(read_file(dir / "temp/g.pgn"), "second, longer");
}

TEST(ExtractFile, Failures) {
    ScratchDir dir;
    make_sources(dir);
    run_in(dir / "src", "zip -q -r ../a.zip .");
    std::filesystem::create_directories(dir / "temp");
    const std::string archive = (dir / "a.zip").string();
    const std::string temp = (dir / "temp").string();
    EXPECT_EQ(ExtractFile(archive, "missing.pgn", temp, 1, 0, -1), extract_file_false);
    EXPECT_EQ(ExtractFile(archive, "games.PGN", temp, 1, 0, -1), extract_file_false);  // exact name
    EXPECT_EQ(ExtractFile(archive, "empty/", temp, 1, 0, -1), extract_file_false);     // a folder
    EXPECT_EQ(ExtractFile(archive, "games.pgn", (dir / "nofolder").string(), 1, 0, -1),
              extract_file_false);
    EXPECT_EQ(ExtractFile((dir / "none.zip").string(), "games.pgn", temp, 1, 0, -1),
              extract_file_false);
    // None of the failures above may leave a file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp"));
}

TEST(ExtractFile, DamagedEntryFailsAndLeavesNothing) {
    ScratchDir dir;
    const std::string text = "a text long enough to find it again in the archive";
    write_file(dir / "src/t.txt", text);
    // With -0 the entry is stored, so its text appears verbatim in the archive bytes and can be
    // found and changed.
    run_in(dir / "src", "zip -q -0 ../a.zip t.txt");
    std::string bytes = read_file(dir / "a.zip");
    const auto at = bytes.find(text);
    ASSERT_NE(at, std::string::npos);
    // One byte is changed and the length stays the same, so only the entry's content check can
    // catch it.
    bytes[at + 5] = 'X';
    write_file(dir / "a.zip", bytes);
    std::filesystem::create_directories(dir / "temp");
    EXPECT_EQ(ExtractFile((dir / "a.zip").string(), "t.txt", (dir / "temp").string(), 1, 0, -1),
              extract_file_false);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp"));
}

TEST(ExtractFile, LinksAreListedAsLinksAndNeverExtracted) {
    ScratchDir dir;
    write_file(dir / "src/real.txt", "real");
    std::filesystem::create_symlink("/etc/passwd", dir / "src/link.pgn");
    // -y stores the symlink itself rather than the file it points to.
    run_in(dir / "src", "zip -q -y ../a.zip real.txt link.pgn");
    const auto entries = list(dir / "a.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].is_link);
    EXPECT_TRUE(entries[1].is_link);
    std::filesystem::create_directories(dir / "temp");
    EXPECT_EQ(ExtractFile((dir / "a.zip").string(), "link.pgn", (dir / "temp").string(), 1, 0, -1),
              extract_file_false);
    // symlink_status lets a dangling link count as present, so this proves no link was made at
    // all.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "temp/link.pgn")));
}

TEST(ExtractFile, ExistingLinkInTheFolderIsReplacedNotFollowed) {
    ScratchDir dir;
    write_file(dir / "src/g.pgn", "new");
    run_in(dir / "src", "zip -q ../a.zip g.pgn");
    write_file(dir / "outside.txt", "keep");
    std::filesystem::create_directories(dir / "temp");
    // The target name already exists as a link to a file outside temp. Writing through it would
    // overwrite outside.txt, which the next check rules out.
    std::filesystem::create_symlink(dir / "outside.txt", dir / "temp/g.pgn");
    EXPECT_EQ(ExtractFile((dir / "a.zip").string(), "g.pgn", (dir / "temp").string(), 1, 0, -1),
              extract_file_true);
    EXPECT_EQ(read_file(dir / "outside.txt"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "temp/g.pgn"));
    EXPECT_EQ(read_file(dir / "temp/g.pgn"), "new");
}

// Names that zip will not store are written with libzip. The entries are
// stored, not deflated: a deflate stream for each of tens of thousands of
// entries makes the archive slow to write, above all under the sanitizers.
void add_with_libzip(const std::filesystem::path& archive, const std::vector<std::string>& names) {
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive even if the file exists. A failed ASSERT returns
    // from this void helper at once.
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    // The buffer is static because libzip reads it only at zip_close. The last argument 0 keeps
    // libzip from freeing it, and sizeof - 1 drops the terminating zero, giving 7 bytes.
    static const char data[] = "payload";
    for (const auto& name : names) {
        zip_source_t* source = zip_source_buffer(za, data, sizeof data - 1, 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << name;
        // Each entry is switched to stored compression, for the speed reason given above.
        ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
    }
    // The archive is only written at close, so a failure to write shows up here.
    ASSERT_EQ(zip_close(za), 0);
}

TEST(ExtractFile, UnsafeNamesAreMarkedAndNeverExtracted) {
    ScratchDir dir;
    // The six unsafe names come first and the one fine name last, so index i < 6 marks the entries
    // expected as unsafe.
    const std::vector<std::string> unsafe = {"../evil.pgn", "/abs.pgn",   "a/../../b.pgn",
                                             "C:/win.pgn",  "\\back.pgn", "a\\..\\c.pgn"};
    std::vector<std::string> names = unsafe;
    names.push_back("fine/ok.pgn");
    add_with_libzip(dir / "a.zip", names);
    const auto entries = list(dir / "a.zip");
    ASSERT_EQ(entries.size(), names.size());
    // Extracting into deep/temp means "../evil.pgn", if followed, would land in deep/, where the
    // check below looks.
    std::filesystem::create_directories(dir / "deep/temp");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool is_unsafe = i < unsafe.size();
        EXPECT_EQ(entries[i].name, names[i]);
        EXPECT_EQ(entries[i].is_unsafe_name, is_unsafe) << names[i];
        EXPECT_EQ(
            ExtractFile((dir / "a.zip").string(), names[i], (dir / "deep/temp").string(), 1, 0, -1),
            is_unsafe ? extract_file_false : extract_file_true)
            << names[i];
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "deep/evil.pgn"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.pgn"));
    // The safe entry still extracts, under its base name ok.pgn.
    EXPECT_EQ(read_file(dir / "deep/temp/ok.pgn"), "payload");
}

TEST(ReadZipDirectory, MoreEntriesThanA16BitCount) {
    ScratchDir dir;
    std::vector<std::string> names;
    // 70000 entries is more than 65535, the most a 16-bit entry count can hold.
    for (int i = 0; i < 70000; ++i) {
        std::string name(1, 'g');
        name += std::to_string(i);
        name += ".pgn";
        names.push_back(name);
    }
    add_with_libzip(dir / "a.zip", names);
    const auto entries = list(dir / "a.zip");
    EXPECT_EQ(file_names(entries), zipinfo_files(dir / "a.zip"));
    EXPECT_EQ(entries.size(), 70000u);
}

TEST(ReadZipDirectory, DosDateAndTimeOfTheEntry) {
    ScratchDir dir;
    write_file(dir / "src/t.txt", "t");
    run_in(dir / "src", "touch -d '2021-01-04 05:06:08' t.txt && zip -q ../a.zip t.txt");
    const auto entries = list(dir / "a.zip");
    ASSERT_EQ(entries.size(), 1u);
    // The DOS date packs years since 1980 from bit 9, month from bit 5 and day in the low bits:
    // (41 << 9) | (1 << 5) | 4 = 21028.
    EXPECT_EQ(entries[0].dos_date, ((2021 - 1980) << 9) | (1 << 5) | 4);
    // The DOS time packs hours from bit 11, minutes from bit 5 and seconds halved: 10240 + 192 + 4
    // = 10436. touch and zip both use local time, so the two agree.
    EXPECT_EQ(entries[0].dos_time, (5 << 11) | (6 << 5) | (8 / 2));
}

TEST(ReadZipDirectory, ArchiveOfOnlyTheEndRecordListsNothing) {
    ScratchDir dir;
    // The end record's signature plus 18 zero bytes makes 22 bytes, giving zero entries, zero size
    // and zero offset.
    write_file(dir / "e.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_TRUE(list(dir / "e.zip").empty());
}

TEST(ReadZipDirectory, UnreadableArchivesNameTheArchive) {
    ScratchDir dir;
    write_file(dir / "bad.zip", "this is no archive");
    // Both a file that is not an archive and a path that does not exist must give an error naming
    // that path.
    for (const auto& path : {dir / "bad.zip", dir / "none.zip"}) {
        auto listed = read_zip_directory(path.string());
        ASSERT_TRUE(std::holds_alternative<std::string>(listed));
        EXPECT_NE(std::get<std::string>(listed).find(path.string()), std::string::npos);
    }
}

TEST(ZipNames, BaseNameAndUnsafe) {
    EXPECT_EQ(zip_base_name("a/b/c.cbf"), "c.cbf");
    EXPECT_EQ(zip_base_name("a\\b\\c.cbf"), "c.cbf");
    EXPECT_EQ(zip_base_name("a/b\\c.cbf"), "c.cbf");
    EXPECT_EQ(zip_base_name("c.cbf"), "c.cbf");
    // Base names split at either slash kind, so a folder name ending in '/' gives an empty base
    // name.
    EXPECT_EQ(zip_base_name("folder/"), "");
    EXPECT_FALSE(is_unsafe_zip_name("a..b/c..d.pgn"));
    EXPECT_FALSE(is_unsafe_zip_name("x/.../y"));
    // Only a whole ".." segment, or an empty name, counts as unsafe. Dots inside a name and a
    // "..." segment do not.
    EXPECT_TRUE(is_unsafe_zip_name(".."));
    EXPECT_TRUE(is_unsafe_zip_name("x/.."));
    EXPECT_TRUE(is_unsafe_zip_name(""));
}

}  // namespace
}  // namespace korvane::platform
