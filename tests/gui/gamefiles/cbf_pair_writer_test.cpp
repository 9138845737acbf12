// The two writer forms (a new pair streamed record by record, games appended
// after the end of data), the sequential record reader and the one-file
// replacement: results read back, and a crash after any step or a failing
// write leaves the old pair or the new one.

#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_pair_writer.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/file_replacing.h"
#include "gamefiles/writer_lock.h"

#include "made_up_user.h"
#include "ordinary_user.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace korvane::gamefiles {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> pair_file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CbfRecord pair_game(int n)
{
    CbfRecord record;
    record.player = "White" + std::to_string(n) + "-Black";
    record.source = "Event " + std::to_string(n);
    record.header.year = 90;
    record.header.result = cbf_result_draw;
    for (int i = 0; i < n % 50 + 1; ++i) {
        record.move_bytes.push_back(static_cast<std::uint8_t>(1 + i % 20));
    }
    return record;
}

// Writes games first .. last as a new pair at base through the streaming form.
std::optional<std::string> stream_games(const fs::path& base, int first, int last)
{
    CbfCodecState state;
    CbfPairWriter writer;
    if (auto failure = writer.begin_new(base)) {
        return failure;
    }
    for (int n = first; n <= last; ++n) {
        if (auto failure = writer.add_record(encode_record(state, pair_game(n)))) {
            return failure;
        }
    }
    return writer.finish(state);
}

// Appends games first .. last to the pair at base.
std::optional<std::string> append_games(const fs::path& base, int first, int last)
{
    CbfCodecState state;
    CbfPairWriter writer;
    if (auto failure = writer.begin_append(state, base)) {
        return failure;
    }
    for (int n = first; n <= last; ++n) {
        if (auto failure = writer.add_record(encode_record(state, pair_game(n)))) {
            return failure;
        }
    }
    return writer.finish(state);
}

// The player strings of every game of the pair at base, or the failure.
std::variant<std::vector<std::string>, std::string> players(const fs::path& base)
{
    CbfCodecState state;
    auto index = read_cbi_index_file(state, base);
    if (auto* failure = std::get_if<std::string>(&index)) {
        return *failure;
    }
    CbfRecordReader reader;
    if (auto failure = reader.open(state, base)) {
        return *failure;
    }
    std::vector<std::string> names;
    for (std::int64_t g = 1; g <= reader.game_count(); ++g) {
        auto record = reader.read(state, g);
        if (auto* failure = std::get_if<std::string>(&record)) {
            return *failure;
        }
        names.push_back(std::get<CbfRecord>(record).player);
    }
    return names;
}

std::vector<std::string> expected_players(int first, int last)
{
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
        names.push_back(pair_game(n).player);
    }
    return names;
}

// Runs body in a child process; returns its wait status.
template <typename Body>
int in_child(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Closes the writing end of a pipe a child wrote into and returns what it wrote.
std::string read_pipe(int (&pipe_fds)[2])
{
    ::close(pipe_fds[1]);
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    return text;
}

class CbfPairWriting : public ::testing::Test {
protected:
    TestFolder folder;
    fs::path base = folder.path() / "games";

    void expect_no_leftovers()
    {
        EXPECT_FALSE(fs::exists(cbf_new_path(base)));
        EXPECT_FALSE(fs::exists(cbi_new_path(base)));
        EXPECT_FALSE(fs::exists(cbi_pending_path(base)));
    }

    // Games 1-5, then a writer of games 30-31 killed once its new data is in
    // place and its index pending.
    void kill_a_writer_with_its_index_pending()
    {
        ASSERT_FALSE(stream_games(base, 1, 5).has_value());
        const int status = in_child([&] {
            int steps = 0;
            set_file_step_hook([&] {
                if (++steps == 4) {
                    ::_exit(9);
                }
            });
            (void)stream_games(base, 30, 31);
        });
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
        ASSERT_TRUE(fs::exists(cbi_pending_path(base)));
    }
};

TEST_F(CbfPairWriting, StreamedPairReadsBackAndEndsAtItsEndOfData)
{
    ASSERT_FALSE(stream_games(base, 1, 40).has_value());
    expect_no_leftovers();
    auto names = players(base);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(names)) << std::get<std::string>(names);
    EXPECT_EQ(std::get<std::vector<std::string>>(names), expected_players(1, 40));
    CbfCodecState state;
    const auto index = std::get<CbiIndex>(read_cbi_index_file(state, base));
    EXPECT_EQ(static_cast<std::uintmax_t>(index.offsets.back()), fs::file_size(cbf_path(base)));
    EXPECT_EQ(fs::file_size(cbi_path(base)), 4u * 42u);
}

TEST_F(CbfPairWriting, StreamedPairWithoutGamesHasAnIndexOfNoGames)
{
    ASSERT_FALSE(stream_games(base, 1, 0).has_value());
    EXPECT_EQ(fs::file_size(cbf_path(base)), 0u);
    auto names = players(base);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(names));
    EXPECT_TRUE(std::get<std::vector<std::string>>(names).empty());
}

