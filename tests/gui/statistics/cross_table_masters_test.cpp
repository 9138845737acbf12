// Cross tables of every tournament of the master games (the concatenated
// PGN imported by korvane_pgn_driver): each run of one source in the list
// gives a table of exactly its games, and dotted rounds need more than 50
// and 100 slots in many of them.
#include <gtest/gtest.h>
#include "shared_data.h"

#include "chess/game_state.h"
#include "chess/window_services.h"
#include "database/database_state.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/header_decode.h"
#include "statistics/cross_table_build.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>
#include <variant>

namespace korvane::statistics {
namespace {

namespace fs = std::filesystem;

TEST(CrossTableMasters, EveryRunOfOneSourceIsOneTable)
{
    SKIP_WITHOUT_SHARED_DATA();
    // The process id in the folder name keeps concurrent runs apart, and removing the folder first
    // clears anything a run with the same id left behind.
    const fs::path folder = fs::temp_directory_path() / ("korvane_cross_table_masters_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(KORVANE_MASTERS_FOLDER)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    // directory_iterator yields entries in no set order, so sorting fixes the order of
    // concatenation; game numbers, run boundaries and the expected counts below depend on that
    // order.
    std::sort(files.begin(), files.end());
    {
        std::ofstream all(folder / "masters.pgn", std::ios::binary);
        // Each file's rdbuf is streamed whole into masters.pgn, and binary mode on both sides
        // keeps the bytes unchanged.
        for (const fs::path& file : files) all << std::ifstream(file, std::ios::binary).rdbuf();
    }
    const std::string command = std::string("\"") + KORVANE_PGN_DRIVER + "\" import \"" +
                                (folder / "masters.pgn").string() + "\" \"" + folder.string() + "\" > /dev/null";
    // The driver's standard output is discarded; any nonzero exit status ends the test, since
    // nothing below can be read without the imported base.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string base = (folder / "temp").string();

    // The source of every game, read apart from the cross table.
    gamefiles::CbfCodecState codec;
    auto index = gamefiles::read_cbi_index_file(codec, base);
    ASSERT_TRUE(std::holds_alternative<gamefiles::CbiIndex>(index));
    gamefiles::CbfRecordReader reader;
    // open reports failure through a returned optional, so an empty result means the base opened.
    ASSERT_FALSE(reader.open(codec, base).has_value());
    const std::int64_t count = reader.game_count();
    ASSERT_EQ(count, 35277);
    // The vector is indexed by game number from 1, so slot 0 stays unused.
    std::vector<std::string> sources(static_cast<std::size_t>(count) + 1);
    for (std::int64_t g = 1; g <= count; ++g) {
        auto record = reader.read(codec, g);
        ASSERT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(record)) << g;
        const auto& r = std::get<gamefiles::CbfRecord>(record);
        std::string source = r.source;
        std::string white;
        std::string black;
        chess::GameHeader scratch;
        // source goes into the call and the value it holds afterwards is stored, so runs are
        // compared on the split source and not on the raw record string.
        gamefiles::split_record_strings(r.player, source, white, black, scratch);
        sources[static_cast<std::size_t>(g)] = source;
    }
    reader.close();

    database::DatabaseState state;
    state.database_name = base;
    state.database_type = database::type_cbf;
    state.game_count = count;
    state.list_columns.resize(static_cast<std::size_t>(count));
    // The list holds game numbers 1..count in order: position 0 is game 1.
    std::iota(state.list_columns.begin(), state.list_columns.end(), 1);

    int runs = 0;
    int tables = 0;
    int above_50 = 0;
    int above_100 = 0;
    int most = 0;
    // A run is the longest stretch of consecutive games with the same source as its first game:
    // with sources A, A, B, first = 1 gives last = 2, and the next run starts at 3.
    for (std::int64_t first = 1; first <= count;) {
        std::int64_t last = first;
        while (last < count && sources[static_cast<std::size_t>(last + 1)] == sources[static_cast<std::size_t>(first)]) ++last;
        ++runs;
        chess::HeadlessWindow window;
        CrossTableRequest request;
        request.base = base;
        request.game = first;
        // The request names only the first game of the run. The result is either a table or null,
        // and a null result leaves a message in the window.
        const auto table = make_cross_table(request, state, window, {});
        if (table) {
            ++tables;
            // The table must hold exactly the run's games, neither fewer nor games of a
            // neighbouring run.
            EXPECT_EQ(static_cast<std::int64_t>(table->games.size()), last - first + 1) << first;
            EXPECT_TRUE(window.messages.empty()) << first;
            if (table->dotted_rounds && table->ct_rounds > 50) ++above_50;
            if (table->dotted_rounds && table->ct_rounds > 100) ++above_100;
            if (table->dotted_rounds) most = std::max(most, table->ct_rounds);
            // Every placed game stands in both players' slots.
            std::int64_t placed = 0;
            for (int p = 1; p <= table->ct_players; ++p) {
                // Player and slot indexes start at 1, as the table arrays leave index 0 unused.
                for (int s = 1; s <= table->ct_rounds; ++s) placed += table->ct_games[static_cast<std::size_t>(p)][static_cast<std::size_t>(s)] != 0;
            }
            // A game fills at most one slot for each of its two players, so the filled slots
            // number at most twice the games.
            EXPECT_LE(placed, 2 * static_cast<std::int64_t>(table->games.size())) << first;
        } else {
            // Without a table there must be exactly one message, and it must be "No rounds".
            ASSERT_EQ(window.messages.size(), 1U) << first;
            EXPECT_EQ(window.messages[0], "No rounds") << first;
        }
        first = last + 1;
    }
    std::cout << runs << " runs, " << tables << " tables; dotted rounds above 50 slots: " << above_50
              << ", above 100: " << above_100 << ", most: " << most << "\n";
    // Fixed totals for this collection of master games.
    EXPECT_EQ(above_50, 340);
    EXPECT_EQ(above_100, 136);
    EXPECT_EQ(most, 1288);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace korvane::statistics
