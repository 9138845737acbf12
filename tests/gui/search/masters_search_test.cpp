// The master games imported as one database:
//  - position and pawn-structure searches at several target plies against
//    the positions pgn-extract writes after every move (--fencomments), the
//    ply window t - 1 .. t + 3 applied here, cross-checked with pgn-extract's
//    own position match (-Tf with --matchplylimit, and a FENPattern with
//    the pawns fixed and "m" elsewhere for the pawn search);
//  - the classification of every game with the shipped book keeps count and
//    order, copies unclassified records byte for byte and changes only the
//    plain header bytes 4, 5, 10 and 11 of the others.
#include "search/classify_files.h"
#include "search/position_search.h"

#include "../gamefiles/run_program.h"
#include "chess/fen.h"
#include "search_fixture.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace korvane::search {
namespace {

namespace fs = std::filesystem;

// The collection as one PGN file in which every game carries a GameNo tag
// with its number, imported as one database.
class Masters : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SKIP_WITHOUT_SHARED_DATA();
        dir_ = new korvane::testing::ScratchDir();
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(MASTERS_DIR)) {
            if (entry.path().extension() == ".pgn") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        std::ofstream out(*dir_ / "masters.pgn", std::ios::binary);
        int game = 0;
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("[Event ", 0) == 0) out << "[GameNo \"" << ++game << "\"]\n";
                out << line << "\n";
            }
            out << "\n";
        }
        out.close();
        chess::HeadlessWindow window;
        pgn::HeadlessConversionServices progress;
        pgn::ImportRequest request;
        request.pgn_file = *dir_ / "masters.pgn";
        request.private_folder = dir_->path();
        imported_ = new pgn::ImportResult(pgn::convert_pgn(request, window, progress));
        records_ = new std::vector<std::vector<std::uint8_t>>(test::stored_records(pgn::import_scratch_path(dir_->path())));
    }
    static void TearDownTestSuite()
    {
        delete records_;
        delete imported_;
        delete dir_;
    }
    // Game numbers in the file of the records the search finds.
    static std::set<int> search(const PositionTarget& target)
    {
        PositionSearch s(target);
        std::set<int> games;
        for (std::size_t r = 0; r < records_->size(); ++r) {
            const GameTestResult result = s.test((*records_)[r]);
            EXPECT_NE(result, GameTestResult::error) << r + 1;
            if (result == GameTestResult::match) games.insert(static_cast<int>(imported_->written_games[r]));
        }
        return games;
    }
    // GameNo tags of the games pgn-extract writes with these arguments.
    static std::set<int> extract(std::vector<std::string> args)
    {
        args.insert(args.begin(), {PGN_EXTRACT, "-s"});
        args.push_back((*dir_ / "masters.pgn").string());
        const auto output = gamefiles::run_program(args);
        EXPECT_TRUE(output.has_value());
        std::set<int> games;
        std::istringstream in(output.value_or(""));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("[GameNo \"", 0) == 0) games.insert(std::stoi(line.substr(9)));
        }
        return games;
    }
    // For every game (by GameNo) the FEN after each ply, from --fencomments.
    static const std::map<int, std::vector<std::string>>& positions()
    {
        static std::map<int, std::vector<std::string>> fens;
        if (!fens.empty()) return fens;
        const auto output =
            gamefiles::run_program({PGN_EXTRACT, "-s", "-C", "-N", "-V", "-w", "100000", "--fencomments",
                                    (*dir_ / "masters.pgn").string()});
        EXPECT_TRUE(output.has_value());
        std::istringstream in(output.value_or(""));
        int game = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("[GameNo \"", 0) == 0) {
                game = std::stoi(line.substr(9));
                continue;
            }
            if (line.empty() || line[0] == '[') continue;
            for (std::string& fen : test::braced_texts(line)) fens[game].push_back(std::move(fen));
        }
        return fens;
    }

    static korvane::testing::ScratchDir* dir_;
    static pgn::ImportResult* imported_;
    static std::vector<std::vector<std::uint8_t>>* records_;
};

korvane::testing::ScratchDir* Masters::dir_ = nullptr;
pgn::ImportResult* Masters::imported_ = nullptr;
std::vector<std::vector<std::uint8_t>>* Masters::records_ = nullptr;

std::string board_field(const std::string& fen) { return fen.substr(0, fen.find(' ')); }

// The key of a FEN's board through a work game.
chess::CbkEntry key_of(const std::string& fen, chess::GameState& g)
{
    EXPECT_FALSE(chess::read_fen(g, fen).has_value()) << fen;
    chess::make_position_key(g);
    return g.current_cbk_entry;
}

