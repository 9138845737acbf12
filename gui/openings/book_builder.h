// Building an opening book: the main line of every game of a database is
// replayed up to the book depth, every position passed through is gathered
// with the games that reached it, the moves played from it and its links to
// the positions before it, and the positions are written in book order.
#pragma once

#include "chess/game_state.h"
#include "gamefiles/large_array.h"
#include "openings/book_record.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korvane::openings {

// The most positions a book holds, and the message when a database could
// make more ("File too big - max 1000000 positions will be saved").
inline constexpr std::int64_t book_capacity_max = 1000000;
// Moves of one position that the builder counts; the 8 most played reach the file.
inline constexpr int build_move_slots = 20;

// One position during the build: the record as it will be written (its
// next_moves left empty), the 20 move slots and how often each was played.
struct BuildEntry {
    CbkEntry record;
    std::array<std::uint8_t, build_move_slots> moves{};
    std::array<std::int32_t, build_move_slots> counts{};
};

// The 8 codes that a record gets from 20 slots: the slots sorted by count
// with quick_sort (empty slots count 0), read from the top down.
std::array<std::uint8_t, next_moves_size> most_played_moves(const std::array<std::uint8_t, build_move_slots>& moves,
                                                            const std::array<std::int32_t, build_move_slots>& counts);

class BookBuilder {
public:
    // book_depth: half-moves replayed per game (1..100); capacity: the most
    // entries made (new positions are added only while fewer are held;
    // visits of known positions still count).
    BookBuilder(int book_depth, std::int64_t capacity);
    BookBuilder(const BookBuilder&) = delete;
    BookBuilder& operator=(const BookBuilder&) = delete;
    ~BookBuilder();

    // Replays the main line of one game (not a set-up game) and adds its
    // positions; eco_number 0..500 goes into the entries it creates. Returns
    // false when a move cannot be decoded: the positions added before stay.
    bool add_game(std::int32_t game_number, int eco_number, std::span<const std::uint8_t> move_bytes);

    std::int32_t count() const { return static_cast<std::int32_t>(entries_.size() - 1); }
    // The entries in the order they were first met (index 0 unused).
    const gamefiles::LargeVector<BuildEntry>& entries() const { return entries_; }
    // The book file: the entries in book order, parents renumbered, the 8
    // most played moves of each.
    std::vector<std::uint8_t> book_bytes() const;

private:
    void add_book_position(std::uint8_t code, std::int32_t game_number, int ply);
    // The entry of the key in current_cbk_entry (0 when none), and where it goes in the table.
    std::int32_t find_entry(std::size_t& slot) const;
    void grow_table();

    int book_depth_;
    std::int64_t capacity_;
    std::unique_ptr<chess::GameState> g_;
    gamefiles::LargeVector<BuildEntry> entries_;
    // Open-addressing table of entry numbers by key (0 = free slot), at most half full.
    gamefiles::LargeVector<std::int32_t> table_;
    // The entry added or visited just before in the game being replayed;
    // 0 at the initial position, dropped_predecessor after a position that
    // the full table could not take.
    static constexpr std::int32_t dropped_predecessor = -1;
    std::int32_t last_book_position_ = 0;
    std::int16_t eco_ = no_eco;
};

}  // namespace korvane::openings
