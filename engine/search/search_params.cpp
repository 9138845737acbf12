/*
 * Holds the one settings block the searches read, maps qexact to the quiescence mask through a
 * fixed table, names the mask's bits, and builds the wrapped parameter dump. The dump turns the
 * 1/64-ply fields back into plies and names the mask through qsearch_mask_text, so after qexact
 * changes, set_qsearch_mask must run before the dump or the search reads the mask.
 */
#include "engine/search/search_params.h"

#include <cstdio>
#include <cstring>

#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/eval/evaluate.h"
#include "engine/search/tt.h"

namespace vlek {

search_params_t search_params;

void set_qsearch_mask() {
    // Indexed by qexact. Index 0 is never read, because 0 takes the default 5 below. For example,
    // qexact 6 gives 0, which is printed as NOTHING.
    static constexpr int masks[10] = {5, 1, 7, 11, 9, 4, 0, 6, 10, 8};
    const int q = search_params.qexact;
    search_params.qsearch_mask = (q >= 1 && q <= 9) ? masks[q] : 5;
}

char* qsearch_mask_text(char* buffer, std::size_t size) {
    struct named_bit {
        int bit;
        const char* name;
    };
    // Names are written in this order, not in bit order, so bit 2 comes last.
    static constexpr named_bit names[] = {{kQsSkipLosers, "SKIP_LOOSERS,"},
                                          {kQsCheckCheckWinners, "CHECK_CHECK_WINNERS,"},
                                          {kQsCheckCheckAlways, "CHECK_CHECK_ALWAYS,"},
                                          {kQsAllMovesInCheck, "ALL_MOVES_IN_CHECK,"}};
    // With size 0 nothing is written, not even a terminator.
    if (size == 0) return buffer;
    buffer[0] = '\0';
    const int mask = search_params.qsearch_mask;
    if (mask == 0) {
        std::snprintf(buffer, size, "NOTHING");
        return buffer;
    }
    for (const named_bit& n : names) {
        // The count leaves room for the terminator, so a short buffer cuts the names off instead
        // of overflowing.
        if ((mask & n.bit) != 0) std::strncat(buffer, n.name, size - std::strlen(buffer) - 1);
    }
    const std::size_t len = std::strlen(buffer);
    // Drops the comma after the last name; a name cut short by truncation keeps its partial text.
    if (len > 0 && buffer[len - 1] == ',') buffer[len - 1] = '\0';
    return buffer;
}


void format_parameters(char* buffer, int size, int width) {
    // Written before any check of size, so the buffer must hold at least one byte.
    buffer[0] = '\0';
    const search_params_t& p = search_params;
    // Turns 1/64 ply back into plies: 38 prints as 0.59 under %.2f.
    const auto plies = [](int value) { return static_cast<double>(value) / kOnePly; };
    constexpr int item_count = 18;
    char items[item_count][128];
    char mask[96];
    int n = 0;
    std::snprintf(items[n++], sizeof items[0], "null_low=%.2f, ", plies(p.null_low));
    std::snprintf(items[n++], sizeof items[0], "null_high=%.2f, ", plies(p.null_high));
    std::snprintf(items[n++], sizeof items[0], "null_endgame=%.2f, ", plies(p.null_endgame));
    std::snprintf(items[n++], sizeof items[0], "null_split=%.2f, ", plies(p.null_split));
    std::snprintf(items[n++], sizeof items[0], "do_prune=%d, ", p.prune);
    std::snprintf(items[n++], sizeof items[0], "deep=%d, ", p.deepen);
    std::snprintf(items[n++], sizeof items[0], "ut1=%d, ", move_gen.ut1);
    std::snprintf(items[n++], sizeof items[0], "ut2=%d, ", move_gen.ut2);
    std::snprintf(items[n++], sizeof items[0], "hash entries=%ld, ", tt.hash_entries);
    std::snprintf(items[n++], sizeof items[0], "fail_low_early=%d, ", p.fail_low_early);
    // Shown in 256ths with integer division: weight 192 gives 256/256, and 100 gives 133/256.
    std::snprintf(items[n++], sizeof items[0], "pval=%d/256, ",
                  eval_state.positional_weight * 256 / 192);
    std::snprintf(items[n++], sizeof items[0], "window=%d, ", p.window);
    std::snprintf(items[n++], sizeof items[0], "icheck=%.2f, ", plies(p.icheck));
    std::snprintf(items[n++], sizeof items[0], "irepcheck=%.2f, ", plies(p.irepcheck));
    std::snprintf(items[n++], sizeof items[0], "irecapture=%.2f, ", plies(p.irecapture));
    std::snprintf(items[n++], sizeof items[0], "ipawn7=%.2f, ", plies(p.ipawn7));
    std::snprintf(items[n++], sizeof items[0], "inullthreat=%.2f, ", plies(p.inullthreat));
    std::snprintf(items[n++], sizeof items[0], "qexact=%d (mask=%s)", p.qexact,
                  qsearch_mask_text(mask, sizeof mask));
    int column = 0;
    int total = 0;
    // column and total carry across items. When append_wrapped returns 0 the dump ends there, and
    // the items after it are dropped.
    for (int i = 0; i < n; ++i)
        if (append_wrapped(buffer, items[i], width, size, column, total) == 0) return;
}

}  // namespace vlek
