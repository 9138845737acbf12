/*
 * Turns raw UCI engine output into typed data. assemble_lines cuts a received piece into complete
 * lines, and classify_line picks the parser for each. parse_info walks an "info" line's
 * blank-separated tokens as keyword/value pairs and fills an InfoLine. parse_bestmove takes the
 * move token. is_coordinate_move, is_number and leading_integer check and convert single tokens
 * for these parsers.
 */
#include "engineplay/uci_output.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace korvane::engineplay {

namespace {

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The blank-separated tokens of a line.
std::vector<std::string_view> tokens_of(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

bool is_number(std::string_view token) {
    if (token.empty()) return false;
    // An optional sign must be followed by at least one digit: "-" alone and "" are rejected,
    // while "+7" and "-12" pass.
    std::size_t i = token[0] == '-' || token[0] == '+' ? 1 : 0;
    if (i == token.size()) return false;
    for (; i < token.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(token[i]))) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> assemble_lines(std::string_view piece) {
    std::string text(piece);
    std::vector<std::string> lines;
    std::size_t pos = text.find('\r');
    // LFs are turned into line ends only when the piece holds no CR at all. For example, "a\nb"
    // becomes "a\r\nb".
    if (pos == std::string::npos && text.find('\n') != std::string::npos) {
        std::string converted;
        for (const char c : text) {
            if (c == '\n') converted += '\r';
            converted += c;
        }
        text = std::move(converted);
        pos = text.find('\r');
    }
    // A line counts only when something follows its CR in the piece.
    while (pos != std::string::npos && pos + 1 < text.size()) {
        std::string line = text.substr(0, pos);
        // Erasing pos + 2 drops the CR and the one character after it. In "a\r\nb" that gives line
        // "a" and leaves "b", which has no CR and is dropped.
        text.erase(0, pos + 2);
        lines.push_back(std::move(line));
        pos = text.find('\r');
    }
    return lines;
}

LineKind classify_line(std::string_view line) {
    if (starts_with(line, "info")) return LineKind::info;
    for (std::string_view tail : {"bestmove ", "estmove ", "stmove ", "tmove "}) {
        if (starts_with(line, tail)) return LineKind::bestmove;
    }
    if (starts_with(line, "readyok")) return LineKind::readyok;
    return LineKind::other;
}

bool is_coordinate_move(std::string_view text) {
    if (text.size() != 4 && text.size() != 5) return false;
    // k takes the values 0 and 2, checking the file and rank of the from-square and then of the
    // to-square.
    for (int k = 0; k < 4; k += 2) {
        if (text[static_cast<std::size_t>(k)] < 'a' || text[static_cast<std::size_t>(k)] > 'h')
            return false;
        if (text[static_cast<std::size_t>(k + 1)] < '1' ||
            text[static_cast<std::size_t>(k + 1)] > '8')
            return false;
    }
    if (text.size() == 5) {
        const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(text[4])));
        if (p != 'q' && p != 'r' && p != 'b' && p != 'n') return false;
    }
    return true;
}

long long leading_integer(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    // Once value reaches limit, further digits are ignored. Any value below limit can take one
    // more digit, since value * 10 + 9 stays below the long long maximum.
    constexpr long long limit = std::numeric_limits<long long>::max() / 10 - 9;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value < limit) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

InfoLine parse_info(std::string_view line) {
    InfoLine info;
    const std::vector<std::string_view> tokens = tokens_of(line);
    // Index 0 is the "info" keyword itself.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string_view key = tokens[i];
        const bool has_value = i + 1 < tokens.size();
        if (key == "string") break;  // the rest is free text
        if (key == "pv") {
            int moves = 0;
            for (std::size_t k = i + 1; k < tokens.size(); ++k) {
                if (!is_coordinate_move(tokens[k])) break;
                // i is moved only past the moves taken. A non-move token after "pv", or the moves
                // beyond max_pv_moves, are read next as keys and match none.
                if (moves == max_pv_moves) break;
                if (moves > 0) info.pv += ' ';
                info.pv += tokens[k];
                ++moves;
                i = k;
            }
            continue;
        }
        if (!has_value) break;
        const std::string_view value = tokens[i + 1];
        if (key == "score") {
            // A score without a numeric third token advances i by one only, so its type word is
            // then read as a key.
            if (i + 2 >= tokens.size() || !is_number(tokens[i + 2])) continue;
            const long long n = leading_integer(tokens[i + 2]);
            if (value == "cp") {
                info.score = static_cast<double>(n) / 100.0;
                info.mate.reset();
            } else if (value == "mate") {
                // Mate distances are clamped to plus or minus 999. "mate 3" gives 997, "mate -2"
                // gives -998 and "mate 0" gives -1000.
                const long long bounded = n > 999 ? 999 : (n < -999 ? -999 : n);
                info.mate = static_cast<int>(bounded);
                if (bounded > 0) {
                    info.score = 1000.0 - static_cast<double>(bounded);
                } else if (bounded < 0) {
                    info.score = -(1000.0 + static_cast<double>(bounded));
                } else {
                    info.score = -1000.0;
                }
            }
            i += 2;
        } else if (key == "depth" || key == "seldepth" || key == "nodes" || key == "time") {
            // A non-numeric value is not skipped; it is examined as the next key.
            if (!is_number(value)) continue;
            if (key == "depth") info.depth = std::string(value);
            if (key == "seldepth") info.seldepth = std::string(value);
            if (key == "nodes") info.nodes = std::string(value);
            if (key == "time") info.time_ms = leading_integer(value);
            ++i;
        } else if (key == "currmove") {
            // The value token is consumed even when it is not a valid move.
            if (is_coordinate_move(value)) info.currmove = std::string(value);
            ++i;
        }
    }
    return info;
}

std::string parse_bestmove(std::string_view line) {
    const std::vector<std::string_view> tokens = tokens_of(line);
    if (tokens.size() < 2) return {};
    // "bestmove e7e8q ponder d1d8" gives "e7e8q". A longer token is cut to its first 5 characters.
    return std::string(tokens[1].substr(0, 5));
}

}  // namespace korvane::engineplay
