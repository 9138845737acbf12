#pragma once

// Setting the comment of the current move: rebuilding its comment record
// with the code page that the record is read with.

#include "gamefiles/gamefiles_state.h"

#include "chess/game_options.h"
#include "chess/game_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::gamefiles {

// What the comment box shows for a move that cannot take a comment.
inline constexpr const char* move_cannot_take_comment_message = "This move cannot take a comment.";

// True when the move byte at ply can carry the comment flag: a move (list
// index 1..126, flagged or not), never the null move 0, a move of list index
// 127 (flagged it would read as a variation start) or a variation marker.
bool can_take_comment(const chess::GameState& g, int ply);

// The code page in force at a stream position of the current game: the page
// at the start of the game's records, carried through every record before
// ply; for a move with a record, the page its text is read with.
bool comment_page_at(const chess::GameState& g, const GameFilesState& files, int ply);

// The code page in force before the record of ply: the page at the start of
// the game's records, carried through every record before ply.
bool comment_page_before(const chess::GameState& g, const GameFilesState& files, int ply);

// The text of the comment record at ply as the comment editor shows it ("" for none).
std::string comment_editor_text(const chess::GameState& g, const GameFilesState& files, int ply);

// The record (terminator included) that a move with old_record gets for a new
// text: the three codes of the old record, then, when there is a text, the old
// code-page byte and the text encoded in the given page; trailing empty parts
// left out; "" when neither a code nor a text remains. With append the old
// text stays in front. A text that began with the escape "@E" keeps it.
std::string rebuild_comment_record(std::string_view old_record, std::string_view text, bool append, bool alt_page);

enum class CommentChange {
    changed,    // the record (and maybe the flag) changed
    unchanged,  // the text equals what the editor showed: nothing was touched
    refused,    // the move cannot take a comment: nothing was touched
};

// Steps of setting the comment that change the game but not the view: the
// comment flag, annotation_code and comment_text (without the blank that the
// view appends) of current_ply.
CommentChange change_move_comment(chess::GameState& g, GameFilesState& files, std::string_view text, bool append);

// What setting a comment did.
struct SetCommentResult {
    CommentChange change = CommentChange::refused;
    std::optional<std::string> write_error;  // the scratch pair could not be written
};

// Gives the current move a new comment text, keeping its annotation codes:
// rebuilds its record and flag, replaces its text and comment in the move
// text in place (the comment in the given colour, the move text bold on the
// main line) and writes the game to the scratch pair. A move that cannot
// take a comment, and a text equal to what the editor showed, change nothing.
SetCommentResult set_move_comment(chess::GameState& g, GameFilesState& files, std::string_view text, bool bold,
                                  chess::Colour colour, bool append);

}  // namespace korvane::gamefiles
