/*
 * Checks how a position's material is summarized. material_codes gives each side a numeric code
 * for what it holds, and classify_material turns a pair of codes into an ending key.
 * ending_class_of_position does the same for a whole position, material_balance gives a signed
 * difference and material_text a short surplus description. Positions come from FEN strings or the
 * start game and are read from board[0]. Each table test streams the row's input into the failure
 * message so a broken row can be found.
 */
#include "test_support.h"

#include "chess/make_move.h"
#include "chess/material.h"

namespace korvane::chess {
namespace {

using test::game_from_fen;

// With every piece still on the board, neither side gets a code: both report no_material_class.
// The key and text come out empty and the balance zero, so full material is kept apart from any
// ending.
TEST(Material, StartPosition)
{
    auto g = test::start_game();
    const MaterialCodes codes = material_codes(g->board[0]);
    EXPECT_EQ(codes.white, no_material_class);
    EXPECT_EQ(codes.black, no_material_class);
    EXPECT_EQ(ending_class_of_position(g->board[0]), "");
    EXPECT_EQ(material_balance(g->board[0]), 0);
    EXPECT_EQ(material_text(g->board[0]), "");
}

// Black is missing the g8 knight and the balance is 3, so a knight counts 3 and a positive value
// means white holds more.
TEST(Material, BalanceAfterWinningAKnight)
{
    auto g = game_from_fen("rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(material_balance(g->board[0]), 3);
}

// The rows show how codes are built. The piece set gives the tens: knight 10, light bishop 20,
// dark bishop 30, rook 70, queen 110, two rooks 100. The pawns give the units: two on neighbouring
// files give 3 but two files apart give 2, three give 4 and eight give 9. A dark bishop with one
// pawn thus reads 31, and larger sets, such as three pieces with two rooks or four pieces, all
// read 200.
TEST(Material, Codes)
{
    const struct {
        const char* fen;
        int white;
        int black;
    } table[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 1, 0},
        {"4k3/8/8/8/8/1P6/P7/4K3 w - - 0 1", 3, 0},        // neighbouring files
        {"4k3/8/8/8/8/P7/1P6/4K3 w - - 0 1", 3, 0},
        {"4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1", 2, 0},
        {"4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", 4, 0},
        {"4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 9, 0},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 10, 0},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", 20, 0},          // f1 is light
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 30, 0},         // c1 is dark
        {"4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1", 31, 0},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", 40, 0},
        {"4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1", 50, 0},
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 60, 0},
        {"4k3/8/8/8/8/8/PP6/R3K3 w - - 0 1", 72, 0},
        {"4k3/8/8/8/8/8/8/RN2K3 w - - 0 1", 80, 0},
        {"4k3/8/8/8/8/8/8/R1B1K3 w - - 0 1", 90, 0},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 100, 0},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 110, 0},
        {"4k3/8/8/8/8/8/8/1N1QK3 w - - 0 1", 120, 0},
        {"4k3/8/8/8/8/8/8/2BQK3 w - - 0 1", 130, 0},
        {"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", 140, 0},
        {"4k3/8/8/8/8/8/8/1NB1KB2 w - - 0 1", 150, 0},
        {"4k3/8/8/8/8/8/8/RNB1K3 w - - 0 1", 160, 0},
        {"4k3/8/8/8/8/8/8/RN2K2R w - - 0 1", 200, 0},       // three pieces with two rooks
        {"4k3/8/8/8/8/8/8/2BQKB2 w - - 0 1", 200, 0},       // value 16
        {"4k3/8/8/8/8/8/8/3QK2Q w - - 0 1", 200, 0},
        {"4k3/8/8/8/8/8/8/RNB1KN2 w - - 0 1", 200, 0},      // four pieces
        {"4k2r/8/8/8/8/8/8/4K3 w - - 0 1", 0, 70},
    };
    // Both codes are checked, so a bare side reads 0 and the last row, a lone black rook, reads 70
    // for black.
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        const MaterialCodes codes = material_codes(g->board[0]);
        EXPECT_EQ(codes.white, row.white) << row.fen;
        EXPECT_EQ(codes.black, row.black) << row.fen;
    }
}

