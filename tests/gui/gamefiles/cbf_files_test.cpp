/*
 * Tests for reading and writing a game database kept as a pair of files, a data file of encoded
 * records and an index file of word-sized offsets. write_database encodes games with encode_record
 * into one buffer, collects where each starts, and hands data plus encode_cbi_index output to
 * write_cbf_pair. Readers must call read_cbi_index_file before read_cbf_record_file; both share
 * one CbfCodecState, whose game_offset the index read fills and the record read then uses. The
 * tests cover damage messages that leave files and state untouched, upper-case extensions,
 * finishing or discarding interrupted replacements through the new and pending files, failed
 * writes, and a hook that lets another writer act in the middle of an open.
 */
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_pair_writer.h"
#include "gamefiles/cbf_record_reader.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace korvane::gamefiles {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as raw bytes; if the file cannot be opened the stream fails at once and the
// result is an empty vector.
std::vector<std::uint8_t> file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating means a file that already exists is replaced completely rather than overwritten only
// at its start.
void put_file(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds the same record for the same n every time, so a test can rebuild game n and compare it
// with what was read; game n has n move bytes cycling through 1..20 and a player string unique to
// n.
CbfRecord game(int n)
{
    CbfRecord record;
    record.player = "White" + std::to_string(n) + "-Black";
    record.source = "Event " + std::to_string(n);
    record.header.year = 90;
    record.header.result = cbf_result_draw;
    for (int i = 0; i < n; ++i) {
        record.move_bytes.push_back(static_cast<std::uint8_t>(1 + i % 20));
    }
    return record;
}

// Writes a database of the given games at base.
void write_database(const fs::path& base, int games)
{
    CbfCodecState state;
    std::vector<std::uint8_t> data;
    // The leading 0 keeps game n at index n; each loop step records where game n starts and the
    // final push records where the data ends, so 3 games give five elements, {0, 0, r1, r1 + r2,
    // total}.
    std::vector<std::int64_t> offsets{0};
    for (int n = 1; n <= games; ++n) {
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto record = encode_record(state, game(n));
        data.insert(data.end(), record.begin(), record.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    // Inside a void helper ASSERT_* only returns from the helper, so the calling test keeps
    // running after a failed write and fails later on its own checks.
    ASSERT_FALSE(write_cbf_pair(base, data, encode_cbi_index(state, offsets)).has_value());
}

// Grows a large vector element by element past the sizes at which its
// blocks come from the system, copies and moves it, and shrinks it again:
// every element stays as written.
TEST(LargeVector, KeepsItsElementsAcrossTheSizesOfItsBlocks)
{
    LargeVector<std::int64_t> numbers;
    std::vector<std::int64_t> plain;
    for (std::int64_t k = 0; k < 700000; ++k) {
        numbers.push_back(k * 7 + 1);
        plain.push_back(k * 7 + 1);
    }
    EXPECT_EQ(numbers, plain);
    LargeVector<std::int64_t> copy = numbers;
    EXPECT_EQ(copy, plain);
    LargeVector<std::int64_t> moved = std::move(copy);
    EXPECT_EQ(moved, plain);
    // Shrinking to 1000 and then releasing spare capacity must keep the first 1000 elements in
    // their order.
    moved.resize(1000);
    moved.shrink_to_fit();
    EXPECT_EQ(moved, std::vector<std::int64_t>(plain.begin(), plain.begin() + 1000));
}

// An index of a few hundred thousand games (megabytes of words) reads back
// offset for offset.
TEST(CbfIndexFile, BigIndexReadsBackWhole)
{
    TestFolder folder;
    const fs::path base = folder.path() / "big";
    constexpr std::int64_t games = 300000;
    std::vector<std::int64_t> offsets{0};
    // Offsets grow as 0, 4, 6, 10, ... (k * 3 + k % 2), so each game has a positive length and the
    // last element is 900000, the size of the data file written below.
    for (std::int64_t k = 0; k <= games; ++k) offsets.push_back(k * 3 + k % 2);
    CbfCodecState state;
    // A data file of exactly offsets.back() zero bytes makes every offset lie inside it, so the
    // read can only fail on the index itself.
    put_file(cbf_path(base), std::vector<std::uint8_t>(static_cast<std::size_t>(offsets.back()), 0));
    put_file(cbi_path(base), encode_cbi_index(state, offsets));
    auto index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index)) << std::get<std::string>(index);
    // The vector read back includes the leading 0 and the end offset, so it has games + 2 elements
    // and equals the one encoded.
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, games);
    EXPECT_EQ(std::get<CbiIndex>(index).offsets, offsets);
    EXPECT_EQ(state.game_offset, offsets);
}

