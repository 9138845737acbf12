/*
 * Reads the book record for the position on the board and picks which of its usable moves engine
 * play makes, favouring earlier slots.
 */
#include "engineplay/book_choice.h"

#include "chess/position_key.h"
#include "openings/book_file.h"
#include "openings/book_moves.h"

namespace korvane::engineplay {

// The weights add up to total = n(n+1)/2, and pick lands in the slot whose running sum first
// exceeds it. For n = 3 and p = 0.6, total is 6 and pick is 3.6; the sums are 3 then 5, so slot 2
// is chosen.
std::optional<int> choose_book_slot(int n, double r, double p, double single_odds) {
    if (n < 1 || n > 8) return std::nullopt;
    if (n == 1 && !(r < single_odds)) return std::nullopt;
    const double total = n * (n + 1) / 2.0;
    const float pick = static_cast<float>(p * total);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        sum += n - i + 1;
        if (pick < sum) return i;
    }
    // Reached when pick is not below total, which float rounding can cause; the last slot is
    // taken.
    return n;
}

std::optional<BookProbe> probe_engine_book(chess::GameState& g, const std::string& book_name) {
    chess::make_position_key(g);
    openings::BookMoves moves{};
    std::string eco;
    if (openings::probe_book(book_name, g.current_cbk_entry, moves, eco, g.services()) == 0)
        return std::nullopt;
    // The usable moves of the record are its slots 1..n.
    const auto usable = openings::decode_book_moves(g.level(), g.level().white_to_move, moves);
    BookProbe probe;
    probe.eco_text = eco;
    for (const openings::BookMove& move : usable) {
        // Codes beyond the capacity of probe.moves are dropped.
        if (probe.count == static_cast<int>(probe.moves.size())) break;
        probe.moves[static_cast<std::size_t>(probe.count++)] = move.code;
    }
    return probe;
}

}  // namespace korvane::engineplay
