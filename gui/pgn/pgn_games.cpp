#include "pgn/pgn_games.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

namespace korvane::pgn {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_file_letter(char c) {
    return c >= 'a' && c <= 'h';
}
bool is_rank_digit(char c) {
    return c >= '1' && c <= '8';
}
bool is_blank_char(char c) {
    return c == ' ' || c == '\t' || c == '\0' || c == '\v' || c == '\f' || c == '\x1A';
}

// Length of the blanks, NULs and byte-order marks at the start of a line.
std::size_t noise_prefix(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (is_blank_char(line[i])) {
            ++i;
        } else if (line.substr(i).starts_with(byte_order_mark)) {
            i += byte_order_mark.size();
        } else {
            break;
        }
    }
    return i;
}

// True when a tag begins at line[i]: "[", a name, blanks and a quote.
bool tag_at(std::string_view line, std::size_t i) {
    std::size_t k = i + 1;
    if (k >= line.size() || !is_letter(line[k])) return false;
    while (k < line.size() && (is_letter(line[k]) || is_digit(line[k]) || line[k] == '_')) ++k;
    const std::size_t name_end = k;
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    return k < line.size() && line[k] == '"' && k >= name_end;
}

// Where the first a or b at or after from lies in line, or its size. Eight
// bytes are tested at a time.
std::size_t find_either(std::string_view line, std::size_t from, char a, char b) {
    const std::size_t n = line.size();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        const auto zero_bytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
        const std::uint64_t all_a = ones * static_cast<unsigned char>(a);
        const std::uint64_t all_b = ones * static_cast<unsigned char>(b);
        while (n - from >= 8) {
            std::uint64_t x = 0;
            std::memcpy(&x, line.data() + from, sizeof x);
            const std::uint64_t found = zero_bytes(x ^ all_a) | zero_bytes(x ^ all_b);
            if (found != 0) return from + static_cast<std::size_t>(std::countr_zero(found) / 8);
            from += 8;
        }
    }
    while (from < n && line[from] != a && line[from] != b) ++from;
    return from;
}

