// Node search below the root: a fail-soft principal-variation alpha-beta
// search with table probes, tablebase probes, a verified null move,
// internal iterative deepening, fractional extensions and futility
// pruning.
#include <algorithm>
#include <cstring>

#include "engine/search/search.h"
#include "engine/search/search_board.h"
#include "engine/search/search_params.h"
#include "engine/search/supervision.h"
#include "engine/search/tablebase.h"

namespace vlek {

// Nonzero when the side to move at that ply is in check; the move loop sets it for each child
// before searching it.
std::uint8_t in_check_ply[kPlySlots];
// kPly* bits describing the move that led to the ply. Extensions read the parent's or
// grandparent's bits so that they do not repeat along a line.
std::uint8_t ply_flags[kPlySlots];
// 12-bit moves of the previous principal variation, indexed by ply; copy_pv fills it and zeroes
// the entries after the line's end.
std::uint16_t pv_hint[kPvLength];
search_stats_t search_stats;
// Set when a checkpoint or the node limit stops the search. Every caller then returns 0 at once,
// and such scores must be discarded.
int search_abort = 0;
// Plies below which tablebase probes after captures, and the recapture extension, are allowed.
int tb_ply_limit = 0;
int check_ply_limit = 0;
int repcheck_ply_limit = 0;
// Largest combined piece count for which tablebases are probed and tablebase entries in the table
// are accepted.
int tb_search_limit = 0;

namespace {

// Verification bonuses of the move that refuted the null-move verification.
constexpr std::uint32_t kVerifySearchBonus = 0x13880000;
constexpr std::uint32_t kVerifyQuiesceBonus = 0x1000000;
constexpr std::uint32_t kVerifyFailBonus = 0x20000;
// Ordering bonuses of the hash move and the previous principal variation.
constexpr std::uint32_t kHashUpperBonus = 0x400000;
constexpr std::uint32_t kHashDeepBonus = 0x10000000;
constexpr std::uint32_t kHashOtherBonus = 0x4000000;
// Exceeds every other bonus here, even a doubled verification bonus, so the followed PV move is
// ordered ahead of the other bonus moves.
constexpr std::uint32_t kPvFollowBonus = 0x2EE00000;
constexpr std::uint32_t kPvHintBonus = 0x800000;
// Material balance up to which the check, repeated-check, pawn and recapture
// extensions apply.
constexpr int kExtensionBalance = 550;
// Non-pawn material that counts as "has pieces" for the null move and futility.
constexpr int kPieceMaterial = 450;
// Extra tablebase score offsets that turn a distance into a mate score.
constexpr int kTbWinOffset = 35533;
constexpr int kTbLossOffset = 35532;

// Temporary ordering bonuses added to the history table for one generation.
struct ordering_bonuses {
    // Holds at most three entries here (verification, hash and PV moves), within the four slots.
    int count = 0;
    std::uint32_t move[4];
    std::uint32_t bonus[4];

