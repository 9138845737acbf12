// Move-list generation in the fixed order on which stored games depend.
#pragma once

#include "chess/game_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::chess {

// Fills list with the pseudo-legal moves of one side (white) on pos, in
// generation order, stopping at the end of a from-square when the list holds
// exactly stop_at entries. Returns the count, or nothing when the position
// has more than 256 moves (the list then holds the first 256). Allocates nothing.
std::optional<int> generate_moves(const Position& pos, int stop_at, bool white, MoveList& list);

// The same list with the texts of plain moves (no promotion, no en-passant
// suffix) only where they go to target, a square such as "f3" ("" for
// none): the other entries keep their places and indices with an empty
// text. Castling, promotion, en-passant and dummy entries keep their texts.
// For matching a move whose to-square is known.
std::optional<int> generate_moves_to(const Position& pos, int stop_at, bool white, MoveList& list,
                                     std::string_view target);

// generate_moves_to, except that the list may end after the last entry
// that has a text (the count is then that of the shorter list) when every
// entry with a text lies below 128: the same first entry fits any token, for
// matching a move whose index must lie below 128.
std::optional<int> generate_moves_to_last_text(const Position& pos, int stop_at, bool white, MoveList& list,
                                               std::string_view target);

// Entry index (1..256) of the list generate_moves(pos, index, white, list)
// builds, "" when the list is shorter: the text of a stored move byte. Only
// the entries of the piece that makes the move are written into list (the
// others keep their places empty), found by counting the entries before it.
std::string_view move_list_entry(const Position& pos, int index, bool white, MoveList& list);

// The pieces of a level as 64-bit square sets, bit (file * 8 + rank) for
// the square (file and rank 0..7), whose lowest bits come first in the
// generator's order. A caller that follows a level from move to move reads
// again only the ranks a move changed.
struct LevelSquares {
    std::uint64_t white = 0;  // cells whose code reads as White's (bit 3 clear)
    std::uint64_t black = 0;
    // Cells by piece type (the low three bits of the code), both sides:
    // kinds[pawn_type] are the pawns.
    std::array<std::uint64_t, 7> kinds{};
    // Reads every rank; false when the level's border rings are not whole
    // (the generator's steps stop at the border: only then do the sets
    // stand for the level).
    bool read(const Position& pos);
    // Reads rank 0..7 again.
    void read_rank(const Position& pos, int rank);
    // Reads the square of bit (file * 8 + rank) again.
    void read_square(const Position& pos, int bit);
};

// The entries of the list generate_moves(pos, 128, white, list) that move
// one kind of piece to one square, found in list order without building the
// list: the pieces before each one are only counted. For matching a move in
// short notation, which fits no entry of another kind or to another square.
struct ListEntry {
    int index = 0;  // 1..127
    MoveText text;  // the long text, as the list holds it
    // The square bits (file * 8 + rank) of a plain move's from- and
    // to-square; -1 for castling and en passant.
    int from_bit = -1;
    int to_bit = -1;
};

class TargetEntries {
public:
    enum class Next { entry, end, unsure };

    // The plain moves to the square (file and rank 0..7) of the pieces whose
    // letter is letter ('K', 'Q', 'R', 'B', 'N'; 0 for pawns, whose
    // en-passant captures to the square come too). False when the level
    // cannot be read this way (the caller then builds the list).
    // sets are those of pos, read whole.
    bool start_target(const Position& pos, const LevelSquares& sets, bool white, int file, int rank, char letter);
    // The castling entry "O-O" (or "O-O-O" for long).
    bool start_castling(const Position& pos, const LevelSquares& sets, bool white, bool long_side);

    // The next entry in list order: entry (in out), end when there is none,
    // or unsure when its index would be 128 or more (the list may stop or
    // overflow before it: the caller then builds the list).
    Next next(ListEntry& out);

private:
    void set_board(const Position& pos, bool white, const LevelSquares& sets);
    int count_below(std::uint64_t below);

    const Position* pos_ = nullptr;
    bool white_ = true;
    std::uint64_t own_ = 0;
    std::uint64_t occupied_ = 0;
    std::uint64_t pawns_ = 0;       // own pawns
    std::array<std::uint64_t, 7> kinds_{};  // own pieces by type
    std::uint64_t ep_pawns_ = 0;    // own pawns' squares that give an en-passant or the dummy entry
    std::uint64_t candidates_ = 0;  // squares of pieces with an entry to come
    std::uint64_t uncounted_ = 0;   // own pieces not yet counted
    int before_ = 0;                // entries of the counted pieces
    int target_bit_ = 0;
    char letter_ = 0;
    int castling_ = 0;              // 1 short, 2 long, 0 for a target
    bool has_pending_ = false;      // the en-passant entry after a plain one of the same pawn
    ListEntry pending_;
};

// is_legal_move of the plain move (no castling, promotion or en passant)
// of the own piece on bit from_bit to bit to_bit, worked out on sets instead
// of the cells: sets must stand for the level (read whole, kept from move to
// move) and every piece on it must hold one of the twelve piece codes, as
// the cell test compares codes where the sets hold types and sides.
// Nothing when the cell test must decide (no own piece on from_bit, the own
// king on to_bit, or more than one own king).
std::optional<bool> plain_move_is_legal(const LevelSquares& sets, int from_bit, int to_bit, bool white);

// The same on the current level of g, into g.move_list.
std::optional<int> generate_moves(GameState& g, int stop_at, bool white);

}  // namespace korvane::chess
