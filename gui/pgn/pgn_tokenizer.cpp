#include "pgn/pgn_tokenizer.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

namespace korvane::pgn {
namespace {

// What a movetext character outside comments is to the tokenizer: part of a
// token (digits, letters, and symbols of which "-" and "*" may begin one),
// one that acts on its own ("(", ")", "{", ";", "$"), or a separator.
enum class CharKind : std::uint8_t { separator, digit, letter, lead_symbol, symbol, special };

constexpr std::array<CharKind, 256> char_kinds = [] {
    std::array<CharKind, 256> kinds{};
    for (int c = '0'; c <= '9'; ++c) kinds[c] = CharKind::digit;
    for (int c = 'A'; c <= 'Z'; ++c) kinds[c] = CharKind::letter;
    for (int c = 'a'; c <= 'z'; ++c) kinds[c] = CharKind::letter;
    for (const char c : {'-', '*'}) kinds[static_cast<unsigned char>(c)] = CharKind::lead_symbol;
    for (const char c : {'+', '#', '=', ':', '_'}) kinds[static_cast<unsigned char>(c)] = CharKind::symbol;
    for (const char c : {'(', ')', '{', ';', '$'}) kinds[static_cast<unsigned char>(c)] = CharKind::special;
    return kinds;
}();

// Replaces every occurrence of from by to.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// Castling written with zeros or small letters, in the standard form.
void normalize_castling(std::string& token) {
    if (token.find('-') == std::string::npos) return;  // most moves: nothing to replace
    replace_all(token, "0-0-0", "O-O-O");
    replace_all(token, "0-0", "O-O");
    replace_all(token, "o-o-o", "O-O-O");
    replace_all(token, "o-o", "O-O");
}

bool is_result(std::string_view token) {
    return token == "1-0" || token == "0-1" || token == "2-1" || token == "*";
}

// Joins a later annotation into an earlier record of the same token: its
// codes replace the earlier ones where set, its text follows after a blank.
void merge_codes(AnnotationCodes& into, const AnnotationCodes& later) {
    if (later.move_mark != 0) into.move_mark = later.move_mark;
    if (later.evaluation != 0) into.evaluation = later.evaluation;
    if (later.extra != 0) into.extra = later.extra;
    if (!later.text.empty()) {
        if (!into.text.empty()) into.text.push_back(' ');
        into.text += later.text;
    }
}

}  // namespace

void MoveTextTokenizer::reset() {
    tokens_.assign(1, std::string());
    flags_.assign(1, false);
    annotations_.clear();
    pending_.clear();
    comment_text_.clear();
    comment_open_ = false;
    token_.clear();
    token_open_ = false;
    token_numeric_ = false;
    glyph_mark_ = false;
    overflowed_ = false;
    unplaced_ = 0;
    comment_altered_ = false;
}

bool MoveTextTokenizer::is_bracket(std::size_t slot) const {
    return slot > 0 && (tokens_[slot] == "(" || tokens_[slot] == ")");
}

void MoveTextTokenizer::store(std::string_view token) {
    if (token_count() >= max_tokens) {
        overflowed_ = true;
        return;
    }
    tokens_.emplace_back(token);
    flags_.push_back(false);
}

void MoveTextTokenizer::add_pending(std::string_view annotation) {
    if (!pending_.empty()) pending_.push_back(' ');
    pending_.append(annotation);
}

void MoveTextTokenizer::flush(Occasion occasion) {
    assert(!pending_.empty());
    const std::size_t last = token_count();
    std::size_t slot = last;
    switch (occasion) {
        case Occasion::opening_bracket:
            break;
        case Occasion::closing_bracket:
            if (last == 0) {  // nothing to give it to
                pending_.clear();
                ++unplaced_;
                return;
            }
            break;
        case Occasion::move:
            if (is_bracket(last)) {
                slot = last - 1;
                while (slot > 0 && is_bracket(slot)) --slot;
            }
            break;
    }
    AnnotationCodes codes = parse_annotation(pending_);
    pending_.clear();
    if (slot == 0) ++unplaced_;  // slot 0 belongs to no move
    if (flags_[slot]) {
        for (auto& annotation : annotations_) {
            if (annotation.slot == slot) {
                merge_codes(annotation.codes, codes);
                return;
            }
        }
        assert(false && "a flagged slot has its record");
    }
    flags_[slot] = true;
    annotations_.push_back({slot, std::move(codes)});
}

void MoveTextTokenizer::end_token() {
    if (!token_open_) return;
    token_open_ = false;
    take_token(token_, token_numeric_);
}

void MoveTextTokenizer::take_token(std::string_view token, bool numeric) {
    if (numeric) {
        // Move numbers vanish; after a "$" the number is a glyph.
        if (glyph_mark_) {
            std::string glyph(1, '$');
            glyph += token;
            add_pending(glyph);
        }
        glyph_mark_ = false;
        return;
    }
    glyph_mark_ = false;
    if (!pending_.empty() && token_count() > 0) flush(Occasion::move);
    if (is_result(token)) return;
    // A result marker written against the last move ("a5*") ends the game.
    if (token.size() > 1 && token.back() == '*' && token[token.size() - 2] != '*')
        token.remove_suffix(1);
    const std::size_t stored = tokens_.size();
    store(token);
    if (tokens_.size() > stored) normalize_castling(tokens_.back());
}

void MoveTextTokenizer::close_comment() {
    comment_text_.push_back('}');
    if (check_ && !comment_altered_ && !check_(comment_text_)) comment_altered_ = true;
    add_pending(decoder_(comment_text_));
    comment_text_.clear();
    comment_open_ = false;
}

void MoveTextTokenizer::feed_line(std::string_view line) {
    if (!comment_open_ && !line.empty() && line.front() == '%') return;  // escape line
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        if (comment_open_) {
            // The comment runs to its "}" or past the end of the line.
            const void* close = std::memchr(line.data() + i, '}', n - i);
            if (close == nullptr) {
                comment_text_.append(line.substr(i));
                break;
            }
            const auto at = static_cast<std::size_t>(static_cast<const char*>(close) - line.data());
            comment_text_.append(line.substr(i, at - i));
            close_comment();
            i = at + 1;
            continue;
        }
        const char c = line[i];
        const CharKind kind = char_kinds[static_cast<unsigned char>(c)];
        if (kind == CharKind::special) {
            switch (c) {
                case '(':
                    end_token();
                    if (!pending_.empty()) flush(Occasion::opening_bracket);
                    store("(");
                    break;
                case ')':
                    end_token();
                    if (!pending_.empty()) flush(Occasion::closing_bracket);
                    store(")");
                    break;
                case '{':
                    end_token();
                    comment_open_ = true;
                    comment_text_.assign(1, '{');
                    break;
                case ';':
                    // The rest of the line is a comment.
                    end_token();
                    comment_text_.assign(1, '{');
                    comment_text_.append(line.substr(i + 1));
                    close_comment();
                    return;
                default:  // '$'
                    end_token();
                    glyph_mark_ = true;
                    break;
            }
            ++i;
            continue;
        }
        if (c == 'e' && line.compare(i, 4, "e.p.") == 0) {  // en-passant mark after a capture
            i += 4;
            continue;
        }
        if (kind == CharKind::separator) {
            // Blanks, ".", "!", "?", a stray "}": they end a token and are dropped.
            end_token();
            ++i;
            while (i < n && char_kinds[static_cast<unsigned char>(line[i])] == CharKind::separator) ++i;
            continue;
        }
        const bool fresh = !token_open_;
        if (fresh) {
            if (kind == CharKind::symbol) {  // "+" or "=" on its own is dropped
                ++i;
                continue;
            }
            token_open_ = true;
            token_.clear();
            token_numeric_ = true;
        }
        // The token's characters up to the first that is none, or an "e.p."
        // mark (passed over, the token going on after it).
        std::size_t end = i;
        bool numeric = token_numeric_;
        while (end < n) {
            const CharKind next = char_kinds[static_cast<unsigned char>(line[end])];
            if (next == CharKind::digit) {
                ++end;
                continue;
            }
            if (next == CharKind::separator || next == CharKind::special) break;
            if (line[end] == 'e' && end > i && line.compare(end, 4, "e.p.") == 0) break;
            numeric = false;
            ++end;
        }
        if (fresh && (end == n || line[end] != 'e')) {
            // The whole token lies here: what follows it ends it.
            token_open_ = false;
            take_token(line.substr(i, end - i), numeric);
        } else {
            token_.append(line.substr(i, end - i));
            token_numeric_ = numeric;
        }
        i = end;
    }
    if (token_open_) {
        end_token();
    } else if (comment_open_) {
        comment_text_.push_back(' ');
    }
}

void MoveTextTokenizer::finish() {
    end_token();
    if (comment_open_) {
        while (!comment_text_.empty() && comment_text_.back() == ' ') comment_text_.pop_back();
        close_comment();
    }
    if (!pending_.empty() && token_count() > 0) flush(Occasion::move);
    if (!pending_.empty()) ++unplaced_;
    pending_.clear();
    glyph_mark_ = false;
}

std::string MoveTextTokenizer::comments() const {
    std::string records;
    for (const auto& annotation : annotations_) {
        records += compose_comment_body(annotation.codes);
        records.push_back('\xFF');
    }
    return records;
}

}  // namespace korvane::pgn
