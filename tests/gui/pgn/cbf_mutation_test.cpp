// Damaged CBF/CBI pairs: a real small database (the first games of a
// masters file, imported) is truncated, bit-flipped, overwritten and given
// wrong index words, then read game by game. Every read gives a record or a
// message, never a crash; the files never change; a failed load leaves the
// current game as it was.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chess/game_state.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/comment_codec.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/gamefiles_state.h"
#include "mutation.h"
#include "pgn_conversion_fixture.h"

namespace korvane::pgn {
namespace {

namespace fs = std::filesystem;
using korvane::testing::Mutator;
using korvane::testing::read_file;
using korvane::testing::ScratchDir;
using korvane::testing::write_file;

// The first `count` games of a PGN file, as text.
std::string first_games(const fs::path& pgn, int count) {
    // at starts at offset 0 or at the newline before the first "[Event ". Each pass moves it to
    // the newline before the next game. For count 20 it ends before game 21, and that newline is
    // kept. With fewer games the whole text is returned.
    const std::string text = read_file(pgn);
    std::size_t at = text.rfind("[Event ", 0) == 0 ? 0 : text.find("\n[Event ");
    for (int seen = 0; seen < count && at != std::string::npos; ++seen) at = text.find("\n[Event ", at + 1);
    return at == std::string::npos ? text : text.substr(0, at + 1);
}

// The parts of the current game that a load writes.
struct GameSnapshot {
    // Default equality compares every field, so a failed load must leave each one untouched.
    std::vector<std::uint8_t> bytes;
    int ply_count = 0;
    bool setup_flag = false;
    chess::Position start;
    std::vector<std::string> comments;
    std::string white, black, source, year, result, eco;

    explicit GameSnapshot(const chess::GameState& g)
        : bytes(g.move_bytes.begin(), g.move_bytes.end()), ply_count(g.ply_count),
          setup_flag(g.setup_flag), start(g.board[0]), white(g.header.hdr_white),
          black(g.header.hdr_black), source(g.header.hdr_source), year(g.header.hdr_year),
          result(g.header.hdr_result), eco(g.header.hdr_eco) {
        // Only the first ply_count comments are kept, one per played ply.
        for (int i = 0; i < g.ply_count; ++i) comments.push_back(g.comment_text[i]);
    }
    bool operator==(const GameSnapshot&) const = default;
};

class CbfMutation : public ::testing::Test {
  protected:
    // Builds the damaged tests' source pair once, from the first 20 Morphy games imported in a
    // scratch folder. Copies of the CBF and CBI bytes and the decoded offsets are kept on the
    // heap, so they outlive the local folder object. When the shared data is missing, the pointers
    // stay null, and each test skips before using them.
    static void SetUpTestSuite() {
        SKIP_WITHOUT_SHARED_DATA();
        ScratchDir folder;
        const fs::path pgn = folder / "morphy20.pgn";
        write_file(pgn, first_games(fs::path(KORVANE_SHARED_DATA) / "pgn/masters/Morphy.pgn", 20));
        testing::ImportRun run;
        testing::run_import(run, pgn, folder.path());
        ASSERT_EQ(run.result.games_written, 20);
        const fs::path base = import_scratch_path(folder.path());
        cbf_ = new std::string(read_file(gamefiles::cbf_path(base)));
        cbi_ = new std::string(read_file(gamefiles::cbi_path(base)));
        gamefiles::CbfCodecState codec;
        auto index = gamefiles::read_cbi_index_file(codec, base);
        ASSERT_TRUE(std::holds_alternative<gamefiles::CbiIndex>(index));
        const auto& offsets = std::get<gamefiles::CbiIndex>(index).offsets;
        offsets_ = new std::vector<std::int64_t>(offsets.begin(), offsets.end());
    }
    static void TearDownTestSuite() {
        delete cbf_;
        delete cbi_;
        delete offsets_;
    }

