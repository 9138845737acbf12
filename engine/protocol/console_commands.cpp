// Console commands: the board diagram, FEN, help, echo and small settings.
#include "engine/protocol/console_commands.h"

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/command_table.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/output.h"
#include "engine/search/root_search.h"
#include "engine/search/tt.h"

namespace vlek {

namespace {

// Printed above the diagram and again after each rank, so eight ranks give nine rules.
constexpr const char* board_rule = " +---+---+---+---+---+---+---+---+\n";

// Letter of a square's piece: White upper case, Black lower case, empty a blank.
char square_letter(int piece, int colour) {
    // Indexed by piece codes 1 to 6; index 0 is the blank, and the check below keeps the index
    // within 1 to 6.
    static constexpr char white_letters[] = " PNBRQK";
    static constexpr char black_letters[] = " pnbrqk";
    // A piece code outside 1 to 6, or a colour above 1, prints as a blank square.
    if (piece < 1 || piece > 6 || colour > 1) return ' ';
    return colour == 0 ? white_letters[piece] : black_letters[piece];
}

}  // namespace

void print_board() {
    const int* pieces = board.board_piece;
    const int* colours = board.board_color;
    const int* root_pieces = nullptr;
    const int* root_colours = nullptr;
    // While a search runs, the diagram shows the board that search_root_board hands back instead
    // of the global board.
    if (search_root_board(&root_pieces, &root_colours)) {
        pieces = root_pieces;
        colours = root_colours;
    }
    print(kLevelBoard, "%s", board_rule);
    for (int row = 0; row < 8; ++row) {
        // Ranks count from 0 for the first rank. Normally row 0 gives rank 7, so rank 8 prints at
        // the top. When reversed, row 0 gives rank 0, so rank 1 prints first. Files still run a to
        // h from left to right.
        const int rank = driver.reversed_display != 0 ? row : 7 - row;
        print(kLevelBoard, "%d", rank + 1);
        for (int file = 0; file < 8; ++file) {
            // The square index is rank * 8 + file, so a1 is 0, h1 is 7, a8 is 56, and e4 is 3 * 8
            // + 4 = 28.
            const int square = rank * 8 + file;
            print(kLevelBoard, "| %c ", square_letter(pieces[square], colours[square]));
        }
        print(kLevelBoard, "|\n%s", board_rule);
    }
    print(kLevelBoard, "   a   b   c   d   e   f   g   h\n");
}

int cmd_display(const char*) {
    print_board();
    return 0;
}

int cmd_rv(const char*) {
    // XOR flips the flag between 0 and 1; the next print_board reads it.
    driver.reversed_display ^= 1;
    return 0;
}

int cmd_help(const char*) {
    // Names print in table order, one per line, up to the first entry whose name is null.
    for (const command_entry* entry = command_table; entry->name != nullptr; ++entry)
        print(kLevelHelp, "%s\n", entry->name);
    return 0;
}

int cmd_echo(const char* arg) {
    print(kLevelNormal, "%s\n", arg);
    return 0;
}

int cmd_fen(const char*) {
    char fen[fen_buffer_size];
    // The FEN is built for the driver's side_to_move into a buffer of fen_buffer_size characters.
    board_to_fen_full(side_to_move, fen);
    print(kLevelNormal, "%s\n", fen);
    return 0;
}

int cmd_tu(const char*) {
    // During a search the deepest ply so far, else that of the last search.
    const int deepest = searching != 0 ? search_stats.max_ply : driver.max_search_ply;
    print(kLevelNormal, "tu=%d, maxdepth = %d\n", move_stack_high_water(), deepest);
    return 0;
}

int cmd_mn(const char* arg) {
    const int n = read_decimal_int(arg);
    // An out-of-range value only prints the message; move_number_offset keeps its old value.
    if (n < 1 || n > 600) {
        print(kLevelNormal, "Value between 1 and 600 required\n");
        return 0;
    }
    // It is stored as an offset: mn 1 gives 0 and mn 20 gives 19. The driver adds it to the move
    // number it works out from record_ply.
    move_number_offset = n - 1;
    print(kLevelNormal, "move_number = %d\n", n);
    return 0;
}

int cmd_hash(const char* arg) {
    const long bytes = parse_count_decimal(arg);
    // The wanted count is echoed before alloc_hash_table is asked for that many bytes.
    print(kLevelNormal, "hash size wanted %ld\n", bytes);
    alloc_hash_table(bytes);
    return 0;
}

int cmd_ut1(const char* arg) {
    // set_int_option gets the option's name and the field to set, and its result is the command's
    // result.
    return set_int_option("ut1", move_gen.ut1, arg);
}

int cmd_ut2(const char* arg) {
    return set_int_option("ut2", move_gen.ut2, arg);
}

int cmd_show_eco(const char* arg) {
    return set_int_option("show_eco", driver.show_eco, arg);
}

int cmd_comm_only(const char* arg) {
    return set_int_option("comm_only", output_state.comm_only, arg);
}

int cmd_bk(const char*) {
    // The side's moves at the start of the move stack; illegal ones never match a book move.
    move_entry* list = move_gen.move_stack;
    const int count = generate_pseudo_legal_moves(side_to_move, 0, list);
    for (int i = 0; i < count; ++i)
        if (move_is_legal(side_to_move, list[i].move) == 0) list[i].score = -30000;
    move_word chosen = 0;
    int several = 0;
    // Prints at kLevelNormal with analysing 0. Whatever book_choose_move prints about the scored
    // list is the command's output, followed by a newline.
    book_choose_move(side_to_move, list, count, &chosen, kLevelNormal, 0, &several);
    print(kLevelNormal, "\n");
    return 0;
}

}  // namespace vlek
