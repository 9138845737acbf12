// ECO names of positions: a hash index over the compiled-in table.
#include "engine/book/eco.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/protocol/engine_services.h"

namespace vlek {

namespace {

// A row in the source form the table generator writes:
// {{key_lo,key_hi},side,"code","opening","variation"}.
struct eco_row_source {
    // key[0] and key[1] become key_lo and key_hi in to_entry.
    std::uint32_t key[2];
    std::uint32_t side;
    const char* code;
    const char* opening;
    const char* variation;
};

constexpr eco_row_source eco_rows[] = {
#include "engine/book/eco_table.inc"
};

constexpr eco_entry to_entry(const eco_row_source& row) {
    return eco_entry{row.key[0], row.key[1], row.side, row.code, row.opening, row.variation};
}

// A hash-chain node: row is null in an unused slot, and next is the pool index of the following
// node or -1 at the chain end.
struct eco_node {
    const eco_entry* row = nullptr;
    int next = -1;
};

// The first eco_buckets nodes are chain heads indexed by key_lo % eco_buckets; overflow nodes are
// handed out from eco_pool_used upward.
std::vector<eco_node> eco_pool;
int eco_pool_used = 0;

std::vector<eco_entry> make_table() {
    std::vector<eco_entry> table;
    for (const eco_row_source& row : eco_rows) table.push_back(to_entry(row));
    return table;
}

const std::vector<eco_entry>& table_rows() {
    // Built once on first call and never changed afterwards, so the rows keep their addresses and
    // the index can hold pointers into them.
    static const std::vector<eco_entry> rows = make_table();
    return rows;
}

bool same_key(const eco_entry& a, const eco_entry& b) {
    return a.key_lo == b.key_lo && a.key_hi == b.key_hi && a.side == b.side;
}

void insert_row(const eco_entry* row) {
    int at = static_cast<int>(row->key_lo % eco_buckets);
    for (;;) {
        eco_node& node = eco_pool[static_cast<std::size_t>(at)];
        // A row whose key and side already have a node replaces it, so the later row in the table
        // wins.
        if (node.row == nullptr || same_key(*node.row, *row)) {
            node.row = row;
            return;
        }
        if (node.next < 0) {
            // With the pool used up the row is left out of the index.
            if (eco_pool_used >= static_cast<int>(eco_pool.size())) return;
            node.next = eco_pool_used++;
        }
        at = node.next;
    }
}

}  // namespace

int eco_row_count() {
    return static_cast<int>(sizeof eco_rows / sizeof eco_rows[0]);
}

void eco_index_build() {
    const std::vector<eco_entry>& rows = table_rows();
    try {
        // One overflow node per row plus one is reserved, enough even if every row shares one
        // bucket. On allocation failure the pool is left empty and every lookup returns 0.
        eco_pool.assign(static_cast<std::size_t>(eco_buckets) + rows.size() + 1, eco_node{});
    } catch (const std::bad_alloc&) {
        eco_pool.clear();
        return;
    }
    eco_pool_used = eco_buckets;
    for (const eco_entry& row : rows) insert_row(&row);
}

void eco_init() {
    eco_index_build();
}

int eco_lookup(int side, char* text, std::uint32_t key_lo, std::uint32_t key_hi, char* code,
               char* opening, char* variation) {
    if (eco_pool.empty()) return 0;
    int at = static_cast<int>(key_lo % eco_buckets);
    while (at >= 0) {
        const eco_node& node = eco_pool[static_cast<std::size_t>(at)];
        if (node.row == nullptr) return 0;
        const eco_entry& row = *node.row;
        if (row.key_lo == key_lo && row.key_hi == key_hi && row.side == static_cast<std::uint32_t>(side)) {
            // Outputs are written with snprintf up to 768 bytes for text and 256 for each field,
            // so callers must give at least that much room; the variation appears in brackets only
            // when it is not empty.
            if (text != nullptr) {
                if (row.variation[0] != '\0')
                    std::snprintf(text, 768, "%s %s (%s)", row.code, row.opening, row.variation);
                else
                    std::snprintf(text, 768, "%s %s", row.code, row.opening);
            }
            if (code != nullptr) std::snprintf(code, 256, "%s", row.code);
            if (opening != nullptr) std::snprintf(opening, 256, "%s", row.opening);
            if (variation != nullptr) std::snprintf(variation, 256, "%s", row.variation);
            return 1;
        }
        at = node.next;
    }
    return 0;
}

}  // namespace vlek
