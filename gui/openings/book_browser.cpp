#include "openings/book_browser.h"
#include "chess/text_utils.h"

#include "chess/board.h"
#include "chess/enter_move.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/replay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace korvane::openings {

namespace {

const std::string crlf = "\r\n";
constexpr int result_panel = 9;

// Shows the move on the board: castling as the king's move and then the
// rook's, a promotion with the new piece, an en-passant capture with the
// captured pawn's square; any other text just redraws.
void animate(chess::GameState& g, const std::string& move, bool white)
{
    chess::WindowServices& w = g.services();
    const int rank = white ? 3 : 10;
    if (move == "O-O") {
        w.animate_move(rank, 7, rank, 9, 0, 0, "K");
        w.animate_move(rank, 10, rank, 8, 0, 0, "R");
        return;
    }
    if (move == "O-O-O") {
        w.animate_move(rank, 7, rank, 5, 0, 0, "K");
        w.animate_move(rank, 3, rank, 6, 0, 0, "R");
        return;
    }
    std::string_view text = move;
    std::string letter;
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0]))) {
        letter = std::string(1, text[0]);
        text.remove_prefix(1);
    }
    if (text.size() < 5) {
        w.draw_board(g);
        w.show_move_status(g, g.level().white_to_move);
        return;
    }
    const auto from = chess::parse_coord_move(std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)));
    if (!from) {
        w.draw_board(g);
        w.show_move_status(g, g.level().white_to_move);
        return;
    }
    if (const auto eq = text.find('='); eq != std::string_view::npos && eq + 1 < text.size())
        letter = std::string(1, text[eq + 1]);
    int cr = 0;
    int cf = 0;
    if (text.find("e.p.") != std::string_view::npos) {
        cr = from->from_rank;
        cf = from->to_file;
    }
    w.animate_move(from->from_rank, from->from_file, from->to_rank, from->to_file, cr, cf, letter);
}

}  // namespace

std::string move_number_text(int ply)
{
    const bool white = white_to_move_at_ply(ply);
    const int number = (ply + 1) / 2 + 1;  // plies start at -1, so ply + 1 is never negative
    return std::to_string(number) + (white ? "." : "...");
}

int browse_ply(const CbkEntry& entry, int line_ply)
{
    const int own = record_ply(entry);
    return white_to_move_at_ply(line_ply) == white_to_move_at_ply(own) ? line_ply : own;
}

BrowseView browse_view(std::int32_t n, const CbkEntry& entry, const std::string& book_name, const chess::Position& pos,
                       bool use_figurines, int numbered)
{
    BrowseView view;
    view.record = n;
    const int ply = record_ply(entry);
    std::string text = "Game number:" + std::to_string(first_game(entry)) + crlf;
    text += "Position number:" + std::to_string(n) + " eco: " + book_eco_text(eco_field(entry)) + crlf;
    text += "Parent position number:" + std::to_string(parent(entry)) + crlf;
    if (parent2(entry) > 0) text += "Parent position number:" + std::to_string(parent2(entry)) + crlf;
    view.back_other_visible = parent2(entry) > 0;
    text += "Games in this line:" + std::to_string(games(entry)) + crlf + crlf;
    text += "Possible moves:" + crlf;
    text += "(book: " + chess::ascii_lower(book_name) + book_extension + ")" + crlf + crlf;
    view.label = text;
    for (const BookMove& m : decode_book_moves(pos, white_to_move_at_ply(ply), next_moves(entry))) {
        view.buttons[static_cast<std::size_t>(m.slot - 1)] =
            chess::to_figurine(move_number_text(numbered) + m.move, use_figurines);
    }
    return view;
}