class CbfFiles : public ::testing::Test {
protected:
    TestFolder folder;
    // base names the pair without an extension; cbf_path and cbi_path derive the data and index
    // file names from it.
    fs::path base = folder.path() / "games";
};

TEST_F(CbfFiles, WrittenPairReadsBackGameByGame)
{
    write_database(base, 3);
    // After a successful write none of the temporary names are left in the folder.
    EXPECT_FALSE(fs::exists(cbf_new_path(base)));
    EXPECT_FALSE(fs::exists(cbi_pending_path(base)));
    CbfCodecState state;
    auto index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index)) << std::get<std::string>(index);
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, 3);
    EXPECT_EQ(state.game_offset, std::get<CbiIndex>(index).offsets);
    for (int n = 1; n <= 3; ++n) {
        auto record = read_cbf_record_file(state, base, n);
        ASSERT_TRUE(std::holds_alternative<CbfRecord>(record)) << std::get<std::string>(record);
        EXPECT_EQ(std::get<CbfRecord>(record).player, game(n).player);
        EXPECT_EQ(std::get<CbfRecord>(record).move_bytes, game(n).move_bytes);
    }
    // Game 4 is past the three games in the index, so the read fails with a message instead of a
    // record.
    auto past_end = read_cbf_record_file(state, base, 4);
    EXPECT_EQ(std::get<std::string>(past_end), "Game file not found");
}

// A pair copied from another system with upper-case extensions is read and
// replaced under its own names; no lower-case twin appears.
TEST_F(CbfFiles, UpperCaseExtensionsAreFound)
{
    write_database(base, 2);
    fs::rename(folder.path() / "games.cbf", folder.path() / "games.CBF");
    fs::rename(folder.path() / "games.cbi", folder.path() / "games.CBI");
    EXPECT_EQ(cbf_path(base), folder.path() / "games.CBF");
    EXPECT_EQ(cbi_path(base), folder.path() / "games.CBI");
    CbfCodecState state;
    auto index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index)) << std::get<std::string>(index);
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, 2);
    // Writing again replaces the upper-case files in place, which the two checks below confirm by
    // finding no lower-case twins.
    write_database(base, 3);
    EXPECT_FALSE(fs::exists(folder.path() / "games.cbf"));
    EXPECT_FALSE(fs::exists(folder.path() / "games.cbi"));
    index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index)) << std::get<std::string>(index);
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, 3);
}

// One way to damage a freshly written pair, with a name for failure messages and a fragment the
// resulting error must contain.
struct DamageCase {
    const char* name;
    // Damages the pair at base.
    void (*damage)(const fs::path& base);
    const char* message_part;
};

