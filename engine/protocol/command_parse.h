// Word matching and number reading for command lines.
#pragma once

namespace vlek {

// Matches a command word: input (after leading white space) must be a
// non-empty, case-insensitive prefix of name, ending at the end of the
// text, a blank or "="; returns the argument behind it (past blanks, one
// optional "=" and blanks again), or nullptr.
const char* match_command(const char* name, const char* input);

// Matches a whole keyword at the start of input (after white space),
// case-insensitively; what follows is not checked. Returns the text behind
// the keyword and the blanks after it, or nullptr.
const char* match_keyword(const char* keyword, const char* input);

// 1 when the first n characters of a and b are equal ignoring case (a text
// that ends earlier must end in both at the same place), else 0.
int equal_ignore_case_n(const char* a, const char* b, int n);

// Reads a decimal floating-point count with an optional "k"/"K" (x 1000)
// or "m"/"M" (x 1000000) suffix, truncated; values outside int give 0.
int parse_count_decimal(const char* text);
// As parse_count_decimal with the factors 1024 and 1048576.
int parse_count_binary(const char* text);

// Reads a decimal integer as the console setters do: leading white space
// and a sign allowed, reading stops at the first other character, no
// digits give 0, values outside int give 0.
int read_decimal_int(const char* text);

// Skips blanks and tabs.
const char* skip_blanks(const char* text);

// Integer setter: stores the value read from arg and echoes "name = %d".
int set_int_option(const char* name, int& target, const char* arg);

}  // namespace vlek
