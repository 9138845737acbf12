// "Load games" of the book browser against pgn-extract: a book built from
// the first games of a master file; for every line of the first three
// plies (and the initial position) the games written to the export target
// are exactly those whose main line reaches the line's position in any
// order of moves, as pgn-extract's positions after every move
// (--fencomments) show, and as many as the record's "Games in this line";
// and, on a small fixture, games that reach a line only inside a variation
// left out. A base that another program changes meanwhile is not exported
// from.
#include "search/position_commands.h"

#include "../gamefiles/run_program.h"
#include "chess/fen.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "database_fixture.h"
#include "openings/book_file.h"
#include "openings/create_book.h"
#include "search_fixture.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace korvane::search {
namespace {

namespace fs = std::filesystem;

// Games taken from the start of the file: enough for transpositions
// within three plies, few enough to keep the test short.
constexpr int games_taken = 300;
constexpr int book_depth = 12;
constexpr int last_ply = 2;  // record ply of the position after three half-moves

using Placement = std::array<std::uint8_t, chess::CbkEntry::pawn_map_size + chess::CbkEntry::piece_squares_size>;

Placement placement_of(const chess::CbkEntry& key)
{
    Placement p{};
    std::memcpy(p.data(), key.bytes.data() + chess::CbkEntry::pawn_map_offset, p.size());
    return p;
}

// The first games of the file, each led by a GameNo tag with its number.
std::string first_games(const fs::path& file, int count)
{
    std::ifstream in(file, std::ios::binary);
    std::string text;
    int game = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[Event ", 0) == 0 && ++game > count) break;
        if (line.rfind("[Event ", 0) == 0) text += "[GameNo \"" + std::to_string(game) + "\"]\n";
        text += line + "\n";
    }
    return text;
}

// For every game (by GameNo), the placements pgn-extract gives for its
// main line: the start position and the position after every move. Games
// from a set-up position are left out.
std::map<int, std::set<Placement>> oracle_placements(const fs::path& pgn_file)
{
    const auto output = gamefiles::run_program(
        {PGN_EXTRACT, "-s", "-C", "-N", "-V", "-w", "100000", "--fencomments", pgn_file.string()});
    EXPECT_TRUE(output.has_value());
    std::map<int, std::set<Placement>> games;
    auto work = std::make_unique<chess::GameState>();
    const auto add = [&](int game, const std::string& fen) {
        EXPECT_FALSE(chess::read_fen(*work, fen).has_value()) << fen;
        chess::make_position_key(*work);
        games[game].insert(placement_of(work->current_cbk_entry));
    };
    std::istringstream in(output.value_or(""));
    int game = 0;
    std::set<int> set_up;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[GameNo \"", 0) == 0) {
            game = std::stoi(line.substr(9));
            add(game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
            continue;
        }
        if (line.rfind("[FEN ", 0) == 0) set_up.insert(game);
        if (line.empty() || line[0] == '[') continue;
        for (const std::string& fen : test::braced_texts(line)) add(game, fen);
    }
    for (const int g : set_up) games.erase(g);
    return games;
}

// The games of pgn_file imported as the base at base, and its book built
// beside it under the same name.
void make_base_and_book(database::testing::Harness& h, const fs::path& pgn_file, const fs::path& base,
                        pgn::ImportResult& imported)
{
    pgn::ImportRequest request;
    request.pgn_file = pgn_file;
    request.private_folder = h.path("import");
    fs::create_directories(request.private_folder);
    imported = pgn::convert_pgn(request, h.window, h.progress);
    for (const char* extension : {".cbf", ".cbi"})
        fs::copy_file(pgn::import_scratch_path(request.private_folder).string() + extension, base.string() + extension);
    openings::CreateBookRequest create;
    create.database_name = base.string();
    create.book_name = base.string();
    create.book_depth = book_depth;
    ASSERT_TRUE(openings::create_book(create, h.window, h.progress).written);
}

// The export question answered "overwrite".
database::TargetReply overwrite(const database::TargetQuestion&)
{
    database::TargetReply reply;
    reply.answer = database::TargetAnswer::overwrite;
    return reply;
}