TEST_F(CbfPairWriting, StreamedPairEqualsTheOneWrittenFromMemory)
{
    ASSERT_FALSE(stream_games(base, 1, 12).has_value());
    CbfCodecState state;
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets{0};
    for (int n = 1; n <= 12; ++n) {
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto record = encode_record(state, pair_game(n));
        data.insert(data.end(), record.begin(), record.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    const fs::path other = folder.path() / "other";
    ASSERT_FALSE(write_cbf_pair(other, data, encode_cbi_index(state, offsets)).has_value());
    EXPECT_EQ(pair_file_bytes(cbf_path(base)), pair_file_bytes(cbf_path(other)));
    EXPECT_EQ(pair_file_bytes(cbi_path(base)), pair_file_bytes(cbi_path(other)));
}

TEST_F(CbfPairWriting, AppendKeepsTheOldRecordsAndAddsTheNewOnes)
{
    ASSERT_FALSE(stream_games(base, 1, 5).has_value());
    const auto old_data = pair_file_bytes(cbf_path(base));
    ASSERT_FALSE(append_games(base, 6, 9).has_value());
    expect_no_leftovers();
    const auto new_data = pair_file_bytes(cbf_path(base));
    ASSERT_GT(new_data.size(), old_data.size());
    EXPECT_TRUE(std::equal(old_data.begin(), old_data.end(), new_data.begin()));
    auto names = players(base);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(names)) << std::get<std::string>(names);
    EXPECT_EQ(std::get<std::vector<std::string>>(names), expected_players(1, 9));
}

TEST_F(CbfPairWriting, AppendWritesOverBytesPastTheEndOfData)
{
    ASSERT_FALSE(stream_games(base, 1, 3).has_value());
    {
        std::ofstream junk(cbf_path(base), std::ios::binary | std::ios::app);
        junk << "left over from a crashed append";
    }
    ASSERT_FALSE(append_games(base, 4, 6).has_value());
    auto names = players(base);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(names)) << std::get<std::string>(names);
    EXPECT_EQ(std::get<std::vector<std::string>>(names), expected_players(1, 6));
}

TEST_F(CbfPairWriting, AppendToAnEmptyPairAndToADamagedOne)
{
    ASSERT_FALSE(stream_games(base, 1, 0).has_value());
    ASSERT_FALSE(append_games(base, 1, 2).has_value());
    EXPECT_EQ(std::get<std::vector<std::string>>(players(base)), expected_players(1, 2));

    // An index that points past its data stops the append before anything is written.
    std::filesystem::resize_file(cbf_path(base), 10);
    const auto data = pair_file_bytes(cbf_path(base));
    const auto index = pair_file_bytes(cbi_path(base));
    auto failure = append_games(base, 3, 4);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->rfind("Damaged index:", 0), 0u) << *failure;
    EXPECT_EQ(pair_file_bytes(cbf_path(base)), data);
    EXPECT_EQ(pair_file_bytes(cbi_path(base)), index);
}

TEST_F(CbfPairWriting, AbandonedWritersLeaveThePairByteForByte)
{
    ASSERT_FALSE(stream_games(base, 1, 5).has_value());
    const auto data = pair_file_bytes(cbf_path(base));
    const auto index = pair_file_bytes(cbi_path(base));
    CbfCodecState state;
    {
        CbfPairWriter writer;
        ASSERT_FALSE(writer.begin_new(base).has_value());
        ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(7))).has_value());
    }
    {
        CbfPairWriter writer;
        ASSERT_FALSE(writer.begin_append(state, base).has_value());
        ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(8))).has_value());
        writer.abandon();
    }
    expect_no_leftovers();
    EXPECT_EQ(pair_file_bytes(cbf_path(base)), data);
    EXPECT_EQ(pair_file_bytes(cbi_path(base)), index);
}

TEST_F(CbfPairWriting, IndexLimitIsRefused)
{
    CbfCodecState state;
    CbfPairWriter writer;
    ASSERT_FALSE(writer.begin_new(base).has_value());
    EXPECT_TRUE(writer.fits(1000, 1000000));
    EXPECT_FALSE(writer.fits(1, (std::int64_t{1} << 31) - 2));
    EXPECT_TRUE(writer.fits(1, (std::int64_t{1} << 31) - 4));
}

// A crash after each step of each form: the pair then opens with exactly
// the old games or exactly the new ones.
struct CrashCase {
    const char* name;
    bool append;
};

class CbfPairCrash : public CbfPairWriting, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CbfPairCrash, EveryStepLeavesTheOldOrTheNewPair)
{
    const bool append = GetParam().append;
    bool saw_new = false;
    for (int crash_after = 1; crash_after < 20; ++crash_after) {
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        ASSERT_FALSE(stream_games(base, 1, 6).has_value());
        const int status = in_child([&] {
            int steps = 0;
            set_file_step_hook([&] {
                if (++steps == crash_after) {
                    ::_exit(9);
                }
            });
            if (append) {
                append_games(base, 7, 12);
            } else {
                stream_games(base, 101, 104);
            }
        });
        ASSERT_TRUE(WIFEXITED(status));
        auto names = players(base);
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(names))
            << "crash after step " << crash_after << ": " << std::get<std::string>(names);
        const auto& got = std::get<std::vector<std::string>>(names);
        const auto fresh = append ? expected_players(1, 12) : expected_players(101, 104);
        EXPECT_TRUE(got == expected_players(1, 6) || got == fresh) << "crash after step " << crash_after;
        expect_no_leftovers();
        if (WEXITSTATUS(status) == 0) {
            EXPECT_EQ(got, fresh);
            saw_new = true;
            break;
        }
    }
    EXPECT_TRUE(saw_new) << "the writer never finished";
}

