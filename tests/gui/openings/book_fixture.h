// Test helpers of the openings tests: small databases and books written
// from coordinate move texts, and a scratch folder per test.
#pragma once

#include "../support/scratch_dir.h"
#include "chess/game_state.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbi_index.h"
#include "openings/book_builder.h"
#include "openings/book_record.h"
#include "openings/eco_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane::openings::test {

struct TestGame {
    std::string moves;     // coordinate moves one blank apart ("e2e4 e7e5")
    std::string eco = "";  // "C20" or ""
    std::string name = "Test game";
};

// The stored record of a game (through the ECO import's record maker).
inline gamefiles::CbfRecord game_record(const TestGame& game)
{
    auto work = std::make_unique<chess::GameState>();
    EcoOpening opening{game.name, game.eco, game.moves.empty() ? std::string() : game.moves + " ", 1};
    auto record = eco_opening_record(opening, *work);
    EXPECT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(record)) << game.moves;
    return std::get<gamefiles::CbfRecord>(record);
}

// Writes the pair base (.cbf/.cbi) holding the records.
inline void write_records(const std::filesystem::path& base, const std::vector<gamefiles::CbfRecord>& records)
{
    gamefiles::CbfCodecState codec;
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets(1, 0);
    for (const auto& record : records) {
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto stored = gamefiles::encode_record(codec, record);
        data.insert(data.end(), stored.begin(), stored.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    const auto index = gamefiles::encode_cbi_index(codec, offsets);
    ASSERT_FALSE(gamefiles::write_cbf_pair(base, data, index).has_value());
}

inline void write_games(const std::filesystem::path& base, const std::vector<TestGame>& games)
{
    std::vector<gamefiles::CbfRecord> records;
    for (const auto& game : games) records.push_back(game_record(game));
    write_records(base, records);
}

// Writes dir/book.cbk, built from the games (coordinate moves and ECO
// numbers) in their order; returns the book's name (dir/book).
inline std::string write_book(const korvane::testing::ScratchDir& dir,
                              const std::vector<std::pair<std::string, int>>& games, int depth = 40)
{
    BookBuilder builder(depth, 100000);
    std::int32_t number = 0;
    for (const auto& [moves, eco] : games) {
        EXPECT_TRUE(builder.add_game(++number, eco, game_record(TestGame{moves}).move_bytes)) << moves;
    }
    const auto bytes = builder.book_bytes();
    std::ofstream out(dir / "book.cbk", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / "book").string();
}

// The records of a parent loop made in a book file: A's parent becomes B,
// B's parent A, and A's second parent the root (A is a child of the root,
// B a child of A in the book as built). All 0 when the book has no such pair.
struct ParentLoopRecords {
    std::int32_t root = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
};

inline ParentLoopRecords make_parent_loop(const std::filesystem::path& book_file)
{
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(book_file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto count = static_cast<std::int32_t>(bytes.size() / book_record_size);
    const auto at = [&](std::int32_t n) {
        return bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n - 1) * book_record_size);
    };
    const auto record = [&](std::int32_t n) {
        CbkEntry e;
        std::copy_n(at(n), book_record_size, e.bytes.begin());
        return e;
    };
    ParentLoopRecords loop;
    for (std::int32_t n = 1; n <= count; ++n)
        if (parent(record(n)) == 0) loop.root = n;
    for (std::int32_t n = 1; n <= count && loop.b == 0; ++n) {
        if (parent(record(n)) != loop.root) continue;
        for (std::int32_t m = 1; m <= count && loop.b == 0; ++m) {
            if (parent(record(m)) != n) continue;
            loop.a = n;
            loop.b = m;
        }
    }
    if (loop.b == 0) return {};
    CbkEntry a = record(loop.a);
    CbkEntry b = record(loop.b);
    set_parent(a, loop.b);
    set_parent2(a, loop.root);
    set_parent(b, loop.a);
    std::copy(a.bytes.begin(), a.bytes.end(), at(loop.a));
    std::copy(b.bytes.begin(), b.bytes.end(), at(loop.b));
    std::ofstream out(book_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return loop;
}

}  // namespace korvane::openings::test
