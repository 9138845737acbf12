/*
 * Tests replaying a game's encoded move stream into move text, boards and per-ply arrays. Game
 * encodes SAN tokens from the start position with encode_san_moves and attaches comments.
 * show_game then writes the text to a HeadlessWindow as coloured runs, replay_to_move replays up
 * to one ply, and replay_for_classification fills only main-line snapshots. Set-up positions,
 * variations, corrupt stream bytes, deep nesting and the evaluation chart are covered as well.
 */
#include "test_support.h"

#include "chess/fen.h"
#include "chess/replay.h"
#include "chess/san_match.h"

namespace korvane::chess {
namespace {

using Tokens = std::vector<std::string>;
using test::set_up;

// The header line that show_game writes for the Game fixture: names without ratings (1600 is left
// out, see RatingsAboveUnratedAreShown), the game number and a CRLF.
const std::string header = std::string("White - Black; game 7 \r\n");

// One game in a headless window. The state points at the window, so both live as long as the Game.
// The constructor encodes the tokens from the start position and attaches the comments.
struct Game {
    std::unique_ptr<GameState> g = std::make_unique<GameState>();
    HeadlessWindow window;

    // flags marks which tokens get a comment; encode_san_moves takes a copy, so the caller's
    // vector stays as given.
    Game(const Tokens& tokens, const std::vector<std::string>& comments = {}, const std::vector<bool>& flags = {})
    {
        g->window = &window;
        g->options.show_eval_chart = true;
        g->header.hdr_white = "White";
        g->header.hdr_black = "Black";
        g->header.hdr_white_elo = "1600";
        g->header.hdr_black_elo = "1600";
        g->header.hdr_result = "1-0";
        g->current_game = 7;
        setup_start_position(*g);
        std::vector<bool> f = flags;
        const EncodeResult r = encode_san_moves(*g, tokens, f);
        EXPECT_TRUE(r.complete) << r.error;
        // Comments go to the flagged moves in stream order.
        std::size_t next = 0;
        for (int i = 0; i < g->ply_count; ++i) {
            const std::uint8_t b = g->move_bytes[static_cast<std::size_t>(i)];
            // Bytes from 129 to 254 are moves flagged for a comment (133 below is entry 5 with
            // one). 128 closes and 255 opens a variation, so neither takes a comment.
            if (b > 128 && b < 255 && next < comments.size()) g->comment_text[i] = comments[next++];
        }
    }
    std::string text() const { return window.move_text_plain(); }
};

TEST(ShowGame, PlainGame)
{
    Game game({"e4", "e5", "Nf3", "Nc6", "Bb5"});
    show_game(*game.g);
    EXPECT_EQ(game.text(), header + "1.e4 e5 2.Nf3 Nc6 3.Bb5 \r\n1-0\r\n");
    const auto& runs = game.window.move_text().runs();
    // Four runs: the header with its second field true in game_line_colour, the moves plain, the
    // result with a leading CRLF in red, and a final CRLF.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0], (TextRun{header, true, game_line_colour}));
    EXPECT_EQ(runs[1], (TextRun{"1.e4 e5 2.Nf3 Nc6 3.Bb5 ", false, 0}));
    EXPECT_EQ(runs[2], (TextRun{"\r\n1-0", true, red_colour}));
    EXPECT_EQ(runs[3], (TextRun{"\r\n", false, 0}));
    // After showing, the game is back at its start: current_ply -1, the base level, White to move
    // and the start FEN drawn.
    EXPECT_EQ(game.g->current_ply, -1);
    EXPECT_EQ(game.g->board_level, 0);
    EXPECT_TRUE(game.g->level().white_to_move);
    EXPECT_EQ(game.window.drawn_fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Per-ply arrays: texts, levels, positions in the text (1-based).
    EXPECT_EQ(game.g->move_text[2], "Ng1-f3");
    // Text positions are 1-based: the first move starts one past the header, and its length 4 is
    // "1.e4". The line after the next subtracts 1 to read 2.Nf3 with substr.
    EXPECT_EQ(game.g->ply_text_pos[0], static_cast<int>(header.size()) + 1);
    EXPECT_EQ(game.g->ply_text_len[0], 4);
    EXPECT_EQ(game.text().substr(static_cast<std::size_t>(game.g->ply_text_pos[2] - 1), 5), "2.Nf3");
    // ply_history[i] is the position after ply i, so after the fifth ply, Bb5, level_ply is 5 and
    // Black is to move.
    EXPECT_EQ(game.g->ply_history[4].level_ply, 5);
    EXPECT_FALSE(game.g->ply_history[4].white_to_move);
    EXPECT_EQ(game.window.status_panel(message_panel), "");
}

TEST(ShowGame, RatingsAboveUnratedAreShown)
{
    Game game({"e4"});
    game.g->header.hdr_white_elo = "2450";
    game.g->header.hdr_black_elo = "1600";
    EXPECT_EQ(game_header_line(*game.g), std::string("White(2450) - Black; game 7 \r\n"));
}

TEST(ShowGame, ShortAndLongComments)
{
    Game game({"e4", "e5", "Nf3", "Nc6"}, {"!", "Good idea"}, {true, false, true, false});
    show_game(*game.g);
    // A short comment follows its move directly. A long one is its own run in comment_color with a
    // leading space, and it breaks the move pair, so Black's reply is numbered again (2...Nc6).
    EXPECT_EQ(game.text(), header + "1.e4! e5 2.Nf3 Good idea 2...Nc6 \r\n1-0\r\n");
    const auto& runs = game.window.move_text().runs();
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[1], (TextRun{"1.e4! e5 2.Nf3", false, 0}));
    EXPECT_EQ(runs[2], (TextRun{" Good idea", false, game.g->options.comment_color}));
    EXPECT_EQ(runs[3], (TextRun{" 2...Nc6 ", false, 0}));
}

TEST(ShowGame, CommentWithMarksBeforeItsText)
{
    Game game({"e4", "e5"}, {"!(strong)"}, {true, false});
    show_game(*game.g);
    // The marks before the parentheses go right after the move, and the text inside them becomes
    // the comment without the parentheses.
    EXPECT_EQ(game.text(), header + "1.e4! strong 1...e5 \r\n1-0\r\n");
}

TEST(ShowGame, FirstLevelVariation)
{
    Game game({"e4", "e5", "(", "c5", "Nf3", ")", "Nf3", "Nc6"});
    show_game(*game.g);
    // A variation starts and ends a line, sits in parentheses and is one run in variant_color[0]
    // at depth 1. The "(" byte at index 2 has no move text and no text position, and the c5 byte
    // after it is at variation level 1.
    EXPECT_EQ(game.text(), header + "1.e4 e5 \r\n( 1...c5 2.Nf3 ) \r\n2.Nf3 Nc6 \r\n1-0\r\n");
    const auto& runs = game.window.move_text().runs();
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[2], (TextRun{"\r\n( 1...c5 2.Nf3 ) \r\n", false, game.g->options.variant_color[0]}));
    EXPECT_EQ(game.g->variation_level[3], 1);
    EXPECT_EQ(game.g->move_text[2], "");
    EXPECT_EQ(game.g->move_text[3], "c7-c5");
    EXPECT_EQ(game.g->ply_text_pos[2], 0);
}

TEST(ShowGame, VariationToAWhiteMoveNumbersTheReply)
{
    Game game({"e4", "(", "d4", "d5", ")", "e5"});
    show_game(*game.g);
    // After a variation to White's move, the main line's Black reply gets its own number, 1...e5.
    EXPECT_EQ(game.text(), header + "1.e4 \r\n( 1.d4 d5 ) \r\n1...e5 \r\n1-0\r\n");
}

TEST(ShowGame, NestedVariations)
{
    Game game({"e4", "e5", "(", "c5", "Nf3", "(", "Nc3", ")", "d6", ")", "Nf3"});
    show_game(*game.g);
    // The inner variation ends its own line, and the outer one resumes on a new line with 2...d6.
    EXPECT_EQ(game.text(), header + "1.e4 e5 \r\n( 1...c5 2.Nf3 ( 2.Nc3 ) \r\n2...d6 ) \r\n2.Nf3 \r\n1-0\r\n");
}

TEST(ShowGame, TwoVariationsToOneMoveAndAVariationThatEndsTheGame)
{
    Game game({"e4", "e5", "(", "c5", ")", "(", "e6", ")", "Nf3", "(", "d4", ")"});
    show_game(*game.g);
    // Both variations to e5 replay from the position before e5, and closing the last one returns
    // depth and board level to 0.
    EXPECT_EQ(game.text(),
              header + "1.e4 e5 \r\n( 1...c5 ) \r\n( 1...e6 ) \r\n2.Nf3 \r\n( 2.d4 ) \r\n1-0\r\n");
    EXPECT_EQ(game.g->move_text[3], "c7-c5");
    EXPECT_EQ(game.g->move_text[6], "e7-e6");
    EXPECT_EQ(game.g->ply_history[6].at(8, 7), black_pawn);  // e6 played from the position before e5
    EXPECT_EQ(game.g->variation_depth, 0);
    EXPECT_EQ(game.g->board_level, 0);
}

TEST(ShowGame, CommentFlagReplaysTheEntryBelowIt)
{
    Game game({"e4"});
    // 133 is the flag 128 plus entry 5, which in the start position's move list is b2-b4; the
    // comment "!" goes with it.
    game.g->move_bytes[0] = 133;  // entry 5 with its comment
    game.g->comment_text[0] = "!";
    show_game(*game.g);
    EXPECT_EQ(game.g->move_text[0], "b2-b4");
    EXPECT_EQ(game.text(), header + "1.b4! \r\n1-0\r\n");
}

TEST(ShowGame, CheckAndMateSigns)
{
    Game game({"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"});
    show_game(*game.g);
    // Check and mate signs are appended to the short text of the move that gives them.
    EXPECT_EQ(game.text(), header + "1.e4 e5 2.Bc4 Nc6 3.Qh5 Nf6 4.Qxf7# \r\n1-0\r\n");
}

TEST(ShowGame, EvaluationChart)
{
    // The flags put the three comments on plies 0, 1 and 3, so ply 2 has none and charts 0.
    // "<+1,5>" reads the comma as a decimal point, and "mate in 3" charts as 100.
    Game game({"e4", "d5", "exd5", "Qxd5"}, {"<+0.45>", "<+1,5>", "mate in 3"}, {true, true, false, true});
    show_game(*game.g);
    const EvalChart& c = game.window.eval_chart;
    EXPECT_EQ(c.rows, 4);
    EXPECT_EQ(c.material, std::vector<double>({0, 0, 0, 0}));
    ASSERT_EQ(c.evaluation.size(), 4u);
    EXPECT_DOUBLE_EQ(c.evaluation[0], 0.45);
    EXPECT_DOUBLE_EQ(c.evaluation[1], 1.5);
    EXPECT_DOUBLE_EQ(c.evaluation[2], 0.0);
    EXPECT_DOUBLE_EQ(c.evaluation[3], 100.0);
    EXPECT_EQ(c.white_control.size(), 4u);
    // Showing a game with the chart option on leaves the analysis panel hidden, its tooltip set
    // and the focus on the game list.
    EXPECT_EQ(game.window.analysis_tooltip, "Show analysis");
    EXPECT_FALSE(game.window.analysis_panel_visible);
    EXPECT_EQ(game.window.focus, "game list");
}

TEST(ShowGame, CorruptMainLineByteEndsTheNotation)
{
    Game game({"e4", "e5", "Nf3"});
    // 99 is no entry, so the notation stops after 1.e4 and the result follows on the same line.
    // With stop_on_errors off nothing is reported; with it on, the same stream gives one message
    // naming the game.
    game.g->move_bytes[1] = 99;  // no such entry
    game.g->options.stop_on_errors = false;
    show_game(*game.g);
    EXPECT_EQ(game.text(), header + "1.e4 1-0\r\n");
    EXPECT_TRUE(game.window.messages.empty());
    EXPECT_EQ(game.g->current_ply, -1);
    EXPECT_TRUE(game.g->level().white_to_move);
    game.g->options.stop_on_errors = true;
    show_game(*game.g);
    EXPECT_EQ(game.window.messages, std::vector<std::string>({"Error in game: 7"}));
}

TEST(ShowGame, VariationsNestedTooDeepEndTheReplay)
{
    // 21 nested variations, each to the first move of the one before.
    Tokens tokens = {"e4"};
    for (int d = 0; d < 21; ++d) {
        tokens.push_back("(");
        tokens.push_back(d % 2 == 0 ? "d4" : "e4");
    }
    for (int d = 0; d < 21; ++d) tokens.push_back(")");
    auto g = std::make_unique<GameState>();
    HeadlessWindow window;
    g->window = &window;
    setup_start_position(*g);
    std::vector<bool> flags;
    const EncodeResult r = encode_san_moves(*g, tokens, flags);
    // The import keeps what the level stack holds and drops the variation that goes too deep.
    EXPECT_TRUE(r.complete);
    EXPECT_NE(r.error.find(variations_too_deep_message), std::string::npos);
    window.messages.clear();
    show_game(*g);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(g->board_level, 0);
    // A stream built by hand with the same nesting replays to the error end.
    int i = 0;
    // The hand-built stream mirrors the tokens: 11 for e4 and 9 for d4, a 255 opening each
    // variation, and 21 closing 128s.
    g->move_bytes[static_cast<std::size_t>(i++)] = 11;
    for (int d = 0; d < 21; ++d) {
        g->move_bytes[static_cast<std::size_t>(i++)] = 255;
        g->move_bytes[static_cast<std::size_t>(i++)] = d % 2 == 0 ? 9 : 11;
    }
    for (int d = 0; d < 21; ++d) g->move_bytes[static_cast<std::size_t>(i++)] = 128;
    g->ply_count = i;
    g->current_game = 3;
    show_game(*g);
    // The replay ends with the error message for game 3, back at the base level and the start ply.
    EXPECT_EQ(window.messages.back(), "Error in game: 3");
    EXPECT_EQ(g->board_level, 0);
    EXPECT_EQ(g->current_ply, -1);
}

TEST(ShowGame, IndexOneBeyondTheListIsTheLastMove)
{
    Game game({"e4"});
    game.g->move_bytes[0] = 21;  // one beyond the 20 moves: h2-h3
    show_game(*game.g);
    EXPECT_EQ(game.g->move_text[0], "h2-h3");
}

TEST(ShowGame, NullMovePassesTheTurn)
{
    Game game({"e4", "--", "d4"});
    show_game(*game.g);
    // The null move is shown as "--" and passes the turn, so d4 is White's second move.
    EXPECT_EQ(game.text(), header + "1.e4 -- 2.d4 \r\n1-0\r\n");
}

TEST(ShowGame, TrainingModeLeavesThePaneEmpty)
{
    Game game({"e4", "e5"});
    game.g->options.training_mode = true;
    show_game(*game.g);
    // Training mode writes no text but still fills move_text for each ply.
    EXPECT_EQ(game.text(), "");
    EXPECT_EQ(game.g->move_text[1], "e7-e5");
}

TEST(ShowGame, SetUpPositionWaitsForAClick)
{
    auto g = std::make_unique<GameState>();
    HeadlessWindow window;
    g->window = &window;
    g->current_game = 1;
    set_up(*g, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    std::vector<bool> flags;
    ASSERT_TRUE(encode_san_moves(*g, {"Kd7", "e4", "Kc6"}, flags).complete);
    // Encoding plays the moves on the board, so set_up is called again to restore the set-up
    // position. The encoded stream stays, as the shown text proves.
    set_up(*g, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    show_game(*g);
    // A set-up game waits for a click, with the side to move and a prompt in the status panels.
    // end_setup_wait(g, true) ends the wait, clears the prompt and keeps Black to move.
    EXPECT_TRUE(g->skip_board_click);
    EXPECT_EQ(window.status_panel(move_panel), "Black to move");
    EXPECT_EQ(window.status_panel(message_panel), "Click on the board to go on");
    // The move text stays in view while the position waits.
    EXPECT_TRUE(window.move_text_visible);
    EXPECT_NE(window.move_text_plain().find("1...Kd7 2.e4 Kc6 "), std::string::npos);
    end_setup_wait(*g, true);
    EXPECT_FALSE(g->skip_board_click);
    EXPECT_EQ(window.status_panel(message_panel), "");
    EXPECT_TRUE(window.move_text_visible);
    EXPECT_FALSE(g->level().white_to_move);
}

// A set-up position with Black to move is move 1 on the board and in the
// FEN, and so is the position after Black's first move restored.
TEST(ShowGame, SetUpPositionWithBlackToMoveIsMoveOne)
{
    auto g = std::make_unique<GameState>();
    HeadlessWindow window;
    g->window = &window;
    set_up(*g, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    std::vector<bool> flags;
    ASSERT_TRUE(encode_san_moves(*g, {"Kd7", "e4", "Kc6"}, flags).complete);
    set_up(*g, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    show_game(*g);
    end_setup_wait(*g, true);
    EXPECT_EQ(window.drawn_fen, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    // FEN counters after each restored ply: Black's first move, Kd7, makes the full-move number 2,
    // and e4 sets e3 as the e.p. square.
    const char* after[] = {"8/3k4/8/8/8/8/4P3/4K3 w - - 1 2", "8/3k4/8/8/4P3/8/8/4K3 b - e3 0 2",
                           "8/8/2k5/8/4P3/8/8/4K3 w - - 1 3"};
    for (int ply = 0; ply < 3; ++ply) {
        ASSERT_FALSE(restore_position(*g, ply));
        EXPECT_EQ(fen_of(g->level()), after[ply]) << ply;
    }
    // The position right after a replay step counts Black's next ply. The
    // replay takes the side to move from the board, as navigation leaves it
    // at the start.
    ASSERT_FALSE(restore_position(*g, first_ply));
    g->level().white_to_move = !g->level().white_to_move;
    replay_to_move(*g, 1);
    EXPECT_FALSE(g->level().white_to_move);
    EXPECT_EQ(fen_of(g->level()), after[1]);
}

TEST(ShowGame, EndingMarker)
{
    auto g = std::make_unique<GameState>();
    HeadlessWindow window;
    g->window = &window;
    // ending_from_ply 0 puts the marker [P0] before the first move, and ply_text_pos points past
    // it at 1.Kd1.
    g->options.ending_from_ply = 0;
    g->header.hdr_result = "1-0";
    set_up(*g, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    std::vector<bool> flags;
    ASSERT_TRUE(encode_san_moves(*g, {"Kd1", "Kd8", "Kc1", "Kc8", "Kd1"}, flags).complete);
    set_up(*g, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    show_game(*g);
    end_setup_wait(*g, true);
    const std::string text = window.move_text_plain();
    EXPECT_NE(text.find("[P0]1.Kd1 Kd8 2.Kc1 Kc8 3.Kd1 "), std::string::npos) << text;
    const std::size_t at = text.find("1.Kd1");
    EXPECT_EQ(g->ply_text_pos[0], static_cast<int>(at) + 1);
    EXPECT_EQ(g->ply_text_pos[4], static_cast<int>(text.find("3.Kd1")) + 1);
}

// Move numbers of set-up games with Black to move first, ending after a
// move of either side, with long comments and a variation. The set-up
// record's move-number byte is 0, so the first move is "1...".
struct SetUpNumbering {
    const char* name;
    Tokens tokens;
    std::vector<std::string> comments;
    std::vector<bool> flags;
    const char* moves;  // the move text between the header line and the result line
};

TEST(ShowGame, SetUpGameNumbering)
{
    // Among the rows, a long comment on White's last move ends the line without a trailing space,
    // while one on Black's keeps it. A long comment on Black's first move leaves White's reply
    // numbered 2.e4.
    const SetUpNumbering cases[] = {
        {"ends after White", {"Kd7", "e4"}, {}, {}, "1...Kd7 2.e4 \r\n"},
        {"ends after Black", {"Kd7", "e4", "Kc6"}, {}, {}, "1...Kd7 2.e4 Kc6 \r\n"},
        {"long comment on the last move, White's",
         {"Kd7", "e4"},
         {"White pushes"},
         {false, true},
         "1...Kd7 2.e4 White pushes\r\n"},
        {"long comment on the last move, Black's",
         {"Kd7", "e4", "Kc6"},
         {"Black waits"},
         {false, false, true},
         "1...Kd7 2.e4 Kc6 Black waits \r\n"},
        {"long comment on White's move before Black's reply",
         {"Kd7", "e4", "Kc6", "Kd2"},
         {"White pushes"},
         {false, true, false, false},
         "1...Kd7 2.e4 White pushes 2...Kc6 3.Kd2 \r\n"},
        {"long comment on Black's first move",
         {"Kd7", "e4"},
         {"Black comes"},
         {true, false},
         "1...Kd7 Black comes 2.e4 \r\n"},
        {"variation to Black's first move",
         {"Kd7", "(", "Kf7", "e4", ")", "e4", "Kc6"},
         {},
         {},
         "1...Kd7 \r\n( 1...Kf7 2.e4 ) \r\n2.e4 Kc6 \r\n"},
        {"variation to White's last move",
         {"Kd7", "e4", "(", "Kd2", "Kc6", ")"},
         {},
         {},
         "1...Kd7 2.e4 \r\n( 2.Kd2 Kc6 ) \r\n"},
    };
    const char* fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
    for (const SetUpNumbering& c : cases) {
        auto g = std::make_unique<GameState>();
        HeadlessWindow window;
        g->window = &window;
        g->current_game = 7;
        g->header.hdr_white = "White";
        g->header.hdr_black = "Black";
        g->header.hdr_result = "1-0";
        set_up(*g, fen);
        std::vector<bool> flags = c.flags;
        ASSERT_TRUE(encode_san_moves(*g, c.tokens, flags).complete) << c.name;
        std::size_t next = 0;
        for (int i = 0; i < g->ply_count; ++i) {
            const std::uint8_t b = g->move_bytes[static_cast<std::size_t>(i)];
            if (b > 128 && b < 255 && next < c.comments.size()) g->comment_text[i] = c.comments[next++];
        }
        set_up(*g, fen);
        show_game(*g);
        end_setup_wait(*g, true);
        const std::string text = window.move_text_plain();
        // Cut the header, which matches the fixture's because no ratings are set, then everything
        // from the last result line on.
        const std::string moves = text.substr(header.size());
        const std::size_t result = moves.rfind("1-0\r\n");
        ASSERT_NE(result, std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(moves.substr(0, result), c.moves) << c.name;
    }
}

TEST(ReplayToMove, WholeGameMatchesShowGameInBlack)
{
    Game game({"e4", "e5", "(", "c5", "Nf3", ")", "Nf3", "Nc6"});
    show_game(*game.g);
    const std::string full = game.text();
    replay_to_move(*game.g, game.g->ply_count - 1);
    // Replaying to the last ply rebuilds the same text as show_game, and the runs holding the
    // final main-line moves have colour 0.
    EXPECT_EQ(game.text(), full);
    for (const TextRun& r : game.window.move_text().runs()) {
        if (r.text.find("Nc6") != std::string::npos) {
            EXPECT_EQ(r.colour, 0u);
        }
    }
    EXPECT_EQ(game.g->current_ply, game.g->ply_count - 1);
}

TEST(ReplayToMove, InsideAVariationAndOnMarkers)
{
    Game game({"e4", "e5", "(", "c5", "Nf3", ")", "Nf3", "Nc6"});
    show_game(*game.g);
    // Replaying to c5 writes the text only up to that move, leaves the board at level 2 and
    // selects the move. selection_start is 0-based, so it is ply_text_pos minus 1.
    replay_to_move(*game.g, 3);  // 1...c5
    EXPECT_EQ(game.g->board_level, 2);
    EXPECT_EQ(game.g->current_ply, 3);
    EXPECT_EQ(game.text(), header + "1.e4 e5 \r\n( 1...c5 ");
    EXPECT_EQ(game.window.selection_start, game.g->ply_text_pos[3] - 1);
    EXPECT_EQ(game.window.selection_length, game.g->ply_text_len[3]);
    replay_to_move(*game.g, 5);  // the closing 128 selects 2.Nf3 of the variation
    EXPECT_EQ(game.window.selection_start, game.g->ply_text_pos[4] - 1);
    replay_to_move(*game.g, 2);  // the opening 255 selects e5
    EXPECT_EQ(game.window.selection_start, game.g->ply_text_pos[1] - 1);
    // Selecting e5 through the opening 255 still leaves the board at level 2.
    EXPECT_EQ(game.g->board_level, 2);
    const int before = game.window.selection_start;
    replay_to_move(*game.g, 50);  // beyond the game: nothing
    EXPECT_EQ(game.window.selection_start, before);
}

TEST(ReplayForClassification, SnapshotsOfMainLineMoves)
{
    Game game({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1", "b5"});
    game.g->options.book_depth = 10;
    // book_depth 10 replays ten main-line moves and fills move_text and ply_history from index 1.
    // So move_text[1] is e2-e4, ply_history[1] has the pawn on e4, and index 11 stays empty.
    EXPECT_EQ(replay_for_classification(*game.g), 10);
    EXPECT_EQ(game.g->move_text[1], "e2-e4");
    EXPECT_EQ(game.g->move_text[10], "Bf8-e7");
    EXPECT_EQ(game.g->move_text[11], "");
    EXPECT_EQ(game.g->ply_history[1].at(6, 7), white_pawn);
    EXPECT_EQ(game.window.move_text_plain(), "");

    Game v({"e4", "e5", "(", "c5", ")", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O"});
    v.g->options.book_depth = 10;
    EXPECT_EQ(replay_for_classification(*v.g), 7);
    EXPECT_EQ(v.g->move_text[7], "Bb5-a4");  // 10 bytes cover 7 main-line moves
    EXPECT_EQ(v.g->move_text[8], "");

    Game z({"e4", "e5", "Nf3", "Nc6", "Bb5"});
    z.g->move_bytes[3] = 0;
    // A zero byte ends the main line, so zeroing the fourth byte leaves three moves.
    EXPECT_EQ(replay_for_classification(*z.g), 3);
    EXPECT_EQ(z.g->move_text[3], "Ng1-f3");
    EXPECT_EQ(z.g->move_text[4], "");

    // A shorter game after a longer one: the count says where this game's entries end.
    Game a({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"});
    EXPECT_EQ(replay_for_classification(*a.g), 6);
    a.g->move_bytes[2] = 0;
    // Entries past the returned count are not cleared: move_text[5] still holds Bf1-b5 from the
    // first run.
    EXPECT_EQ(replay_for_classification(*a.g), 2);
    EXPECT_EQ(a.g->move_text[5], "Bf1-b5");
}

}  // namespace
}  // namespace korvane::chess
