// Translations between PGN annotations (numeric annotation glyphs "$n" and
// braced comments) and the body of a CBF comment record.
//
// All texts are byte strings in the Windows-1252 code page; the chess-symbol
// characters of the comment code pages are single bytes of that string.
// Every function here is pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::pgn {

// The three code slots and the text of one comment record, before they are
// packed into the record body. A code of 0 means "not set".
struct AnnotationCodes {
    std::uint8_t move_mark = 0;   // "!", "?", "!!", ... (1..9)
    std::uint8_t evaluation = 0;  // "+-", "=", "unclear", ... (1..15)
    std::uint8_t extra = 0;       // extra symbol (1..3)
    std::string text;             // comment text, default code page

    bool operator==(const AnnotationCodes&) const = default;
};

// Replaces every known "#XX" escape (two upper-case hexadecimal digits) of a
// PGN comment by the chess-symbol characters it stands for; unknown escapes
// and a trailing "#" with fewer than two characters stay as they are.
std::string decode_symbol_escapes(std::string_view text);

// Reads the glyphs and the first comment of the annotation text gathered
// after one move (for example "$1 $14 {good}") into codes and text, by the
// fixed-position rules of the import: at most three glyphs count, a later
// glyph for the same slot replaces an earlier one, and the glyphs of the
// 24..65 range put their side-prefix character in front of the text.
AnnotationCodes parse_annotation(std::string_view annotation);

// Packs codes and text into a comment-record body without its terminating
// byte 255: the move mark; then the evaluation when an evaluation, extra
// symbol or text is present; then the extra symbol when an extra symbol or
// text is present; then the code-page byte 0 and the text when there is text.
std::string compose_comment_body(const AnnotationCodes& codes);

// The comment-record body for one move's annotation text:
// compose_comment_body(parse_annotation(annotation)).
std::string nag_to_code(std::string_view annotation);

// The code of one numeric annotation glyph on import: which slot it sets,
// the code, and the prefix character it puts in front of the text (0 none).
struct GlyphCode {
    enum class Slot : std::uint8_t { none, move_mark, evaluation, extra };
    Slot slot = Slot::none;
    std::uint8_t code = 0;
    std::uint8_t prefix = 0;

    bool operator==(const GlyphCode&) const = default;
};

// The import meaning of glyph number n ("$n"); Slot::none for the glyphs
// that have none.
GlyphCode glyph_code(std::uint64_t n);

// Export: move-mark code to glyph text ("" for codes without one).
std::string nag_move_mark(int code);
// Export: evaluation code to glyph text ("" for codes without one).
std::string nag_evaluation(int code);
// Export: extra-symbol code to glyph or text ("" for codes without one).
std::string nag_extra(int code);

// Export: one comment-text byte of the default code page to its output text;
// a byte without an entry gives itself.
std::string expand_symbols(std::uint8_t byte);
// Export: one comment-text byte of the alternate code page to its output
// text; a byte without an entry gives itself.
std::string expand_symbols_alt(std::uint8_t byte);

}  // namespace korvane::pgn
