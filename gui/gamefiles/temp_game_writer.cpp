/*
 * Turns the current game into a single CbfRecord and writes it as the only game of the scratch
 * pair. current_game_record rewrites header strings in place, so the header reads as the record
 * stores it. It then packs the strings, the year, result, ECO, set-up and rating bytes, the move
 * bytes and the comments block. write_temp_game checks the size of the comments block, encodes the
 * record together with an index for it, and hands both to write_cbf_pair.
 */
#include "gamefiles/temp_game_writer.h"

#include "gamefiles/cbf_files.h"
#include "gamefiles/cbi_index.h"
#include "gamefiles/comment_codec.h"
#include "gamefiles/leading_number.h"

#include "chess/enter_move.h"

#include <algorithm>
#include <cmath>

namespace korvane::gamefiles {

namespace {

bool known(const std::string& text)
{
    // "?" marks an unknown field, so it counts like an empty one.
    return !text.empty() && text != "?";
}

// "-" to "_" keeps the one "-" of the player string as the separator.
void replace_dashes(std::string& name)
{
    std::replace(name.begin(), name.end(), '-', '_');
}

// Blanks after the first "," go; "Smith, J." becomes "Smith,J".
void apply_comma_rules(std::string& name)
{
    const std::size_t comma = name.find(',');
    if (comma == std::string::npos) {
        return;
    }
    std::size_t end = comma + 1;
    while (end < name.size() && name[end] == ' ') {
        ++end;
    }
    name.erase(comma + 1, end - comma - 1);
    // The "." goes only when exactly one character stands between it and the comma; "Smith,John."
    // keeps it.
    if (name.size() >= 3 && comma == name.size() - 3 && name.back() == '.') {
        name.pop_back();
    }
}

// "1600" for a rating text that is empty or not above 1600.
void normalise_rating(std::string& rating)
{
    // A text whose leading number is at or below the base becomes the base; higher ratings stay as
    // written.
    if (rating.empty() || !(leading_number(rating) > cbf_elo_base)) {
        rating = std::to_string(cbf_elo_base);
    }
}

std::uint8_t result_byte(const chess::GameHeader& header)
{
    const std::string& result = header.hdr_result;
    if (result == "1-0") {
        return cbf_result_white_won;
    }
    if (result == "0-1") {
        return cbf_result_black_won;
    }
    if (result == "1/2-1/2" || result == "1/2") {
        return cbf_result_draw;
    }
    if (result == "*") {
        return cbf_result_none;
    }
    // Any other result stores hdr_eval, clamped to 0..15, in steps of 4 above cbf_result_none; an
    // evaluation of 3 gives 12 + cbf_result_none.
    const int eval = std::clamp(static_cast<int>(leading_number(header.hdr_eval)), 0, 15);
    return static_cast<std::uint8_t>(eval * 4 + cbf_result_none);
}

std::uint8_t year_byte(const std::string& date)
{
    // Only the first four characters are read; when they give 0, the unknown-year byte is stored.
    const double year = leading_number(date.substr(0, 4));
    if (year == 0) {
        return cbf_year_unknown;
    }
    return year_code(static_cast<int>(std::lround(year)));
}

std::string cut(std::string text)
{
    if (text.size() > cbf_string_max) {
        text.resize(cbf_string_max);
    }
    return text;
}

}  // namespace

std::vector<std::uint8_t> build_comments_block(const chess::GameState& g)
{
    std::vector<std::uint8_t> block;
    for (int i = 0; i < g.ply_count; ++i) {
        const std::uint8_t byte = g.move_bytes[static_cast<std::size_t>(i)];
        if (!is_commented_move_byte(byte)) {
            continue;
        }
        // The lead byte goes in once, before the first record, so a game without flagged moves
        // gives an empty block.
        if (block.empty()) {
            block.push_back(comment_block_lead);
        }
        const std::string& record = g.annotation_code[i];
        // A record that does not end in the terminator is replaced whole by the empty record, just
        // like a missing one.
        if (record.empty() || static_cast<std::uint8_t>(record.back()) != comment_terminator) {
            block.push_back(0);
            block.push_back(comment_terminator);
        } else {
            block.insert(block.end(), record.begin(), record.end());
        }
    }
    return block;
}

CbfRecord current_game_record(chess::GameState& g)
{
    chess::GameHeader& h = g.header;
    // 1. Header fields that the scratch record changes.
    h.hdr_site.clear();
    h.hdr_date = h.hdr_year + ".??.??";
    h.hdr_eco_sub.clear();

    CbfRecord record;
    // 2. Source string.
    std::string source = known(h.hdr_source) ? h.hdr_source : "?";
    if (known(h.hdr_round)) {
        source += " (" + h.hdr_round + ")";
    }
    if (known(h.hdr_annotator)) {
        source += " [" + h.hdr_annotator + "]";
    }
    record.source = cut(source);

    // 3. Player names and string.
    replace_dashes(h.hdr_white);
    replace_dashes(h.hdr_black);
    apply_comma_rules(h.hdr_white);
    apply_comma_rules(h.hdr_black);
    std::string player = known(h.hdr_white) ? h.hdr_white : "?";
    if (known(h.hdr_black)) {
        player += "-" + h.hdr_black;
    }
    record.player = cut(player);

    // 4. Header values.
    CbfHeaderInfo& info = record.header;
    info.year = year_byte(h.hdr_date);
    info.result = result_byte(h);
    const int eco = eco_number_from_text(h.hdr_eco);
    // The ECO number supplies the bits of both length bytes and the flags. A set-up game then
    // replaces the flags and adds its e.p. part to the sub-code.
    const EcoHeaderBits bits = eco_header_bits(eco);
    info.player_len_byte = bits.player_len_bits;
    info.source_len_byte = bits.source_len_bits;
    info.flags = bits.flags_bits;
    info.eco_sub = pack_eco_subcode(0);
    if (g.setup_flag) {
        // Side, castling rights and e.p. file of the game's start position:
        // the moves played since must not change how the record begins. The
        // snapshot of the start position holds the side to move inverted.
        const chess::Position& start = g.ply_history[chess::first_ply];
        CbfSetupState setup;
        setup.white_to_move = !start.white_to_move;
        setup.white_castle_long = start.white_castle_long;
        setup.white_castle_short = start.white_castle_short;
        setup.black_castle_long = start.black_castle_long;
        setup.black_castle_short = start.black_castle_short;
        setup.ep_file = start.ep_file;
        info.flags = setup_flags_byte(setup);
        info.eco_sub = static_cast<std::uint8_t>(info.eco_sub + setup_ep_addend(setup));
        std::array<std::uint8_t, cbf_setup_size> bytes{};
        std::copy(g.setup_bytes.begin(), g.setup_bytes.end(), bytes.begin());
        record.setup = bytes;
    }
    // The length of the main line as it is now: the value read with the
    // game is stale after an edit that changed the main line.
    h.hdr_byte12 = chess::main_line_full_moves(g);
    info.byte12 = static_cast<std::uint8_t>(h.hdr_byte12);
    normalise_rating(h.hdr_white_elo);
    normalise_rating(h.hdr_black_elo);
    info.white_elo = elo_code(leading_number(h.hdr_white_elo));
    info.black_elo = elo_code(leading_number(h.hdr_black_elo));

    // 5. Move bytes and comments.
    record.move_bytes.assign(g.move_bytes.begin(), g.move_bytes.begin() + g.ply_count);
    record.comments_block = build_comments_block(g);
    return record;
}

std::optional<std::string> write_temp_game(chess::GameState& g, GameFilesState& files)
{
    if (files.private_folder.empty()) {
        return std::string("No private folder is set for the scratch files");
    }
    const std::filesystem::path base = files.private_folder / temp_game_base_name;
    std::error_code error;
    if (!std::filesystem::exists(files.private_folder, error)) {
        // The private folder is the user's alone.
        std::filesystem::create_directories(files.private_folder, error);
        std::filesystem::permissions(files.private_folder, std::filesystem::perms::owner_all, error);
    }
    const CbfRecord record = current_game_record(g);
    // The size is checked before encoding, so an over-long block writes nothing and the old pair
    // stays.
    if (record.comments_block.size() > cbf_comments_max) {
        return "The comments of the game are too long to be stored (" +
               std::to_string(record.comments_block.size()) + " bytes, at most 65535):\r\n" + cbf_path(base).string();
    }
    g.services().set_busy_pointer(true);
    const std::vector<std::uint8_t> data = encode_record(files.codec, record);
    // The index gets offsets for the one record, ending at the size of its encoded data.
    const std::vector<std::int64_t> offsets{0, 0, static_cast<std::int64_t>(data.size())};
    const std::vector<std::uint8_t> index = encode_cbi_index(files.codec, offsets);
    auto failure = write_cbf_pair(base, data, index);
    // The busy pointer goes off again before the result of the write is returned.
    g.services().set_busy_pointer(false);
    return failure;
}

}  // namespace korvane::gamefiles
