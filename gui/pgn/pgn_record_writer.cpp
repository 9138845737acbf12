#include "pgn/pgn_record_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/san_match.h"
#include "gamefiles/cbf_format.h"
#include "gamefiles/comment_codec.h"
#include "gamefiles/position_setup.h"
#include "pgn/nag_tables.h"
#include "pgn/pgn_movetext.h"

namespace korvane::pgn {
namespace {

namespace gf = korvane::gamefiles;

constexpr int max_byte12 = 255;
constexpr std::size_t code_page_position = 3;  // the code-page byte of a record body with text

// The comments block: 255 and, in token order, the record of every token
// whose comment flag the encoder put on a move byte. Texts that would take
// the block past the record's limit are cut from the last one backwards
// (cut is set then); each record keeps its codes.
std::vector<std::uint8_t> comments_block(const MoveTextTokenizer& tokens,
                                         const std::vector<bool>& flags_before,
                                         const std::vector<bool>& flags_after, bool alt_page,
                                         bool& cut) {
    cut = false;
    if (tokens.annotations().empty()) return {};  // most games: no comment records
    std::vector<const TokenAnnotation*> by_slot(tokens.tokens().size(), nullptr);
    for (const TokenAnnotation& annotation : tokens.annotations()) {
        if (annotation.slot < by_slot.size()) by_slot[annotation.slot] = &annotation;
    }
    std::vector<std::string> bodies;
    std::size_t size = 1;  // the leading 255
    for (std::size_t k = 0; k < flags_before.size(); ++k) {
        // Token k of the encoder is slot k + 1 of the tokenizer.
        if (!flags_before[k] || flags_after[k]) continue;
        const TokenAnnotation* annotation = by_slot[k + 1];
        if (annotation == nullptr) continue;
        AnnotationCodes codes = annotation->codes;
        codes.text = comment_text_for_page(codes.text, alt_page);
        std::string body = compose_comment_body(codes);
        if (!codes.text.empty() && alt_page) body[code_page_position] = 1;
        size += body.size() + 1;
        bodies.push_back(std::move(body));
    }
    cut = false;
    const auto limit = static_cast<std::size_t>(gf::cbf_comments_max);
    for (std::size_t k = bodies.size(); k-- > 0 && size > limit;) {
        std::string& body = bodies[k];
        if (body.size() <= code_page_position + 1) continue;  // no text to cut
        const std::size_t text = body.size() - code_page_position - 1;
        const std::size_t cut_by = std::min(text, size - limit);
        body.resize(body.size() - cut_by);
        size -= cut_by;
        cut = true;
    }
    std::vector<std::uint8_t> block;
    if (bodies.empty()) return block;
    block.reserve(size);
    block.push_back(gf::comment_block_lead);
    for (const std::string& body : bodies) {
        block.insert(block.end(), body.begin(), body.end());
        block.push_back(gf::comment_terminator);
    }
    return block;
}

}  // namespace

namespace {

// Walks a PGN comment: each "#XX" escape that stands for symbols goes to
// symbols (with the symbol bytes), every other character to character.
template <class Symbols, class Character>
void walk_comment(std::string_view comment, Symbols&& symbols, Character&& character) {
    std::size_t i = 0;
    while (i < comment.size()) {
        if (comment[i] == '#' && i + 2 < comment.size()) {
            const std::string_view escape = comment.substr(i, 3);
            const std::string decoded = decode_symbol_escapes(escape);
            if (decoded != escape) {
                symbols(decoded);
            } else {
                for (char c : escape) character(static_cast<std::uint8_t>(c));
            }
            i += 3;
            continue;
        }
        character(static_cast<std::uint8_t>(comment[i]));
        ++i;
    }
}

// For each page, whether a character comes back unchanged from a PGN export
// of the byte the import stores for it (through the default page, and for
// the alternate page on from there, as comment_text_for_page does).
const std::array<std::array<bool, 256>, 2>& kept_characters() {
    static const std::array<std::array<bool, 256>, 2> kept = [] {
        std::array<std::array<bool, 256>, 2> table{};
        for (int c = 0; c < 256; ++c) {
            const auto character = static_cast<std::uint8_t>(c);
            const std::uint8_t default_byte = gf::encode_comment_char(character);
            const std::string alt_bytes = comment_text_for_page(std::string(1, static_cast<char>(default_byte)), true);
            const std::string itself(1, static_cast<char>(character));
            table[0][character] = export_text_byte(default_byte, false) == itself;
            table[1][character] =
                alt_bytes.size() == 1 && export_text_byte(static_cast<std::uint8_t>(alt_bytes[0]), true) == itself;
        }
        return table;
    }();
    return kept;
}

}  // namespace

std::string comment_to_default_page(std::string_view comment) {
    std::string out;
    out.reserve(comment.size());
    walk_comment(
        comment, [&](std::string_view symbols) { out += symbols; },  // symbol bytes of the default page
        [&](std::uint8_t c) { out += static_cast<char>(gf::encode_comment_char(c)); });
    return out;
}

bool comment_keeps_characters(std::string_view comment, bool alt_page) {
    // The braces (or the "{" put for ";") are no characters of the text.
    if (!comment.empty() && comment.front() == '{') comment.remove_prefix(1);
    if (!comment.empty() && comment.back() == '}') comment.remove_suffix(1);
    const std::array<bool, 256>& kept = kept_characters()[alt_page ? 1 : 0];
    bool keeps = true;
    walk_comment(
        comment, [](std::string_view) {}, [&](std::uint8_t c) { keeps = keeps && kept[c]; });
    return keeps;
}

std::string comment_text_for_page(std::string_view default_page_text, bool alt_page) {
    if (!alt_page) return std::string(default_page_text);
    std::string shown;
    for (char c : default_page_text) shown += gf::comment_text_char(static_cast<std::uint8_t>(c));
    return gf::encode_comment_text(shown, true);
}

ImportRecord build_import_record(chess::GameState& g, const PgnTags& tags,
                                 const MoveTextTokenizer& tokens, bool alt_page) {
    ImportRecord out;
    if (std::string variant = unsupported_variant(tags); !variant.empty()) {
        out.reason = std::move(variant);
        return out;
    }
    if (tokens.overflowed()) {
        out.reason =
            "more than " + std::to_string(MoveTextTokenizer::max_tokens) + " moves and brackets";
        return out;
    }

    // 1. Start position.
    g.board_level = 0;
    if (tags.setup_flag) {
        if (const chess::ChessStatus status = chess::read_fen(g, tags.fen)) {
            out.reason = "FEN refused: " + status->message;
            return out;
        }
    } else {
        chess::setup_start_position(g);
    }
    const chess::Position start = g.level();

    // 2. Moves.
    const std::span<const std::string> move_tokens = std::span(tokens.tokens()).subspan(1);
    // Without annotations no token carries a flag: the flags need not be
    // copied bit by bit.
    std::vector<bool> flags_before;
    if (tokens.annotations().empty()) {
        flags_before.assign(move_tokens.size(), false);
    } else {
        flags_before.assign(tokens.comment_flags().begin() + 1, tokens.comment_flags().end());
    }
    std::vector<bool> flags = flags_before;
    const chess::EncodeResult encoded = chess::encode_san_moves(g, move_tokens, flags);
    if (!encoded.complete) {
        // A stop inside a variation leaves its brackets open: such a stream
        // cannot be stored.
        if (encoded.error == chess::game_too_long_message ||
            encoded.error == chess::variations_too_deep_message) {
            out.reason = encoded.error;
            return out;
        }
        out.outcome = ImportRecord::Outcome::cut;
        out.reason = encoded.error;
    } else {
        out.outcome = ImportRecord::Outcome::written;
        out.note = encoded.error;
    }

    // 3. Header and strings.
    gf::CbfRecord& record = out.record;
    gf::CbfHeaderInfo& header = record.header;
    header.year = static_cast<std::int16_t>(static_cast<std::int8_t>(import_year_code(tags.date)));
    if (import_year_code(tags.date) == gf::cbf_year_unknown) header.year = gf::cbf_year_unknown;
    header.result = import_result_code(tags.result);
    header.white_elo = import_elo_code(tags.white_elo);
    header.black_elo = import_elo_code(tags.black_elo);
    const int eco = import_eco_number(tags.eco);
    int sub = import_eco_subcode(tags.eco_sub);
    const gf::EcoHeaderBits eco_bits = gf::eco_header_bits(tags.setup_flag ? 0 : eco);
    header.player_len_byte = eco_bits.player_len_bits;
    header.source_len_byte = eco_bits.source_len_bits;
    if (tags.setup_flag) {
        // The ECO bits of the flags byte hold the side to move and the
        // castling rights: the code cannot be stored whole, and a part of
        // it would read back as another code.
        if (eco != 0) {
            out.notes.push_back("ECO " + gf::eco_text(eco) +
                                " not stored: a set-up game's record has no room for it");
        }
        gf::CbfSetupState setup;
        setup.white_to_move = start.white_to_move;
        setup.white_castle_long = start.white_castle_long;
        setup.white_castle_short = start.white_castle_short;
        setup.black_castle_long = start.black_castle_long;
        setup.black_castle_short = start.black_castle_short;
        setup.ep_file = start.ep_file;
        header.flags = gf::setup_flags_byte(setup);
        // The e.p. file takes the low bits of the sub-code byte: a set-up
        // game keeps no sub-code.
        sub = 0;
        header.eco_sub = gf::setup_ep_addend(setup);
        record.setup = gf::setup_block(start);
    } else {
        header.flags = eco_bits.flags_bits;
        header.eco_sub = gf::pack_eco_subcode(sub);
    }
    header.byte12 = static_cast<std::uint8_t>(std::clamp(encoded.move_count, 0, max_byte12));
    record.player = record_player_string(record_player_name(tags.white), record_player_name(tags.black),
                                         &out.players_cut);
    record.source = record_source_string(tags, &out.source_cut);

    // 4. Move bytes and comments.
    record.move_bytes.assign(g.move_bytes.begin(), g.move_bytes.begin() + g.ply_count);
    bool comments_cut = false;
    record.comments_block = comments_block(tokens, flags_before, flags, alt_page, comments_cut);
    if (comments_cut) {
        out.notes.push_back("comments cut to the " + std::to_string(gf::cbf_comments_max) +
                            " bytes a record holds");
    }
    if (tokens.unplaced_annotations() > 0) {
        out.notes.push_back("a comment before the first move not stored: the record has no place "
                            "for it");
    }
    return out;
}

}  // namespace korvane::pgn
