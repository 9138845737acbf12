// The engine's main program and its game driver.
#pragma once

namespace vlek {

// Runs the engine: start-up, the command script, then game turns until the
// program is to end. Returns the exit status.
int vlek_main(int argc, char** argv);

// One turn of the game driver: searches, ponders or reads input, enters the
// moves played and detects the end of the game. Nonzero when the program is
// to end.
int game_turn();

// 1 when the last `count` stored scores of the side that has just moved are
// all below `threshold` (moves without a score are skipped), else 0.
int should_resign(int threshold, int count);

}  // namespace vlek