    // Writes the pair, reads its index and a few of its games (every read
    // path: index, record, whole load) and checks the rules above. Returns
    // the number of games that loaded.
    int read_damaged_pair(const std::string& cbf, const std::string& cbi, Mutator& m,
                          const std::string& what) {
        const fs::path base = folder_ / "db";
        write_file(gamefiles::cbf_path(base), cbf);
        write_file(gamefiles::cbi_path(base), cbi);

        gamefiles::CbfCodecState codec;
        auto index = gamefiles::read_cbi_index_file(codec, base);
        // Used when the index cannot be read, so that a load is still tried with a number past the
        // 20 stored games.
        std::int64_t count = 22;
        if (auto* checked = std::get_if<gamefiles::CbiIndex>(&index)) {
            count = checked->game_count;
            if (count > 0) {
                // The offsets hold entry 0, one start per game and one end offset, which makes
                // count + 2 entries.
                EXPECT_EQ(checked->offsets.size(), static_cast<std::size_t>(count + 2)) << what;
            }
            for (std::int64_t k = 1; k <= count; ++k) {
                auto record = gamefiles::read_cbf_record_file(codec, base, k);
                if (auto* message = std::get_if<std::string>(&record)) {
                    EXPECT_FALSE(message->empty()) << what;
                }
            }
        } else {
            EXPECT_FALSE(std::get<std::string>(index).empty()) << what;
        }

        int loaded = 0;
        // Tries game 1, the counted last game, two numbers drawn from m and sometimes -1. Numbers
        // outside the index are therefore tried along with real ones.
        std::vector<std::int64_t> games{1, count, static_cast<std::int64_t>(m.below(24)),
                                        static_cast<std::int64_t>(m.below(24))};
        if (m.chance(10)) games.push_back(-1);
        for (std::int64_t n : games) {
            // game_ carries over from earlier loads, so a failed load is checked against whatever
            // the previous one left.
            const GameSnapshot before(*game_);
            gamefiles::LoadResult result = gamefiles::load_cbf_game(*game_, files_, base, n);
            if (result.loaded) {
                ++loaded;
                EXPECT_LE(game_->ply_count, chess::stream_size) << what;
            } else {
                EXPECT_FALSE(result.error.empty()) << what << " game " << n;
                EXPECT_TRUE(before == GameSnapshot(*game_)) << what << " game " << n << ": " << result.error;
            }
        }
        // Reading must never write either file.
        EXPECT_EQ(read_file(gamefiles::cbf_path(base)), cbf) << what;
        EXPECT_EQ(read_file(gamefiles::cbi_path(base)), cbi) << what;
        return loaded;
    }

    // Shared by all tests and set only in SetUpTestSuite.
    static std::string* cbf_;
    static std::string* cbi_;
    static std::vector<std::int64_t>* offsets_;

    ScratchDir folder_;
    gamefiles::GameFilesState files_;
    std::unique_ptr<chess::GameState> game_ = std::make_unique<chess::GameState>();

