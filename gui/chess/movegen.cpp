#include "chess/movegen.h"

#include "chess/board_steps.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace korvane::chess {

namespace {

constexpr char promotion_letters[4] = {'Q', 'R', 'B', 'N'};

// Bit (file * 8 + rank) of the square on rank r, file f of the board.
constexpr int square_bit(int r, int f) { return (f - first_square_index) * 8 + (r - first_square_index); }

// Writes a plain entry's long text: letter (0 for a pawn), from-square, sep, to-square, suffix.
void write_text(MoveText& out, char letter, int from_bit, char sep, int to_bit, const char* suffix = nullptr)
{
    char* p = out.chars.data();
    std::size_t n = 0;
    if (letter != 0) p[n++] = letter;
    p[n++] = static_cast<char>('a' + from_bit / 8);
    p[n++] = static_cast<char>('1' + from_bit % 8);
    p[n++] = sep;
    p[n++] = static_cast<char>('a' + to_bit / 8);
    p[n++] = static_cast<char>('1' + to_bit % 8);
    if (suffix != nullptr) {
        while (*suffix != 0 && n < MoveText::capacity) p[n++] = *suffix++;
    }
    out.length = static_cast<std::uint8_t>(n);
}

// Builds entries of the list in place; remembers an overflow instead of
// writing past the list.
class Writer {
public:
    explicit Writer(MoveList& list) : list_(list) {}
    // Only entries of plain moves to target (two characters, "" for none)
    // get their text; the others keep their place with an empty text.
    Writer(MoveList& list, std::string_view target) : list_(list), filter_(true)
    {
        if (target.size() == 2) {
            want_file_ = target[0];
            want_rank_ = target[1];
        }
    }

    bool overflow() const { return overflow_; }

    // letter (0 for none) + from-square + sep + to-square + suffix.
    void add(char letter, int fr, int ff, char sep, int tr, int tf, const char* suffix = nullptr)
    {
        MoveText* slot = list_.push_slot();
        if (slot == nullptr) {
            overflow_ = true;
            return;
        }
        if (filter_ && suffix == nullptr &&
            (static_cast<char>(tf + 94) != want_file_ || static_cast<char>('0' + tr - 2) != want_rank_)) {
            return;  // keeps its place, empty
        }
        write_text(*slot, letter, square_bit(fr, ff), sep, square_bit(tr, tf), suffix);
    }