// Where the tag that begins at line[i] ends: just after its "]" (a quoted
// value may hold "]" and escaped quotes), or npos when it runs to the end of
// the line.
std::size_t tag_end(std::string_view line, std::size_t i) {
    bool quoted = false;
    for (std::size_t k = i + 1; k < line.size(); ++k) {
        // Only a quote, and inside quotes a backslash, else a "]", matters.
        k = quoted ? find_either(line, k, '"', '\\') : find_either(line, k, '"', ']');
        if (k == line.size()) break;
        const char c = line[k];
        if (quoted) {
            if (c == '\\') ++k;
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else {
            return k + 1;
        }
    }
    return std::string_view::npos;
}

enum class Word { none, move, result, other };

bool is_result_word(std::string_view w) {
    return w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*";
}

// True when w reads as a move in short algebraic notation (with or without
// check marks, capture signs or "!"/"?" marks) or as castling.
bool is_san_word(std::string_view w) {
    while (!w.empty() && (w.back() == '+' || w.back() == '#' || w.back() == '!' || w.back() == '?'))
        w.remove_suffix(1);
    if (w == "O-O" || w == "O-O-O" || w == "0-0" || w == "0-0-0" || w == "o-o" || w == "o-o-o")
        return true;
    if (w.size() >= 2) {  // a promotion piece, with or without "="
        const char last = w.back();
        if ((last == 'Q' || last == 'R' || last == 'B' || last == 'N') &&
            (w[w.size() - 2] == '=' || is_rank_digit(w[w.size() - 2]))) {
            w.remove_suffix(1);
            if (w.back() == '=') w.remove_suffix(1);
        }
    }
    if (w.size() < 2 || !is_file_letter(w[w.size() - 2]) || !is_rank_digit(w.back())) return false;
    std::string_view head = w.substr(0, w.size() - 2);
    const bool piece = !head.empty() && std::string_view("KQRBNP").find(head.front()) !=
                                            std::string_view::npos;
    if (piece) head.remove_prefix(1);
    else if (!head.empty() && !is_file_letter(head.front())) return false;
    if (head.size() > 3) return false;
    for (char c : head) {
        if (!is_file_letter(c) && !is_rank_digit(c) && c != 'x' && c != ':' && c != '-')
            return false;
    }
    return true;
}

Word classify_word(std::string_view w) {
    if (w.empty()) return Word::none;
    if (is_result_word(w)) return Word::result;
    if (w == "--" || is_san_word(w)) return Word::move;
    std::size_t k = 0;
    while (k < w.size() && is_digit(w[k])) ++k;
    if (k > 0 && k < w.size() && w[k] == '.') return Word::move;  // a move number
    return Word::other;
}

bool is_word_break(char c) {
    return is_blank_char(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == ';' ||
           c == '[' || c == '$';
}

// What one move-text line shows the boundary rule.
struct LineScan {
    std::size_t tag = std::string_view::npos;  // where a tag begins after text
};

// Of the words in line[from, to), a stretch outside comments, the last one
// that is a move or a result marker sets result_last; other words leave it.
// Read from the end, so that mostly one word is looked at.
void note_last_word(std::string_view line, std::size_t from, std::size_t to,
                    PgnGameReader::ScanState& state) {
    std::size_t j = to;
    while (j > from) {
        while (j > from && is_word_break(line[j - 1])) --j;
        if (j == from) return;
        const std::size_t end = j;
        while (j > from && !is_word_break(line[j - 1])) --j;
        std::size_t start = j;
        // The digits after "$" are a numeric annotation glyph, not a word.
        if (start > from && line[start - 1] == '$') {
            while (start < end && is_digit(line[start])) ++start;
            if (start == end) continue;
        }
        const Word word = classify_word(line.substr(start, end - start));
        if (word == Word::result) {
            state.result_last = true;
            return;
        }
        if (word == Word::move) {
            state.result_last = false;
            return;
        }
    }
}

// Where the first "{", ";" or "[" at or after from lies in line, or its
// size. Eight bytes are tested at a time.
std::size_t find_comment_or_tag(std::string_view line, std::size_t from) {
    const std::size_t n = line.size();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        const auto zero_bytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
        while (n - from >= 8) {
            std::uint64_t x = 0;
            std::memcpy(&x, line.data() + from, sizeof x);
            const std::uint64_t found = zero_bytes(x ^ (ones * '{')) | zero_bytes(x ^ (ones * ';')) |
                                        zero_bytes(x ^ (ones * '['));
            if (found != 0) return from + static_cast<std::size_t>(std::countr_zero(found) / 8);
            from += 8;
        }
    }
    while (from < n && line[from] != '{' && line[from] != ';' && line[from] != '[') ++from;
    return from;
}

// Reads one move-text line from state: comments opened and closed, whether
// the last word is a result marker, and a tag after text. Comments and the
// text outside them are found first; then only the last words of each
// stretch of text are read.
LineScan scan_movetext(std::string_view line, PgnGameReader::ScanState& state) {
    LineScan out;
    const std::size_t n = line.size();
    std::size_t i = 0;
    std::size_t stretch = 0;  // where the text outside comments began
    while (i < n) {
        if (state.in_comment) {
            const void* close = std::memchr(line.data() + i, '}', n - i);
            if (close == nullptr) return out;
            i = static_cast<std::size_t>(static_cast<const char*>(close) - line.data()) + 1;
            state.in_comment = false;
            stretch = i;
            continue;
        }
        i = find_comment_or_tag(line, i);
        if (i == n) break;
        const char c = line[i];
        if (c == '[' && !tag_at(line, i)) {
            ++i;
            continue;
        }
        note_last_word(line, stretch, i, state);
        if (c == '{') {
            state.in_comment = true;
            ++i;
            continue;
        }
        if (c == '[') out.tag = i;
        return out;  // a tag, or ";": the rest of the line is a comment
    }
    note_last_word(line, stretch, n, state);
    return out;
}

// The kind of the first word of a move-text line read outside a comment
// (none when there is none before a ";", a tag or the end of the line).
Word first_word(std::string_view line) {
    bool in_comment = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (in_comment) {
            if (c == '}') in_comment = false;
            ++i;
            continue;
        }
        if (c == '{') {
            in_comment = true;
            ++i;
            continue;
        }
        if (c == ';') break;  // the rest of the line is a comment
        if (c == '[') {
            if (tag_at(line, i)) break;
            ++i;
            continue;
        }
        if (c == '$') {  // a numeric annotation glyph
            ++i;
            while (i < line.size() && is_digit(line[i])) ++i;
            continue;
        }
        if (is_word_break(c)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !is_word_break(line[i])) ++i;
        return classify_word(line.substr(start, i - start));
    }
    return Word::none;
}

}  // namespace

bool is_game_start_line(std::string_view line) {
    const std::size_t n = noise_prefix(line);
    return n < line.size() && line[n] == '[';
}