    // Each test gets its own scratch folder, with the private folder inside it.
    void SetUp() override { files_.private_folder = folder_ / "private"; }
};

std::string* CbfMutation::cbf_ = nullptr;
std::string* CbfMutation::cbi_ = nullptr;
std::vector<std::int64_t>* CbfMutation::offsets_ = nullptr;

TEST_F(CbfMutation, TheUndamagedPairLoadsEveryGame) {
    SKIP_WITHOUT_SHARED_DATA();
    Mutator m(1);
    // The pair is rewritten before each load, so every one of the 20 games is loaded from an
    // intact pair.
    for (std::int64_t n = 1; n <= 20; ++n) {
        const fs::path base = folder_ / "db";
        write_file(gamefiles::cbf_path(base), *cbf_);
        write_file(gamefiles::cbi_path(base), *cbi_);
        EXPECT_TRUE(gamefiles::load_cbf_game(*game_, files_, base, n).loaded) << n;
    }
    // With seed 1, all four numbers tried load and -1 is not added.
    EXPECT_EQ(read_damaged_pair(*cbf_, *cbi_, m, "undamaged"), 4);
}

TEST_F(CbfMutation, TruncatedFiles) {
    SKIP_WITHOUT_SHARED_DATA();
    Mutator m(101);
    const int cases = korvane::testing::mutation_cases(300);
    for (int i = 0; i < cases; ++i) {
        std::string cbf = *cbf_;
        std::string cbi = *cbi_;
        // Case i % 3 == 0 truncates the CBF only, 1 truncates the CBI only, and 2 truncates both.
        if (i % 3 != 1) m.truncate(cbf);
        if (i % 3 != 0) m.truncate(cbi);
        read_damaged_pair(cbf, cbi, m, "truncate case " + std::to_string(i));
        // Stops at the first failing case rather than repeating one fault for every later case.
        if (HasFailure()) return;
    }
}

TEST_F(CbfMutation, FlippedBitsAndOverwrittenBytes) {
    SKIP_WITHOUT_SHARED_DATA();
    Mutator m(202);
    const int cases = korvane::testing::mutation_cases(600);
    for (int i = 0; i < cases; ++i) {
        std::string cbf = *cbf_;
        std::string cbi = *cbi_;
        switch (i % 4) {
            case 0: m.flip_bits(cbf, 8); break;
            case 1: m.flip_bits(cbi, 3); break;
            case 2: m.overwrite(cbf, 40); break;
            default:
                m.overwrite(cbi, 6);
                m.overwrite(cbf, 6);
                break;
        }
        read_damaged_pair(cbf, cbi, m, "damage case " + std::to_string(i));
        if (HasFailure()) return;
    }
}

TEST_F(CbfMutation, WrongIndexWords) {
    SKIP_WITHOUT_SHARED_DATA();
    Mutator m(303);
    const int cases = korvane::testing::mutation_cases(400);
    // Values around the 32-bit limits. After the clamp below, -1 becomes 0, and 0x80000000,
    // 0xffffffff and 1 << 40 all become 0x7fffff00.
    const std::int64_t special[] = {0, 1, -1, 2, 13, 14, 0x7fffffff, 0x80000000LL, 0xffffffffLL,
                                    static_cast<std::int64_t>(0), static_cast<std::int64_t>(1) << 40};
    for (int i = 0; i < cases; ++i) {
        std::vector<std::int64_t> offsets = *offsets_;
        const int changes = 1 + static_cast<int>(m.below(3));
        for (int c = 0; c < changes; ++c) {
            // k starts at 1, so entry 0 is never changed.
            const std::size_t k = 1 + m.below(offsets.size() - 1);
            switch (m.below(4)) {
                case 0: offsets[k] = special[m.below(std::size(special))]; break;
                case 1: offsets[k] += static_cast<std::int64_t>(m.below(64)) - 32; break;
                case 2: offsets[k] = offsets[1 + m.below(offsets.size() - 1)]; break;
                // The other kinds shift an entry by a small amount, copy another entry so two
                // games share an offset, or pick a position up to 100 bytes past the CBF's end.
                default: offsets[k] = static_cast<std::int64_t>(m.below(cbf_->size() + 100)); break;
            }
            offsets[k] = std::clamp<std::int64_t>(offsets[k], 0, 0x7fffff00LL);
        }
        if (m.chance(20)) offsets.resize(1 + m.below(offsets.size()));
        // At least two entries are kept for the encoder.
        if (offsets.size() < 2) offsets.push_back(0);
        gamefiles::CbfCodecState codec;
        const std::vector<std::uint8_t> bytes = gamefiles::encode_cbi_index(codec, offsets);
        std::string cbi(bytes.begin(), bytes.end());
        // The encoded game count is replaced by a word written into codec.cbi_word and copied over
        // the start of the file. On every tenth case the word is taken from the list below (21 to
        // 23 lie just past the 20 real games); otherwise it comes from m.
        if (i % 5 == 0) {
            // Word 0 (the game count) changed on its own, up to values past 2^31.
            const std::uint32_t word0[] = {0, 1, 2, 21, 22, 23, 1000, 0x7fffffffu, 0x80000000u, 0xffffffffu};
            gamefiles::put_cbi_word(codec, i % 10 == 0 ? word0[m.below(std::size(word0))] : m.word());
            std::copy(codec.cbi_word.begin(), codec.cbi_word.end(), cbi.begin());
        }
        // The CBF stays intact, so only the index is wrong.
        read_damaged_pair(*cbf_, cbi, m, "index case " + std::to_string(i));
        if (HasFailure()) return;
    }
}

// A pair one of whose names is a folder: a message, no crash.
TEST_F(CbfMutation, FolderInPlaceOfAFile) {
    SKIP_WITHOUT_SHARED_DATA();
    // which 0 puts a folder where the CBF goes, and which 1 puts one where the CBI goes. The load
    // must fail with a message and no change to the game, and the export must fail or write
    // nothing.
    for (int which = 0; which < 2; ++which) {
        ScratchDir dir;
        const fs::path base = dir / "db";
        if (which == 0) {
            fs::create_directories(gamefiles::cbf_path(base));
            write_file(gamefiles::cbi_path(base), *cbi_);
        } else {
            write_file(gamefiles::cbf_path(base), *cbf_);
            fs::create_directories(gamefiles::cbi_path(base));
        }
        const GameSnapshot before(*game_);
        const gamefiles::LoadResult result = gamefiles::load_cbf_game(*game_, files_, base, 1);
        EXPECT_FALSE(result.loaded) << which;
        EXPECT_FALSE(result.error.empty()) << which;
        EXPECT_TRUE(before == GameSnapshot(*game_)) << which;
        chess::HeadlessWindow window;
        const ExportResult exported = testing::run_export(base, dir / "out.pgn", window);
        EXPECT_TRUE(exported.failure.has_value() || exported.games_written == 0) << which;
    }
}

// The export in a list order with numbers the database does not hold
// reports those rows and writes the others.
TEST_F(CbfMutation, ExportOfAListOrderWithBadNumbers) {
    SKIP_WITHOUT_SHARED_DATA();
    const fs::path base = folder_ / "db";
    write_file(gamefiles::cbf_path(base), *cbf_);
    write_file(gamefiles::cbi_path(base), *cbi_);
    chess::HeadlessWindow window;
    // Of these numbers, 3, 1, 20 and 3 again name real games and give the 4 written. 0, -1, 21 and
    // 99999999999 give the 4 issues and the 4 unread.
    const ExportResult r = testing::run_export(base, folder_ / "out.pgn", window,
                                               {3, 0, -1, 21, 1, 99999999999LL, 20, 3});
    EXPECT_FALSE(r.failure.has_value());
    EXPECT_EQ(r.games_written, 4);
    EXPECT_EQ(r.issues.size(), 4U);
    EXPECT_EQ(r.games_unread, 4);
    EXPECT_EQ(read_file(gamefiles::cbf_path(base)), *cbf_);
}

// Records that are well formed but hold anything: random move bytes
// (markers, comment bits, bytes that name no move), random set-up blocks and
// flags, random comment records. Each loads and replays, or is refused,
// without a crash; the export writes or reports every game.
TEST_F(CbfMutation, WellFormedRecordsWithRandomContent) {
    SKIP_WITHOUT_SHARED_DATA();
    Mutator m(404);
    const int cases = korvane::testing::mutation_cases(300);
    for (int i = 0; i < cases; ++i) {
        std::vector<gamefiles::CbfRecord> records(1 + m.below(3));
        for (gamefiles::CbfRecord& record : records) {
            record.player = "White-Black";
            record.source = "Event";
            // Every tenth case allows much longer move lists than the others.
            const std::size_t moves = m.below(i % 10 == 0 ? 2100 : 80);
            for (std::size_t k = 0; k < moves; ++k) {
                // Mostly small list indices (real moves), some markers and comment bits.
                const std::uint8_t small = static_cast<std::uint8_t>(1 + m.below(30));
                const std::uint8_t any = static_cast<std::uint8_t>(m.below(256));
                // Mostly small list indices, some with the 128 bit set, and otherwise any byte.
                record.move_bytes.push_back(m.chance(70) ? static_cast<std::uint8_t>(small | (m.chance(10) ? 128 : 0))
                                                         : any);
            }
            if (m.chance(50)) {
                // The block opens with its lead byte and then holds random bytes, with terminators
                // mixed in.
                record.comments_block.push_back(gamefiles::comment_block_lead);
                const std::size_t length = m.below(300);
                for (std::size_t k = 0; k < length; ++k) {
                    record.comments_block.push_back(m.chance(10) ? gamefiles::comment_terminator
                                                                 : static_cast<std::uint8_t>(m.below(256)));
                }
            }
            record.header.result = static_cast<std::uint8_t>(m.below(256));
            record.header.year = static_cast<std::int16_t>(m.below(256));
            record.header.white_elo = static_cast<std::uint8_t>(m.below(256));
            record.header.eco_sub = static_cast<std::uint8_t>(m.below(256));
            record.header.byte12 = static_cast<std::uint8_t>(m.below(256));
            // Only the top two bits of each length byte are set.
            record.header.player_len_byte = static_cast<std::uint8_t>(m.below(4) << 6);
            record.header.source_len_byte = static_cast<std::uint8_t>(m.below(4) << 6);
            // The set-up flag is removed from the random flags and set only together with a set-up
            // block, so flag and block always agree.
            record.header.flags = static_cast<std::uint8_t>(m.below(256) & ~gamefiles::cbf_flag_setup);
            if (m.chance(50)) {
                record.header.flags |= gamefiles::cbf_flag_setup;
                std::array<std::uint8_t, gamefiles::cbf_setup_size> setup{};
                // Mostly zero bytes.
                for (std::uint8_t& b : setup) b = static_cast<std::uint8_t>(m.chance(60) ? 0 : m.below(256));
                if (m.chance(50)) {
                    // Two kings somewhere, so that more of the set-ups are accepted.
                    gamefiles::set_setup_nibble(setup, static_cast<int>(m.below(64)), 6);
                    gamefiles::set_setup_nibble(setup, static_cast<int>(m.below(64)), 14);
                }
                record.setup = setup;
            }
        }
        const fs::path base = folder_ / "db";
        gamefiles::CbfCodecState codec;
        std::vector<std::uint8_t> data;
        // Entry 0, then each record's start, then the end of the data. This is the same records +
        // 2 shape that read_damaged_pair checks.
        std::vector<std::int64_t> offsets{0};
        for (const gamefiles::CbfRecord& record : records) {
            offsets.push_back(static_cast<std::int64_t>(data.size()));
            const auto bytes = gamefiles::encode_record(codec, record);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto index = gamefiles::encode_cbi_index(codec, offsets);
        const std::string cbf(data.begin(), data.end());
        const std::string cbi(index.begin(), index.end());
        read_damaged_pair(cbf, cbi, m, "content case " + std::to_string(i));
        // Each record is loaded again, with the result ignored, to replay it on the current game.
        for (std::int64_t n = 1; n <= static_cast<std::int64_t>(records.size()); ++n) {
            (void)gamefiles::load_cbf_game(*game_, files_, base, n);
        }
        chess::HeadlessWindow window;
        const ExportResult exported = testing::run_export(base, folder_ / "out.pgn", window);
        EXPECT_FALSE(exported.failure.has_value()) << i;
        // Every record must be either written or reported as an issue.
        EXPECT_EQ(exported.games_written + static_cast<std::int64_t>(exported.issues.size()) >=
                      static_cast<std::int64_t>(records.size()),
                  true)
            << i;
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace korvane::pgn
