// Root search and iterative deepening: settles positions that need no
// search, asks the book and the special modes, and otherwise deepens with
// an aspiration window over a sorted root move list until a time, node or
// depth limit, a found mate, or input stops it.
#include "engine/search/root_search.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/protocol/engine_services.h"
#include "engine/protocol/thinking_output.h"
#include "engine/protocol/uci.h"
#include "engine/search/search_board.h"
#include "engine/search/search_params.h"
#include "engine/search/supervision.h"
#include "engine/search/tablebase.h"
#include "engine/book/book.h"
#include "engine/tools/game_record.h"

namespace vlek {

// The root list built in iterative_deepening and sorted best first; search_root moves each move
// that raises alpha to index 0, so root_moves[0] always holds the move, score, line and reply that
// iterative_deepening returns.
root_move_entry root_moves[kMaxRootMoves];
int root_move_count = 0;
int root_move_number = 0;
char root_move_text[16] = "";
// Counts the root moves that raised alpha during one iteration. It is reset at the start of each
// iteration and read after an abort to decide whether the unfinished iteration's best move is
// reported.
int best_change_count = 0;
// The previous completed iteration's score, starting at -kMateScore. search_root stops early once
// usetime has passed and a move beats it, and iterative_deepening compares each new score with it
// to stop or extend the clock.
int stop_score = -kMateScore;
int iteration_depth = 0;
// The three clock budgets set by time_for_move; a node-limited search leaves them unchanged.
double usetime = 0.0;
double mintime = 0.0;
double maxtime = 0.0;
// The budget now in force: usetime normally, raised to maxtime after a fail low or a large drop in
// score.
double current_limit = 0.0;
int fail_low_flag = 0;
// Set when the root has one legal move but the engine is pondering or analysing, so it searches
// instead of returning at once.
int single_reply_pondering = 0;
// Nonzero only inside think; search_root_board reports no board while it is zero.
int searching = 0;
// A copy of the board taken at the start of think, so callers can see the root position while the
// search moves pieces on the live board.
int root_board_piece[64];
int root_board_color[64];
clock_stamp_t search_start{};
// UCI searchmoves; root moves are matched against it on their low 16 bits.
move_word searchmoves[kMaxSearchMoves];
int searchmoves_count = 0;
int mate_search_moves = 0;
char hint_text[16] = "";
move_word hint_move = 0;
int show_book = 0;
// Bit 1 applies to ply 0 of a start-position game and bit 2 to ply 1; either one hands the move
// choice to choose_first_move.
int halvec_mode = 0;
// Value 1 plays a random legal move when neither pondering nor analysing; any nonzero value in a
// normal search stops after the first completed iteration.
int kids_mode = 0;

namespace {

// Most iterations of one search.
constexpr int kMaxIterations = 62;
// Root node flags of the first move and of the others.
constexpr int kRootFirstFlags = 0x4E;
// Score of a root move excluded from the search.
constexpr int kExcludedScore = -kMateScore;
// Iterations whose result drops more than this below the previous one get more time.
constexpr int kStableMargin = 25;
// Material classes by the larger piece material.
constexpr int kClassHeavy = 1000;
// The larger side's non-pawn material picks the class: 1000 or more is class 0, 500 to 999 is
// class 1, less is class 2. For example, 700 gives class 1, so depth 6 sets check_ply_limit 12 and
// repcheck_ply_limit 6.
constexpr int kClassMedium = 500;

int material_class = 0;

// True when the search must keep going whatever the clock says (pondering or analysing).
bool normal_search() {
    // True only in the normal state. Every clock-based stop is guarded by this, so pondering and
    // analysing searches never stop on time.
    return engine_state == engine_normal;
}

bool node_limited() {
    // A negative node limit means no limit; with a limit set, the clock-based stops and
    // time_for_move are skipped.
    return search_params.node_limit >= 0;
}

// Builds [move, line...] into `out`.
void line_with_move(std::uint16_t* out, move_word move, const std::uint16_t* line) {
    pv_prepend(out, move, line);
}

// Moves entry `from` to index `to` (< from), shifting the entries between down by one.
void move_entry_to(int from, int to) {
    // A call with from <= to changes nothing. For from 3 and to 1, entries 1 and 2 move up to 2
    // and 3 and the old entry 3 lands at 1, so the order of the others is kept.
    if (from <= to) return;
    const root_move_entry saved = root_moves[from];
    for (int i = from; i > to; --i) root_moves[i] = root_moves[i - 1];
    root_moves[to] = saved;
}

// Kind of a final report: 1 for a pondering search that had no ponder hit, else 2.
int final_kind() {
    // Both this and early_kind choose the pondering kind while pondering and the plain final kind
    // otherwise.
    return engine_state == engine_pondering ? kReportPonderFinal : kReportFinal;
}

// Kind of an early-exit report.
int early_kind() {
    return engine_state == engine_pondering ? kReportPonderFinal : kReportFinal;
}

// Reports a line made of one move.
void report_single(move_word move, int score, const char* mark, int kind) {
    // The one-move line is printed at depth 0 with the caller's mark, for example "om" for an only
    // move or "bk" for a book move.
    pv_line line;
    line[0] = static_cast<std::uint16_t>(move & 0xFFFF);
    line[1] = kPvEnd;
    print_thinking(line, score, 0, search_elapsed(), mark, kind);
}

}  // namespace

double search_elapsed() {
    // search_start is stamped at step 4 of iterative_deepening and again after the exclusion list
    // is shown, so time spent at the console is not counted.
    return clock_elapsed_seconds(&search_start);
}

bool search_root_board(const int** pieces, const int** colours) {
    // With no search running, the output pointers are left untouched.
    if (searching == 0) return false;
    // The pondering search's root holds the predicted move, which nobody has played yet.
    if (board_before_predicted_move(pieces, colours)) return true;
    *pieces = root_board_piece;
    *colours = root_board_color;
    return true;
}

// One pass swaps the highest-scoring entry into entries[0], and ties keep the earlier entry.
// Calling it on each suffix in turn gives a selection sort: scores {5, 9, 7} become {9, 5, 7} and
// then {9, 7, 5}.
void pick_best_root_move(int count, root_move_entry* entries) {
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (entries[i].score > entries[best].score) best = i;
    if (best != 0) std::swap(entries[0], entries[best]);
}

// The stored line is [move, line...]. With complete set, the end marker is sought within kPvLength
// - 1 entries, and a line that ends in kPvHashContinues is passed to pv_to_text with no output
// buffer.
void set_root_pv(root_move_entry& entry, const std::uint16_t* line, move_word move, int complete) {
    pv_prepend(entry.line, move, line);
    if (complete == 0) return;
    int i = 0;
    while (i < kPvLength - 1 && (entry.line[i] & kPvEndMask) != kPvEndMask) ++i;
    if (entry.line[i] == kPvHashContinues) {
        int result = 0;
        pv_to_text(entry.line, nullptr, 0, result);
    }
}

void get_root_pv(const root_move_entry& entry, std::uint16_t* out) {
    // Copies the entry's line without its first move, which is the root move itself, and stops
    // once the end marker has been copied. A line with no marker gets kPvEnd in its last slot.
    for (int i = 1; i < kPvLength; ++i) {
        out[i - 1] = entry.line[i];
        if ((entry.line[i] & kPvEndMask) == kPvEndMask) return;
    }
    out[kPvLength - 1] = kPvEnd;
}

int think(int side, int& flags, int& score, int& iteration_score, int& depth) {
    // The snapshot must be taken before searching is set, so search_root_board never hands out a
    // stale board.
    std::memcpy(root_board_piece, board.board_piece, sizeof root_board_piece);
    std::memcpy(root_board_color, board.board_color, sizeof root_board_color);
    searching = 1;
    const int move = iterative_deepening(side, flags, score, iteration_score, depth);
    searching = 0;
    driver.max_search_ply = search_stats.max_ply;
    return move;
}

// Searches the first count root moves in list order. The first searched move gets a full window
// and later ones a null window, re-searched with the full window when the result falls strictly
// between alpha and beta. Each move that raises alpha moves to index 0, and the result is stored
// at depth d * kOnePly unless searchmoves limits the list.
int search_root(int alpha, int beta, int side, int d, std::uint16_t* pv, int count) {
    const int opp = side ^ 1;
    pv[0] = kPvEnd;
    int best = kNoMoveSearched;
    move_word best_move = 0;
    int state = kBoundUpper;
    int child_flags = kRootFirstFlags;
    // Root ply flags and the ply-1 mate killer are cleared so that nothing from the last iteration
    // steers this one.
    ply_flags[0] = 0;
    move_gen.mate_killer[1] = 0;
    pv_line line;
    pv_line shown;
    int searched = 0;
    bool ended_by_rescue = false;
    const int depth_units = d * kOnePly;

    for (int i = 0; i < count; ++i) {
        root_move_entry& entry = root_moves[i];
        const move_word move = entry.move;
        int v;
        bool rescued = false;
        bool failed_high_then_low = false;
        // Excluded entries are neither searched nor counted in searched, so a list with every move
        // excluded is scored as if no move were legal.
        if (entry.score <= kExcludedScore)
            continue;  // excluded by searchmoves or the root move list
        // Known results are reused without a search: a losing mate score at or below alpha, or an
        // entry already searched at this depth (set for the exact best move), which a re-search
        // with a new window then skips.
        if ((entry.score < -kMateBound && entry.score <= alpha) ||
            entry.searched_depth == depth_units) {
            v = entry.score;
            get_root_pv(entry, line);
        } else {
            const int r = do_move(side, move);
            // A move that leaves the own king in check is dropped and not counted as searched.
            if (in_check(side)) {
                undo_move(side, move);
                continue;
            }
            line[0] = kPvEnd;
            // A do_move result of 2 or more scores the move 0 without a search.
            if (r >= 2) {
                v = 0;
            } else {
                choose_in_check_test();
                print_uci_currmove(move, d, i + 1, count);
                root_move_number = i + 1;
                std::snprintf(root_move_text, sizeof root_move_text, "%s", entry.san);
                copy_pv(entry.line, 0);
                ply_flags[1] = 0;
                in_check_ply[1] = in_check(opp) ? 1 : 0;
                // One ply less, plus search_params.icheck when the move gives check; a result of
                // zero or less goes to quiescence.
                int nd = depth_units - kOnePly;
                if (in_check_ply[1]) {
                    nd += search_params.icheck;
                    ply_flags[1] = kPlyCheck;
                }
                if (nd <= 0) {
                    v = -quiesce(-beta, -alpha, opp, 1, line, child_flags);
                } else if (searched == 0 || (child_flags & kNodePvMarkB) != 0 ||
                           alpha <= -kMateScore) {
                    v = -search_node(-beta, -alpha, opp, nd, 1, line, child_flags, r);
                } else {
                    v = -search_node(-alpha - 1, -alpha, opp, nd, 1, line,
                                     child_flags & ~kNodeToggle, r);
                    if (alpha < v && v < beta && !search_abort) {
                        test_track_best_move(move, d, v);
                        copy_pv(line, 1);
                        pv_line kept;
                        std::memcpy(kept, line, sizeof kept);
                        // The move is taken back so the shown line starts at the root position,
                        // then made again for the re-search; the order matters because the
                        // re-search expects the move on the board.
                        undo_move(side, move);
                        line_with_move(shown, move, kept);
                        print_thinking(shown, v, d, search_elapsed(), "t+", kReportDuring);
                        do_move(side, move);
                        const int nv =
                            -search_node(-beta, -alpha, opp, nd, 1, line, kRootFirstFlags, r);
                        // An abort during the re-search keeps the null-window score and line
                        // (rescued), and the root search returns after this move is stored.
                        if (search_abort) {
                            // The null-window result and its line stand; the
                            // root search ends after this move.
                            std::memcpy(line, kept, sizeof kept);
                            rescued = true;
                        } else {
                            v = nv;
                            // The move looked better under the null window but fails low under the
                            // full window; root_moves[0] stays best and both lines are shown.
                            if (v <= alpha) {
                                failed_high_then_low = true;
                                test_track_best_move(root_moves[0].move, d, root_moves[0].score);
                                undo_move(side, move);
                                line_with_move(shown, move, line);
                                print_thinking(shown, v, d, search_elapsed(), "t-", kReportDuring);
                                print_thinking(root_moves[0].line, root_moves[0].score, d,
                                               search_elapsed(), "t ", kReportDuring);
                                do_move(side, move);
                            }
                        }
                    }
                }
            }
            // After the first move, later moves drop kNodePvMarkB and take kNodeFollowPv, which is
            // why they go through the null-window branch.
            child_flags = (child_flags & ~kNodePvMarkB) | kNodeFollowPv;
            undo_move(side, move);
            // An abort without a rescued score returns 0; iterative_deepening then ignores this
            // value.
            if (search_abort && !rescued) return 0;
        }
        ++searched;
        entry.score = v;
        set_root_pv(entry, line, move, 1);
        int at = i;
        // A move that failed high and then low is placed at index 1 so the next iteration tries it
        // second; for i == 1 it is already there.
        if (failed_high_then_low && i > 1) {
            move_entry_to(i, 1);
            at = 1;
        }
        root_move_entry& e = root_moves[at];
        if (v > best) {
            line_with_move(pv, move, line);
            best = v;
            best_move = move;
            // The reply is the first move of the child line when it is a real move; it later
            // becomes the hint move.
            e.reply = is_real_move(line[0]) ? line[0] : 0;
            if (v > alpha) {
                ++best_change_count;
                move_entry_to(at, 0);
                test_track_best_move(move, d, v);
                if (v >= beta) {
                    state = kBoundLower;
                    ended_by_rescue = rescued;
                    break;
                }
                // Marks the new best as searched at this depth, so a re-search of the same depth
                // with another window reuses its score.
                root_moves[0].searched_depth = depth_units;
                state = kBoundExact;
                child_flags = kNodeFollowPv;
                alpha = v;
                print_thinking(root_moves[0].line, v, d, search_elapsed(), "t ", kReportDuring);
                // Once usetime has passed in a normal, unlimited search, any move that beats the
                // previous iteration's score ends the search at once with that score.
                if (!node_limited() && normal_search() && search_elapsed() > usetime &&
                    v > stop_score) {
                    search_abort = 1;
                    return v;
                }
                if (rescued) return v;
            } else if (state == kBoundUpper) {
                // While no move has yet reached alpha, fail_low_early returns the first such
                // score; otherwise the budget grows to maxtime.
                if (search_params.fail_low_early != 0) return v;
                current_limit = maxtime;
                fail_low_flag = 1;
            }
        }
        if (rescued) {
            ended_by_rescue = true;
            break;
        }
    }
    if (ended_by_rescue) return best;

    // No move was searched: checkmate scores -kMateScore and stalemate 0, and the result is stored
    // as exact.
    if (state == kBoundUpper && searched == 0) {
        best = in_check(side) ? -kMateScore : 0;
        root_moves[0].score = best;
        state = kBoundExact;
    } else if (state != kBoundUpper) {
        update_history(0, depth_units, side, best, best_move);
    }
    // A search limited by searchmoves stores nothing, since its score does not cover every move.
    if (searchmoves_count > 0) return best;
    if (engine_state == engine_analysing)
        hash_store_with_key(side, best, depth_units, 0, state, best_move & 0xFFFF, key_lo(),
                            key_hi());
    else
        hash_store(side, best, depth_units, 0, state, best_move & 0xFFFF);
    return best;
}

// Handles positions that need no search (repetition, bare kings, one or no legal move, fifty
// moves, first-move mode, book, kids mode), then deepens one ply per completed iteration. An
// iteration that falls outside its window repeats at the same depth with a wider window. Stops
// come from the clock, mate scores, the depth limit or an abort, and the last completed line or
// the aborted iteration's best is reported.
int iterative_deepening(int side, int& flags, int& score, int& iteration_score, int& depth) {
    const int opp = side ^ 1;
    const bool analysing = engine_state == engine_analysing;
    const bool pondering_or_analysing = engine_state != engine_normal;

    // 1. Root evaluation and cleared results.
    prepare_root_eval(side);
    single_reply_pondering = 0;
    hint_move = 0;
    hint_text[0] = '\0';
    search_stats.max_ply = 0;
    root_moves[0].reply = 0;
    iteration_depth = 0;

    // 2.-3. Repetition and bare kings; under UCI the GUI decides that a game is drawn.
    const int repetitions = repetition_count();
    if (repetitions != 0) print(kLevelNormal, "Repetition is %d\n", repetitions);
    // Two or more repetitions end the game here only outside UCI and outside analysis.
    if (repetitions >= 2 && !analysing && driver.uci_mode == 0) {
        flags = kThinkRepetition;
        return 0;
    }
    if (!analysing && driver.uci_mode == 0 && board.material[0] == 0 && board.material[1] == 0) {
        flags = kThinkBareKings;
        return 0;
    }

    // 4. Statistics, checkpoint and the search clock.
    reset_search_statistics();
    clear_hash_stats();
    tb_probes = 0;
    tb_hits = 0;
    search_params.next_checkpoint = kFirstCheckpoint;
    clock_stamp(&search_start);
    start_checkpoint_clock();

    // 5. Root moves and the table entry of the root.
    move_entry* const list = move_gen.move_stack;
    move_gen.move_stack_start[0] = list;
    const int generated = generate_pseudo_legal_moves(side, 0, list);
    set_move_list_end(0, list + generated);
    int table_score = 0;
    std::uint32_t table_move = 0;
    int table_depth = 0;
    const int table_flags = hash_probe(side, 0, table_score, table_move, table_depth);
    stored_root_depth = 0;
    if (analysing && table_flags != 0 && table_depth > 0) {
        // The stored depth is rounded up in steps of 64: a table depth of 130 is reported as 3.
        stored_root_depth = (table_depth + 63) / 64;
        if (driver.uci_mode != 0)
            print(kLevelUciReply, "info string Position stored with depth %d\n", stored_root_depth);
        else if (driver.xboard_mode == 0)
            print(kLevelNormal, "Position stored with depth %d\n", stored_root_depth);
    }

    // 6. Tablebases at the root.
    tb_search_limit = std::max(0, tb_max_pieces - 2);
    const int men = board.piece_count[0] + board.piece_count[1];
    bool root_in_tb = false;
    if (men <= tb_search_limit) {
        int tb_value = 0;
        if (probe_tablebase(side, &tb_value) != 0) {
            print(kLevelNormal, "tbscore = %d\n", tb_value);
            root_in_tb = true;
        }
    }

    // 7. The root list.
    root_move_count = 0;
    bool tb_limit_dropped = false;
    // A start-position game at ply 0; its moves are ordered by evaluation instead of by generator
    // score.
    const bool initial_position = board.game_ply == 0 && game_record.start_position_game != 0;
    for (int i = 0; i < generated; ++i) {
        const move_word move = list[i].move;
        do_move(side, move);
        if (in_check(side)) {
            // The illegal move is marked in the generated list and left out of the root list.
            list[i].score = -kMateScore;
            undo_move(side, move);
            continue;
        }
        root_move_entry& entry = root_moves[root_move_count++];
        entry.move = move;
        if (initial_position)
            entry.score = evaluate(side, -kMateScore, kMateScore) + 10000;
        else
            entry.score = list[i].score + ((move & 0xFFFF) == (table_move & 0xFFFF) ? 10000 : 0);
        entry.reply = 0;
        // -10 never equals a depth in plies times kOnePly for d >= 1, so each entry is searched at
        // least once.
        entry.searched_depth = -10;
        entry.line[0] = static_cast<std::uint16_t>(move & 0xFFFF);
        entry.line[1] = kPvEnd;
        char san[move_text_size];
        move_to_san(move, san);
        std::memcpy(entry.san, san, sizeof entry.san);
        entry.san[sizeof entry.san - 1] = '\0';
        // If the root is in the tablebases but the position after some move fails to probe, the
        // search limit drops by one piece, and only once.
        if (root_in_tb && men > 0 && !tb_limit_dropped) {
            int value = 0;
            if (probe_tablebase(opp, &value) == 0) {
                tb_limit_dropped = true;
                tb_search_limit = std::max(0, tb_search_limit - 1);
                print(kLevelNormal, "fail tb table_pieces %d ltable_pieces %d\n", tb_max_pieces,
                      tb_search_limit);
            }
        }
        undo_move(side, move);
    }
    const int count = root_move_count;

    // 8. A single legal move, no legal move, the fifty-move rule.
    if (count == 1) {
        // Outside pondering and analysing, a single legal move is played without a search;
        // otherwise single_reply_pondering is set and the search goes on.
        if (!pondering_or_analysing) {
            report_single(root_moves[0].move, evaluate(side, -kInfinity, kInfinity), "om",
                          early_kind());
            flags = kThinkOnlyMove;
            return static_cast<int>(root_moves[0].move);
        }
        single_reply_pondering = 1;
    }
    if (count == 0) {
        flags = in_check(side) ? kThinkCheckmated : kThinkStalemate;
        return 0;
    }
    // Outside UCI, 100 plies without an irreversible move ends the game as a draw.
    if (board.game_ply - board.last_irreversible_ply >= 100 && driver.uci_mode == 0) {
        flags = kThinkFiftyMoves;
        return 0;
    }

    // 9. The console's exclusion list.
    if (thinking.eml_mode != 0 && driver.xboard_mode == 0) {
        show_root_moves(root_moves, count);
        clock_stamp(&search_start);
    }

    // 10. UCI searchmoves.
    if (searchmoves_count > 0) {
        bool matched = false;
        bool keep[kMaxRootMoves] = {};
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < searchmoves_count; ++k)
                if ((root_moves[i].move & 0xFFFF) == (searchmoves[k] & 0xFFFF)) {
                    keep[i] = true;
                    matched = true;
                }
        // If no searchmoves entry matches a legal move, nothing is excluded and every move is
        // searched.
        if (matched)
            for (int i = 0; i < count; ++i)
                if (!keep[i]) root_moves[i].score = kExcludedScore;
    }