// The pawn placement of a FEN board as a FENPattern: pawns kept, every
// other square "m".
std::string pawn_pattern(const std::string& board)
{
    std::string out;
    for (const char c : board) {
        if (c == '/') {
            out += c;
        } else if (c >= '1' && c <= '8') {
            out.append(static_cast<std::size_t>(c - '0'), 'm');
        } else {
            out += (c == 'P' || c == 'p') ? c : 'm';
        }
    }
    return out;
}

struct Target {
    int game;  // GameNo of the game whose position is taken
    int ply;   // plies played
};

TEST_F(Masters, ImportReadsEveryGame)
{
    SKIP_WITHOUT_SHARED_DATA();
    EXPECT_EQ(static_cast<std::size_t>(imported_->games_written), records_->size());
    EXPECT_GT(records_->size(), 35000u);
}

TEST_F(Masters, PositionAndPawnSearchesAgainstPgnExtract)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (std::string(PGN_EXTRACT).empty()) GTEST_SKIP() << "pgn-extract is not installed";
    const auto& fens = positions();
    ASSERT_EQ(fens.size(), records_->size());
    auto work = std::make_unique<chess::GameState>();
    for (const Target target : {Target{1, 4}, Target{1, 8}, Target{1, 12}, Target{1, 16}, Target{2, 10},
                                Target{20000, 6}, Target{30000, 14}}) {
        SCOPED_TRACE("game " + std::to_string(target.game) + ", ply " + std::to_string(target.ply));
        const std::string target_fen = fens.at(target.game).at(static_cast<std::size_t>(target.ply - 1));
        const std::string board = board_field(target_fen);
        const chess::CbkEntry target_key = key_of(target_fen, *work);
        const int t = target.ply;
        // Expected sets: positions after plies t - 1 .. t + 3 (ply counter t - 2 .. t + 2).
        std::set<int> position_expected;
        std::set<int> pawn_expected;
        std::set<int> board_within_limit;  // the board after some ply 1 .. t + 3
        std::set<int> early_only;          // ... but only before ply t - 1
        for (const auto& [game, list] : fens) {
            bool pawns_done = false;
            bool in_window = false;
            bool early = false;
            for (int k = 1; k <= static_cast<int>(list.size()) && k <= t + 3; ++k) {
                const std::string& fen = list[static_cast<std::size_t>(k - 1)];
                const bool same_board = board_field(fen) == board;
                if (same_board) board_within_limit.insert(game);
                if (k < t - 1) {
                    early = early || same_board;
                    continue;
                }
                in_window = in_window || same_board;
                if (!pawns_done) {
                    const int r = chess::compare_pawn_keys(target_key, key_of(fen, *work));
                    if (r <= 0) {
                        pawns_done = true;
                        if (r == 0) pawn_expected.insert(game);
                    }
                }
            }
            if (in_window) position_expected.insert(game);
            if (early && !in_window) early_only.insert(game);
        }
        auto shown = std::make_unique<chess::GameState>();
        ASSERT_FALSE(chess::read_fen(*shown, target_fen).has_value());
        shown->board[0].level_ply = t;
        const std::set<int> ours = search(make_position_target(*shown, PositionSearchKind::position, 4));
        EXPECT_EQ(ours, position_expected);
        EXPECT_GE(ours.size(), 1u);
        const std::set<int> ours_pawns = search(make_position_target(*shown, PositionSearchKind::pawn_structure, 4));
        EXPECT_EQ(ours_pawns, pawn_expected);

        // pgn-extract's own match within t + 3 plies: our games plus those
        // that reach the board only earlier.
        const std::set<int> tf = extract({"-Tf" + board, "--matchplylimit", std::to_string(t + 3)});
        EXPECT_EQ(tf, board_within_limit);
        std::set<int> both = ours;
        both.insert(early_only.begin(), early_only.end());
        EXPECT_EQ(tf, both);
        // The pawn pattern: every pawn game is among its matches.
        const fs::path criteria = *dir_ / "pattern.txt";
        {
            std::ofstream out(criteria);
            out << "FENPattern \"" << pawn_pattern(board) << "\"\n";
        }
        const std::set<int> pattern = extract({"-t" + criteria.string(), "--matchplylimit", std::to_string(t + 3)});
        EXPECT_TRUE(std::includes(pattern.begin(), pattern.end(), ours_pawns.begin(), ours_pawns.end()));
    }
}