INSTANTIATE_TEST_SUITE_P(Forms, CbfPairCrash,
                         ::testing::Values(CrashCase{"Streaming", false}, CrashCase{"Append", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A write that fails for the file size limit (as on a full disk) leaves the
// pair byte for byte and gives the pair writer's message. The data file has
// bytes after its end of data, which an append writes over before it fails.
class CbfPairFull : public CbfPairWriting, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CbfPairFull, FailingWriteLeavesThePairByteForByte)
{
    ASSERT_FALSE(stream_games(base, 1, 300).has_value());
    {
        std::ofstream tail(cbf_path(base), std::ios::binary | std::ios::app);
        tail << std::string(5000, '\xAB');
    }
    const auto data = pair_file_bytes(cbf_path(base));
    const auto index = pair_file_bytes(cbi_path(base));
    const bool append = GetParam().append;
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const int status = in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(data.size() + 100), static_cast<rlim_t>(data.size() + 100)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto failure = append ? append_games(base, 301, 2000) : stream_games(base, 1, 2000);
        const std::string text = failure.value_or("no failure");
        (void)!::write(pipe_fds[1], text.data(), text.size());
    });
    const std::string message = read_pipe(pipe_fds);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(message.rfind("Cannot write file:\r\n" + cbf_path(base).string() + "\r\n", 0), 0u) << message;
    EXPECT_EQ(pair_file_bytes(cbf_path(base)), data);
    EXPECT_EQ(pair_file_bytes(cbi_path(base)), index);
    expect_no_leftovers();
}

INSTANTIATE_TEST_SUITE_P(Forms, CbfPairFull,
                         ::testing::Values(CrashCase{"Streaming", false}, CrashCase{"Append", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CbfPairWriting, RecordReaderGivesEachGameAndItsStoredBytes)
{
    ASSERT_FALSE(stream_games(base, 1, 30).has_value());
    CbfCodecState state;
    const auto index = std::get<CbiIndex>(read_cbi_index_file(state, base));
    const auto data = pair_file_bytes(cbf_path(base));
    CbfRecordReader reader;
    ASSERT_FALSE(reader.open(state, base).has_value());
    // Out of order on purpose: the read-ahead block must follow.
    for (std::int64_t g : {1, 2, 30, 5, 4, 29, 17}) {
        auto stored = reader.stored(g);
        ASSERT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(stored));
        const auto bytes = std::get<std::span<const std::uint8_t>>(stored);
        const auto start = static_cast<std::size_t>(index.offsets[static_cast<std::size_t>(g)]);
        const auto end = static_cast<std::size_t>(index.offsets[static_cast<std::size_t>(g + 1)]);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(start),
                               data.begin() + static_cast<std::ptrdiff_t>(end)));
        auto record = reader.read(state, g);
        ASSERT_TRUE(std::holds_alternative<CbfRecord>(record));
        EXPECT_EQ(std::get<CbfRecord>(record), std::get<CbfRecord>(read_cbf_record_file(state, base, g)));
        EXPECT_EQ(std::get<CbfRecord>(record).player, pair_game(static_cast<int>(g)).player);
    }
    EXPECT_EQ(std::get<std::string>(reader.read(state, 0)), "Game file not found");
    EXPECT_EQ(std::get<std::string>(reader.read(state, 31)), "Game file not found");
}

TEST_F(CbfPairWriting, RecordReaderReportsADataFileCutShort)
{
    ASSERT_FALSE(stream_games(base, 1, 10).has_value());
    CbfCodecState state;
    // Cut after the pair was opened: the index opened with it still counts the bytes.
    CbfRecordReader reader;
    ASSERT_FALSE(reader.open(state, base).has_value());
    fs::resize_file(cbf_path(base), static_cast<std::uintmax_t>(reader.index().offsets[9] + 3));
    EXPECT_TRUE(std::holds_alternative<CbfRecord>(reader.read(state, 8)));
    auto cut = reader.read(state, 9);
    ASSERT_TRUE(std::holds_alternative<std::string>(cut));
    EXPECT_EQ(std::get<std::string>(cut),
              "Damaged game record:\r\n" + cbf_path(base).string() + "\r\ngame 9: the data file ends inside the record");
}

TEST_F(CbfPairWriting, FileReplacingWritesBesideAndRenames)
{
    const fs::path target = folder.path() / "list.pgn";
    const std::string first = "first text";
    ASSERT_FALSE(write_file_replacing(target, std::span(reinterpret_cast<const std::uint8_t*>(first.data()),
                                                        first.size())).has_value());
    EXPECT_EQ(pair_file_bytes(target), std::vector<std::uint8_t>(first.begin(), first.end()));
    EXPECT_FALSE(fs::exists(replacing_path(target)));

    // Abandoned: the target stays.
    {
        ReplacingFile file;
        ASSERT_FALSE(file.begin(target).has_value());
        ASSERT_FALSE(file.write(std::string_view("second")).has_value());
    }
    EXPECT_EQ(pair_file_bytes(target), std::vector<std::uint8_t>(first.begin(), first.end()));
    EXPECT_FALSE(fs::exists(replacing_path(target)));

    // A folder that does not exist gives the message and writes nothing.
    const fs::path nowhere = folder.path() / "missing" / "x.pgn";
    auto failure = write_file_replacing(nowhere, {});
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->rfind("Cannot write file:\r\n" + nowhere.string() + "\r\n", 0), 0u) << *failure;

    // A crash after each step leaves the old text or the new one.
    for (int crash_after = 1; crash_after <= 3; ++crash_after) {
        in_child([&] {
            int steps = 0;
            set_file_step_hook([&] {
                if (++steps == crash_after) {
                    ::_exit(9);
                }
            });
            write_file_replacing(target, std::span(reinterpret_cast<const std::uint8_t*>("new text"), 8));
        });
        const auto now = pair_file_bytes(target);
        EXPECT_TRUE(now == std::vector<std::uint8_t>(first.begin(), first.end()) ||
                    now == std::vector<std::uint8_t>({'n', 'e', 'w', ' ', 't', 'e', 'x', 't'}));
    }
}

// --- files the user protected or linked ---------------------------------------------

