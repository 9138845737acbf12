// The engine's PGN reader and the game loop of the book builders and tools.
#include "engine/tools/pgn_reader.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

#include "engine/board/fen.h"
#include "engine/board/notation.h"
#include "engine/protocol/console_commands.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/tools/game_record.h"

namespace vlek {

namespace {

// Reads PGN text through pgn_reader::getc, which skips a leading UTF-8 byte-order mark, turns CR
// LF into LF and counts lines; the other readers take characters only from it. Each reading method
// takes the character already in hand and returns the first one it did not consume, so callers
// thread one lookahead character `c` from call to call. pgn_run_games loops over games: read_tags
// fills pgn_tags, skip_comments and read_token walk the main line, and tokens that are results,
// dots, NAGs or bare move numbers are dropped, while the rest are parsed against the board and
// handed to the visitor, which makes them. Tag text is kept to tag_line_max characters.
constexpr int tag_line_max = 256;

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// -1 is getc's end mark; these characters end a move as well as white space does, so "e4{good}"
// gives the token "e4".
bool ends_token(int c) {
    return c == -1 || is_space(c) || c == '[' || c == '{' || c == '(' || c == ')' || c == ';';
}

}  // namespace

int pgn_reader::getc() {
    for (;;) {
        int c = std::fgetc(file_);
        if (c == EOF) return -1;
        if (at_start_) {
            at_start_ = false;
            // Only the file's first byte is tested; when EF BB BF all match they are dropped and
            // the loop reads on.
            if (c == 0xEF) {
                const int b = std::fgetc(file_);
                const int d = b == 0xBB ? std::fgetc(file_) : EOF;
                if (b == 0xBB && d == 0xBF) continue;
                // Not a byte-order mark: put back what can be put back.
                if (d != EOF) std::ungetc(d, file_);
                if (b != EOF && b != 0xBB) std::ungetc(b, file_);
            }
        }
        // CR LF becomes one LF; a lone CR is returned as it is and counts no line.
        if (c == '\r') {
            const int n = std::fgetc(file_);
            if (n == '\n') {
                c = '\n';
            } else if (n != EOF) {
                std::ungetc(n, file_);
            }
        }
        if (c == '\n') ++line_;
        // The flag takes the previous character's state, so it is true exactly when the character
        // returned now is the file's first or follows a line feed; "%" lines are recognized by it.
        char_at_line_start_ = after_newline_;
        after_newline_ = c == '\n';
        return c;
    }
}

int pgn_reader::skip_blanks(int c) {
    while (c != -1 && is_space(c)) c = getc();
    return c;
}

// Reads through the next LF and returns the character after it; at the end of the file -1.
int pgn_reader::skip_line() {
    int c = 0;
    do {
        c = getc();
    } while (c != -1 && c != '\n');
    return c == -1 ? -1 : getc();
}

// Braces do not nest: the first "}" ends the comment. Without one the opening line is reported and
// -1 returned.
int pgn_reader::skip_brace_comment(long start_line) {
    for (;;) {
        const int c = getc();
        if (c == -1) {
            print(kLevelToolError, "EOF at line %ld in book comment started at %ld\n", line_,
                  start_line);
            return -1;
        }
        if (c == '}') return getc();
    }
}

// depth starts at 1 for the "(" already read. Parentheses inside brace or ";" comments are skipped
// with the comment and not counted: in "(1...c5 {see (a)} (1...e5))" depth goes 2, then 1, then 0
// and the character after the last ")" is returned.
int pgn_reader::skip_variation(long start_line) {
    int depth = 1;
    int c = getc();
    for (;;) {
        if (c == -1) {
            print(kLevelToolError, "EOF at line %ld in book comment started at %ld\n", line_,
                  start_line);
            return -1;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return getc();
        } else if (c == '{') {
            // The comment skippers return the next character, so the loop re-tests it instead of
            // reading another.
            c = skip_brace_comment(line_);
            continue;
        } else if (c == ';') {
            c = skip_line();
            continue;
        }
        c = getc();
    }
}

// Repeats until the character starts nothing skippable, so comments and variations may follow each
// other in any number.
int pgn_reader::skip_comments(int c) {
    for (;;) {
        c = skip_blanks(c);
        if (c == '{') {
            c = skip_brace_comment(line_);
        } else if (c == '(') {
            c = skip_variation(line_);
        } else if (c == ';') {
            c = skip_line();
        } else if (c == '%' && char_at_line_start_) {
            c = skip_line();
        } else if (c == ')') {
            c = getc();
        } else {
            return c;
        }
    }
}

// The first character is stored even when it would end a token, so each call consumes at least one
// character; characters past size - 1 are read and dropped.
int pgn_reader::read_token(int c, char* buffer, int size) {
    int n = 0;
    // A result written straight after a move ("a5*") ends the move.
    do {
        if (n < size - 1) buffer[n++] = static_cast<char>(c);
        c = getc();
    } while (!ends_token(c) && c != '*');
    buffer[n] = '\0';
    // A "[" right after a token means a tag section started without white space; it is reported,
    // but the token is still returned.
    if (c == '[' && buffer[0] != '*')
        print(kLevelToolError, "[ at end of book move at line %ld\n", line_ + 1);
    // When the LF ending the token is already counted in line_, the caller must not add 1 for the
    // current line.
    token_ended_line_ = c == '\n';
    return c;
}

int pgn_reader::read_tags(int c, pgn_tags& tags, bool echo) {
    // Reset first, so a game without tags has result pgn_unknown and empty strings.
    tags = pgn_tags{};
    for (;;) {
        c = skip_blanks(c);
        // "#" and ";" lines are skipped wherever they start after blanks, "%" only in the first
        // column; any other character than "[" ends the section.
        if (c == '#' || c == ';' || (c == '%' && char_at_line_start_)) {
            c = skip_line();
            continue;
        }
        if (c != '[') return c;
        std::string tag;
        bool quoted = false;
        c = getc();
        // A tag ends at "]" outside quotes, at the line end or at -1; inside quotes a backslash
        // keeps the next character, so an escaped quote does not toggle the quoted state.
        while (c != -1 && c != '\n' && (quoted || c != ']')) {
            if (c == '"') quoted = !quoted;
            if (c == '\\' && quoted) {
                if (tag.size() < tag_line_max) tag += static_cast<char>(c);
                c = getc();
                if (c == -1 || c == '\n') break;
            }
            if (tag.size() < tag_line_max) tag += static_cast<char>(c);
            c = getc();
        }
        if (c == ']') c = getc();
        // Counted for each "[" read, so the game loop can tell a file's empty tail from a final
        // tag section without moves.
        ++tags_read_;
        if (echo) print(kLevelNormal, "[%s]\n", tag.c_str());
        tags.last_tag = tag;
        std::string value;
        // The tag is tested against each name in turn and only the first match is stored. "1/2" is
        // tested first so it is not taken for a white win: "1/2-1/2" gives a draw, "0-1" a black
        // win, "1-0" a white win, "*" stays unknown.
        if (pgn_copy_tag_value("Result", tag.c_str(), value) != 0) {
            if (value.rfind("1/2", 0) == 0)
                tags.result = pgn_draw;
            else if (!value.empty() && value[0] == '0')
                tags.result = pgn_black_won;
            else if (!value.empty() && value[0] == '1' && (value.size() < 2 || value[1] != '/'))
                tags.result = pgn_white_won;
        } else if (pgn_copy_tag_value("FEN", tag.c_str(), value) != 0) {
            tags.fen = value;
        } else if (pgn_copy_tag_value("ECO", tag.c_str(), value) != 0) {
            tags.eco = value;
        } else if (pgn_copy_tag_value("Opening", tag.c_str(), value) != 0) {
            tags.opening = value;
        } else if (pgn_copy_tag_value("Variation", tag.c_str(), value) != 0) {
            tags.variation = value;
        }
    }
}

// "12.e4" gives "e4", "12...Nf6" gives "Nf6", "12" without a dot is returned unchanged and dropped
// later for its leading digit.
const char* pgn_skip_move_number(const char* token) {
    const char* p = token;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (*p != '.') return token;
    while (*p == '.' || *p == ' ') ++p;
    return p;
}

// Accepts "1-0", "0-1", "1/2-1/2", a lone "1/2", "0" or "1", and "0-1/2"; rejects "0-0" and "1-".
bool pgn_is_result(const char* token) {
    if (strcasecmp(token, "draw") == 0) return true;
    const char* p = token;
    bool first_zero = false;
    if (std::strncmp(p, "1/2", 3) == 0) {
        p += 3;
    } else if (*p == '0' || *p == '1') {
        first_zero = *p == '0';
        ++p;
    } else {
        return false;
    }
    if (*p == '-') {
        ++p;
        if (*p == '1') {
            ++p;
        } else if (*p == '0' && !first_zero) {
            ++p;
        } else {
            return false;
        }
        if (std::strncmp(p, "/2", 2) == 0) p += 2;
    }
    return *p == '\0';
}

// Matches a separate dots token such as the "..." in "12 ... Nf6"; an empty token is not dots.
bool pgn_is_dots(const char* token) {
    if (*token == '\0') return false;
    for (; *token != '\0'; ++token)
        if (*token != '.') return false;
    return true;
}

const char* match_pgn_tag(const char* name, const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    const std::size_t n = std::strlen(name);
    // A text shorter than the name fails at its terminating zero before anything past it is read.
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return nullptr;
    text += n;
    // The name must be followed by a blank, tab or quote, so "Result" does not match "ResultX".
    // Only blanks are skipped, so the pointer returned for `FEN "..."` is at the quote.
    if (*text != ' ' && *text != '\t' && *text != '"') return nullptr;
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

int pgn_copy_tag_value(const char* name, const char* tag, std::string& out) {
    const char* p = match_pgn_tag(name, tag);
    if (p == nullptr) return 0;
    out.clear();
    if (*p == '"') ++p;
    for (; *p != '\0' && *p != '"'; ++p) {
        // An escape is copied whole, backslash included, so `a \"b\"` stays as written; an
        // unquoted value runs to the end of the tag.
        if (*p == '\\' && p[1] != '\0') {
            out += *p++;
        }
        out += *p;
    }
    return 1;
}

bool pgn_run_games(const char* file_name, pgn_game_visitor& visitor,
                   const pgn_loop_options& options, pgn_totals& totals) {
    const int token_size = options.token_size;
    const char* message = options.message;
    std::FILE* file = open_file_or_report(file_name, "r");
    if (file == nullptr) return false;
    pgn_reader reader(file);
    // read_token gets token_size as its size, so at most token_size - 1 characters of a move are
    // kept.
    std::vector<char> token(static_cast<std::size_t>(token_size) + 1);
    int c = reader.getc();
    for (;;) {
        pgn_tags tags;
        const long tags_before = reader.tags_read();
        // With only_game = n only the nth game, counted from 1, is wanted: every game is still
        // read and counted, but unwanted ones never reach the board or the visitor.
        const bool wanted = options.only_game <= 0 || totals.games + 1 == options.only_game;
        if (wanted && options.only_game > 0) print(kLevelNormal, "\n");
        c = reader.read_tags(c, tags, wanted && options.echo);
        c = reader.skip_comments(c);
        // Ends only when no tags were read and no move text remains; a last tag section without
        // moves still counts as a game.
        if (c == -1 && reader.tags_read() == tags_before) break;
        ++totals.games;
        if (tags.result != pgn_unknown) ++totals.with_result;
        int side = 0;
        bool bad = !wanted;
        if (wanted) new_game(0);
        if (wanted && !tags.fen.empty()) {
            const char* error = nullptr;
            if (set_board_from_fen(tags.fen.c_str(), side, 0, nullptr, &error) != 0) {
                print(kLevelToolError, "game %ld skipped: FEN refused (%s) line %ld\n",
                      totals.games, error != nullptr ? error : "malformed FEN",
                      reader.line() + 1);
                bad = true;
            }
        }
        if (wanted) side_to_move = side;
        bool use = !bad && visitor.start_game(tags);
        int plies = 0;
        for (;;) {
            c = reader.skip_comments(c);
            // "[" or "#" starts the next game's tags, so move text ends there even without a
            // result token.
            if (c == '[' || c == '#' || c == -1) break;
            c = reader.read_token(c, token.data(), token_size);
            const char* text = token.data();
            if (text[0] == '*' || text[0] == '$' || pgn_is_result(text) || pgn_is_dots(text))
                continue;
            text = pgn_skip_move_number(text);
            // A bare number such as "12." leaves nothing or a digit after pgn_skip_move_number and
            // is dropped.
            if (*text == '\0' || std::isdigit(static_cast<unsigned char>(*text))) continue;
            // Counts each move token, also of unwanted or bad games.
            ++totals.moves;
            if (totals.moves % 10000 == 0) print(kLevelNormal, ".");
            if (!use) continue;
            if (plies >= pgn_max_plies) {
                print(kLevelToolError,
                      "game %ld has more than %d half-moves: cut at line %ld\n", totals.games,
                      pgn_max_plies, reader.line() + 1);
                bad = true;
                use = false;
                continue;
            }
            const char* reason = nullptr;
            int annotation = 0;
            // parse_move reads the token against the board as it stands, so the visitor has to
            // make each move before the next token is parsed.
            const move_word move = parse_move(text, side, &reason, &annotation);
            if (move == 0) {
                print(kLevelToolError, "bad move in %s for side %d \"%s\": %s nmoves %ld line %ld\n",
                      message, side, text, reason != nullptr ? reason : "illegal move",
                      totals.moves, reader.line() + (reader.token_ended_line() ? 0 : 1));
                print_board();
                bad = true;
                use = false;
                continue;
            }
            // A false from the visitor only stops the use of this game's moves; the game is not
            // counted as bad.
            if (!visitor.move(side, move, annotation)) use = false;
            side ^= 1;
            side_to_move = side;
            ++plies;
        }
        if (bad && wanted) ++totals.bad_games;
        if (wanted) visitor.end_game(tags, bad);
        if (c == -1 || (wanted && options.only_game > 0)) break;
    }
    totals.lines = reader.line();
    std::fclose(file);
    // With only_game the board is left as the chosen game ends; otherwise it is reset to a new
    // game.
    if (options.only_game <= 0) {
        new_game(0);
        side_to_move = 0;
    }
    return true;
}

}  // namespace vlek
