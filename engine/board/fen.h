// FEN output and input of the engine's position.
#pragma once

#include <string>

namespace vlek {

// Longest FEN text written here, with its terminating NUL.
constexpr int fen_buffer_size = 100;

// FEN of the game's set-up position (empty for a game from the initial position).
extern std::string start_fen;

// Writes the FEN of the position with `side` to move; with counters when
// `with_counters` is set.
void board_to_fen(int side, char* buffer, bool with_counters);
void board_to_fen_full(int side, char* buffer);
void board_to_fen_epd(int side, char* buffer);

// Sets the position from a FEN record: returns 0 on success (then `side`
// holds the side to move, the game record restarts there, and `rest` points
// behind the record), 1 when the record is malformed or not a legal position
// (the board is unchanged then; `error`, when given, receives the reason,
// which the caller prints).
int set_board_from_fen(const char* text, int& side, int clear_hash, const char** rest,
                       const char** error = nullptr);

}  // namespace vlek
