// Console setters of the search limits, the resign rule, the book and
// display options, the board editor and small informational commands.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/notation.h"
#include "engine/book/book.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/command_reader.h"
#include "engine/protocol/command_table.h"
#include "engine/protocol/console_commands.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/protocol/stdin_reader.h"
#include "engine/search/root_search.h"
#include "engine/search/search_params.h"

namespace vlek {

namespace {

// Seconds per move that stand for "no time limit" under a depth limit.
constexpr double unlimited_seconds = 1e10;

// Whether the argument's first three characters are "off" (any case).
bool argument_is_off(const char* arg) {
    const char* p = skip_blanks(arg);
    // Blanks are skipped first, so " off" matches. Any text that starts with off matches as well,
    // and a text shorter than three characters never does.
    return std::strlen(p) >= 3 && equal_ignore_case_n(p, "off", 3) != 0;
}

int set_depth_limit(const char* arg) {
    // A depth limit sets the per-move time of both sides to 1e10 seconds and turns the node limit
    // off with -1.
    search_params.depth_limit = parse_count_decimal(skip_blanks(arg));
    set_fixed_move_time(0, unlimited_seconds);
    set_fixed_move_time(1, unlimited_seconds);
    search_params.node_limit = -1;
    print(kLevelNormal, "search depth=%d\n", search_params.depth_limit);
    return 0;
}

int set_node_limit(const char* arg) {
    const int nodes = parse_count_decimal(skip_blanks(arg));
    // A count of zero or less turns the node limit off with -1 and prints as search_nodes=0. Any
    // node limit clears the depth limit to 0.
    search_params.node_limit = nodes > 0 ? nodes : -1;
    search_params.depth_limit = 0;
    print(kLevelNormal, "search_nodes=%lu\n", static_cast<unsigned long>(nodes > 0 ? nodes : 0));
    return 0;
}

}  // namespace

int cmd_sd(const char* arg) {
    return set_depth_limit(arg);
}

int cmd_depth(const char* arg) {
    return set_depth_limit(arg);
}

int cmd_nodes(const char* arg) {
    return set_node_limit(arg);
}

int cmd_snodes(const char* arg) {
    return set_node_limit(arg);
}

int cmd_auto(const char*) {
    // With auto_mode set, the game driver thinks for whichever side is to move, so the engine
    // plays both sides.
    driver.auto_mode = 1;
    return command_act;
}

int cmd_use_book(const char* arg) {
    // Any argument that does not start with off, including an empty one, turns the book on.
    driver.use_book = argument_is_off(arg) ? 0 : 1;
    print(kLevelNormal, "I am%s using the opening book\n", driver.use_book != 0 ? "" : " not");
    return 0;
}

int cmd_resign(const char* arg) {
    driver.resign = argument_is_off(arg) ? 0 : 1;
    return 0;
}

int cmd_rscore(const char* arg) {
    const double pawns = std::strtod(skip_blanks(arg), nullptr);
    // The accepted range is -20 to -2.995 pawns, stored in centipawns truncated toward zero: -3.5
    // gives -350 and -2.996 gives -299. Other values only print the message.
    if (pawns >= -20.0 && pawns <= -2.995) {
        driver.rscore = static_cast<int>(pawns * 100.0);
        print(kLevelNormal, "rscore = %d/100\n", driver.rscore);
    } else {
        print(kLevelNormal, "Value between -3 and -20 required\n");
    }
    return 0;
}

int cmd_rmoves(const char* arg) {
    const int n = read_decimal_int(arg);
    // should_resign reads rmoves as the number of the side's own scored moves that must all fall
    // below rscore.
    if (n >= 3 && n <= 20) {
        driver.rmoves = n;
        print(kLevelNormal, "rmove = %d\n", n);
    } else {
        print(kLevelNormal, "Value between 3 and 20 required\n");
    }
    return 0;
}

int cmd_margin_book_learn(const char* arg) {
    // Sets both colours to the same margin, with no range check; the two commands below set one
    // colour each.
    const int margin = read_decimal_int(arg);
    driver.margin_book_learn_white = margin;
    driver.margin_book_learn_black = margin;
    print(kLevelNormal, "margin_book_learn = %d\n", margin);
    return 0;
}

int cmd_margin_book_learn_white(const char* arg) {
    return set_int_option("margin_book_learn_white", driver.margin_book_learn_white, arg);
}

int cmd_margin_book_learn_black(const char* arg) {
    return set_int_option("margin_book_learn_black", driver.margin_book_learn_black, arg);
}

int cmd_kids_mode(const char* arg) {
    return set_int_option("kids_mode", kids_mode, arg);
}

int cmd_halvec_mode(const char* arg) {
    return set_int_option("halvec_mode", halvec_mode, arg);
}

int cmd_overwrite_vgm(const char* arg) {
    return set_int_option("overwrite_vgm", book_settings.overwrite_vgm, arg);
}

int cmd_show_book(const char* arg) {
    return set_int_option("show_book", show_book, arg);
}

int cmd_eco(const char*) {
    // Under xboard the text goes out as a telluser command, which the GUI shows to its user.
    const char* prefix = driver.xboard_mode != 0 ? "telluser " : "";
    if (driver.current_eco.empty())
        print(kLevelNormal, "%sSorry, don't know the opening\n", prefix);
    else
        print(kLevelNormal, "%s%s\n", prefix, driver.current_eco.c_str());
    return 0;
}

int cmd_parameters(const char*) {
    char text[1024];
    format_parameters(text, sizeof text, 80);
    print(kLevelNormal, "%s\n", text);
    return 0;
}

// --- the board editor ---

namespace {

// Editor lines longer than this are refused and read as empty lines.
constexpr std::size_t edit_line_max = 99;

// Reads one editor line from standard input; false at the end of input.
// A longer line is refused whole and read as an empty line.
bool read_edit_line(std::string& line) {
    bool too_long = false;
    const bool got = stdin_read_line(line, edit_line_max, &too_long);
    // The overflow is only reported; whether the loop goes on depends on got alone.
    if (too_long) report_long_line(edit_line_max);
    return got;
}

// Square of a text like "e4"; -1 when it names none.
int square_from_text(const char* text) {
    // tolower lets E4 count as e4. An empty text fails the file check before text[1] is read. Only
    // two characters are read, so "e45" names e4.
    const int file = std::tolower(static_cast<unsigned char>(text[0])) - 'a';
    if (file < 0 || file > 7 || text[1] < '1' || text[1] > '8') return -1;
    return square_of(file, text[1] - '1');
}

// Number of castling letters (O, o or 0) at the start of `text`.
int castle_letters(const char* text) {
    int n = 0;
    while (text[n] == 'O' || text[n] == 'o' || text[n] == '0') ++n;
    return n;
}

// The FEN of an edited position: the board goes through the FEN set-up so
// that the editor refuses what a FEN set-up refuses and keeps an e.p.
// square by the same rule.
std::string edited_fen(const int* piece, const int* colour, int side, const bool* rights,
                       int ep) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int run = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = square_of(file, rank);
            // Empty squares build a run that is written as one digit before the next piece or at
            // the end of the rank: a lone king on e1 gives 4K3.
            if (piece[sq] == piece_none) {
                ++run;
                continue;
            }
            if (run > 0) fen += static_cast<char>('0' + run);
            run = 0;
            fen += colour[sq] == colour_white ? piece_letters_white[piece[sq]]
                                              : piece_letters_black[piece[sq]];
        }
        if (run > 0) fen += static_cast<char>('0' + run);
        if (rank > 0) fen += '/';
    }
    fen += side == colour_white ? " w " : " b ";
    // The order matches rights[]: white short, white long, black short, black long. No rights left
    // gives "-".
    const char letters[4] = {'K', 'Q', 'k', 'q'};
    std::string castling;
    for (int i = 0; i < 4; ++i)
        if (rights[i]) castling += letters[i];
    fen += castling.empty() ? "-" : castling;
    fen += ' ';
    // An e.p. square is written as a file letter and a rank digit, such as e3; -1 writes "-".
    if (ep >= 0) {
        fen += static_cast<char>('a' + file_of(ep));
        fen += static_cast<char>('1' + rank_of(ep));
    } else {
        fen += '-';
    }
    return fen;
}

}  // namespace

