#pragma once

// Editing the current game in place: annotation symbols of the current
// move, and the structural commands that delete comments, evaluations,
// variations or the rest of a line, or promote a variation to the line it
// belongs to. The structural commands render the game again (show_game);
// they do not write the scratch pair.

#include "gamefiles/gamefiles_state.h"

#include "chess/game_state.h"

#include <optional>
#include <string>

namespace korvane::gamefiles {

// The record slots of the annotation menus and their codes by menu index.
enum class AnnotationSlot { move_mark = 1, evaluation = 2, extra_symbol = 3 };
// The code that menu index gives in slot ("(none)" is index 0, code 0); -1
// for an index outside the menu.
int annotation_code_for_index(AnnotationSlot slot, int index);

enum class AnnotationChange {
    changed,
    no_move,  // current_ply below 0: nothing happens
    refused,  // the move cannot take a comment: the caller shows the message
};
struct AnnotationResult {
    AnnotationChange change = AnnotationChange::no_move;
    std::optional<std::string> write_error;  // the scratch pair could not be written
};

// Puts the code of menu index into slot of the current move's record,
// keeping the other codes and the record's text byte for byte; an empty
// record loses its flag. The move's text and comment are replaced in the
// move text in place, and the scratch pair is written.
AnnotationResult set_annotation_symbol(chess::GameState& g, GameFilesState& files,
                                       AnnotationSlot slot, int index);

// "Delete all game comments": every record and flag goes, and the annotator.
void delete_all_comments(chess::GameState& g);
// "Delete evaluations": the first "<" score ">" group of every comment goes.
void delete_evaluations(chess::GameState& g, const GameFilesState& files);
// "Delete all variants": the main line stays with its comments.
void delete_all_variants(chess::GameState& g);
// "Delete remaining moves": the current line from the current move on, with
// everything nested in it (a whole variation when it is its first move).
void delete_remaining_moves(chess::GameState& g);
// "Promote variant": the variation holding the current move becomes the line
// it belongs to, and that line's continuation its variation.
void promote_variant(chess::GameState& g);

}  // namespace korvane::gamefiles