bool board_shows_game_position(const chess::GameState& g)
{
    if (g.current_ply < chess::first_ply || g.current_ply > chess::last_ply) return false;
    const chess::Position& stored = g.ply_history[g.current_ply];
    const chess::Position& shown = g.level();
    // A move's snapshot holds the side to move after it; the start snapshot
    // (ply -1) is saved with its side inverted like every other one before
    // any move was made, so it holds the side that does not move first.
    const bool side_to_move = g.current_ply == chess::first_ply ? !stored.white_to_move : stored.white_to_move;
    return stored.cells == shown.cells && side_to_move == shown.white_to_move;
}

namespace {

// What the board showed of the game before the walk, or after the last move
// the walk added to it: the walk ends with the board showing it again, so
// that a move made on the board afterwards is entered in the position shown.
struct ShownGamePosition {
    chess::Position board;
    int ply = chess::first_ply;
    std::string pending_move;  // the move the move panel names

    void take(const chess::GameState& g)
    {
        board = g.level();
        ply = g.current_ply;
        pending_move = g.pending_move;
    }

    // Puts the board, the current ply, the move panel and the move-text
    // selection back when the walk left another position on the board.
    void put_back(chess::GameState& g) const
    {
        if (g.level() == board && g.current_ply == ply) return;
        chess::WindowServices& w = g.services();
        g.current_ply = ply;
        g.level() = board;
        g.pending_move = pending_move;
        w.draw_board(g);
        if (ply >= 0 && ply <= chess::last_ply && ply < g.ply_count) {
            w.select_move_text(g.ply_text_pos[ply] - 1, g.ply_text_len[ply]);
            w.show_move_status(g, g.level().white_to_move);
        } else {
            w.select_move_text(0, 0);
            w.set_status_panel(chess::move_panel, chess::start_move_status(g));
        }
    }
};

// The steps of one walk from record n (show_book_position without the end).
void walk_book(std::int32_t n, bool set_board, chess::GameState& g, const std::string& book_name,
               const BrowseHost& host, ShownGamePosition& shown);

}  // namespace

void show_book_position(std::int32_t n, bool set_board, chess::GameState& g, const std::string& book_name,
                        const BrowseHost& host)
{
    // The browser shows the book's positions on the board without making
    // them the game's: the walk's end shows the game's position again.
    ShownGamePosition shown;
    shown.take(g);
    walk_book(n, set_board, g, book_name, host, shown);
    shown.put_back(g);
    // The ECO panel named the records shown; it names the game's code again.
    g.services().set_status_panel(result_panel, g.header.hdr_eco + g.header.hdr_eco_sub);
}

