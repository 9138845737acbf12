#include "chess/draw_rules.h"

#include "chess/board.h"
#include "chess/board_steps.h"
#include "chess/check.h"
#include "chess/material.h"

#include <vector>

namespace korvane::chess {

namespace {

constexpr double centre_weight = 1.0;
constexpr double opponent_half_weight = 2.5;
constexpr int fifty_move_plies = 100;
constexpr int repetition_count = 3;

bool on_board(int r, int f)
{
    return r >= first_square_index && r <= last_square_index && f >= first_square_index && f <= last_square_index;
}

bool in_zone(int r, int f, bool white, int mode)
{
    if (mode == centre_zone) return (r == 6 || r == 7) && (f == 6 || f == 7);
    if (mode == opponent_half_zone) return white ? r >= 7 : r <= 6;
    return false;
}

// Follows one line of a sliding piece and counts its controls. The line
// ends at the border or at the first occupied square (counted), but goes on
// through an own piece that moves along the same line (an own queen, an own
// bishop on a diagonal, an own rook on a straight line); an own pawn on a
// diagonal lets it go on for one more square only.
void count_line(const Position& pos, int r, int f, Step s, bool diagonal, bool white, int mode, int& count,
                int& zone)
{
    const std::uint8_t own_queen = white ? white_queen : black_queen;
    const std::uint8_t own_rook = white ? white_rook : black_rook;
    const std::uint8_t own_bishop = white ? white_bishop : black_bishop;
    const std::uint8_t own_pawn = white ? white_pawn : black_pawn;
    bool after_pawn = false;
    for (int k = 1; k <= 7; ++k) {
        const int cr = r + k * s.rank;
        const int cf = f + k * s.file;
        if (!on_board(cr, cf)) return;
        ++count;
        if (in_zone(cr, cf, white, mode)) ++zone;
        const std::uint8_t c = pos.at(cr, cf);
        if (diagonal && c == own_pawn) {
            after_pawn = true;
            continue;
        }
        if (after_pawn) return;
        if (c == empty_cell) continue;
        const bool through = c == own_queen || (diagonal && c == own_bishop) || (!diagonal && c == own_rook);
        if (!through) return;
    }
}

// Stream positions of the moves on the path from the start position to
// current_ply: the enclosing lines up to each variation's branch point, then
// the variation's own moves.
std::vector<int> path_to_current(const GameState& g)
{
    std::vector<int> path;
    struct Branch {
        std::size_t size;  // path length before the replaced move was taken off
        int replaced;      // stream position of the move the variation replaces
    };
    std::vector<Branch> branches;
    const int last = std::min(g.current_ply, g.ply_count - 1);
    for (int i = 0; i <= last; ++i) {
        const std::uint8_t b = g.move_bytes[static_cast<std::size_t>(i)];
        if (b == 255) {
            if (path.empty()) {
                branches.push_back({0, -1});
                continue;
            }
            branches.push_back({path.size(), path.back()});
            path.pop_back();
        } else if (b == 128) {
            if (branches.empty()) continue;
            const Branch br = branches.back();
            branches.pop_back();
            path.resize(br.size == 0 ? 0 : br.size - 1);
            if (br.replaced >= 0) path.push_back(br.replaced);
        } else {
            path.push_back(i);
        }
    }
    return path;
}

// What makes two positions the same for the repetition rule.
struct RepetitionKey {
    std::array<std::uint8_t, board_width * board_width> cells{};
    bool white_to_move = false;
    bool castling[4] = {};
    int ep_captures = 0;  // bit 0: capture from the lower file, bit 1: from the higher file

