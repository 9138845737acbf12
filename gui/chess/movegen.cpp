#include "chess/movegen.h"

#include "chess/board_steps.h"

namespace korvane::chess {

namespace {

constexpr char promotion_letters[4] = {'Q', 'R', 'B', 'N'};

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
        char* p = slot->chars.data();
        std::size_t n = 0;
        if (letter != 0) p[n++] = letter;
        p[n++] = static_cast<char>(ff + 94);
        p[n++] = static_cast<char>('0' + fr - 2);
        p[n++] = sep;
        p[n++] = static_cast<char>(tf + 94);
        p[n++] = static_cast<char>('0' + tr - 2);
        if (suffix != nullptr) {
            while (*suffix != 0 && n < MoveText::capacity) p[n++] = *suffix++;
        }
        slot->length = static_cast<std::uint8_t>(n);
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
bool add_target(const Position& pos, Writer& w, char letter, int r, int f, int tr, int tf, bool white)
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

void add_rays(const Position& pos, Writer& w, char letter, int r, int f, bool white, int first, int last)
{
    for (int d = first; d <= last; ++d) {
        const Step s = queen_rays[d];
        for (int k = 1; k <= 7; ++k) {
            if (!add_target(pos, w, letter, r, f, r + k * s.rank, f + k * s.file, white)) break;
        }
    }
}

void add_king(const Position& pos, Writer& w, int r, int f, bool white)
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

void add_pawn(const Position& pos, Writer& w, int r, int f, bool white)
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

// Fills list through w in generation order (see generate_moves).
std::optional<int> generate_into(const Position& pos, int stop_at, bool white, MoveList& list, Writer& w)
{
    list.clear();
    for (int f = first_square_index; f <= last_square_index; ++f) {
        for (int r = first_square_index; r <= last_square_index; ++r) {
            const std::uint8_t p = pos.at(r, f);
            if (p != empty_cell && p != border_cell && !is_enemy(p, white)) {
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
            if (w.overflow()) return std::nullopt;
            if (list.count() == stop_at) return list.count();
        }
    }
    return list.count();
}

}  // namespace


std::optional<int> generate_moves(const Position& pos, int stop_at, bool white, MoveList& list)
{
    Writer w(list);
    return generate_into(pos, stop_at, white, list, w);
}

std::optional<int> generate_moves_to(const Position& pos, int stop_at, bool white, MoveList& list,
                                     std::string_view target)
{
    Writer w(list, target);
    return generate_into(pos, stop_at, white, list, w);
}

std::optional<int> generate_moves(GameState& g, int stop_at, bool white)
{
    return generate_moves(g.level(), stop_at, white, g.move_list);
}

}  // namespace korvane::chess
