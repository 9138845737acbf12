// The quiescence search: captures after a stand pat, with the treatment of
// a side in check chosen by the quiescence mask.
#include <algorithm>

#include "engine/search/search.h"
#include "engine/search/search_board.h"
#include "engine/search/search_params.h"

namespace vlek {

namespace {

// Depths under which the quiescence functions store their results.
constexpr int kQuiesceStoreDepth = -640;
constexpr int kQuiesceRecursiveStoreDepth = -1280;
constexpr int kQuiesceChecksStoreDepth = 0;
// Capture plies after which the quiescence search only stands pat.
constexpr int kQuiesceMaxCapturePlies = -8;
// Opponent pawn material above which losing captures may be skipped.
constexpr int kSkipLosersPawnMaterial = 110;
constexpr std::uint32_t kQcHashBonus = 0x10000000;
constexpr std::uint32_t kQcPvBonus = 0x800000;

// True when the node limit is passed; the search then stops at once.
inline bool past_node_limit() {
    if (search_stats.nodes > static_cast<std::uint64_t>(search_params.node_limit)) {
        search_abort = 1;
        return true;
    }
    return false;
}

// Result of a table probe in the quiescence search.
struct q_probe {
    bool done;  // the entry decides the node
    int score;  // the decided score
    int floor;  // stand-pat floor raised by a lower bound (kNoMoveSearched when none)
    std::uint32_t move;
};

// Probes the table for a quiescence node: any stored depth counts.
q_probe probe_quiesce(int side, int ply, int alpha, int beta, std::uint16_t* pv) {
    q_probe result{false, 0, kNoMoveSearched, 0};
    int s = 0;
    std::uint32_t m = 0;
    int h = 0;
    const int f = hash_probe(side, ply, s, m, h) & 3;
    result.move = m & 0xFFFF;
    if (f == kBoundExact || (f == kBoundUpper && s <= alpha) ||
        (f == kBoundLower && s >= beta && result.move != kHashNullCutoff)) {
        pv[0] = kPvHashContinues;
        result.done = true;
        result.score = s;
        return result;
    }
    if (f == kBoundLower && s >= alpha && result.move != kHashNullCutoff) result.floor = s;
    return result;
}

// A quiescence node's stand-pat score and what the table says of the node.
// The evaluation runs before the probe: the bucket, asked for when the move
// was made, arrives from memory meanwhile. When the entry decides the node,
// the evaluation is taken back, so that the search goes on as if it had not
// run: the lazy margins it may have widened steer the lazy exits of later
// nodes, and its flag and counters go back with them.
struct stand_and_probe {
    int stand;
    q_probe probe;
};

stand_and_probe evaluate_and_probe(int side, int ply, int alpha, int beta, std::uint16_t* pv) {
    EvalState& e = eval_state;
    const int margins[2] = {e.lazy_margin[0], e.lazy_margin[1]};
    const int flag = e.full_eval_flag;
    const std::uint64_t calls = e.eval_call_count;
    const std::uint64_t full = e.full_eval_count;
    const int stand = evaluate(side, alpha, beta);
    const q_probe probe = probe_quiesce(side, ply, alpha, beta, pv);
    if (probe.done) {
        e.lazy_margin[0] = margins[0];
        e.lazy_margin[1] = margins[1];
        e.full_eval_flag = flag;
        e.eval_call_count = calls;
        e.full_eval_count = full;
    }
    return {stand, probe};
}

// Whether `side` is in check. `made`, when not 0, is the opponent's move
// that reached the position: whether it gave check is the answer.
inline int in_check_after(int side, move_word made) {
    return (made != 0 ? gives_check(side ^ 1, made) : in_check(side)) != 0 ? 1 : 0;
}

// Value of the piece captured by a move (the piece is still on the board).
int captured_value(move_word move) {
    if (move_is_ep(move)) return piece_values[piece_pawn];
    return piece_values[board.board_piece[move_to(move)]];
}

// Searches the list from `list` to `end` as the quiescence loop does;
// `skip_bound` (when `skip` is set) lets captures that cannot reach alpha
// only raise best. `not_in_check` tells that the side is known not to be
// in check, which lets most moves skip the full legality test.
int quiesce_loop(int& alpha, int beta, int side, int qdepth, int ply, std::uint16_t* pv,
                 move_entry* list, move_entry* end, int& best, std::uint32_t& best_move, int& state,
                 bool skip, int skip_bound, bool legal_check, bool not_in_check, int& legal_count) {
    const int opp = side ^ 1;
    pv_line line;
    bool asked = false;  // the remaining moves' buckets
    for (move_entry* e = list; e < end; ++e) {
        select_next(e, end);
        const move_word move = e->move;
        if (skip && move_is_capture(move)) {
            const int promo = move_is_promotion(move) ? piece_values[move_promotion(move)] : 0;
            const int reach = skip_bound + captured_value(move) + promo;
            if (reach <= alpha) {
                if (reach > best) {
                    best = reach;
                    pv[0] = kPvEnd;
                }
                continue;
            }
        }
        do_move(side, move);
        if (not_in_check ? in_check_after_move(side, move) != 0 : in_check(side) != 0) {
            undo_move(side, move);
            continue;
        }
        ++legal_count;
        line[0] = kPvEnd;
        const int v = -quiesce_recursive(-beta, -alpha, opp, qdepth - 1, ply + 1, line, move);
        undo_move(side, move);
        if (search_abort) return 0;
        if (take_move_score(v, move, line, beta, alpha, best, best_move, state, pv) ==
            MoveScore::cutoff)
            break;
        if (!asked) {
            prefetch_move_buckets(side, e + 1, end);
            asked = true;
        }
    }
    (void)legal_check;
    return best;
}

}  // namespace

int quiesce(int alpha, int beta, int side, int ply, std::uint16_t* pv, int node_flags) {
    (void)node_flags;
    const int opp = side ^ 1;
    ++search_stats.nodes;
    pv[0] = kPvEnd;
    if (past_node_limit()) return 0;
    if (ply > search_stats.max_ply) search_stats.max_ply = ply;
    if (beta <= ply - kMateScore) return ply - kMateScore;
    if (board.game_ply - board.last_irreversible_ply >= 100) return 0;
    if (ply >= kMaxSearchPly || !ply_has_room(ply)) return evaluate(side, alpha, beta);

    const stand_and_probe node = evaluate_and_probe(side, ply, alpha, beta, pv);
    if (node.probe.done) return node.probe.score;
    int best = std::max(node.stand, node.probe.floor);
    const bool full = eval_state.full_eval_flag != 0;
    std::uint32_t best_move = 0;
    int state = kBoundUpper;
    if (best >= beta) {
        state = kBoundLower;
    } else {
        if (best > alpha) {
            alpha = best;
            state = kBoundExact;
        }
        const int count = generate_captures(side, ply);
        move_entry* list = move_list_at(ply);
        if (count == 0) {
            if (full) state = kBoundExact;
        } else {
            pv_line line;
            const bool was_in_check = in_check_ply[ply] != 0;
            bool asked = false;  // the remaining moves' buckets
            for (move_entry* e = list; e < list + count; ++e) {
                select_next(e, list + count);
                const move_word move = e->move;
                do_move(side, move);
                if (was_in_check ? in_check(side) != 0 : in_check_after_move(side, move) != 0) {
                    undo_move(side, move);
                    continue;
                }
                line[0] = kPvEnd;
                const int v = -quiesce_recursive(-beta, -alpha, opp, 0, ply + 1, line, move);
                undo_move(side, move);
                if (search_abort) return 0;
                if (take_move_score(v, move, line, beta, alpha, best, best_move, state, pv) ==
                    MoveScore::cutoff)
                    break;
                if (!asked) {
                    prefetch_move_buckets(side, e + 1, list + count);
                    asked = true;
                }
            }
        }
    }
    hash_store(side, best, kQuiesceStoreDepth, ply, state, best_move & 0xFFFF);
    return best;
}

int quiesce_recursive(int alpha, int beta, int side, int qdepth, int ply, std::uint16_t* pv,
                      move_word made) {
    const int opp = side ^ 1;
    ++search_stats.nodes;
    ++search_stats.qnodes;
    pv[0] = kPvEnd;
    if (past_node_limit()) return 0;
    if (ply > search_stats.max_ply) search_stats.max_ply = ply;
    if (ply >= kMaxSearchPly || !ply_has_room(ply)) return evaluate(side, alpha, beta);
    if (beta <= ply - kMateScore) return ply - kMateScore;

    const int mask = search_params.qsearch_mask;
    int side_in_check = -1;
    if ((mask & kQsCheckCheckAlways) != 0) {
        side_in_check = in_check_after(side, made);
        if (side_in_check) {
            const q_probe probe = probe_quiesce(side, ply, alpha, beta, pv);
            if (probe.done) return probe.score;
            return quiesce_checks(alpha, beta, side, qdepth, ply, pv, probe.move);
        }
    }
    const stand_and_probe node = evaluate_and_probe(side, ply, alpha, beta, pv);
    if (node.probe.done) return node.probe.score;
    int best = std::max(node.stand, node.probe.floor);
    const bool full = eval_state.full_eval_flag != 0;
    if (best > alpha && (mask & kQsCheckCheckWinners) != 0) {
        if (side_in_check < 0) side_in_check = in_check_after(side, made);
        if (side_in_check)
            return quiesce_checks(alpha, beta, side, qdepth, ply, pv, node.probe.move);
    }
    std::uint32_t best_move = 0;
    int state = kBoundUpper;
    if (best >= beta) {
        state = kBoundLower;
    } else {
        if (best > alpha) {
            alpha = best;
            state = kBoundExact;
        }
        if (qdepth > kQuiesceMaxCapturePlies) {
            const int count = generate_captures(side, ply);
            move_entry* list = move_list_at(ply);
            if (count == 0) {
                if (full) state = kBoundExact;
            } else {
                const bool skip = (mask & kQsSkipLosers) != 0 && board.nonpawn_material[0] > 0 &&
                                  board.nonpawn_material[1] > 0 && board.pawn_material[side] > 0 &&
                                  board.pawn_material[opp] > kSkipLosersPawnMaterial;
                const int bound =
                    eval_state.lazy_margin[side] + board.material[side] - board.material[opp];
                int legal = 0;
                quiesce_loop(alpha, beta, side, qdepth, ply, pv, list, list + count, best,
                             best_move, state, skip, bound, false, side_in_check == 0, legal);
                if (search_abort) return 0;
            }
        }
    }
    hash_store(side, best, kQuiesceRecursiveStoreDepth, ply, state, best_move & 0xFFFF);
    return best;
}

int quiesce_checks(int alpha, int beta, int side, int qdepth, int ply, std::uint16_t* pv,
                   std::uint32_t hash_move) {
    ++search_stats.nodes;
    ++search_stats.qnodes;
    pv[0] = kPvEnd;
    const bool all_moves =
        (search_params.qsearch_mask & kQsAllMovesInCheck) != 0 || alpha < -kMateBound;
    int best = all_moves ? kNoMoveSearched : alpha;
    std::uint32_t best_move = 0;
    int state = kBoundUpper;
    int count;
    move_entry* list = move_list_at(ply);
    if (all_moves) {
        const std::uint32_t hm = hash_move & 0xFFF;
        const std::uint32_t pm = pv_hint[ply] & 0xFFF;
        const bool hash_bonus = is_real_move(hm);
        const bool pv_bonus = is_real_move(pm);
        if (hash_bonus) move_gen.history_table[side][hm] += kQcHashBonus;
        if (pv_bonus) move_gen.history_table[side][pm] += kQcPvBonus;
        count = generate_pseudo_legal_moves(side, ply, list);
        if (pv_bonus) move_gen.history_table[side][pm] -= kQcPvBonus;
        if (hash_bonus) move_gen.history_table[side][hm] -= kQcHashBonus;
        set_move_list_end(ply, list + count);
    } else {
        count = generate_captures(side, ply);
        if (count == 0) {
            hash_store(side, alpha, kQuiesceChecksStoreDepth, ply, kBoundUpper, 0);
            return alpha;
        }
    }
    int legal = 0;
    quiesce_loop(alpha, beta, side, qdepth, ply, pv, list, list + count, best, best_move, state,
                 false, 0, true, false, legal);
    if (search_abort) return 0;
    if (all_moves && legal == 0) {
        best = ply - kMateScore;
        state = kBoundExact;
        pv[0] = kPvEnd;
    }
    hash_store(side, best, kQuiesceChecksStoreDepth, ply, state, best_move & 0xFFFF);
    return best;
}

}  // namespace vlek