TEST(BookLineGames, ExportsTheGamesThatReachEachLineOfTheFirstPlies)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (std::string(PGN_EXTRACT).empty()) GTEST_SKIP() << "pgn-extract is not installed";
    database::testing::Harness h;
    const fs::path pgn_file = h.path("games.pgn");
    korvane::testing::write_file(pgn_file, first_games(fs::path(MASTERS_DIR) / "Kasparov.pgn", games_taken));
    const std::map<int, std::set<Placement>> oracle = oracle_placements(pgn_file);

    const fs::path base = h.path("club");
    pgn::ImportResult imported;
    ASSERT_NO_FATAL_FAILURE(make_base_and_book(h, pgn_file, base, imported));
    ASSERT_EQ(imported.games_read, games_taken);

    // Stored record of every game of the base, and the records that hold
    // the same bytes (a game may stand twice in a file).
    const std::vector<std::vector<std::uint8_t>> records = test::stored_records(base);
    ASSERT_EQ(records.size(), imported.written_games.size());
    std::map<std::vector<std::uint8_t>, std::vector<int>> record_numbers;
    for (std::size_t r = 0; r < records.size(); ++r) record_numbers[records[r]].push_back(static_cast<int>(r + 1));

    auto opened = openings::BookFile::open(base.string());
    ASSERT_TRUE(std::holds_alternative<openings::BookFile>(opened));
    const openings::BookFile& book = std::get<openings::BookFile>(opened);
    const fs::path target = h.path("export");
    int lines = 0;
    int transposed = 0;
    openings::CbkEntry entry;
    for (std::int32_t n = 1; n <= book.record_count(); ++n) {
        ASSERT_TRUE(book.read(n, entry));
        if (openings::record_ply(entry) > last_ply) continue;
        SCOPED_TRACE("record " + std::to_string(n) + ", ply " + std::to_string(openings::record_ply(entry)));
        ++lines;
        if (openings::parent2(entry) > 0) ++transposed;
        // Records of the base whose game reaches the placement.
        std::vector<int> expected;
        for (std::size_t r = 0; r < imported.written_games.size(); ++r) {
            const auto game = oracle.find(static_cast<int>(imported.written_games[r]));
            if (game != oracle.end() && game->second.count(placement_of(entry)) != 0)
                expected.push_back(static_cast<int>(r + 1));
        }

        ASSERT_TRUE(database::open_database(h.db, h.dw, h.options, base.string() + ".cbf").opened);
        h.window.messages.clear();
        const database::ExportOutcome outcome =
            load_book_line_games(h.db, h.dw, h.options, base.string(), n, target.string(), overwrite);
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(h.db.state.database_name, target.string());
        // The records written, named by their numbers in the base.
        std::vector<int> written;
        std::map<std::vector<std::uint8_t>, std::size_t> used;
        for (const auto& stored : test::stored_records(target)) {
            const auto found = record_numbers.find(stored);
            ASSERT_NE(found, record_numbers.end()) << "a record that is not in the base";
            const std::size_t k = used[stored]++;
            ASSERT_LT(k, found->second.size()) << "a record written too often";
            written.push_back(found->second[k]);
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, expected);
        EXPECT_EQ(static_cast<std::int64_t>(written.size()), openings::games(entry));
        EXPECT_EQ(std::count(h.db.state.game_marks.begin(), h.db.state.game_marks.end(), true), 0);
    }
    EXPECT_GT(lines, 20);
    EXPECT_GT(transposed, 0);
}

