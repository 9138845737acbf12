/*
 * Turns a book's back links into child lists and then walks them. build_tree_pointers fills a
 * TreePointers once. walk_opening_tree then calls walk_book_tree again and again, each call
 * descending to the next finished record, and climbs one parent field read from the book. A
 * TreeWalk carries the visited flags and ECO counters from step to step, and it must be sized to
 * the same record count as the pointers. book_move_from_parent is separate: it compares the
 * positions of a record and its predecessor square by square to name the move between them.
 */
#include "openings/opening_tree.h"

#include "chess/board.h"
#include "chess/notation.h"

#include <algorithm>
#include <cctype>

namespace korvane::openings {

namespace {

constexpr int activity_panel = 10;
constexpr int eco_codes = 500;

// A record whose chain of parent links comes back to itself, or 0 when
// every chain ends at a record without parent. The builder gives every new
// record a parent made before it, so only a damaged book has such a loop;
// the walk climbs these links and would go round it.
std::int32_t record_in_parent_loop(const std::vector<std::int32_t>& parents)
{
    // 0: not yet followed; 1: on the chain being followed; 2: its chain ends.
    std::vector<std::uint8_t> state(parents.size(), 0);
    std::vector<std::int32_t> chain;
    // Example: with parents {_, 0, 3, 2}, record 1 climbs to 0 and is marked ended. Record 2 marks
    // 2 and 3 as on the chain, climbs back to 2, and 2 is returned.
    for (std::size_t i = 1; i < parents.size(); ++i) {
        chain.clear();
        auto r = static_cast<std::int32_t>(i);
        while (r >= 1 && state[static_cast<std::size_t>(r)] == 0) {
            state[static_cast<std::size_t>(r)] = 1;
            chain.push_back(r);
            r = parents[static_cast<std::size_t>(r)];
        }
        if (r >= 1 && state[static_cast<std::size_t>(r)] == 1) return r;
        for (const std::int32_t c : chain) state[static_cast<std::size_t>(c)] = 2;
    }
    return 0;
}

}  // namespace

std::string build_tree_pointers(TreePointers& pointers, const BookFile& book, const std::string& book_name,
                                chess::WindowServices& window, TreeProgress& progress)
{
    const std::int32_t n = book.record_count();
    // 1.
    pointers = TreePointers{};
    pointers.book_name = book_name;
    pointers.children.assign(static_cast<std::size_t>(n) + 1, {});
    pointers.child_games.assign(static_cast<std::size_t>(n) + 1, {});
    pointers.first_game.assign(static_cast<std::size_t>(n) + 1, 0);
    pointers.eco.assign(static_cast<std::size_t>(n) + 1, 0);
    progress.clear_stop_request();
    // 2.
    window.set_busy_pointer(true);
    progress.set_progress_range(1, std::max(1, n));
    progress.set_progress_visible(true);
    window.set_status_panel(activity_panel, "Creating pointers");
    std::string error;
    CbkEntry record;
    // Only the first parent of each record is kept, for the loop check below; parent2 links take
    // no part in it.
    std::vector<std::int32_t> parents(static_cast<std::size_t>(n) + 1, 0);
    // 3.
    for (std::int32_t i = 1; i <= n; ++i) {
        progress.set_progress_value(i);
        window.process_events();
        if (!book.read(i, record)) {
            error = record_out_of_range_message(book, i);
            break;
        }
        const std::int32_t p = parent(record);
        const std::int32_t q = parent2(record);
        // Only q is bounded below: a p below 1 marks a root, while a negative q would index
        // outside the vectors.
        if (p > n || q > n || q < 0) {
            error = record_out_of_range_message(book, p > n ? p : q);
            break;
        }
        const auto u = static_cast<std::size_t>(i);
        parents[u] = p;
        pointers.first_game[u] = first_game(record);
        // Adding 32768 before the remainder keeps the result non-negative for any field of -32768
        // or more.
        pointers.eco[u] = (eco_field(record) + 32768) % eco_subcode_factor;
        const std::int32_t g = games(record);
        if (p < 1) {
            // Each record without a parent overwrites root, so root ends as the last such record.
            pointers.root = i;
        } else {
            pointers.children[static_cast<std::size_t>(p)].push_back(i);
            pointers.child_games[static_cast<std::size_t>(p)].push_back(g);
        }
        // A record with a second parent is listed under both parents, so the walk can reach it
        // along either line. child_games stays slot-aligned with children.
        if (q > 0) {
            pointers.children[static_cast<std::size_t>(q)].push_back(i);
            pointers.child_games[static_cast<std::size_t>(q)].push_back(g);
        }
    }
    // A damaged book whose parent links loop is refused.
    if (error.empty()) {
        if (const std::int32_t looped = record_in_parent_loop(parents); looped != 0)
            error = parent_loop_message(book, looped);
    }
    // 4.
    progress.set_progress_visible(false);
    window.set_status_panel(activity_panel, "");
    window.set_busy_pointer(false);
    if (!error.empty()) {
        // On failure the partly filled pointers are dropped, so built stays false and the next run
        // builds them again.
        pointers = TreePointers{};
        return error;
    }
    pointers.built = true;
    return {};
}

TreeWalk::TreeWalk(std::int32_t record_count, int branches, int games_in_line)
    : visited(static_cast<std::size_t>(record_count) + 1, false),
      line_counter(static_cast<std::size_t>(record_count) + 1, 0),
      eco_counter(eco_codes, eco_counter_start),
      book_branches(branches),
      book_games_in_line(games_in_line)
{
}

std::int32_t walk_book_tree(const TreePointers& pointers, TreeWalk& walk, std::int32_t r,
                            chess::WindowServices& window, TreeProgress& progress)
{
    const auto e = [&](std::int32_t x) { return pointers.eco[static_cast<std::size_t>(x)]; };
    // Records of A00 and without ECO code never take a counter.
    const auto take_counter = [&](std::int32_t x) {
        const std::int32_t code = e(x);
        // Code c uses eco_counter[c - 1], so codes 2..500 fit the 500 entries.
        if (code >= 2 && code <= eco_codes)
            walk.line_counter[static_cast<std::size_t>(x)] = walk.eco_counter[static_cast<std::size_t>(code - 1)];
    };
    int depth = 1;
    for (;;) {
        // 1.
        if (r == 0) return r;
        const auto& children = pointers.children[static_cast<std::size_t>(r)];
        const auto& child_games = pointers.child_games[static_cast<std::size_t>(r)];
        // 2. A leaf.
        if (children.empty()) {
            walk.nodes.push_back(r);
            take_counter(r);
            return r;
        }
        // 3. The most played unvisited child; of equal counts the earliest slot.
        std::int32_t pick = 0;
        std::int32_t pick_games = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // The strict > means a child with 0 games is never picked, and equal counts keep the
            // earliest slot. For example, counts {5, 9, 9} pick the second slot.
            if (!walk.visited[static_cast<std::size_t>(children[i])] && child_games[i] > pick_games) {
                pick = children[i];
                pick_games = child_games[i];
            }
        }
        // 4. Every child visited.
        if (pick == 0) {
            // A record whose only child is visited ends the step without becoming a node or taking
            // a counter.
            if (children.size() < 2) return r;
            std::int64_t sum = 0;
            for (std::size_t i = 0; i < std::min(children.size(), games_sum_slots); ++i) sum += child_games[i];
            // Only the first games_sum_slots children count toward the sum. A table node takes its
            // counter before the decrement. With fresh counters, the first node of a code gets
            // 1000 (sub-code 99), and records of that code taken later get 999 (sub-code 98).
            if (sum >= walk.book_games_in_line && static_cast<int>(children.size()) >= walk.book_branches) {
                walk.nodes.push_back(r);
                take_counter(r);
                const std::int32_t code = e(r);
                if (code >= 2 && code <= eco_codes) --walk.eco_counter[static_cast<std::size_t>(code - 1)];
                return r;
            }
            // With too few branches or games, the record still takes its code's current counter
            // but adds no node.
            take_counter(r);
            return r;
        }
        // 5.
        r = pick;
        // Each record on the way down takes its code's counter as it stands now, overwriting the
        // value from any earlier step.
        take_counter(r);
        // 6.
        window.process_events();
        // A stop ends the step at the child just entered. The request is cleared here, and
        // walk.stopped ends the outer loop.
        if (progress.stop_requested()) {
            progress.clear_stop_request();
            walk.stopped = true;
            return r;
        }
        // 7.
        if (++depth > walk_depth_max) return r;
        // 8. Walk on from the child.
    }
}

