// Test support for the evaluation: start-up of the engine tables, a
// position loader that needs no game driver, colour mirroring and a
// capture of printed text.
#pragma once

#include <string>

namespace evaltest {

// Builds the board, move and evaluation tables once per process.
void init_engine_tables();

// Puts a position on the board from the first four FEN fields (placement,
// side, castling, en passant). Men on their initial squares count as
// unmoved, every other man as moved; a castling right missing from the
// record marks its rook (and, with both gone, its king) as moved. Returns
// the side to move.
int load_position(const std::string& fen);

// The colour-mirrored FEN: ranks reversed, colours and side to move
// exchanged, castling rights exchanged, en-passant square mirrored.
std::string mirror_fen(const std::string& fen);

// Text printed through the engine's output routine since the last call.
std::string take_printed();

// Resets the evaluation settings to their defaults.
void reset_eval_settings();

}  // namespace evaltest