    in_check_ply[0] = in_check(side) ? 1 : 0;
    ply_flags[0] = 0;

    // 11. Time limits and the material class.
    search_abort = 0;
    // time_for_move runs only without a node limit; usetime is the starting budget either way.
    if (!node_limited()) time_for_move(side, &usetime, &mintime, &maxtime);
    current_limit = usetime;
    fail_low_flag = 0;
    evaluate(side, -kMateScore, kMateScore);
    const int pieces = std::max(board.nonpawn_material[0], board.nonpawn_material[1]);
    // The class, fixed for the whole search, sets the check and repetition-check ply limits of
    // each iteration.
    material_class = pieces >= kClassHeavy ? 0 : pieces >= kClassMedium ? 1 : 2;

    // 12. Sort the root list, best first.
    for (int i = 0; i < count; ++i) pick_best_root_move(count - i, root_moves + i);

    // 13. First-move mode: a fixed first move (or its mirror) instead of a search.
    if (!analysing && game_record.start_position_game != 0 &&
        ((board.game_ply == 0 && (halvec_mode & 1) != 0) ||
         (board.game_ply == 1 && (halvec_mode & 2) != 0))) {
        move_entry choices[kMaxRootMoves];
        for (int i = 0; i < count; ++i)
            choices[i] = move_entry{root_moves[i].move, root_moves[i].score};
        move_word first = 0;
        if (choose_first_move(side, choices, count, &first) != 0) {
            root_moves[0].move = first;
            root_moves[0].score = 0;
            report_single(first, 0, "lm", early_kind());
            flags = kThinkBook;
            return static_cast<int>(first);
        }
    }

