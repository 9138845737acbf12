/*
 * Tests summarize_game_moves, which replays a move-byte stream on a separate work game and returns
 * the moves text for a ply range. It also tests EndingTracker, which records an ending class once
 * that class holds over enough quiet plies. stream_of turns SAN tokens into the byte stream with
 * encode_san_moves, and summarize sets the display options around each replay.
 */
#include "test_support.h"

#include "chess/game_summary.h"
#include "chess/san_match.h"

namespace korvane::chess {
namespace {

std::vector<std::uint8_t> stream_of(const std::vector<std::string>& tokens)
{
    auto g = std::make_unique<GameState>();
    setup_start_position(*g);
    std::vector<bool> flags;
    EXPECT_TRUE(encode_san_moves(*g, tokens, flags).complete);
    return std::vector<std::uint8_t>(g->move_bytes.begin(), g->move_bytes.begin() + g->ply_count);
}

// from and to are 1-based plies: over seven plies, 1 to 6 gives "e4 e5 | Nf3 Nc6 | Bb5 a6 | ",
// with a bar after each Black move, and 9 to 12 gives nothing.
GameSummary summarize(const std::vector<std::uint8_t>& bytes, int from, int to, bool ending = false)
{
    GameOptions o;
    o.show_moves = true;
    o.show_ending = ending;
    o.initial_moves_from = from;
    o.initial_moves_to = to;
    auto work = std::make_unique<GameState>();
    return summarize_game_moves(*work, bytes, o);
}

TEST(GameSummary, MovesColumn)
{
    const auto bytes = stream_of({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4"});
    EXPECT_EQ(summarize(bytes, 1, 6).moves_text, "e4 e5 | Nf3 Nc6 | Bb5 a6 | ");
    EXPECT_EQ(summarize(bytes, 2, 3).moves_text, "e5 | Nf3 ");
    EXPECT_EQ(summarize(bytes, 9, 12).moves_text, "");
}

TEST(GameSummary, VariationsAndCommentsDoNotDisturbTheCount)
{
    const auto bytes = stream_of({"e4", "e5", "(", "c5", "Nf3", ")", "Nf3", "Nc6"});
    std::vector<std::uint8_t> flagged = bytes;
    // With the top bit set, the first byte still reads as e4, and the bracketed c5 Nf3 is left out
    // of the ply count.
    flagged[0] = static_cast<std::uint8_t>(flagged[0] | 128);
    EXPECT_EQ(summarize(flagged, 1, 4).moves_text, "e4 e5 | Nf3 Nc6 | ");
}

TEST(GameSummary, BadByteEndsTheReplay)
{
    auto bytes = stream_of({"e4", "e5", "Nf3", "Nc6"});
    // A byte of 99 and a byte of 0 both stop the replay, so only the plies before them are kept.
    bytes[2] = 99;
    EXPECT_EQ(summarize(bytes, 1, 6).moves_text, "e4 e5 | ");
    bytes[2] = 0;
    EXPECT_EQ(summarize(bytes, 1, 6).moves_text, "e4 e5 | ");
}

TEST(GameSummary, CurrentGameIsUntouched)
{
    auto current = test::start_game();
    auto work = std::make_unique<GameState>();
    const auto before = current->board;
    GameOptions o;
    o.show_moves = true;
    summarize_game_moves(*work, stream_of({"e4", "e5"}), o);
    EXPECT_EQ(current->board, before);
}

TEST(EndingTracker, FiveQuietPliesConfirmAClass)
{
    EndingTracker t;
    for (int i = 0; i < 4; ++i) t.quiet_ply("R3");
    EXPECT_EQ(t.endings()[0], "");
    t.quiet_ply("R3");
    EXPECT_EQ(t.endings()[0], "R3");
}

TEST(EndingTracker, ADifferentClassBreaksTheRunAndStartsNothing)
{
    EndingTracker t;
    for (int i = 0; i < 3; ++i) t.quiet_ply("R3");
    t.quiet_ply("P0");  // breaks the run; does not become the candidate
    for (int i = 0; i < 4; ++i) t.quiet_ply("P0");
    EXPECT_EQ(t.endings()[0], "");
    t.quiet_ply("P0");
    EXPECT_EQ(t.endings()[0], "P0");
    // "" and a class already recorded pass over without breaking the next run.
    for (int i = 0; i < 3; ++i) t.quiet_ply("draw");
    t.quiet_ply("");
    t.quiet_ply("P0");
    t.quiet_ply("draw");
    t.quiet_ply("draw");
    // Five draw plies in all, with the empty class and the already recorded P0 between them, fill
    // the second slot.
    EXPECT_EQ(t.endings()[1], "draw");
}

}  // namespace
}  // namespace korvane::chess