// The writers every command goes through (one file replaced whole or as a
// stream; a CBF pair written new, appended to or replaced whole), against
// the files a user may have: a file the user may not write is refused and
// left alone, a file keeps its permission bits, a file reached through a
// symbolic link is rewritten where the link points and the link stays, and
// a file or link left at the temporary name is never written through.
//
// The commands reach these writers as follows: create book and refining
// replace the book whole; the PGN merge, search export, PGN export and Save
// as stream one file; delete, clean, export, merge, Save as and search
// export write a new pair; Save game and the Append answer append to one;
// the classification and the scratch game replace a pair whole.

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) {
        text << in.rdbuf();
    }
    return text.str();
}

void put_text(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The player strings of the pair at base, joined, or the failure.
std::string pair_players(const fs::path& base)
{
    auto names = players(base);
    if (auto* failure = std::get_if<std::string>(&names)) {
        return *failure;
    }
    std::string joined;
    for (const std::string& name : std::get<std::vector<std::string>>(names)) {
        joined += name + ";";
    }
    return joined;
}

std::string players_of(int first, int last)
{
    std::string joined;
    for (const std::string& name : expected_players(first, last)) {
        joined += name + ";";
    }
    return joined;
}

std::optional<std::string> write_whole_pair(const fs::path& base, int first, int last)
{
    CbfCodecState state;
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets(1, 0);
    for (int n = first; n <= last; ++n) {
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto bytes = encode_record(state, pair_game(n));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    return write_cbf_pair(base, data, encode_cbi_index(state, offsets));
}

// One writer form: the files it changes for a target name, how the old
// contents are made, the write of the new ones, what the target reads as,
// and what it must read as after the write.
struct WriterForm {
    const char* name;
    bool pair;  // target is a base with ".cbf" and ".cbi", else one file
    std::function<std::optional<std::string>(const fs::path&)> write;
    std::function<std::string(const fs::path&)> contents;
    std::string old_contents;
    std::string new_contents;
};

const std::string old_text = "[Event \"old\"]\r\n\r\n1. e4 *\r\n";
const std::string new_text = "[Event \"new\"]\r\n\r\n1. d4 *\r\n";

const WriterForm writer_forms[] = {
    {"ReplacedWhole", false,
     [](const fs::path& target) {
         return write_file_replacing(target, std::span(reinterpret_cast<const std::uint8_t*>(new_text.data()),
                                                       new_text.size()));
     },
     file_text, old_text, new_text},
    {"Streamed", false,
     [](const fs::path& target) -> std::optional<std::string> {
         ReplacingFile out;
         if (auto failure = out.begin(target)) {
             return failure;
         }
         if (auto failure = out.write(std::string_view(new_text))) {
             return failure;
         }
         return out.commit();
     },
     file_text, old_text, new_text},
    {"NewPair", true, [](const fs::path& base) { return stream_games(base, 10, 12); }, pair_players,
     players_of(1, 3), players_of(10, 12)},
    {"AppendedPair", true, [](const fs::path& base) { return append_games(base, 4, 5); }, pair_players,
     players_of(1, 3), players_of(1, 5)},
    {"WholePair", true, [](const fs::path& base) { return write_whole_pair(base, 20, 21); }, pair_players,
     players_of(1, 3), players_of(20, 21)},
};

class FileSafety : public ::testing::TestWithParam<WriterForm> {
protected:
    void SetUp() override
    {
        fs::permissions(folder.path(), fs::perms::all);
        make_old(target);
    }
    // The old contents at target (a file, or a pair at the base target).
    void make_old(const fs::path& at) const
    {
        if (GetParam().pair) {
            ASSERT_FALSE(write_whole_pair(at, 1, 3).has_value());
        } else {
            put_text(at, old_text);
        }
    }
    // The files of a target.
    std::vector<fs::path> files(const fs::path& at) const
    {
        if (!GetParam().pair) {
            return {at};
        }
        fs::path data = at;
        data += ".cbf";
        fs::path index = at;
        index += ".cbi";
        return {data, index};
    }
    // The temporary names of a target's replacement files.
    std::vector<fs::path> temporaries(const fs::path& at) const
    {
        if (!GetParam().pair) {
            return {replacing_path(at)};
        }
        return {cbf_new_path(at), cbi_new_path(at)};
    }
    std::string raw(const fs::path& at) const
    {
        std::string all;
        for (const fs::path& file : files(at)) {
            all += file_text(file) + "|";
        }
        return all;
    }
    void expect_no_temporaries(const fs::path& at) const
    {
        for (const fs::path& file : temporaries(at)) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
        }
        if (GetParam().pair) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(cbi_pending_path(at))));
        }
    }

    TestFolder folder;
    fs::path target = folder.path() / "games";
};

TEST_P(FileSafety, AFileTheUserMayNotWriteIsRefusedAndLeftAlone)
{
    for (const fs::path& file : files(target)) {
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const std::string before = raw(target);
    std::optional<std::string> failure;
    {
        korvane::testing::OrdinaryUser user;
        if (user.failed()) {
            GTEST_SKIP() << "cannot take the rights of an ordinary user";
        }
        failure = GetParam().write(target);
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->rfind("File is read-only - cannot overwrite:\r\n" + files(target).front().string(), 0), 0U)
        << *failure;
    EXPECT_EQ(raw(target), before);
    expect_no_temporaries(target);
}

TEST_P(FileSafety, TheFilesKeepTheirPermissionBits)
{
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::group_write | fs::perms::others_read}) {
        make_old(target);
        for (const fs::path& file : files(target)) {
            fs::permissions(file, mode);
        }
        ASSERT_FALSE(GetParam().write(target).has_value());
        EXPECT_EQ(GetParam().contents(target), GetParam().new_contents);
        for (const fs::path& file : files(target)) {
            EXPECT_EQ(fs::status(file).permissions(), mode) << file;
        }
    }
}

