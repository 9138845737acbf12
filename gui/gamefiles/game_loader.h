#pragma once

// Loading one game of a CBF/CBI database into the current game.

#include "gamefiles/cbf_record.h"
#include "gamefiles/cbi_index.h"
#include "gamefiles/gamefiles_state.h"

#include "chess/game_state.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::gamefiles {

// A game read from a database and checked, before it becomes the current game.
struct LoadedGame {
    std::int64_t game = 0;
    CbfRecord record;
    std::vector<std::string> comment_records;  // records of the comments block, in block order
};

// Reads game `game` (1-based) of the database at base (path without
// extension): checks the index against both files and the record against its
// length and the game model's bounds. Changes nothing but the codec's
// buffers (and game_offset when the index is sound). On failure returns the
// message for the user.
std::variant<LoadedGame, std::string> read_cbf_game(GameFilesState& files, const std::filesystem::path& base,
                                                    std::int64_t game);

// Splits a comments block into its records: byte 0 is passed over, each
// record ends with its 255, bytes after the last 255 belong to no record.
std::vector<std::string> split_comments_block(const std::vector<std::uint8_t>& block);

// Makes a checked game the current game: clears the per-ply comments, move
// bytes and snapshots, fills the header, the set-up state of the current
// level, the move bytes and the comments of every flagged move. Returns the
// notes for the user about what had to be repaired (a flagged move without a
// record loses its flag). Does not replay the game.
std::vector<std::string> apply_cbf_game(chess::GameState& g, GameFilesState& files, const LoadedGame& loaded);

// Status-bar panels that the load writes.
inline constexpr int ply_count_panel = 5;
inline constexpr int eco_panel = 9;

// What a load did.
struct LoadResult {
    bool loaded = false;             // the game is now the current game
    std::string error;               // why not, as shown to the user
    std::vector<std::string> notes;  // repairs made while loading, as shown to the user
};

// Makes game `game` of the database at base the current game and replays it
// into the move text: reads and checks it (a failure is shown in a message
// box and changes nothing), applies it, shows the players and any repair
// notes, and calls show_game. Shows "Loading game" while it runs and the
// number of move bytes at the end. still_wanted, when given, is asked once
// the record has been read, before anything changes: false ends the load
// with nothing changed and no message (loaded stays false, error empty), as
// when the caller learns that the files are no longer the ones it meant.
// number, when given, becomes g.current_game (the number the move text's
// heading names) once the game is taken; a game not loaded keeps the number
// of the game shown.
LoadResult load_cbf_game(chess::GameState& g, GameFilesState& files, const std::filesystem::path& base,
                         std::int64_t game, const std::function<bool()>& still_wanted = {},
                         std::optional<int> number = std::nullopt);

}  // namespace korvane::gamefiles