// The Najdorf after 5...a6 searched for from a game with and without an ECO
// code (mode 1): without a code every game that reaches the position is
// found, with one the games of that code and those without a code.
TEST_F(Masters, PositionSearchWithAndWithoutTheGamesEcoCode)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (std::string(PGN_EXTRACT).empty()) GTEST_SKIP() << "pgn-extract is not installed";
    const std::string najdorf = "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6";
    const std::string board = board_field(najdorf);
    const int t = 10;
    // The ECO tag of every game of the file.
    std::map<int, std::string> eco;
    {
        std::ifstream in(*dir_ / "masters.pgn", std::ios::binary);
        int game = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("[GameNo \"", 0) == 0) game = std::stoi(line.substr(9));
            if (line.rfind("[ECO \"", 0) == 0) eco[game] = line.substr(6, 3);
        }
    }
    // pgn-extract's positions: the games with the board after plies t - 1 .. t + 3.
    std::set<int> reaching;
    for (const auto& [game, list] : positions()) {
        for (int k = t - 1; k <= static_cast<int>(list.size()) && k <= t + 3; ++k) {
            if (board_field(list[static_cast<std::size_t>(k - 1)]) == board) reaching.insert(game);
        }
    }
    ASSERT_GT(reaching.size(), 100u);
    auto shown = std::make_unique<chess::GameState>();
    ASSERT_FALSE(chess::read_fen(*shown, najdorf).has_value());
    shown->board[0].level_ply = t;
    struct Case {
        const char* code;
        std::size_t at_least;  // games expected, at least
    };
    for (const Case c : {Case{"", 100}, Case{"B90", 50}, Case{"B20", 0}}) {
        SCOPED_TRACE(std::string("ECO \"") + c.code + "\"");
        shown->header.hdr_eco = c.code;
        std::set<int> expected;
        for (const int game : reaching) {
            const auto tag = eco.find(game);
            const std::string code = tag == eco.end() ? std::string() : tag->second;
            if (std::string(c.code).empty() || code.empty() || code == c.code) expected.insert(game);
        }
        const PositionTarget target = make_position_target(*shown, PositionSearchKind::position, 1);
        EXPECT_EQ(target.eco.lower, std::string(c.code).empty() ? "A00" : c.code);
        EXPECT_EQ(target.eco.upper, std::string(c.code).empty() ? "E99" : c.code);
        const std::set<int> ours = search(target);
        EXPECT_EQ(ours, expected);
        EXPECT_GE(ours.size(), c.at_least);
        std::cout << "ECO \"" << c.code << "\": " << ours.size() << " of the " << reaching.size()
                  << " games that reach the position\n";
    }
}

TEST_F(Masters, ClassificationWithTheShippedBook)
{
    SKIP_WITHOUT_SHARED_DATA();
    auto opened = openings::BookFile::open(DATA_DIR "/books/ECOMast");
    ASSERT_TRUE(std::holds_alternative<openings::BookFile>(opened));
    FileClassifier classifier(std::get<openings::BookFile>(opened), 40);
    EcoOverwriteAnswers answers;
    int asked = 0;
    const EcoQuestion question = [&] {
        ++asked;
        return EcoAnswer::always_overwrite;
    };
    std::int64_t classified = 0;
    std::int64_t copied = 0;
    gamefiles::CbfCodecState codec;
    for (const auto& stored : *records_) {
        const ClassifiedGame out = classifier.classify(stored, answers, question);
        ASSERT_TRUE(out.outcome == ClassifyOutcome::classified || out.outcome == ClassifyOutcome::copied);
        ASSERT_EQ(out.bytes.size(), stored.size());
        EXPECT_TRUE(std::equal(out.bytes.begin() + 14, out.bytes.end(), stored.begin() + 14));
        if (out.outcome == ClassifyOutcome::copied) {
            ++copied;
            EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.begin() + 14, stored.begin()));
            continue;
        }
        ++classified;
        std::copy_n(stored.begin(), 14, codec.cbf_header_buf.begin());
        gamefiles::unscramble_header(codec);
        const auto before = codec.cbf_header_buf;
        std::copy_n(out.bytes.begin(), 14, codec.cbf_header_buf.begin());
        gamefiles::unscramble_header(codec);
        const auto after = codec.cbf_header_buf;
        for (std::size_t b = 0; b < 14; ++b) {
            if (b != 4 && b != 5 && b != 10 && b != 11) {
                ASSERT_EQ(after[b], before[b]) << b;
            }
        }
        EXPECT_EQ(after[4] & 63, before[4] & 63);
        EXPECT_EQ(after[5] & 63, before[5] & 63);
        auto record = gamefiles::decode_record(codec, out.bytes);
        ASSERT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(record));
    }
    EXPECT_EQ(classified + copied, static_cast<std::int64_t>(records_->size()));
    EXPECT_GT(classified, static_cast<std::int64_t>(records_->size()) * 9 / 10);
    EXPECT_LE(asked, 1);
    std::cout << classified << " of " << records_->size() << " games classified\n";
}

}  // namespace
}  // namespace korvane::search
