#include "engine/search/search_params.h"

#include <cstdio>
#include <cstring>

namespace vlek {

search_params_t search_params;

void set_qsearch_mask() {
    static constexpr int masks[10] = {5, 1, 7, 11, 9, 4, 0, 6, 10, 8};
    const int q = search_params.qexact;
    search_params.qsearch_mask = (q >= 1 && q <= 9) ? masks[q] : 5;
}

char* qsearch_mask_text(char* buffer, std::size_t size) {
    struct named_bit {
        int bit;
        const char* name;
    };
    static constexpr named_bit names[] = {{kQsSkipLosers, "SKIP_LOOSERS,"},
                                          {kQsCheckCheckWinners, "CHECK_CHECK_WINNERS,"},
                                          {kQsCheckCheckAlways, "CHECK_CHECK_ALWAYS,"},
                                          {kQsAllMovesInCheck, "ALL_MOVES_IN_CHECK,"}};
    if (size == 0) return buffer;
    buffer[0] = '\0';
    const int mask = search_params.qsearch_mask;
    if (mask == 0) {
        std::snprintf(buffer, size, "NOTHING");
        return buffer;
    }
    for (const named_bit& n : names) {
        if ((mask & n.bit) != 0) std::strncat(buffer, n.name, size - std::strlen(buffer) - 1);
    }
    const std::size_t len = std::strlen(buffer);
    if (len > 0 && buffer[len - 1] == ',') buffer[len - 1] = '\0';
    return buffer;
}

}  // namespace vlek
