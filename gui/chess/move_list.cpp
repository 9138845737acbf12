/*
 * Stores, finds and appends move texts for the move list; push claims a slot through push_slot and
 * then fills it with assign.
 */
#include "chess/move_list.h"

#include <algorithm>

namespace korvane::chess {

void MoveText::assign(std::string_view text)
{
    // Cutting at capacity (11) keeps length within its uint8_t.
    const std::size_t n = std::min(text.size(), capacity);
    std::copy_n(text.data(), n, chars.data());
    length = static_cast<std::uint8_t>(n);
}

int MoveList::find(std::string_view text) const
{
    for (int i = 0; i < count_; ++i) {
        // Slot i holds list entry i + 1, since entry 0 is the fixed "--".
        if (entries_[static_cast<std::size_t>(i)].view() == text) return i + 1;
    }
    return 0;
}

bool MoveList::push(std::string_view text)
{
    MoveText* slot = push_slot();
    if (slot == nullptr) return false;
    slot->assign(text);
    return true;
}

}  // namespace korvane::chess
