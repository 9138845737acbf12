// The shipped ECO data: the text table's moves are pgn-extract's UCI moves
// of the ECO rows; the imported base's final positions are pgn-extract's;
// and running the generator again changes no byte of what ships.
#include "../../gui/gamefiles/run_program.h"
#include "../../gui/support/scratch_dir.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <sstream>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode, so CR LF line ends reach the caller unchanged; the open is not
// checked, so a file that cannot be opened reads as an empty string.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One data row: the ECO code from the first column and the SAN move text after the second tab.
struct Row {
    std::string eco;
    std::string moves;  // SAN move text
};

// The rows of the ECO data files in file order.
std::vector<Row> eco_rows()
{
    std::vector<Row> rows;
    // The five files are read in this order, so the rows' indices, and the game numbers
    // oracle_rows gives them, follow a.tsv through e.tsv.
    for (const char* name : {"a.tsv", "b.tsv", "c.tsv", "d.tsv", "e.tsv"}) {
        std::istringstream in(read_text(fs::path(ECO_DIR) / name));
        std::string line;
        // The first line of each file is a header and is dropped.
        std::getline(in, line);
        while (std::getline(in, line)) {
            const auto t1 = line.find('\t');
            const auto t2 = line.find('\t', t1 + 1);
            // The middle column, between the first and second tab, is not kept.
            rows.push_back({line.substr(0, t1), line.substr(t2 + 1)});
        }
    }
    return rows;
}

// pgn-extract's UCI moves and final FEN of every row, in the rows' order.
struct Oracle {
    std::vector<std::string> moves;
    std::string final_fen;
};

std::vector<Oracle> oracle_rows(const std::vector<Row>& rows, const fs::path& folder)
{
    std::ofstream out(folder / "rows.pgn", std::ios::binary);
    for (std::size_t i = 0; i < rows.size(); ++i)
        out << "[Event \"" << i + 1 << "\"]\n[Result \"*\"]\n\n" << rows[i].moves << " *\n\n";
    out.close();
    const auto text = gamefiles::run_program({PGN_EXTRACT, "-s", "-Wuci", "--fencomments", (folder / "rows.pgn").string()});
    std::vector<Oracle> games;
    // A failed run gives no games; the callers' size assertions then fail instead of reading past
    // the end.
    if (!text) return games;
    std::istringstream in(*text);
    std::string line;
    bool comment = false;
    std::string fen;
    while (std::getline(in, line)) {
        // Each "[Event " tag opens a new game; other tag lines, blank lines and any text before
        // the first tag are skipped.
        if (line.rfind("[Event ", 0) == 0) {
            games.emplace_back();
            continue;
        }
        if (line.empty() || line[0] == '[' || games.empty()) continue;
        std::istringstream words(line);
        for (std::string w; words >> w;) {
            // The comment flag outlives the line, so a FEN comment split over lines is rejoined
            // with single spaces.
            if (w == "{") {
                comment = true;
                fen.clear();
            } else if (w == "}") {
                comment = false;
                // With a FEN comment after every move, each closing brace overwrites final_fen,
                // and the last one leaves the position after the last move.
                games.back().final_fen = fen;
            } else if (comment) {
                fen += (fen.empty() ? "" : " ") + w;
            } else if (w != "*") {
                games.back().moves.push_back(w);
            }
        }
    }
    return games;
}

// The moves of the text table, opening by opening (the first move line starts with "1.").
std::vector<std::pair<std::string, std::string>> table_openings(const std::string& table)
{
    std::vector<std::pair<std::string, std::string>> openings;  // eco, moves one blank apart
    std::istringstream in(table);
    std::string line;
    std::string eco;
    while (std::getline(in, line)) {
        // Every table line must end in CR, i.e. the table uses CR LF; a failure prints the line,
        // and the CR is then dropped either way.
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '-') {
            // A line starting with '-' is a heading; the three characters from offset 37 are taken
            // as the ECO code of the openings under it.
            eco = line.substr(37, 3);
        } else if (line[0] == '1') {
            // A line starting with "1" opens an opening; its first two characters, the move number
            // "1.", are cut off.
            openings.emplace_back(eco, line.substr(2));
        } else if (line[0] >= 'a' && line[0] <= 'h') {
            // A line starting with a file letter a..h continues the last opening's moves, joined
            // with one blank.
            openings.back().second += " " + line;
        }
    }
    return openings;
}

