// The book browser: a walk through an opening book record by record. For a
// record it shows the record's data, the position on the board and up to
// eight move buttons; a button plays the move and shows the record reached,
// "Back" and "Back other" go to the record's two predecessors.
#pragma once

#include "chess/game_state.h"
#include "openings/book_file.h"
#include "openings/book_moves.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane::openings {

// Answers of the browser window (browse_result after it closed).
inline constexpr int browse_exit = 0;
inline constexpr int browse_back = 9;
inline constexpr int browse_back_other = 10;

// What the browser window shows for one record.
struct BrowseView {
    std::int32_t record = 0;
    std::string label;                                  // Label1
    std::array<std::string, next_moves_size> buttons;   // Command1(0..7) captions; "" = hidden
    bool back_other_visible = false;                    // cmdBack1
};

// Move-number text of a record's ply: "1." for the initial position, "1..."
// after White's first move, "2." after Black's.
std::string move_number_text(int ply);

// The ply by which the buttons of a record number their moves: line_ply,
// the ply of the line that reached the record, when it has the record's
// side to move; else the record's own ply (a record reached by a
// transposition keeps the ply of the first game that passed it).
int browse_ply(const CbkEntry& entry, int line_ply);

// The record text and buttons of record n (record read into entry); the
// moves are those of decode_book_moves on pos, numbered from the ply
// `numbered` (browse_ply of the record and its line).
BrowseView browse_view(std::int32_t n, const CbkEntry& entry, const std::string& book_name, const chess::Position& pos,
                       bool use_figurines, int numbered);

// What the walk needs of the program around it.
struct BrowseHost {
    // Shows the browser window modally for the view; returns the answer
    // (1..8 a move button, 9 Back, 10 Back other, 0 Exit or the close box).
    std::function<int(const BrowseView&)> show;
    // Writes the game into the one-game scratch database after a move was added.
    std::function<void()> write_temp_game;
    // skip_form_paint of the main window.
    std::function<void(bool)> set_skip_paint;
};

// The game's own position at the current ply: true when the board of the
// current level shows the placement and side to move stored for it.
bool board_shows_game_position(const chess::GameState& g);

// show_book_position: one walk from record n. set_board: the board is set
// to the record's position first (else the caller guarantees it shows it,
// and the moves are numbered on from the board's ply counter). n = 0 shows
// nothing; a number outside the book shows its message. The board shows the
// book's positions only while the walk lasts: at its end the board, the
// current ply and the move panel show the game's position again (the one
// shown before the walk, or the game's new end after moves the walk added
// to it), so a move made on the board is always made in the game's position.
void show_book_position(std::int32_t n, bool set_board, chess::GameState& g, const std::string& book_name,
                        const BrowseHost& host);

// "Show position from book": the number typed into the input box (its
// default answer is the book's record count); nothing for 0, an answer that
// is no number, or a number outside 1..N.
std::int32_t typed_record_number(const std::string& answer);

// "Search position from book": probes the board at board_level; on a hit
// asks whether to browse ("browse position ?") and returns the record (0 on
// a miss, after "no matches found").
struct SearchBookResult {
    std::int32_t record = 0;
    bool browse = false;
    std::string question;  // the text of the Yes/No question
};
SearchBookResult search_position_from_book(chess::GameState& g, const std::string& book_name);

}  // namespace korvane::openings