    bool operator==(const RepetitionKey&) const = default;
};

// Legal en-passant captures of the side to move on pos, as a bit set.
int legal_ep_captures(const Position& pos)
{
    if (!pos.ep_capture_open || pos.ep_file < first_square_index || pos.ep_file > last_square_index) return 0;
    const bool white = pos.white_to_move;
    const int r = white ? 7 : 6;
    const int landing = white ? r + 1 : r - 1;
    int bits = 0;
    for (int side = 0; side < 2; ++side) {
        const int f = pos.ep_file + (side == 0 ? -1 : 1);
        if (!on_board(r, f)) continue;
        const std::string text = concat({square_name(r, f), "x", square_name(landing, pos.ep_file), "e.p."});
        if (is_legal_move(pos, text, white)) bits |= 1 << side;
    }
    return bits;
}

RepetitionKey key_of(const Position& pos, bool white_to_move)
{
    RepetitionKey k;
    k.cells = pos.cells;
    k.white_to_move = white_to_move;
    k.castling[0] = pos.white_castle_short;
    k.castling[1] = pos.white_castle_long;
    k.castling[2] = pos.black_castle_short;
    k.castling[3] = pos.black_castle_long;
    Position side_view = pos;
    side_view.white_to_move = white_to_move;
    k.ep_captures = legal_ep_captures(side_view);
    return k;
}

// Key of the snapshot at ply p; the start snapshot holds the side not to move.
RepetitionKey snapshot_key(const GameState& g, int p)
{
    const Position& snap = g.ply_history[p];
    return key_of(snap, p == first_ply ? !snap.white_to_move : snap.white_to_move);
}

bool is_capture_or_pawn_move(const std::string& text)
{
    if (text.find('x') != std::string::npos) return true;
    return !text.empty() && text[0] >= 'a' && text[0] <= 'h';
}

}  // namespace

Control control_count(const Position& pos, int stop_value, bool white, int mode)
{
    int count = 0;
    int zone = 0;
    auto count_square = [&](int r, int f) {
        if (!on_board(r, f)) return;
        ++count;
        if (in_zone(r, f, white, mode)) ++zone;
    };
    for (int f = first_square_index; f <= last_square_index; ++f) {
        for (int r = first_square_index; r <= last_square_index; ++r) {
            const std::uint8_t p = pos.at(r, f);
            if (!is_piece(p) || is_black_piece(p) == white) continue;
            switch (piece_type(p)) {
            case pawn_type: {
                const int ahead = is_black_piece(p) ? -1 : 1;
                count_square(r + ahead, f - 1);
                count_square(r + ahead, f + 1);
                break;
            }
            case knight_type:
                for (const Step s : knight_jumps) count_square(r + s.rank, f + s.file);
                break;
            case king_type:
                for (const Step s : king_steps) count_square(r + s.rank, f + s.file);
                break;
            case bishop_type:
            case rook_type:
            case queen_type:
                if (piece_type(p) != rook_type) {
                    for (const Step s : diagonal_rays) count_line(pos, r, f, s, true, white, mode, count, zone);
                }
                if (piece_type(p) != bishop_type) {
                    for (const Step s : straight_rays) count_line(pos, r, f, s, false, white, mode, count, zone);
                }
                break;
            default: break;
            }
            if (count == stop_value) break;
        }
        if (count == stop_value) break;
    }
    Control result;
    result.count = count;
    if (mode == centre_zone) result.share = zone / centre_weight;
    if (mode == opponent_half_zone) result.share = zone / opponent_half_weight;
    return result;
}

bool check_draw(GameState& g)
{
    const std::vector<int> path = path_to_current(g);

    // 1. Threefold repetition along the path, the start position included.
    if (!path.empty()) {
        const RepetitionKey now = snapshot_key(g, path.back());
        int seen = snapshot_key(g, first_ply) == now ? 1 : 0;
        for (int p : path) {
            if (snapshot_key(g, p) == now) ++seen;
        }
        if (seen >= repetition_count) {
            g.services().set_status_panel(message_panel, repetition_message);
            return true;
        }
    }

    // 2. Fifty-move rule: plies since the last capture or pawn move.
    int quiet = 0;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const std::string& text = g.move_text[*it];
        if (text.empty()) continue;
        if (is_capture_or_pawn_move(text)) break;
        ++quiet;
    }
    if (quiet >= fifty_move_plies) {
        g.services().set_status_panel(message_panel, fifty_moves_message);
        return true;
    }

    // 3. Material that cannot mate.
    if (ending_class_of_position(g.level()) == "draw") {
        g.services().set_status_panel(message_panel, material_draw_message);
        return true;
    }
    return false;
}

}  // namespace korvane::chess
