// The hot path of every replay allocates nothing on the heap: generating the
// move list, playing an entry on a copy of the level and testing it.
#include "chess/check.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/san_match.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    if (counting.load()) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace korvane::chess {
namespace {

TEST(HotPath, AllocatesNothing)
{
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 1",
    };
    auto g = std::make_unique<GameState>();
    MoveList list;
    for (const char* fen : fens) {
        ASSERT_FALSE(read_fen(*g, fen));
        const Position pos = g->board[0];
        counting = true;
        const std::optional<int> n = generate_moves(pos, -1, pos.white_to_move, list);
        int legal = 0;
        for (int i = 1; i <= list.count(); ++i) {
            if (!is_legal_move(pos, list[i], pos.white_to_move)) continue;
            Position next = pos;
            const ChessStatus err = make_move(next, list[i]);
            legal += err ? 0 : 1;
            (void)gives_check(next, pos.white_to_move);
            (void)no_legal_reply(next);
        }
        (void)generate_moves(*g, 128, pos.white_to_move);
        counting = false;
        EXPECT_TRUE(n.has_value());
        EXPECT_GT(legal, 0) << fen;
        EXPECT_EQ(allocations.load(), 0) << fen;
    }
}

// Matching a move text against the list (done for every move of an import)
// allocates nothing either, whether the text fits or not.
TEST(HotPath, SanMatchingAllocatesNothing)
{
    auto g = std::make_unique<GameState>();
    ASSERT_FALSE(read_fen(*g, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
    const Position pos = g->board[0];
    MoveList list;
    (void)generate_moves(pos, 128, true, list);
    LegalFlags legal{};
    for (int i = 1; i <= list.count(); ++i) legal[static_cast<std::size_t>(i)] = is_legal_move(pos, list[i], true);
    const char* tokens[] = {"Qxf6", "O-O-O", "e2a6", "Nc3-b1", "dxe6", "Ngf3", "Zz9", "", "Bxa6+"};
    allocations = 0;
    counting = true;
    int found = 0;
    for (const char* token : tokens) found += find_san_move(token, list.count(), legal, list) <= list.count() ? 1 : 0;
    counting = false;
    EXPECT_EQ(found, 5);  // not Ngf3 (no knight on the g-file), "Zz9", "" nor the "+" kept
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace korvane::chess