// A group other than the user's own that the user may give a file: "users"
// for root, else another of the user's groups; nothing when there is none.
std::optional<gid_t> other_group()
{
    const gid_t own = ::getegid();
    if (::geteuid() == 0) {
        const group* users = ::getgrnam("users");
        const gid_t gid = users != nullptr ? users->gr_gid : 100;
        return gid != own ? gid : gid + 1;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    for (const gid_t gid : groups) {
        if (gid != own) {
            return gid;
        }
    }
    return std::nullopt;
}

TEST_P(FileSafety, TheFilesKeepTheirGroup)
{
    const auto group = other_group();
    if (!group) {
        GTEST_SKIP() << "the user has no other group to give a file";
    }
    for (const fs::path& file : files(target)) {
        ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), *group), 0) << file;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    ASSERT_FALSE(GetParam().write(target).has_value());
    EXPECT_EQ(GetParam().contents(target), GetParam().new_contents);
    for (const fs::path& file : files(target)) {
        struct stat written {};
        ASSERT_EQ(::stat(file.c_str(), &written), 0) << file;
        EXPECT_EQ(written.st_gid, *group) << file;
        EXPECT_EQ(written.st_mode & 07777, 0640u) << file;
    }
}

// A base of a user in a group the user is not in (given by someone who
// may): the user may not give the replacement that group, so it takes the
// user's own, and the write goes on; a file written in place keeps its group.
TEST_P(FileSafety, AGroupTheUserIsNotInGivesWayToTheUsersOwn)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file of the user a group the user is not in";
    }
    const uid_t user = korvane::testing::free_user_id();
    const gid_t own = korvane::testing::free_group_id();
    const gid_t other = korvane::testing::free_group_id(own + 1);
    std::vector<ino_t> inodes;
    for (const fs::path& file : files(target)) {
        ASSERT_EQ(::chown(file.c_str(), user, other), 0) << file;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        struct stat old {};
        ASSERT_EQ(::stat(file.c_str(), &old), 0) << file;
        inodes.push_back(old.st_ino);
    }
    std::optional<std::string> failure;
    {
        korvane::testing::MadeUpUser as_user(user, own);
        if (as_user.failed()) {
            GTEST_SKIP() << "cannot take the rights of a made-up user";
        }
        failure = GetParam().write(target);
    }
    ASSERT_FALSE(failure.has_value()) << *failure;
    EXPECT_EQ(GetParam().contents(target), GetParam().new_contents);
    const std::vector<fs::path> written_files = files(target);
    for (std::size_t k = 0; k < written_files.size(); ++k) {
        const fs::path& file = written_files[k];
        struct stat written {};
        ASSERT_EQ(::stat(file.c_str(), &written), 0) << file;
        EXPECT_EQ(written.st_uid, user) << file;
        EXPECT_EQ(written.st_gid, written.st_ino == inodes[k] ? other : own) << file;
        EXPECT_EQ(written.st_mode & 07777, 0640u) << file;
    }
    expect_no_temporaries(target);
}

TEST_P(FileSafety, ALinkedFileIsRewrittenWhereTheLinkPointsAndStaysALink)
{
    const fs::path real_folder = folder.path() / "real";
    fs::create_directory(real_folder);
    const fs::path real = real_folder / "stored";
    make_old(real);
    for (std::size_t k = 0; k < files(target).size(); ++k) {
        fs::remove(files(target)[k]);
        // A relative link, read from the link's own folder.
        fs::create_symlink(fs::path("real") / files(real)[k].filename(), files(target)[k]);
    }
    ASSERT_EQ(GetParam().contents(target), GetParam().old_contents);
    ASSERT_FALSE(GetParam().write(target).has_value());
    for (const fs::path& file : files(target)) {
        EXPECT_TRUE(fs::is_symlink(file)) << file;
    }
    EXPECT_EQ(GetParam().contents(real), GetParam().new_contents);
    EXPECT_EQ(GetParam().contents(target), GetParam().new_contents);
    expect_no_temporaries(target);
    expect_no_temporaries(real);
}

TEST_P(FileSafety, ALinkOrFileLeftAtTheTemporaryNameIsNotWrittenThrough)
{
    const fs::path victim = folder.path() / "victim";
    put_text(victim, "keep me");
    for (const fs::path& temporary : temporaries(target)) {
        fs::create_symlink(victim, temporary);
    }
    ASSERT_FALSE(GetParam().write(target).has_value());
    EXPECT_EQ(file_text(victim), "keep me");
    EXPECT_EQ(GetParam().contents(target), GetParam().new_contents);
    expect_no_temporaries(target);
    // A stale file of a killed run goes the same way.
    for (const fs::path& temporary : temporaries(target)) {
        put_text(temporary, "stale");
    }
    make_old(target);
    ASSERT_FALSE(GetParam().write(target).has_value());
    EXPECT_EQ(GetParam().contents(target), GetParam().new_contents);
    expect_no_temporaries(target);
}

