// The ECO code that "Classify game opening" gives with the shipped book
// (the deepest main-line position of the first 41 that the book holds)
// against two other programs' classification of the same master games from
// the same ECO rows: pgn-extract with the ECO lines of the engine's book
// (-e), and scid's sc_eco (run by tkscid with the rows as its ECO file).
// Ours agrees with each on at least 85% of games; the two with each other
// on nearly all.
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
#include "shared_data.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

namespace korvane::openings {
namespace {

namespace fs = std::filesystem;
// classify tries at most book_depth + 1 move bytes, indexes 0 to book_depth.
constexpr int book_depth = 40;

// The ECO tags of the games of pgn-extract's output, in order ("" without one).
std::vector<std::string> eco_tags(const std::string& text)
{
    std::vector<std::string> tags;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Each [Event line opens a new entry, so a game without an ECO tag keeps an empty code and
        // stays aligned with scid's list.
        if (line.rfind("[Event ", 0) == 0) tags.emplace_back();
        // substr(6, 3) takes the three characters after the opening quote of the tag.
        if (line.rfind("[ECO \"", 0) == 0 && !tags.empty()) tags.back() = line.substr(6, 3);
    }
    return tags;
}

// The code of the deepest of the positions after main-line moves 0..S found in the book.
std::string classify(const std::vector<std::uint8_t>& bytes, const BookFile& book, chess::GameState& g)
{
    // Each call resets the shared GameState to the start position with White to move, so one state
    // serves every game.
    chess::setup_start_position(g);
    g.level().white_to_move = true;
    std::vector<CbkEntry> keys;
    // s is the last byte index read: bytes.size() - 1, capped at book_depth. For an 8-byte record,
    // s is 7 and bytes 0 to 7 are tried.
    const int s = std::min(static_cast<int>(bytes.size()) - 1, book_depth);
    for (int k = 0; k <= s; ++k) {
        const std::uint8_t b = bytes[static_cast<std::size_t>(k)];
        if (b == 0 || b == 255 || b == 128) break;
        (void)chess::generate_moves(g, b & 127, g.level().white_to_move);
        // An empty slot or a nonzero return from make_move ends the walk, and the keys gathered so
        // far are kept.
        if (g.move_list[b & 127].empty() || chess::make_move(g, g.move_list[b & 127])) break;
        // The side to move is flipped before the key is made, so each key carries the side that
        // moves next.
        g.level().white_to_move = !g.level().white_to_move;
        chess::make_position_key(g);
        keys.push_back(g.current_cbk_entry);
    }
    CbkEntry record;
    // Searching from the last key backwards returns the deepest position the book holds. A nonzero
    // search result counts as a hit, and three characters are kept to match the other programs'
    // codes.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (book.search(*it, record) != 0) return book_eco_text(eco_field(record)).substr(0, 3);
    }
    // When no position is found, the result compares equal to an empty tag from the other
    // programs.
    return {};
}

// The ECO rows in scid's form, one line each: code, quoted name, the moves
// with "1." numbers and "*" (A00 "Amar Opening" 1.Nh3 *).
std::string scid_eco_rows(int& rows)
{
    std::string out;
    rows = 0;
    for (const char* part : {"a", "b", "c", "d", "e"}) {
        // The rows come from a.tsv to e.tsv, each with a heading line and then code, name and
        // moves separated by tabs.
        std::ifstream in(std::string(ECO_ROWS_DIR) + "/" + part + ".tsv");
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            // Dropping a trailing carriage return makes files with CRLF endings give the same
            // rows.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto tab1 = line.find('\t');
            const auto tab2 = line.find('\t', tab1 + 1);
            // Lines without two tabs are skipped and not counted.
            if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
            std::string moves;
            std::istringstream words(line.substr(tab2 + 1));
            // Words are joined by single blanks except after a word ending in '.', so "1." "e4"
            // "e5" "2." "Nf3" become "1.e4 e5 2.Nf3".
            for (std::string word; words >> word;) {
                // "1." joins the move after it.
                if (!moves.empty() && moves.back() != '.') moves += ' ';
                moves += word;
            }
            out += line.substr(0, tab1) + " \"" + line.substr(tab1 + 1, tab2 - tab1 - 1) + "\" " + moves + " *\n";
            // The count is later compared with the number sc_eco reports reading.
            ++rows;
        }
    }
    return out;
}

// Reads the rows into sc_eco, then prints each file's games' codes in order.
constexpr const char* scid_script = R"(puts "rows [sc_eco read [lindex $argv 0]]"
foreach f [lrange $argv 1 end] {
    set base [sc_base open PGN $f]
    sc_base switch $base
    puts "file $f"
    set n [sc_base numGames $base]
    for {set i 1} {$i <= $n} {incr i} {
        sc_game load $i
        puts "eco [sc_eco game]"
    }
    sc_base close $base
}
exit 0
)";

// scid's code of every game of each file (by its path), from tkscid's output.
std::map<std::string, std::vector<std::string>> scid_codes(const std::string& text, int& rows)
{
    std::map<std::string, std::vector<std::string>> codes;
    // current points into the map entry of the latest "file" line. References to std::map values
    // stay valid as more files are inserted, and "eco" lines before any "file" line are dropped.
    std::vector<std::string>* current = nullptr;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // This is the count printed by "sc_eco read".
        if (line.rfind("rows ", 0) == 0) rows = std::stoi(line.substr(5));
        if (line.rfind("file ", 0) == 0) current = &codes[line.substr(5)];
        if (line.rfind("eco", 0) == 0 && current != nullptr)
            current->push_back(line.size() > 4 ? line.substr(4, 3) : std::string());
    }
    return codes;
}

