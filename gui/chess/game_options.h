// Options of the settings file and menu checks that the game model reads,
// with the defaults of the settings file. The main window owns and changes
// them; the game model only reads them.
#pragma once

#include <array>
#include <cstdint>

namespace korvane::chess {

// Colours are RGB values with red in the lowest byte.
using Colour = std::uint32_t;

inline constexpr Colour black_colour = 0;
inline constexpr Colour red_colour = 255;
inline constexpr Colour blue_colour = 16711680;
inline constexpr Colour game_line_colour = 1600010;
inline constexpr char game_mark_char = static_cast<char>(182);

struct GameOptions {
    // Move-text colours and weight (settings fields 40-47, 49).
    Colour main_line_color = 0;
    std::array<Colour, 6> variant_color = {16711680, 1600010, 33023, 33023, 33023, 33023};
    Colour comment_color = 10526880;
    Colour mark_color = 255;
    bool main_line_bold = false;

    bool stop_on_errors = true;       // field 9
    bool comments_new_line = false;   // field 10
    bool comment_alt_codepage = true; // field 11
    int initial_moves_to = 30;        // field 12
    int initial_moves_from = 0;       // field 13
    int ending_from_ply = 40;         // field 14
    int book_depth = 40;              // field 18
    float resign_material = 4.0F;     // field 28, pawns
    int resign_time = 120;            // field 29, seconds
    bool show_eval_chart = true;

    // Menu checks that last until the program ends.
    bool show_moves = false;     // "Show initial moves"
    bool show_ending = false;    // "Show ending codes"
    bool training_mode = false;  // mnuTraining

    bool use_figurines = false;  // the chess font was installed at start-up
    int notation_height = 0;     // height of the move text without the analysis panel (twips)

    // Colour of a variation level 1.. (6 and deeper share the last colour).
    Colour variation_colour(int level) const
    {
        if (level < 1) return main_line_color;
        return variant_color[static_cast<std::size_t>(level > 6 ? 5 : level - 1)];
    }
};

// State of an engine game that move entry reads and writes.
struct EngineGameState {
    float eval_score = 0.0F;                 // last engine score in pawns, White's view
    std::array<std::int64_t, 2> time_allowance{300, 300};  // seconds allowed so far, White then Black
    std::array<std::int64_t, 2> clock_used_ms{};           // milliseconds used, White then Black
    bool reverse_sides = false;
    bool engine_vs_engine = false;
    bool play_game_mode = false;             // a game against an engine is being played
    bool game_running = false;
    bool game_over = false;
    // A played game that Stop interrupted: a move on the board is then an
    // edit that no engine answers, until Start, Move now or a new game.
    bool game_stopped = false;
    // Consecutive positions the opening book did not hold while an engine
    // analysed; the book is left alone from 10 on. A new game, a loaded
    // game and a click in the move text start the count again.
    int book_miss_count = 0;
};

}  // namespace korvane::chess
