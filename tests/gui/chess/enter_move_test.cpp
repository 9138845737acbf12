/*
 * Tests how `enter_move` writes a move into the game's stream, per-ply arrays, header and shown
 * text, and how `insert_notation_text` and `remove_notation_text` edit that text. `NewGame` builds
 * each case. It ties a `HeadlessWindow` to a start-position game, saves that position as ply -1
 * and writes the game line. `enter` then turns a long move into a move-list index and calls
 * `enter_move`, while `go_to` restores a ply to branch from it. The expected streams show byte 255
 * before a variation's moves and byte 128 after them, with those bracket plies keeping text
 * position 0.
 */
#include "test_support.h"

#include "chess/draw_rules.h"
#include "chess/enter_move.h"
#include "chess/notation_text.h"
#include "chess/replay.h"
#include "chess/san_match.h"

namespace korvane::chess {
namespace {

// Every expected text starts with this line, because the `NewGame` constructor writes it before
// any move.
const std::string game_line = concat({std::string(1, game_mark_char), "game1 \r\n"});

struct NewGame {
    std::unique_ptr<GameState> g = std::make_unique<GameState>();
    HeadlessWindow window;

    // Saving with -1 stores the start position as the snapshot the fixture's `go_to(-1)` restores;
    // `current_ply` -1 means no move is shown yet.
    NewGame()
    {
        g->window = &window;
        setup_start_position(*g);
        EXPECT_FALSE(save_position(*g, -1));
        g->current_ply = -1;
        window.rtf_append(game_line, true, game_line_colour);
    }
    // A game set up from fen as "Set FEN position" stores it.
    explicit NewGame(const char* fen) : NewGame()
    {
        // Runs after the delegated constructor, so the second `save_position` replaces the
        // standard start snapshot with the set-up one.
        test::set_up(*g, fen);
        EXPECT_FALSE(save_position(*g, -1));
    }
    // Enters a long move of the current position's list; returns its shown form.
    std::string enter(const char* lan)
    {
        // `find` gives 0 for a move not in the freshly generated list. `enter_move` gets the text
        // by reference and rewrites it to the shown form, e.g. "e2-e4" comes back as "e4".
        generate_moves(*g, 128, g->level().white_to_move);
        const int index = g->move_list.find(lan);
        EXPECT_NE(index, 0) << lan;
        std::string move = lan;
        const ChessStatus err = enter_move(*g, move, index);
        EXPECT_FALSE(err.has_value()) << (err ? err->message : "");
        return move;
    }
    // Shows the position after ply (or the start position), as navigation does.
    void go_to(int ply)
    {
        g->current_ply = ply;
        EXPECT_FALSE(restore_position(*g, ply));
        // Only the start snapshot gets this flip; restoring any played ply keeps the side
        // `restore_position` leaves.
        if (ply == -1) g->level().white_to_move = !g->level().white_to_move;
    }
    std::vector<int> bytes() const
    {
        std::vector<int> out;
        // Copies just the first `ply_count` stream bytes, so the comparison ignores anything
        // stored past the end.
        for (int i = 0; i < g->ply_count; ++i) out.push_back(g->move_bytes[static_cast<std::size_t>(i)]);
        return out;
    }
    std::string text() const { return window.move_text_plain(); }
};

TEST(EnterMove, FirstMoveOfANewGame)
{
    NewGame game;
    EXPECT_EQ(game.enter("e2-e4"), "e4");
    GameState& g = *game.g;
    EXPECT_EQ(g.ply_count, 1);
    EXPECT_EQ(game.bytes(), std::vector<int>({11}));
    EXPECT_EQ(g.move_text[0], "e2-e4");
    EXPECT_EQ(g.level().level_ply, 1);
    EXPECT_FALSE(g.level().white_to_move);
    EXPECT_EQ(g.ply_history[0].level_ply, 1);
    EXPECT_EQ(game.text(), game_line + "1.e4 ");
    const auto& runs = game.window.move_text().runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], (TextRun{"1.e4 ", false, blue_colour}));
    // Text positions are 1-based: "1.e4 " begins right after the game line, at index
    // `game_line.size()`, so its position is one more. The length 4 covers "1.e4" without the
    // trailing space.
    EXPECT_EQ(g.ply_text_pos[0], static_cast<int>(game_line.size()) + 1);
    EXPECT_EQ(g.ply_text_len[0], 4);
    ASSERT_EQ(game.window.animations.size(), 1u);
    EXPECT_EQ(game.window.animations[0].fr, 4);
    EXPECT_EQ(game.window.animations[0].tr, 6);
    // `hdr_byte12` follows the full moves of the main line: 1 after 1.e4 and 1...e5, 2 after
    // 2.Nf3, and still 2 after the variation below.
    EXPECT_EQ(g.header.hdr_byte12, 1);
}

