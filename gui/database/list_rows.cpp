/*
 * Turns one game into the texts of a list row. cbf_list_row decodes the packed header fields of a
 * CBF record through the gamefiles decoders, while pgn_list_row copies texts that were already
 * collected. Both pad the game number with zeros, and decimal_digits gives the digit count that a
 * caller can use as the width.
 */
#include "database/list_rows.h"

#include <span>

#include "chess/game_summary.h"
#include "gamefiles/cbf_format.h"
#include "gamefiles/header_decode.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

// ECO sub-codes that show no sub-code.
constexpr int no_subcode = 0;
constexpr int blank_subcode = 32;
constexpr const char* setup_eco_text = "pos";
constexpr const char* unknown_text = "?";

}  // namespace

int decimal_digits(std::int64_t n) {
    int digits = 1;
    // Any n below 10, including 0 and negatives, gives 1 because the loop never runs.
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

std::string zero_padded(std::int64_t n, int width) {
    std::string text = std::to_string(n);
    if (static_cast<int>(text.size()) < width) {
        // A number wider than width is left whole: zero_padded(7, 3) gives "007", and
        // zero_padded(1234, 3) gives "1234".
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    }
    return text;
}

ListRow cbf_list_row(const gf::CbfRecord& record, std::int64_t game, int number_width,
                     const chess::GameOptions& options, chess::GameState& work) {
    const gf::CbfHeaderInfo& h = record.header;
    const bool setup = (h.flags & gf::cbf_flag_setup) != 0;
    chess::GameHeader header;

    // ECO code and sub-code.
    const int eco_number =
        gf::eco_number_from_header(h.player_len_byte, h.source_len_byte, h.flags);
    // A set-up game takes no sub-code; its ECO column shows "pos" in any case.
    const int subcode = setup ? no_subcode : gf::unpack_eco_subcode(h.eco_sub);
    std::string eco = eco_number > 0 ? gf::eco_text(eco_number) : std::string();
    // Sub-codes 0 and 32 add nothing. Sub-code 5 adds "/05" to the ECO text.
    if (subcode != no_subcode && subcode != blank_subcode) eco += "/" + zero_padded(subcode, 2);

    gf::decode_result(h.result, header);

    // Players split at the first "-", then annotator and round out of the texts.
    std::string source = record.source;
    std::string white;
    std::string black;
    gf::split_record_strings(record.player, source, white, black, header);
    // A round found in the texts is appended to the source in parentheses, for example " (3)".
    if (!header.hdr_round.empty()) source += " (" + header.hdr_round + ")";

    ListRow row;
    row.game = game;
    auto& t = row.texts;
    t[col_number] = zero_padded(game, number_width);
    t[col_white] = white;
    t[col_white_elo] = h.white_elo > 0 ? std::to_string(gf::elo_from_code(h.white_elo)) : "";
    t[col_black] = black;
    t[col_black_elo] = h.black_elo > 0 ? std::to_string(gf::elo_from_code(h.black_elo)) : "";
    t[col_source] = source;
    t[col_eco] = setup ? setup_eco_text : eco;
    const auto year = gf::year_from_code(static_cast<std::uint8_t>(h.year));
    t[col_year] = year ? std::to_string(*year) : unknown_text;
    t[col_result] = header.hdr_result;
    // The moves count always has at least three digits, so 42 shows as "042".
    t[col_moves] = zero_padded(h.byte12, 3);
    if (h.comments_len > 0) {
        t[col_comment] = header.hdr_annotator.empty() ? unknown_text : header.hdr_annotator;
    }
    // Moves are replayed only when a moves or ending column is wanted and the game starts from the
    // normal position. The replay runs on work.
    if ((options.show_moves || options.show_ending) && !setup) {
        const chess::GameSummary summary = chess::summarize_game_moves(
            work, std::span<const std::uint8_t>(record.move_bytes), options);
        t[col_ending_a] = summary.endings[0];
        t[col_ending_b] = summary.endings[1];
        t[col_ending_c] = summary.endings[2];
        t[col_move_list] = summary.moves_text;
    }
    return row;
}

ListRow pgn_list_row(std::int64_t game, const PgnColumnValues& values) {
    ListRow row;
    row.game = game;
    row.texts[col_number] = zero_padded(game, pgn_number_width);
    for (int k = 0; k < pgn_column_value_count; ++k) {
        // Collected value k goes to column k + 1, after the game number in column 0.
        row.texts[static_cast<std::size_t>(k + 1)] = values[static_cast<std::size_t>(k)];
    }
    return row;
}

}  // namespace korvane::database
