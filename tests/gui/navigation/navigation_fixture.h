// A shown game for navigation tests: SAN tokens ("(" and ")" around
// variations) encoded into the stream and replayed into a headless window,
// and the FEN after every move as pgn-extract writes it for the same moves.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/replay.h"
#include "chess/san_match.h"
#include "navigation/move_navigation.h"

namespace korvane::navigation::test {

inline const std::string start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Nested variations, both castlings, an en-passant capture.
inline const std::string nested_game =
    "e4 e5 ( c5 Nf3 ( c3 d5 exd5 Qxd5 ) d6 ) Nf3 Nc6 Bc4 ( Bb5 a6 ( Nf6 O-O Nxe4 ) Ba4 Nf6 O-O ) "
    "Nf6 d4 exd4 e5 d5 exd6 ( Bb5 Ne4 ) Qxd6 O-O Be6 Nc3 O-O-O Re1 h6";
// Promotions with a variation, and a null move inside a variation.
inline const std::string promotion_game =
    "e4 d5 exd5 c6 dxc6 Nf6 cxb7 Nbd7 bxa8=Q ( bxc8=N Qxc8 ) e5";
inline const std::string null_move_game = "e4 e5 Nf3 ( -- d6 Nf3 ) Nc6";

inline std::vector<std::string> split_words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Standard output of a command line built from fixed, quoted paths.
inline std::string run_command(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

inline bool have_pgn_extract() {
    return std::string(PGN_EXTRACT).find("NOTFOUND") == std::string::npos;
}

// The FEN comments that pgn-extract adds after every move of the game, in
// the order of the moves in the text (variations included); a non-empty
// setup_fen starts the game from that position.
inline std::vector<std::string> pgn_extract_fens(const std::string& moves,
                                                 const std::string& setup_fen = "") {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("korvane_nav_" + std::to_string(::getpid()) + ".pgn");
    {
        std::ofstream f(file);
        f << "[Event \"navigation\"]\n[Result \"*\"]\n";
        if (!setup_fen.empty()) f << "[SetUp \"1\"]\n[FEN \"" << setup_fen << "\"]\n";
        f << "\n" << moves << " *\n";
    }
    const std::string out = run_command("'" + std::string(PGN_EXTRACT) + "' --fencomments '" +
                                        file.string() + "' 2>/dev/null");
    std::filesystem::remove(file);
    std::vector<std::string> fens;
    std::size_t at = 0;
    while ((at = out.find('{', at)) != std::string::npos) {
        const std::size_t end = out.find('}', at);
        if (end == std::string::npos) break;
        std::vector<std::string> fields = split_words(out.substr(at + 1, end - at - 1));
        std::string fen;
        for (const std::string& f : fields) fen += (fen.empty() ? "" : " ") + f;
        fens.push_back(fen);
        at = end + 1;
    }
    return fens;
}

// A game shown in a headless window with its navigation.
struct ShownGame {
    std::unique_ptr<chess::GameState> g = std::make_unique<chess::GameState>();
    HeadlessNavigationWindow window;
    MoveNavigation nav{*g, window};

    // The game from the initial position, or from setup_fen as a loaded
    // set-up game (its squares in the set-up bytes, its side and rights on
    // level 0).
    explicit ShownGame(const std::string& moves, bool training = false,
                       const std::string& setup_fen = "") {
        g->window = &window;
        g->options.training_mode = training;
        const auto start = [&] {
            if (setup_fen.empty()) {
                chess::setup_start_position(*g);
                return;
            }
            EXPECT_FALSE(chess::read_fen(*g, setup_fen).has_value()) << setup_fen;
            const chess::Position& p = g->board[0];
            for (int rank = 0; rank < 8; ++rank) {
                for (int pair = 0; pair < 4; ++pair) {
                    const int hi = p.at(3 + rank, 3 + 2 * pair) & 15;
                    const int lo = p.at(3 + rank, 4 + 2 * pair) & 15;
                    g->setup_bytes[static_cast<std::size_t>(rank * 4 + pair)] =
                        static_cast<std::uint8_t>(hi << 4 | lo);
                }
            }
            g->setup_bytes[32] = 0;
            g->setup_flag = true;
        };
        start();
        const std::vector<std::string> tokens = split_words(moves);
        std::vector<bool> flags(tokens.size(), false);
        const chess::EncodeResult r = chess::encode_san_moves(*g, tokens, flags);
        EXPECT_TRUE(r.complete) << r.error;
        EXPECT_TRUE(r.error.empty()) << r.error;
        start();
        chess::show_game(*g);
        // A set-up game waits for a click on the board before it is shown.
        if (g->skip_board_click) chess::end_setup_wait(*g, true);
    }

    // Sends a key as the move text would; returns the key code afterwards.
    int press(int key) {
        nav.key_down(key);
        return key;
    }

    // Plies that hold a move, in stream order.
    std::vector<int> move_plies() const {
        std::vector<int> out;
        for (int p = 0; p < g->ply_count; ++p) {
            if (!g->move_text[p].empty()) out.push_back(p);
        }
        return out;
    }
};

// Compares a FEN of Korvane with the oracle's: placement, side to move,
// castling and move number; the e.p. field unless exempt; Korvane's
// half-move clock is always 0.
inline void expect_same_position(const std::string& ours, const std::string& oracle,
                                 bool compare_ep, const std::string& where) {
    const std::vector<std::string> a = split_words(ours);
    const std::vector<std::string> b = split_words(oracle);
    ASSERT_EQ(a.size(), 6u) << where << ": " << ours;
    ASSERT_EQ(b.size(), 6u) << where << ": " << oracle;
    EXPECT_EQ(a[0], b[0]) << where << " placement";
    EXPECT_EQ(a[1], b[1]) << where << " side to move";
    EXPECT_EQ(a[2], b[2]) << where << " castling";
    if (compare_ep) {
        EXPECT_EQ(a[3], b[3]) << where << " e.p.";
    }
    EXPECT_EQ(a[4], b[4]) << where << " half-move clock";
    EXPECT_EQ(a[5], b[5]) << where << " move number";
}

}  // namespace korvane::navigation::test
