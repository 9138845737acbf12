// Word matching and number reading for command lines.
#include "engine/protocol/command_parse.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/protocol/output.h"

namespace vlek {

namespace {

// This is the full C white-space set, used only for what precedes a word. Between a command and
// its argument only ' ' is skipped here, and skip_blanks also takes tabs.
bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Reads a count with suffix factors for thousands and millions.
int parse_count(const char* text, double thousand, double million) {
    // strtod takes decimals and exponents, so "1.5k" gives 1500 with the decimal factors and 1536
    // with the binary ones. A suffix other than k or m is ignored rather than refused, so "5x"
    // gives 5.
    text = skip_blanks(text);
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value)) return 0;
    if (*end == 'k' || *end == 'K')
        value *= thousand;
    else if (*end == 'm' || *end == 'M')
        value *= million;
    // Truncation toward zero comes before the range test, so 2147483647.9 still fits. NaN and
    // infinity were already turned into 0 above.
    value = std::trunc(value);
    if (value > 2147483647.0 || value < -2147483648.0) return 0;
    return static_cast<int>(value);
}

}  // namespace

const char* skip_blanks(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

const char* match_command(const char* name, const char* input) {
    while (is_white(*input)) ++input;
    if (*input == '\0') return nullptr;
    int matched = 0;
    while (name[matched] != '\0' && input[matched] != '\0' &&
           lower(name[matched]) == lower(input[matched]))
        ++matched;
    // The loop stops at the end of either text, so input "st" against name "stop" gives matched 2.
    // Input "stops" gives 4 and then fails the next test on its extra "s".
    if (matched == 0) return nullptr;
    const char* rest = input + matched;
    // A tab right after the word does not end it, so "sd\t5" matches no row.
    if (*rest != '\0' && *rest != ' ' && *rest != '=') return nullptr;
    while (*rest == ' ') ++rest;
    if (*rest == '=') ++rest;
    while (*rest == ' ') ++rest;
    return rest;
}

const char* match_keyword(const char* keyword, const char* input) {
    while (is_white(*input)) ++input;
    int i = 0;
    for (; keyword[i] != '\0'; ++i) {
        if (input[i] == '\0' || lower(keyword[i]) != lower(input[i])) return nullptr;
    }
    const char* rest = input + i;
    while (*rest == ' ') ++rest;
    return rest;
}

int equal_ignore_case_n(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (lower(a[i]) != lower(b[i])) return 0;
        // The characters compared equal here, so both texts end at this point and nothing past the
        // terminator is read.
        if (a[i] == '\0') return 1;
    }
    return 1;
}

int parse_count_decimal(const char* text) {
    return parse_count(text, 1000.0, 1000000.0);
}

int parse_count_binary(const char* text) {
    return parse_count(text, 1024.0, 1048576.0);
}

int read_decimal_int(const char* text) {
    // errno is cleared so that a stale ERANGE from an earlier call is not taken as overflow. Where
    // long is wider than int, the explicit range test catches the rest.
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno != 0 || value > INT_MAX || value < INT_MIN) return 0;
    return static_cast<int>(value);
}

int set_int_option(const char* name, int& target, const char* arg) {
    // An unreadable argument stores 0; the old value is not kept. The result 0 tells the reader to
    // go on reading.
    target = read_decimal_int(arg);
    print(kLevelNormal, "%s = %d\n", name, target);
    return 0;
}

}  // namespace vlek
