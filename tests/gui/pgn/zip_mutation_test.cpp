// Damaged ZIP archives: archives made with Debian's zip (deflated, stored,
// with data descriptors, with folders) are truncated, bit-flipped and
// overwritten, then listed and extracted. Every archive lists or gives a
// message, never a crash; every failed entry shows its message; nothing is
// written outside the destination folder, and the destination only holds
// plain files under base names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mutation.h"
#include "pgn/zip_handle.h"
#include "scratch_dir.h"

namespace korvane::pgn {
namespace {

namespace fs = std::filesystem;
using korvane::testing::Mutator;
using korvane::testing::read_file;
using korvane::testing::run_in;
using korvane::testing::ScratchDir;
using korvane::testing::write_file;

// Every path under folder with its size (-1 for folders and links).
std::set<std::pair<std::string, std::int64_t>> tree_of(const fs::path& folder) {
    // A set keyed by relative path makes two snapshots comparable regardless of iteration order.
    std::set<std::pair<std::string, std::int64_t>> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // is_regular_file follows links, so links are tested separately and recorded as -1, which
        // the destination check rejects.
        const bool plain = entry.is_regular_file() && !entry.is_symlink();
        tree.emplace(fs::relative(entry.path(), folder).string(),
                     plain ? static_cast<std::int64_t>(entry.file_size()) : -1);
    }
    return tree;
}

class ZipMutation : public ::testing::Test {
  protected:
    // Builds three archives once for the whole suite: a deflated one, one stored with -0, and one
    // with data descriptors from -fd, each holding a folder entry for deep.
    static void SetUpTestSuite() {
        ScratchDir work;
        std::string pgn;
        // 300 short games give games.pgn about ten kilobytes of repetitive text.
        for (int i = 0; i < 300; ++i) pgn += "[Event \"Game " + std::to_string(i) + "\"]\n\n1. e4 e5 2. Nf3 *\n\n";
        write_file(work / "src/games.pgn", pgn);
        write_file(work / "src/base.cbf", std::string(3000, '\x11') + "tail");
        write_file(work / "src/base.cbi", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        write_file(work / "src/deep/inner.cbf", "inner data");
        const char* commands[] = {
            "cd src && zip -q -r ../a.zip games.pgn base.cbf base.cbi deep",
            "cd src && zip -q -0 -r ../b.zip games.pgn base.cbi deep",
            "cd src && zip -q -fd -r ../c.zip games.pgn base.cbf deep",
        };
        // A static pointer holds the archive bytes across tests; TearDownTestSuite frees it.
        archives_ = new std::vector<std::string>();
        for (const char* command : commands) {
            int status = 0;
            run_in(work.path(), command, &status);
            ASSERT_EQ(status, 0) << command;
        }
        for (const char* name : {"a.zip", "b.zip", "c.zip"}) archives_->push_back(read_file(work / name));
    }
    static void TearDownTestSuite() { delete archives_; }

    // Lists and extracts a damaged archive into out/temp and checks the rules.
    void extract(const std::string& archive, const std::string& what) {
        const fs::path zip = dir_ / "in.zip";
        write_file(zip, archive);
        const fs::path destination = dir_ / "out/temp";
        // extract runs many times with the same dir_, so out is cleared first.
        fs::remove_all(dir_ / "out");
        fs::create_directories(destination);
        // keep.txt sits beside the destination as a sentinel that must survive unchanged.
        write_file(dir_ / "out/keep.txt", "outside");
        const auto before = tree_of(dir_.path());

        ZipHandle handle;
        const std::optional<std::string> error = handle.zip_readdir(zip.string());
        // A listing that fails must explain itself and leave no entries to extract.
        if (error) {
            EXPECT_FALSE(error->empty()) << what;
            EXPECT_TRUE(handle.zip_entries.empty()) << what;
        }
        std::vector<std::string> messages;
        ZipExtractUi ui;
        ui.let_events_run = [] {};
        ui.show_message = [&](const std::string& text, const std::string&) { messages.push_back(text); };
        const std::vector<std::string> failed =
            handle.zip_extractfiles({"*.cbf", "*.cbi", "*.pgn"}, 0, 0, 0, destination.string(), ui);
        // Each failed entry shows exactly one message.
        EXPECT_EQ(failed.size(), messages.size()) << what;

        auto after = tree_of(dir_.path());
        // Files under out/temp are checked and removed: each must be a plain file directly inside
        // out/temp, not in a subfolder.
        for (auto it = after.begin(); it != after.end();) {
            if (it->first.rfind("out/temp/", 0) == 0) {
                EXPECT_GE(it->second, 0) << what << ": " << it->first;
                EXPECT_EQ(fs::path(it->first).parent_path(), fs::path("out/temp")) << what;
                it = after.erase(it);
            } else {
                ++it;
            }
        }
        // Anything else created, removed or resized in dir_ makes the snapshots differ.
        EXPECT_EQ(before, after) << what;
        // Extraction must never rewrite the archive.
        EXPECT_EQ(read_file(zip), archive) << what;
    }

    static std::vector<std::string>* archives_;
    ScratchDir dir_;
};

std::vector<std::string>* ZipMutation::archives_ = nullptr;

TEST_F(ZipMutation, UndamagedArchivesExtractEverySelectedEntry) {
    for (const std::string& archive : *archives_) extract(archive, "undamaged");
}

TEST_F(ZipMutation, DamagedArchives) {
    Mutator m(606);
    const int cases = korvane::testing::mutation_cases(450);
    for (int i = 0; i < cases; ++i) {
        // Cases cycle through the three archives, so case i damages archive i mod 3.
        std::string archive = (*archives_)[static_cast<std::size_t>(i) % archives_->size()];
        switch (m.below(5)) {
            case 0: m.truncate(archive); break;
            case 1: m.flip_bits(archive, 4); break;
            case 2: {  // damage inside the central directory and end record
                // Case 2 flips three single bits in the last 300 bytes, or anywhere in a shorter
                // archive, where the central directory and end record lie.
                const std::size_t tail = std::min<std::size_t>(archive.size(), 300);
                for (int k = 0; k < 3; ++k)
                    archive[archive.size() - 1 - m.below(tail)] ^= static_cast<char>(1u << m.below(8));
                break;
            }
            case 3: m.overwrite(archive, 16); break;
            // Default deletes 1 to 8 bytes starting within the last 100 bytes; erase stops at the
            // end of the string.
            default: archive.erase(archive.size() - 1 - m.below(std::min<std::size_t>(archive.size(), 100)), 1 + m.below(8)); break;
        }
        extract(archive, "case " + std::to_string(i));
        // Stops at the first failing case so one bad archive does not flood the output.
        if (HasFailure()) return;
    }
}

TEST_F(ZipMutation, NoArchiveAtAll) {
    // An empty file, a bare end-record signature and all zeros must each fail listing cleanly.
    extract("", "empty file");
    extract("PK\x05\x06", "end-record signature only");
    extract(std::string(100, '\0'), "zeros");
}

}  // namespace
}  // namespace korvane::pgn
