// Cleaning the open CBF base of its comments, its variations or both: every
// game is decoded, stripped and encoded again into a new copy of the base
// that replaces it once complete, in the order of the game list.
#pragma once

#include "chess/game_options.h"
#include "database/game_database.h"
#include "gamefiles/cbf_record.h"

namespace korvane::database {

inline constexpr const char* clean_comments_question = "Are you sure ? All comments will be deleted !";
inline constexpr const char* clean_variants_question = "Are you sure ? All variants will be deleted !";
inline constexpr const char* clean_all_question = "Are you sure ? All comments and variants will be deleted !";
inline constexpr const char* cleaning_text = "Cleaning games";

// Strips a decoded record. Without variations, the moves inside variations
// leave the move bytes together with the comment records of the flagged
// moves among them, so the later records stay with their moves. Without
// comments, the annotator leaves the source, the flags leave the move bytes
// and the comments block is emptied.
void clean_record(gamefiles::CbfRecord& record, bool no_comments, bool no_variations);

// The three "Clean DB from ..." commands: after Yes to the question the base
// is rewritten with its games cleaned (row i of the list becomes game i) and
// listed again from its first page. A stop leaves the base as it was.
// Returns true when the base was rewritten.
bool clean_database(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options, bool no_comments,
                    bool no_variations);

}  // namespace korvane::database
