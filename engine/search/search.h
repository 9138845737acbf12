// The recursive search below the root: principal-variation alpha-beta
// with a transposition table, tablebase probes, a verified null move,
// internal iterative deepening, fractional extensions and futility
// pruning, the three quiescence functions, and the history and killer
// tables that order the moves.
#pragma once

#include <cstdint>

#include "engine/board/board_types.h"

namespace vlek {

// Plies: the root is 0, the deepest ply searched is 63.
inline constexpr int kMaxSearchPly = 63;
inline constexpr int kPlySlots = 65;

// Scores (centipawns from the side to move's view).
inline constexpr int kMateScore = 30000;  // 30000 - ply = mate given at that ply
inline constexpr int kInfinity = 30001;   // also "no score"
inline constexpr int kMateBound = 29200;  // |score| above this is a mate score
inline constexpr int kNoMoveSearched = -31000;

// Principal-variation line: low 16 bits of each move, ended by an entry
// whose low 12 bits are 0xFFF. A null move is 0.
inline constexpr int kPvLength = 64;
using pv_line = std::uint16_t[kPvLength];
inline constexpr std::uint16_t kPvEnd = 0xFFFF;            // plain end
inline constexpr std::uint16_t kPvHashContinues = 0xEFFF;  // the line continues in the table
inline constexpr std::uint16_t kPvTablebase = 0xDFFF;      // the line ends in a tablebase position
inline constexpr std::uint16_t kPvEndMask = 0xFFF;

// Markers stored as the move of a table entry.
inline constexpr std::uint16_t kHashNullCutoff = 0xF000;  // cut off by a null move
inline constexpr std::uint16_t kHashTablebase = 0xE000;   // the score is a tablebase result

// Bounds of a table entry and of a node's result state.
inline constexpr int kBoundUpper = 1;
inline constexpr int kBoundLower = 2;
inline constexpr int kBoundExact = 3;
inline constexpr int kHashThreatFlag = 0x10;

// Node flags passed down the recursion.
inline constexpr int kNodeNoNull = 0x01;
inline constexpr int kNodeFollowPv = 0x02;
inline constexpr int kNodePvMarkA = 0x04;
inline constexpr int kNodePvMarkB = 0x08;
inline constexpr int kNodeNullAnswer = 0x20;
inline constexpr int kNodeToggle = 0x40;

// Bits of `ply_flags`: how the move that led to a ply was treated.
inline constexpr int kPlyRecapture = 0x01;
inline constexpr int kPlyCheck = 0x02;
inline constexpr int kPlyPawnSeventh = 0x04;
inline constexpr int kPlyThreat = 0x10;
inline constexpr int kPlyRepeatedCheck = 0x20;
inline constexpr int kPlyPawnEnding = 0x80;

// True for a move that is neither the null move nor a line end marker.
constexpr bool is_real_move(std::uint32_t m) {
    return (m & 0xFFF) != 0 && (m & 0xFFF) != 0xFFF;
}

// Per-ply state of the current search.
extern std::uint8_t in_check_ply[kPlySlots];
extern std::uint8_t ply_flags[kPlySlots];
extern std::uint16_t pv_hint[kPvLength];

// Search statistics, cleared at the start of each search.
struct search_stats_t {
    std::uint64_t nodes;
    std::uint64_t qnodes;
    std::uint64_t ext_check;
    std::uint64_t ext_repcheck;
    std::uint64_t ext_threat;
    std::uint64_t ext_pawn7;
    std::uint64_t ext_recapture;
    std::uint64_t ext_pawn_ending;
    std::uint64_t pruned;
    int max_ply;
};
extern search_stats_t search_stats;

// The abort flag: once set, every node returns 0 at once.
extern int search_abort;
// Limits per iteration, set by the root search.
extern int tb_ply_limit;
extern int check_ply_limit;
extern int repcheck_ply_limit;
// Largest non-king piece count for which the search probes tablebases.
extern int tb_search_limit;

int search_node(int alpha, int beta, int side, int depth, int ply, std::uint16_t* pv,
                int node_flags, int repetitions);
int quiesce(int alpha, int beta, int side, int ply, std::uint16_t* pv, int node_flags);
// `made` is the move the opponent just made to reach the position, when the
// caller knows it: whether it gave check is then a short test of that move
// instead of a scan around the king.
int quiesce_recursive(int alpha, int beta, int side, int qdepth, int ply, std::uint16_t* pv,
                      move_word made = 0);
int quiesce_checks(int alpha, int beta, int side, int qdepth, int ply, std::uint16_t* pv,
                   std::uint32_t hash_move);

// 0 when the table move may be used (and `pv` written), nonzero otherwise.
int check_hash_move(int side, std::uint32_t move, std::uint16_t* pv, int score);

// Copies the line's moves (low 12 bits) into `pv_hint` from `ply` on and zeroes the rest.
void copy_pv(const std::uint16_t* line, int ply);

// Copies a line up to and including its end marker (at most kPvLength entries).
void copy_line(std::uint16_t* to, const std::uint16_t* from);

// Writes `move` followed by `child` (up to its end marker) into `pv`.
void pv_prepend(std::uint16_t* pv, std::uint32_t move, const std::uint16_t* child);

// What the score of one searched move did to its node.
enum class MoveScore { not_better, better, raised_alpha, cutoff };

// Takes the score v of `move` (whose line is `line`): a score above `best`
// becomes the best with its line in `pv`; one above alpha raises alpha with an
// exact bound, and one at or above beta cuts the node off with a lower bound.
inline MoveScore take_move_score(int v, std::uint32_t move, const std::uint16_t* line, int beta,
                                 int& alpha, int& best, std::uint32_t& best_move, int& state,
                                 std::uint16_t* pv) {
    if (v <= best) return MoveScore::not_better;
    pv_prepend(pv, move, line);
    best = v;
    best_move = move;
    if (v <= alpha) return MoveScore::better;
    if (v >= beta) {
        state = kBoundLower;
        return MoveScore::cutoff;
    }
    state = kBoundExact;
    alpha = v;
    return MoveScore::raised_alpha;
}

// History and killers.
void clear_history();
void age_history();
void update_history(int ply, int depth, int side, int score, std::uint32_t move);
void halve_history();

// Clears the statistics and the per-search error report.
void reset_search_statistics();

}  // namespace vlek
