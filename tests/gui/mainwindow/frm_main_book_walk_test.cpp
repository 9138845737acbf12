// Walks through the book browser followed by moves on the board, then Save
// game: the game stored holds exactly the moves the move text shows, read
// back with pgn-extract from the saved base's PGN export.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <sstream>

#include "../gamefiles/run_program.h"
#include "chess/board.h"
#include "main_window_fixture.h"
#include "saved_game_export.h"
#include "openings/book_browser.h"
#include "openings/book_moves.h"

namespace korvane::mainwindow {
namespace book_walk {

using test::Window;
namespace fs = std::filesystem;

const std::string shipped_book = std::string(KORVANE_SOURCE_DATA_DIR) + "/books/ECOMast";

// The moves of a move text in order, variations in brackets as "(" and ")"
// tokens, without move numbers, results, comments and the heading line.
std::vector<std::string> move_tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string spaced;
    for (const char c : text) {
        if (c == '(' || c == ')') {
            spaced += ' ';
            spaced += c;
            spaced += ' ';
        } else {
            spaced += c == '\r' || c == '\n' ? ' ' : c;
        }
    }
    std::istringstream in(spaced);
    for (std::string word; in >> word;) {
        // A move number ("12." or "12...") may lead the move.
        const std::size_t digits = word.find_first_not_of("0123456789");
        if (digits != 0 && digits != std::string::npos && word[digits] == '.') {
            word.erase(0, word.find_first_not_of('.', digits));
        }
        if (word.empty() || word == "*" || word == "1-0" || word == "0-1" || word == "1/2-1/2") continue;
        tokens.push_back(word);
    }
    return tokens;
}

// The moves the window's move text shows (its first line is the heading).
std::vector<std::string> shown_moves(Window& w) {
    const std::string text = w.win->move_text_plain();
    const std::size_t line_end = text.find('\n');
    return move_tokens(line_end == std::string::npos ? std::string() : text.substr(line_end + 1));
}

// Saves the game shown as the only game of a new base and returns the moves
// pgn-extract reads from that base's PGN export.
std::vector<std::string> saved_moves(Window& w) {
    const fs::path pgn = save_shown_game_and_export(w);
    const auto read = gamefiles::run_program({PGN_EXTRACT, "-s", "--notags", "-Wsan", "-w", "10000", pgn.string()});
    EXPECT_TRUE(read.has_value());
    return move_tokens(read.value_or(""));
}

// The record of the position on the board.
std::int32_t record_on_board(chess::GameState& g) {
    chess::make_position_key(g);
    openings::BookMoves moves{};
    std::string eco;
    chess::HeadlessWindow quiet;
    return openings::probe_book(shipped_book, g.current_cbk_entry, moves, eco, quiet);
}

struct WalkCase {
    const char* name;
    bool game_at_end;             // the Najdorf entered move by move (else loaded, at its start)
    std::string record_moves;     // the moves (coordinates) of the record shown, played on a scratch board
    bool set_board;               // the board is set to the record (else it shows it already)
    std::vector<std::string> browser_moves;  // buttons clicked, by their squares, or "back"; then Exit
    std::vector<std::pair<std::string, std::string>> board_moves;  // dragged after the walk
    std::string expected;         // the moves of the game afterwards
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::pair<std::string, std::string>> najdorf_drags = {
    {"e2", "e4"}, {"c7", "c5"}, {"g1", "f3"}, {"d7", "d6"}, {"d2", "d4"},
    {"c5", "d4"}, {"f3", "d4"}, {"g8", "f6"}, {"b1", "c3"}, {"a7", "a6"}};

class BookWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(BookWalk, TheSavedGameHoldsTheMovesShown) {
    const WalkCase& c = GetParam();
    if (std::string(PGN_EXTRACT).find("NOTFOUND") != std::string::npos || std::string(PGN_EXTRACT).empty())
        GTEST_SKIP() << "pgn-extract is not installed";
    Window w;
    w.win->set_book_name(shipped_book);
    w.g().options.use_figurines = false;
    if (c.game_at_end) {
        w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        for (const auto& [from, to] : najdorf_drags) w.drag(from, to);
    } else {
        const fs::path pgn = w.dir / "najdorf.pgn";
        fs::copy_file(fs::path(KORVANE_TEST_DIR) / "najdorf.pgn", pgn);
        ASSERT_TRUE(w.win->open_database(pgn.string()));
        w.win->ListView1_Click(0, false);
    }
    ASSERT_EQ(w.g().ply_count, 10);
    // The record: the position after record_moves, keyed on a scratch window.
    std::int32_t record = 0;
    {
        Window scratch;
        scratch.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        std::istringstream in(c.record_moves);
        for (std::string m; in >> m;) scratch.drag(m.substr(0, 2), m.substr(2, 2));
        record = record_on_board(scratch.g());
    }
    ASSERT_GT(record, 0);
    std::vector<std::string> clicks = c.browser_moves;
    std::vector<std::string> missing;
    w.win->browse_presenter = [&](const openings::BrowseView& view) {
        if (clicks.empty()) return openings::browse_exit;
        const std::string wanted = clicks.front();
        clicks.erase(clicks.begin());
        if (wanted == "back") return openings::browse_back;
        for (std::size_t i = 0; i < view.buttons.size(); ++i) {
            const std::string& caption = view.buttons[i];
            if (caption.size() >= wanted.size() && caption.compare(caption.size() - wanted.size(), wanted.size(), wanted) == 0)
                return static_cast<int>(i) + 1;
        }
        missing.push_back(wanted);
        return openings::browse_exit;
    };
    const int plies_before = w.g().ply_count;
    const QString move_panel_before = w.win->StatusBar1->panelText(2);
    const QString fen_before = w.win->Text7->text();
    w.win->show_book_position(record, c.set_board);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_TRUE(clicks.empty());
    // The board shows the game's own position again; with the game left
    // alone, the move panel and the FEN box show what they showed before.
    EXPECT_TRUE(openings::board_shows_game_position(w.g()));
    if (w.g().ply_count == plies_before) {
        EXPECT_EQ(w.win->StatusBar1->panelText(2).toStdString(), move_panel_before.toStdString());
        EXPECT_EQ(w.win->Text7->text().toStdString(), fen_before.toStdString());
    }
    for (const auto& [from, to] : c.board_moves) w.drag(from, to);
    const std::vector<std::string> shown = shown_moves(w);
    EXPECT_EQ(::testing::PrintToString(shown), ::testing::PrintToString(move_tokens(c.expected)));
    EXPECT_EQ(::testing::PrintToString(saved_moves(w)), ::testing::PrintToString(shown));
}

INSTANTIATE_TEST_SUITE_P(
    Najdorf, BookWalk,
    ::testing::Values(
        // The walk of the report: the root shown by its number, 1.c4 e6,
        // Exit, then 1.d4 on the board of the game loaded at its start.
        WalkCase{"RootThenBoardMoveAtTheStart", false, "", true, {"c2-c4", "e7-e6"}, {{"d2", "d4"}},
                 "e4 ( d4 ) c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6"},
        // The same walk with the game entered to its end: the board move
        // goes on from the game's last position.
        WalkCase{"RootThenBoardMoveAtTheEnd", true, "", true, {"c2-c4", "e7-e6"}, {{"f1", "e2"}},
                 "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be2"},
        // A record of the game's own line, away from its end: the browser's
        // moves leave the game, the board move is made at the game's end.
        WalkCase{"LineRecordThenBoardMove", true, "e2e4 c7c5", true, {"g1-f3", "b8-c6"}, {{"c1", "g5"}},
                 "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Bg5"},
        // The game's own last position, not set: a browser move enters the
        // game at its end, and the board move follows it.
        WalkCase{"MoveInsideTheBrowserAtTheEnd", true, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6", false,
                 {"f1-e2"}, {{"e7", "e5"}}, "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be2 e5"},
        // Moves entered inside the browser and then moves away from the
        // game (Back): the board move follows the last move entered.
        WalkCase{"EnteredThenAwayThenBoardMove", true, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6", false,
                 {"f1-e2", "back", "c1-g5"}, {{"e7", "e5"}}, "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be2 e5"}),
    [](const ::testing::TestParamInfo<WalkCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace book_walk
}  // namespace korvane::mainwindow
