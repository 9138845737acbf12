// The game-list pop-up menu's marks and moves: marking and unmarking the
// clicked game, unmarking or inverting every mark (the "clipboard"), and
// scrolling the list to a game number, to the next marked game, or to the
// next game whose source or opening code differs from the clicked one's.
// The moves only set the scroll bar and show the page there; they load no
// game and leave current_game as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chess/game_options.h"
#include "chess/game_state.h"
#include "database/game_database.h"
#include "gamefiles/cbf_record.h"

namespace korvane::database {

// The input box of "Move to game...".
inline constexpr const char* move_to_game_prompt = "Enter the game number";
inline constexpr const char* move_to_game_title = "Move to game...";
// Rows after the clicked one that "Move to next source" and "Move to next
// opening code" examine at most.
inline constexpr std::int64_t next_change_limit = 5000;

// Marks (or unmarks) game `game` and its row on the page, without reading
// the page again. False when the list is no CBF list or the game is unknown.
bool mark_game(GameDatabase& db, std::int64_t game, bool marked);

// Unmarks every game of the list, then shows the page again.
void unmark_all_games(GameDatabase& db, chess::WindowServices& window,
                      const chess::GameOptions& options);

// Inverts every game's mark, then shows the page again.
void invert_marks(GameDatabase& db, chess::WindowServices& window,
                  const chess::GameOptions& options);

// Sets the scroll bar to show list position `row` and, when the value
// changed, shows that page. Returns whether the page changed.
bool scroll_to_row(GameDatabase& db, chess::WindowServices& window,
                   const chess::GameOptions& options, std::int64_t row);

// "Move to game..." asks only when the list fills at least a page.
bool move_to_game_asks(const DatabaseState& state);

// The list position that an answer of the input box names: its leading
// number rounded half to even, at least 1 (an empty answer and Cancel
// give 1), at most game_count.
std::int64_t move_to_game_row(const std::optional<std::string>& answer, std::int64_t game_count);

// "Move to game..." with the input box's answer (nothing for Cancel).
bool move_to_game(GameDatabase& db, chess::WindowServices& window,
                  const chess::GameOptions& options, const std::optional<std::string>& answer);

// "Move to next game in clipboard": from the list position of the clicked
// game (included) down to the last row, the first marked game; the last
// page when none is marked. Nothing when the clicked game is not listed.
bool move_to_next_marked(GameDatabase& db, chess::WindowServices& window,
                         const chess::GameOptions& options, std::int64_t clicked_game);

// What "Move to next ..." compares.
enum class NextChangeKind { source, opening };

// The compared text of a record: the source without annotator and round,
// or the opening code as the list shows it.
std::string next_change_value(const gamefiles::CbfRecord& record, NextChangeKind kind,
                              chess::GameState& work);

// "Move to next source" / "Move to next opening code": scrolls to the
// first row after the clicked game's whose value differs, looking at most
// next_change_limit rows further and never past the last row. A long
// operation; Stop, a bad index or an unlisted clicked game leave the list
// where it was (false). A CBF list whose base changed on disk since it was
// loaded is loaded again with the "changed on disk" message (false).
bool find_next_game_change(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                           const std::string& base, std::int64_t start, NextChangeKind kind);

}  // namespace korvane::database