    void add_text(std::string_view text)
    {
        if (!list_.push(text)) overflow_ = true;
    }

private:
    MoveList& list_;
    bool overflow_ = false;
    bool filter_ = false;
    char want_file_ = 0;
    char want_rank_ = 0;
};

bool is_enemy(std::uint8_t t, bool white) { return white ? (t & 15) > 7 : (t & 15) <= 7; }

// Adds the entry of one target of a king, knight or sliding piece; returns
// true when a sliding ray goes on past the target.
template <typename Out>
bool add_target(const Position& pos, Out& w, char letter, int r, int f, int tr, int tf, bool white)
{
    const std::uint8_t t = pos.at(tr, tf);
    if (t == border_cell) return false;
    if (t == empty_cell) {
        w.add(letter, r, f, '-', tr, tf);
        return true;
    }
    if (is_enemy(t, white)) w.add(letter, r, f, 'x', tr, tf);
    return false;
}

template <typename Out>
void add_rays(const Position& pos, Out& w, char letter, int r, int f, bool white, int first, int last)
{
    for (int d = first; d <= last; ++d) {
        const Step s = queen_rays[d];
        for (int k = 1; k <= 7; ++k) {
            if (!add_target(pos, w, letter, r, f, r + k * s.rank, f + k * s.file, white)) break;
        }
    }
}

template <typename Out>
void add_king(const Position& pos, Out& w, int r, int f, bool white)
{
    for (const Step s : king_steps) add_target(pos, w, 'K', r, f, r + s.rank, f + s.file, white);
    const int home = white ? 3 : 10;
    const std::uint8_t rook = white ? white_rook : black_rook;
    if (r == home && f == 7) {
        if (pos.at(home, 10) == rook && pos.at(home, 9) == empty_cell && pos.at(home, 8) == empty_cell) {
            w.add_text("O-O");
        }
        if (pos.at(home, 3) == rook && pos.at(home, 4) == empty_cell && pos.at(home, 5) == empty_cell &&
            pos.at(home, 6) == empty_cell) {
            w.add_text("O-O-O");
        }
    }
}

template <typename Out>
void add_pawn(const Position& pos, Out& w, int r, int f, bool white)
{
    const int ahead = white ? 1 : -1;
    const int start_rank = white ? 4 : 9;
    const int last_before_promotion = white ? 9 : 4;
    const int ep_rank = white ? 7 : 6;
    const int r1 = r + ahead;
    const bool one_empty = pos.at(r1, f) == empty_cell;

    if (r == start_rank && one_empty && pos.at(r1 + ahead, f) == empty_cell) {
        w.add(0, r, f, '-', r1 + ahead, f);
    }
    if (one_empty && r != last_before_promotion) w.add(0, r, f, '-', r1, f);
    if (one_empty && r == last_before_promotion) {
        for (char p : promotion_letters) {
            const char suffix[3] = {'=', p, 0};
            w.add(0, r, f, '-', r1, f, suffix);
        }
    }
    for (int df = -1; df <= 1; df += 2) {
        const std::uint8_t t = pos.at(r1, f + df);
        if (!is_piece(t) || !is_enemy(t, white)) continue;
        if (r == last_before_promotion) {
            for (char p : promotion_letters) {
                const char suffix[3] = {'=', p, 0};
                w.add(0, r, f, 'x', r1, f + df, suffix);
            }
        } else {
            w.add(0, r, f, 'x', r1, f + df);
        }
    }
    if (r == ep_rank) {
        if (pos.ep_file == f - 1 || pos.ep_file == f + 1) {
            w.add(0, r, f, 'x', r1, pos.ep_file, "e.p.");
        } else if (f == 3 && pos.ep_file == 0 && (white ? pos.white_ep_marker : pos.black_ep_marker) == 1) {
            w.add_text("*****");
        }
    }
}

// The entries of the own piece p on (r, f), through w in generation order.
template <typename Out>
void add_square(const Position& pos, Out& w, std::uint8_t p, int r, int f, bool white)
{
    switch (piece_type(p)) {
    case king_type: add_king(pos, w, r, f, white); break;
    case queen_type: add_rays(pos, w, 'Q', r, f, white, 0, 7); break;
    case knight_type:
        for (const Step s : knight_jumps) add_target(pos, w, 'N', r, f, r + s.rank, f + s.file, white);
        break;
    case bishop_type: add_rays(pos, w, 'B', r, f, white, 0, 3); break;
    case rook_type: add_rays(pos, w, 'R', r, f, white, 4, 7); break;
    case pawn_type: add_pawn(pos, w, r, f, white); break;
    default: break;
    }
}

// Fills list through w in generation order (see generate_moves).
std::optional<int> generate_into(const Position& pos, int stop_at, bool white, MoveList& list, Writer& w)
{
    list.clear();
    for (int f = first_square_index; f <= last_square_index; ++f) {
        for (int r = first_square_index; r <= last_square_index; ++r) {
            const std::uint8_t p = pos.at(r, f);
            if (p != empty_cell && p != border_cell && !is_enemy(p, white)) add_square(pos, w, p, r, f, white);
            if (w.overflow()) return std::nullopt;
            if (list.count() == stop_at) return list.count();
        }
    }
    return list.count();
}

// Counting the entries of a square without writing them. The generator
// scans the files a..h and, within a file, the ranks 1..8; a 64-bit set
// whose bit (file * 8 + rank) stands for a square lists the squares in that
// same order, so the pieces of a set come lowest bit first in generation
// order. Most pieces have one entry for each square they reach, so their
// count is the size of that set of squares: a knight, king or sliding
// piece reaches every square its steps or rays meet that its own side does
// not hold (a ray ends at the first piece); a pawn its step forward, its
// double step and its captures. The entries that carry more than a plain
// to-square (castling, promotions, en passant and the dummy entry) are
// never counted: their squares are generated on the board.
using Squares = std::uint64_t;

constexpr Squares square_set(int bit) { return Squares{1} << bit; }
constexpr bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

#if defined(__GNUC__) && defined(__x86_64__)
// Whether the processor has the population-count instruction (the build
// targets processors without it, so it is asked for at run time).
const bool hardware_square_count = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

// The number of squares in a set: the processor's instruction where it has
// one, else counted in parallel bit fields (faster than the library call).
inline int square_count(Squares x)
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (hardware_square_count) {
        Squares n;
        __asm__("popcntq %1, %0" : "=r"(n) : "rm"(x) : "cc");
        return static_cast<int>(n);
    }
#endif
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

struct ReachTables {
    std::array<Squares, 64> knight{};
    std::array<Squares, 64> king{};
    // The squares beyond a square along each queen ray, by ray index.
    std::array<std::array<Squares, 64>, 8> ray{};
    // Whether a ray runs towards higher bits (its first piece is then the lowest bit).
    std::array<bool, 8> rising{};
};

constexpr ReachTables make_reach_tables()
{
    ReachTables t;
    for (int d = 0; d < 8; ++d) t.rising[static_cast<std::size_t>(d)] = queen_rays[d].file * 8 + queen_rays[d].rank > 0;
    for (int file = 0; file < 8; ++file) {
        for (int rank = 0; rank < 8; ++rank) {
            const auto s = static_cast<std::size_t>(file * 8 + rank);
            for (const Step j : knight_jumps) {
                if (on_board(file + j.file, rank + j.rank)) t.knight[s] |= square_set((file + j.file) * 8 + rank + j.rank);
            }
            for (const Step j : king_steps) {
                if (on_board(file + j.file, rank + j.rank)) t.king[s] |= square_set((file + j.file) * 8 + rank + j.rank);
            }
            for (int d = 0; d < 8; ++d) {
                const Step q = queen_rays[d];
                for (int k = 1; on_board(file + k * q.file, rank + k * q.rank); ++k) {
                    t.ray[static_cast<std::size_t>(d)][s] |= square_set((file + k * q.file) * 8 + rank + k * q.rank);
                }
            }
        }
    }
    return t;
}

constexpr ReachTables reach_tables = make_reach_tables();

// The four lines through a square, each made of two opposite queen rays:
// the ray towards lower bits and the one towards higher bits.
struct LineTables {
    std::array<std::array<Squares, 64>, 4> lower{};
    std::array<std::array<Squares, 64>, 4> upper{};
};

constexpr LineTables make_line_tables()
{
    // Rays 0 and 2, 1 and 3 are the diagonals, 4 and 6, 5 and 7 the rank and the file.
    constexpr int pairs[4][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}};
    LineTables t;
    for (std::size_t line = 0; line < 4; ++line) {
        for (const int d : pairs[line]) {
            const auto ray = static_cast<std::size_t>(d);
            for (std::size_t s = 0; s < 64; ++s) {
                (reach_tables.rising[ray] ? t.upper : t.lower)[line][s] = reach_tables.ray[ray][s];
            }
        }
    }
    return t;
}