    // 14. Opening book.
    bool book_move_found = false;
    // The book is asked only while the engine has been out of book fewer than five times in a row;
    // each search without a book move adds one.
    if ((!analysing || show_book != 0) && driver.out_of_book_count < 5 && driver.use_book != 0) {
        move_word book_move = 0;
        int several = 0;
        move_entry choices[kMaxRootMoves];
        for (int i = 0; i < count; ++i)
            choices[i] = move_entry{root_moves[i].move, root_moves[i].score};
        book_choose_move(side, choices, count, &book_move,
                         analysing ? kLevelNormal : kLevelBookReject, analysing ? 1 : 0, &several);
        if (book_move != 0) {
            book_move_found = true;
            root_moves[0].move = book_move;
            root_moves[0].score = 0;
            if (!analysing) report_single(book_move, 0, "bk", early_kind());
            flags = several != 0 ? kThinkBookSeveral : kThinkBook;
            driver.out_of_book_count = 0;
            return static_cast<int>(book_move);
        }
    }
    if (!book_move_found) ++driver.out_of_book_count;

    // 15. Kids mode: any legal move, at random.
    if (kids_mode == 1 && !pondering_or_analysing) {
        // The random index is taken modulo the legal move count, which is at least 2 here since a
        // single move returned earlier.
        const move_word pick = root_moves[rng_next() % static_cast<std::uint32_t>(count)].move;
        report_single(pick, 0, "km", early_kind());
        return static_cast<int>(pick);
    }

