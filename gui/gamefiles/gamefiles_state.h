#pragma once

// The state that the game database files subsystem owns: the codec's
// working buffers, the private folder of the scratch databases, and the
// comment records and code page of the game last loaded.

#include "gamefiles/cbf_format.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::gamefiles {

// File names of the current-game scratch pair inside the private folder.
inline constexpr const char* temp_game_base_name = "temp1";

struct GameFilesState {
    CbfCodecState codec;
    // Private per-user folder for the scratch databases (the program passes
    // its application-data folder).
    std::filesystem::path private_folder;
    // The code page in force before the first comment record of the current
    // game: the user's option "Use alternate comment codes" as it was when
    // the game was loaded (reading records never changes the option itself);
    // nothing for a game that was not loaded (the option then holds).
    std::optional<bool> game_start_alt_page;
    // Raw records of the last loaded comments block and their display texts.
    std::vector<std::string> comment_record_list;
    std::vector<std::string> comment_display_list;
};

// Forgets the code page of the last loaded game: a new or set-up game reads
// and writes its comments in the page of the user's option.
inline void forget_loaded_comment_page(GameFilesState& files)
{
    files.game_start_alt_page.reset();
}

}  // namespace korvane::gamefiles