constexpr LineTables line_tables = make_line_tables();

// The squares a sliding piece on bit s reaches along one line: every square
// up to the first piece on each side, that one included. The nearest piece
// below is the highest bit of the lower part (bit 0 stands in when there is
// none), the nearest above the lowest bit of the upper part; the squares
// between them, both included, are their difference.
[[gnu::always_inline]] inline Squares line_reach(int s, Squares occupied, std::size_t line)
{
    const auto at = static_cast<std::size_t>(s);
    const Squares lower = line_tables.lower[line][at];
    const Squares upper = line_tables.upper[line][at];
    const Squares below = (lower & occupied) | 1;
    const Squares above = upper & occupied;
    const Squares from = ~Squares{0} << (63 - std::countl_zero(below));
    // Past the nearest piece above (0 when there is none or it is on bit 63,
    // so that every higher bit is kept).
    const Squares past = (above & (Squares{0} - above)) << 1;
    return (lower | upper) & (past + from);
}

// The squares a sliding piece on bit s reaches along rays first..last
// (0..3 the diagonals, 4..7 the rank and file, 0..7 all of them): every
// square up to the first piece, that one included.
[[gnu::always_inline]] inline Squares ray_reach(int s, Squares occupied, int first, int last)
{
    Squares reach = 0;
    if (first == 0) reach |= line_reach(s, occupied, 0) | line_reach(s, occupied, 1);
    if (last == 7) reach |= line_reach(s, occupied, 2) | line_reach(s, occupied, 3);
    return reach;
}

// The pieces on a level as sets of squares, seen from the side to generate for.
struct BoardSquares {
    Squares own = 0;
    Squares occupied = 0;
    Squares pawns = 0;  // the own pawns
};

