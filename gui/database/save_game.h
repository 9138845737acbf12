// "Save game" (the current game appended to a CBF base) and "Save database"
// (the open database written under a new name, copied or converted).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "chess/game_options.h"
#include "chess/game_state.h"
#include "database/game_database.h"

namespace korvane::database {

inline constexpr const char* select_database_title = "Select data base";
inline constexpr const char* select_cbf_extension_message = "Please select cbf extension:";
inline constexpr const char* overwrite_cbf_question = "Overwrite the CBF file ?";
inline constexpr const char* cannot_overwrite_current_message =
    "Cannot overwrite current file. Save to a different file.";

// The dialogs Save game runs: frmNewfile (the chosen path, nothing on
// Cancel) and frmGameHeader (true for OK, the header globals then hold the
// user's fields).
struct SaveGameDialogs {
    std::function<std::optional<std::string>()> choose_new_file;
    std::function<bool()> edit_header;
};

// Appends the current game with its confirmed header to the open CBF base,
// or, when none is open or a PGN file is, to the base chosen in frmNewfile
// (created when new). The chosen base becomes the open database only after
// the record was written; the list then shows the page that ends with the
// new game. A target that another program is writing is waited for (one
// writer wait in all) before the header dialog; one still held then is
// refused with the busy message, and the header is not asked for. Returns
// true when the game was written.
bool save_game(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options, chess::GameState& g,
               const SaveGameDialogs& dialogs);

// "Save database" with the chosen path (folder and file name from frmSave):
// CBF to CBF and PGN to PGN copy, PGN to CBF converts through the import,
// CBF to PGN through the export; the new file is written beside the target
// and renamed over it only when complete, then becomes the open database.
// Returns true when the target was written.
bool save_database_as(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                      const std::string& chosen);

}  // namespace korvane::database