    // 16. Iterations.
    int alpha = -kInfinity;
    int beta = kInfinity;
    int fail_lows = 0;
    int fail_highs = 0;
    stop_score = -kMateScore;
    // Decreases by one per iteration, so at depth d a score of 30000 - d or more stops the search;
    // at d = 4 that is 29996.
    int mate_bound = 29999;
    int result = -kMateScore;
    int last_completed = 0;
    pv_line line;
    pv_line kept;
    std::memcpy(kept, root_moves[0].line, sizeof kept);
    bool aborted = false;
    bool failed_high_now = false;
    bool failed_low_early_now = false;
    // Stays true only when the loop ends by passing kMaxIterations; every break clears it.
    bool ran_out = true;
    int d = 1;
    for (; d <= kMaxIterations;) {
        best_change_count = 0;
        iteration_depth = d;
        tb_ply_limit = d;
        switch (material_class) {
            case 0:
                check_ply_limit = 3 * d;
                repcheck_ply_limit = 2 * d;
                break;
            case 1:
                check_ply_limit = 2 * d;
                repcheck_ply_limit = d;
                break;
            default:
                check_ply_limit = d / 2;
                repcheck_ply_limit = 0;
                break;
        }
        // Windows that sit just above or below zero are widened to include 0: alpha 5 becomes -1
        // and beta -3 becomes 1, so a draw score falls inside.
        if (alpha >= 0 && alpha < 10) alpha = -1;
        if (beta > -10 && beta <= 0) beta = 1;
        const int v = search_root(alpha, beta, side, d, line, count);
        if (search_abort) {
            aborted = true;
            ran_out = false;
            break;
        }
        const double elapsed = search_elapsed();
        if (v <= alpha) {
            ++fail_lows;
            // Successive fail lows at one depth widen alpha to v - 100, then v - 500, then
            // -kInfinity. An alpha at a winning mate score resets to 0 with fail_lows 2, so the
            // next fail low opens fully.
            alpha = fail_lows == 1 ? v - 100 : fail_lows == 2 ? v - 500 : -kInfinity;
            if (alpha < -kInfinity) alpha = -kInfinity;
            if (alpha >= kMateBound) {
                alpha = 0;
                fail_lows = 2;
            }
            print_thinking(line, v, d, elapsed, "--", kReportDuring);
            current_limit = maxtime;
            fail_low_flag = 1;
            if (search_params.fail_low_early != 0) {
                std::memcpy(kept, line, sizeof kept);
                result = v;
                failed_low_early_now = true;
            }
            // continue without ++d repeats the same depth with the wider window.
            continue;
        }
        if (v >= beta) {
            ++fail_highs;
            // Fail highs widen in the same steps, and a beta that reaches the mate bound goes
            // straight to kInfinity.
            beta = fail_highs == 1 ? v + 100 : fail_highs == 2 ? v + 500 : kInfinity;
            if (beta >= kMateBound) beta = kInfinity;
            result = v;
            print_thinking(line, v, d, elapsed, "++", kReportDuring);
            // The failed-high line is kept only if a move actually raised alpha during the
            // iteration.
            if (best_change_count > 0) std::memcpy(kept, line, sizeof kept);
            failed_high_now = true;
            continue;
        }
        // The iteration is complete.
        depth = d;
        last_completed = d;
        failed_high_now = false;
        failed_low_early_now = false;
        fail_lows = 0;
        fail_highs = 0;
        std::memcpy(kept, line, sizeof kept);
        print_thinking(line, v, d, elapsed, ". ", kReportDuring);
        // stop_score takes the previous result before result takes this iteration's score, so the
        // tests below compare consecutive iterations.
        stop_score = result;
        iteration_score = result = v;
        bool stop = false;
        if (!node_limited()) {
            // Past mintime, a score no more than 25 below the previous one ends a normal search.
            if (elapsed > mintime && v >= stop_score - kStableMargin && normal_search())
                stop = true;
            // A drop of more than 25 with less than half of maxtime used raises the budget to
            // maxtime; otherwise it returns to usetime.
            if (v < stop_score - kStableMargin && 2 * elapsed < maxtime) {
                current_limit = maxtime;
                fail_low_flag = 1;
            } else {
                current_limit = usetime;
                fail_low_flag = 0;
            }
            if (elapsed > current_limit && normal_search()) stop = true;
        }
        alpha = std::max(v - search_params.window, -kInfinity);
        beta = std::min(v + search_params.window, kInfinity);
        if (!analysing && d >= 4) {
            // From depth 4, outside analysis, a mate found without a repetition on the board
            // stops, as does being mated within d plies.
            if (v >= mate_bound && repetition_count() == 0) stop = true;
            if (v <= d - kMateScore) stop = true;
        }
        // A mate in n moves scores at least kMateScore - (2n - 1); for n = 2 the threshold is
        // kMateScore - 3.
        if (mate_search_moves > 0 && v >= kMateScore - (2 * mate_search_moves - 1)) stop = true;
        if (search_params.depth_limit > 0 && d >= search_params.depth_limit) stop = true;
        if (normal_search() && kids_mode != 0) stop = true;
        if (stop) {
            ran_out = false;
            break;
        }
        ++d;
        --mate_bound;
    }

