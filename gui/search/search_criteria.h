// The criteria of the header search as the criteria dialog leaves them, and
// the header test that the CBF and PGN header searches apply to each game.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "chess/game_state.h"
#include "gamefiles/cbf_format.h"

namespace korvane::search {

// Texts empty and flags false at start-up, except search_both_colours,
// which the settings file keeps. Bounds are texts as the dialog formats
// them; an empty bound is no criterion (an empty upper bound: the lower one
// alone, compared for equality).
struct SearchCriteria {
    std::string search_eco_from;
    std::string search_eco_to;
    std::string search_year_from;
    std::string search_year_to;
    std::string search_elo_from;
    std::string search_elo_to;
    std::string search_moves_from;
    std::string search_moves_to;
    std::string search_source;
    std::string search_annotator;
    std::string search_round;
    std::string search_player1;
    std::string search_player2;
    std::string search_result;
    std::int32_t search_result_index = 0;  // evaluation code 1..13 of a chosen sign, else 0
    bool search_both_colours = true;
    bool search_both_players = false;
    bool search_no_positions = false;
    bool search_only_positions = false;
    bool search_no_clipboard = false;
    bool search_only_clipboard = false;
    bool search_cancelled = false;

    bool operator==(const SearchCriteria&) const = default;
};

// The header values of the game under test, held apart from the shown
// game's header.
struct TestedHeader {
    chess::GameHeader header;      // hdr_white .. hdr_round, as texts
    int eval = 0;                  // evaluation code of a game without result, 0 none
    std::optional<int> moves;      // number of moves; nothing for "?" (a PGN game without PlyCount)
    bool setup = false;            // starts from a set-up position
    bool marked = false;           // the open database's game with the same number is marked
};

// The mirror of an evaluation code (1..13; others unchanged): the same
// judgement seen from Black's side.
int mirror_evaluation(int code);
// "1-0" <-> "0-1", "1/2" itself; any other text gives "".
std::string mirror_result(const std::string& result);

// True when the game passes every criterion.
bool header_matches(const SearchCriteria& criteria, const TestedHeader& game, bool spelling_tolerant);

// Fills the tested values from a stored CBF record: its header and its two
// strings are unscrambled (the move bytes are not read). Returns the cause
// when the record is too short for them or its header is zeroed
// (gamefiles::decode_record_head).
std::optional<std::string> read_cbf_tested_header(gamefiles::CbfCodecState& codec,
                                                  std::span<const std::uint8_t> stored, TestedHeader& game);

}  // namespace korvane::search