TEST(EcoData, TableMovesArePgnExtractsInLengthOrder)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (std::string(PGN_EXTRACT).empty()) GTEST_SKIP() << "pgn-extract is not installed";
    korvane::testing::ScratchDir dir;
    const auto rows = eco_rows();
    // Pins the total row count of the five files.
    ASSERT_EQ(rows.size(), 3807U);
    const auto oracle = oracle_rows(rows, dir.path());
    ASSERT_EQ(oracle.size(), rows.size());
    // The rows sorted by length, ties in file order.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // stable_sort keeps file order among rows of equal move count, matching the table's order for
    // ties.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return oracle[a].moves.size() < oracle[b].moves.size(); });
    const auto openings = table_openings(read_text(fs::path(DATA_DIR) / "chessfiles" / "devudazi.txt"));
    ASSERT_EQ(openings.size(), rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t row = order[i];
        std::string expected;
        for (const auto& m : oracle[row].moves) expected += (expected.empty() ? "" : " ") + m;
        // The i-th opening of the table must match the i-th row in length order, both in moves and
        // in ECO code; messages give 1-based row numbers.
        EXPECT_EQ(openings[i].second, expected) << "row " << row + 1;
        EXPECT_EQ(openings[i].first, rows[row].eco) << "row " << row + 1;
    }
}

TEST(EcoData, ImportedBaseEndsWherePgnExtractEnds)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (std::string(PGN_EXTRACT).empty()) GTEST_SKIP() << "pgn-extract is not installed";
    korvane::testing::ScratchDir dir;
    const auto rows = eco_rows();
    const auto oracle = oracle_rows(rows, dir.path());
    ASSERT_EQ(oracle.size(), rows.size());
    std::multiset<std::string> expected;
    // Only the first FEN field, the piece placement, is compared, kept in a multiset so duplicate
    // positions count.
    for (const auto& o : oracle) expected.insert(o.final_fen.substr(0, o.final_fen.find(' ')));
    for (const char* base : {"devudazi", "books/ECOMast"}) {
        // Each base gets its own codec state, shared by its index read and its record reads.
        gamefiles::CbfCodecState codec;
        auto index = gamefiles::read_cbi_index_file(codec, fs::path(DATA_DIR) / base);
        ASSERT_TRUE(std::holds_alternative<gamefiles::CbiIndex>(index)) << base;
        const auto& checked = std::get<gamefiles::CbiIndex>(index);
        ASSERT_EQ(checked.game_count, 3807);
        gamefiles::CbfRecordReader reader;
        // open returns a value only on error, so no value means the base opened.
        ASSERT_FALSE(reader.open(codec, fs::path(DATA_DIR) / base).has_value());
        std::multiset<std::string> ours;
        auto g = std::make_unique<chess::GameState>();
        // Game numbers run from 1 to game_count.
        for (std::int64_t i = 1; i <= checked.game_count; ++i) {
            auto read = reader.read(codec, i);
            ASSERT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(read));
            chess::setup_start_position(*g);
            // The side to move is set by hand after setup and flipped after each move.
            g->level().white_to_move = true;
            for (const std::uint8_t b : std::get<gamefiles::CbfRecord>(read).move_bytes) {
                (void)chess::generate_moves(*g, b, g->level().white_to_move);
                ASSERT_FALSE(chess::make_move(*g, g->move_list[b]).has_value());
                g->level().white_to_move = !g->level().white_to_move;
            }
            chess::make_fen(*g);
            const std::string fen = g->current_fen;
            ours.insert(fen.substr(0, fen.find(' ')));
        }
        // The same final placements must appear, the same number of times, as pgn-extract's, in
        // any order.
        EXPECT_EQ(ours, expected) << base;
    }
}

TEST(EcoData, RegeneratingChangesNoByte)
{
    SKIP_WITHOUT_SHARED_DATA();
    korvane::testing::ScratchDir dir;
    // The generator writes into the scratch folder from the ECO rows; an empty result means the
    // run failed.
    const auto output = gamefiles::run_program({MAKE_ECO_DATA, ECO_DIR, dir.path().string()});
    ASSERT_TRUE(output.has_value());
    for (const char* file : {"chessfiles/devudazi.txt", "devudazi.cbf", "devudazi.cbi", "books/ECOMast.cbf",
                             "books/ECOMast.cbi", "books/ECOMast.cbk"}) {
        // A file the generator did not write reads as empty, so it fails here unless the shipped
        // file is empty too.
        EXPECT_EQ(read_text(dir / file), read_text(fs::path(DATA_DIR) / file)) << file;
    }
}

}  // namespace
}  // namespace korvane