namespace {

void walk_book(std::int32_t n, bool set_board, chess::GameState& g, const std::string& book_name,
               const BrowseHost& host, ShownGamePosition& shown)
{
    chess::WindowServices& window = g.services();
    // The ply of the line played to the record shown (record-ply units: -1
    // for the initial position). A board set from a record takes the
    // record's ply; each move played from the browser adds one, so a
    // record reached by a transposition is numbered by the line, not by the
    // game that first passed it.
    bool line_known = !set_board;
    int line_ply = g.level().level_ply - 1;
    // Each turn of this loop is one step of the walk.
    for (std::int64_t steps = 0;; ++steps) {
        // 1.
        auto opened = BookFile::open(book_name);
        if (auto* message = std::get_if<std::string>(&opened)) {
            window.message_box(*message);
            return;
        }
        const BookFile& book = std::get<BookFile>(opened);
        // 2.
        if (n == 0) return;
        // 3. A record number outside the book names the book.
        if (!book.read(n, g.current_cbk_entry)) {
            window.message_box(record_out_of_range_message(book, n));
            return;
        }
        const CbkEntry entry = g.current_cbk_entry;
        const int ply = record_ply(entry);
        if (!line_known) {
            line_ply = ply;
            line_known = true;
        }
        const int numbered = browse_ply(entry, line_ply);
        // 4.
        if (set_board) {
            chess::read_position_key(g);
            window.draw_board(g);
        }
        // 5.
        g.level().white_to_move = white_to_move_at_ply(ply);
        // 6. to 8.
        const BrowseView view = browse_view(n, entry, book_name, g.level(), g.options.use_figurines, numbered);
        const int answer = host.show ? host.show(view) : browse_exit;
        // 9.
        if (host.set_skip_paint) host.set_skip_paint(false);
        if (answer == browse_back) {
            n = parent(entry);
            set_board = true;
            line_known = false;
            if (n == 0) return;
            continue;
        }
        if (answer == browse_back_other) {
            n = parent2(entry);
            set_board = true;
            line_known = false;
            continue;
        }
        if (answer < 1 || answer > static_cast<int>(next_moves_size)) return;
        // Playing the move of slot s.
        if (host.set_skip_paint) host.set_skip_paint(true);
        const std::uint8_t code = next_moves(entry)[static_cast<std::size_t>(answer - 1)];
        chess::Position& level = g.level();
        (void)chess::generate_moves(g, chess::max_list_moves + 1, level.white_to_move);
        g.pending_move = std::string(g.move_list[code]);
        if (g.pending_move.empty()) return;
        if (g.current_ply == g.ply_count - 1 && board_shows_game_position(g)) {
            // The move enters the game only at its end, from its own position.
            std::string move = g.pending_move;
            if (!chess::enter_move(g, move, code)) {
                window.set_move_text_visible(true);
                if (host.write_temp_game) host.write_temp_game();
                // The board shows the game's new last position.
                shown.take(g);
            }
        } else {
            const bool white = level.white_to_move;
            g.current_cbk_entry = entry;
            chess::read_position_key(g);
            level.white_to_move = white;
            // The level's counter is the plies played to it, one more than the
            // record ply; the move played counts, so that the move panel
            // numbers it as its button did.
            level.level_ply = numbered + 2;
            (void)chess::make_move(g, g.pending_move);
            level.white_to_move = !level.white_to_move;
            if (!set_board) {
                animate(g, g.pending_move, white);
            } else {
                window.draw_board(g);
                window.show_move_status(g, level.white_to_move);
            }
        }
        // 4. to 6.
        chess::make_position_key(g);
        BookMoves moves{};
        std::string eco = book_eco_text(eco_field(entry));
        const std::int32_t r = probe_book(book_name, g.current_cbk_entry, moves, eco, window);
        if (r == 0) {
            set_board = true;
            continue;
        }
        window.set_status_panel(result_panel, eco);
        n = r;
        set_board = false;
        line_ply = numbered + 1;
    }
}

}  // namespace

std::int32_t typed_record_number(const std::string& answer)
{
    const char* text = answer.c_str();
    while (*text == ' ') ++text;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded < 1 || rounded > 2147483647.0) return 0;
    return static_cast<std::int32_t>(rounded);
}

SearchBookResult search_position_from_book(chess::GameState& g, const std::string& book_name)
{
    SearchBookResult result;
    chess::WindowServices& window = g.services();
    // 1.
    window.set_busy_pointer(true);
    chess::make_position_key(g);
    BookMoves moves{};
    std::string eco;
    const std::int32_t r = probe_book(book_name, g.current_cbk_entry, moves, eco, window);
    window.set_busy_pointer(false);
    // 3.
    if (r == 0) {
        window.message_box("no matches found");
        return result;
    }
    // 2.
    result.record = r;
    window.set_status_panel(result_panel, eco);
    std::string text = "Position number:" + std::to_string(r) + " eco: " + eco + crlf + crlf;
    text += "Possible moves:" + crlf;
    for (const BookMove& m : decode_book_moves(g.level(), g.level().white_to_move, moves)) {
        text += " move: " + m.move + crlf;
    }
    text += crlf + "(book: " + book_name + book_extension + ")" + crlf + crlf + "browse position ?" + crlf + crlf;
    result.question = text;
    result.browse = window.ask_yes_no(text);
    return result;
}

}  // namespace korvane::openings