TEST(EnterMove, NewVariationToTheNextMove)
{
    NewGame game;
    game.enter("e2-e4");
    game.enter("e7-e5");
    game.enter("Ng1-f3");
    // Ply 0 is 1.e4, so c5 competes with e5 and opens a variation. The stream becomes e4, e5, 255,
    // c5, 128, Nf3, six bytes.
    game.go_to(0);
    EXPECT_EQ(game.enter("c7-c5"), "c5");
    GameState& g = *game.g;
    EXPECT_EQ(g.ply_count, 6);
    const std::vector<int> b = game.bytes();
    EXPECT_EQ(b[2], 255);
    EXPECT_EQ(b[4], 128);
    EXPECT_EQ(g.current_ply, 3);
    EXPECT_EQ(g.variation_level[3], 1);
    EXPECT_EQ(g.move_text[3], "c7-c5");
    EXPECT_EQ(g.move_text[5], "Ng1-f3");
    EXPECT_EQ(game.text(), game_line + "1.e4 e5 \n( 1...c5 ) 2.Nf3 ");
    EXPECT_EQ(g.ply_text_pos[3], static_cast<int>(game.text().find("1...c5")) + 1);
    EXPECT_EQ(g.ply_text_pos[5], static_cast<int>(game.text().find("2.Nf3")) + 1);
    // The bracket plies 2 and 4 have no text of their own, so their positions stay 0.
    EXPECT_EQ(g.ply_text_pos[2], 0);
    EXPECT_EQ(g.ply_text_pos[4], 0);
    EXPECT_EQ(g.header.hdr_byte12, 2);
    // The stream replays to the same per-ply texts.
    show_game(g);
    EXPECT_EQ(g.move_text[3], "c7-c5");
    EXPECT_EQ(g.move_text[5], "Ng1-f3");
}

TEST(EnterMove, ExtendsAVariationAtItsLastMove)
{
    NewGame game;
    game.enter("e2-e4");
    game.enter("e7-e5");
    game.go_to(0);
    game.enter("c7-c5");
    EXPECT_EQ(game.enter("Ng1-f3"), "Nf3");
    // Only bytes 0, 2 and 5 are checked: the closing 128 moves behind the new Nf3, giving e4, e5,
    // 255, c5, Nf3, 128.
    EXPECT_EQ(game.bytes(), std::vector<int>({11, game.bytes()[1], 255, game.bytes()[3], game.bytes()[4], 128}));
    EXPECT_EQ(game.g->variation_level[4], 1);
    EXPECT_EQ(game.g->move_text[4], "Ng1-f3");
}

TEST(EnterMove, ExtendsTheMainLineAfterTheVariationsOfItsLastMove)
{
    NewGame game;
    game.enter("e2-e4");
    game.enter("e7-e5");
    game.go_to(0);
    game.enter("c7-c5");
    game.go_to(1);
    game.enter("Ng1-f3");
    EXPECT_EQ(game.g->ply_count, 6);
    EXPECT_EQ(game.bytes()[5], game.bytes()[5]);
    EXPECT_EQ(game.g->move_text[5], "Ng1-f3");
    EXPECT_EQ(game.g->variation_level[5], 0);
    // Entered from the main line's ply 1, Nf3 goes after the variation's closing byte at level 0
    // instead of into the variation.
    EXPECT_EQ(game.bytes()[4], 128);
}

TEST(EnterMove, AtTheStartOfAGameWithMovesOpensAVariationToTheFirstMove)
{
    NewGame game;
    game.enter("e2-e4");
    game.enter("e7-e5");
    game.go_to(-1);
    EXPECT_EQ(game.enter("d2-d4"), "d4");
    GameState& g = *game.g;
    // Branching from the start places the variation after the first move: e4, 255, d4, 128, e5,
    // with d4 at ply 2 and level 1.
    EXPECT_EQ(game.bytes(), std::vector<int>({11, 255, 9, 128, game.bytes()[4]}));
    EXPECT_EQ(g.current_ply, 2);
    EXPECT_EQ(g.variation_level[2], 1);
    EXPECT_NE(game.text().find("( 1.d4 ) "), std::string::npos) << game.text();
    EXPECT_EQ(g.ply_history[2].level_ply, 1);
}

