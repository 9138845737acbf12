/*
 * Converts an engine's principal variation of coordinate moves into numbered short notation by
 * playing it on a copy of the position. Each move is checked against the square it leaves, then
 * rewritten as long algebraic text with separator, piece letter, castling or e.p., and stored in
 * engine_pv. It is then counted against rival pieces for disambiguation, made on the copy and
 * marked with "+" or "#". Any move that fails ends the whole conversion with "".
 */
#include "engineplay/pv_to_san.h"

#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/notation.h"
#include "engineplay/uci_output.h"

#include <cctype>
#include <vector>

namespace korvane::engineplay {

namespace {

// Piece codes used here; each Black code is its White code plus 8.
constexpr std::uint8_t white_pawn = 22;
constexpr std::uint8_t black_pawn = 30;
constexpr std::uint8_t white_king = 241;
constexpr std::uint8_t black_king = 249;

// Only blanks are trimmed, not tabs.
std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The piece letter that the long algebraic text of a move starts with.
const char* piece_prefix(std::uint8_t code) {
    switch (code) {
        case 162:
        case 170:
            return "Q";
        case 85:
        case 93:
            return "R";
        case 52:
        case 60:
            return "B";
        case 51:
        case 59:
            return "N";
        default:
            return "";
    }
}

}  // namespace

std::string pv_to_san(const chess::Position& snapshot, bool mover, std::string line,
                      EnginePv& engine_pv, bool use_figurines) {
    // 1.-2. Cut before "hashfull" and "info"; trim.
    if (const std::size_t p = line.find("hashfull"); p != std::string::npos) line.erase(p);
    line = trim(line);
    if (const std::size_t p = line.find("info"); p != std::string::npos) line.erase(p);
    line = trim(line);
    if (line.empty()) return {};
    // 3. Split at single blanks.
    std::vector<std::string> moves;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = line.find(' ', start);
        moves.push_back(line.substr(start, blank == std::string::npos ? std::string::npos
                                                                      : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    // Checked before anything is written to engine_pv.
    if (static_cast<int>(moves.size()) > max_pv_moves) return {};
    // 4. The scratch board.
    chess::Position scratch = snapshot;
    int ply_number = 1;
    std::string text;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        std::string m = moves[i];
        if (!is_coordinate_move(m)) return {};
        // 5.1 A promotion.
        if (m.size() == 5)
            m = m.substr(0, 4) + "=" +
                static_cast<char>(std::toupper(static_cast<unsigned char>(m[4])));
        // 5.2 Squares.
        const int ff = m[0] - 94;
        const int fr = m[1] - '0' + 2;
        const int tf = m[2] - 94;
        const int tr = m[3] - '0' + 2;
        // 5.3 The from-square holds a piece of the mover, and the move goes
        // somewhere ("a1a1", which some engines write for no move, does not).
        const std::uint8_t code = scratch.at(fr, ff);
        // (code & 8) != 0 is true for a Black piece, and it must differ from mover (true = White).
        if ((fr == tr && ff == tf) || code == 0 || ((code & 8) != 0) == mover) return {};
        // 5.4 The separator.
        const bool capture = scratch.at(tr, tf) != 0;
        m.insert(2, capture ? "x" : "-");
        // 5.5 By the piece.
        if (code == white_pawn || code == black_pawn) {
            const int fifth = mover ? 7 : 6;
            // A pawn going diagonally to an empty square from its fifth rank (row 7 for White, 6
            // for Black) makes an e.p. capture: "e5d6" becomes "e5xd6e.p.".
            if ((tf == ff + 1 || tf == ff - 1) && !capture && fr == fifth) {
                const int to_rank = code == white_pawn ? fr + 1 : fr - 1;
                m = m.substr(0, 2) + "x" + static_cast<char>(tf + 94) +
                    static_cast<char>('0' + to_rank - 2) + "e.p.";
            }
        } else if (code == white_king || code == black_king) {
            // Only the king's two-file steps from e1 or e8 become castling.
            if (m == "e1-g1" || m == "e8-g8") {
                m = "O-O";
            } else if (m == "e1-c1" || m == "e8-c8") {
                m = "O-O-O";
            } else {
                m = "K" + m;
            }
        } else {
            m = piece_prefix(code) + m;
        }
        // 5.6 The long text.
        engine_pv[i + 1] = m;
        // 5.7-5.9 Rivals, the move, the check mark.
        const chess::Rivals rivals = chess::count_rivals(m, scratch, mover);
        // A true result from make_move_on_board ends the line as not fitting.
        if (chess::make_move_on_board(scratch, m, mover)) return {};
        std::string mark;
        if (chess::gives_check(scratch, mover)) {
            scratch.white_to_move = mover;
            mark = chess::no_legal_reply(scratch) ? "#" : "+";
        }
        // 5.10 The short form.
        std::string short_text =
            rivals.found
                ? chess::to_short_notation_disambiguated(m, rivals.rival_count, rivals.rival_line)
                : chess::to_short_notation(m);
        short_text = chess::to_figurine(short_text, use_figurines);
        // 5.11 Numbers.
        if (mover) {
            // Numbers run from 1 whatever the game's own move number: White's first move gets
            // "1.", a line starting with Black gets "1...", and Black's later moves get no number.
            text += std::to_string(ply_number / 2 + 1) + "." + short_text + mark + " ";
        } else if (i > 0) {
            text += short_text + mark + " ";
        } else {
            text += std::to_string(ply_number / 2 + 1) + "..." + short_text + mark + " ";
        }
        // 5.12
        mover = !mover;
        ++ply_number;
    }
    // 6.
    engine_pv[0] = std::to_string(moves.size());
    return text;
}

}  // namespace korvane::engineplay