TEST_F(CbfFiles, DamagedPairsGiveTheirMessageAndStayUnchanged)
{
    const DamageCase cases[] = {
        {"truncated data file",
         [](const fs::path& b) { fs::resize_file(cbf_path(b), fs::file_size(cbf_path(b)) - 5); },
         "lies outside the data file"},
        {"huge word 0",
         [](const fs::path& b) {
             auto bytes = file_bytes(cbi_path(b));
             // Words are stored most significant byte first, so 0x7F in byte 0 makes word 0 claim
             // far more games than the index has words for.
             bytes[0] = 0x7F;
             put_file(cbi_path(b), bytes);
         },
         "word 0 of the index says"},
        {"offset outside the file",
         [](const fs::path& b) {
             auto bytes = file_bytes(cbi_path(b));
             bytes[8] = 0x10;  // word 2: game 2 far behind the data
             put_file(cbi_path(b), bytes);
         },
         "game 2"},
        {"index cut short",
         [](const fs::path& b) { fs::resize_file(cbi_path(b), 10); },
         "the index holds only 2 words"},
        // Word 0 and the offsets of the three games: only the end of the
        // data is missing.
        {"index cut before the end of the data",
         [](const fs::path& b) { fs::resize_file(cbi_path(b), 16); },
         "word 0 of the index says 3 games, but the index holds only 4 words"},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh 3-game pair because each damage destroys the pair it acts
        // on.
        write_database(base, 3);
        c.damage(base);
        // Snapshots are taken after the damage, so the checks below prove that the failed read
        // changed neither file.
        const auto data_before = file_bytes(cbf_path(base));
        const auto index_before = file_bytes(cbi_path(base));
        CbfCodecState state;
        // Preset offsets act as a marker: a failed index read must leave game_offset exactly as it
        // was.
        state.game_offset = {0, 7, 9};
        auto index = read_cbi_index_file(state, base);
        ASSERT_TRUE(std::holds_alternative<std::string>(index)) << c.name;
        const std::string& message = std::get<std::string>(index);
        // The message opens with its heading, a CR LF pair, and then the full path of the index
        // file.
        EXPECT_TRUE(message.starts_with("Damaged index:\r\n" + cbi_path(base).string())) << c.name << ": " << message;
        EXPECT_NE(message.find(c.message_part), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(file_bytes(cbf_path(base)), data_before) << c.name;
        EXPECT_EQ(file_bytes(cbi_path(base)), index_before) << c.name;
        EXPECT_EQ(state.game_offset, (std::vector<std::int64_t>{0, 7, 9})) << c.name;
    }
}

TEST_F(CbfFiles, MissingFilesAreNamed)
{
    CbfCodecState state;
    // With no files at all the index is named; once the index exists but the data file is gone,
    // the data file is named instead.
    auto index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<std::string>(index));
    EXPECT_NE(std::get<std::string>(index).find(cbi_path(base).string()), std::string::npos);
    write_database(base, 1);
    fs::remove(cbf_path(base));
    index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<std::string>(index));
    EXPECT_NE(std::get<std::string>(index).find(cbf_path(base).string()), std::string::npos);
}

TEST_F(CbfFiles, DamagedRecordIsReportedWithItsGame)
{
    write_database(base, 2);
    // Make game 1's comments length claim more bytes than its record has.
    CbfCodecState state;
    auto data = file_bytes(cbf_path(base));
    // Game 1 starts at offset 0, so the first 14 bytes of the data file are its scrambled header;
    // it is unscrambled, edited and scrambled again so the reader sees a well-formed header
    // claiming 200 bytes of comments.
    std::copy_n(data.begin(), 14, state.cbf_header_buf.begin());
    unscramble_header(state);
    state.cbf_header_buf[hdr_comments_len_low] = 200;
    scramble_header(state);
    std::copy_n(state.cbf_header_buf.begin(), 14, data.begin());
    put_file(cbf_path(base), data);
    auto index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index));
    auto record = read_cbf_record_file(state, base, 1);
    ASSERT_TRUE(std::holds_alternative<std::string>(record));
    EXPECT_TRUE(std::get<std::string>(record).starts_with("Damaged game record:\r\n")) << std::get<std::string>(record);
    EXPECT_NE(std::get<std::string>(record).find("game 1: the record's parts need"), std::string::npos);
    // The damage is limited to game 1's record, so game 2 still reads normally.
    EXPECT_TRUE(std::holds_alternative<CbfRecord>(read_cbf_record_file(state, base, 2)));
}

TEST_F(CbfFiles, RecordFollowedByBytesNoReaderNeedsIsRead)
{
    // One record, then 300000 bytes that its index entry still spans.
    CbfCodecState state;
    auto data = encode_record(state, game(5));
    const auto record_length = static_cast<std::int64_t>(data.size());
    data.resize(data.size() + 300000, 0xAB);
    // A single game whose index entry runs from 0 to the end of the filler, so the 300000 trailing
    // bytes count as part of its span.
    const std::vector<std::int64_t> offsets{0, 0, static_cast<std::int64_t>(data.size())};
    ASSERT_FALSE(write_cbf_pair(base, data, encode_cbi_index(state, offsets)).has_value());
    auto index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index));
    auto record = read_cbf_record_file(state, base, 1);
    ASSERT_TRUE(std::holds_alternative<CbfRecord>(record));
    EXPECT_EQ(std::get<CbfRecord>(record).move_bytes, game(5).move_bytes);
    // The read position stops right after the record's own parts, so the filler within the game's
    // span is never consumed.
    EXPECT_EQ(state.cbf_pos, record_length);
}

