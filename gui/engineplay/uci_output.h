// Reading what a UCI engine writes: the cutting of received text into lines,
// the kind of a line, and the fields of "info" and "bestmove" lines, read by
// tokens.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::engineplay {

// The lines of one piece of engine output: a line ends at CR (a piece
// without CR has its LFs taken as line ends), the character after the CR
// (normally LF) is skipped, and whatever follows the last line end is
// dropped, as is a line whose CR is the last character of the piece.
std::vector<std::string> assemble_lines(std::string_view piece);

// What a line is to the interface.
enum class LineKind {
    info,      // begins with "info"
    bestmove,  // begins with "bestmove " or one of its tails "estmove ", "stmove ", "tmove "
    readyok,   // begins with "readyok"
    other,     // ignored ("id", "uciok", "option", ...)
};
LineKind classify_line(std::string_view line);

// Longest principal variation that is read (the moves after the 255th are dropped).
inline constexpr int max_pv_moves = 255;

// The fields of one "info" line. A field the line does not hold stays empty.
struct InfoLine {
    // The score in pawns from the side to move's view: "cp n" is n / 100;
    // "mate n" is 1000 - n for n > 0, -(1000 + n) for n < 0 and -1000 for 0.
    std::optional<double> score;
    std::optional<int> mate;  // n of "score mate n"
    std::string depth;        // the number texts as the engine wrote them
    std::string seldepth;
    std::string nodes;
    std::optional<long long> time_ms;
    std::string currmove;
    // The moves after the token "pv" (not "multipv"), joined by single
    // blanks; only tokens that look like coordinate moves are taken, up to
    // max_pv_moves.
    std::string pv;
};
InfoLine parse_info(std::string_view line);

// The move of a "bestmove" line (or of its tail): the first token after the
// word, at most 5 characters; "" when the line names none.
std::string parse_bestmove(std::string_view line);

// True when text is a coordinate move: two squares a1..h8 and an optional
// promotion letter q, r, b or n (either case).
bool is_coordinate_move(std::string_view text);

// The leading whole number of a text ("12 " gives 12, "" and "x" give 0);
// values beyond the 64-bit range are clamped.
long long leading_integer(std::string_view text);

}  // namespace korvane::engineplay
