// The ECO code that "Classify game opening" gives with the shipped book
// (the deepest main-line position of the first 41 that the book holds)
// against pgn-extract's classification of the same master games with the
// ECO lines of the engine's book (-e): they agree on at least 85% of games.
#include "../gamefiles/run_program.h"
#include "../support/scratch_dir.h"
#include "chess/board.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "openings/book_file.h"
#include "pgn/pgn_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

namespace korvane::openings {
namespace {

namespace fs = std::filesystem;
constexpr int book_depth = 40;

// The ECO tags of the games of pgn-extract's output, in order ("" without one).
std::vector<std::string> eco_tags(const std::string& text)
{
    std::vector<std::string> tags;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[Event ", 0) == 0) tags.emplace_back();
        if (line.rfind("[ECO \"", 0) == 0 && !tags.empty()) tags.back() = line.substr(6, 3);
    }
    return tags;
}

// The code of the deepest of the positions after main-line moves 0..S found in the book.
std::string classify(const std::vector<std::uint8_t>& bytes, const BookFile& book, chess::GameState& g)
{
    chess::setup_start_position(g);
    g.level().white_to_move = true;
    std::vector<CbkEntry> keys;
    const int s = std::min(static_cast<int>(bytes.size()) - 1, book_depth);
    for (int k = 0; k <= s; ++k) {
        const std::uint8_t b = bytes[static_cast<std::size_t>(k)];
        if (b == 0 || b == 255 || b == 128) break;
        (void)chess::generate_moves(g, b & 127, g.level().white_to_move);
        if (g.move_list[b & 127].empty() || chess::make_move(g, g.move_list[b & 127])) break;
        g.level().white_to_move = !g.level().white_to_move;
        chess::make_position_key(g);
        keys.push_back(g.current_cbk_entry);
    }
    CbkEntry record;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (book.search(*it, record) != 0) return book_eco_text(eco_field(record)).substr(0, 3);
    }
    return {};
}

TEST(EcoAgreement, ShippedBookAgainstPgnExtract)
{
    if (std::string(PGN_EXTRACT).empty()) GTEST_SKIP() << "pgn-extract is not installed";
    auto opened = BookFile::open(DATA_DIR "/books/ECOMast");
    ASSERT_TRUE(std::holds_alternative<BookFile>(opened));
    const BookFile& book = std::get<BookFile>(opened);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(MASTERS_DIR)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::int64_t games = 0;
    std::int64_t agree = 0;
    auto g = std::make_unique<chess::GameState>();
    for (const fs::path& file : files) {
        const auto output = gamefiles::run_program({PGN_EXTRACT, "-s", "-e" ECO_LINES, file.string()});
        ASSERT_TRUE(output.has_value()) << file;
        const std::vector<std::string> tags = eco_tags(*output);
        korvane::testing::ScratchDir dir;
        chess::HeadlessWindow window;
        pgn::HeadlessConversionServices progress;
        pgn::ImportRequest request;
        request.pgn_file = file;
        request.private_folder = dir.path();
        const pgn::ImportResult imported = pgn::convert_pgn(request, window, progress);
        ASSERT_EQ(static_cast<std::int64_t>(tags.size()), imported.games_read) << file;
        gamefiles::CbfCodecState codec;
        auto index = gamefiles::read_cbi_index_file(codec, dir / pgn::import_scratch_base);
        ASSERT_TRUE(std::holds_alternative<gamefiles::CbiIndex>(index));
        gamefiles::CbfRecordReader reader;
        ASSERT_FALSE(reader.open(dir / pgn::import_scratch_base, std::get<gamefiles::CbiIndex>(index)).has_value());
        for (std::int64_t r = 1; r <= imported.games_written; ++r) {
            auto record = reader.read(codec, r);
            ASSERT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(record));
            const std::string ours = classify(std::get<gamefiles::CbfRecord>(record).move_bytes, book, *g);
            const std::string& theirs = tags[static_cast<std::size_t>(imported.written_games[static_cast<std::size_t>(r - 1)] - 1)];
            ++games;
            agree += ours == theirs ? 1 : 0;
        }
    }
    const double share = 100.0 * static_cast<double>(agree) / static_cast<double>(games);
    std::cout << "ECO codes equal to pgn-extract's: " << agree << " of " << games << " games (" << share << "%)\n";
    RecordProperty("agreement_percent", std::to_string(share));
    EXPECT_GE(share, 85.0);
}

}  // namespace
}  // namespace korvane::openings
