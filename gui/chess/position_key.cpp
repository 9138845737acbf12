#include "chess/position_key.h"

#include "chess/game_state.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvane::chess {

namespace {

constexpr int pawn_map_squares = 48;
constexpr int king_slot_white = 1;
constexpr int king_slot_black = 18;

// Board indices (rank, file) of square k of the serpentine pawn-map order.
void pawn_map_square(int k, int& r, int& f)
{
    const int row = k / 8;          // 0 = second rank
    const int j = k % 8;
    r = 4 + row;                     // rank index of ranks 2..7
    f = first_square_index + (row % 2 == 0 ? j : 7 - j);
}

int pawn_map_shift(int k) { return 2 * (3 - k % 4); }

// First slot (1-based) of a piece kind; the second slot is next to it,
// above for White and below for Black.
int first_slot(std::uint8_t code)
{
    switch (code) {
    case white_queen: return 2;
    case white_rook: return 4;
    case white_bishop: return 6;
    case white_knight: return 8;
    case black_queen: return 17;
    case black_rook: return 15;
    case black_bishop: return 13;
    case black_knight: return 11;
    default: return 0;
    }
}

constexpr std::uint8_t slot_pieces[18] = {white_king,   white_queen,  white_queen,  white_rook,   white_rook,
                                          white_bishop, white_bishop, white_knight, white_knight, black_knight,
                                          black_knight, black_bishop, black_bishop, black_rook,   black_rook,
                                          black_queen,  black_queen,  black_king};

}  // namespace

std::int16_t CbkEntry::key_ply() const
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[key_ply_offset]) |
                                     static_cast<std::uint16_t>(bytes[key_ply_offset + 1] << 8));
}

void CbkEntry::set_key_ply(std::int16_t ply)
{
    const auto u = static_cast<std::uint16_t>(ply);
    bytes[key_ply_offset] = static_cast<std::uint8_t>(u & 0xFF);
    bytes[key_ply_offset + 1] = static_cast<std::uint8_t>(u >> 8);
}

namespace {

// The two bits of a cell in the pawn map: White pawn 10, Black pawn 00,
// anything else (empty or a piece) 01.
constexpr std::array<std::uint8_t, 256> pawn_map_codes = [] {
    std::array<std::uint8_t, 256> codes{};
    codes.fill(1);
    codes[white_pawn] = 2;
    codes[black_pawn] = 0;
    return codes;
}();

// The eight playing cells of rank index r, files a to h.
const std::uint8_t* playing_cells(const Position& pos, int r)
{
    return pos.cells.data() + static_cast<std::size_t>((r - 1) * board_width + first_square_index - 1);
}

// Four codes packed into one pawn-map byte, the first in the highest bits.
std::uint8_t pawn_map_byte(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return static_cast<std::uint8_t>(a << 6 | b << 4 | c << 2 | d);
}

}  // namespace