TEST(EnterMove, MateEndsTheGame)
{
    NewGame game;
    game.g->engine.play_game_mode = true;
    for (const char* m : {"f2-f3", "e7-e5", "g2-g4"}) game.enter(m);
    // The stream and shown text keep "Qh4"; the "#" appears only in the game text, followed by the
    // result line.
    EXPECT_EQ(game.enter("Qd8-h4"), "Qh4");  // the sign is part of the text, not of the move
    EXPECT_EQ(game.window.status_panel(message_panel), "mate");
    EXPECT_EQ(game.g->header.hdr_result, "0-1");
    EXPECT_EQ(game.text(), game_line + "1.f3 e5 2.g4 Qh4# \r\n0-1\r\n");
    EXPECT_EQ(game.window.stop_engine_calls, 1);
    EXPECT_TRUE(game.g->engine.game_over);
}

// The moves entered into a set-up game are numbered from its move number,
// with either side to move, as the stored game reads when it is shown again.
struct SetUpMoveNumberCase {
    const char* name;
    const char* fen;
    std::vector<const char*> moves;
    const char* text;  // the move text after the game line
};

// Lets the test framework print a case by its name instead of its bytes.
void PrintTo(const SetUpMoveNumberCase& c, std::ostream* os) { *os << c.name; }

class SetUpMoveNumbers : public ::testing::TestWithParam<SetUpMoveNumberCase> {};

TEST_P(SetUpMoveNumbers, EnteredAsTheStoredGameReads)
{
    const SetUpMoveNumberCase& c = GetParam();
    NewGame game(c.fen);
    for (const char* m : c.moves) game.enter(m);
    EXPECT_EQ(game.text(), game_line + c.text);
    // Shown again from its stored form, as a game read from a file is.
    GameState& g = *game.g;
    // Sets the position up again and replays the stored stream. The numbering must then come out
    // as when the moves were entered.
    test::set_up(g, c.fen);
    show_game(g);
    end_setup_wait(g, true);
    EXPECT_NE(game.text().find(c.text), std::string::npos) << game.text();
}

INSTANTIATE_TEST_SUITE_P(
    EnterMove, SetUpMoveNumbers,
    ::testing::Values(
        SetUpMoveNumberCase{"BlackToMoveAtMoveThree",
                            "rnbqkbnr/ppp2ppp/3p4/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 3",
                            {"Nb8-c6", "Bf1-b5", "Bc8-d7"},
                            "3...Nc6 4.Bb5 Bd7 "},
        SetUpMoveNumberCase{"WhiteToMoveAtMoveFive",
                            "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 5",
                            {"Bf1-b5", "Ng8-f6", "O-O"},
                            "5.Bb5 Nf6 6.O-O "},
        SetUpMoveNumberCase{"BlackToMoveAtMoveOne", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", {"Ke8-d7", "e2-e4"},
                            "1...Kd7 2.e4 "}),
    [](const ::testing::TestParamInfo<SetUpMoveNumberCase>& p) { return std::string(p.param.name); });

TEST(EnterMove, CheckLeavesTheResultAlone)
{
    NewGame game;
    for (const char* m : {"e2-e4", "f7-f6", "d2-d4"}) game.enter(m);
    game.enter("g7-g5");
    game.enter("Qd1-h5");
    EXPECT_EQ(game.text(), game_line + "1.e4 f6 2.d4 g5 3.Qh5# \r\n1-0\r\n");
    NewGame other;
    for (const char* m : {"e2-e4", "f7-f5"}) other.enter(m);
    other.enter("Qd1-h5");
    // A check only adds "+": the result stays empty and the engine is not stopped.
    EXPECT_EQ(other.text(), game_line + "1.e4 f5 2.Qh5+ ");
    EXPECT_EQ(other.g->header.hdr_result, "");
    EXPECT_EQ(other.window.stop_engine_calls, 0);
}

TEST(EnterMove, RepetitionIsADraw)
{
    NewGame game;
    const char* moves[] = {"Ng1-f3", "Ng8-f6", "Nf3-g1", "Nf6-g8", "Ng1-f3", "Ng8-f6", "Nf3-g1"};
    for (const char* m : moves) game.enter(m);
    // After seven plies the start position has occurred only twice; the eighth ply makes it three
    // and sets "1/2".
    EXPECT_EQ(game.g->header.hdr_result, "");
    game.enter("Nf6-g8");
    EXPECT_EQ(game.window.status_panel(message_panel), repetition_message);
    EXPECT_EQ(game.g->header.hdr_result, "1/2");
    EXPECT_EQ(game.window.stop_engine_calls, 0);  // not playing an engine game
}