TEST_F(CbfFiles, PendingReplacementIsFinishedOnOpen)
{
    // A crash after the index became pending but before the data was renamed.
    write_database(base, 1);
    const fs::path other = folder.path() / "other";
    write_database(other, 2);
    // A new data file and a pending index beside an intact old pair: opening must install the
    // pending pair and remove both temporary files.
    fs::copy_file(cbf_path(other), cbf_new_path(base));
    fs::copy_file(cbi_path(other), cbi_pending_path(base));
    CbfCodecState state;
    auto index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index)) << std::get<std::string>(index);
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, 2);
    EXPECT_FALSE(fs::exists(cbf_new_path(base)));
    EXPECT_FALSE(fs::exists(cbi_pending_path(base)));

    // A crash after the data was renamed.
    write_database(base, 1);
    // Here the new data is already in place and only the pending index remains; opening must
    // finish with that index, giving 2 games. The same state is reused, and each index read
    // replaces its offsets.
    fs::copy_file(cbf_path(other), cbf_path(base), fs::copy_options::overwrite_existing);
    fs::copy_file(cbi_path(other), cbi_pending_path(base));
    index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index)) << std::get<std::string>(index);
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, 2);
}

TEST_F(CbfFiles, LeftoversOfAnUnfinishedWriteAreRemoved)
{
    write_database(base, 1);
    // These are new files that never reached the pending stage, so the old 1-game pair stays and
    // the leftovers are deleted on open.
    put_file(cbf_new_path(base), {1, 2, 3});
    put_file(cbi_new_path(base), {4});
    CbfCodecState state;
    auto index = read_cbi_index_file(state, base);
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index));
    EXPECT_EQ(std::get<CbiIndex>(index).game_count, 1);
    EXPECT_FALSE(fs::exists(cbf_new_path(base)));
    EXPECT_FALSE(fs::exists(cbi_new_path(base)));
}

TEST_F(CbfFiles, FailedWriteNamesTheFileAndLeavesNothing)
{
    // The parent folder does not exist, so the first file written, the data file, fails and is
    // named; the writer must not create the missing folder.
    const fs::path nowhere = folder.path() / "missing" / "games";
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    auto error = write_cbf_pair(nowhere, bytes, bytes);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->starts_with("Cannot write file:\r\n" + cbf_path(nowhere).string())) << *error;
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

TEST_F(CbfFiles, FailedIndexWriteKeepsTheOldPair)
{
    write_database(base, 2);
    const auto data_before = file_bytes(cbf_path(base));
    const auto index_before = file_bytes(cbi_path(base));
    // A folder in the way of the temporary index makes its write fail.
    fs::create_directory(cbi_new_path(base));
    put_file(cbi_new_path(base) / "keep", {1});
    const std::vector<std::uint8_t> bytes{9, 9, 9};
    auto error = write_cbf_pair(base, bytes, bytes);
    // Removed before the assertions so the folder is cleared even when an ASSERT ends the test
    // early.
    fs::remove_all(cbi_new_path(base));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->starts_with("Cannot write file:\r\n" + cbi_path(base).string())) << *error;
    EXPECT_EQ(file_bytes(cbf_path(base)), data_before);
    EXPECT_EQ(file_bytes(cbi_path(base)), index_before);
    // Besides keeping the old pair, the failed write leaves no temporary data file behind.
    EXPECT_FALSE(fs::exists(cbf_new_path(base)));
}

