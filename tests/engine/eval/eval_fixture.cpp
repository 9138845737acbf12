/*
 * Provides support for the evaluation tests. It builds the engine tables once, writes a FEN
 * position straight into the global board, mirrors FEN text by colour, and captures everything the
 * engine prints. Both print overloads format into a fixed buffer and append to one shared string,
 * which take_printed hands over and empties. load_position clears every square, places the men,
 * derives the moved counts from the start position and the castling field, and then rebuilds the
 * derived board state and the undo stack. It also defines the driver globals that the board
 * library reads.
 */
#include "eval_fixture.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/movegen.h"
#include "engine/eval/eval_commands.h"
#include "engine/eval/eval_tables.h"
#include "engine/eval/evaluate.h"
#include "engine/search/zobrist.h"

namespace {

// Holds all output from both print overloads until take_printed swaps it out.
std::string printed;

// Maps a FEN letter in either case to a code from 1 to 6, in the order pawn, knight, bishop, rook,
// queen, king. Any other character gives 0, the empty code.
int piece_code(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'p':
            return 1;
        case 'n':
            return 2;
        case 'b':
            return 3;
        case 'r':
            return 4;
        case 'q':
            return 5;
        case 'k':
            return 6;
        default:
            return 0;
    }
}

void vprint_capture(const char* fmt, va_list ap) {
    char buffer[1024];
    // vsnprintf truncates output longer than 1023 characters to fit the buffer.
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    printed += buffer;
}

}  // namespace

// Stand-ins for the game driver's state that the board library reads.
int side_to_move = 0;
int engine_state = 0;
int gui_type = 0;
int fritz_mode = 0;
int space_in_PV = 0;
int move_number_in_PV = 1;

// Only the side is used; the second argument is ignored.
void reset_game_record(int side, int) {
    vlek::reset_undo_stack(side);
}

// The engine's output routine, captured for the tests (both spellings of
// its declaration are served).
void print(int, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprint_capture(fmt, ap);
    va_end(ap);
}

namespace vlek {
// This has the same body as the global overload, so calls through either declaration land in the
// same capture.
void print(int, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprint_capture(fmt, ap);
    va_end(ap);
}
}  // namespace vlek

namespace evaltest {

void init_engine_tables() {
    // The static flag turns the calls from every test's SetUp after the first into no-ops.
    static bool done = false;
    if (done) {
        return;
    }
    vlek::init_distance_tables();
    vlek::init_move_tables();
    vlek::init_zobrist();
    vlek::init_eval_tables();
    vlek::recompute_eval_tables();
    done = true;
}

int load_position(const std::string& fen) {
    using namespace vlek;
    // If the text ends early, the extraction fails without touching the later strings, so castling
    // and en passant keep their "-" defaults.
    std::istringstream in(fen);
    std::string placement, side_text, castling = "-", ep = "-";
    in >> placement >> side_text >> castling >> ep;
    for (int sq = 0; sq < 64; ++sq) {
        board.board_piece[sq] = 0;
        board.board_color[sq] = colour_none;
        board.moved_count[sq] = 0;
    }
    // FEN lists rank 8 first, so rank starts at 7, and file restarts at 0 after each '/'. The
    // square index is rank × 8 + file, so "4k3" on the first rank sets file 4 of rank 7, which is
    // square 60.
    int rank = 7;
    int file = 0;
    for (char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            file += c - '0';
        } else {
            const int sq = rank * 8 + file;
            board.board_piece[sq] = piece_code(c);
            board.board_color[sq] =
                std::isupper(static_cast<unsigned char>(c)) ? colour_white : colour_black;
            ++file;
        }
    }
    // A man counts as unmoved (0) only if the start position has the same piece and colour on its
    // square. Every other man gets 10, and empty squares get 0.
    for (int sq = 0; sq < 64; ++sq) {
        const bool initial = board.board_piece[sq] != 0 &&
                             board.board_piece[sq] == start_board_piece[sq] &&
                             board.board_color[sq] == start_board_color[sq];
        board.moved_count[sq] = (board.board_piece[sq] == 0 || initial) ? 0 : 10;
    }
    // A missing right marks its rook's corner as moved: K is h1 (7), Q is a1 (0), k is h8 (63) and
    // q is a8 (56). A king on e1 (4) or e8 (60) is marked moved only when both of its side's
    // letters are absent.
    auto lose = [&](char right, int rook_sq) {
        if (castling.find(right) == std::string::npos) {
            board.moved_count[rook_sq] = 10;
        }
    };
    lose('K', 7);
    lose('Q', 0);
    lose('k', 63);
    lose('q', 56);
    if (castling.find_first_of("KQ") == std::string::npos) {
        board.moved_count[4] = 10;
    }
    if (castling.find_first_of("kq") == std::string::npos) {
        board.moved_count[60] = 10;
    }
    board.has_castled[0] = 0;
    board.has_castled[1] = 0;
    board.ep_square = -1;
    if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h') {
        // Square index from algebraic text, e.g. "e3" gives 2 × 8 + 4 = 20. Only the file letter
        // is range-checked.
        board.ep_square = (ep[1] - '1') * 8 + (ep[0] - 'a');
    }
    rebuild_board_state();
    reset_undo_stack(side_text == "b" ? 1 : 0);
    return side_text == "b" ? 1 : 0;
}

// Reverses the rank order and swaps the case of every piece letter. It flips the side to move and
// gives each side's castling rights to the other; for example, input "Kq" yields "Qk". It mirrors
// the en-passant rank as '1' + ('8' − r), so "e3" becomes "e6". Any fields after the fourth are
// dropped.
std::string mirror_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side_text, castling = "-", ep = "-";
    in >> placement >> side_text >> castling >> ep;
    // The vector starts with one empty rank so the first rank's characters have somewhere to go.
    // Each '/' opens a new rank.
    std::vector<std::string> ranks(1);
    for (char c : placement) {
        if (c == '/') {
            ranks.emplace_back();
        } else {
            ranks.back().push_back(c);
        }
    }
    auto swap_case = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    };
    std::ostringstream out;
    // The condition i-- > 0 walks from the last index down to 0 without wrapping the unsigned
    // counter.
    for (std::size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i]) {
            out << (std::isalpha(static_cast<unsigned char>(c)) ? swap_case(c) : c);
        }
        if (i > 0) {
            out << '/';
        }
    }
    out << (side_text == "w" ? " b " : " w ");
    bool any = false;
    for (char c : {'K', 'Q', 'k', 'q'}) {
        if (castling.find(swap_case(c)) != std::string::npos) {
            out << c;
            any = true;
        }
    }
    if (!any) {
        out << '-';
    }
    out << ' ';
    if (ep.size() == 2) {
        out << ep[0] << static_cast<char>('1' + ('8' - ep[1]));
    } else {
        out << '-';
    }
    return out.str();
}

std::string take_printed() {
    std::string s;
    // The swap hands back the text and leaves the capture empty for the next call.
    s.swap(printed);
    return s;
}

// Copies the new piece values into the active table, restores the default positional weight and
// zeroes both lazy margins. SetUp and TearDown both call it, so changes made by nval, pval or a
// test cannot leak into the next test.
void reset_eval_settings() {
    std::memcpy(vlek::piece_values, vlek::new_piece_values, sizeof vlek::new_piece_values);
    vlek::eval_state.positional_weight = vlek::kDefaultPositionalWeight;
    vlek::eval_state.lazy_margin[0] = 0;
    vlek::eval_state.lazy_margin[1] = 0;
}

}  // namespace evaltest
