/*
 * Tests both directions of FEN handling: `make_fen`/`fen_of` write the position of level 0, and
 * `read_fen` sets it up from text. On output, the full move number comes from `level_ply` together
 * with the side to move. Castling rights and the en-passant file come from the position's own
 * flags. On input, the tests pin down which field defaults apply to short or sloppy texts. They
 * also check that a refused text changes neither board, board level nor stored FEN, and that an
 * accepted one clears every level's cells.
 */
#include "test_support.h"

#include "chess/fen.h"
#include "chess/make_move.h"

namespace korvane::chess {
namespace {

using test::cell;
using test::start_game;

TEST(Fen, StartPosition)
{
    auto g = start_game();
    make_fen(*g);
    EXPECT_EQ(g->current_fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(Fen, AfterE4)
{
    auto g = start_game();
    // `make_move` leaves the side and the ply counter alone, so the test sets them as entering the
    // move would.
    ASSERT_FALSE(make_move(*g, "e2-e4"));
    g->board[0].white_to_move = false;
    g->board[0].level_ply = 1;
    make_fen(*g);
    EXPECT_EQ(g->current_fen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}

TEST(Fen, CastlingFieldAndMoveNumber)
{
    auto g = start_game();
    Position& p = g->board[0];
    p.white_castle_short = p.white_castle_long = p.black_castle_short = p.black_castle_long = false;
    EXPECT_NE(fen_of(p).find(" w - - 0 1"), std::string::npos);
    p.black_castle_long = true;
    EXPECT_NE(fen_of(p).find(" w q - 0 1"), std::string::npos);
    const struct {
        int ply;
        const char* suffix;
    } table[] = {{2, " 0 2"}, {3, " 0 2"}, {-3, " 0 0"}, {0, " 0 1"}, {41, " 0 21"}};
    for (const auto& row : table) {
        p.level_ply = row.ply;
        const std::string fen = fen_of(p);
        EXPECT_EQ(fen.substr(fen.size() - std::string(row.suffix).size()), row.suffix) << row.ply;
    }
}

// With Black to move the counter is odd after White's ply was entered or
// restored and even when it already counts Black's next ply (a set-up start
// position, a replay step); both name the full move Black is in.
TEST(Fen, MoveNumberWithBlackToMove)
{
    auto g = start_game();
    Position& p = g->board[0];
    p.white_to_move = false;
    const struct {
        int ply;
        int number;
    } table[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {41, 21}, {42, 21}, {-3, 0}};
    for (const auto& row : table) {
        p.level_ply = row.ply;
        EXPECT_EQ(full_move_number(p), row.number) << row.ply;
        const std::string fen = fen_of(p);
        EXPECT_EQ(fen.substr(fen.rfind(' ') + 1), std::to_string(row.number)) << row.ply;
    }
}

TEST(Fen, EpSquareAfterDoubleStepAnsweredByCastling)
{
    auto g = test::game_from_fen("r3k2r/8/8/8/8/8/3P4/4K3 w kq - 0 1");
    ASSERT_FALSE(make_move(*g, "d2-d4"));
    g->board[0].white_to_move = false;
    // The side is set by hand between the moves, because `make_move` leaves it alone.
    ASSERT_FALSE(make_move(*g, "O-O"));
    g->board[0].white_to_move = true;
    make_fen(*g);
    // The castling is no pawn move and no capture: the clock counts it.
    EXPECT_EQ(g->current_fen, "r4rk1/8/8/8/3P4/8/8/4K3 w - d6 1 1");
}

TEST(Fen, ReadPlacementOnly)
{
    auto g = std::make_unique<GameState>();
    // The markers and the level start nonzero so that the checks below can see `read_fen` reset
    // them.
    g->board[0].white_ep_marker = 1;
    g->board[0].black_ep_marker = 1;
    g->board_level = 6;
    ASSERT_FALSE(read_fen(*g, "8/8/8/8/8/8/8/K6k w - - 0 1"));
    EXPECT_EQ(g->board_level, 0);
    const Position& p = g->board[0];
    EXPECT_EQ(cell(g->board[0], "a1"), white_king);
    EXPECT_EQ(cell(g->board[0], "h1"), black_king);
    EXPECT_TRUE(p.white_to_move);
    EXPECT_FALSE(p.white_castle_short || p.white_castle_long || p.black_castle_short || p.black_castle_long);
    EXPECT_EQ(p.ep_file, 0);
    EXPECT_EQ(p.level_ply, 0);
    EXPECT_EQ(p.white_ep_marker, 0);
    EXPECT_EQ(p.black_ep_marker, 0);
    // `current_fen` holds the text read, cut to the fields it had, here the placement.
    EXPECT_EQ(g->current_fen, "8/8/8/8/8/8/8/K6k");
    // Reading also writes the frame cells around the squares, not only the 64 playing squares.
    EXPECT_EQ(p.at(1, 1), border_cell);

    // A text with only the placement sets Black to move and no castling rights, unlike the "w"
    // read just before.
    ASSERT_FALSE(read_fen(*g, "8/8/8/8/8/8/8/K6k"));
    EXPECT_FALSE(g->board[0].white_to_move);
    EXPECT_FALSE(g->board[0].white_castle_short);
}

// Capital "W" does not count as White, castling letters may come in any order, and unknown
// castling letters or a bad en-passant square are ignored. e3 and e6 both give `ep_file` 7 and
// open the capture.
TEST(Fen, LenientSideCastlingAndEpFields)
{
    const struct {
        const char* fen;
        bool white;
        const char* castling;  // KQkq flags as letters
        int ep_file;
    } table[] = {
        {"4k3/8/8/8/8/8/8/4K3 W - -", false, "", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qK -", true, "Kq", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3", false, "", 7},
        {"4k3/8/8/4p3/8/8/8/4K3 w - e6", true, "", 7},
        {"4k3/8/8/8/8/8/8/4K3 w xyz z9", true, "", 0},
        {"4k3/8/8/8/8/8/8/4K3 w", true, "", 0},
    };
    for (const auto& row : table) {
        auto g = test::game_from_fen(row.fen);
        const Position& p = g->board[0];
        EXPECT_EQ(p.white_to_move, row.white) << row.fen;
        std::string c;
        if (p.white_castle_short) c += 'K';
        if (p.white_castle_long) c += 'Q';
        if (p.black_castle_short) c += 'k';
        if (p.black_castle_long) c += 'q';
        EXPECT_EQ(c, row.castling) << row.fen;
        EXPECT_EQ(p.ep_file, row.ep_file) << row.fen;
        EXPECT_EQ(p.ep_capture_open, row.ep_file != 0) << row.fen;
    }
}

TEST(Fen, RoundTripOfTheFirstFourFields)
{
    // Includes castling rights with the kings off their home squares: "Kq" with kings on a1 and h1
    // must be written back as given.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 1",
        "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
        "8/8/8/8/8/8/8/k6K b Kq - 0 1",
    };
    for (const char* fen : fens) {
        auto g = test::game_from_fen(fen);
        make_fen(*g);
        const std::string in(fen);
        // Compares only up to " 0 1", so the clock and move-number fields are left out of the
        // round trip.
        const std::string four = in.substr(0, in.find(" 0 1"));
        EXPECT_EQ(g->current_fen.substr(0, g->current_fen.find(" 0 1")), four) << fen;
    }
}

TEST(Fen, RefusedTextsLeaveTheBoardAlone)
{
    const char* bad[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",  // seven fields
        "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",         // short rank
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",       // long rank
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",        // long rank by digit
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",      // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",          // seven ranks
        "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",        // unknown letter
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",          // no black king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",          // two white kings
        "rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQkq - 0 1",        // pawn on the eighth rank
        "rnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/pNBQKBNR w KQkq - 0 1",        // pawn on the first rank
        "",
    };
    for (const char* fen : bad) {
        auto g = start_game();
        // A nonzero level and a sentinel FEN text make any partial write by the refused read
        // visible.
        g->board_level = 2;
        g->current_fen = "unchanged";
        // `before` is a reference to the same game, so only `board_before` is a real snapshot.
        const GameState& before = *g;
        const auto board_before = before.board;
        const ChessStatus err = read_fen(*g, fen);
        ASSERT_TRUE(err.has_value()) << fen;
        EXPECT_NE(err->message.find("FEN"), std::string::npos);
        EXPECT_EQ(g->board, board_before) << fen;
        EXPECT_EQ(g->board_level, 2);
        EXPECT_EQ(g->current_fen, "unchanged");
    }
}

TEST(Fen, ReadClearsEveryLevel)
{
    auto g = start_game();
    g->board[3].cells.fill(9);
    g->board[3].level_ply = 12;
    ASSERT_FALSE(read_fen(*g, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    // Level 3 was filled with 9s, and reading zeroes its cells but leaves its `level_ply` at 12.
    for (std::uint8_t c : g->board[3].cells) ASSERT_EQ(c, 0);
    EXPECT_EQ(g->board[3].level_ply, 12);
}

}  // namespace
}  // namespace korvane::chess