std::int32_t walk_opening_tree(const TreePointers& pointers, TreeWalk& walk, const BookFile& book,
                               std::int32_t start, chess::WindowServices& window, TreeProgress& progress,
                               std::string& error)
{
    // 1.
    walk.nodes.clear();
    bool done = false;
    progress.clear_stop_request();
    walk.stopped = false;
    // A start outside 1..N skips the loop, and the start itself is returned.
    std::int32_t r = start;
    const std::int32_t n = book.record_count();
    std::int64_t steps = 0;
    CbkEntry record;
    // 2.
    while (r >= 1 && r <= n && !done && !walk.stopped) {
        r = walk_book_tree(pointers, walk, r, window, progress);
        // Marking the record a step ends at makes later steps pass over it when they pick
        // children.
        walk.visited[static_cast<std::size_t>(r)] = true;
        if (r == start) done = true;
        if (!book.read(r, record)) {
            error = record_out_of_range_message(book, r);
            return 0;
        }
        // The climb follows the parent field, not parent2, so a record reached through its second
        // parent still returns along its first.
        r = parent(record);
        if (r > n || r < 0) {
            error = record_out_of_range_message(book, r);
            return 0;
        }
        // A parent loop in a damaged book could climb for ever.
        if (++steps > n) break;
    }
    // 3.
    window.set_busy_pointer(false);
    // After the start record is finished, this is the start's parent, which is 0 for a record
    // without a parent.
    return r;
}