    // 17. Finish.
    int reported = last_completed;
    if (aborted) {
        // An abort with no best-move change and no pending fail high reports the previous depth,
        // or this depth when fail_low_early took its score.
        if (best_change_count == 0 && !failed_high_now) {
            reported = failed_low_early_now ? d : d - 1;
        } else {
            result = root_moves[0].score;
            std::memcpy(kept, root_moves[0].line, sizeof kept);
            reported = d;
        }
    } else if (ran_out) {
        // Passing every iteration without a stop reports kMaxIterations.
        reported = kMaxIterations;
    }
    if (analysing && !aborted) {
        // A completed analysis waits here until input arrives.
        while (poll_input_analyze() == 0) {
        }
    }
    if (reported > 0) depth = reported;
    print_thinking(kept, result, reported, search_elapsed(),
                   reported == last_completed ? "f." : "u.", final_kind());
    const int best_score = root_moves[0].score;
    flags = 0;
    if (best_score > kMateBound)
        flags = best_score == 29999 ? kThinkMateInOne : kThinkMateFor;
    else if (best_score < -kMateBound)
        flags = kThinkMated;
    flags |= kThinkSearched;
    score = result;
    // The best move's stored reply becomes the hint move and its UCI text, or the hint is cleared.
    if (is_real_move(root_moves[0].reply)) {
        hint_move = root_moves[0].reply;
        uci_move_text(root_moves[0].reply, hint_text);
    } else {
        hint_move = 0;
    }
    return static_cast<int>(root_moves[0].move);
}

}  // namespace vlek
