#pragma once

// The decoders that every reader of game headers shares: the result byte
// and the annotator and round inside the player and source strings.

#include "chess/game_state.h"

#include <cstdint>
#include <string>

namespace korvane::gamefiles {

// Text of an evaluation code of the header's result byte (codes 14 and 15
// as their decimal digits).
std::string header_evaluation_text(int code);

// Sets hdr_result and hdr_eval from a result byte: "0-1", "1/2", "1-0", or
// with result code 3 the evaluation sign of bits 2-5 and hdr_eval its code.
void decode_result(std::uint8_t result, chess::GameHeader& header);

// Takes the annotator out of a source text: the text between the first "["
// and the first "]" after it becomes hdr_annotator and every "[annotator]"
// leaves the source, which is then trimmed. Otherwise hdr_annotator is ""
// and the source stays as it was.
void split_annotator(std::string& source, chess::GameHeader& header);

// Takes the round out of the names and the source: a bracketed text whose
// leading number is not 0 becomes hdr_round and leaves the text it was in;
// one in the source wins over one in the names.
void split_round(std::string& source, std::string& white, std::string& black,
                 chess::GameHeader& header);

// The names and the source of a record's strings: the player string split at
// its first "-" into white and black, then the annotator and the round taken
// out as split_annotator and split_round do.
void split_record_strings(const std::string& player, std::string& source, std::string& white,
                          std::string& black, chess::GameHeader& header);

// The text without leading and trailing blanks.
std::string trim_blanks(const std::string& text);

}  // namespace korvane::gamefiles