std::string book_move_from_parent(const std::string& book_name, std::int32_t record_no, std::int32_t& parent_no,
                                  std::int32_t& parent_out, chess::GameState& work, chess::WindowServices& window)
{
    // 1. and 2.
    auto opened = BookFile::open(book_name);
    // A failed open shows its message, and the function then returns "" like a move that cannot be
    // named.
    if (auto* message = std::get_if<std::string>(&opened)) {
        window.message_box(*message, file_message_icon(*message));
        return {};
    }
    const BookFile& book = std::get<BookFile>(opened);
    // 3.
    CbkEntry& entry = work.current_cbk_entry;
    if (!book.read(record_no, entry)) {
        window.message_box(record_out_of_range_message(book, record_no), chess::MessageIcon::critical);
        return {};
    }
    parent_out = parent(entry);
    // 4.
    work.board_level = 0;
    chess::read_position_key(work);
    // The record's position is copied out of board[0] before the parent's position is read into
    // the same level.
    const chess::Position record_position = work.board[0];
    // 5.
    if (parent_no == 0) parent_no = parent(entry);
    // 6.
    if (parent_no == 0) {
        // With no predecessor, the scratch game gets the start position and no move is named.
        chess::setup_start_position(work);
        return {};
    }
    if (!book.read(parent_no, entry)) {
        window.message_box(record_out_of_range_message(book, parent_no), chess::MessageIcon::critical);
        return {};
    }
    chess::read_position_key(work);
    chess::Position& level = work.board[0];
    // 7. The differing squares, first rank first, file a first.
    struct Square {
        int r, f;
    };
    // The number of differing squares chooses the case: 2 for a plain move, 3 for an en-passant
    // capture (origin, captured pawn, destination), 4 for castling.
    std::vector<Square> diff;
    for (int r = chess::first_square_index; r <= chess::last_square_index; ++r) {
        for (int f = chess::first_square_index; f <= chess::last_square_index; ++f) {
            if (record_position.at(r, f) != level.at(r, f)) diff.push_back({r, f});
        }
    }
    // The side to move is the side of the piece that moves.
    const auto side_of = [&](const Square& s) {
        const std::uint8_t piece = level.at(s.r, s.f);
        if (piece != chess::empty_cell) level.white_to_move = !chess::is_black_piece(piece);
    };
    std::string text;
    if (diff.size() == 2) {
        // 8. An ordinary move or a promotion.
        Square from = diff[0];
        Square to = diff[1];
        // diff[0] comes first in scan order. When the record's position is empty at diff[1], the
        // piece left diff[1], so the two squares are swapped.
        if (record_position.at(diff[1].r, diff[1].f) == chess::empty_cell) std::swap(from, to);
        std::string promo;
        const std::uint8_t arrived = record_position.at(to.r, to.f);
        // When the piece that arrives differs from the one that left, the move is a promotion,
        // named by the upper-case letter of the arrived piece.
        if (arrived != level.at(from.r, from.f)) {
            if (const auto letter = chess::piece_letter_from_code(arrived))
                promo = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(*letter))));
        }
        side_of(from);
        text = chess::coordinate_move_to_san(work, from.r, from.f, to.r, to.f, promo);
        // When the side taken from the moving piece yields no move, the other side is tried once.
        if (text.empty()) {
            level.white_to_move = !level.white_to_move;
            text = chess::coordinate_move_to_san(work, from.r, from.f, to.r, to.f, promo);
        }
    } else if (diff.size() == 3) {
        // 9. An en-passant capture: the destination is on the 6th or 3rd rank.
        const auto dest = std::find_if(diff.begin(), diff.end(), [](const Square& s) { return s.r == 8 || s.r == 5; });
        if (dest != diff.end()) {
            // The captured pawn stands on the destination's file, so the origin is the differing
            // square on another file. For example, exd6 en passant changes e5, d5 and d6, and e5
            // is chosen.
            const auto origin = std::find_if(diff.begin(), diff.end(), [&](const Square& s) {
                return (s.r != dest->r || s.f != dest->f) && s.f != dest->f;
            });
            if (origin != diff.end()) {
                level.ep_file = dest->f;
                side_of(*origin);
                text = chess::coordinate_move_to_san(work, origin->r, origin->f, dest->r, dest->f, "");
            }
        }
    } else if (diff.size() == 4) {
        // 10. Castling.
        const bool queen_side = std::any_of(diff.begin(), diff.end(), [](const Square& s) { return s.f == 5; });
        // Only the files of the changed squares choose the side of castling; no side to move is
        // set here.
        text = queen_side ? "O-O-O" : "O-O";
    }
    // 11. Any other count names no move.
    return text;
}

}  // namespace korvane::openings