// The key depends on both sides' codes. A lone minor piece or two knights against a bare king, or
// a knight against a single bishop, is a draw, while bishops on both colours give F8. The
// commented rows give the code pair, lower first, such as (1, 120) for a pawn against queen and
// knight.
TEST(Material, EndingClassesOfPositions)
{
    const struct {
        const char* fen;
        const char* key;
    } table[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "draw"},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", "draw"},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", "draw"},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "draw"},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "draw"},
        {"4kb2/8/8/8/8/8/8/4KN2 w - - 0 1", "draw"},
        {"2b1k3/8/8/8/8/8/8/4KN2 w - - 0 1", "draw"},
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", "F8"},
        {"4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1", "F1"},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "P0"},
        {"4k3/p1p5/8/8/8/1P6/P7/4K3 w - - 0 1", "P0"},
        {"4k3/p1p5/8/8/8/P7/1P6/4K3 w - - 0 1", "P0"},
        {"r3k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "R3"},
        {"r3k3/p7/8/8/8/8/PP6/R3K3 w - - 0 1", "R5"},
        {"4k3/1p6/8/8/8/8/8/1N1QK3 w - - 0 1", "Q9"},       // (1, 120)
        {"4kb2/8/8/8/8/8/P7/1N1QK3 w - - 0 1", "Q7"},       // (30, 121)
        {"4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", "P3"},
        {"4k3/ppp5/8/8/8/8/PPP5/4K3 w - - 0 1", "P2"},
        {"4k3/8/8/8/8/8/8/Q3K2q w - - 0 1", "Q3"},
    };
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        EXPECT_EQ(ending_class_of_position(g->board[0]), row.key) << row.fen;
    }
}

// classify_material is fed the two codes directly, smaller first, so keys can be checked without
// building positions. For example, (70, 70) rook against rook is R3 and (110, 110) queen against
// queen is Q3.
TEST(Material, ClassifyRules)
{
    const struct {
        int lo;
        int hi;
        const char* key;
    } table[] = {
        {0, 0, "draw"},   {0, 10, "draw"},  {0, 20, "draw"},  {0, 30, "draw"},  {0, 40, "draw"},  {10, 20, "draw"},
        {10, 30, "draw"}, {0, 1, "P0"},     {1, 1, "P0"},     {2, 3, "P0"},     {3, 3, "P0"},     {2, 2, "P1"},
        {4, 4, "P2"},     {5, 5, "P3"},     {9, 9, "P3"},     {1, 2, "P4"},     {1, 9, "P4"},     {3, 4, "P5"},
        {4, 5, "P6"},     {5, 6, "P7"},     {6, 7, "P8"},     {8, 9, "P8"},     {2, 4, "P9"},     {3, 5, "P9"},
        {0, 11, "F0"},    {1, 10, "F0"},    {1, 35, "F1"},    {10, 10, "F2"},   {11, 19, "F2"},   {10, 35, "F3"},
        {11, 20, "F3"},   {11, 30, "F3"},   {11, 33, "F4"},   {11, 21, "F5"},   {11, 31, "F5"},   {20, 31, "F6"},
        {20, 21, "F7"},   {30, 31, "F7"},   {0, 50, "F8"},    {10, 60, "F8"},   {10, 41, "F9"},   {150, 151, "F9"},
        {0, 70, "R0"},    {11, 71, "R1"},   {21, 72, "R2"},   {70, 70, "R3"},   {70, 71, "R3"},   {70, 73, "R4"},
        {71, 72, "R5"},   {71, 73, "R6"},   {72, 72, "R7"},   {70, 80, "R8"},   {70, 150, "R8"},  {80, 80, "R9"},
        {150, 160, "R9"}, {0, 110, "Q0"},   {11, 110, "Q1"},  {70, 110, "Q2"},  {110, 110, "Q3"}, {110, 113, "Q3"},
        {111, 112, "Q4"}, {80, 110, "Q5"},  {100, 110, "Q6"}, {110, 140, "Q6"}, {21, 121, "Q7"},  {75, 130, "Q7"},
        {112, 139, "Q7"}, {80, 125, "Q8"},  {21, 120, "Q9"},  {140, 140, "Q9"},
    };
    for (const auto& row : table) EXPECT_EQ(classify_material(row.lo, row.hi), row.key) << row.lo << "," << row.hi;
}

// When only one side has extra material, the text names that side and its surplus, writing counts
// like 2P or 2R. When both keep something, the text starts with the side not to move, as the two
// rook-against-pawn rows with white and with black to move show. Three rooks against a bare king
// give no text.
TEST(Material, SurplusTexts)
{
    const struct {
        const char* fen;
        const char* text;
    } table[] = {
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "white has R+P adv."},
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", "white has 2P adv."},
        {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", "black has P vs R"},
        {"4k3/p7/8/8/8/8/8/R3K3 b - - 0 1", "white has R vs P"},
        {"4k3/pp6/n7/8/8/8/8/R3K3 b - - 0 1", "white has R vs N+2P"},
        {"4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", "white has Q adv."},
        {"4k3/8/8/8/8/8/8/RRR1K3 w - - 0 1", ""},
        {"rr2k3/8/8/8/8/8/8/4K3 w - - 0 1", "black has 2R adv."},
        {"4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1", "white has B+N adv."},
    };
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        EXPECT_EQ(material_text(g->board[0]), row.text) << row.fen;
    }
}

}  // namespace
}  // namespace korvane::chess