// Games that reach a line's position only inside a variation are not games
// of the line: of the fixture's six games, three reach 1. d4 d5 on their
// main line (one of them with variations of its own), three only in a
// variation (of the first or the second move, or nested in another); Load
// games exports the three, as many as "Games in this line" says.
TEST(BookLineVariations, GamesReachingTheLineOnlyInAVariationAreLeftOut)
{
    database::testing::Harness h;
    const fs::path base = h.path("variations");
    pgn::ImportResult imported;
    ASSERT_NO_FATAL_FAILURE(
        make_base_and_book(h, fs::path(KORVANE_TEST_DIR) / "book_line_variations.pgn", base, imported));
    ASSERT_EQ(imported.games_read, 6);
    ASSERT_TRUE(imported.issues.empty());
    const std::vector<std::vector<std::uint8_t>> records = test::stored_records(base);
    ASSERT_EQ(records.size(), 6U);

    // The book's record of the position after 1. d4 d5.
    auto work = std::make_unique<chess::GameState>();
    ASSERT_FALSE(chess::read_fen(*work, "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq d6 0 2").has_value());
    chess::make_position_key(*work);
    auto opened = openings::BookFile::open(base.string());
    ASSERT_TRUE(std::holds_alternative<openings::BookFile>(opened));
    const openings::BookFile& book = std::get<openings::BookFile>(opened);
    std::int32_t line = 0;
    openings::CbkEntry entry;
    for (std::int32_t n = 1; n <= book.record_count(); ++n) {
        openings::CbkEntry read;
        ASSERT_TRUE(book.read(n, read));
        if (placement_of(read) != placement_of(work->current_cbk_entry)) continue;
        ASSERT_EQ(line, 0) << "two records of the line";
        line = n;
        entry = read;
    }
    ASSERT_GT(line, 0);
    EXPECT_EQ(openings::games(entry), 3);

    ASSERT_TRUE(database::open_database(h.db, h.dw, h.options, base.string() + ".cbf").opened);
    const fs::path target = h.path("export");
    const database::ExportOutcome outcome =
        load_book_line_games(h.db, h.dw, h.options, base.string(), line, target.string(), overwrite);
    EXPECT_TRUE(outcome.written);
    // The games written, named by their numbers in the fixture.
    std::vector<int> written;
    for (const auto& stored : test::stored_records(target)) {
        const auto found = std::find(records.begin(), records.end(), stored);
        ASSERT_NE(found, records.end()) << "a record that is not in the base";
        written.push_back(static_cast<int>(found - records.begin()) + 1);
    }
    EXPECT_EQ(written, (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(static_cast<std::int64_t>(written.size()), openings::games(entry));
}

}  // namespace
// Imports PGN text into the pair at base, replacing it as another program
// would: the new files are renamed over the old ones.
void import_as_base(database::testing::Harness& h, const std::string& text, const fs::path& base)
{
    const fs::path folder = h.path("import");
    fs::create_directories(folder);
    korvane::testing::write_file(folder / "games.pgn", text);
    pgn::ImportRequest request;
    request.pgn_file = folder / "games.pgn";
    request.private_folder = folder;
    ASSERT_GT(pgn::convert_pgn(request, h.window, h.progress).games_written, 0);
    for (const char* extension : {".cbf", ".cbi"})
        fs::rename(pgn::import_scratch_path(folder).string() + extension, base.string() + extension);
}

TEST(BookLineGames, ABaseChangedOnDiskWhileTheTargetIsAskedIsNotExported)
{
    database::testing::Harness h;
    const std::string first_game = "[Event \"1\"]\n\n1. e4 e5 *\n\n";
    const std::string others = "[Event \"2\"]\n\n1. d4 d5 *\n\n[Event \"3\"]\n\n1. e4 c5 *\n\n"
                               "[Event \"4\"]\n\n1. e4 e5 2. Nf3 *\n";
    const fs::path base = h.path("club");
    import_as_base(h, first_game + others, base);
    openings::CreateBookRequest create;
    create.database_name = base.string();
    create.book_name = base.string();
    create.book_depth = book_depth;
    ASSERT_TRUE(openings::create_book(create, h.window, h.progress).written);
    // The book's line that three games reach (1. e4).
    auto opened = openings::BookFile::open(base.string());
    ASSERT_TRUE(std::holds_alternative<openings::BookFile>(opened));
    const openings::BookFile& book = std::get<openings::BookFile>(opened);
    std::int32_t line = 0;
    openings::CbkEntry entry;
    for (std::int32_t n = 1; n <= book.record_count() && line == 0; ++n) {
        ASSERT_TRUE(book.read(n, entry));
        if (openings::record_ply(entry) == 0 && openings::games(entry) == 3) line = n;
    }
    ASSERT_GT(line, 0);
    // An existing target: its question is the pause in which another
    // program deletes game 1 of the base.
    const fs::path target = h.path("export");
    import_as_base(h, first_game, target);
    const std::string target_data = korvane::testing::read_file(target.string() + ".cbf");
    ASSERT_TRUE(database::open_database(h.db, h.dw, h.options, base.string() + ".cbf").opened);
    const database::TargetDialog overwrite = [&](const database::TargetQuestion&) {
        import_as_base(h, others, base);
        database::TargetReply reply;
        reply.answer = database::TargetAnswer::overwrite;
        return reply;
    };
    h.window.messages.clear();
    const database::ExportOutcome outcome =
        load_book_line_games(h.db, h.dw, h.options, base.string(), line, target.string(), overwrite);
    EXPECT_FALSE(outcome.written);
    ASSERT_FALSE(h.window.messages.empty());
    EXPECT_EQ(h.window.messages.front().rfind(database::list_out_of_date_message, 0), 0U)
        << ::testing::PrintToString(h.window.messages);
    EXPECT_EQ(korvane::testing::read_file(target.string() + ".cbf"), target_data);
    EXPECT_EQ(h.db.state.database_name, base.string());
    EXPECT_EQ(h.db.state.game_count, 3);
    EXPECT_EQ(std::count(h.db.state.game_marks.begin(), h.db.state.game_marks.end(), true), 0);
}

}  // namespace korvane::search
