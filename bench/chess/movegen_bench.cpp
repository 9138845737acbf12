// Positions per second for "generate the move list, then play each entry on
// a copy of the level and test its legality" over the perft-suite positions,
// and the same through a two-ply legal tree (perft 2) of every position.
#include "chess/check.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace korvane::chess;

std::vector<Position> load_positions()
{
    std::vector<Position> positions;
    std::ifstream in(PERFT_SUITE);
    std::string line;
    auto g = std::make_unique<GameState>();
    while (std::getline(in, line)) {
        const std::size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        if (!read_fen(*g, line.substr(0, semi))) positions.push_back(g->board[0]);
    }
    return positions;
}

const std::vector<Position>& positions()
{
    static const std::vector<Position> all = load_positions();
    return all;
}

// Generates the list of pos and plays every legal entry on a copy; returns the legal count.
int expand(const Position& pos, MoveList& list)
{
    generate_moves(pos, -1, pos.white_to_move, list);
    int legal = 0;
    for (int i = 1; i <= list.count(); ++i) {
        const std::string_view move = list[i];
        if (!is_legal_move(pos, move, pos.white_to_move)) continue;
        Position next = pos;
        (void)make_move(next, move);
        next.white_to_move = !next.white_to_move;
        benchmark::DoNotOptimize(next);
        ++legal;
    }
    return legal;
}

void BM_GeneratePlayAndTest(benchmark::State& state)
{
    const std::vector<Position>& all = positions();
    MoveList list;
    std::int64_t done = 0;
    for (auto _ : state) {
        for (const Position& pos : all) benchmark::DoNotOptimize(expand(pos, list));
        done += static_cast<std::int64_t>(all.size());
    }
    state.counters["positions_per_second"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeneratePlayAndTest)->Unit(benchmark::kMillisecond);

// The same work over every position reached after one legal move.
void BM_GeneratePlayAndTestOnePlyDeeper(benchmark::State& state)
{
    std::vector<Position> children;
    MoveList list;
    for (const Position& pos : positions()) {
        generate_moves(pos, -1, pos.white_to_move, list);
        for (int i = 1; i <= list.count(); ++i) {
            if (!is_legal_move(pos, list[i], pos.white_to_move)) continue;
            Position next = pos;
            (void)make_move(next, list[i]);
            next.white_to_move = !next.white_to_move;
            children.push_back(next);
        }
    }
    std::int64_t done = 0;
    for (auto _ : state) {
        for (const Position& pos : children) benchmark::DoNotOptimize(expand(pos, list));
        done += static_cast<std::int64_t>(children.size());
    }
    state.counters["positions_per_second"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeneratePlayAndTestOnePlyDeeper)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
