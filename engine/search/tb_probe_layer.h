// The endgame-tablebase probing layer the engine's glue calls. This build
// has no tablebase files: initialisation finds no tables, and the other
// operations answer "no table" and "unknown" consistently.
#pragma once

#include <cstddef>

namespace vlek::tb_layer {

// Value returned by `probe` when the result is not known.
inline constexpr int kValueUnknown = 32767;
// Offset of won and lost results: 32640 + n wins, n - 32640 loses.
inline constexpr int kValueMateBase = 32640;
// En-passant square value meaning "none".
inline constexpr int kNoEpSquare = 127;

// Maps two square lists, the en-passant square (or 127) and the flip flag to a position index.
using index_function_t = long (*)(const int* first, const int* second, int ep_square, int flip);

// Loads the tables found in `directory`; returns the largest piece count among them, 0 when none.
int initialise(const char* directory);
// The layer uses the caller's buffer as its cache.
void set_cache(void* buffer, std::size_t size);
// Table number of the material given as ten counts (White P N B R Q, then Black);
// 0 when none, negative when the table exists with the colours exchanged.
int find_table(const int counts[10]);
// Nonzero when the table for that side to move is available.
int is_present(int table, int side_to_move);
// The index function of a table and side to move.
index_function_t index_function(int table, int side_to_move);
// The stored value of a position index.
int probe(int table, int side_to_move, long index);

}  // namespace vlek::tb_layer
