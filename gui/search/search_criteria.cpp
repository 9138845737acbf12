/*
 * Tests one game's header values against the header search criteria, and builds those values from
 * a stored CBF record. header_matches walks the criteria in a fixed order and returns false at the
 * first one the game fails, so an empty criterion costs nothing. read_cbf_tested_header fills the
 * TestedHeader that header_matches reads, leaving the move bytes unread. The mirror helpers let
 * the result and evaluation criteria be read from the first player's side when he played Black.
 */
#include "search/search_criteria.h"

#include <algorithm>

#include "gamefiles/cbf_record.h"
#include "gamefiles/header_decode.h"
#include "search/number_text.h"
#include "statistics/player_names.h"

namespace korvane::search {

namespace gf = korvane::gamefiles;

namespace {

// Only these three texts count as a decided game; any other hdr_result sends the result test to
// the evaluation code instead.
bool is_result(const std::string& r) { return r == "1-0" || r == "1/2" || r == "0-1"; }

// Both sides are lower-cased with the 1252 table, so "Wch" finds "WCh Moscow".
bool contains_lower(const std::string& text, const std::string& wanted) {
    return statistics::lower_case_1252(text).find(statistics::lower_case_1252(wanted)) != std::string::npos;
}

// Val of a text as a whole comparison value.
double val(const std::string& text) { return leading_number(text); }

// Both bounds are inclusive: year 1985 passes "1980".."1990", and 1990 passes too. A lower bound
// above the upper one admits nothing.
bool in_range(double value, const std::string& from, const std::string& to) {
    return val(from) <= value && value <= val(to);
}

}  // namespace

// Codes 1..3 and 6..8 swap in pairs, for example 2 becomes 7. Codes 4, 5 and 9..13 read the same
// from either side and are returned unchanged.
int mirror_evaluation(int code) {
    switch (code) {
        case 1: return 8;
        case 2: return 7;
        case 3: return 6;
        case 6: return 3;
        case 7: return 2;
        case 8: return 1;
        default: return code;
    }
}

std::string mirror_result(const std::string& result) {
    if (result == "1-0") return "0-1";
    if (result == "0-1") return "1-0";
    if (result == "1/2") return "1/2";
    return "";
}

bool header_matches(const SearchCriteria& c, const TestedHeader& game, bool spelling_tolerant) {
    const chess::GameHeader& h = game.header;
    // Positions and clipboard.
    if (game.setup && c.search_no_positions) return false;
    if (!game.setup && c.search_only_positions) return false;
    if (game.marked && c.search_no_clipboard) return false;
    if (!game.marked && c.search_only_clipboard) return false;

    // Players.
    const auto names = [spelling_tolerant](const std::string& in_game, const std::string& wanted) {
        return statistics::player_names_match(in_game, wanted, spelling_tolerant);
    };
    const std::string& p1 = c.search_player1;
    const std::string& p2 = c.search_player2;
    if (!c.search_both_colours) {
        if (!p1.empty() && !names(h.hdr_white, p1)) return false;
        if (!p2.empty() && !names(h.hdr_black, p2)) return false;
    } else {
        if (!p1.empty() && !names(h.hdr_white, p1) && !names(h.hdr_black, p1)) return false;
        if (!p2.empty() && !names(h.hdr_white, p2) && !names(h.hdr_black, p2)) return false;
    }

    // Result or evaluation, taken from the first player's side.
    if (!c.search_result.empty() && c.search_result != "any") {
        const std::string& wanted = c.search_result;
        const int code = c.search_result_index;
        const std::string& r = h.hdr_result;
        const int e = game.eval;
        bool pass = false;
        // The colours are fixed, or player 1 is White. The result must equal the wanted text, and
        // an evaluation, if the game has one, must equal the chosen code.
        if (!c.search_both_colours || (!p1.empty() && names(h.hdr_white, p1))) {
            pass = r == wanted && (e < 1 || e == code);
        } else if (!p1.empty() && names(h.hdr_black, p1)) {
            if (is_result(r)) pass = r == mirror_result(wanted);
            else if (e >= 1) pass = code >= 1 && e == mirror_evaluation(code);
        } else {
            if (is_result(r)) pass = r == wanted || r == mirror_result(wanted);
            else pass = e >= 1 && (e == code || e == mirror_evaluation(code));
        }
        if (!pass) return false;
    }

    // Source, annotator, round: containment without regard to case.
    if (!c.search_source.empty() && !contains_lower(h.hdr_source, c.search_source)) return false;
    if (!c.search_annotator.empty() && !contains_lower(h.hdr_annotator, c.search_annotator)) return false;
    if (!c.search_round.empty() && !contains_lower(h.hdr_round, c.search_round)) return false;

    // Year.
    if (!c.search_year_from.empty()) {
        if (!c.search_year_to.empty()) {
            if (!in_range(val(h.hdr_year), c.search_year_from, c.search_year_to)) return false;
        } else if (h.hdr_year != c.search_year_from) {
            return false;
        }
    }

    // Number of moves.
    if (!c.search_moves_from.empty()) {
        // A game without a move count (PGN "?") fails any moves criterion.
        if (!game.moves) return false;
        const double moves = *game.moves;
        if (!c.search_moves_to.empty()) {
            if (!in_range(moves, c.search_moves_from, c.search_moves_to)) return false;
        } else if (moves != val(c.search_moves_from)) {
            return false;
        }
    }

    // Elo: "", "1600" and "2875" leave the test off.
    const std::string& elo_from = c.search_elo_from;
    if (!elo_from.empty() && elo_from != "1600" && elo_from != "2875") {
        bool white_in = false;
        bool black_in = false;
        if (!c.search_elo_to.empty()) {
            white_in = in_range(val(h.hdr_white_elo), elo_from, c.search_elo_to);
            black_in = in_range(val(h.hdr_black_elo), elo_from, c.search_elo_to);
        } else {
            white_in = h.hdr_white_elo == elo_from;
            black_in = h.hdr_black_elo == elo_from;
        }
        // With search_both_players both ratings must lie in the range; otherwise one rating is
        // enough.
        if (c.search_both_players ? !(white_in && black_in) : !(white_in || black_in)) return false;
    }

    // ECO, compared as texts by character codes.
    if (!c.search_eco_from.empty()) {
        if (!c.search_eco_to.empty()) {
            // A game without ECO has hdr_eco "", which sorts below any lower bound and fails.
            // "B22" lies within "B20".."B99".
            if (h.hdr_eco < c.search_eco_from || h.hdr_eco > c.search_eco_to) return false;
        } else if (h.hdr_eco != c.search_eco_from) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> read_cbf_tested_header(gf::CbfCodecState& codec, std::span<const std::uint8_t> stored,
                                                  TestedHeader& game) {
    // On failure the cause is passed on and game is left as it was.
    if (auto cause = gf::decode_record_head(codec, stored, true)) return cause;
    const gf::CbfHeaderInfo& info = codec.cbf_header_info;

    chess::GameHeader& h = game.header;
    // The header is reset first, so no field of the previously tested game survives.
    h = chess::GameHeader{};
    h.hdr_year = info.year == 127 ? "??" : std::to_string(1900 + info.year);
    gf::decode_result(info.result, h);
    game.eval = static_cast<int>(leading_number(h.hdr_eval));
    const int eco = gf::eco_number_from_header(info.player_len_byte, info.source_len_byte, info.flags);
    // An ECO number of 0 or below leaves the code empty.
    h.hdr_eco = eco > 0 ? gf::eco_text(eco) : std::string();
    const std::string player(codec.player_bytes.begin(), codec.player_bytes.end());
    std::string source(codec.source_bytes.begin(), codec.source_bytes.end());
    std::string white;
    std::string black;
    gf::split_record_strings(player, source, white, black, h);
    h.hdr_white = gf::trim_blanks(white);
    h.hdr_black = gf::trim_blanks(black);
    h.hdr_source = gf::trim_blanks(source);
    // The Elo byte counts steps of 5 above 1600: byte 120 gives "2200".
    h.hdr_white_elo = std::to_string(info.white_elo * 5 + 1600);
    h.hdr_black_elo = std::to_string(info.black_elo * 5 + 1600);
    h.hdr_byte12 = info.byte12;
    // A CBF game always has a move count, so the moves criterion always applies to it.
    game.moves = info.byte12;
    game.setup = (info.flags & gf::cbf_flag_setup) != 0;
    return std::nullopt;
}

}  // namespace korvane::search
