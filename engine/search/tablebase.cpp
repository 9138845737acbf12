/*
 * Connects the engine to the tablebase probing layer, which is given a directory, a cache buffer
 * and position probes. init_tablebases loads tables through the layer, records the largest piece
 * count, points the principal-variation text at probe_tablebase and allocates the cache.
 * probe_tablebase turns the board into per-colour piece counts and square lists, finds the table,
 * swaps colours when the layer asks, then indexes and probes. Probes and hits are counted in the
 * globals.
 */
#include "engine/search/tablebase.h"

#include <cstdlib>
#include <string>

#include "engine/board/pv_text.h"
#include "engine/protocol/command_parse.h"
#include "engine/search/search_board.h"
#include "engine/search/tb_probe_layer.h"

namespace vlek {

int tb_max_pieces = 0;
// Default cache size, 2 MiB.
long egtb_cache_size = 2097152;
std::uint64_t tb_probes = 0;
std::uint64_t tb_hits = 0;

namespace {

// The cache is owned here and lent to the layer, and it is freed before any new allocation.
void* cache_buffer = nullptr;

// Slots of a square list: three per piece type (pawn .. queen), the king in 15.
constexpr int kListSlots = 16;
constexpr int kKingSlot = 15;
constexpr int kSlotsPerType = 3;

}  // namespace

void free_tablebase_cache() {
    std::free(cache_buffer);
    cache_buffer = nullptr;
}

void init_tablebases(const char* directory) {
    free_tablebase_cache();
    tb_max_pieces = tb_layer::initialise(directory);
    // The principal-variation text continues lines that end in the tables.
    pv_tablebase_probe = probe_tablebase;
    pv_tablebase_pieces = tb_max_pieces;
    if (tb_max_pieces != 0) {
        print(kLevelNormal, "%d-men endgame table bases found\n", tb_max_pieces);
        set_tablebase_cache(egtb_cache_size);
    } else {
        print(kLevelError, "No endgame tables found\n");
    }
}

void set_tablebase_cache(long size) {
    egtb_cache_size = size;
    // Without loaded tables only the size is remembered; init_tablebases applies it once tables
    // are found.
    if (tb_max_pieces <= 0) return;
    free_tablebase_cache();
    cache_buffer = size > 0 ? std::malloc(static_cast<std::size_t>(size)) : nullptr;
    // A size of zero or less, or a failed allocation, turns tablebases off by setting
    // tb_max_pieces to 0.
    if (cache_buffer == nullptr) {
        tb_max_pieces = 0;
        return;
    }
    tb_layer::set_cache(cache_buffer, static_cast<std::size_t>(size));
}

int probe_tablebase(int side, int* score) {
    ++tb_probes;
    // Ten counts, five kinds per colour (White's first), the layout find_table expects.
    int counts[10] = {};
    int squares[2][kListSlots] = {};
    for (int colour = 0; colour < 2; ++colour) {
        // The king always sits in slot 15; other men take three slots per kind in the order they
        // are met.
        squares[colour][kKingSlot] = board.piece_list[colour][0];
        for (int i = 1; i <= board.piece_count[colour]; ++i) {
            const int sq = board.piece_list[colour][i];
            const int kind = board.board_piece[sq];
            if (kind < piece_pawn || kind > piece_queen) return 0;
            int& n = counts[colour * 5 + kind - 1];
            // No table holds more than three men of one kind.
            if (n >= kSlotsPerType) return 0;
            squares[colour][(kind - 1) * kSlotsPerType + n] = sq;
            ++n;
        }
    }
    int table = tb_layer::find_table(counts);
    if (table == 0) return 0;
    int probe_side = side;
    const int* first = squares[0];
    const int* second = squares[1];
    int flip = 0;
    // A negative table number means the table is stored with colours exchanged, so the lists swap,
    // the side to move flips and the index function gets flip 1.
    if (table < 0) {
        table = -table;
        probe_side = side ^ 1;
        first = squares[1];
        second = squares[0];
        flip = 1;
    }
    if (tb_layer::is_present(table, probe_side) == 0) return 0;
    // No en-passant square becomes the layer's own marker.
    const int ep = board.ep_square >= 0 ? board.ep_square : tb_layer::kNoEpSquare;
    const long index = tb_layer::index_function(table, probe_side)(first, second, ep, flip);
    const int value = tb_layer::probe(table, probe_side, index);
    // An unknown value leaves score untouched and counts no hit.
    if (value == tb_layer::kValueUnknown) return 0;
    *score = value;
    ++tb_hits;
    return 1;
}

int cmd_tbldir(const char* argument) {
    init_tablebases(argument != nullptr ? argument : "");
    return 0;
}

int cmd_egtb_cache(const char* argument) {
    set_tablebase_cache(parse_count_binary(argument != nullptr ? argument : ""));
    return 0;
}

}  // namespace vlek
