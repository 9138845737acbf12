// The move list: the pseudo-legal moves of one side as long algebraic texts
// in the fixed generation order. A stored game keeps each move as its index
// in this list, so the order is part of the game-file format.
#pragma once

#include "chess/chess_types.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace korvane::chess {

// One entry: a long algebraic text of at most 11 characters ("e5xd6e.p." is
// the longest the generator writes) kept inline, so that building a list
// allocates nothing.
struct MoveText {
    static constexpr std::size_t capacity = 11;
    std::array<char, capacity> chars{};
    std::uint8_t length = 0;

    std::string_view view() const { return {chars.data(), length}; }
    // Stores a text; texts longer than the capacity are cut.
    void assign(std::string_view text);
};

// move_list: entry 0 is "--", entries 1..count the moves in generation
// order; every entry above count reads as the empty text.
class MoveList {
public:
    // The text of entry i (0..256); "" above the count or outside the bounds.
    std::string_view operator[](int i) const
    {
        if (i == 0) return "--";
        if (i < 1 || i > count_) return {};
        return entries_[static_cast<std::size_t>(i - 1)].view();
    }
    int count() const { return count_; }
    // Index 1..count of the entry equal to text, or 0 when the list does not hold it.
    int find(std::string_view text) const;

    // Empties the list (entry 0 stays "--").
    void clear() { count_ = 0; }
    // Appends one entry; false (and nothing written) when the list is full.
    bool push(std::string_view text);
    // Appends a text built in place; false when the list is full.
    MoveText* push_slot()
    {
        if (count_ >= max_list_moves) return nullptr;
        MoveText* slot = &entries_[static_cast<std::size_t>(count_)];
        ++count_;
        slot->length = 0;
        return slot;
    }

    // Appends n entries with empty texts (places kept for entries nobody
    // reads); false (and nothing appended) when they would not fit.
    bool push_empty(int n)
    {
        const int start = count_;
        if (n < 0 || start + n > max_list_moves) return false;
        MoveText* entry = entries_.data() + start;
        for (int i = 0; i < n; ++i) entry[i].length = 0;
        count_ = start + n;
        return true;
    }

private:
    std::array<MoveText, max_list_moves> entries_{};
    int count_ = 0;
};

}  // namespace korvane::chess
