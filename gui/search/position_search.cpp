#include "search/position_search.h"

#include "chess/board.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "gamefiles/cbf_record.h"

#include <algorithm>
#include <string_view>

namespace korvane::search {

namespace {

const std::string crlf = "\r\n";
constexpr const char* eco_first = "A00";
constexpr const char* eco_last = "E99";
constexpr int window_reach = 2;  // plies either side of the target's counter
constexpr std::uint8_t end_of_game = 0;
constexpr std::uint8_t variation_start = 255;
constexpr std::uint8_t variation_end = 128;
constexpr std::uint8_t comment_flag = 128;
constexpr int white_side = 0;
constexpr int black_side = 1;
constexpr int second_rank_index = 4;
constexpr int seventh_rank_index = 9;

std::string first_chars(const std::string& text, std::size_t n) { return text.substr(0, std::min(n, text.size())); }

// The three-character ECO text of an ECO number (letter 65 + (n - 1) div
// 100, two digits), empty for 0, written into buffer.
std::string_view eco_code_text(int n, std::array<char, 3>& buffer)
{
    if (n <= 0) return {};
    buffer[0] = static_cast<char>('A' + (n - 1) / 100);
    buffer[1] = static_cast<char>('0' + (n - 1) % 100 / 10);
    buffer[2] = static_cast<char>('0' + (n - 1) % 10);
    return {buffer.data(), buffer.size()};
}

}  // namespace

EcoWindow position_eco_window(const std::string& hdr_eco, int position_search_mode)
{
    const std::string code = first_chars(hdr_eco, 3);
    // A game without a code (a new or set-up game) has no code to search
    // around: its window is every code, so that the search still finds the
    // games that reach the position.
    if (code.empty() && position_search_mode >= 1 && position_search_mode <= 3) return {eco_first, eco_last};
    switch (position_search_mode) {
    case 1: return {code, code};
    case 2: return {first_chars(code, 2) + "0", first_chars(code, 2) + "9"};
    case 3: return {first_chars(code, 1) + "00", first_chars(code, 1) + "99"};
    case 4: return {eco_first, eco_last};
    default: return {};
    }
}

std::string position_no_match_message(const EcoWindow& window, int position_search_mode)
{
    const std::string range = window.lower == window.upper ? window.lower : window.lower + "-" + window.upper;
    std::string text = "No matches found" + crlf + crlf + "Current search criteria: " + range + crlf;
    // No hint when the window already holds every code.
    const bool every_code = window.lower == eco_first && window.upper == eco_last;
    if (position_search_mode < 4 && !every_code)
        text += "Try to enlarge your search criteria (by Options - Search options)";
    return text;
}

PositionTarget make_position_target(const chess::GameState& shown, PositionSearchKind kind, int position_search_mode)
{
    PositionTarget target;
    target.kind = kind;
    target.ply = shown.board[0].level_ply;
    target.eco = position_eco_window(shown.header.hdr_eco, position_search_mode);
    auto scratch = std::make_unique<chess::GameState>();
    scratch->board[0] = shown.level();
    chess::make_position_key(*scratch);
    target.key = scratch->current_cbk_entry;
    return target;
}

PositionSearch::PositionSearch(const PositionTarget& target) : target_(target), work_(std::make_unique<chess::GameState>())
{
    chess::GameState& g = *work_;
    chess::setup_start_position(g);
    start_ = g.board[0];
    start_.white_ep_marker = 0;
    start_.black_ep_marker = 0;
    start_.level_ply = 0;

    // What the target's key holds: its pawns exactly, and the pieces it keys.
    g.current_cbk_entry = target_.key;
    chess::clear_with_border(g.board[0]);
    chess::read_position_key(g);
    const chess::Position& keyed = g.board[0];
    for (int r = chess::first_square_index; r <= chess::last_square_index; ++r) {
        for (int f = chess::first_square_index; f <= chess::last_square_index; ++f) {
            const std::uint8_t c = keyed.at(r, f);
            if (!chess::is_piece(c)) continue;
            const int side = chess::is_black_piece(c) ? black_side : white_side;
            ++reach_.men[static_cast<std::size_t>(side)];
            if (chess::piece_type(c) == chess::pawn_type) ++reach_.pawns[static_cast<std::size_t>(side)];
        }
    }
    for (int f = 0; f < 8; ++f) {
        reach_.white_second_rank[static_cast<std::size_t>(f)] =
            keyed.at(second_rank_index, chess::first_square_index + f) == chess::white_pawn ? 1 : 0;
        reach_.black_seventh_rank[static_cast<std::size_t>(f)] =
            keyed.at(seventh_rank_index, chess::first_square_index + f) == chess::black_pawn ? 1 : 0;
    }
    g.board[0] = start_;
}

PositionSearch::~PositionSearch() = default;

bool PositionSearch::admitted(std::span<const std::uint8_t, 14> header) const
{
    using namespace gamefiles;
    if ((header[hdr_flags_byte] & cbf_flag_setup) != 0) return false;
    if (target_.scope == PositionScope::main_line) return true;
    std::array<char, 3> buffer{};
    const std::string_view eco = eco_code_text(
        eco_number_from_header(header[hdr_player_len_byte], header[hdr_source_len_byte], header[hdr_flags_byte]),
        buffer);
    if (eco.empty()) return true;
    return eco >= std::string_view(target_.eco.lower) && eco <= std::string_view(target_.eco.upper);
}

// Pawns never go back and men never return: once the position lacks a pawn
// or a man that the target's key holds, no position reached from it can
// have the target's key (or, for the pawn search, its pawn map).
bool PositionSearch::out_of_reach(const chess::Position& pos) const
{
    for (int f = 0; f < 8; ++f) {
        if (reach_.white_second_rank[static_cast<std::size_t>(f)] != 0 &&
            pos.at(second_rank_index, chess::first_square_index + f) != chess::white_pawn)
            return true;
        if (reach_.black_seventh_rank[static_cast<std::size_t>(f)] != 0 &&
            pos.at(seventh_rank_index, chess::first_square_index + f) != chess::black_pawn)
            return true;
    }
    std::array<int, 2> pawns{};
    std::array<int, 2> men{};
    for (int r = chess::first_square_index; r <= chess::last_square_index; ++r) {
        for (int f = chess::first_square_index; f <= chess::last_square_index; ++f) {
            const std::uint8_t c = pos.at(r, f);
            if (!chess::is_piece(c)) continue;
            const auto side = static_cast<std::size_t>(chess::is_black_piece(c) ? black_side : white_side);
            ++men[side];
            if (chess::piece_type(c) == chess::pawn_type) ++pawns[side];
        }
    }
    for (std::size_t side = 0; side < 2; ++side) {
        if (pawns[side] < reach_.pawns[side]) return true;
        if (target_.kind == PositionSearchKind::position && men[side] < reach_.men[side]) return true;
    }
    return false;
}

GameTestResult PositionSearch::test(std::span<const std::uint8_t> stored)
{
    using namespace gamefiles;
    // A record shorter than its header, or one whose header is zeroed, is damaged.
    if (decode_record_head(codec_, stored, false)) return GameTestResult::error;
    const auto& h = codec_.cbf_header_buf;
    if (!admitted(std::span<const std::uint8_t, 14>(h.data(), h.size()))) return GameTestResult::no_match;
    const std::size_t moves_at =
        static_cast<std::size_t>(cbf_header_size + (h[hdr_player_len_byte] & 63) + (h[hdr_source_len_byte] & 63));
    const int moves = h[hdr_moves_high] * 256 + h[hdr_moves_low];
    const std::size_t count = moves > 0 ? static_cast<std::size_t>(moves - 1) : 0;
    if (moves_at + count > stored.size()) return GameTestResult::error;
    if (count > static_cast<std::size_t>(chess::stream_size)) return GameTestResult::error;
    ++replayed_;
    return replay(stored, moves_at, count);
}

// Steps 4 and 5 of the search: the stream is walked from its first byte
// with the level operations; the position after each move whose ply counter
// p lies in t - 2 .. t + 2 is keyed and compared; the first move past the
// window ends the game. Move bytes are unscrambled as the walk reaches them.
// In the main-line scope the start position and the position after every
// main-line move are compared instead, and only the end of the game, or a
// position from which the target is out of reach, ends it.
GameTestResult PositionSearch::replay(std::span<const std::uint8_t> stored, std::size_t moves_at, std::size_t count)
{
    chess::GameState& g = *work_;
    g.board_level = 0;
    g.board[0] = start_;
    const int t = target_.ply;
    const bool main_line = target_.scope == PositionScope::main_line;
    if (main_line) {
        chess::make_position_key(g);
        if (chess::compare_position_keys(target_.key, g.current_cbk_entry) == 0) return GameTestResult::match;
    }
    const std::uint8_t* source = stored.data() + moves_at;
    std::size_t decoded = 0;
    std::uint8_t mask = count >= 2 ? gamefiles::move_byte_mask(count, 1) : 0;
    constexpr std::uint8_t inverse_of_factor = 183;  // 7 x 183 = 1 mod 256
    auto byte = [&](std::size_t i) -> std::uint8_t {
        if (i >= count) return end_of_game;
        while (decoded <= i) {
            if (decoded == 0) {
                bytes_[0] = source[0];
            } else {
                bytes_[decoded] = source[decoded] ^ mask;
                mask = static_cast<std::uint8_t>(mask * inverse_of_factor);
            }
            ++decoded;
        }
        return bytes_[i];
    };

    int depth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = byte(i);
        if (b == end_of_game) return GameTestResult::no_match;
        if (b == variation_start) {
            // A variation follows a move or the end of a sibling variation.
            const std::uint8_t before = i == 0 ? variation_start : byte(i - 1);
            if (before == variation_start) return GameTestResult::error;
            ++depth;
            if (before != variation_end && chess::enter_variation_level(g)) return GameTestResult::error;
            chess::recall_stashed_position(g);
            continue;
        }
        if (b == variation_end) {
            if (depth == 0) return GameTestResult::error;
            --depth;
            if (byte(i + 1) != variation_start) chess::leave_variation_level(g);
            continue;
        }
        if (byte(i + 1) == variation_start && chess::stash_position(g)) return GameTestResult::error;
        chess::Position& pos = g.level();
        const int p = pos.level_ply;
        if (!main_line && p > t + window_reach) return GameTestResult::no_match;
        if (depth == 0 && out_of_reach(pos)) {
            ++dropped_;
            return GameTestResult::no_match;
        }
        const int code = b & ~comment_flag;
        (void)chess::generate_moves(pos, code, pos.white_to_move, g.move_list);
        const std::string_view move = g.move_list[code];
        if (move.empty() || chess::make_move(pos, move)) return GameTestResult::error;
        if (main_line ? depth == 0 : p >= t - window_reach) {
            chess::make_position_key(g);
            if (target_.kind == PositionSearchKind::pawn_structure) {
                const int r = chess::compare_pawn_keys(target_.key, g.current_cbk_entry);
                if (r < 0) return GameTestResult::no_match;
                if (r == 0) return GameTestResult::match;
            } else if (chess::compare_position_keys(target_.key, g.current_cbk_entry) == 0) {
                return GameTestResult::match;
            }
        }
        pos.white_to_move = !pos.white_to_move;
        ++pos.level_ply;
    }
    return GameTestResult::no_match;
}

}  // namespace korvane::search
