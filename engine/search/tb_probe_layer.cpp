/*
 * Answers every query with nothing: initialise reports no tables, find_table and is_present return
 * 0, the index function maps every position to 0, and probe returns kValueUnknown, so
 * probe_tablebase returns 0 each time.
 */
#include "engine/search/tb_probe_layer.h"

namespace vlek::tb_layer {

namespace {

long no_index(const int*, const int*, int, int) {
    return 0;
}

}  // namespace

int initialise(const char* directory) {
    (void)directory;
    return 0;
}

void set_cache(void* buffer, std::size_t size) {
    (void)buffer;
    (void)size;
}

int find_table(const int counts[10]) {
    (void)counts;
    return 0;
}

int is_present(int table, int side_to_move) {
    (void)table;
    (void)side_to_move;
    return 0;
}

index_function_t index_function(int table, int side_to_move) {
    (void)table;
    (void)side_to_move;
    return &no_index;
}

int probe(int table, int side_to_move, long index) {
    (void)table;
    (void)side_to_move;
    (void)index;
    return kValueUnknown;
}

}  // namespace vlek::tb_layer