// Another writer acts at a step of a reader's opening of the pair: the
// reader then reads the old pair or the new one, whole.
struct ReplacedWhileOpening {
    const char* name;
    int step;  // 1: the index is open, the data file not yet; 2: the pair is open
    // Runs another writer against the pair at base when the reader reaches the chosen step.
    std::function<void(const fs::path& base)> act;
    bool new_games;  // the reader reads the pair the writer left
};

class PairReplacedWhileOpening : public CbfFiles, public ::testing::WithParamInterface<ReplacedWhileOpening> {
protected:
    // The hook is set through a free function and so outlives a test; clearing it here also covers
    // tests that stop early on a failed ASSERT.
    void TearDown() override { set_pair_open_hook({}); }
};

// The player strings of games first..last.
std::vector<std::string> game_players(int first, int last)
{
    std::vector<std::string> out;
    for (int n = first; n <= last; ++n) out.push_back(game(n).player);
    return out;
}

// A new pair of games 3..9 in the safe order, stopped before its index is
// in place when complete is false.
void replace_with_other_games(const fs::path& base, bool complete)
{
    CbfCodecState state;
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets{0};
    for (int n = 3; n <= 9; ++n) {
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto record = encode_record(state, game(n));
        data.insert(data.end(), record.begin(), record.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    // The incomplete path writes both new files, makes the index pending and moves the data into
    // place, stopping where a crash after the data rename would;
    // PendingReplacementIsFinishedOnOpen shows that open completes this state.
    if (complete) {
        ASSERT_FALSE(write_cbf_pair(base, data, encode_cbi_index(state, offsets)).has_value());
        return;
    }
    put_file(cbi_new_path(base), encode_cbi_index(state, offsets));
    put_file(cbf_new_path(base), data);
    fs::rename(cbi_new_path(base), cbi_pending_path(base));
    fs::rename(cbf_new_path(base), cbf_path(base));
}

TEST_P(PairReplacedWhileOpening, TheReaderReadsTheOldOrTheNewPairWhole)
{
    write_database(base, 6);
    int steps = 0;
    bool acting = false;
    // The hook runs at each step of an open; steps counts them so act fires only at the chosen
    // one, and acting stops a writer that itself opens the pair from re-entering the hook and
    // counting extra steps.
    set_pair_open_hook([&] {
        if (acting || ++steps != GetParam().step) return;
        acting = true;
        GetParam().act(base);
        acting = false;
    });
    CbfCodecState state;
    CbfRecordReader reader;
    const auto failure = reader.open(state, base);
    // Cleared right after the open so the reads below run without another writer.
    set_pair_open_hook({});
    ASSERT_FALSE(failure.has_value()) << *failure;
    std::vector<std::string> players;
    for (std::int64_t g = 1; g <= reader.game_count(); ++g) {
        auto record = reader.read(state, g);
        ASSERT_TRUE(std::holds_alternative<CbfRecord>(record)) << std::get<std::string>(record);
        players.push_back(std::get<CbfRecord>(record).player);
    }
    // The reader must see one pair whole: all of games 1..6 or all of games 3..9, never a mix of
    // the two.
    EXPECT_EQ(players, GetParam().new_games ? game_players(3, 9) : game_players(1, 6));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, PairReplacedWhileOpening,
    ::testing::Values(
        ReplacedWhileOpening{"NewPairBetweenTheOpens", 1, [](const fs::path& b) { replace_with_other_games(b, true); },
                             true},
        ReplacedWhileOpening{"IndexPendingBetweenTheOpens", 1,
                             [](const fs::path& b) { replace_with_other_games(b, false); }, true},
        ReplacedWhileOpening{"NewPairOnceOpen", 2, [](const fs::path& b) { replace_with_other_games(b, true); },
                             false},
        ReplacedWhileOpening{"GamesAppendedOnceOpen", 2,
                             [](const fs::path& b) {
                                 CbfCodecState state;
                                 CbfPairWriter writer;
                                 // begin_append, add_record and finish are called in this order;
                                 // each returns an optional error, empty on success.
                                 ASSERT_FALSE(writer.begin_append(state, b).has_value());
                                 ASSERT_FALSE(writer.add_record(encode_record(state, game(7))).has_value());
                                 ASSERT_FALSE(writer.finish(state).has_value());
                             },
                             false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace korvane::gamefiles
