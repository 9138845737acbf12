// Endgame-tablebase glue: the tablebase directory, the cache, and turning
// the current position into a probe of the probing layer.
#pragma once

#include <cstdint>

namespace vlek {

// Largest piece count of the tables found by the last initialisation; 0 = none.
extern int tb_max_pieces;
// Cache size in bytes (the buffer is allocated when tables are found).
extern long egtb_cache_size;
// Probes and hits of the current search.
extern std::uint64_t tb_probes;
extern std::uint64_t tb_hits;

// Loads the tables of `directory` (commands `tbldir`, UCI option NalimovPath).
void init_tablebases(const char* directory);
// Sets the cache size; allocates it when tables are loaded (tablebases go off when that fails).
void set_tablebase_cache(long size);
// 1 with the stored value in `score` (0 draw, 32640 + n won, n - 32640 lost), 0 when none is
// available.
int probe_tablebase(int side, int* score);
// Frees the cache (program end).
void free_tablebase_cache();

// Commands `tbldir <directory>` and `egtb_cache <size>`.
int cmd_tbldir(const char* argument);
int cmd_egtb_cache(const char* argument);

}  // namespace vlek
