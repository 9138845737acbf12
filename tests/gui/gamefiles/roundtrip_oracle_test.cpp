// Every game of a real PGN file, entered move by move (coordinates from
// pgn-extract), written to the scratch pair and loaded back: the stream, the
// long and short move texts and the final position (checked against
// stockfish) must survive the round trip.
#include "gamefiles/game_loader.h"
#include "gamefiles/temp_game_writer.h"

#include "chess/fen.h"
#include "chess/replay.h"

#include "entered_game.h"
#include "run_program.h"
#include "test_folder.h"

#include <fstream>
#include <sstream>
#include "shared_data.h"

namespace korvane::gamefiles {
namespace {

namespace fs = std::filesystem;

bool oracle_missing(const std::string& path)
{
    return path.empty() || path.find("NOTFOUND") != std::string::npos;
}

// The games of the file as coordinate moves, one list per game.
std::vector<std::vector<std::string>> games_in_coordinates()
{
    const auto out = run_program({PGN_EXTRACT, "--notags", "-Wuci", LICHESS_PGN});
    std::vector<std::vector<std::string>> games;
    if (!out) {
        return games;
    }
    std::istringstream lines(*out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> moves;
        for (std::string word; words >> word;) {
            if (word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*") {
                break;
            }
            moves.push_back(word);
        }
        if (!moves.empty()) {
            games.push_back(moves);
        }
    }
    return games;
}

// Placement, side to move and castling of a FEN.
std::string first_three_fields(const std::string& fen)
{
    std::istringstream in(fen);
    std::string placement, side, castling;
    in >> placement >> side >> castling;
    return placement + " " + side + " " + castling;
}

// Stockfish's position after each game's moves, in one run.
std::vector<std::string> stockfish_positions(const std::vector<std::vector<std::string>>& games,
                                             const fs::path& folder)
{
    const fs::path script = folder / "stockfish.txt";
    {
        std::ofstream f(script);
        for (const auto& moves : games) {
            f << "position startpos moves";
            for (const std::string& m : moves) {
                f << ' ' << m;
            }
            f << "\nd\n";
        }
        f << "quit\n";
    }
    std::vector<std::string> positions;
    const auto out = run_program({STOCKFISH}, script);
    if (!out) {
        return positions;
    }
    for (std::size_t at = 0; (at = out->find("Fen: ", at)) != std::string::npos; at += 5) {
        positions.push_back(first_three_fields(out->substr(at + 5, 100)));
    }
    return positions;
}

// The short move texts of a rendered move text: the words after the game
// line without move numbers, results and ending markers.
std::vector<std::string> shown_moves(const std::string& text)
{
    std::vector<std::string> moves;
    std::istringstream in(text.substr(text.find('\n') + 1));
    for (std::string word; in >> word;) {
        if (!word.empty() && word[0] == '[') {
            word.erase(0, word.find(']') + 1);
        }
        std::size_t digits = 0;
        while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits])) != 0) {
            ++digits;
        }
        if (digits > 0 && digits < word.size() && word[digits] == '.') {
            word.erase(0, word.find_first_not_of('.', digits));
        }
        if (word.empty() || word == "*" || word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "1/2") {
            continue;
        }
        moves.push_back(word);
    }
    return moves;
}

TEST(RoundTripOracle, LichessGamesSurviveWritingAndLoading)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (oracle_missing(PGN_EXTRACT) || oracle_missing(STOCKFISH)) {
        GTEST_SKIP() << "pgn-extract or stockfish is not installed";
    }
    TestFolder folder;
    const auto games = games_in_coordinates();
    ASSERT_EQ(games.size(), 100u);
    const auto positions = stockfish_positions(games, folder.path());
    ASSERT_EQ(positions.size(), games.size());

    GameFilesState files;
    files.private_folder = folder.path() / "private";
    for (std::size_t n = 0; n < games.size(); ++n) {
        SCOPED_TRACE("game " + std::to_string(n + 1));
        auto entered_game = std::make_unique<chess::GameState>();
        chess::HeadlessWindow entry_window;
        start_new_game(*entered_game, entry_window, static_cast<int>(n + 1));
        const std::vector<EnteredMove> entered = enter_coordinate_moves(*entered_game, games[n]);
        ASSERT_FALSE(HasFatalFailure());
        const auto error = write_temp_game(*entered_game, files);
        ASSERT_FALSE(error.has_value()) << *error;

        auto loaded = std::make_unique<chess::GameState>();
        chess::HeadlessWindow window;
        loaded->window = &window;
        loaded->current_game = static_cast<int>(n + 1);
        const LoadResult result = load_cbf_game(*loaded, files, files.private_folder / "temp1", 1);
        ASSERT_TRUE(result.loaded) << result.error;
        EXPECT_TRUE(window.messages.empty());

        // The stream, byte for byte.
        ASSERT_EQ(loaded->ply_count, entered_game->ply_count);
        EXPECT_EQ(loaded->move_bytes, entered_game->move_bytes);
        // The long texts entered and the short texts move entry showed.
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < entered.size(); ++i) {
            ASSERT_EQ(loaded->move_text[static_cast<int>(i)], entered[i].long_text) << "ply " << i;
            shown.push_back(entered[i].shown);
        }
        // The short texts: the loaded game shows what move entry wrote, and
        // without check signs what enter_move handed back.
        const std::vector<std::string> rendered = shown_moves(window.move_text_plain());
        EXPECT_EQ(rendered, shown_moves(entry_window.move_text_plain()));
        std::vector<std::string> unsigned_rendered;
        for (std::string move : rendered) {
            while (!move.empty() && (move.back() == '+' || move.back() == '#')) {
                move.pop_back();
            }
            unsigned_rendered.push_back(move);
        }
        EXPECT_EQ(unsigned_rendered, shown);
        // The final position.
        chess::replay_to_move(*loaded, loaded->ply_count - 1);
        chess::make_fen(*loaded);
        EXPECT_EQ(first_three_fields(loaded->current_fen), positions[n]);
    }
}

}  // namespace
}  // namespace korvane::gamefiles