std::int64_t PgnGameIndex::line_of_game(std::int64_t n) const {
    assert(n >= 1 && n <= game_count());
    return pgn_game_line[static_cast<std::size_t>(n - 1)];
}

std::int64_t PgnGameIndex::column_of_game(std::int64_t n) const {
    assert(n >= 1 && n <= game_count());
    if (static_cast<std::size_t>(n) > pgn_game_column.size()) return -1;
    return pgn_game_column[static_cast<std::size_t>(n - 1)];
}

void PgnGameIndex::add(const PgnGame& game) {
    pgn_game_line.push_back(game.first_line);
    pgn_game_column.resize(pgn_game_line.size() - 1, 0);
    pgn_game_column.push_back(game.first_column);
}

std::variant<PgnGameReader, std::string> PgnGameReader::open(const std::filesystem::path& path) {
    auto opened = TextReader::open(path);
    if (auto* message = std::get_if<std::string>(&opened)) return std::move(*message);
    return PgnGameReader(std::move(std::get<TextReader>(opened)));
}

bool PgnGameReader::next_text_line(std::string_view& line) {
    while (reader_.next_line(line)) {
        if (!reader_.line_skipped()) return true;
    }
    return false;
}

void PgnGameReader::take_line(std::string_view line, PgnGame* current, std::size_t from) {
    if (line.empty() || (from == 0 && !state_.in_comment && noise_prefix(line) == line.size())) {
        // A blank line (in a comment too).
        if (!starts_.empty()) {
            keep(starts_.back(), line);
        } else if (current != nullptr) {
            keep(*current, line);
        }
        return;
    }
    std::size_t at = from;
    while (at < line.size()) at = take_part(line, at, current);
}

std::size_t PgnGameReader::take_part(std::string_view line, std::size_t from, PgnGame* current) {
    const std::int64_t line_no = reader_.line_number();
    const std::string_view text = line.substr(from);
    const bool in_game = current != nullptr || !starts_.empty();
    PgnGame* const target = !starts_.empty() ? &starts_.back() : current;
    const auto begin_game = [&](std::string_view first, std::size_t column) {
        PgnGame& start = starts_.emplace_back();
        start.first_line = line_no;
        start.first_column = static_cast<std::int64_t>(column);
        keep(start, first);
    };
    if (!state_.in_comment) {
        const std::size_t n = noise_prefix(text);
        if (n == text.size()) return line.size();  // blanks after a tag
        if (text[n] == '[') {
            // A tag line; text after the tag's "]" is read as the next part.
            std::size_t end = tag_end(text, n);
            if (end == std::string_view::npos || noise_prefix(text.substr(end)) == text.size() - end)
                end = text.size();
            const std::string_view tag = text.substr(n, end - n);
            if (!in_game || state_.seen_moves) {
                begin_game(tag, from + n);
                state_ = ScanState{};
            } else {
                keep(*target, tag);
            }
            return from + end;
        }
        if (from == 0 && text.front() == '%') {  // an escape line
            if (in_game) keep(*target, line);
            return line.size();
        }
    }
    const ScanState before = state_;
    const LineScan scan = scan_movetext(text, state_);
    const std::string_view own = text.substr(0, std::min(scan.tag, text.size()));
    if (!before.in_comment && (!in_game || (before.seen_moves && before.result_last)) &&
        first_word(text) == Word::move) {
        begin_game(own, from);  // a game without tags
        state_.seen_moves = true;
    } else if (in_game) {
        state_.seen_moves = true;
        keep(*target, own);
    } else {
        state_ = ScanState{};  // text before the first game belongs to no game
    }
    return scan.tag == std::string_view::npos ? line.size() : from + scan.tag;
}

void PgnGameReader::keep(PgnGame& game, std::string_view text) {
    if (!with_lines_) return;
    // Only a part that holds a "?" can hold one that the reader put there.
    if (reader_.replaced_characters() > 0 && text.find('?') != std::string_view::npos)
        game.replaced_lines.push_back(game.lines.size());
    game.lines.push_back(kept_line(text));
}

std::string PgnGameReader::kept_line(std::string_view text) {
    if (spare_lines_.empty()) return std::string(text);
    std::string kept = std::move(spare_lines_.back());
    spare_lines_.pop_back();
    kept.assign(text);
    return kept;
}

void PgnGameReader::recycle(std::vector<std::string>& lines) {
    for (std::string& line : lines) spare_lines_.push_back(std::move(line));
    lines.clear();
}