TEST(EcoAgreement, ShippedBookAgainstPgnExtractAndScid)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (std::string(PGN_EXTRACT).empty()) GTEST_SKIP() << "pgn-extract is not installed";
    if (std::string(TKSCID).empty()) GTEST_SKIP() << "scid is not installed";
    auto opened = BookFile::open(DATA_DIR "/books/ECOMast");
    ASSERT_TRUE(std::holds_alternative<BookFile>(opened));
    const BookFile& book = std::get<BookFile>(opened);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(MASTERS_DIR)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    // Sorting fixes the order of files for both the loop and tkscid's arguments on every run.
    std::sort(files.begin(), files.end());

    korvane::testing::ScratchDir scid_dir;
    int rows_written = 0;
    {
        // Each temporary stream closes at the end of its statement, so both files are complete
        // before tkscid runs.
        std::ofstream(scid_dir / "rows.eco", std::ios::binary) << scid_eco_rows(rows_written);
        std::ofstream(scid_dir / "classify.tcl", std::ios::binary) << scid_script;
    }
    ASSERT_EQ(rows_written, 3807);
    // Script, rows file, then every PGN file: the script reads the rows from argument 0 and the
    // games from the rest.
    std::vector<std::string> scid_argv{TKSCID, (scid_dir / "classify.tcl").string(), (scid_dir / "rows.eco").string()};
    for (const fs::path& file : files) scid_argv.push_back(file.string());
    const auto scid_output = gamefiles::run_program(scid_argv);
    ASSERT_TRUE(scid_output.has_value()) << "tkscid failed";
    int rows_read = 0;
    const auto scid = scid_codes(*scid_output, rows_read);
    // sc_eco must report reading every row written, so a row it rejects fails the test.
    ASSERT_EQ(rows_read, rows_written);

    std::int64_t games = 0;
    std::int64_t agree = 0;
    std::int64_t agree_scid = 0;
    // These counters compare the two other programs over every game they tag, while games counts
    // only the games the import wrote.
    std::int64_t oracle_games = 0;
    std::int64_t oracles_agree = 0;
    auto g = std::make_unique<chess::GameState>();
    for (const fs::path& file : files) {
        // "-e" ECO_LINES becomes one argument through string literal concatenation.
        const auto output = gamefiles::run_program({PGN_EXTRACT, "-s", "-e" ECO_LINES, file.string()});
        ASSERT_TRUE(output.has_value()) << file;
        const std::vector<std::string> tags = eco_tags(*output);
        const auto found = scid.find(file.string());
        ASSERT_NE(found, scid.end()) << file;
        const std::vector<std::string>& scid_tags = found->second;
        // Codes are matched by position, so both lists must hold one code per game in the same
        // order.
        ASSERT_EQ(scid_tags.size(), tags.size()) << file;
        for (std::size_t k = 0; k < tags.size(); ++k) {
            ++oracle_games;
            oracles_agree += tags[k] == scid_tags[k] ? 1 : 0;
        }
        korvane::testing::ScratchDir dir;
        chess::HeadlessWindow window;
        pgn::HeadlessConversionServices progress;
        pgn::ImportRequest request;
        request.pgn_file = file;
        request.private_folder = dir.path();
        const pgn::ImportResult imported = pgn::convert_pgn(request, window, progress);
        // The import must read as many games as pgn-extract tagged, so imported game numbers index
        // both tag lists.
        ASSERT_EQ(static_cast<std::int64_t>(tags.size()), imported.games_read) << file;
        gamefiles::CbfCodecState codec;
        auto index = gamefiles::read_cbi_index_file(codec, dir / pgn::import_scratch_base);
        ASSERT_TRUE(std::holds_alternative<gamefiles::CbiIndex>(index));
        gamefiles::CbfRecordReader reader;
        ASSERT_FALSE(reader.open(codec, dir / pgn::import_scratch_base).has_value());
        for (std::int64_t r = 1; r <= imported.games_written; ++r) {
            auto record = reader.read(codec, r);
            ASSERT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(record));
            const std::string ours = classify(std::get<gamefiles::CbfRecord>(record).move_bytes, book, *g);
            // written_games maps record r, counting from 1, to its game number in the PGN file,
            // also from 1. With written_games {1, 3}, record 2 is compared with tags[2].
            const auto game = static_cast<std::size_t>(imported.written_games[static_cast<std::size_t>(r - 1)] - 1);
            ++games;
            agree += ours == tags[game] ? 1 : 0;
            agree_scid += ours == scid_tags[game] ? 1 : 0;
        }
    }
    const auto percent = [](std::int64_t part, std::int64_t whole) {
        return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    };
    const double share = percent(agree, games);
    const double share_scid = percent(agree_scid, games);
    const double share_oracles = percent(oracles_agree, oracle_games);
    std::cout << "ECO codes equal to pgn-extract's: " << agree << " of " << games << " games (" << share << "%)\n"
              << "ECO codes equal to scid's sc_eco: " << agree_scid << " of " << games << " games (" << share_scid << "%)\n"
              << "pgn-extract and sc_eco agree: " << oracles_agree << " of " << oracle_games << " games ("
              << share_oracles << "%)\n";
    // RecordProperty adds each share to the test's XML report.
    RecordProperty("agreement_percent", std::to_string(share));
    RecordProperty("agreement_scid_percent", std::to_string(share_scid));
    RecordProperty("oracles_agreement_percent", std::to_string(share_oracles));
    EXPECT_GE(share, 85.0);
    EXPECT_GE(share_scid, 85.0);
    EXPECT_GE(share_oracles, 99.5);
}

}  // namespace
}  // namespace korvane::openings
