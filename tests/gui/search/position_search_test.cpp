// The per-game test of the position and pawn-structure searches on small
// fixtures: the ECO window, the ply window, variations, side to move, the
// pawn search's early end, set-up games and streams the game model cannot
// replay.
#include "search/position_search.h"

#include "search_fixture.h"

#include <gtest/gtest.h>

namespace korvane::search {
namespace {

using test::board_after;
using test::import_pgn;
using test::move_code;
using test::pgn_game;
using test::stored_record;
using test::stored_records;

struct WindowCase {
    const char* name;
    const char* eco;
    int mode;
    const char* lower;
    const char* upper;
};

class EcoWindowTable : public ::testing::TestWithParam<WindowCase> {};

TEST_P(EcoWindowTable, Bounds)
{
    const WindowCase& c = GetParam();
    const EcoWindow w = position_eco_window(c.eco, c.mode);
    EXPECT_EQ(w.lower, c.lower);
    EXPECT_EQ(w.upper, c.upper);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EcoWindowTable,
    ::testing::Values(WindowCase{"Code", "B22", 1, "B22", "B22"}, WindowCase{"Tens", "B22", 2, "B20", "B29"},
                      WindowCase{"Letter", "B22", 3, "B00", "B99"}, WindowCase{"All", "B22", 4, "A00", "E99"},
                      WindowCase{"OtherMode", "B22", 0, "", ""},
                      WindowCase{"SubCodeCut", "B22/07", 1, "B22", "B22"},
                      WindowCase{"SubCodeTens", "B22/07", 2, "B20", "B29"},
                      // A game without code limits nothing.
                      WindowCase{"NoCodeMode1", "", 1, "A00", "E99"}, WindowCase{"NoCodeMode2", "", 2, "A00", "E99"},
                      WindowCase{"NoCodeMode3", "", 3, "A00", "E99"}, WindowCase{"NoCodeMode4", "", 4, "A00", "E99"},
                      WindowCase{"NoCodeOtherMode", "", 0, "", ""}),
    [](const ::testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });

TEST(PositionSearchMessage, HintOnlyBelowModeFour)
{
    EXPECT_EQ(position_no_match_message(position_eco_window("C20", 1), 1),
              "No matches found\r\n\r\nCurrent search criteria: C20\r\n"
              "Try to enlarge your search criteria (by Options - Search options)");
    EXPECT_EQ(position_no_match_message(position_eco_window("C20", 4), 4),
              "No matches found\r\n\r\nCurrent search criteria: A00-E99\r\n");
    EXPECT_EQ(position_no_match_message(position_eco_window("C20", 2), 2),
              "No matches found\r\n\r\nCurrent search criteria: C20-C29\r\n"
              "Try to enlarge your search criteria (by Options - Search options)");
    // A game without code searched every code: the line names them, no hint.
    EXPECT_EQ(position_no_match_message(position_eco_window("", 1), 1),
              "No matches found\r\n\r\nCurrent search criteria: A00-E99\r\n");
}

// Numbers (1-based) of the games of records that the search finds; the
// errors go to errors.
std::vector<int> found(PositionSearch& search, const std::vector<std::vector<std::uint8_t>>& records,
                       std::vector<int>* errors = nullptr)
{
    std::vector<int> games;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const GameTestResult r = search.test(records[i]);
        if (r == GameTestResult::match) games.push_back(static_cast<int>(i + 1));
        if (r == GameTestResult::error && errors != nullptr) errors->push_back(static_cast<int>(i + 1));
    }
    return games;
}

PositionTarget target_of(const std::string& moves, PositionSearchKind kind, int mode = 4, const std::string& eco = "")
{
    const auto g = board_after(moves, eco);
    return make_position_target(*g, kind, mode);
}

TEST(PositionSearch, TargetTakesTheBoardAndLevelZeroPly)
{
    const auto g = board_after("e4 e5 Nf3", "C40");
    const chess::GameState before = *g;
    const PositionTarget t = make_position_target(*g, PositionSearchKind::position, 2);
    EXPECT_EQ(t.ply, 3);
    EXPECT_EQ(t.eco.lower, "C40");
    EXPECT_EQ(t.eco.upper, "C49");
    EXPECT_EQ(g->current_cbk_entry.bytes, before.current_cbk_entry.bytes);  // the shown game is not keyed
    EXPECT_EQ(g->board, before.board);
}

TEST(PositionSearch, InitialPositionFindsNothingAndPawnSearchFindsKnightOpenings)
{
    korvane::testing::ScratchDir dir;
    const auto base = import_pgn(dir, pgn_game("1. Nf3 d5 2. g3") + pgn_game("1. e4 e5 2. Nf3") +
                                          pgn_game("1. Nc3 Nc6 2. Nb1 Nb8") + pgn_game("1. d4 Nf6"));
    const auto records = stored_records(base);
    ASSERT_EQ(records.size(), 4u);
    PositionSearch position(target_of("", PositionSearchKind::position));
    EXPECT_EQ(found(position, records), std::vector<int>{});
    PositionSearch pawns(target_of("", PositionSearchKind::pawn_structure));
    EXPECT_EQ(found(pawns, records), (std::vector<int>{1, 3}));
}

TEST(PositionSearch, PlyWindowAndSideToMove)
{
    korvane::testing::ScratchDir dir;
    // Target: 1.e4 Nf6 (t = 2, White to move).
    const auto base = import_pgn(
        dir, pgn_game("1. e4 Nf6") +                          // reached at p = 1
                 pgn_game("1. e3 Nf6 2. e4") +                // same men, Black to move, p = 2
                 pgn_game("1. Nc3 Nf6 2. Nb1 Ng8 3. e4 Nf6") +  // reached at p = 5: outside
                 pgn_game("1. Nc3 Nf6 2. Nb1 e6 3. e4") +      // never
                 pgn_game("1. Nc3 Nf6 2. Nb1 Ng8 3. Nf3 Nf6 4. Ng1 e5"));
    const auto records = stored_records(base);
    PositionSearch search(target_of("e4 Nf6", PositionSearchKind::position));
    EXPECT_EQ(found(search, records), (std::vector<int>{1, 2}));
    // The same men after six plies: only the game that reaches them late.
    const auto late = board_after("Nc3 Nf6 Nb1 Ng8 e4 Nf6");
    EXPECT_EQ(late->board[0].level_ply, 6);
    PositionSearch later(make_position_target(*late, PositionSearchKind::position, 4));
    EXPECT_EQ(found(later, records), std::vector<int>{3});
}

TEST(PositionSearch, PlyWindowLowerEdge)
{
    korvane::testing::ScratchDir dir;
    // Target: the men of 1.e4 e5 after six plies (t = 6, window 4..8).
    const auto base = import_pgn(dir, pgn_game("1. Nf3 e6 2. Ng1 e5 3. e4") +  // the move with p = 4 reaches it
                                          pgn_game("1. e4 e5") +                   // reached with p = 1: before the window
                                          pgn_game("1. Nf3 e6 2. Ng1 e5 3. Nc3 Nc6 4. Nb1 Nb8 5. e4"));  // p = 8
    const auto records = stored_records(base);
    ASSERT_EQ(records.size(), 3u);
    const auto late = board_after("Nf3 Nf6 Ng1 Ng8 e4 e5");
    ASSERT_EQ(late->board[0].level_ply, 6);
    PositionSearch search(make_position_target(*late, PositionSearchKind::position, 4));
    EXPECT_EQ(found(search, records), (std::vector<int>{1, 3}));
}

TEST(PositionSearch, VariationsMatchOnceAndAVariationPastTheWindowEndsTheGame)
{
    korvane::testing::ScratchDir dir;
    const auto base = import_pgn(
        dir, pgn_game("1. d4 (1. e4 e5 2. Nf3 Nc6) 1... d5 2. Nf3 Nc6") +                // in a variation
                 pgn_game("1. e4 e5 2. Nf3 Nc6 (2... d6 3. d4) 3. Bb5 (3. Nc3 Nf6 (3... Nf6) 4. Bb5)") +
                 pgn_game("1. e4 (1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7) 1... e5 2. Nf3 Nc6") +  // past the window
                 pgn_game("1. e4 (1. d4 d5 (1... Nf6)) 1... e5 2. Nf3 Nc6"));
    const auto records = stored_records(base);
    ASSERT_EQ(records.size(), 4u);
    PositionSearch search(target_of("e4 e5 Nf3 Nc6", PositionSearchKind::position));
    EXPECT_EQ(found(search, records), (std::vector<int>{1, 2, 4}));
}

TEST(PositionSearch, PawnSearchGivesUpOnceThePawnKeyHasPassed)
{
    korvane::testing::ScratchDir dir;
    // Target pawns: after 1.e4 e5 2.Nf3 Nc6 (t = 4).
    const auto base = import_pgn(
        dir, pgn_game("1. e4 e5 2. Bc4 Bc5") +           // same pawns, other pieces: match
                 pgn_game("1. e4 d5 2. exd5 Qxd5 3. d4") +  // fewer pawns inside the window
                 pgn_game("1. e3 e5 2. Nc3 Nc6 3. e4") +   // e3 comes before the target in book order: goes on
                 pgn_game("1. Nf3 Nc6 2. e4 e5"));           // reaches it at p = 3
    const auto records = stored_records(base);
    PositionSearch pawns(target_of("e4 e5 Nf3 Nc6", PositionSearchKind::pawn_structure));
    EXPECT_EQ(found(pawns, records), (std::vector<int>{1, 3, 4}));
    PositionSearch position(target_of("e4 e5 Nf3 Nc6", PositionSearchKind::position));
    EXPECT_EQ(found(position, records), (std::vector<int>{4}));
}

TEST(PositionSearch, EcoWindowAndSetUpGames)
{
    const auto g = board_after("e4 e5");
    const chess::Position start = board_after("")->board[0];
    const std::uint8_t e4 = move_code(start, "e2-e4");
    const chess::Position after_e4 = board_after("e4")->board[0];
    const std::uint8_t e5 = move_code(after_e4, "e7-e5");
    const std::vector<std::vector<std::uint8_t>> records = {
        stored_record({e4, e5}, 0),          // no code: every mode
        stored_record({e4, e5}, 221),        // C20
        stored_record({e4, e5}, 230),        // C29
        stored_record({e4, e5}, 245),        // C44
        stored_record({e4, e5}, 101),        // B00
        stored_record({e4, e5}, 0, true),    // set-up: never
    };
    auto with = [&](const std::string& eco, int mode) {
        g->header.hdr_eco = eco;
        PositionSearch s(make_position_target(*g, PositionSearchKind::position, mode));
        return found(s, records);
    };
    EXPECT_EQ(with("C20", 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(with("C20", 2), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(with("C20", 3), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(with("C20", 4), (std::vector<int>{1, 2, 3, 4, 5}));
    // A game without code (a new or set-up game) searches every code.
    EXPECT_EQ(with("", 1), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(with("", 2), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(with("", 3), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(with("C20/07", 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(with("C20", 7), (std::vector<int>{1}));
}

TEST(PositionSearch, StreamsBeyondTheGameModelAreErrors)
{
    const chess::Position start = board_after("")->board[0];
    const std::uint8_t e4 = move_code(start, "e2-e4");
    const std::uint8_t d4 = move_code(start, "d2-d4");
    const chess::Position after_e4 = board_after("e4")->board[0];
    const std::uint8_t e5 = move_code(after_e4, "e7-e5");
    std::vector<std::uint8_t> deep{e4};
    for (int i = 0; i < 21; ++i) {
        deep.push_back(255);
        deep.push_back(d4);
    }
    for (int i = 0; i < 21; ++i) deep.push_back(128);
    std::vector<std::uint8_t> long_game(chess::stream_size + 1, e4);
    const std::vector<std::vector<std::uint8_t>> records = {
        stored_record({e4, 127}),          // names no move
        stored_record({255, e4, 128}),     // a variation before any move
        stored_record({e4, 128, e5}),      // a variation end without a start
        stored_record(deep),               // nested deeper than the levels
        stored_record(long_game),          // longer than the stream
        {1, 2, 3},                         // shorter than a header
        stored_record({e4, e5}),           // sound
    };
    std::vector<int> errors;
    PositionSearch search(target_of("e4 e5", PositionSearchKind::position));
    EXPECT_EQ(found(search, records, &errors), std::vector<int>{7});
    EXPECT_EQ(errors, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // A record whose lengths run past its end.
    auto cut = stored_record({e4, e5});
    cut.pop_back();
    EXPECT_EQ(search.test(cut), GameTestResult::error);
}

TEST(PositionSearch, EarlyDropKeepsTheFoundSet)
{
    korvane::testing::ScratchDir dir;
    const auto base = import_pgn(dir, pgn_game("1. d4 d5 2. c4 e6 3. Nc3 Nf6") +   // a rank-2 pawn the target keeps
                                          pgn_game("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6") +
                                          pgn_game("1. e4 e5 2. Nf3 Nf6 3. Nxe5 Nxe4 4. Qe2 Qe7 5. Qxe4") +
                                          pgn_game("1. e4 e5 2. Nf3 Nc6 3. Bb5"));
    const auto records = stored_records(base);
    PositionSearch search(target_of("e4 e5 Nf3 Nc6 Bb5 a6 Ba4", PositionSearchKind::position));
    EXPECT_EQ(found(search, records), std::vector<int>{});
    EXPECT_GE(search.games_dropped(), 2);
    PositionSearch reach(target_of("e4 e5 Nf3 Nc6 Bb5", PositionSearchKind::position));
    EXPECT_EQ(found(reach, records), (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace korvane::search