INSTANTIATE_TEST_SUITE_P(Writers, FileSafety, ::testing::ValuesIn(writer_forms),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- one writer at a time ---------------------------------------------------------------

// The writers' wait shortened for a test, and put back after it.
class ShortLockWait {
public:
    explicit ShortLockWait(std::chrono::milliseconds wait) : old_(pair_lock_wait()) { set_pair_lock_wait(wait); }
    ~ShortLockWait() { set_pair_lock_wait(old_); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    std::chrono::milliseconds old_;
};

// Runs body in another thread (which, like another program, does not hold
// this thread's locks) and returns its result.
template <typename Body>
auto in_other_thread(Body body)
{
    return std::async(std::launch::async, body).get();
}

struct SecondWriter {
    const char* name;
    std::function<std::optional<std::string>(const fs::path&)> write;
};

class SecondPairWriter : public CbfPairWriting, public ::testing::WithParamInterface<SecondWriter> {};

TEST_P(SecondPairWriter, IsRefusedWhileAnotherWritesAndWritesNothing)
{
    ASSERT_FALSE(stream_games(base, 1, 5).has_value());
    const auto index = pair_file_bytes(cbi_path(base));
    ShortLockWait wait(std::chrono::milliseconds(20));
    CbfCodecState state;
    CbfPairWriter first;
    ASSERT_FALSE(first.begin_append(state, base).has_value());
    ASSERT_FALSE(first.add_record(encode_record(state, pair_game(6))).has_value());
    const auto refused = in_other_thread([&] { return GetParam().write(base); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, "The database is being changed by another program: " + cbf_path(base).string());
    EXPECT_EQ(pair_file_bytes(cbi_path(base)), index);
    ASSERT_FALSE(first.finish(state).has_value());
    EXPECT_EQ(pair_players(base), players_of(1, 6));
    expect_no_leftovers();
    EXPECT_FALSE(fs::exists(pair_lock_path(base)));
    // Once the first is done, the second may write.
    EXPECT_FALSE(in_other_thread([&] { return GetParam().write(base); }).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SecondPairWriter,
    ::testing::Values(SecondWriter{"NewPair", [](const fs::path& base) { return stream_games(base, 10, 12); }},
                      SecondWriter{"AppendedPair", [](const fs::path& base) { return append_games(base, 7, 8); }},
                      SecondWriter{"WholePair", [](const fs::path& base) { return write_whole_pair(base, 20, 21); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A reader leaves the files of a writer at work alone: its new data while
// it writes, its pending index while it installs the pair.
TEST_F(CbfPairWriting, ReadersLeaveTheFilesOfAWriterAtWork)
{
    ASSERT_FALSE(stream_games(base, 1, 5).has_value());
    ShortLockWait wait(std::chrono::milliseconds(20));
    CbfCodecState state;
    CbfPairWriter writer;
    ASSERT_FALSE(writer.begin_new(base).has_value());
    ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(30))).has_value());
    ASSERT_TRUE(writer.data_end() > 0);
    // Written out, as a long run would have by now.
    EXPECT_EQ(in_other_thread([&] { return pair_players(base); }), players_of(1, 5));
    EXPECT_TRUE(fs::exists(cbf_new_path(base)));
    // The 4th step of a new pair: the new data is in place, its index pending.
    int steps = 0;
    bool pending_kept = false;
    set_file_step_hook([&] {
        if (++steps == 4) {
            in_other_thread([&] {
                finish_pending_replacement(base);
                return 0;
            });
            pending_kept = fs::exists(cbi_pending_path(base));
        }
    });
    const auto failure = writer.finish(state);
    set_file_step_hook({});
    EXPECT_FALSE(failure.has_value()) << *failure;
    EXPECT_TRUE(pending_kept);
    EXPECT_EQ(pair_players(base), players_of(30, 30));
    expect_no_leftovers();
}

// An append that fails after another program (one that ignores the lock)
// wrote over its records and counted its own in the index: the data file
// is not cut below what that index counts, and the bytes after the end of
// data come back only past it.
TEST_F(CbfPairWriting, AFailedAppendKeepsTheDataAnotherIndexCounts)
{
    ASSERT_FALSE(stream_games(base, 1, 3).has_value());
    {
        std::ofstream junk(cbf_path(base), std::ios::binary | std::ios::app);
        junk << std::string(40, '\xAB');
    }
    CbfCodecState state;
    const auto old_index = std::get<CbiIndex>(read_cbi_index_file(state, base));
    const std::int64_t end = old_index.offsets.back();
    const auto other = encode_record(state, pair_game(40));
    ASSERT_GT(other.size(), 40u);
    int steps = 0;
    set_file_step_hook([&] {
        if (++steps != 1) {
            return;
        }
        // The other program: its record at the end of data, then its index.
        std::fstream data(cbf_path(base), std::ios::binary | std::ios::in | std::ios::out);
        data.seekp(end);
        data.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
        data.close();
        std::vector<std::int64_t> offsets(old_index.offsets.begin(), old_index.offsets.end());
        offsets.push_back(end + static_cast<std::int64_t>(other.size()));
        const auto index = encode_cbi_index(state, offsets);
        std::ofstream(cbi_path(base), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
        // And the index of this append cannot be written.
        fs::create_directory(cbi_new_path(base));
        put_text(cbi_new_path(base) / "keep", "x");
    });
    CbfPairWriter writer;
    ASSERT_FALSE(writer.begin_append(state, base).has_value());
    ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(4))).has_value());
    ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(5))).has_value());
    const auto failure = writer.finish(state);
    set_file_step_hook({});
    fs::remove_all(cbi_new_path(base));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->rfind("Cannot write file:\r\n" + cbi_path(base).string(), 0), 0u) << *failure;
    auto names = players(base);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(names)) << std::get<std::string>(names);
    std::vector<std::string> expected = expected_players(1, 3);
    expected.push_back(pair_game(40).player);
    EXPECT_EQ(std::get<std::vector<std::string>>(names), expected);
}

// A writer that takes the lock first finishes the replacement a killed
// writer left (its new data in place, its index pending): the index it then
// reads under its lock, where no reader finishes anything, is the new one.
TEST_F(CbfPairWriting, AWriterFinishesAKilledWritersReplacementWhenItTakesTheLock)
{
    kill_a_writer_with_its_index_pending();
    if (HasFatalFailure()) {
        return;
    }
    CbfCodecState state;
    CbfPairWriter writer;
    const auto failure = writer.begin_append(state, base);
    ASSERT_FALSE(failure.has_value()) << *failure;
    EXPECT_FALSE(fs::exists(cbi_pending_path(base)));
    EXPECT_EQ(writer.game_count(), 2);
    ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(6))).has_value());
    ASSERT_FALSE(writer.finish(state).has_value());
    EXPECT_EQ(pair_players(base), players_of(30, 31) + players_of(6, 6));
    expect_no_leftovers();
}