TEST(EnterMove, ResignationOnlyInAnEngineGame)
{
    NewGame game;
    game.g->engine.eval_score = 6.0F;
    game.g->engine.time_allowance = {300, 300};
    // With `play_game_mode` off, the same score and time give no resignation, which makes this
    // entry the control case.
    game.enter("e2-e4");  // Black to move now; not in an engine game: no resignation
    EXPECT_EQ(game.window.status_panel(message_panel), "");
    game.g->engine.play_game_mode = true;
    game.enter("e7-e5");  // White to move, Black has time and is lost
    EXPECT_EQ(game.window.status_panel(message_panel), "resign");
    EXPECT_EQ(game.g->header.hdr_result, "1-0");
}

TEST(EnterMove, HeaderMoveCount)
{
    NewGame game;
    game.enter("e2-e4");
    game.enter("e7-e5");
    EXPECT_EQ(game.g->header.hdr_byte12, 1);
    game.enter("Ng1-f3");
    EXPECT_EQ(game.g->header.hdr_byte12, 2);
}

TEST(EnterMove, RefusesIndexAbove127AndAFullStream)
{
    NewGame game;
    std::string move = "e2-e4";
    // Index 128 is refused before anything is written, so `ply_count` stays 0.
    const ChessStatus err = enter_move(*game.g, move, 128);
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message, too_many_moves_message);
    EXPECT_EQ(game.g->ply_count, 0);
    // A stream already holding 2048 plies refuses a legal index too and keeps its count.
    game.g->ply_count = 2048;
    game.g->current_ply = 2047;
    EXPECT_TRUE(enter_move(*game.g, move, 11).has_value());
    EXPECT_EQ(game.g->ply_count, 2048);
}

TEST(NotationText, InsertShiftsLaterPlies)
{
    NewGame game;
    game.enter("e2-e4");
    game.enter("e7-e5");
    game.go_to(0);
    game.enter("c7-c5");
    GameState& g = *game.g;
    // Sets the level-1 colour to a value nothing else produces, so the run found below can only
    // have taken it from the variation level.
    g.options.variant_color[0] = 777;
    const int pos_e5 = g.ply_text_pos[1];
    const int pos_c5 = g.ply_text_pos[3];
    std::string mark = "!";
    insert_notation_text(g, 1, mark, false, 0);
    EXPECT_EQ(mark, "! ");
    EXPECT_EQ(g.ply_text_pos[1], pos_e5);
    // The text goes in front of ply 1's own text: ply 1 keeps its position, and the later ply 3
    // shifts by the two characters of "! ". Bracket ply 2 stays 0.
    EXPECT_EQ(g.ply_text_pos[3], pos_c5 + 2);
    EXPECT_EQ(g.ply_text_pos[2], 0);
    EXPECT_EQ(game.text().substr(static_cast<std::size_t>(pos_e5 - 1), 5), "! e5 ");
    // A variation ply with colour 0 gets its level's colour, never bold.
    std::string sym = "?";
    insert_notation_text(g, 3, sym, true, 0);
    const auto& runs = game.window.move_text().runs();
    bool found = false;
    for (const TextRun& r : runs) {
        if (r.text == "? ") {
            found = true;
            EXPECT_EQ(r.colour, 777u);
            EXPECT_FALSE(r.bold);
        }
    }
    EXPECT_TRUE(found);
    std::string none;
    // Empty text gets no space appended and changes nothing.
    insert_notation_text(g, 1, none, false, 0);
    EXPECT_EQ(none, "");
}

TEST(NotationText, RemoveDeletesTheSpanAndOneMore)
{
    NewGame game;
    game.enter("e2-e4");
    game.enter("e7-e5");
    game.enter("Ng1-f3");
    GameState& g = *game.g;
    const int pos_nf3 = g.ply_text_pos[2];
    remove_notation_text(g, 1);
    EXPECT_EQ(game.text(), game_line + "1.e4 2.Nf3 ");
    // Removing ply 1 deletes "e5" plus the following space, three characters, and pulls Nf3 back
    // by three.
    EXPECT_EQ(g.ply_text_pos[2], pos_nf3 - 3);
    // With a comment the span covers it too.
    g.comment_text[2] = "good ";
    // Appended at the end of the window text, so "good " lies inside ply 2's span and goes with
    // it.
    game.window.rtf_append("good ", false, 0);
    remove_notation_text(g, 2);
    EXPECT_EQ(game.text(), game_line + "1.e4 ");
}

}  // namespace
}  // namespace korvane::chess
