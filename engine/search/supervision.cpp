// The node checkpoint and the input polls of a running search.
#include "engine/search/supervision.h"

#include <algorithm>
#include <cstring>

#include "engine/protocol/clock.h"
#include "engine/protocol/command_reader.h"
#include "engine/protocol/engine_services.h"
#include "engine/search/root_search.h"
#include "engine/search/search_board.h"
#include "engine/search/search_params.h"
#include "engine/search/tablebase.h"
#include "engine/tools/game_record.h"

namespace vlek {

move_word predicted_move = 0;
int ponder_hit = 0;
int ponder_result = 0;
move_word ponder_move_out = 0;
int stored_root_depth = 0;
int show_hash_perf = 0;

namespace {

// Seconds of the search clock at the last periodic UCI statistics line.
double last_info_time = 0.0;
// The side whose clock runs while the engine ponders.
int ponder_opponent = 0;
// Half-move index of the opponent's move the pondering waits for (the
// predicted move on the board, or under UCI the GUI's last move): a ponder
// hit records its time there. The search moves the board, so the index is
// taken when the pondering starts.
int ponder_ply = 0;

// Shortest elapsed time the checkpoint computes with.
constexpr double kMinElapsed = 0.05;
// Seconds between two periodic UCI statistics lines.
constexpr double kInfoInterval = 4.0;
// Longest time between two checkpoints, so that "stop" is answered promptly.
constexpr double kMaxCheckpointSeconds = 0.05;
constexpr std::uint64_t kMinCheckpointNodes = 100;
// Time left below which the checkpoint ends a normal search.
constexpr double kTimeUpMargin = 0.01;
constexpr int kInputLineSize = 8192;

bool node_limited() {
    return search_params.node_limit >= 0;
}

// The list the move parser reads while pondering: the pseudo-legal moves of
// the pondering side's opponent before the predicted move, marked legal,
// checking or illegal, and the pieces and colours of that position (the
// board of the moves played, which the board display shows).
move_entry ponder_moves[max_moves_per_position];
int ponder_pieces[64];
int ponder_colours[64];

void build_ponder_list(int side) {
    const int n = generate_pseudo_legal_moves(side, 0, ponder_moves);
    for (int i = 0; i < n; ++i) {
        const move_word m = ponder_moves[i].move;
        do_move(side, m);
        if (in_check(side))
            ponder_moves[i].score = ponder_mark_illegal;
        else
            ponder_moves[i].score = in_check(side ^ 1) ? ponder_mark_check : ponder_mark_legal;
        undo_move(side, m);
    }
    std::memcpy(ponder_pieces, board.board_piece, sizeof ponder_pieces);
    std::memcpy(ponder_colours, board.board_color, sizeof ponder_colours);
    ponder_parse = ponder_parse_list{ponder_moves, n, ponder_pieces};
}

}  // namespace

bool board_before_predicted_move(const int** pieces, const int** colours) {
    if (engine_state != engine_pondering || predicted_move == 0) return false;
    *pieces = ponder_pieces;
    *colours = ponder_colours;
    return true;
}

void start_checkpoint_clock() {
    last_info_time = 0.0;
}

void print_uci_nps(double elapsed) {
    const std::uint64_t nodes = search_stats.nodes;
    if (nodes != 0 && elapsed > 0.0)
        print(kLevelUciInfo, "info nps %lu seldepth %d\n",
              static_cast<unsigned long>(static_cast<double>(nodes) / elapsed),
              search_stats.max_ply);
    if (show_hash_perf != 0 && tt.probe_calls != 0) {
        const std::uint64_t h = 1000 * tt.probe_hits / tt.probe_calls;
        if (h < 1000) print(kLevelUciInfo, "info hashfull %d\n", static_cast<int>(h));
    }
}

int node_checkpoint() {
    checkpoint_hook(0, 0);
    const double elapsed = std::max(search_elapsed(), kMinElapsed);
    if (driver.uci_mode != 0 &&
        (elapsed >= last_info_time + kInfoInterval || elapsed < last_info_time)) {
        print_uci_nps(elapsed);
        last_info_time = elapsed;
    }
    const double nps = static_cast<double>(search_stats.nodes) / elapsed;
    double interval;
    if (engine_state == engine_normal && !node_limited()) {
        const double left = current_limit - elapsed;
        if (left < kTimeUpMargin) return 1;
        interval = left > 2.0 ? 0.5 : left * 0.25;
    } else if (engine_state == engine_normal) {
        interval = 0.5;
    } else {
        interval = 0.125;
    }
    interval = std::min(interval, kMaxCheckpointSeconds);
    const std::uint64_t nodes_between =
        std::max<std::uint64_t>(kMinCheckpointNodes, static_cast<std::uint64_t>(nps * interval));
    search_params.next_checkpoint = search_stats.nodes + nodes_between;
    // A line kept from the search before (read together with the line that
    // started this one) waits as much as a line on standard input.
    if (command_reader.pending_flag == 0 && input_ready() == 0) return 0;
    switch (engine_state) {
        case engine_pondering:
            return poll_input_pondering();
        case engine_analysing:
            return poll_input_analyze();
        default:
            return poll_input_search();
    }
}

int poll_input_search() {
    // A kept line runs once the search has ended: stop it without reading more.
    if (command_reader.pending_flag != 0) return 1;
    char line[kInputLineSize];
    if (read_input_line("", line, kInputLineSize) == nullptr) return 1;
    if (line[0] == '.') {
        print_search_stats();
        return 0;
    }
    return handle_input_during_search(line);
}

int poll_input_analyze() {
    // A "." line prints the statistics whatever follows it; any other line
    // is handled as during a normal search.
    return poll_input_search();
}

int poll_input_pondering() {
    int status = 0;
    const move_word move = static_cast<move_word>(read_and_execute_input(status));
    const bool uci = driver.uci_mode != 0;
    if (move == 0) {
        if (status == 10) return 0;
        if (!(uci && status == 5)) {
            if (uci && status == 2) return 0;
            if (uci) ponder_move_out = root_moves[0].move;
            engine_state = engine_normal;
            if (status == 0)
                ponder_result = 1;
            else if (status == 2)
                ponder_result = 2;
            return 1;
        }
    }
    // The opponent moved (or "ponderhit").
    engine_state = engine_normal;
    if (move != 0 && status != 5 && (move & 0x7FFF) != (predicted_move & 0x7FFF)) {
        // Another move than the predicted one: the driver takes the
        // predicted move back and enters this one, and only then stops the
        // opponent's clock, so that the move's time is recorded under the
        // move itself (and the opponent's clock counts it once).
        ponder_move_out = move;
        return 1;
    }
    // A ponder hit: the predicted move's time is recorded, the engine's clock runs now.
    const double used = clock_stop(ponder_opponent);
    if (ponder_ply >= 0 && ponder_ply <= max_recorded_plies) driver.ply_time[ponder_ply] = used;
    clock_start(ponder_opponent ^ 1);
    ponder_hit = 1;
    time_for_move(ponder_opponent ^ 1, &usetime, &mintime, &maxtime);
    current_limit = fail_low_flag != 0 ? maxtime : usetime;
    if (search_elapsed() > current_limit) return 1;
    if (single_reply_pondering != 0) return 1;
    return 0;
}

void print_search_stats() {
    const double elapsed = search_elapsed();
    const std::uint64_t nodes = search_stats.nodes;
    const int remaining = root_move_count - root_move_number;
    if (driver.xboard_mode == 1) {
        print(kLevelSearchStats, "stat01: %ld %lu %d %d %d\n", static_cast<long>(elapsed * 100),
              static_cast<unsigned long>(nodes), iteration_depth, remaining, root_move_count);
    } else if (driver.xboard_mode >= 2) {
        print(kLevelSearchStats, "stat01: %ld %lu %d %d %d %s\n", static_cast<long>(elapsed * 100),
              static_cast<unsigned long>(nodes), iteration_depth, remaining, root_move_count,
              root_move_text);
    } else {
        const long nps =
            elapsed > 0.0 ? static_cast<long>(static_cast<double>(nodes) / elapsed) : 0;
        print(kLevelSearchStats, "%.3f s, %lu nodes, %ld nps, depth %d (%d/%d): %s\n", elapsed,
              static_cast<unsigned long>(nodes), nps, iteration_depth, root_move_number,
              root_move_count, root_move_text);
        if (engine_state == engine_analysing && stored_root_depth > 0)
            print(kLevelSearchStats,
                  "Root position was stored with depth %d before search started\n",
                  stored_root_depth);
        print_hash_stats(kLevelSearchStats);
        print(kLevelSearchStats, "egtb probes %lu, found %lu, max_depth %d\n",
              static_cast<unsigned long>(tb_probes), static_cast<unsigned long>(tb_hits),
              search_stats.max_ply);
    }
}

int cmd_search_stats(const char* argument) {
    (void)argument;
    if (searching != 0) print_search_stats();
    return 0;
}

int ponder_on_hint(int side, int& flags, int& score, int& iteration_score, int& depth,
                   int& outcome) {
    if (driver.op_info != 0) print_clock_text();
    outcome = 0;
    ponder_move_out = 0;
    ponder_hit = 0;
    ponder_result = 0;
    if (!is_real_move(hint_move)) return 0;
    int repetitions = 0;
    const move_word move = find_legal_move(side, hint_move, repetitions);
    if (move == 0) return 0;
    predicted_move = move;
    ponder_opponent = side;
    build_ponder_list(side);
    play_and_record_move(side, predicted_move, 0, 0);
    ponder_ply = board.game_ply;
    print(kLevelThinking, "Hint: %s\n", undo_top().san);
    engine_state = engine_pondering;
    const int reply = think(side ^ 1, flags, score, iteration_score, depth);
    engine_state = engine_normal;
    if (ponder_hit != 0) {
        if (driver.show_eco != 0 && board.game_ply < 60) {
            char text[768];
            char code[256];
            char opening[256];
            char variation[256];
            if (eco_lookup(side ^ 1, text, key_lo(), key_hi(), code, opening, variation) != 0) {
                driver.found_eco = text;
                game_record.eco_code = code;
                game_record.opening_text = opening;
                game_record.variation_text = variation;
            }
        }
        side_to_move ^= 1;
        outcome = 1;
        age_history();
        return reply;
    }
    undo_top().game_move = 0;
    undo_move(side, predicted_move);
    game_record.record_ply = board.game_ply;
    flags = 0;
    score = 0;
    iteration_score = 0;
    depth = 0;
    if (ponder_result == 1)
        outcome = -1;
    else if (ponder_result == 2)
        outcome = -2;
    return static_cast<int>(ponder_move_out);
}

int uci_ponder(int side, int& flags, int& score, int& iteration_score, int& depth, int& outcome) {
    outcome = 0;
    ponder_move_out = 0;
    ponder_hit = 0;
    ponder_result = 0;
    predicted_move = 0;
    // The GUI sends no moves while the engine ponders: the parser matches nothing.
    std::memcpy(ponder_pieces, board.board_piece, sizeof ponder_pieces);
    ponder_parse = ponder_parse_list{ponder_moves, 0, ponder_pieces};
    engine_state = engine_pondering;
    ponder_opponent = side ^ 1;
    ponder_ply = board.game_ply;
    clock_start(side ^ 1);
    const int move = think(side, flags, score, iteration_score, depth);
    while (engine_state == engine_pondering) poll_input_pondering();
    if (ponder_hit != 0) {
        outcome = 1;
        age_history();
        return move;
    }
    undo_top().game_move = 0;
    game_record.record_ply = board.game_ply;
    flags = 0;
    score = 0;
    iteration_score = 0;
    depth = 0;
    if (ponder_result == 1)
        outcome = -1;
    else if (ponder_result == 2)
        outcome = -2;
    return move;
}

}  // namespace vlek