// A killed writer's replacement in a folder that the reader may not write:
// the reader cannot complete it, and no program is at work on it. It is told
// so (whether the writer's lock file is still there, or gone and not to be
// made again), at once, well within a writer wait, and leaves the files to
// the next writer, which completes the change.
struct KilledWriterLeft {
    const char* name;
    bool lock_file;  // the killed writer's lock file is still there
};

class UnfinishedReplacement : public CbfPairWriting, public ::testing::WithParamInterface<KilledWriterLeft> {};

TEST_P(UnfinishedReplacement, AReaderThatMayNotWriteTheFolderSaysTheBaseHoldsAnUnfinishedChange)
{
    kill_a_writer_with_its_index_pending();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(fs::exists(pair_lock_path(base)));
    if (!GetParam().lock_file) {
        fs::remove(pair_lock_path(base));
    }
    // Every file may be read by all; the folder may be written by none but root.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read);
    }
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    std::optional<std::string> refused;
    std::chrono::steady_clock::duration waited{};
    {
        // Root writes any folder: the reader then takes the rights of a made-up user.
        korvane::testing::MadeUpUser reader_user(korvane::testing::free_user_id(),
                                                 korvane::testing::free_group_id());
        if (::geteuid() == 0) {
            GTEST_SKIP() << "root writes any folder, and the rights of a made-up user cannot be taken";
        }
        CbfCodecState state;
        CbfRecordReader reader;
        const auto start = std::chrono::steady_clock::now();
        refused = reader.open(state, base);
        waited = std::chrono::steady_clock::now() - start;
    }
    fs::permissions(folder.path(), fs::perms::owner_all);
    ASSERT_TRUE(refused.has_value());
    // At once: no writer is there to wait for.
    EXPECT_LT(waited, pair_lock_wait() / 2);
    EXPECT_EQ(*refused, "The database holds an unfinished change that the next program to write it completes: " +
                            cbf_path(base).string());
    EXPECT_TRUE(fs::exists(cbi_pending_path(base)));
    CbfCodecState state;
    CbfPairWriter writer;
    const auto failure = writer.begin_append(state, base);
    ASSERT_FALSE(failure.has_value()) << *failure;
    EXPECT_EQ(writer.game_count(), 2);
    writer.abandon();
    EXPECT_EQ(pair_players(base), players_of(30, 31));
    expect_no_leftovers();
}

INSTANTIATE_TEST_SUITE_P(Writers, UnfinishedReplacement,
                         ::testing::Values(KilledWriterLeft{"LockFileLeft", true},
                                           KilledWriterLeft{"LockFileGone", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A reader that finds the pending index of a writer at its last steps waits
// for it: when the reader goes on, the index is in place.
TEST_F(CbfPairWriting, AReaderWaitsForAWriterInstallingItsPendingIndex)
{
    ASSERT_FALSE(stream_games(base, 1, 5).has_value());
    CbfCodecState state;
    CbfPairWriter writer;
    ASSERT_FALSE(writer.begin_new(base).has_value());
    ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(30))).has_value());
    std::future<bool> reader;
    // The reader's second try of the lock: its first found it held.
    std::atomic<int> tries{0};
    std::promise<void> waiting;
    set_lock_opened_hook([&] {
        if (++tries == 2) waiting.set_value();
    });
    bool waited = false;
    int steps = 0;
    set_file_step_hook([&] {
        // The 4th step of a new pair: the new data is in place, its index pending.
        if (++steps == 4) {
            reader = std::async(std::launch::async, [&] {
                finish_pending_replacement(base);
                return fs::exists(cbi_pending_path(base));
            });
            waited = waiting.get_future().wait_for(std::chrono::seconds(60)) ==
                     std::future_status::ready;
        }
    });
    const auto failure = writer.finish(state);
    set_file_step_hook({});
    EXPECT_FALSE(failure.has_value()) << *failure;
    EXPECT_TRUE(waited) << "the reader did not wait for the lock";
    if (reader.valid()) reader.wait();
    set_lock_opened_hook({});
    ASSERT_TRUE(reader.valid());
    EXPECT_FALSE(reader.get()) << "the reader went on while the index was pending";
    EXPECT_EQ(pair_players(base), players_of(30, 30));
}

// A writer that keeps its index pending for longer than a reader waits (one
// stopped while it holds the pair): the reader's tries to open the pair
// share one writer wait, then it is told that another program changes the
// base. Each try waited the whole wait before, three in all.
TEST_F(CbfPairWriting, AReaderWaitsOneWriterWaitInAllForAWriterThatKeepsItsIndexPending)
{
    ASSERT_FALSE(stream_games(base, 1, 5).has_value());
    const std::chrono::milliseconds writer_wait(600);
    ShortLockWait wait(writer_wait);
    CbfCodecState state;
    CbfPairWriter writer;
    ASSERT_FALSE(writer.begin_new(base).has_value());
    ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(30))).has_value());
    std::optional<std::string> refused;
    std::chrono::steady_clock::duration waited{};
    int steps = 0;
    set_file_step_hook([&] {
        // The 4th step of a new pair: the new data is in place, its index pending.
        if (++steps == 4) {
            std::tie(refused, waited) = in_other_thread([&] {
                const auto start = std::chrono::steady_clock::now();
                CbfCodecState reading;
                CbfRecordReader reader;
                auto failure = reader.open(reading, base);
                return std::pair(failure, std::chrono::steady_clock::now() - start);
            });
        }
    });
    const auto failure = writer.finish(state);
    set_file_step_hook({});
    EXPECT_FALSE(failure.has_value()) << *failure;
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, "The database is being changed by another program: " + cbf_path(base).string());
    EXPECT_LT(waited, 2 * writer_wait);
    EXPECT_EQ(pair_players(base), players_of(30, 30));
}

