// Text forms of moves: standard algebraic notation with the shortest
// disambiguation, coordinate notation, move numbers and score texts, and the
// move parser that accepts SAN, coordinate notation and castling spellings.
#pragma once

#include <cstdio>

#include "engine/board/board_types.h"

namespace vlek {

// Annotation codes returned by `parse_move`.
constexpr int annotation_none = 0;
constexpr int annotation_brilliant = 3;    // "!!"
constexpr int annotation_good = 2;         // "!"
constexpr int annotation_interesting = 1;  // "!?"
constexpr int annotation_dubious = -1;     // "?!"
constexpr int annotation_mistake = -2;     // "?"
constexpr int annotation_blunder = -3;     // "??"
constexpr int annotation_equal = 4;        // trailing "="

// Buffer size that holds any move text written here.
constexpr int move_text_size = 16;

// Full-move number of the game's first position minus 1.
extern int move_number_offset;

// What the parser matches while pondering (`engine_state` 1), when the board
// is in the middle of the ponder search: the opponent's pseudo-legal moves
// of the position before the predicted move, each with 0 (legal), 30000
// (legal and giving check) or -30000 (illegal) in its score, and the piece
// codes of that position by square. The pondering driver fills it.
struct ponder_parse_list {
    const move_entry* moves = nullptr;
    int count = 0;
    const int* piece_on = nullptr;  // [64]
};
extern ponder_parse_list ponder_parse;
constexpr int ponder_mark_legal = 0;
constexpr int ponder_mark_check = 30000;
constexpr int ponder_mark_illegal = -30000;

// Letters by piece code 1..6: FEN white "PNBRQK", black "pnbrqk".
extern const char piece_letters_white[8];
extern const char piece_letters_black[8];

// Piece code of a piece letter of either case (P 1 .. K 6), 0 when none.
int piece_from_letter(int c);

// Writes the SAN of `move`, which has just been made on the board.
void move_to_san(move_word move, char* buffer);

// SAN of a move given by its low bits when it is legal for `side` in the
// current position, else "invalid".
void move_to_text_checked(move_word move, char* buffer, int side);

// Coordinate notation: "e2e4", "e7e8Q", "null" for a null move.
void move_to_coord(move_word move, char* buffer);

// Move-number text of the move of `side` at `ply` ("12." or "12...").
void move_number_text(int side, int ply, char* buffer);

// The legal move of `side` whose low 15 bits equal `move`'s (0 when none);
// `repetitions` receives its repetition count (100 at the 50-move count).
move_word find_legal_move(int side, move_word move, int& repetitions);

// Parses a move text for `side`; 0 when it is no legal move, with the reason
// in `reason` (may be null). `annotation` (may be null) receives the code of
// a trailing annotation.
move_word parse_move(const char* text, int side, const char** reason, int* annotation);

// Score texts: "Mat02"/"-Mat02"/"0.25" and "+M02"/"-M02"/"0.25".
void score_text_pgn(int score, char* buffer);
void score_text_short(int score, char* buffer, int flip_a, int flip_b);

// Appends `text` to the NUL-terminated `buffer` of `size` bytes, starting a
// new line first when `column` reaches `width`; `total` counts the bytes
// appended. Returns 0 (and appends nothing) once the buffer would be full.
int append_wrapped(char* buffer, const char* text, int width, int size, int& column, int& total);

// Opens a file; on failure prints the reason at level 7 and returns null.
std::FILE* open_file_or_report(const char* name, const char* mode);

}  // namespace vlek
