// The default book built from the master games, and books driven through the
// vlek binary: bk against pgn-extract's first moves, the file's structure,
// transpositions through setboard, book play, and a book_add that is killed.
#include <gtest/gtest.h>
#include "shared_data.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../protocol/vlek_runner.h"

namespace vlek_test {
namespace {

namespace fs = std::filesystem;

// Folder of master-game PGN files in the shared data.
const std::string masters = std::string(KORVANE_SHARED_DATA) + "/pgn/masters";

// Little-endian 32-bit value at byte offset at. Callers must keep at + 4 within bytes.
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The whole file as bytes. A file that cannot be opened gives an empty string, which sound_book
// rejects as too short.
std::string read_binary(const fs::path& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// The command's standard output, or an empty string if the pipe cannot be opened.
std::string run_command(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The candidate lines of bk: name -> original count.
std::map<std::string, long> bk_counts(const std::string& out) {
    std::map<std::string, long> counts;
    // Group 1 is the move's name and group 2 its original count. A name matched twice has its
    // counts added.
    static const std::regex line(R"( (\S+) +flags +-?\d+ original count +(\d+) count +(\d+) )");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        counts[(*it)[1]] += std::stol((*it)[2]);
    return counts;
}

// Whether a book file has a sound header and the size its entries need.
bool sound_book(const std::string& bytes) {
    // The header is at least 128 bytes and begins with the 10-byte magic, counting its zero byte.
    if (bytes.size() < 128 || bytes.compare(0, 10, std::string("QVBOOK101\0", 10)) != 0)
        return false;
    // Offset 12 holds the bucket count and offset 24 the next free entry index; offsets 16 and 20
    // must hold 128 and 20, the header and entry sizes that the size check uses.
    const std::uint32_t buckets = u32_at(bytes, 12);
    const std::uint32_t next_free = u32_at(bytes, 24);
    // Entries below buckets are the home entries, so next_free cannot be smaller. The size must be
    // exact: 7 buckets and next_free 9 need 128 + 180 = 308 bytes.
    return buckets >= 1 && u32_at(bytes, 16) == 128 && u32_at(bytes, 20) == 20 &&
           next_free >= buckets && bytes.size() == 128 + 20ull * next_free;
}

TEST(DefaultBook, FirstMovesCountTheGamesThatStartWithThem) {
    SKIP_WITHOUT_SHARED_DATA();
    VlekRun vlek;
    // The book is found beside the executable.
    const std::string out = vlek.run("bk\nquit\n");
    const auto counts = bk_counts(out);
    ASSERT_FALSE(counts.empty()) << out;
    // pgn-extract's first move of every game, in coordinates.
    const std::string moves =
        run_command("cat '" + masters + "'/*.pgn | '" PGN_EXTRACT "' -s -Wuci --notags 2>/dev/null");
    std::map<std::string, long> expected;
    std::istringstream lines(moves);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        // Skips blank lines, and lines whose first word is a result ("*" or one with a dash),
        // which are games without moves.
        if (!(words >> first) || first == "*" || first.find('-') != std::string::npos) continue;
        // Coordinates of a first move to its short notation: knights from b1/g1.
        const std::string to = first.substr(2, 2);
        const bool knight = first.compare(0, 2, "b1") == 0 || first.compare(0, 2, "g1") == 0;
        expected[knight ? "N" + to : to] += 1;
    }
    // Each first move's summed original count must equal the number of games that start with it.
    EXPECT_EQ(counts, expected);
}

TEST(DefaultBook, SizeMatchesTheHeaderAndEveryEntryIsReachedOnceFromItsHome) {
    const std::string bytes = read_binary(fs::path(VLEK_EXECUTABLE).parent_path() / "qvbook.bin");
    ASSERT_TRUE(sound_book(bytes));
    const std::uint32_t buckets = u32_at(bytes, 12);
    const std::uint32_t next_free = u32_at(bytes, 24);
    std::vector<std::uint8_t> reached(next_free, 0);
    // Byte offset of entry i: 128 + 20 * i.
    const auto entry = [&](std::uint32_t i) { return 128 + 20ull * i; };
    for (std::uint32_t h = 0; h < buckets; ++h) {
        // A home entry whose two key words are both zero is empty, and no chain starts there.
        if (u32_at(bytes, entry(h)) == 0 && u32_at(bytes, entry(h) + 4) == 0) continue;
        std::uint32_t at = h;
        // Every entry on a chain must have key_lo mod buckets equal to its home bucket. A next
        // value of 0 ends the chain. The step limit keeps a cycle from running forever; a cycle
        // then shows up below as an entry reached more than once.
        for (std::uint32_t steps = 0; steps <= next_free; ++steps) {
            ASSERT_EQ(u32_at(bytes, entry(at)) % buckets, h) << at;
            reached[at] += 1;
            const std::uint32_t next = u32_at(bytes, entry(at) + 8);
            if (next == 0) break;
            ASSERT_LT(next, next_free);
            at = next;
        }
    }
    // Each used entry must lie on exactly one chain and be reached once; unused entries must not
    // be reached at all.
    for (std::uint32_t i = 0; i < next_free; ++i) {
        const bool used = u32_at(bytes, entry(i)) != 0 || u32_at(bytes, entry(i) + 4) != 0;
        ASSERT_EQ(reached[i], used ? 1 : 0) << i;
    }
}

TEST(DefaultBook, SetboardAfterE4WithAnEnPassantFieldFindsTheSameMoves) {
    VlekRun vlek;
    // bk after playing e4 in force mode, and bk after setboard to that position with an e3
    // en-passant field, must list the same candidates with the same counts.
    const std::string out = vlek.run(
        "force\ne4\nbk\necho ---\n"
        "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\nbk\nquit\n");
    const std::size_t split = out.find("---");
    ASSERT_NE(split, std::string::npos);
    const auto played = bk_counts(out.substr(0, split));
    const auto set_up = bk_counts(out.substr(split));
    EXPECT_FALSE(played.empty()) << out;
    EXPECT_EQ(played, set_up);
}

TEST(DefaultBook, GoAtTheStartPlaysABookMove) {
    VlekRun vlek;
    // The move played after go must be one that bk listed with a current count above zero.
    const std::string out = vlek.run("bk\npos_learn 0\ngo\nquit\n");
    std::map<std::string, long> playable;
    static const std::regex line(R"( (\S+) +flags +-?\d+ original count +\d+ count +(\d+) )");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        if (std::stol((*it)[2]) > 0) playable[(*it)[1]] = 1;
    std::smatch echo;
    // The engine's move is taken from its echo of the form "white ( 1): move".
    ASSERT_TRUE(std::regex_search(out, echo, std::regex(R"(white \( 1\): (\S+)\n)"))) << out;
    EXPECT_EQ(playable.count(echo[1]), 1u) << echo[1] << "\n" << out;
}

TEST(DefaultBook, BookAddKilledLeavesTheOldBookOrTheNewOne) {
    SKIP_WITHOUT_SHARED_DATA();
    VlekRun vlek;
    // Builds a small book from one PGN file, so there is a known old book to compare against.
    vlek.write_file("make.ini", "book_create " + masters + "/Morphy.pgn 1009 30 1 0\nquit\n");
    vlek.run("", "make.ini");
    const std::string old_book = read_binary(vlek.dir() / "qvbook.bin");
    ASSERT_TRUE(sound_book(old_book));
    vlek.write_file("add.ini", "book_add " + masters + "/Aronian.pgn 30 0\nquit\n");
    // book_add is killed after several delays, so that the kills fall at different points of its
    // run.
    for (const int delay_ms : {5, 30, 80, 160, 320}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child runs in the test folder with stdout discarded; exit codes 2 and 3 mark a
            // failed chdir and a failed exec.
            if (::chdir(vlek.dir().c_str()) != 0) ::_exit(2);
            std::freopen("/dev/null", "w", stdout);
            ::execl(VLEK_EXECUTABLE, VLEK_EXECUTABLE, "add.ini", static_cast<char*>(nullptr));
            ::_exit(3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = read_binary(vlek.dir() / "qvbook.bin");
        // After any kill the file must be either the old book byte for byte, or a sound book at
        // least as large.
        EXPECT_TRUE(now == old_book || (sound_book(now) && now.size() >= old_book.size()))
            << "killed after " << delay_ms << " ms";
    }
}

}  // namespace
}  // namespace vlek_test