// An append that is abandoned after another program (one that ignores the
// lock) put a data file of its own in place leaves that file as it is.
TEST_F(CbfPairWriting, AnAbandonedAppendLeavesADataFilePutInPlaceMeanwhile)
{
    ASSERT_FALSE(stream_games(base, 1, 3).has_value());
    CbfCodecState state;
    CbfPairWriter writer;
    ASSERT_FALSE(writer.begin_append(state, base).has_value());
    ASSERT_FALSE(writer.add_record(encode_record(state, pair_game(4))).has_value());
    // The other program's data file: the old games and 500 bytes more.
    auto replaced = pair_file_bytes(cbf_path(base));
    replaced.insert(replaced.end(), 500, 0xAB);
    const fs::path beside = folder.path() / "other.cbf";
    {
        std::ofstream out(beside, std::ios::binary);
        out.write(reinterpret_cast<const char*>(replaced.data()), static_cast<std::streamsize>(replaced.size()));
    }
    fs::rename(beside, cbf_path(base));
    writer.abandon();
    EXPECT_EQ(pair_file_bytes(cbf_path(base)), replaced);
    EXPECT_EQ(pair_players(base), players_of(1, 3));
}

// A data file that another pair also names is never appended to in place:
// the append writes a pair of its own, and the other pair keeps its games.
struct SharedData {
    const char* name;
    // Makes "second" a pair whose data file is also the data file of "games".
    std::function<void(const fs::path& games, const fs::path& second)> make;
};

class SharedDataFile : public CbfPairWriting, public ::testing::WithParamInterface<SharedData> {};

TEST_P(SharedDataFile, AnAppendThroughEitherNameKeepsTheOthersGames)
{
    ASSERT_FALSE(stream_games(base, 1, 3).has_value());
    const fs::path second = folder.path() / "second";
    GetParam().make(base, second);
    ASSERT_TRUE(data_has_other_names(second));
    ASSERT_FALSE(append_games(base, 4, 4).has_value());
    ASSERT_FALSE(append_games(second, 5, 5).has_value());
    ASSERT_FALSE(append_games(base, 6, 6).has_value());
    EXPECT_EQ(pair_players(base), players_of(1, 4) + players_of(6, 6));
    EXPECT_EQ(pair_players(second), players_of(1, 3) + players_of(5, 5));
    EXPECT_FALSE(data_has_other_names(base));
    EXPECT_FALSE(data_has_other_names(second));
    expect_no_leftovers();
}

TEST_P(SharedDataFile, ARewriteThroughTheSecondNameKeepsTheFirstsGames)
{
    ASSERT_FALSE(stream_games(base, 1, 3).has_value());
    const fs::path second = folder.path() / "second";
    GetParam().make(base, second);
    const auto data = pair_file_bytes(cbf_path(base));
    ASSERT_FALSE(stream_games(second, 7, 8).has_value());
    EXPECT_EQ(pair_file_bytes(cbf_path(base)), data);
    EXPECT_EQ(pair_players(base), players_of(1, 3));
    EXPECT_EQ(pair_players(second), players_of(7, 8));
    expect_no_leftovers();
}

INSTANTIATE_TEST_SUITE_P(
    Names, SharedDataFile,
    ::testing::Values(SharedData{"HardLinks",
                                 [](const fs::path& games, const fs::path& second) {
                                     fs::create_hard_link(cbf_path(games), fs::path(second.string() + ".cbf"));
                                     fs::create_hard_link(cbi_path(games), fs::path(second.string() + ".cbi"));
                                 }},
                      SharedData{"DataFileLinkedAlone",
                                 [](const fs::path& games, const fs::path& second) {
                                     fs::create_symlink(cbf_path(games), fs::path(second.string() + ".cbf"));
                                     fs::copy_file(cbi_path(games), fs::path(second.string() + ".cbi"));
                                 }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A replacement whose bytes are still buffered when it is committed fails in
// the final flush (here for the file size limit, as on a full disk): the
// message names the target, the old bytes stay and nothing is left beside.
TEST_F(CbfPairWriting, FailingFinishKeepsTheReplacedFile)
{
    const fs::path target = folder.path() / "list.pgn";
    const std::string old_text(100, 'o');
    ASSERT_FALSE(write_file_replacing(target, std::span(reinterpret_cast<const std::uint8_t*>(old_text.data()),
                                                        old_text.size())).has_value());
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const int status = in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{5000, 5000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ReplacingFile file;
        std::string report;
        if (auto failure = file.begin(target)) report = "begin: " + *failure;
        const std::string new_text(20000, 'n');
        if (auto failure = file.write(std::string_view(new_text))) report += "write: " + *failure;
        report += file.commit().value_or("no failure");
        (void)!::write(pipe_fds[1], report.data(), report.size());
    });
    const std::string message = read_pipe(pipe_fds);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(message.rfind("Cannot write file:\r\n" + target.string() + "\r\n", 0), 0u) << message;
    EXPECT_EQ(pair_file_bytes(target), std::vector<std::uint8_t>(old_text.begin(), old_text.end()));
    EXPECT_FALSE(fs::exists(replacing_path(target)));
}

}  // namespace
}  // namespace korvane::gamefiles