std::optional<std::string> PgnGameReader::seek_game(std::int64_t game_no, std::int64_t first_line,
                                                    std::int64_t first_column) {
    assert(!started_);
    started_ = true;
    const auto changed = [&] {
        return "The PGN file has changed since it was listed: game " + std::to_string(game_no) +
               " no longer starts on line " + std::to_string(first_line);
    };
    if (game_no < 1 || first_line < 1) return changed();
    std::string_view line;
    while (reader_.line_number() < first_line - 1) {
        if (!reader_.next_line(line)) {
            return reader_.error().empty() ? changed() : reader_.error();
        }
    }
    if (!reader_.next_line(line)) return reader_.error().empty() ? changed() : reader_.error();
    if (first_column < 0) {
        // Find the start: a tag (at the line's start or after text), else a
        // game without tags.
        ScanState probe;
        const std::size_t n = noise_prefix(line);
        if (n < line.size() && line[n] == '[') {
            first_column = static_cast<std::int64_t>(n);
        } else if (const LineScan scan = scan_movetext(line, probe);
                   scan.tag != std::string_view::npos) {
            first_column = static_cast<std::int64_t>(scan.tag);
        } else {
            first_column = 0;
        }
    }
    if (static_cast<std::size_t>(first_column) >= line.size()) return changed();
    state_ = ScanState{};
    take_line(line, nullptr, static_cast<std::size_t>(first_column));
    if (starts_.empty() || starts_.front().first_column != first_column) {
        starts_.clear();
        return changed();
    }
    games_read_ = game_no - 1;
    return std::nullopt;
}

bool PgnGameReader::next_game(PgnGame& game) {
    started_ = true;
    std::string_view line;
    // 1. Find where the game begins: found already, or the first start in
    //    the file (text before it belongs to no game).
    while (starts_.empty()) {
        if (!next_text_line(line)) return false;
        state_ = ScanState{};
        take_line(line, nullptr);
    }
    PgnGame& start = starts_.front();
    game.number = ++games_read_;
    game.first_line = start.first_line;
    game.first_column = start.first_column;
    recycle(game.lines);
    game.lines.swap(start.lines);
    game.replaced_lines.swap(start.replaced_lines);
    starts_.pop_front();
    if (!starts_.empty()) return true;  // the next game began on the same line
    // 2. Every line up to the next game's start or the end of the file.
    while (starts_.empty() && next_text_line(line)) take_line(line, &game);
    if (!starts_.empty()) return true;
    // The end of the file ends the game; a read error ends the reading and
    // the game, whose end was not seen, is not returned.
    return reader_.error().empty();
}

std::string movetext_result(const PgnGame& game) {
    PgnGameReader::ScanState state;
    std::string last;  // the last result marker or move word
    for (const std::string& line : game.lines) {
        if (!state.in_comment && is_game_start_line(line)) continue;
        if (!state.in_comment && !line.empty() && line.front() == '%') continue;
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (state.in_comment) {
                if (c == '}') state.in_comment = false;
                ++i;
            } else if (c == '{') {
                state.in_comment = true;
                ++i;
            } else if (c == ';') {
                break;
            } else if (c == '$') {
                ++i;
                while (i < line.size() && is_digit(line[i])) ++i;
            } else if (is_word_break(c)) {
                ++i;
            } else {
                const std::size_t start = i;
                while (i < line.size() && !is_word_break(line[i])) ++i;
                const std::string_view word = std::string_view(line).substr(start, i - start);
                const Word kind = classify_word(word);
                if (kind == Word::result) last = word;
                if (kind == Word::move) last.clear();
                // A result marker written against the last move ("a5*").
                if (kind != Word::result && word.size() > 1 && word.back() == '*' &&
                    classify_word(word.substr(0, word.size() - 1)) == Word::move)
                    last = "*";
            }
        }
    }
    return last;
}

std::variant<PgnGameIndex, std::string> index_pgn_headers(
    const std::filesystem::path& pgn_file, const std::function<void(const PgnGame&)>& on_game) {
    auto opened = PgnGameReader::open(pgn_file);
    if (auto* message = std::get_if<std::string>(&opened)) return std::move(*message);
    auto& reader = std::get<PgnGameReader>(opened);
    if (!on_game) reader.without_lines();
    PgnGameIndex index;
    PgnGame game;
    while (reader.next_game(game)) {
        index.add(game);
        if (on_game) on_game(game);
    }
    if (!reader.error().empty()) return reader.error();
    return index;
}

}  // namespace korvane::pgn
