#include "pgn/pgn_tokenizer.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace korvane::pgn {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_move_symbol(char c) {
    return c == '-' || c == '+' || c == '#' || c == '=' || c == ':' || c == '_' || c == '*';
}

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
    if (token_numeric_) {
        // Move numbers vanish; after a "$" the number is a glyph.
        if (glyph_mark_) add_pending("$" + token_);
        glyph_mark_ = false;
        return;
    }
    glyph_mark_ = false;
    if (!pending_.empty() && token_count() > 0) flush(Occasion::move);
    std::string_view token = token_;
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
        if (c == 'e' && line.compare(i, 4, "e.p.") == 0) {  // en-passant mark after a capture
            i += 4;
            continue;
        }
        switch (c) {
            case '(':
                end_token();
                if (!pending_.empty()) flush(Occasion::opening_bracket);
                store("(");
                ++i;
                continue;
            case ')':
                end_token();
                if (!pending_.empty()) flush(Occasion::closing_bracket);
                store(")");
                ++i;
                continue;
            case '{':
                end_token();
                comment_open_ = true;
                comment_text_.assign(1, '{');
                ++i;
                continue;
            case ';': {
                // The rest of the line is a comment.
                end_token();
                comment_text_.assign(1, '{');
                comment_text_.append(line.substr(i + 1));
                close_comment();
                return;
            }
            case '$':
                end_token();
                glyph_mark_ = true;
                ++i;
                continue;
            default:
                break;
        }
        const bool letter = is_letter(c);
        if (token_open_ || is_digit(c) || letter || c == '-' || c == '*') {
            if (!token_open_) {
                token_open_ = true;
                token_.clear();
                token_numeric_ = true;
            } else if (!is_digit(c) && !letter && !is_move_symbol(c)) {
                // Anything else (blanks, ".", "!", "?", a stray "}") ends the token.
                end_token();
                ++i;
                continue;
            }
            // The token's characters up to the first that is none, or an
            // "e.p." mark (passed over, the token going on after it).
            std::size_t end = i;
            bool numeric = token_numeric_;
            while (end < n) {
                const char d = line[end];
                if (is_digit(d)) {
                    ++end;
                    continue;
                }
                if (!is_letter(d) && !is_move_symbol(d)) break;
                if (d == 'e' && end > i && line.compare(end, 4, "e.p.") == 0) break;
                numeric = false;
                ++end;
            }
            token_.append(line.substr(i, end - i));
            token_numeric_ = numeric;
            i = end;
            continue;
        }
        // Anything else (blanks, ".", "!", "?", a stray "}", "+" or "=" on
        // its own) separates tokens and is dropped.
        ++i;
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
