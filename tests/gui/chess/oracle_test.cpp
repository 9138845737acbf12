// Enters the games of a real PGN file move by move (coordinates from
// pgn-extract) and checks every final position against stockfish, and the
// replayed move text against the text that move entry wrote.
#include "chess/board.h"
#include "chess/check.h"
#include "chess/enter_move.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/replay.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace korvane::chess {
namespace {

// Standard output of a command line built from fixed, quoted paths.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::vector<std::vector<std::string>> games_in_coordinates()
{
    const std::string out = run(quoted(PGN_EXTRACT) + " --notags -Wuci " + quoted(LICHESS_PGN) + " 2>/dev/null");
    std::vector<std::vector<std::string>> games;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> moves;
        std::string w;
        while (words >> w) {
            if (w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*") break;
            moves.push_back(w);
        }
        if (!moves.empty()) games.push_back(moves);
    }
    return games;
}

// Placement, side to move and castling of stockfish's position after each
// game's moves, in the order of the games: one stockfish reads them all
// (starting it takes far longer than setting up a position); a position it
// gave no FEN for is empty.
std::vector<std::string> stockfish_positions(const std::vector<std::vector<std::string>>& games)
{
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("korvane_oracle_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream f(script);
        for (const std::vector<std::string>& moves : games) {
            f << "position startpos moves";
            for (const std::string& m : moves) f << ' ' << m;
            f << "\nd\n";
        }
        f << "quit\n";
    }
    const std::string out = run(quoted(STOCKFISH) + " < " + quoted(script.string()) + " 2>/dev/null");
    std::filesystem::remove(script);
    std::vector<std::string> positions;
    for (std::size_t at = out.find("Fen: "); at != std::string::npos && positions.size() < games.size();
         at = out.find("Fen: ", at + 5)) {
        std::istringstream fen(out.substr(at + 5, out.find('\n', at) - at - 5));
        std::string placement, side, castling;
        fen >> placement >> side >> castling;
        positions.push_back(placement + " " + side + " " + castling);
    }
    positions.resize(games.size());
    return positions;
}

std::string first_three_fields(const std::string& fen)
{
    std::istringstream in(fen);
    std::string placement, side, castling;
    in >> placement >> side >> castling;
    return placement + " " + side + " " + castling;
}

// Move tokens of a move text, without the header line, result marks and the
// ending-class markers that only the replay writes.
std::vector<std::string> move_tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::istringstream in(text.substr(text.find('\n') + 1));
    std::string w;
    while (in >> w) {
        if (!w.empty() && w[0] == '[') w.erase(0, w.find(']') + 1);
        if (w != "*") tokens.push_back(w);
    }
    return tokens;
}

TEST(Oracle, LichessGamesEnteredMoveByMove)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (std::string(PGN_EXTRACT).find("NOTFOUND") != std::string::npos ||
        std::string(STOCKFISH).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "pgn-extract or stockfish is not installed";
    }
    const auto games = games_in_coordinates();
    ASSERT_EQ(games.size(), 100u);
    const std::vector<std::string> oracle = stockfish_positions(games);
    int number = 0;
    for (const auto& moves : games) {
        ++number;
        auto g = std::make_unique<GameState>();
        HeadlessWindow window;
        g->window = &window;
        g->header.hdr_result = "*";
        g->current_game = number;
        setup_start_position(*g);
        ASSERT_FALSE(save_position(*g, -1));
        window.rtf_append(concat({std::string(1, game_mark_char), "game\r\n"}), true, game_line_colour);
        std::vector<std::string> entered;
        for (const std::string& uci : moves) {
            const std::optional<CoordMove> c = parse_coord_move(uci);
            ASSERT_TRUE(c) << uci;
            const std::string promo = uci.size() > 4 ? std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(uci[4])))) : "";
            const std::string lan = coordinate_move_to_san(*g, c->from_rank, c->from_file, c->to_rank, c->to_file, promo);
            generate_moves(*g, 128, g->level().white_to_move);
            const int index = g->move_list.find(lan);
            ASSERT_NE(index, 0) << "game " << number << ": " << uci << " as " << lan;
            ASSERT_TRUE(is_legal_move(g->level(), lan, g->level().white_to_move)) << "game " << number << ": " << lan;
            entered.push_back(lan);
            std::string move = lan;
            ASSERT_FALSE(enter_move(*g, move, index).has_value());
        }
        make_fen(*g);
        EXPECT_EQ(first_three_fields(g->current_fen), oracle[static_cast<std::size_t>(number - 1)]) << "game " << number;
        const std::vector<std::string> typed = move_tokens(window.move_text_plain());
        show_game(*g);
        for (std::size_t i = 0; i < entered.size(); ++i) {
            ASSERT_EQ(g->move_text[static_cast<int>(i)], entered[i]) << "game " << number;
        }
        EXPECT_EQ(move_tokens(window.move_text_plain()), typed) << "game " << number;
    }
}

}  // namespace
}  // namespace korvane::chess
