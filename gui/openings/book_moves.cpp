/*
 * Turns a record's next_moves codes into the legal move texts they index in the move list of the
 * position, keeping slot order and slot numbers.
 */
#include "openings/book_moves.h"

#include "chess/check.h"
#include "chess/move_list.h"
#include "chess/movegen.h"

namespace korvane::openings {

std::vector<BookMove> decode_book_moves(const chess::Position& pos, bool white,
                                        std::span<const std::uint8_t, next_moves_size> codes)
{
    std::vector<BookMove> moves;
    chess::MoveList list;
    bool generated = false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::uint8_t code = codes[i];
        if (code == empty_move_slot || code == 0) continue;
        // The move list is generated at most once, and not at all when every slot is empty.
        if (!generated) {
            (void)chess::generate_moves(pos, chess::max_list_moves + 1, white, list);
            generated = true;
        }
        const std::string_view text = list[code];
        if (text.empty() || text == "*****" || !chess::is_legal_move(pos, text, white)) continue;
        moves.push_back(BookMove{static_cast<int>(i) + 1, code, std::string(text)});
    }
    return moves;
}

}  // namespace korvane::openings
