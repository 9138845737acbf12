// The hot path of every replay allocates nothing on the heap: generating the
// move list, playing an entry on a copy of the level and testing it.
#include "chess/check.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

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

}  // namespace
}  // namespace korvane::chess
