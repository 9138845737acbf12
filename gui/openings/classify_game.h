// ECO classification of the game in memory ("Classify game opening"): the
// main-line positions of the game are looked up in the loaded book from the
// deepest down; the first one found names the opening, shows the position
// and puts its ECO text into the header.
#pragma once

#include "chess/game_state.h"

#include <functional>
#include <string>

namespace korvane::openings {

// Status-bar panel of short results (the ECO text found).
inline constexpr int result_panel = 9;

struct ClassifyGameResult {
    bool found = false;
    std::int32_t record = 0;  // the book record found
    std::string eco_line;     // " " and the ECO text, "" when nothing was found
    std::string message;      // the result text shown ("" when none)
};

// Ply of main-line move k (0-based) of g: the k-th ply whose variation
// level is 0 and whose move text is not empty; -1 when there is none.
int main_line_ply(const chess::GameState& g, int k);

// The line of the result text that names the first game of the position
// found: its player text ("White - Black") and its source text (the ECO code
// and the opening's name), as stored, with a blank between them when
// neither has one there.
std::string player_and_source_line(const std::string& player, const std::string& source);

// The book base of a book: book_name when its .cbf and .cbi both exist,
// else database_name when the base names agree (letter case ignored), else "".
std::string book_base(const std::string& book_name, const std::string& database_name);

// "Classify game opening" on the game g (its window shows what happens);
// reset_eval_chart sets the evaluation chart up again after a hit.
ClassifyGameResult classify_game_opening(chess::GameState& g, const std::string& book_name,
                                         const std::string& database_name,
                                         const std::function<void()>& reset_eval_chart = {});

}  // namespace korvane::openings
