// Cuts the movetext of one PGN game into move tokens and variation brackets,
// and gives every annotation (numeric glyphs "$n" and comments) to a token.
//
// The tokens are what the move encoder resolves into move bytes: move texts
// as written ("e4", "Nf3+", "O-O", "exd6", "--"), "(" and ")". Move numbers,
// results and "!"/"?" marks are not tokens. Castling written with zeros or in
// small letters becomes "O-O"/"O-O-O", and "e.p." after a capture vanishes;
// comments are never rewritten.
//
// Annotations are collected while the text is read and handed to a token by
// these rules (an annotation is "flushed"):
// - at "(": to the last stored token (slot 0, no move, when there is none);
// - at ")": to the last stored token (dropped when there is none);
// - at the end of a move token, when at least one token is stored: to the
//   last stored token, or when that is a bracket, to the nearest move before
//   it (slot 0 when there is none).
// So an annotation after a move belongs to that move; one before the first
// move waits and goes to the first move; one right after a variation goes to
// the last move of that variation; one at the start of a variation goes to
// the move before the variation. A token that receives a second annotation
// keeps one record: later glyphs replace earlier ones of the same kind and
// the texts are joined with a blank.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "pgn/nag_tables.h"

namespace korvane::pgn {

// The annotation of one token: its slot and its codes and text (text bytes
// are default-code-page bytes, escapes already decoded).
struct TokenAnnotation {
    std::size_t slot = 0;
    AnnotationCodes codes;

    bool operator==(const TokenAnnotation&) const = default;
};

class MoveTextTokenizer {
  public:
    // Most tokens one game may hold (slots 1..max_tokens); a game with more
    // cannot fit the game's move-byte stream.
    static constexpr std::size_t max_tokens = 4096;

    // Turns the text of one braced or ";" comment (braces included) into the
    // annotation text; decode_symbol_escapes unless the caller sets another.
    using CommentDecoder = std::string (*)(std::string_view);

    // Tells whether the text of one comment (as the decoder gets it) is
    // stored as written; the import's check of the code page.
    using CommentCheck = std::function<bool(std::string_view)>;

    MoveTextTokenizer() { reset(); }
    explicit MoveTextTokenizer(CommentDecoder decoder) : decoder_(decoder) { reset(); }

    // Sets the check that every comment read from now on passes; none by default.
    void set_comment_check(CommentCheck check) { check_ = std::move(check); }
    // True when a comment of this game failed the check.
    bool comment_altered() const { return comment_altered_; }

    // Forgets everything: ready for the next game's movetext.
    void reset();

    // Reads one movetext line (without its line end). Outside a comment a
    // line beginning with "%" is skipped and ";" makes the rest of the line a
    // comment; a comment that spans lines keeps one blank per line break.
    void feed_line(std::string_view line);

    // Ends the game's movetext: a comment left open is closed, and an
    // annotation still waiting goes to the last move.
    void finish();

    // The stored tokens; slot 0 is an empty placeholder, moves and brackets
    // start at slot 1.
    const std::vector<std::string>& tokens() const { return tokens_; }
    // Number of stored tokens (tokens().size() - 1).
    std::size_t token_count() const { return tokens_.size() - 1; }
    // Per slot: whether an annotation belongs to that token.
    const std::vector<bool>& comment_flags() const { return flags_; }
    // The annotations in the order their tokens first received one.
    const std::vector<TokenAnnotation>& annotations() const { return annotations_; }
    // The annotations as comment records: each body followed by byte 255.
    std::string comments() const;
    // True while a braced comment is open: a line starting with "[" then
    // continues the comment and is no tag.
    bool in_comment() const { return comment_open_; }
    // True when the game had more than max_tokens tokens; those beyond were
    // dropped and the game cannot be converted whole.
    bool overflowed() const { return overflowed_; }
    // Number of annotations that found no move to belong to (a comment in a
    // game without moves, or before a variation at the game's start).
    std::size_t unplaced_annotations() const { return unplaced_; }

  private:
    enum class Occasion { opening_bracket, closing_bracket, move };

    void end_token();
    // Ends a token read whole: numeric when it holds only digits.
    void take_token(std::string_view token, bool numeric);
    void close_comment();
    void add_pending(std::string_view annotation);
    void flush(Occasion occasion);
    void store(std::string_view token);
    bool is_bracket(std::size_t slot) const;

    std::vector<std::string> tokens_;
    std::vector<bool> flags_;
    std::vector<TokenAnnotation> annotations_;
    std::string pending_;       // annotation text read but not yet given to a token
    std::string comment_text_;  // the comment being read, "{" included
    bool comment_open_ = false;
    std::string token_;  // the token being read
    bool token_open_ = false;
    bool token_numeric_ = false;
    bool glyph_mark_ = false;  // "$" seen: the next numeric token is a glyph
    bool overflowed_ = false;
    std::size_t unplaced_ = 0;
    CommentDecoder decoder_ = &decode_symbol_escapes;
    CommentCheck check_;
    bool comment_altered_ = false;
};

}  // namespace korvane::pgn