int cmd_edit(const char*) {
    int piece[64];
    int colour[64];
    for (int sq = 0; sq < 64; ++sq) {
        piece[sq] = board.board_piece[sq];
        // Empty squares get colour_none, whatever board_color holds for them.
        colour[sq] = piece[sq] == piece_none ? colour_none : board.board_color[sq];
    }
    bool rights[4] = {true, true, true, true};  // white short, white long, black short, black long
    // Placed pieces are White until a line holding only c switches to Black, and a second one
    // switches back.
    int placing = colour_white;
    int ep = -1;
    std::string line;
    while (read_edit_line(line)) {
        const char* p = line.c_str();
        // A line starting with . ends editing; so does the end of input, and the position is still
        // applied either way.
        if (p[0] == '.') break;
        if (p[0] == '#') {
            // # empties every square but keeps the castling rights, the e.p. square and the
            // placing colour.
            for (int sq = 0; sq < 64; ++sq) {
                piece[sq] = piece_none;
                colour[sq] = colour_none;
            }
            continue;
        }
        if (const char* value = match_keyword("castle", p); value != nullptr) {
            int side = -1;
            // "castle -w OO" removes white short (index 0) and "castle -b OOO" removes black long
            // (index 1 * 2 + 1 = 3). Any other side letter or letter count changes nothing.
            if (value[0] == '-' && (value[1] == 'w' || value[1] == 'W')) side = 0;
            if (value[0] == '-' && (value[1] == 'b' || value[1] == 'B')) side = 1;
            if (side < 0) continue;
            const int n = castle_letters(skip_blanks(value + 2));
            if (n == 2) rights[side * 2] = false;
            if (n == 3) rights[side * 2 + 1] = false;
            continue;
        }
        if (const char* value = match_keyword("ep", p); value != nullptr) {
            // A text that names no square sets ep back to -1, which undoes an earlier ep line.
            ep = square_from_text(value);
            continue;
        }
        if ((p[0] == 'c' || p[0] == 'C') && p[1] == '\0') {
            placing ^= 1;
            continue;
        }
        const int letter = std::toupper(static_cast<unsigned char>(p[0]));
        // X followed by a square empties that square. A line whose first letter gives no piece
        // code, or whose square is unreadable, is skipped.
        const int code = letter == 'X' ? piece_none : piece_from_letter(letter);
        if (code == piece_none && letter != 'X') continue;
        const int sq = square_from_text(p + 1);
        if (sq < 0) continue;
        piece[sq] = code;
        colour[sq] = code == piece_none ? colour_none : placing;
    }
    // The position keeps the driver's side to move, since no editor line changes it.
    const std::string fen = edited_fen(piece, colour, side_to_move, rights, ep);
    int side = side_to_move;
    const char* error = nullptr;
    // Nonzero means refused. The board is then reported together with the built FEN, and no result
    // is set for the analysing state.
    if (set_board_from_fen(fen.c_str(), side, fritz_mode == 0 ? 1 : 0, nullptr, &error) != 0) {
        print(kLevelError, "edit: position refused (%s): %s\n",
              error != nullptr ? error : "malformed position", fen.c_str());
        return 0;
    }
    // Returns command_act only when the position is accepted during analysis; otherwise it returns
    // 0.
    return engine_state == engine_analysing ? command_act : 0;
}

}  // namespace vlek