std::uint64_t load8(const std::uint8_t* at)
{
    std::uint64_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

std::uint32_t load4(const std::uint8_t* at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The top bits of the bytes of a rank's eight playing cells: filled, a
// Black piece (bit 3 of its code), and by piece type (the low three bits).
struct RankBits {
    std::uint64_t filled;
    std::uint64_t black;
    std::array<std::uint64_t, 7> kinds;  // types 1..6
};

// With AllKinds false only the pawns of kinds are worked out (the other
// kinds are left as they were).
template <bool AllKinds = true>
RankBits read_rank_bits(const std::uint8_t* cells)
{
    constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr std::uint64_t tops = 0x8080808080808080ULL;
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    const std::uint64_t x = load8(cells);
    RankBits bits{};
    bits.filled = (((x & low7) + low7) | x) & tops;
    bits.black = (x << 4) & tops & bits.filled;
    const std::uint64_t type = x & (ones * 7);
    // A type byte equal to t (no carry: each byte is at most 7 + 0x7f).
    const auto of_type = [&](std::size_t t) {
        const std::uint64_t other = type ^ (ones * t);
        return ~((other + low7) | other) & bits.filled;
    };
    if constexpr (AllKinds) {
        bits.kinds[0] = 0;
        for (std::size_t t = 1; t < bits.kinds.size(); ++t) bits.kinds[t] = of_type(t);
    } else {
        bits.kinds[pawn_type] = of_type(pawn_type);
    }
    return bits;
}

const std::uint8_t* rank_cells(const Position& pos, int rank)
{
    return pos.cells.data() + static_cast<std::size_t>(rank + 2) * board_width + 2;
}

// LevelSquares::read, or with AllKinds false the sides and the pawns only
// (the other kinds stay empty).
template <bool AllKinds>
bool read_level(const Position& pos, LevelSquares& sets)
{
    const std::uint8_t* c = pos.cells.data();
    constexpr std::size_t last_rows = (board_width - 2) * board_width;
    std::uint64_t border = load8(c) & load8(c + 8) & load8(c + 16) & load8(c + last_rows) &
                           load8(c + last_rows + 8) & load8(c + last_rows + 16);
    std::uint32_t sides = ~std::uint32_t{0};
    // The last two cells of each row and the first two of the next.
    for (std::size_t row = 1; row < board_width - 2; ++row) sides &= load4(c + row * board_width + board_width - 2);
    if (border != ~std::uint64_t{0} || sides != ~std::uint32_t{0}) return false;
    sets.white = 0;
    sets.black = 0;
    sets.kinds = {};
    for (int rank = 0; rank < 8; ++rank) {
        const RankBits bits = read_rank_bits<AllKinds>(rank_cells(pos, rank));
        const int down = 7 - rank;
        sets.white |= (bits.filled & ~bits.black) >> down;
        sets.black |= bits.black >> down;
        if constexpr (AllKinds) {
            for (std::size_t t = 1; t < sets.kinds.size(); ++t) sets.kinds[t] |= bits.kinds[t] >> down;
        } else {
            sets.kinds[pawn_type] |= bits.kinds[pawn_type] >> down;
        }
    }
    return true;
}

// Reads the level into b; false when its border rings are not whole (the
// generator's steps stop at the border, so only a whole border lets the
// sets stand for it). A cell is the side's own as the generator decides it
// (is_enemy: bit 3 of its code clear for White's), whatever its code.
bool read_board_squares(const Position& pos, bool white, BoardSquares& b)
{
    LevelSquares sets;
    if (!read_level<false>(pos, sets)) return false;
    b.own = white ? sets.white : sets.black;
    b.occupied = sets.white | sets.black;
    b.pawns = sets.kinds[pawn_type] & b.own;
    return true;
}

// The castling entries of the own king on (r, f): bit 0 for "O-O", bit 1
// for "O-O-O" (rights and attacks are the legality test's concern).
int castling_entries(const Position& pos, int r, int f, bool white)
{
    const int home = white ? 3 : 10;
    if (f != 7 || r != home) return 0;
    const std::uint8_t rook = white ? white_rook : black_rook;
    int entries = 0;
    if (pos.at(home, 10) == rook && pos.at(home, 9) == empty_cell && pos.at(home, 8) == empty_cell) entries |= 1;
    if (pos.at(home, 3) == rook && pos.at(home, 4) == empty_cell && pos.at(home, 5) == empty_cell &&
        pos.at(home, 6) == empty_cell) {
        entries |= 2;
    }
    return entries;
}

// True when the own pawn on (r, f) has an en-passant or the dummy entry.
bool pawn_has_ep_entry(const Position& pos, int r, int f, bool white)
{
    return r == (white ? 7 : 6) &&
           (pos.ep_file == f - 1 || pos.ep_file == f + 1 ||
            (f == 3 && pos.ep_file == 0 && (white ? pos.white_ep_marker : pos.black_ep_marker) == 1));
}

// The to-squares of the steps and captures of the own pawn on (r, f).
Squares pawn_reach(int r, int f, bool white, const BoardSquares& b)
{
    const int ahead = white ? 1 : -1;
    const int file = f - first_square_index;
    const int rank1 = r - first_square_index + ahead;
    Squares reach = 0;
    if (!on_board(file, rank1)) return reach;
    const Squares one = square_set(file * 8 + rank1);
    if ((b.occupied & one) == 0) {
        reach |= one;
        if (r == (white ? 4 : 9)) {
            const Squares two = square_set(file * 8 + rank1 + ahead);
            if ((b.occupied & two) == 0) reach |= two;
        }
    }
    const Squares enemy = b.occupied & ~b.own;
    if (file > 0) reach |= enemy & square_set((file - 1) * 8 + rank1);
    if (file < 7) reach |= enemy & square_set((file + 1) * 8 + rank1);
    return reach;
}

// The to-squares of the plain entries of the own piece p on (bit s) that
// is not a pawn: every square its steps, jumps or rays reach.
[[gnu::always_inline]] inline Squares piece_reach(std::uint8_t p, int s, const BoardSquares& b)
{
    const auto at = static_cast<std::size_t>(s);
    switch (piece_type(p)) {
    case king_type: return reach_tables.king[at] & ~b.own;
    case knight_type: return reach_tables.knight[at] & ~b.own;
    case queen_type: return ray_reach(s, b.occupied, 0, 7) & ~b.own;
    case bishop_type: return ray_reach(s, b.occupied, 0, 3) & ~b.own;
    case rook_type: return ray_reach(s, b.occupied, 4, 7) & ~b.own;
    default: return Squares{0};  // no piece the generator knows: no entries
    }
}

// The to-squares of the plain entries of the own piece p on (r, f) (bit
// s), whose count is its number of entries; nothing for a square with
// entries of another kind, which must be generated on the board: a king
// with a castling entry, a pawn with an en-passant or dummy entry or with
// promotions.
std::optional<Squares> counted_reach(const Position& pos, std::uint8_t p, int s, int r, int f, bool white,
                                     const BoardSquares& b)
{
    if (piece_type(p) == pawn_type) {
        if (r == (white ? 9 : 4)) return std::nullopt;  // promotions
        if (pawn_has_ep_entry(pos, r, f, white)) return std::nullopt;  // en passant or the dummy entry
        return pawn_reach(r, f, white, b);
    }
    if (piece_type(p) == king_type && castling_entries(pos, r, f, white) != 0) return std::nullopt;
    return piece_reach(p, s, b);
}

// The number of entries of the own piece p on (r, f) whose plain entries
// go to reach, whatever their kind: what add_square would write.
int entries_with_reach(const Position& pos, std::uint8_t p, int r, int f, bool white, Squares reach)
{
    const int plain = square_count(reach);
    if (piece_type(p) == pawn_type) {
        if (r == (white ? 9 : 4)) return 4 * plain;  // each a promotion to four pieces
        return plain + (pawn_has_ep_entry(pos, r, f, white) ? 1 : 0);
    }
    if (piece_type(p) == king_type) {
        const int castling = castling_entries(pos, r, f, white);
        return plain + (castling & 1) + (castling >> 1);
    }
    return plain;
}

// The place (1-based) of the entry to target among the entries of the
// piece p on (r, f) (bit s), whose plain entries go to reach (which holds
// target): the generator's order of steps, jumps and rays.
int place_of_target(std::uint8_t p, int s, int r, int f, bool white, Squares reach, Squares target)
{
    const int file = f - first_square_index;
    const int rank = r - first_square_index;
    int place = 0;
    const auto steps = [&](const Step* first, const Step* last) {
        for (const Step* j = first; j != last; ++j) {
            if (!on_board(file + j->file, rank + j->rank)) continue;
            const Squares m = square_set((file + j->file) * 8 + rank + j->rank);
            if ((reach & m) == 0) continue;
            ++place;
            if (m == target) return place;
        }
        return 0;
    };
    const auto rays = [&](int first, int last) {
        for (int d = first; d <= last; ++d) {
            const Squares ray = reach & reach_tables.ray[static_cast<std::size_t>(d)][static_cast<std::size_t>(s)];
            if ((ray & target) == 0) {
                place += square_count(ray);
                continue;
            }
            // The squares of the ray from the piece up to target.
            const Squares upto = reach_tables.rising[static_cast<std::size_t>(d)] ? ray & ((target << 1) - 1)
                                                                                   : ray & ~(target - 1);
            return place + square_count(upto);
        }
        return 0;
    };
    switch (piece_type(p)) {
    case king_type: return steps(std::begin(king_steps), std::end(king_steps));
    case knight_type: return steps(std::begin(knight_jumps), std::end(knight_jumps));
    case queen_type: return rays(0, 7);
    case bishop_type: return rays(0, 3);
    case rook_type: return rays(4, 7);
    case pawn_type: {
        // Double step, step, capture to the lower file, capture to the higher one.
        const int ahead = white ? 1 : -1;
        const Step order[4] = {{0, 2 * ahead}, {0, ahead}, {-1, ahead}, {1, ahead}};
        return steps(std::begin(order), std::end(order));
    }
    default: return 0;
    }
}

// Counts entries instead of writing them.
class Counter {
public:
    bool overflow() const { return false; }
    void add(char, int, int, char, int, int, const char* = nullptr) { ++count_; }
    void add_text(std::string_view) { ++count_; }
    int count() const { return count_; }

private:
    int count_ = 0;
};

// generate_moves_to by counting: a square whose plain entries do not go to
// target (and that has no other kind) gets its places as empty entries
// without being generated, as none of them would carry a text; the other
// squares are generated as before. The list is the same entry for entry.
// Nothing when the level cannot be counted or the list would overflow (the
// caller then generates it in full).
//
// With up_to_last_text the list ends after the last square that can hold a
// text (every later entry would be empty): the squares from which a piece
// can reach target, the ranks of promotions and en passant and the king's
// home square. Nothing (the caller generates the whole list) when a text
// entry would lie at 128 or above, where the stop could fall before it.
std::optional<std::optional<int>> counted_moves_to(const Position& pos, int stop_at, bool white, MoveList& list,
                                                   std::string_view target, bool up_to_last_text)
{
    if (target.size() != 2 || target[0] < 'a' || target[0] > 'h' || target[1] < '1' || target[1] > '8' ||
        stop_at == 0) {
        return std::nullopt;
    }
    BoardSquares b;
    if (!read_board_squares(pos, white, b)) return std::nullopt;
    const int target_bit = (target[0] - 'a') * 8 + (target[1] - '1');
    const Squares target_set = square_set(target_bit);
    Squares pieces = b.own;
    if (up_to_last_text) {
        const auto t = static_cast<std::size_t>(target_bit);
        Squares texts = reach_tables.knight[t] | reach_tables.king[t] | ray_reach(target_bit, b.occupied, 0, 7);
        const int file = target_bit / 8;
        const int rank = target_bit % 8;
        for (int df = -1; df <= 1; ++df) {
            for (const int dr : {-2, -1, 1, 2}) {
                if (on_board(file + df, rank + dr)) texts |= square_set((file + df) * 8 + rank + dr);
            }
        }
        constexpr Squares first_rank = 0x0101010101010101ULL;  // bit 0 of every file
        texts |= first_rank << (white ? 6 : 1);  // promotions
        texts |= first_rank << (white ? 4 : 3);  // en passant and the dummy entry
        texts |= square_set(square_bit(white ? 3 : 10, 7));  // castling
        texts &= b.own;
        if (texts == 0) {
            pieces = 0;
        } else {
            const int last = 63 - std::countl_zero(texts);
            if (last < 63) pieces &= square_set(last + 1) - 1;
        }
    }
    Writer w(list, target);
    list.clear();
    int last_text = 0;  // the highest index that may hold a text
    for (; pieces != 0; pieces &= pieces - 1) {
        const int s = std::countr_zero(pieces);
        const int r = s % 8 + first_square_index;
        const int f = s / 8 + first_square_index;
        const std::uint8_t p = pos.at(r, f);
        const std::optional<Squares> reach = counted_reach(pos, p, s, r, f, white, b);
        if (!reach) {
            add_square(pos, w, p, r, f, white);
            if (w.overflow()) return std::nullopt;
            last_text = list.count();
        } else if ((*reach & target_set) != 0) {
            // Only the entry to target has a text.
            const int count = square_count(*reach);
            const int place = place_of_target(p, s, r, f, white, *reach, target_set);
            if (place < 1 || list.count() + count > max_list_moves) return std::nullopt;
            const char letter = piece_type(p) == pawn_type ? 0 : "?KQNBRP"[piece_type(p)];
            const int tr = target[1] - '1' + first_square_index;
            const int tf = target[0] - 'a' + first_square_index;
            (void)list.push_empty(place - 1);
            w.add(letter, r, f, (b.occupied & target_set) != 0 ? 'x' : '-', tr, tf);
            last_text = list.count();
            (void)list.push_empty(count - place);
        } else if (!list.push_empty(square_count(*reach))) {
            return std::nullopt;
        }
        if (list.count() == stop_at) break;
    }
    if (up_to_last_text && last_text >= 128) return std::nullopt;
    return std::optional<int>(list.count());
}

// move_list_entry by counting; nothing when the level cannot be counted or
// the list would overflow (the caller then generates it).
std::optional<std::string_view> counted_entry(const Position& pos, int index, bool white, MoveList& list)
{
    BoardSquares b;
    if (index < 1 || index > max_list_moves || !read_board_squares(pos, white, b)) return std::nullopt;
    int before = 0;  // entries of the squares before this one
    for (Squares pieces = b.own; pieces != 0; pieces &= pieces - 1) {
        const int s = std::countr_zero(pieces);
        const int r = s % 8 + first_square_index;
        const int f = s / 8 + first_square_index;
        const std::uint8_t p = pos.at(r, f);
        int count = 0;
        if (const std::optional<Squares> reach = counted_reach(pos, p, s, r, f, white, b)) {
            count = square_count(*reach);
        } else {
            Counter c;
            add_square(pos, c, p, r, f, white);
            count = c.count();
        }
        if (before + count >= index) {
            // The entry is one of this square's: write them after empty places.
            list.clear();
            Writer w(list);
            if (!list.push_empty(before)) return std::nullopt;
            add_square(pos, w, p, r, f, white);
            if (w.overflow()) return std::nullopt;
            return list[index];
        }
        before += count;
        if (before > max_list_moves) return std::nullopt;
    }
    return std::string_view();
}

constexpr int unsure_index = 128;  // entries from here on may lie past the list's stop

constexpr Squares rank_squares(int rank) { return 0x0101010101010101ULL << rank; }
constexpr Squares a_file = 0xffULL;
constexpr Squares h_file = 0xffULL << 56;

// The number of steps and captures of the pawns p of side white, each
// counted once: the sets of pawns moved one step, two steps or one
// capture hold one square for each pawn that can make that move.
int pawn_moves(Squares p, bool white, Squares occupied, Squares own)
{
    const Squares empty = ~occupied;
    const Squares enemy = occupied & ~own;
    if (white) {
        p &= ~rank_squares(7);
        const Squares one = (p << 1) & empty;
        const Squares two = ((one & rank_squares(2)) << 1) & empty;
        const Squares lower = ((p & ~a_file) >> 7) & enemy;
        const Squares higher = ((p & ~h_file) << 9) & enemy;
        return square_count(one) + square_count(two) + square_count(lower) + square_count(higher);
    }
    p &= ~rank_squares(0);
    const Squares one = (p >> 1) & empty;
    const Squares two = ((one & rank_squares(5)) >> 1) & empty;
    const Squares lower = ((p & ~a_file) >> 9) & enemy;
    const Squares higher = ((p & ~h_file) << 7) & enemy;
    return square_count(one) + square_count(two) + square_count(lower) + square_count(higher);
}

}  // namespace

// The eight playing cells of a rank lie side by side and are read at once:
// the top bit of byte f tells about file f, and moved down to bit r it
// stands for the square on rank r, which is bit (f * 8 + r) of the set.
bool LevelSquares::read(const Position& pos) { return read_level<true>(pos, *this); }

void LevelSquares::read_rank(const Position& pos, int rank)
{
    const Squares keep = ~rank_squares(rank);
    const RankBits bits = read_rank_bits(rank_cells(pos, rank));
    const int down = 7 - rank;
    white = (white & keep) | ((bits.filled & ~bits.black) >> down);
    black = (black & keep) | (bits.black >> down);
    for (std::size_t t = 1; t < kinds.size(); ++t) kinds[t] = (kinds[t] & keep) | (bits.kinds[t] >> down);
}

void LevelSquares::read_square(const Position& pos, int bit)
{
    // What read_rank finds for one cell: filled when its code is not 0,
    // Black's when bit 3 is set, of the kind its low three bits name.
    const Squares m = square_set(bit);
    const auto at = static_cast<unsigned>(bit);
    const std::uint8_t code = pos.at(static_cast<int>(at % 8) + first_square_index,
                                     static_cast<int>(at / 8) + first_square_index);
    white &= ~m;
    black &= ~m;
    for (std::size_t t = 1; t < kinds.size(); ++t) kinds[t] &= ~m;
    if (code == empty_cell) return;
    ((code & 8) != 0 ? black : white) |= m;
    const auto type = static_cast<std::size_t>(code & 7);
    if (type >= 1 && type < kinds.size()) kinds[type] |= m;
}

void TargetEntries::set_board(const Position& pos, bool white, const LevelSquares& sets)
{
    pos_ = &pos;
    white_ = white;
    own_ = white ? sets.white : sets.black;
    occupied_ = sets.white | sets.black;
    for (std::size_t t = 0; t < kinds_.size(); ++t) kinds_[t] = sets.kinds[t] & own_;
    pawns_ = kinds_[pawn_type];
    uncounted_ = own_;
    before_ = 0;
    // The pawns with an en-passant or the dummy entry.
    ep_pawns_ = 0;
    const int ep_rank = white ? 4 : 3;
    if (pos.ep_file != 0) {
        const int ep = pos.ep_file - first_square_index;
        if (ep > 0) ep_pawns_ |= square_set((ep - 1) * 8 + ep_rank);
        if (ep < 7) ep_pawns_ |= square_set((ep + 1) * 8 + ep_rank);
    } else if ((white ? pos.white_ep_marker : pos.black_ep_marker) == 1) {
        ep_pawns_ = square_set(ep_rank);
    }
}

bool TargetEntries::start_target(const Position& pos, const LevelSquares& sets, bool white, int file, int rank,
                                 char letter)
{
    const bool known_letter = letter == 0 || letter == 'K' || letter == 'Q' || letter == 'N' || letter == 'B' ||
                              letter == 'R';
    const bool ep_readable =
        pos.ep_file == 0 || (pos.ep_file >= first_square_index && pos.ep_file <= last_square_index);
    if (!known_letter || !on_board(file, rank) || !ep_readable) return false;
    set_board(pos, white, sets);
    castling_ = 0;
    has_pending_ = false;
    letter_ = letter;
    const int t = file * 8 + rank;
    target_bit_ = t;
    const Squares ts = square_set(t);
    const auto at = static_cast<std::size_t>(t);
    Squares from = 0;
    int type = pawn_type;
    if ((own_ & ts) == 0) {
        switch (letter) {
        case 'K': from = reach_tables.king[at]; type = king_type; break;
        case 'N': from = reach_tables.knight[at]; type = knight_type; break;
        case 'B': from = ray_reach(t, occupied_, 0, 3); type = bishop_type; break;
        case 'R': from = ray_reach(t, occupied_, 4, 7); type = rook_type; break;
        case 'Q': from = ray_reach(t, occupied_, 0, 7); type = queen_type; break;
        case 0: {
            // The pawns that step or capture to the square (those about to
            // promote write other texts).
            const int ahead = white ? 1 : -1;
            const int behind = rank - ahead;
            if (on_board(file, behind) && behind != (white ? 6 : 1)) {
                if ((occupied_ & ts) == 0) {
                    const Squares one = square_set(file * 8 + behind);
                    from |= one;
                    const int start = behind - ahead;
                    if (start == (white ? 1 : 6) && (occupied_ & one) == 0) from |= square_set(file * 8 + start);
                } else {
                    if (file > 0) from |= square_set((file - 1) * 8 + behind);
                    if (file < 7) from |= square_set((file + 1) * 8 + behind);
                }
            }
            break;
        }
        default: break;
        }
    }
    if (letter == 0 && pos.ep_file != 0) {
        // The pawns beside the en-passant file capture to the square behind it.
        const int ep_rank = white ? 4 : 3;
        const int ep = pos.ep_file - first_square_index;
        if (t == ep * 8 + ep_rank + (white ? 1 : -1)) {
            if (ep > 0) from |= square_set((ep - 1) * 8 + ep_rank);
            if (ep < 7) from |= square_set((ep + 1) * 8 + ep_rank);
        }
    }
    candidates_ = from & kinds_[static_cast<std::size_t>(type)];
    return true;
}

bool TargetEntries::start_castling(const Position& pos, const LevelSquares& sets, bool white, bool long_side)
{
    set_board(pos, white, sets);
    castling_ = long_side ? 2 : 1;
    has_pending_ = false;
    letter_ = 'K';
    const int home = white ? 3 : 10;
    const int s = square_bit(home, 7);
    candidates_ = 0;
    if ((own_ & square_set(s)) != 0 && piece_type(pos.at(home, 7)) == king_type &&
        (castling_entries(pos, home, 7, white) & castling_) != 0) {
        candidates_ = square_set(s);
    }
    return true;
}

int TargetEntries::count_below(Squares below)
{
    if (const Squares pawns = below & pawns_; pawns != 0) {
        // Four promotions for each move of a pawn about to promote.
        before_ += pawn_moves(pawns, white_, occupied_, own_) + square_count(pawns & ep_pawns_);
        if (const Squares promoting = pawns & rank_squares(white_ ? 6 : 1); promoting != 0) {
            before_ += 3 * pawn_moves(promoting, white_, occupied_, own_);
        }
        below &= ~pawns_;
    }
    // Every other piece has one entry for each square it reaches, and a
    // king its castling entries.
    const Squares free = ~own_;
    int count = 0;
    for (Squares x = below & kinds_[knight_type]; x != 0; x &= x - 1) {
        count += square_count(reach_tables.knight[static_cast<std::size_t>(std::countr_zero(x))] & free);
    }
    for (Squares x = below & kinds_[bishop_type]; x != 0; x &= x - 1) {
        count += square_count(ray_reach(std::countr_zero(x), occupied_, 0, 3) & free);
    }
    for (Squares x = below & kinds_[rook_type]; x != 0; x &= x - 1) {
        count += square_count(ray_reach(std::countr_zero(x), occupied_, 4, 7) & free);
    }
    for (Squares x = below & kinds_[queen_type]; x != 0; x &= x - 1) {
        count += square_count(ray_reach(std::countr_zero(x), occupied_, 0, 7) & free);
    }
    for (Squares x = below & kinds_[king_type]; x != 0; x &= x - 1) {
        const int s = std::countr_zero(x);
        count += square_count(reach_tables.king[static_cast<std::size_t>(s)] & free);
        const int castling = castling_entries(*pos_, s % 8 + first_square_index, s / 8 + first_square_index, white_);
        count += (castling & 1) + (castling >> 1);
    }
    before_ += count;
    return before_;
}

TargetEntries::Next TargetEntries::next(ListEntry& out)
{
    if (has_pending_) {
        has_pending_ = false;
        out = pending_;
        return out.index >= unsure_index ? Next::unsure : Next::entry;
    }
    if (candidates_ == 0) return Next::end;
    const int s = std::countr_zero(candidates_);
    const Squares here = square_set(s);
    candidates_ &= candidates_ - 1;
    const Squares below = uncounted_ & (here - 1);
    uncounted_ &= ~(below | here);
    if (count_below(below) >= unsure_index - 1) return Next::unsure;

    const Position& pos = *pos_;
    const int r = s % 8 + first_square_index;
    const int f = s / 8 + first_square_index;
    const std::uint8_t p = pos.at(r, f);
    const BoardSquares b{own_, occupied_, pawns_};
    if (castling_ != 0) {
        const int entries = castling_entries(pos, r, f, white_);
        out.index = before_ + square_count(reach_tables.king[static_cast<std::size_t>(s)] & ~own_) +
                    (castling_ == 1 ? 1 : (entries & 1) + 1);
        out.text.assign(castling_ == 1 ? "O-O" : "O-O-O");
        out.from_bit = out.to_bit = -1;
        before_ = out.index;
        return out.index >= unsure_index ? Next::unsure : Next::entry;
    }
    const bool pawn = piece_type(p) == pawn_type;
    const Squares reach = pawn ? pawn_reach(r, f, white_, b) : piece_reach(p, s, b);
    const int count = entries_with_reach(pos, p, r, f, white_, reach);
    const Squares ts = square_set(target_bit_);
    const bool plain = (reach & ts) != 0 && !(pawn && r == (white_ ? 9 : 4));
    const bool ep = pawn && letter_ == 0 && r == (white_ ? 7 : 6) && pos.ep_file != 0 &&
                    (pos.ep_file == f - 1 || pos.ep_file == f + 1) &&
                    target_bit_ == (pos.ep_file - first_square_index) * 8 + (white_ ? 5 : 2);
    if (plain) {
        out.index = before_ + place_of_target(p, s, r, f, white_, reach, ts);
        write_text(out.text, pawn ? 0 : "?KQNBRP"[piece_type(p)], s, (occupied_ & ts) != 0 ? 'x' : '-', target_bit_);
        out.from_bit = s;
        out.to_bit = target_bit_;
        if (ep) {
            pending_.index = before_ + count;  // the pawn's last entry
            write_text(pending_.text, 0, s, 'x', target_bit_, "e.p.");
            pending_.from_bit = pending_.to_bit = -1;
            has_pending_ = true;
        }
    } else if (ep) {
        out.index = before_ + count;
        write_text(out.text, 0, s, 'x', target_bit_, "e.p.");
        out.from_bit = out.to_bit = -1;
    } else {
        before_ += count;
        return next(out);  // a piece without an entry to the square
    }
    before_ += count;
    return out.index >= unsure_index ? Next::unsure : Next::entry;
}

// The attack test of the cells (attacked_by in check.cpp) on square sets: the
// king's square after the move is attacked when an enemy piece other than
// one the move takes stands where that kind attacks it from, a sliding
// piece with nothing between them once the from-square is empty and the
// to-square taken.
std::optional<bool> plain_move_is_legal(const LevelSquares& sets, int from_bit, int to_bit, bool white)
{
    const Squares own = white ? sets.white : sets.black;
    const Squares enemy = white ? sets.black : sets.white;
    const Squares from = square_set(from_bit);
    const Squares to = square_set(to_bit);
    const Squares kings = sets.kinds[king_type] & own;
    if ((own & from) == 0 || (kings & to) != 0) return std::nullopt;
    if (kings == 0) return true;  // no king to leave in check
    if ((kings & (kings - 1)) != 0) return std::nullopt;
    const int k = (kings & from) != 0 ? to_bit : std::countr_zero(kings);
    const auto at = static_cast<std::size_t>(k);
    const Squares attackers = enemy & ~to;
    if ((reach_tables.knight[at] & attackers & sets.kinds[knight_type]) != 0) return false;
    if ((reach_tables.king[at] & attackers & sets.kinds[king_type]) != 0) return false;
    // An enemy pawn attacks from the rank ahead of the king as White sees it
    // (behind it for Black), one file to either side.
    const int file = k / 8;
    const int pawn_rank = k % 8 + (white ? 1 : -1);
    if (pawn_rank >= 0 && pawn_rank < 8) {
        Squares pawn_squares = 0;
        if (file > 0) pawn_squares |= square_set((file - 1) * 8 + pawn_rank);
        if (file < 7) pawn_squares |= square_set((file + 1) * 8 + pawn_rank);
        if ((pawn_squares & attackers & sets.kinds[pawn_type]) != 0) return false;
    }
    // A line through the king is followed only when an enemy piece that
    // slides along it stands on it.
    const Squares occupied = ((own | enemy) & ~from) | to;
    const Squares queens = sets.kinds[queen_type];
    const Squares diagonal = attackers & (sets.kinds[bishop_type] | queens);
    const Squares straight = attackers & (sets.kinds[rook_type] | queens);
    for (std::size_t line = 0; line < 4; ++line) {
        const Squares sliders = line < 2 ? diagonal : straight;
        if (((line_tables.lower[line][at] | line_tables.upper[line][at]) & sliders) != 0 &&
            (line_reach(k, occupied, line) & sliders) != 0) {
            return false;
        }
    }
    return true;
}

std::optional<int> generate_moves(const Position& pos, int stop_at, bool white, MoveList& list)
{
    Writer w(list);
    return generate_into(pos, stop_at, white, list, w);
}

std::optional<int> generate_moves_to(const Position& pos, int stop_at, bool white, MoveList& list,
                                     std::string_view target)
{
    if (const auto counted = counted_moves_to(pos, stop_at, white, list, target, false)) return *counted;
    Writer w(list, target);
    return generate_into(pos, stop_at, white, list, w);
}

std::optional<int> generate_moves_to_last_text(const Position& pos, int stop_at, bool white, MoveList& list,
                                               std::string_view target)
{
    if (const auto counted = counted_moves_to(pos, stop_at, white, list, target, true)) return *counted;
    Writer w(list, target);
    return generate_into(pos, stop_at, white, list, w);
}

std::string_view move_list_entry(const Position& pos, int index, bool white, MoveList& list)
{
    if (const auto counted = counted_entry(pos, index, white, list)) return *counted;
    (void)generate_moves(pos, index, white, list);
    return list[index];
}

std::optional<int> generate_moves(GameState& g, int stop_at, bool white)
{
    return generate_moves(g.level(), stop_at, white, g.move_list);
}

}  // namespace korvane::chess
