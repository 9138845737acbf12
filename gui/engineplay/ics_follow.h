// Following an Internet Chess Server client's log: the client writes what
// the server sends into a log file; every tick re-reads it when its length
// changed, sets up the board of the newest style-12 board line ("<12>") and
// replays the delta lines ("<d1>", one move each) that follow it.
#pragma once

#include "chess/game_state.h"
#include "chess/position.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::engineplay {

// What following keeps from one reading to the next.
struct IcsState {
    bool ics_follow = false;
    std::string ics_log_file;
    std::string ics_style12_line;  // the last board line's fields 1..28, each followed by a blank
    std::int64_t ics_last_game = 0;
    std::int64_t ics_last_ply = 0;
    std::int64_t last_log_length = 0;
    // The position the last rebuild reached (the board line and its delta
    // lines) with its game number.
    chess::Position reached_position;
    std::int64_t reached_game = 0;
    bool reached_valid = false;
    // Once the log has been emptied, the delta lines written after that
    // apply to the position reached then, not to the last board line read,
    // until a new board line arrives.
    chess::Position delta_base;
    std::int64_t delta_base_game = 0;
    bool replay_on_base = false;
};

// The log is emptied once a reading that found board or delta lines sees it
// longer than this.
inline constexpr std::int64_t ics_log_limit = 50000;

// One delta line: game number, half-move number and the move in coordinates
// (with "=" and the promotion letter for a promotion).
struct IcsDelta {
    std::int64_t game = 0;
    std::int64_t ply = 0;
    std::string move;
};

// What a style-12 line set up.
struct Style12Board {
    bool used = false;          // false: the line was too short and nothing changed
    std::string last_move;      // long algebraic ("Ng1-f3", "e2-e4", "O-O"), "" for none
    std::int64_t game_number = 0;
    std::int64_t move_number = 0;
};

// Sets up level 0 of the board from a style-12 line (without its "<12>"
// marker): placement, side to move, the e.p. file and the castling rights
// (a right only with king and rook at home). A line shorter than 73
// characters or with fewer than 27 fields changes nothing.
Style12Board read_style12_board(chess::GameState& g, const std::string& line);

// The delta lines of a text, in order: each "<d1>" followed by game number,
// half-move number, short move and coordinate move.
std::vector<IcsDelta> read_delta_lines(const std::string& text);

// What one log-following step did.
enum class IcsStep {
    missing,    // the log does not exist: following was switched off
    locked,     // the log could not be read
    unchanged,  // same length as at the last reading
    read,       // read; the board may have been rebuilt
};

// The log-following step of a tick: reads the log when its length changed,
// rebuilds the board when a new move arrived (or the newest board line has
// no delta lines), shows the players and the last move, and empties a log
// grown past ics_log_limit. Sets position_changed when the board changed;
// rebuilt tells so.
IcsStep follow_log_step(chess::GameState& g, IcsState& state, bool& rebuilt);

}  // namespace korvane::engineplay
