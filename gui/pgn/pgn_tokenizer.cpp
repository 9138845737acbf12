#include "pgn/pgn_tokenizer.h"

#include <cassert>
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

void MoveTextTokenizer::store(std::string token) {
    if (token_count() >= max_tokens) {
        overflowed_ = true;
        return;
    }
    tokens_.push_back(std::move(token));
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
    std::string token = std::move(token_);
    token_.clear();
    if (token_numeric_) {
        // Move numbers vanish; after a "$" the number is a glyph.
        if (glyph_mark_) add_pending("$" + token);
        glyph_mark_ = false;
        return;
    }
    glyph_mark_ = false;
    if (!pending_.empty() && token_count() > 0) flush(Occasion::move);
    if (is_result(token)) return;
    // A result marker written against the last move ("a5*") ends the game.
    if (token.size() > 1 && token.back() == '*' && token[token.size() - 2] != '*') token.pop_back();
    normalize_castling(token);
    store(std::move(token));
}

void MoveTextTokenizer::close_comment() {
    comment_text_.push_back('}');
    add_pending(decoder_(comment_text_));
    comment_text_.clear();
    comment_open_ = false;
}

void MoveTextTokenizer::feed_line(std::string_view line) {
    if (!comment_open_ && !line.empty() && line.front() == '%') return;  // escape line
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (comment_open_) {
            if (c == '}') {
                close_comment();
            } else {
                comment_text_.push_back(c);
            }
            continue;
        }
        if (c == 'e' && line.compare(i, 4, "e.p.") == 0) {  // en-passant mark after a capture
            i += 3;
            continue;
        }
        switch (c) {
            case '(':
                end_token();
                if (!pending_.empty()) flush(Occasion::opening_bracket);
                store("(");
                continue;
            case ')':
                end_token();
                if (!pending_.empty()) flush(Occasion::closing_bracket);
                store(")");
                continue;
            case '{':
                end_token();
                comment_open_ = true;
                comment_text_.assign(1, '{');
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
                continue;
            default:
                break;
        }
        const bool letter = is_letter(c);
        const bool symbol = is_move_symbol(c);
        if (token_open_) {
            if (is_digit(c) || letter || symbol) {
                token_.push_back(c);
                if (letter || symbol) token_numeric_ = false;
            } else {
                end_token();
            }
        } else if (is_digit(c) || letter || c == '-' || c == '*') {
            token_open_ = true;
            token_ = std::string(1, c);
            token_numeric_ = is_digit(c);
        }
        // Anything else (blanks, ".", "!", "?", a stray "}", "+" or "=" on
        // its own) separates tokens and is dropped.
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