void make_position_key(GameState& g)
{
    const Position& pos = g.level();
    CbkEntry& e = g.current_cbk_entry;
    auto pawn_map = e.pawn_map();
    // Row by row in the serpentine order of pawn_map_square: the files a to
    // h on the second rank, h to a on the third, and so on.
    for (int row = 0; row < pawn_map_squares / 8; ++row) {
        const std::uint8_t* cells = playing_cells(pos, 4 + row);
        std::array<unsigned, 8> c{};
        for (std::size_t j = 0; j < c.size(); ++j) c[j] = pawn_map_codes[cells[j]];
        const auto at = static_cast<std::size_t>(2 * row);
        if (row % 2 == 0) {
            pawn_map[at] = pawn_map_byte(c[0], c[1], c[2], c[3]);
            pawn_map[at + 1] = pawn_map_byte(c[4], c[5], c[6], c[7]);
        } else {
            pawn_map[at] = pawn_map_byte(c[7], c[6], c[5], c[4]);
            pawn_map[at + 1] = pawn_map_byte(c[3], c[2], c[1], c[0]);
        }
    }

    auto slots = e.piece_squares();
    std::fill(slots.begin(), slots.end(), std::uint8_t{0});
    // One scan, rank 1 to 8 and file a to h; the slots of the two colours
    // are apart, so scanning both colours together keeps each colour's order.
    for (int r = first_square_index; r <= last_square_index; ++r) {
        const int rank = r - 2;
        const std::uint8_t* cells = playing_cells(pos, r);
        std::uint64_t row = 0;
        std::memcpy(&row, cells, sizeof row);
        // The top bit of each byte of the rank that holds a piece other than
        // a pawn: neither empty nor border, and not of the pawn type.
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
        constexpr std::uint64_t tops = 0x8080808080808080ULL;
        const auto zero_bytes = [](std::uint64_t v) { return ~(((v & low7) + low7) | v) & tops; };
        const std::uint64_t pieces =
            ~zero_bytes(row) & ~zero_bytes(~row) & ~zero_bytes((row & (ones * 7)) ^ (ones * pawn_type)) & tops;
        for (std::uint64_t m = pieces; m != 0; m &= m - 1) {
            const int f = first_square_index + std::countr_zero(m) / 8;
            const std::uint8_t c = cells[f - first_square_index];
            const int colour = is_black_piece(c) ? 1 : 0;
            const int file = f - 2;
            const auto square = static_cast<std::uint8_t>(((colour == 0 ? rank : 9 - rank) << 4) | file);
            int slot = 0;
            if (c == white_king) {
                slot = king_slot_white;
            } else if (c == black_king) {
                slot = king_slot_black;
            } else {
                slot = first_slot(c);
                if (slot == 0) continue;
                if (slots[static_cast<std::size_t>(slot - 1)] != 0) slot += colour == 0 ? 1 : -1;
            }
            slots[static_cast<std::size_t>(slot - 1)] = square;
        }
    }
    e.set_key_ply(static_cast<std::int16_t>(pos.white_to_move ? pos.level_ply : -pos.level_ply));
}

void read_position_key(GameState& g)
{
    Position& pos = g.level();
    const CbkEntry& e = g.current_cbk_entry;
    for (int r = first_square_index; r <= last_square_index; ++r) {
        for (int f = first_square_index; f <= last_square_index; ++f) pos.at(r, f) = empty_cell;
    }
    const auto pawn_map = e.pawn_map();
    for (int k = 0; k < pawn_map_squares; ++k) {
        int r = 0;
        int f = 0;
        pawn_map_square(k, r, f);
        const int code = (pawn_map[static_cast<std::size_t>(k / 4)] >> pawn_map_shift(k)) & 3;
        if (code == 1) pos.at(r, f) = empty_cell;
        if (code == 2) pos.at(r, f) = white_pawn;
        if (code == 0) pos.at(r, f) = black_pawn;
    }
    const auto slots = e.piece_squares();
    for (int s = 1; s <= 18; ++s) {
        const std::uint8_t b = slots[static_cast<std::size_t>(s - 1)];
        if (b == 0) continue;
        const int file = b & 15;
        const int rank = s <= 9 ? (b >> 4) : 9 - (b >> 4);
        if (file < 1 || file > 8 || rank < 1 || rank > 8) continue;  // not a square of the board
        pos.at(rank + 2, file + 2) = slot_pieces[s - 1];
    }
    pos.ep_file = 0;
    pos.white_ep_marker = 0;
    pos.black_ep_marker = 0;
    pos.ep_capture_open = false;
    g.current_ply = e.key_ply();
    pos.level_ply = e.key_ply();
}

int key_pawn_count(const CbkEntry& e)
{
    int count = 0;
    for (const std::uint8_t b : e.pawn_map()) count += pawn_count_table[b];
    return count;
}

int compare_pawn_keys(const CbkEntry& a, const CbkEntry& b)
{
    const int pa = key_pawn_count(a);
    const int pb = key_pawn_count(b);
    if (pa != pb) return pa > pb ? -1 : 1;
    const auto ma = a.pawn_map();
    const auto mb = b.pawn_map();
    for (std::size_t i = 0; i < CbkEntry::pawn_map_size; ++i) {
        if (ma[i] != mb[i]) return ma[i] > mb[i] ? -1 : 1;
    }
    return 0;
}

int compare_position_keys(const CbkEntry& a, const CbkEntry& b)
{
    if (const int c = compare_pawn_keys(a, b); c != 0) return c;
    const auto sa = a.piece_squares();
    const auto sb = b.piece_squares();
    for (std::size_t i = 0; i < CbkEntry::piece_squares_size; ++i) {
        if (sa[i] != sb[i]) return sa[i] < sb[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace korvane::chess
