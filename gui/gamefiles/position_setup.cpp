/*
 * Builds a game's start position, either square by square on level 0 or from a FEN text, and
 * records it in the set-up bytes and the start snapshot. Cells are addressed with rank and file
 * indices 3..10. setup_block and setup_square_at convert between these indices and ranks 1..8 or
 * pixels. Placing or clearing a square stores the snapshot of current_ply after the change.
 * end_setup and set_fen_position finish by trimming castling and e.p. rights and calling
 * make_start_position; move_number_byte and first_move_ply keep that position's move-number byte
 * and ply counter in step.
 */
#include "gamefiles/position_setup.h"

#include "chess/board.h"
#include "chess/check.h"
#include "chess/fen.h"

#include <algorithm>
#include <memory>
#include <string>

namespace korvane::gamefiles {

namespace {

// Index 3 is rank 1 or the a-file and index 10 is rank 8 or the h-file; setup_block adds 2 to go
// from 1..8 to these.
constexpr int first_index = 3;  // rank or file index of the first rank or the a-file
constexpr int last_index = 10;

bool on_board(int rank, int file)
{
    return rank >= first_index && rank <= last_index && file >= first_index && file <= last_index;
}

// Piece codes of the menu entries King .. Pawn, White and Black.
constexpr std::uint8_t white_codes[] = {241, 162, 85, 52, 51, 22};
constexpr std::uint8_t black_codes[] = {249, 170, 93, 60, 59, 30};

bool has_both_kings(const chess::Position& pos)
{
    bool white = false;
    bool black = false;
    for (int r = first_index; r <= last_index; ++r) {
        for (int f = first_index; f <= last_index; ++f) {
            white = white || pos.at(r, f) == chess::white_king;
            black = black || pos.at(r, f) == chess::black_king;
        }
    }
    return white && black;
}

// Makes level 0 the start snapshot and describes it in the set-up bytes
// (its move-number byte from the level's ply counter, which a replay turns
// back into the same counter).
void make_start_position(chess::GameState& g)
{
    (void)chess::save_position(g, chess::first_ply);
    g.setup_flag = true;
    // setup_block leaves the last byte 0, so the move-number byte is written over it afterwards.
    g.setup_bytes = setup_block(g.level());
    g.setup_bytes[setup_move_number_byte] = move_number_byte(g.level());
    g.setup_halfmove_clock = g.level().halfmove_clock;
}

}  // namespace

std::uint8_t move_number_byte(const chess::Position& pos)
{
    // Example: with Black to move and level_ply 20, the byte is 20 - 2 = 18, and a replay gives
    // back 18 + 2 = 20. A counter below first clamps to 0.
    const int first = pos.white_to_move ? 1 : 2;
    return static_cast<std::uint8_t>(std::clamp(pos.level_ply - first, 0, max_move_number_byte));
}

int first_move_ply(int fen_move_number, bool white_to_move)
{
    // 254 / 2 + 1 = 128 is the largest number whose ply still fits: move 128 with Black to move
    // gives ply 256, whose byte 256 - 2 = 254 is the maximum. Move 10 with White to move gives 2 *
    // 9 + 1 = 19.
    const int number = std::clamp(fen_move_number, 1, max_move_number_byte / 2 + 1);
    return 2 * (number - 1) + (white_to_move ? 1 : 2);
}

std::array<std::uint8_t, cbf_setup_size> setup_block(const chess::Position& pos)
{
    std::array<std::uint8_t, cbf_setup_size> block{};
    for (int rank = 1; rank <= 8; ++rank) {
        for (int file = 1; file <= 8; ++file) {
            const std::uint8_t cell = pos.at(rank + 2, file + 2);
            const std::uint8_t nibble = chess::is_piece(cell) ? static_cast<std::uint8_t>(cell & 15) : 0;
            set_setup_nibble(block, setup_square(rank, file), nibble);
        }
    }
    return block;
}

SetupSquare setup_square_at(int x, int y, int border, int square_size, bool white_at_bottom)
{
    // A zero or negative square size gives rank 0 and file 0, which lie outside 3..10.
    if (square_size <= 0) return {};
    // Integer division drops the fraction towards zero.
    const int col = (x - border) / square_size;
    const int row = (y - border) / square_size;
    // With White at the bottom, the top row is rank 10 and the left column is file 3. Turned
    // round, the top row is rank 3 and the left column is file 10.
    if (white_at_bottom) return {last_index - row, col + first_index};
    return {row + first_index, last_index - col};
}

void new_game_reset(chess::GameState& g, bool reverse_sides)
{
    // 2.
    g.move_text.fill({});
    g.comment_text.fill({});
    g.annotation_code.fill({});
    g.ply_text_pos.fill(0);
    g.ply_text_len.fill(0);
    g.variation_level.fill(0);
    g.move_bytes.fill(0);
    for (chess::Position& level : g.board) {
        level.white_ep_marker = 0;
        level.black_ep_marker = 0;
        level.level_ply = 0;
    }
    g.board_level = 0;
    // 3.
    g.current_ply = chess::first_ply;
    g.current_game = 1;
    // 4.
    chess::WindowServices& w = g.services();
    w.clear_move_text();
    w.rtf_append(std::string(1, chess::game_mark_char) + "game" + std::to_string(g.current_game) + " \r\n", true,
                 chess::game_line_colour);
    // 5.
    g.ply_count = 0;
    g.engine.clock_used_ms = {0, 0};
    g.engine.game_running = false;
    g.engine.game_over = false;
    g.engine.game_stopped = false;
    g.engine.reverse_sides = reverse_sides;
}

void clear_game_header(chess::GameHeader& h)
{
    for (std::string* field : {&h.hdr_result, &h.hdr_eco, &h.hdr_eco_sub, &h.hdr_annotator, &h.hdr_white,
                               &h.hdr_black, &h.hdr_source, &h.hdr_round, &h.hdr_white_elo, &h.hdr_black_elo,
                               &h.hdr_year})
        field->clear();
}

void place_setup_piece(chess::GameState& g, int index, bool white, int rank, int file)
{
    // A press off the board is pulled to the nearest edge square rather than dropped, unlike in
    // clear_setup_square.
    rank = std::clamp(rank, first_index, last_index);
    file = std::clamp(file, first_index, last_index);
    chess::Position& pos = g.level();
    if (index >= 0 && index <= 5) {
        const std::uint8_t code = (white ? white_codes : black_codes)[index];
        bool place = true;
        // A king is refused when one with the same code stands anywhere, even on the target
        // square. A pawn is refused outside indices 4..9. Any other piece overwrites what stands
        // there.
        if (index == 0) {
            for (int r = first_index; r <= last_index; ++r) {
                for (int f = first_index; f <= last_index; ++f) place = place && pos.at(r, f) != code;
            }
        } else if (index == 5) {
            place = rank > first_index && rank < last_index;
        }
        if (place) pos.at(rank, file) = code;
    }
    (void)chess::save_position(g, g.current_ply);
}

bool clear_setup_square(chess::GameState& g, int rank, int file)
{
    if (!on_board(rank, file)) return false;
    g.level().at(rank, file) = chess::empty_cell;
    (void)chess::save_position(g, g.current_ply);
    return true;
}

void clear_setup_board(chess::GameState& g)
{
    for (int r = first_index; r <= last_index; ++r) {
        for (int f = first_index; f <= last_index; ++f) g.level().at(r, f) = chess::empty_cell;
    }
}

void normalise_start_rights(chess::Position& pos)
{
    // The kings' home squares are on file 7 (the e-file), on ranks 3 and 10; the rooks' home
    // squares are files 10 and 3.
    const bool white_king_home = pos.at(3, 7) == chess::white_king;
    const bool black_king_home = pos.at(10, 7) == chess::black_king;
    pos.white_castle_short = pos.white_castle_short && white_king_home && pos.at(3, 10) == chess::white_rook;
    pos.white_castle_long = pos.white_castle_long && white_king_home && pos.at(3, 3) == chess::white_rook;
    pos.black_castle_short = pos.black_castle_short && black_king_home && pos.at(10, 10) == chess::black_rook;
    pos.black_castle_long = pos.black_castle_long && black_king_home && pos.at(10, 3) == chess::black_rook;
    if (pos.ep_file != 0) {
        // With White to move Black has just moved a pawn from the seventh
        // rank to the fifth, passing the sixth; and the other way round.
        const int f = pos.ep_file;
        // Example with White to move: the squares at rank indices 8 and 9 on file f must be empty,
        // and a black pawn must stand at index 7.
        const bool black_moved = pos.white_to_move;
        const int passed = black_moved ? 8 : 5;
        const int from = black_moved ? 9 : 4;
        const int to = black_moved ? 7 : 6;
        const std::uint8_t pawn = black_moved ? chess::black_pawn : chess::white_pawn;
        const bool kept = f >= first_index && f <= last_index && pos.at(passed, f) == chess::empty_cell &&
                          pos.at(from, f) == chess::empty_cell && pos.at(to, f) == pawn;
        if (!kept) pos.ep_file = 0;
    }
    pos.ep_capture_open = pos.ep_file != 0;
}

std::optional<std::string> end_setup(chess::GameState& g, bool white_to_move)
{
    chess::Position& pos = g.level();
    // Both checks run before anything is written, so a refusal leaves level 0 as it was.
    if (!has_both_kings(pos)) return std::string(kings_missing_message);
    if (chess::gives_check(pos, white_to_move)) return std::string(side_not_to_move_in_check_message);
    pos.white_to_move = white_to_move;
    // Clearing the e.p. file first makes normalise_start_rights skip its e.p. branch and leave
    // ep_capture_open false. The counter becomes 1 or 2.
    pos.ep_file = 0;
    pos.level_ply = first_move_ply(1, white_to_move);
    pos.halfmove_clock = 0;
    normalise_start_rights(pos);
    make_start_position(g);
    return std::nullopt;
}

std::optional<std::string> check_fen(std::string_view fen)
{
    // The text is read into a separate state on the heap, so a refused FEN never touches the game.
    auto scratch = std::make_unique<chess::GameState>();
    if (chess::ChessStatus error = chess::read_fen(*scratch, fen)) return error->message;
    const chess::Position& pos = scratch->level();
    if (chess::gives_check(pos, pos.white_to_move)) return std::string(side_not_to_move_in_check_message);
    return std::nullopt;
}

void set_fen_position(chess::GameState& g, std::string_view fen, bool ics_follow)
{
    if (!ics_follow && !fen.empty()) {
        // A status that tests true is a failure; the function then returns without making a start
        // position.
        if (chess::read_fen(g, fen)) return;
        normalise_start_rights(g.level());
        // The move number given (its sixth field; 1 without one) numbers the
        // first move and is kept in the set-up bytes.
        g.level().level_ply = first_move_ply(chess::fen_move_number(fen), g.level().white_to_move);
    }
    // With ics_follow or an empty text, the board already on level 0 becomes the start position as
    // it stands.
    make_start_position(g);
}

}  // namespace korvane::gamefiles
