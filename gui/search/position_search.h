// The per-game test of "Search position from CBF files" and "Search pawn
// structure": a stored game passes when, within two plies either side of the
// board's ply counter, its moves (variations included) reach a position
// whose key equals the board's (every man on the same square), or whose pawn
// map equals the board's (the pawn search). Games outside an ECO window
// around the shown game's code, and games from a set-up position, are never
// replayed. The book browser's "Load games" uses the same test on the whole
// main line of every game (PositionScope::main_line).
//
// The test reads the stored record as it lies in the file: it unscrambles
// the 14 header bytes and then only the move bytes it walks, replays on one
// work game that the search owns (the shown game is never touched), and
// allocates nothing per game.
#pragma once

#include "chess/game_state.h"
#include "gamefiles/cbf_format.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace korvane::search {

enum class PositionSearchKind { position, pawn_structure };

// The ECO codes a search admits: lower..upper compared as texts; a game
// without code is always admitted.
struct EcoWindow {
    std::string lower;
    std::string upper;
};

// The window of position_search_mode (1 the code itself, 2 its ten codes,
// 3 its letter, 4 A00-E99, other modes an empty window) around the shown
// game's ECO text, of which only the first three characters count (a code
// with a sub-code reads "B22/07"). A game without ECO code limits nothing:
// its window in modes 1 to 3 is A00-E99 as well.
EcoWindow position_eco_window(const std::string& hdr_eco, int position_search_mode);

// The message of a search without matches: "No matches found", the window
// searched and, for modes below 4 with a window smaller than A00-E99, the
// hint to enlarge it.
std::string position_no_match_message(const EcoWindow& window, int position_search_mode);

// Which positions of a game are compared with the target.
enum class PositionScope {
    // The searches: the positions after moves whose ply counter p lies in
    // ply - 2 .. ply + 2, variations included, in games whose ECO code lies
    // in the window.
    ply_window,
    // The games of a book line (the position kind): every position of the
    // main line, the start position included, in every game whatever its
    // ECO code; variations are walked but never compared.
    main_line,
};

// What a search looks for: the board's key (only the pawn map and piece
// squares count), the board's ply counter and the ECO window.
struct PositionTarget {
    PositionSearchKind kind = PositionSearchKind::position;
    PositionScope scope = PositionScope::ply_window;
    chess::CbkEntry key;
    int ply = 0;  // level_ply of board level 0
    EcoWindow eco;
};

// The target of the board of shown (its current level keyed, the ply
// counter of level 0); shown is not changed.
PositionTarget make_position_target(const chess::GameState& shown, PositionSearchKind kind,
                                    int position_search_mode);

// Outcome of the test of one game.
enum class GameTestResult {
    no_match,
    match,
    // The game cannot be replayed: a move byte names no move, its record is
    // damaged (its header zeroed, or its moves past its end), or it goes
    // beyond the game model (more move bytes than the stream holds,
    // variations nested deeper than the levels, a misplaced variation
    // marker). It counts as unmatched and is reported.
    error,
};

class PositionSearch {
public:
    explicit PositionSearch(const PositionTarget& target);
    ~PositionSearch();
    PositionSearch(const PositionSearch&) = delete;
    PositionSearch& operator=(const PositionSearch&) = delete;

    // Tests one game given as its stored record (every byte from its offset
    // to the next game's).
    GameTestResult test(std::span<const std::uint8_t> stored);

    const PositionTarget& target() const { return target_; }
    // Games replayed so far (they passed the ECO and set-up test).
    std::int64_t games_replayed() const { return replayed_; }
    // Games given up before the window's end because no later position could
    // equal the target.
    std::int64_t games_dropped() const { return dropped_; }

private:
    // Counts of the target that no game can win back once it has lost them.
    struct Reach {
        std::array<int, 2> pawns{};   // pawns per colour
        std::array<int, 2> men{};     // pawns and keyed pieces per colour
        std::array<std::uint8_t, 8> white_second_rank{};  // target's White pawns on rank 2, by file
        std::array<std::uint8_t, 8> black_seventh_rank{}; // target's Black pawns on rank 7, by file
    };
    bool admitted(std::span<const std::uint8_t, 14> header) const;
    bool out_of_reach(const chess::Position& pos) const;
    GameTestResult replay(std::span<const std::uint8_t> stored, std::size_t moves_at, std::size_t count);

    PositionTarget target_;
    gamefiles::CbfCodecState codec_;  // only its header buffer is used
    Reach reach_;
    std::unique_ptr<chess::GameState> work_;
    chess::Position start_;
    std::array<std::uint8_t, chess::stream_size> bytes_{};
    std::int64_t replayed_ = 0;
    std::int64_t dropped_ = 0;
};

}  // namespace korvane::search