    void add(std::uint32_t m, std::uint32_t b) {
        // Only the 12-bit index into the history table is kept.
        move[count] = m & 0xFFF;
        bonus[count] = b;
        ++count;
    }
    void apply(int side) const {
        for (int i = 0; i < count; ++i) move_gen.history_table[side][move[i]] += bonus[i];
    }
    void remove(int side) const {
        // Subtracting the same unsigned amounts restores each entry exactly, even if the addition
        // wrapped.
        for (int i = count - 1; i >= 0; --i) move_gen.history_table[side][move[i]] -= bonus[i];
    }
};

// Counts the legal moves of the side, using the ply's list space.
int count_legal_moves(int side, int ply) {
    // Generates into the list space of this ply, overwriting it; the real generation later fills
    // it again.
    return generate_legal_moves(side, ply, move_list_at(ply));
}

// Records of the null move: what it changes and restores.
struct null_move_undo {
    int lazy_margin_opp;
};

}  // namespace

// The move goes first, then the child line up to and including its end marker. For example, move m
// with child [a, END] gives [m, a, END]. A line that fills the buffer is cut and ends with kPvEnd.
void pv_prepend(std::uint16_t* pv, std::uint32_t move, const std::uint16_t* child) {
    pv[0] = static_cast<std::uint16_t>(move & 0xFFFF);
    for (int i = 0; i + 1 < kPvLength - 1; ++i) {
        pv[i + 1] = child[i];
        if ((child[i] & kPvEndMask) == kPvEndMask) return;
    }
    pv[kPvLength - 1] = kPvEnd;
}

void copy_line(std::uint16_t* to, const std::uint16_t* from) {
    for (int i = 0; i < kPvLength; ++i) {
        to[i] = from[i];
        if ((from[i] & kPvEndMask) == kPvEndMask) return;
    }
    to[kPvLength - 1] = kPvEnd;
}

// Writes the line from pv_hint[ply] on. For example, ply 3 with [a, b, END] sets entries 3 and 4
// to a and b, and entry 5 to the low 12 bits of the end entry; later entries are zeroed.
void copy_pv(const std::uint16_t* line, int ply) {
    // Beyond the deepest search ply, the hints are left unchanged.
    if (ply > kMaxSearchPly) return;
    int i = ply;
    int k = 0;
    for (; i < kPvLength; ++i, ++k) {
        pv_hint[i] = static_cast<std::uint16_t>(line[k] & 0xFFF);
        if ((line[k] & kPvEndMask) == kPvEndMask) {
            ++i;
            break;
        }
    }
    for (; i < kPvLength; ++i) pv_hint[i] = 0;
}

void reset_search_statistics() {
    search_stats = search_stats_t{};
    // Resetting the error count lets the next bad table move print its diagnostic again.
    tt.hash_errors = 0;
}

// Returns 0 when the entry may be used, with pv set when the entry names a move, and 1 when the
// caller must not rely on it. Markers with zero from-to bits are handled without a board lookup.
int check_hash_move(int side, std::uint32_t move, std::uint16_t* pv, int score) {
    if ((move & 0xFFF) == 0) {
        if (move == kHashNullCutoff) {
            pv[0] = 0;
            pv[1] = kPvHashContinues;
            return 0;
        }
        if (move == kHashTablebase) {
            // A tablebase entry is rejected once the piece count exceeds the probing limit.
            if (board.piece_count[0] + board.piece_count[1] > tb_search_limit) return 1;
            pv[0] = kPvTablebase;
            return 0;
        }
        return 0;
    }
    int repetitions = 0;
    const move_word found = find_legal_move(side, move, repetitions);
    if (found != 0) {
        pv[0] = static_cast<std::uint16_t>(found & 0xFFFF);
        pv[1] = kPvHashContinues;
        // A nonzero score is refused when the stored move leads into a repetition.
        return (score != 0 && repetitions != 0) ? 1 : 0;
    }
    // Only the first invalid move since the last reset prints the position; the count still rises
    // every time.
    if (tt.hash_errors == 0) {
        const CommentedLines commented;
        char fen[128];
        char text[16];
        board_to_fen_full(side, fen);
        print(kLevelError, "setboard %s\n", fen);
        print_board();
        move_to_coord(move, text);
        print(kLevelError, "hashmove %s\n", text);
        print(kLevelError, "haskey 0x%08lx,0x%08lx\n", static_cast<unsigned long>(key_hi()),
              static_cast<unsigned long>(key_lo()));
        print(kLevelError, "Warning table move 0x%lx invalid, nodes %lu, rep %d\n",
              static_cast<unsigned long>(move), static_cast<unsigned long>(search_stats.nodes), 0);
    }
    ++tt.hash_errors;
    return 1;
}

// Returns a fail-soft score for the side to move and writes its line to pv. The repetitions
// argument is what do_move reported for the move that led here; when it is nonzero, table scores
// and null moves are not used.
int search_node(int alpha, int beta, int side, int depth, int ply, std::uint16_t* pv,
                int node_flags, int repetitions) {
    const int opp = side ^ 1;
    pv_line line;
    line[0] = kPvEnd;

    // 1. Fifty-move rule.
    pv[0] = kPvEnd;
    // 100 half-moves without an irreversible move score a draw, except when the side to move is in
    // check.
    if (board.game_ply - board.last_irreversible_ply >= 100 && !in_check_ply[ply]) return 0;

    // 2. Count the node; checkpoint and node limit.
    ++search_stats.nodes;
    // node_checkpoint is consulted only once the node count reaches the next checkpoint.
    if (search_stats.nodes >= search_params.next_checkpoint && node_checkpoint() != 0) {
        search_abort = 1;
        return 0;
    }
    if (search_stats.nodes > static_cast<std::uint64_t>(search_params.node_limit)) {
        search_abort = 1;
        return 0;
    }
    if (ply > search_stats.max_ply) search_stats.max_ply = ply;

    // 3. Mate-distance cut and the deepest ply.
    if (beta <= ply - kMateScore) return ply - kMateScore;
    // At the deepest ply, or when the move lists have no room, a full-window evaluation replaces
    // the search.
    if (ply >= kMaxSearchPly || !ply_has_room(ply)) return evaluate(side, -kMateScore, kMateScore);

    // 4. Transposition table.
    int best = kNoMoveSearched;
    std::uint32_t best_move = 0;
    int state = kBoundUpper;
    int hash_score = 0;
    std::uint32_t hash_move_raw = 0;
    int hash_depth = 0;
    int hash_flags = hash_probe(side, ply, hash_score, hash_move_raw, hash_depth);
    std::uint32_t hash_move = hash_move_raw & 0xFFFF;
    int threat_flag = 0;
    bool table_threat = false;
    // A threat bit stored with the entry forbids the null move here and can later give the threat
    // extension.
    if ((hash_flags & kHashThreatFlag) != 0) {
        hash_flags &= ~kHashThreatFlag;
        node_flags |= kNodeNoNull;
        table_threat = true;
    }
    // Table scores are ignored when the move into this node repeated a position.
    if (repetitions == 0 && hash_flags != 0) {
        const int s = hash_score;
        const std::uint32_t m = hash_move;
        const int h = hash_depth;
        if (hash_flags == kBoundExact) {
            // Shallow entries are still used for tablebase markers and for mate scores that
            // already decide the window.
            const bool usable = h >= depth || m == kHashTablebase ||
                                (s > kMateBound && s >= beta) || (s < -kMateBound && s <= alpha);
            if (usable && check_hash_move(side, m, pv, s) == 0) {
                if (is_real_move(m) && s > alpha) update_history(ply, depth, side, s, m);
                return s;
            }
            // An exact score below beta at nearly enough depth suggests that a null move would not
            // fail high, so it is skipped.
            if (s < beta && h >= depth - search_params.null_high) node_flags |= kNodeNoNull;
        } else if (hash_flags == kBoundLower) {
            if (h >= depth || s > kMateBound) {
                // A cutoff obtained by a null move is not reused where a null move is forbidden.
                if (s >= beta && !(m == kHashNullCutoff && (node_flags & kNodeNoNull) != 0) &&
                    check_hash_move(side, m, pv, s) == 0) {
                    if (is_real_move(m) && s > alpha) update_history(ply, depth, side, s, m);
                    return s;
                }
                // A usable lower bound that lies inside the window raises alpha. State 8 marks the
                // hash move as the provisional best.
                if (alpha < s && s < kMateBound && m != kHashNullCutoff &&
                    check_hash_move(side, m, pv, s) == 0) {
                    best = alpha = s;
                    best_move = m;
                    state = 8;
                }
            }
        } else if (hash_flags == kBoundUpper) {
            if ((h >= depth || s < -kMateBound) && s <= alpha &&
                check_hash_move(side, m, pv, s) == 0)
                return s;
            // Any upper bound from a positive depth turns off the null move.
            if (h > 0) node_flags |= kNodeNoNull;
        }
    }
    // Clears whatever check_hash_move wrote for entries that were not taken.
    pv[0] = kPvEnd;

    // 5. Tablebases.
    const int men = board.piece_count[0] + board.piece_count[1];
    if (men <= tb_search_limit) {
        // With a piece count of zero, the position scores as a draw.
        if (men == 0) return 0;
        const move_word last = last_move_played();
        // Probes at ply 1, or right after a capture or promotion below tb_ply_limit.
        if (ply == 1 ||
            (ply < tb_ply_limit && (move_is_capture(last) || move_is_promotion(last)))) {
            int r = 0;
            // A decisive result is not used after a repetition.
            if (probe_tablebase(side, &r) != 0 && !(repetitions != 0 && r != 0)) {
                int score = 0;
                if (r > 0)
                    score = 2 * r - ply - kTbWinOffset;
                else if (r < 0)
                    score = 2 * r + ply + kTbLossOffset;
                pv[0] = kPvTablebase;
                // Stored with the tablebase marker, so a later hit is accepted only while the
                // piece count stays within the probing limit.
                hash_store(side, score, depth, ply, kBoundExact, kHashTablebase);
                return score;
            }
        }
    }

    // 6. Null move with verification.
    std::uint32_t verify_move = 0;
    std::uint32_t verify_bonus = 0;
    int legal_count = -1;
    if ((node_flags & kNodeNoNull) == 0 && !in_check_ply[ply] && beta < kMateBound &&
        repetitions == 0) {
        bool try_null = true;
        // From 5 plies on, five or fewer legal moves skip the null move; at shallower depths
        // legal_count stays -1.
        if (depth >= 5 * kOnePly) {
            legal_count = count_legal_moves(side, ply);
            if (legal_count <= 5) try_null = false;
        }
        int reduction = 0;
        if (try_null) {
            const int pieces = board.nonpawn_material[side];
            // With enough pieces, depth above null_split takes null_high. A nonpositive reduction
            // falls back to null_endgame; for example, if null_high is 0, deep nodes use
            // null_endgame.
            if (pieces > kPieceMaterial) {
                reduction = depth > search_params.null_split ? search_params.null_high
                                                             : search_params.null_low;
                if (reduction <= 0) reduction = search_params.null_endgame;
            } else if (pieces > 0) {
                reduction = search_params.null_endgame;
            } else {
                // With pawns only, the null move is tried only at 5 plies or more with over 10
                // legal moves.
                reduction =
                    (depth >= 5 * kOnePly && legal_count > 10) ? search_params.null_endgame : 0;
            }
            if (reduction <= 0) try_null = false;
        }
        if (try_null) {
            // Verification: a reduced search without the null move.
            const int vdepth = depth - reduction - kOnePly;
            int v;
            // The verification is a zero-window test at beta without a null move, at depth minus
            // the reduction and one ply, or a quiescence search when that depth is not positive.
            if (vdepth > 0) {
                v = search_node(beta - 1, beta, side, vdepth, ply, line, node_flags | kNodeNoNull,
                                0);
                verify_bonus = kVerifySearchBonus;
            } else {
                v = quiesce(beta - 1, beta, side, ply, line, node_flags | kNodeNoNull);
                verify_bonus = kVerifyQuiesceBonus;
            }
            if (search_abort) return 0;
            // A mate score from the real moves is returned directly.
            if (v > kMateBound) return v;
            // The verification's best move is kept for ordering, with a bonus depending on how it
            // was found.
            if (is_real_move(line[0])) verify_move = line[0];
            // A failed verification skips the null move and leaves only a small bonus.
            if (v < beta) {
                verify_bonus = kVerifyFailBonus;
            } else {
                // The null move itself.
                const int saved_margin = eval_state.lazy_margin[opp];
                make_null_move(side, ply);
                // After a null move, the side to move cannot be in check, and the child starts
                // with no ply flags.
                in_check_ply[ply + 1] = 0;
                ply_flags[ply + 1] = 0;
                // The kNodeNullAnswer flag blocks the threat extension and internal deepening in
                // the null move's reply.
                const int nflags = node_flags | kNodeNoNull | kNodeNullAnswer;
                if (depth - reduction > 0)
                    v = -search_node(-beta, 1 - beta, opp, depth - reduction, ply + 1, line, nflags,
                                     0);
                else
                    v = -quiesce(-beta, 1 - beta, opp, ply + 1, line, nflags);
                unmake_null_move();
                eval_state.lazy_margin[opp] = saved_margin;
                if (search_abort) return 0;
                if (v >= beta) {
                    // A mate found after a null move is clipped to beta, since passing is not a
                    // legal move.
                    if (v >= kMateBound) v = beta;
                    // A 0 entry marks the null move, followed by the reply line.
                    pv_prepend(pv, 0, line);
                    if (ply == 1 && engine_state == engine_analysing)
                        hash_store_with_key(side, v, depth, ply, kBoundLower, kHashNullCutoff,
                                            key_lo(), key_hi());
                    else
                        hash_store(side, v, depth, ply, kBoundLower, kHashNullCutoff);
                    return v;
                }
                // When a null move loses to mate, the threat flag is set and later stored with
                // this node's entry.
                if (v < -kMateBound) threat_flag = kHashThreatFlag;
                // The verification move's bonus doubles when the table held an upper bound or an
                // entry shallower than the null search.
                if (hash_flags == kBoundUpper ||
                    (hash_flags != 0 && hash_depth <= depth - reduction - kOnePly))
                    verify_bonus *= 2;
            }
        }
    }
    int threat_ext = 0;
    // The threat extension is given once, and never in a null move's reply or when the parent
    // already had a threat.
    if ((threat_flag != 0 || table_threat) && (node_flags & kNodeNullAnswer) == 0 &&
        (ply == 0 || (ply_flags[ply - 1] & kPlyThreat) == 0)) {
        threat_ext = search_params.inullthreat;
        threat_flag = kHashThreatFlag;
    }
    // The no-null flag is cleared, so the children do not inherit it.
    node_flags &= ~kNodeNoNull;

    // 7. Internal iterative deepening.
    if (search_params.deepen != 0 && depth > 2 * kOnePly && beta != alpha + 1 &&
        (node_flags & (kNodePvMarkA | kNodePvMarkB)) != 0 && !is_real_move(hash_move) &&
        (!is_real_move(verify_move) || verify_bonus < kVerifyQuiesceBonus) &&
        (node_flags & kNodeNullAnswer) == 0 &&
        !((node_flags & kNodeFollowPv) != 0 && is_real_move(pv_hint[ply]))) {
        // Runs only in PV-marked nodes with a window wider than one, no hash move, and either no
        // verification move or one from a failed verification (even doubled, that bonus stays
        // below kVerifyQuiesceBonus). A fail-low search is repeated with the window (-kInfinity,
        // alpha + 1) to obtain a move.
        int v = search_node(alpha, beta, side, depth - 2 * kOnePly, ply, line,
                            node_flags | kNodeNoNull, repetitions);
        if (!search_abort && v <= alpha)
            v = search_node(-kInfinity, alpha + 1, side, depth - 2 * kOnePly, ply, line,
                            node_flags | kNodeNoNull, repetitions);
        if (search_abort) return 0;
        if (is_real_move(line[0])) hash_move = line[0];
        // Clearing the bound makes the found move take kHashOtherBonus.
        hash_flags = 0;
        hash_depth = 0;
    }

    // 8. Ordering bonuses.
    ordering_bonuses bonuses;
    if (is_real_move(verify_move)) bonuses.add(verify_move, verify_bonus);
    if (is_real_move(hash_move)) {
        std::uint32_t b = kHashOtherBonus;
        if (hash_flags == kBoundUpper)
            b = kHashUpperBonus;
        else if (hash_flags != 0 && hash_depth > 0)
            b = kHashDeepBonus;
        bonuses.add(hash_move, b);
    }
    if (is_real_move(pv_hint[ply])) {
        bonuses.add(pv_hint[ply],
                    (node_flags & kNodeFollowPv) != 0 ? kPvFollowBonus : kPvHintBonus);
    } else {
        // Without a hint at this ply, PV following stops for the children.
        node_flags &= ~kNodeFollowPv;
    }

    // 9. Generate.
    bonuses.apply(side);
    move_entry* list = move_list_at(ply);
    int count;
    const bool legal_list = in_check_ply[ply] != 0;
    if (legal_list) {
        count = generate_legal_moves(side, ply, list);
        // A single legal reply to check at more than 5 plies earns the threat extension, unless
        // one is already set.
        if (count == 1 && depth > 5 * kOnePly && threat_ext == 0 &&
            (ply == 0 || (ply_flags[ply - 1] & kPlyThreat) == 0))
            threat_ext = search_params.inullthreat;
    } else {
        count = generate_pseudo_legal_moves(side, ply, list);
    }
    bonuses.remove(side);
    move_entry* const end = list + count;
    set_move_list_end(ply, end);

    // 10. Futility and pawn-ending conditions.
    const bool futility = depth > kOnePly && depth <= 2 * kOnePly && search_params.prune != 0 &&
                          board.nonpawn_material[0] > kPieceMaterial &&
                          board.nonpawn_material[1] > kPieceMaterial && alpha < kMateBound &&
                          (ply_flags[ply] & kPlyThreat) == 0 &&
                          (ply == 0 || (ply_flags[ply - 1] & (kPlyCheck | kPlyPawnSeventh)) == 0);
    // Material balance before any move; each extension applies only while it is at most
    // kExtensionBalance (550).
    const int balance = board.material[side] - board.material[opp];
    // The side has only pawns, and the opponent has at most a queen's worth of pieces.
    const bool pawn_ending = depth > 3 * kOnePly && board.nonpawn_material[side] == 0 &&
                             board.nonpawn_material[opp] <= piece_values[piece_queen];
    const move_word previous = last_move_played();

    // 11. Move loop.
    node_flags ^= kNodeToggle;
    const int child = ply + 1;
    int searched = 0;
    for (move_entry* e = list; e < end; ++e) {
        select_next(e, end);
        const move_word move = e->move;
        // r is the repetition result of the move and is passed on to the child.
        const int r = do_move(side, move);
        // Pseudo-legal moves that leave the king in check are skipped and are not counted as
        // searched.
        if (!legal_list && in_check_after_move(side, move)) {
            undo_move(side, move);
            continue;
        }
        int v;
        line[0] = kPvEnd;
        // Near the root (child ply 3 or less), a repetition must occur more than once to score 0;
        // deeper, any repetition does. For example, child ply 2 with r = 1 is still searched.
        if ((child <= 3 && r > 1) || (child > 3 && r > 0)) {
            v = 0;
        } else {
            ply_flags[child] = static_cast<std::uint8_t>(threat_flag != 0 ? kPlyThreat : 0);
            in_check_ply[child] = gives_check(side, move) ? 1 : 0;
            int nd = depth - kOnePly;
            if (in_check_ply[child]) {
                ply_flags[child] |= kPlyCheck;
                // The check extension applies only below check_ply_limit and within the balance
                // limit.
                if (child < check_ply_limit && balance <= kExtensionBalance) {
                    nd += search_params.icheck;
                    ++search_stats.ext_check;
                }
                // The repeated-check extension needs a check two plies earlier that was not itself
                // extended this way, plus either over 800 of the mover's pieces below tb_ply_limit
                // or an unflagged opponent move below repcheck_ply_limit.
                if (child > 1 && balance <= kExtensionBalance && in_check_ply[child - 2] &&
                    (ply_flags[child - 2] & kPlyRepeatedCheck) == 0 &&
                    ((child < tb_ply_limit && board.nonpawn_material[side] > 800) ||
                     (ply_flags[child - 1] == 0 && child < repcheck_ply_limit))) {
                    ply_flags[child] |= kPlyRepeatedCheck;
                    nd += search_params.irepcheck;
                    ++search_stats.ext_repcheck;
                }
            }
            if (threat_ext != 0) {
                nd += threat_ext;
                ++search_stats.ext_threat;
            }
            const int to = move_to(move);
            // Relative rank index 6 is the seventh rank counted from 0.
            if (board.board_piece[to] == piece_pawn && board_tables.relative_rank[side][to] == 6 &&
                balance <= kExtensionBalance) {
                ply_flags[child] |= kPlyPawnSeventh;
                nd += search_params.ipawn7;
                ++search_stats.ext_pawn7;
            }
            if (pawn_ending && move_is_capture(move) && board.nonpawn_material[opp] == 0) {
                ply_flags[child] |= kPlyPawnEnding;
                nd += search_params.ipawn_ending;
                ++search_stats.ext_pawn_ending;
            }
            const int balance_after = board.material[side] - board.material[opp];
            bool pruned = false;
            // Inside the futility depth window, a quiet move whose material after the move is at
            // most alpha, and whose evaluation plus 100 does not exceed alpha, is scored as alpha
            // without a search. For example, with alpha 0 the evaluation runs in (-100, -99) and
            // the move is pruned if it returns -100 or less.
            if (futility && (ply_flags[child] & (kPlyCheck | kPlyPawnSeventh)) == 0 &&
                board.nonpawn_material[opp] > kPieceMaterial && balance_after <= alpha &&
                evaluate(side, alpha - 100, alpha - 99) + 100 <= alpha) {
                pruned = true;
                ++search_stats.pruned;
            }
            if (pruned) {
                v = alpha;
            } else {
                // The recapture extension applies to a capture or promotion answering a capture,
                // when the previous ply was not itself a recapture.
                if (balance <= kExtensionBalance &&
                    (move_is_capture(move) || move_is_promotion(move)) &&
                    move_is_capture(previous) && (ply_flags[child - 1] & kPlyRecapture) == 0 &&
                    child < tb_ply_limit &&
                    (depth > 2 * kOnePly || eval_state.lazy_margin[side] + balance_after >= alpha ||
                     in_check_ply[ply])) {
                    ply_flags[child] |= kPlyRecapture;
                    nd += search_params.irecapture;
                    ++search_stats.ext_recapture;
                }
                // The extended depth may not exceed the node's depth, or one ply more for repeated
                // checks and pawn endings. For example, at depth 3 plies a check plus a threat
                // extension is clamped to 3 plies.
                const int cap = (ply_flags[child] & (kPlyRepeatedCheck | kPlyPawnEnding)) != 0
                                    ? depth + kOnePly
                                    : depth;
                nd = std::min(nd, cap);
                // A checked child is searched at least 1 deep rather than in quiescence.
                if (in_check_ply[child] && nd < 1) nd = 1;
                if (searched == 0) {
                    v = nd > 0 ? -search_node(-beta, -alpha, opp, nd, child, line, node_flags, r)
                               : -quiesce(-beta, -alpha, opp, child, line, node_flags);
                } else {
                    // Later moves get a zero-window test first. A score inside the window is
                    // re-searched with the full window, following the child's line through
                    // pv_hint.
                    v = nd > 0
                            ? -search_node(-alpha - 1, -alpha, opp, nd, child, line, node_flags, r)
                            : -quiesce(-alpha - 1, -alpha, opp, child, line, node_flags);
                    if (!search_abort && alpha < v && v < beta) {
                        node_flags |= kNodeFollowPv;
                        copy_pv(line, child);
                        v = nd > 0
                                ? -search_node(-beta, -alpha, opp, nd, child, line, node_flags, r)
                                : -quiesce(-beta, -alpha, opp, child, line, node_flags);
                    }
                }
            }
        }
        ++searched;
        // Only the first child follows the PV and keeps mark B.
        node_flags &= ~(kNodeFollowPv | kNodePvMarkB);
        undo_move(side, move);
        if (search_abort) return 0;
        const MoveScore taken = take_move_score(v, move, line, beta, alpha, best, best_move, state, pv);
        if (taken == MoveScore::cutoff) break;
        // After the first move, the remaining moves' table buckets are prefetched.
        if (searched == 1) prefetch_move_buckets(side, e + 1, end);
        // Once alpha rises, later children lose the PV marks and the toggle bit.
        if (taken == MoveScore::raised_alpha) node_flags &= ~(kNodePvMarkA | kNodePvMarkB | kNodeToggle);
    }

    // 12. Result.
    if (state == kBoundUpper && searched == 0) {
        // With no move searched, the result is being mated at this ply if in check, and a draw
        // otherwise.
        best = in_check_ply[ply] ? ply - kMateScore : 0;
        best_move = 0;
        state = kBoundExact;
        pv[0] = kPvEnd;
    } else if (state != kBoundUpper && state != 8) {
        update_history(ply, depth, side, best, best_move);
    }
    // If the table's lower bound was never improved on, its move is returned as a one-move line
    // that continues in the table, with no new store.
    if (state == 8) {
        update_history(ply, depth, side, best, best_move);
        pv[0] = static_cast<std::uint16_t>(best_move & 0xFFFF);
        pv[1] = kPvHashContinues;
        return best;
    }
    // The threat flag travels with the bound into the table.
    if (ply == 1 && engine_state == engine_analysing)
        hash_store_with_key(side, best, depth, ply, state | threat_flag, best_move & 0xFFFF,
                            key_lo(), key_hi());
    else
        hash_store(side, best, depth, ply, state | threat_flag, best_move & 0xFFFF);
    return best;
}

}  // namespace vlek
