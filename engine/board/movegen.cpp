// Move generators, legality test and attack tests. The generators walk the
// ray chains of `ray_table` (no direction arithmetic, no bounds tests) and
// the piece lists (no scans of empty squares).
#include "engine/board/movegen.h"

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/board/make_move.h"

namespace vlek {

// Filled once by init_move_tables: ray chains, empty-board attack masks, capture order values,
// en-passant capturer squares, line steps and the bitboard rays that the generators and check
// tests below read.
MoveTables move_tables;
// Shared generator state: history and killer tables, the recapture bonuses, the move stack with
// its per-ply start pointers, counters, and the check test chosen by choose_in_check_test.
MoveGen move_gen;

namespace {

// Ordering bonuses of the pseudo-legal generator.
constexpr int bonus_recapture = 0x1000000;
// The killer bonuses are added to the history slots of the killers' low 12 bits only while a
// pseudo-legal list is built, then taken off again. The mate killer ranks above the first killer,
// which ranks above the second.
constexpr std::uint32_t bonus_mate_killer = 0x2000000;
constexpr std::uint32_t bonus_killer1 = 0x800000;
constexpr std::uint32_t bonus_killer2 = 0x7E0000;
// Added only to the queen choice; the knight, rook and bishop promotions of the same pawn keep the
// plain score.
constexpr int bonus_queen_promotion = 0x1480000;
// Given to pawn pushes and captures whose target square has relative rank 5 or 6, counted from 0.
constexpr int bonus_pawn_rank5 = 0x20000;
constexpr int bonus_pawn_rank6 = 0x60000;
constexpr int bonus_castle = 0x20000;
// Added to the history value of an en-passant capture, which gets no capture_order term.
constexpr int bonus_en_passant = 0x1140000;
// Ordering value of a queen promotion in the capture generator.
constexpr int capture_gen_promotion = 999;

// Ray-table kinds of the pawns.
constexpr int kind_white_pawn = 1;
// The two pawn kinds take ray_table slots 1 and 7. Every other piece uses its own piece code as
// its kind, so init_attack_masks covers kinds 1 to 7.
constexpr int kind_black_pawn = 7;

// A pawn of `side` uses its own colour's chain: forward pushes and the two diagonal capture
// squares in that side's direction.
inline int pawn_kind(int side) {
    return side == colour_white ? kind_white_pawn : kind_black_pawn;
}

// Directions on a 10-wide mailbox with their step limits, per ray-table kind.
struct kind_directions {
    // Mailbox offsets, where ±1 is a file step and ±10 a rank step.
    std::vector<int> steps;
    // 1 for knight and king, 7 for the sliders.
    int max_steps;
};

// Square reached from `square` by `direction` on the 10-wide mailbox, -1 off board.
int mailbox_step(int square, int direction) {
    // Splits the offset into a file step in -5..4 and a rank step. For 19: (24 % 10) - 5 = -1 file
    // and (19 + 1) / 10 = 2 ranks. For -9: ((-4 + 10) % 10) - 5 = 1 file and (-9 - 1) / 10 = -1
    // rank. The double modulo keeps negative offsets right.
    int file_step = ((direction + 5) % 10 + 10) % 10 - 5;
    int rank_step = (direction - file_step) / 10;
    const int file = file_of(square) + file_step;
    const int rank = rank_of(square) + rank_step;
    // Steps are checked on the 8x8 board, so a wrap across an edge gives -1 rather than a wrong
    // square.
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return -1;
    return square_of(file, rank);
}

// Squares of one direction from `from`, up to `max_steps`.
std::vector<int> ray_squares(int from, int direction, int max_steps) {
    std::vector<int> out;
    int s = from;
    // Stops at the first off-board square, so a ray near the edge is shorter than `max_steps` and
    // can be empty.
    for (int i = 0; i < max_steps; ++i) {
        s = mailbox_step(s, direction);
        if (s < 0) break;
        out.push_back(s);
    }
    return out;
}

// Links all rays from `from` into one chain. `next_if_empty` runs through every target, crossing
// from the end of one ray to the start of the next. `next_if_blocked` jumps from any square to the
// first square of the next ray. Both return to `from` at the end, which is the stop test of every
// walk. Rays follow the order of the direction list.
void build_piece_rays(int kind, const kind_directions& dirs) {
    for (int from = 0; from < 64; ++from) {
        ray_step* pair = move_tables.ray_table[kind][from];
        // Squares not on any ray point back to `from`, so a stray lookup ends the walk.
        for (int s = 0; s < 64; ++s)
            pair[s] = {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(from)};
        std::vector<std::vector<int>> rays;
        for (int d : dirs.steps) {
            std::vector<int> r = ray_squares(from, d, dirs.max_steps);
            if (!r.empty()) rays.push_back(std::move(r));
        }
        int prev = from;
        for (std::size_t i = 0; i < rays.size(); ++i) {
            // The last ray leads back to `from`.
            const int next_first = i + 1 < rays.size() ? rays[i + 1][0] : from;
            for (int s : rays[i]) {
                // `prev` is not reset between rays, so the last square of a ray gets the first
                // square of the next ray as its `next_if_empty`.
                pair[prev].next_if_empty = static_cast<std::uint8_t>(s);
                prev = s;
                pair[s].next_if_blocked = static_cast<std::uint8_t>(next_first);
            }
        }
        // Entering through `from` with `next_if_blocked` starts the walk at the first ray, or
        // stops at once when there is none.
        pair[from].next_if_blocked = static_cast<std::uint8_t>(rays.empty() ? from : rays[0][0]);
    }
}

// From `from`, `next_if_empty` gives the push square. From that square it gives the double-push
// square, but only when the start position has a pawn on `from`. The `next_if_blocked` chain from
// `from` visits the existing capture squares, then returns to `from`.
void build_pawn_rays(int kind, int forward, int capture1, int capture2) {
    for (int from = 0; from < 64; ++from) {
        ray_step* pair = move_tables.ray_table[kind][from];
        for (int s = 0; s < 64; ++s)
            pair[s] = {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(from)};
        const int f = mailbox_step(from, forward);
        if (f >= 0) {
            pair[from].next_if_empty = static_cast<std::uint8_t>(f);
            // The test reads only the piece code, so each pawn kind gets a double-push link on
            // ranks 2 and 7. Where the second step is off the board, mailbox_step returns -1 and
            // no link is set.
            if (start_board_piece[from] == piece_pawn) {
                const int f2 = mailbox_step(f, forward);
                if (f2 >= 0) pair[f].next_if_empty = static_cast<std::uint8_t>(f2);
            }
        }
        const int c1 = mailbox_step(from, capture1);
        const int c2 = mailbox_step(from, capture2);
        if (c1 >= 0) {
            // With the first capture square off the board, the chain starts at the second one.
            // That square's own link stays at the `from` default.
            pair[from].next_if_blocked = static_cast<std::uint8_t>(c1);
            pair[c1].next_if_blocked = static_cast<std::uint8_t>(c2 >= 0 ? c2 : from);
        } else if (c2 >= 0) {
            pair[from].next_if_blocked = static_cast<std::uint8_t>(c2);
        }
    }
}

}  // namespace

// Capture order from value difference. With attacker value 100 and victim value 500: d = 400, so t
// = (500 + 400) / 10 + 64 = 154. With attacker 500 and victim 100: t = 100 / 10 - a. With equal
// values: t = victim / 10. The result is shifted left 17 bits, into the high part of the order
// score, where history and recapture bonuses are added.
void init_capture_order() {
    std::memset(move_tables.capture_order, 0, sizeof move_tables.capture_order);
    static constexpr int values[7] = {0, 100, 300, 350, 500, 1000, 2000};
    // The same values indexed by piece code; the capture generator scores from these directly.
    std::memcpy(move_tables.order_value, values, sizeof values);
    for (int a = 1; a <= 6; ++a) {
        const int attacker_value = values[a];
        for (int v = 1; v <= 6; ++v) {
            const int victim_value = values[v];
            const int d = victim_value - attacker_value;
            int t = d > 0 ? victim_value + d : victim_value;
            t /= 10;
            if (d > 0)
                t += 64;
            else if (d < 0)
                t -= a;
            move_tables.capture_order[a][v] = t << 17;
        }
    }
}

void init_attack_masks() {
    for (int n = 0; n < 64; ++n) move_tables.square_bit[n] = std::uint64_t{1} << n;
    std::memset(move_tables.attack_mask, 0, sizeof move_tables.attack_mask);
    // Needs the ray chains first. For the pawn kinds only the capture chain counts, so pushes are
    // not in the mask. For the other kinds the `next_if_empty` walk covers every empty-board
    // target.
    for (int kind = 1; kind <= 7; ++kind) {
        const bool pawn_kind_rays = kind == kind_white_pawn || kind == kind_black_pawn;
        for (int from = 0; from < 64; ++from) {
            const ray_step* pair = move_tables.ray_table[kind][from];
            std::uint64_t mask = 0;
            if (pawn_kind_rays) {
                for (int s = pair[from].next_if_blocked; s != from; s = pair[s].next_if_blocked)
                    mask |= move_tables.square_bit[s];
            } else {
                for (int s = pair[from].next_if_empty; s != from; s = pair[s].next_if_empty)
                    mask |= move_tables.square_bit[s];
            }
            move_tables.attack_mask[kind][from] = mask;
        }
    }
}

// Order matters: the ray chains must be built before init_attack_masks reads them.
void init_move_tables() {
    init_capture_order();
    // The direction orders set the chain order: rook east, north, west, south; bishop north-west,
    // north-east, south-east, south-west; the queen the rook rays first. captures_on_rays lists
    // its templates in the same order.
    const std::vector<int> rook_dirs = {1, 10, -1, -10};
    const std::vector<int> bishop_dirs = {9, 11, -9, -11};
    const std::vector<int> queen_dirs = {1, 10, -1, -10, 9, 11, -9, -11};
    build_pawn_rays(kind_white_pawn, 10, 9, 11);
    build_piece_rays(piece_knight, {{8, -8, 12, -12, 19, -19, 21, -21}, 1});
    build_piece_rays(piece_bishop, {bishop_dirs, 7});
    build_piece_rays(piece_rook, {rook_dirs, 7});
    build_piece_rays(piece_queen, {queen_dirs, 7});
    build_piece_rays(piece_king, {queen_dirs, 1});
    build_pawn_rays(kind_black_pawn, -10, -9, -11);
    init_attack_masks();

    // Off ranks 3 and 6 the capturer square is the target itself. That square is empty when it is
    // a real en-passant square, so the generator's pawn test fails there.
    for (int s = 0; s < 64; ++s) {
        move_tables.ep_capturer_left[s] = s;
        move_tables.ep_capturer_right[s] = s;
    }
    for (int file = 0; file < 8; ++file) {
        // Squares are rank * 8 + file. For e6 (44) White's capturers are d5 (35) on the left and
        // f5 (37) on the right. For e3 (20) Black's are d4 (27) and f4 (29). Edge files get only
        // one side.
        const int t6 = square_of(file, 5);
        const int t3 = square_of(file, 2);
        if (file > 0) {
            move_tables.ep_capturer_left[t6] = t6 - 9;
            move_tables.ep_capturer_left[t3] = t3 + 7;
        }
        if (file < 7) {
            move_tables.ep_capturer_right[t6] = t6 - 7;
            move_tables.ep_capturer_right[t3] = t3 + 9;
        }
    }

    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            const int df = file_of(b) - file_of(a);
            const int dr = rank_of(b) - rank_of(a);
            int step = 0;
            // Step from `a` toward `b` when they share a file, rank or diagonal, else 0. For a1
            // (0) to h8 (63): df = dr = 7, so the step is 8 + 1 = 9. For a square to itself the
            // step is 0.
            if (a != b && (df == 0 || dr == 0 || df == dr || df == -dr))
                step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
            move_tables.line_step[a][b] = static_cast<std::int8_t>(step);
        }
    }

    // Direction indices 0..7 as file and rank steps: north, east, north-east, north-west, south,
    // west, south-west, south-east. The dir_ constants used below index these tables.
    static constexpr int dir_file[8] = {0, 1, 1, -1, 0, -1, -1, 1};
    static constexpr int dir_rank[8] = {1, 0, 1, 1, -1, 0, -1, -1};
    for (int dir = 0; dir < 8; ++dir) {
        for (int sq = 0; sq < 64; ++sq) {
            std::uint64_t ray = 0;
            int length = 0;
            int file = file_of(sq) + dir_file[dir];
            int rank = rank_of(sq) + dir_rank[dir];
            // ray_beyond holds the squares past `sq` up to the edge, without `sq` itself;
            // ray_length counts them. For a1 and north-east this is b2..h8, length 7.
            while (file >= 0 && file <= 7 && rank >= 0 && rank <= 7) {
                ray |= std::uint64_t{1} << square_of(file, rank);
                ++length;
                file += dir_file[dir];
                rank += dir_rank[dir];
            }
            move_tables.ray_beyond[dir][sq] = ray;
            move_tables.ray_length[dir][sq] = static_cast<std::uint8_t>(length);
        }
    }

    // Ply 0's captures start at the stack base; generate_captures sets the start of each next ply.
    move_gen.move_stack_start[0] = move_gen.move_stack;
    // The default check test until choose_in_check_test picks one.
    move_gen.in_check_test = in_check_scan;
    // Thresholds for choose_in_check_test: ut1 is added per king on its home rank, ut2 is the
    // cut-over count.
    move_gen.ut1 = 2;
    move_gen.ut2 = 26;
}

// ---------------------------------------------------------------------------
// Attack tests

namespace {

// True when walking the `kind` rays from `square` meets, as the first man of
// a ray, a man of colour `by` whose code is `p1` or `p2`.
inline bool ray_attack(int kind, int square, int by, int p1, int p2) {
    // Walks the chain: past empty squares along the ray; at the first man it tests colour and
    // code, then jumps to the next ray. A man of another kind therefore shields the square.
    const Board& b = board;
    const ray_step* pair = move_tables.ray_table[kind][square];
    int s = pair[square].next_if_empty;
    while (s != square) {
        const int piece = b.board_piece[s];
        if (piece == piece_none) {
            s = pair[s].next_if_empty;
        } else {
            if (b.board_color[s] == by && (piece == p1 || piece == p2)) return true;
            s = pair[s].next_if_blocked;
        }
    }
    return false;
}

// True when a man of colour `by` and code `piece` stands on one of the
// squares of the `kind` chain from `square` (followed along `next_if_empty`,
// or along `next_if_blocked` for the pawn capture squares).
inline bool step_attack(int kind, int square, int by, int piece, bool pawn_captures) {
    // Tests every chain square whatever stands on the others, which is right only for one-step
    // kinds and the pawn capture squares.
    const Board& b = board;
    const ray_step* pair = move_tables.ray_table[kind][square];
    if (pawn_captures) {
        for (int s = pair[square].next_if_blocked; s != square; s = pair[s].next_if_blocked)
            if (b.board_piece[s] == piece && b.board_color[s] == by) return true;
    } else {
        for (int s = pair[square].next_if_empty; s != square; s = pair[s].next_if_empty)
            if (b.board_piece[s] == piece && b.board_color[s] == by) return true;
    }
    return false;
}

}  // namespace

namespace {

// True when the first man on one of the four rays `dirs` from `square` is a
// man of colour `by` with code `p1` or `p2`.
inline bool first_on_rays_is(const int* dirs, int square, std::uint64_t occupied, int by, int p1,
                             int p2) {
    // Uses bitboards: the occupied squares beyond `square` on each ray, and the nearest of them as
    // picked by nearest_on_ray for that direction.
    const Board& b = board;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t blockers = move_tables.ray_beyond[dirs[i]][square] & occupied;
        if (blockers == 0) continue;
        const int s = nearest_on_ray(dirs[i], blockers);
        const int piece = b.board_piece[s];
        if (b.board_color[s] == by && (piece == p1 || piece == p2)) return true;
    }
    return false;
}

constexpr int diagonal_dirs[4] = {dir_north_east, dir_north_west, dir_south_west, dir_south_east};
constexpr int straight_dirs[4] = {dir_north, dir_east, dir_south, dir_west};

}  // namespace

// The rays and steps are only looked at when an enemy man other than a
// pawn stands on them on an empty board; the pawn test is one mask.
int in_check_scan(int side) {
    // Reads the side's king at list entry 0. The bishop and rook masks also cover queens, since a
    // queen stands on the same lines.
    const Board& b = board;
    const int k = b.piece_list[side][0];
    const int opp = side ^ 1;
    const std::uint64_t enemy_pieces = b.occupied[opp] & ~b.pawns[opp];
    const std::uint64_t occupied = b.occupied[0] | b.occupied[1];
    if ((move_tables.attack_mask[piece_bishop][k] & enemy_pieces) != 0 &&
        first_on_rays_is(diagonal_dirs, k, occupied, opp, piece_bishop, piece_queen))
        return 1;
    if ((move_tables.attack_mask[piece_rook][k] & enemy_pieces) != 0 &&
        first_on_rays_is(straight_dirs, k, occupied, opp, piece_rook, piece_queen))
        return 1;
    if ((move_tables.attack_mask[piece_knight][k] & enemy_pieces) != 0 &&
        step_attack(piece_knight, k, opp, piece_knight, false))
        return 1;
    // Squares a pawn of `side` would capture to from the king square. An enemy pawn there attacks
    // the king: for a White king on e4 these are d5 and f5.
    if ((move_tables.attack_mask[pawn_kind(side)][k] & b.pawns[opp]) != 0) return 1;
    // Adjacent kings count as check, through the king distance table.
    return board_tables.king_distance[k][b.piece_list[opp][0]] == 1 ? 1 : 0;
}

// Walks the enemy list, entries piece_count down to 0. Only men whose empty-board mask holds the
// king square are looked at, and pawns are left to the test after the loop.
int in_check_masks(int side) {
    const Board& b = board;
    const int k = b.piece_list[side][0];
    const int opp = side ^ 1;
    const std::uint64_t king_bit = move_tables.square_bit[k];
    for (int i = b.piece_count[opp]; i >= 0; --i) {
        const int s = b.piece_list[opp][i];
        const int piece = b.board_piece[s];
        if (piece == piece_pawn) continue;
        if ((move_tables.attack_mask[piece][s] & king_bit) == 0) continue;
        if (piece == piece_knight || piece == piece_king) return 1;
        // A slider on a line through the king: check when the squares
        // between them are empty.
        const int step = move_tables.line_step[s][k];
        int t = s + step;
        while (t != k && b.board_piece[t] == piece_none) t += step;
        if (t == k) return 1;
    }
    return step_attack(pawn_kind(side), k, opp, piece_pawn, true) ? 1 : 0;
}

// `side` is the defender, and any square may be tested. It uses ray walks, not the king-based
// masks, and so serves the castling transit squares.
bool is_square_attacked(int side, int square) {
    const int opp = side ^ 1;
    if (ray_attack(piece_bishop, square, opp, piece_bishop, piece_queen)) return true;
    if (ray_attack(piece_rook, square, opp, piece_rook, piece_queen)) return true;
    if (step_attack(piece_knight, square, opp, piece_knight, false)) return true;
    if (step_attack(pawn_kind(side), square, opp, piece_pawn, true)) return true;
    return board_tables.king_distance[square][board.piece_list[opp][0]] == 1;
}

void choose_in_check_test() {
    const Board& b = board;
    // piece_count is each list's last index, so `n` is the number of men minus 2. With ut1 = 2 and
    // ut2 = 26, twenty-two men and both kings on their home ranks give 20 + 4 = 24, under 26, so
    // the mask test is chosen.
    int n = b.piece_count[0] + b.piece_count[1];
    if (rank_of(b.piece_list[colour_white][0]) == 0) n += move_gen.ut1;
    if (rank_of(b.piece_list[colour_black][0]) == 7) n += move_gen.ut1;
    move_gen.in_check_test = n < move_gen.ut2 ? in_check_masks : in_check_scan;
}

// Highest index whose move is nonzero, 0 when none. An entry written by a deeper search and never
// cleared still counts.
int move_stack_high_water() {
    for (int i = move_stack_size - 1; i >= 0; --i)
        if (move_gen.move_stack[i].move != 0) return i;
    return 0;
}

// ---------------------------------------------------------------------------
// Generators

move_entry* generate_piece_moves(move_entry* out, int side) {
    const Board& b = board;
    const int opp = side ^ 1;
    // Quiet moves read history with the whole move word; captures mask it to the low 12 bits.
    const std::uint32_t* history = move_gen.history_table[side];
    const int* recapture = move_gen.recapture_bonus;
    const int pkind = pawn_kind(side);
    // Walks the list from its last entry down to entry 0, which holds the king, so king moves come
    // last.
    for (int i = b.piece_count[side]; i >= 0; --i) {
        const int from = b.piece_list[side][i];
        const int piece = b.board_piece[from];
        if (piece != piece_pawn) {
            const ray_step* pair = move_tables.ray_table[piece][from];
            const int* order = move_tables.capture_order[piece];
            // At an empty square: emit a quiet move and go on along the ray. At a man: emit a
            // capture when it is an enemy, then jump to the next ray.
            int s = pair[from].next_if_empty;
            while (s != from) {
                const int target = b.board_piece[s];
                if (target == piece_none) {
                    const move_word m = make_move_word(from, s);
                    *out++ = {m, static_cast<std::int32_t>(history[m])};
                    s = pair[s].next_if_empty;
                } else {
                    if (b.board_color[s] == opp) {
                        const move_word m = make_move_word(from, s, move_capture_flag);
                        *out++ = {m,
                                  static_cast<std::int32_t>(
                                      order[target] + history[m & move_low12_mask] + recapture[s])};
                    }
                    s = pair[s].next_if_blocked;
                }
            }
            continue;
        }
        // Pawns.
        const ray_step* pair = move_tables.ray_table[pkind][from];
        const int f = pair[from].next_if_empty;
        // Relative rank of the push square, counted from 0: 7 means every push and capture
        // promotes, and 2 means the pawn stands on its start rank.
        const int r = board_tables.relative_rank[side][f];
        const int* order = move_tables.capture_order[piece_pawn];
        if (r == 7) {
            if (b.board_piece[f] == piece_none) {
                // All four quiet promotions share the history of the plain from-to word; only the
                // queen gets the promotion bonus.
                const std::int32_t h = static_cast<std::int32_t>(history[make_move_word(from, f)]);
                *out++ = {make_promotion_word(from, f, piece_queen), h + bonus_queen_promotion};
                *out++ = {make_promotion_word(from, f, piece_knight), h};
                *out++ = {make_promotion_word(from, f, piece_rook), h};
                *out++ = {make_promotion_word(from, f, piece_bishop), h};
            }
            // Capture squares come from the pawn chain, and each holding an enemy man yields four
            // capture-promotions.
            for (int c = pair[from].next_if_blocked; c != from; c = pair[c].next_if_blocked) {
                const int target = b.board_piece[c];
                if (target == piece_none || b.board_color[c] != opp) continue;
                const std::int32_t score = static_cast<std::int32_t>(
                    order[target] + history[make_move_word(from, c)] + recapture[c]);
                *out++ = {make_promotion_word(from, c, piece_queen, move_capture_flag),
                          score + bonus_queen_promotion};
                *out++ = {make_promotion_word(from, c, piece_knight, move_capture_flag), score};
                *out++ = {make_promotion_word(from, c, piece_rook, move_capture_flag), score};
                *out++ = {make_promotion_word(from, c, piece_bishop, move_capture_flag), score};
            }
        } else {
            // The rank bonus is added to pushes and captures alike.
            const int bonus = r == 5 ? bonus_pawn_rank5 : r == 6 ? bonus_pawn_rank6 : 0;
            if (b.board_piece[f] == piece_none) {
                move_word m = make_move_word(from, f);
                *out++ = {m, static_cast<std::int32_t>(history[m]) + bonus};
                if (r == 2) {
                    // The chain links the push square onward only for start-square pawns, and both
                    // squares must be empty.
                    const int f2 = pair[f].next_if_empty;
                    if (b.board_piece[f2] == piece_none) {
                        m = make_move_word(from, f2);
                        *out++ = {m, static_cast<std::int32_t>(history[m]) + bonus};
                    }
                }
            }
            for (int c = pair[from].next_if_blocked; c != from; c = pair[c].next_if_blocked) {
                const int target = b.board_piece[c];
                if (target == piece_none || b.board_color[c] != opp) continue;
                const move_word m = make_move_word(from, c, move_capture_flag);
                *out++ = {m, static_cast<std::int32_t>(
                                 order[target] + history[m & move_low12_mask] + recapture[c]) +
                                 bonus};
            }
        }
    }
    return out;
}

namespace {

// A slider's capture along one ray, if the first man on it is an enemy.
template <int Dir>
inline move_entry* capture_on_ray(move_entry* out, int from, int piece, std::uint64_t occupied,
                                  int opp) {
    // ray_beyond masked by all men gives the blockers. Only the nearest counts, and only when it
    // is an enemy.
    const std::uint64_t blockers = move_tables.ray_beyond[Dir][from] & occupied;
    if (blockers == 0) return out;
    const int s = nearest_on_ray(Dir, blockers);
    const Board& b = board;
    if (b.board_color[s] != opp) return out;
    const int* value = move_tables.order_value;
    const int target = b.board_piece[s];
    // Score = victim value - attacker code + any positive gain. With victim value 500 and attacker
    // value 300 of code c: 500 - c + 200 = 700 - c.
    const int gain = value[target] - value[piece];
    *out++ = {make_move_word(from, s, move_capture_flag),
              value[target] - piece + (gain > 0 ? gain : 0)};
    return out;
}

// A slider's captures along the rays `Dirs`, taken in the order of its
// `ray_table` chain.
template <int... Dirs>
inline move_entry* captures_on_rays(move_entry* out, int from, int piece, std::uint64_t occupied,
                                    int opp) {
    ((out = capture_on_ray<Dirs>(out, from, piece, occupied, opp)), ...);
    // The comma fold calls capture_on_ray once per direction in the template order, each call
    // appending to `out`.
    return out;
}

// Whether the side being generated for is in check, when the caller already
// knows it (-1 when not known); saves the castling test a second check test.
int known_check = -1;
}  // namespace

// Builds the list at `out` and returns its length. It does not advance move_stack_start: that is
// done by generate_captures only. The temporary bonuses are taken off again at the end, so history
// is unchanged afterwards, also when killers coincide.
int generate_pseudo_legal_moves(int side, int ply, move_entry* out) {
    MoveGen& g = move_gen;
    const Board& b = board;
    assert(ply >= 0 && ply < max_plies);

    // Temporary ordering bonuses: recapture square, mate killer and killers.
    const move_word top = b.undo_stack[b.game_ply].move;
    // Square 64 is no target square, so with no previous move the recapture bonus lands on an
    // unused slot. This needs 65 entries.
    const int recapture_index = top == null_move ? 64 : move_to(top);
    std::uint32_t* history = g.history_table[side];
    const std::uint32_t mk = g.mate_killer[ply] & move_low12_mask;
    const std::uint32_t k1 = g.killer1[ply] & move_low12_mask;
    const std::uint32_t k2 = g.killer2[ply] & move_low12_mask;
    g.recapture_bonus[recapture_index] += bonus_recapture;
    history[mk] += bonus_mate_killer;
    history[k1] += bonus_killer1;
    history[k2] += bonus_killer2;

    // 1. Piece moves, king last.
    move_entry* p = generate_piece_moves(out, side);

    // 2. Castling.
    const int own_rights = b.castle_rights & (side == colour_white ? 3 : 12);
    // White's rights are the bits in 3 and Black's the bits in 12. The king's square is taken as
    // e1 or e8, so the right is trusted to mean king and rook are still at home.
    if (own_rights != 0) {
        const int k = side == colour_white ? sq_e1 : sq_e8;
        const int short_bit = side == colour_white ? castle_white_short : castle_black_short;
        const int long_bit = side == colour_white ? castle_white_long : castle_black_long;
        // The check test runs at most once for both castlings, and not at all when
        // generate_legal_moves already knows the answer.
        int check = known_check;
        if ((own_rights & short_bit) && b.board_piece[k + 1] == piece_none &&
            b.board_piece[k + 2] == piece_none) {
            if (check < 0) check = g.in_check_test(side);
            if (!check && !is_square_attacked(side, k + 1) && !is_square_attacked(side, k + 2)) {
                const move_word m = make_move_word(k, k + 2, move_castle_flag);
                *p++ = {m, static_cast<std::int32_t>(history[m & move_low12_mask]) + bonus_castle};
            }
        }
        // The long castling needs three empty squares but tests only the two the king crosses and
        // lands on for attacks.
        if ((own_rights & long_bit) && b.board_piece[k - 1] == piece_none &&
            b.board_piece[k - 2] == piece_none && b.board_piece[k - 3] == piece_none) {
            if (check < 0) check = g.in_check_test(side);
            if (!check && !is_square_attacked(side, k - 1) && !is_square_attacked(side, k - 2)) {
                const move_word m = make_move_word(k, k - 2, move_castle_flag);
                *p++ = {m, static_cast<std::int32_t>(history[m & move_low12_mask]) + bonus_castle};
            }
        }
    }

    // 3. En passant.
    const int ep = b.ep_square;
    // ep_square is -1 when there is none, so 0 is never treated as an en-passant square.
    if (ep > 0) {
        for (int from : {move_tables.ep_capturer_left[ep], move_tables.ep_capturer_right[ep]}) {
            if (b.board_piece[from] == piece_pawn && b.board_color[from] == side) {
                const move_word m = make_move_word(from, ep, move_ep_flag | move_capture_flag);
                *p++ = {m,
                        static_cast<std::int32_t>(history[m & move_low12_mask]) + bonus_en_passant};
            }
        }
    }

    // The same amounts come off in any order, because the bonuses are plain sums.
    g.recapture_bonus[recapture_index] -= bonus_recapture;
    history[mk] -= bonus_mate_killer;
    history[k1] -= bonus_killer1;
    history[k2] -= bonus_killer2;

    const int count = static_cast<int>(p - out);
    g.moves_generated += static_cast<std::uint64_t>(count);
    return count;
}

// Writes from move_stack_start[ply] and sets move_stack_start[ply + 1] to the end, so the ply's
// start must already be set. Only queen promotions are made. A quiet queen promotion is included,
// scored 999.
int generate_captures(int side, int ply) {
    MoveGen& g = move_gen;
    const Board& b = board;
    const int opp = side ^ 1;
    const int* value = move_tables.order_value;
    move_entry* const start = g.move_stack_start[ply];
    assert(move_stack_has_room(start));
    move_entry* out = start;
    const int pkind = pawn_kind(side);
    // The enemy men's squares: a man none of whose empty-board targets holds
    // one has no capture, and its rays need no walk.
    const std::uint64_t enemies = b.occupied[opp];
    const std::uint64_t occupied = enemies | b.occupied[side];
    for (int i = b.piece_count[side]; i >= 0; --i) {
        const int from = b.piece_list[side][i];
        const int piece = b.board_piece[from];
        if (piece != piece_pawn) {
            // The empty-board mask is a quick reject: with no enemy on any target, no ray is
            // walked.
            if ((move_tables.attack_mask[piece][from] & enemies) == 0) continue;
            // A slider captures the first man of a ray when it is an enemy;
            // the rays in the order of the chains of `ray_table`.
            if (piece == piece_bishop) {
                out = captures_on_rays<dir_north_west, dir_north_east, dir_south_east,
                                       dir_south_west>(out, from, piece, occupied, opp);
                continue;
            }
            if (piece == piece_rook) {
                out = captures_on_rays<dir_east, dir_north, dir_west, dir_south>(out, from, piece,
                                                                                 occupied, opp);
                continue;
            }
            if (piece == piece_queen) {
                out = captures_on_rays<dir_east, dir_north, dir_west, dir_south, dir_north_west,
                                       dir_north_east, dir_south_east, dir_south_west>(
                    out, from, piece, occupied, opp);
                continue;
            }
            // Knight and king walk their chain as in generate_piece_moves, but keep only captures.
            const ray_step* pair = move_tables.ray_table[piece][from];
            int s = pair[from].next_if_empty;
            while (s != from) {
                const int target = b.board_piece[s];
                if (target == piece_none) {
                    s = pair[s].next_if_empty;
                } else {
                    if (b.board_color[s] == opp) {
                        const int gain = value[target] - value[piece];
                        *out++ = {make_move_word(from, s, move_capture_flag),
                                  value[target] - piece + (gain > 0 ? gain : 0)};
                    }
                    s = pair[s].next_if_blocked;
                }
            }
            continue;
        }
        const ray_step* pair = move_tables.ray_table[pkind][from];
        const int f = pair[from].next_if_empty;
        const bool promotes = board_tables.relative_rank[side][f] == 7;
        // A pawn that does not promote and has no enemy on a capture square is skipped.
        if (!promotes && (move_tables.attack_mask[pkind][from] & enemies) == 0) continue;
        for (int c = pair[from].next_if_blocked; c != from; c = pair[c].next_if_blocked) {
            const int target = b.board_piece[c];
            if (target == piece_none || b.board_color[c] != opp) continue;
            // With order values 100 and 500, a plain pawn capture scores 500 - 1 + 400 = 899. A
            // capture-promotion scores 2 * 500 + 999 + 400 = 2399.
            const int gain = value[target] - value[piece_pawn];
            if (promotes) {
                *out++ = {make_promotion_word(from, c, piece_queen, move_capture_flag),
                          2 * value[target] + capture_gen_promotion + (gain > 0 ? gain : 0)};
            } else {
                *out++ = {make_move_word(from, c, move_capture_flag),
                          value[target] - 1 + (gain > 0 ? gain : 0)};
            }
        }
        if (promotes && b.board_piece[f] == piece_none)
            *out++ = {make_promotion_word(from, f, piece_queen), capture_gen_promotion};
    }
    g.move_stack_start[ply + 1] = out;
    const int count = static_cast<int>(out - start);
    g.captures_generated += static_cast<std::uint64_t>(count);
    return count;
}

// ---------------------------------------------------------------------------
// Legality

void try_en_passant(int side, int from, int to) {
    Board& b = board;
    b.board_piece[to] = piece_pawn;
    b.board_color[to] = side;
    b.board_piece[from] = piece_none;
    b.board_color[from] = colour_none;
    const int victim = side == colour_white ? to - 8 : to + 8;
    b.board_piece[victim] = piece_none;
    b.board_color[victim] = colour_none;
    rebuild_board_state();
}

// Makes the move on just the state the check tests read, tests check, and puts every field back.
// In the mover's list only the king's entry 0 is moved: the check tests read only that entry of
// the side's own list.
int move_is_legal(int side, move_word move) {
    Board& b = board;
    const int from = move_from(move);
    const int to = move_to(move);
    const int opp = side ^ 1;
    int check;

    if (move & move_castle_flag) {
        const int rook_from = to > from ? from + 3 : from - 4;
        const int rook_to = to > from ? to - 1 : to + 1;
        b.board_piece[to] = piece_king;
        b.board_color[to] = side;
        b.board_piece[from] = piece_none;
        b.board_color[from] = colour_none;
        b.board_piece[rook_to] = piece_rook;
        b.board_color[rook_to] = side;
        b.board_piece[rook_from] = piece_none;
        b.board_color[rook_from] = colour_none;
        // The rook's list index. The rook's entry is moved with the king and put back after the
        // test.
        const int king_index_rook = b.piece_list_index[rook_from];
        const std::uint64_t moved = move_tables.square_bit[from] | move_tables.square_bit[to] |
                                    move_tables.square_bit[rook_from] |
                                    move_tables.square_bit[rook_to];
        b.occupied[side] ^= moved;
        b.piece_list[side][0] = to;
        b.piece_list[side][king_index_rook] = rook_to;
        const int had_castled = b.has_castled[side];
        // has_castled is held at 1 during the test and then restored.
        b.has_castled[side] = 1;
        check = move_gen.in_check_test(side);
        b.has_castled[side] = had_castled;
        b.piece_list[side][0] = from;
        b.piece_list[side][king_index_rook] = rook_from;
        b.board_piece[from] = piece_king;
        b.board_color[from] = side;
        b.board_piece[to] = piece_none;
        b.board_color[to] = colour_none;
        b.board_piece[rook_from] = piece_rook;
        b.board_color[rook_from] = side;
        b.board_piece[rook_to] = piece_none;
        b.board_color[rook_to] = colour_none;
        b.occupied[side] ^= moved;
        return !check;
    }
    if (move & move_ep_flag) {
        // En passant takes a full rebuild and its undo, because two men leave squares.
        try_en_passant(side, from, to);
        check = move_gen.in_check_test(side);
        undo_en_passant(side, from, to);
        return !check;
    }

    const int piece = b.board_piece[from];
    const int victim = b.board_piece[to];
    const bool capture = (move & move_capture_flag) != 0;
    // Taking the victim out of the list keeps in_check_masks from counting it as an attacker.
    // piece_list_index of the last entry is updated so the restore below can find it.
    if (capture) {
        // The victim leaves its list as in `do_move`: the last entry takes its index.
        const int index = b.piece_list_index[to];
        const int last = b.piece_count[opp];
        const int last_square = b.piece_list[opp][last];
        b.piece_list[opp][index] = last_square;
        b.piece_list_index[last_square] = index;
        b.piece_list[opp][last] = -1;
        b.piece_count[opp] = last - 1;
        b.occupied[opp] ^= move_tables.square_bit[to];
    }
    const std::uint64_t moved = move_tables.square_bit[from] | move_tables.square_bit[to];
    b.occupied[side] ^= moved;
    // The pawn bitboards follow the move, so the scan's pawn mask sees a pawn leave or be taken.
    if (piece == piece_pawn) b.pawns[side] ^= moved;
    if (victim == piece_pawn) b.pawns[opp] ^= move_tables.square_bit[to];
    b.board_piece[to] = piece;
    b.board_color[to] = side;
    b.board_piece[from] = piece_none;
    b.board_color[from] = colour_none;
    // A promoting pawn stays a pawn on `to` during the test. The test only asks about attacks on
    // the king.
    if (piece == piece_king) b.piece_list[side][0] = to;

    check = move_gen.in_check_test(side);

    if (piece == piece_king) b.piece_list[side][0] = from;
    b.occupied[side] ^= moved;
    if (piece == piece_pawn) b.pawns[side] ^= moved;
    if (victim == piece_pawn) b.pawns[opp] ^= move_tables.square_bit[to];
    b.board_piece[from] = piece;
    b.board_color[from] = side;
    // The victim returns at the end of the list, not at its old index. The net effect is a swap
    // with the former last entry, which swap_victim_to_list_end repeats.
    if (capture) {
        // The victim comes back at the end of its list.
        b.board_piece[to] = victim;
        b.board_color[to] = opp;
        const int index = ++b.piece_count[opp];
        b.piece_list[opp][index] = to;
        b.piece_list_index[to] = index;
        b.piece_list[opp][index + 1] = -1;
        b.occupied[opp] ^= move_tables.square_bit[to];
    } else {
        b.board_piece[to] = piece_none;
        b.board_color[to] = colour_none;
    }
    return !check;
}

namespace {

// One walk of the lines from `side`'s king: returns whether the king is
// attacked, and in `pinned` the squares of the side's men that stand between
// the king and an enemy slider that would attack it along that line.
bool king_checks_and_pins(int side, std::uint64_t& pinned) {
    // One walk of the queen chain from the king. At the first man of each ray: an enemy queen, or
    // a rook or bishop matching the line, gives check. An own man is looked past, along the same
    // ray, to find a pinning enemy slider. An enemy man of another kind ends that ray without
    // check or pin.
    const Board& b = board;
    const int k = b.piece_list[side][0];
    const int opp = side ^ 1;
    const ray_step* pair = move_tables.ray_table[piece_queen][k];
    pinned = 0;
    bool checked = false;
    int s = pair[k].next_if_empty;
    while (s != k) {
        if (b.board_piece[s] == piece_none) {
            s = pair[s].next_if_empty;
            continue;
        }
        const int next_ray = pair[s].next_if_blocked;
        // A ray from the king is straight exactly when its squares share the king's file or rank.
        const bool straight = file_of(s) == file_of(k) || rank_of(s) == rank_of(k);
        const int slider = straight ? piece_rook : piece_bishop;
        if (b.board_color[s] == opp) {
            const int piece = b.board_piece[s];
            if (piece == piece_queen || piece == slider) checked = true;
        } else {
            // Look past the own man along the same ray.
            for (int t = pair[s].next_if_empty; t != next_ray && t != k;
                 t = pair[t].next_if_empty) {
                const int piece = b.board_piece[t];
                if (piece == piece_none) continue;
                if (b.board_color[t] == opp && (piece == piece_queen || piece == slider))
                    pinned |= move_tables.square_bit[s];
                break;
            }
        }
        s = next_ray;
    }
    if (checked) return true;
    // Knights, pawns and the adjacent king cannot pin, so they are tested only when no slider
    // gives check.
    return step_attack(piece_knight, k, opp, piece_knight, false) ||
           step_attack(pawn_kind(side), k, opp, piece_pawn, true) ||
           board_tables.king_distance[k][b.piece_list[opp][0]] == 1;
}

// The squares where a move of one of `side`'s men other than the king
// answers a check: the checking man's square and, for a slider, the squares
// between it and the king. Returns the number of checking men (a move of a
// man other than the king answers none when there are two), or -1 when the
// enemy king stands next to the king, which no legal play reaches.
int check_answers(int side, std::uint64_t& answers) {
    const Board& b = board;
    const int k = b.piece_list[side][0];
    const int opp = side ^ 1;
    // Returns -1 here, so generate_legal_moves sends every move to the full test.
    if (board_tables.king_distance[k][b.piece_list[opp][0]] == 1) return -1;
    const std::uint64_t occupied = b.occupied[0] | b.occupied[1];
    int checkers = 0;
    answers = 0;
    for (int dir = 0; dir < 8; ++dir) {
        const std::uint64_t ray = move_tables.ray_beyond[dir][k];
        const std::uint64_t blockers = ray & occupied;
        if (blockers == 0) continue;
        const int s = nearest_on_ray(dir, blockers);
        if (b.board_color[s] != opp) continue;
        const int piece = b.board_piece[s];
        const bool straight =
            dir == dir_north || dir == dir_east || dir == dir_south || dir == dir_west;
        if (piece == piece_queen || piece == (straight ? piece_rook : piece_bishop)) {
            ++checkers;
            // From the king's neighbour up to and including the checker. For a king on e1 and a
            // rook on e8 with e2 to e7 empty, the xor is e2 to e8.
            answers |= ray ^ move_tables.ray_beyond[dir][s];
        }
    }
    for (int s = move_tables.ray_table[piece_knight][k][k].next_if_empty; s != k;
         s = move_tables.ray_table[piece_knight][k][s].next_if_empty) {
        if (b.board_piece[s] == piece_knight && b.board_color[s] == opp) {
            ++checkers;
            answers |= move_tables.square_bit[s];
        }
    }
    for (std::uint64_t pawns = move_tables.attack_mask[pawn_kind(side)][k] & b.pawns[opp];
         pawns != 0; pawns &= pawns - 1) {
        ++checkers;
        // __builtin_ctzll gives the lowest set bit's square, and pawns &= pawns - 1 clears it.
        answers |= move_tables.square_bit[__builtin_ctzll(pawns)];
    }
    return checkers;
}

// The list side effect of `move_is_legal` on a capture, legal or not: the
// victim leaves its list (the last entry takes its index) and
// comes back at the end, which swaps it with the last entry.
inline void swap_victim_to_list_end(int opp, int square) {
    // With victim at index 2 and last index 5, the entries at 2 and 5 trade places. This is the
    // same as move_is_legal's removal followed by the append. When the victim is already last,
    // nothing changes.
    Board& b = board;
    const int index = b.piece_list_index[square];
    const int last = b.piece_count[opp];
    if (index == last) return;
    const int last_square = b.piece_list[opp][last];
    b.piece_list[opp][index] = last_square;
    b.piece_list_index[last_square] = index;
    b.piece_list[opp][last] = square;
    b.piece_list_index[square] = last;
}

}  // namespace

int generate_legal_moves(int side, int ply, move_entry* out) {
    std::uint64_t pinned = 0;
    const bool checked = king_checks_and_pins(side, pinned);
    // Read only by the castling step, and reset right after so a later direct call tests check
    // itself.
    known_check = checked ? 1 : 0;
    const int count = generate_pseudo_legal_moves(side, ply, out);
    known_check = -1;
    // A move of a man that is not pinned, other than a king move or an
    // en-passant capture, cannot expose the king. Without check it is legal
    // without the board edit; in check it is legal when it lands on a square
    // that answers the only check. Every other move gets the full test. The
    // outcome and the lists' order are those of `move_is_legal` for every
    // move: the full test moves a captured man to the end of its list,
    // legal or not, and so does the shortcut.
    std::uint64_t answers = ~std::uint64_t{0};
    // Not in check, every square answers. With two checkers nothing does, so only king moves,
    // which take the full test, can pass.
    const int checkers = checked ? check_answers(side, answers) : 0;
    if (checkers > 1) answers = 0;
    const Board& b = board;
    const int opp = side ^ 1;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const move_word m = out[i].move;
        const int from = move_from(m);
        bool legal;
        if (checkers < 0 || (m & (move_castle_flag | move_ep_flag)) != 0 ||
            b.board_piece[from] == piece_king || (pinned & move_tables.square_bit[from]) != 0) {
            legal = move_is_legal(side, m) != 0;
        } else {
            legal = (answers & move_tables.square_bit[move_to(m)]) != 0;
            // The shortcut makes the same list change as the full test would for a capture, so
            // later moves see identical lists.
            if (m & move_capture_flag) swap_victim_to_list_end(opp, move_to(m));
        }
        // Compacts the legal moves to the front of `out` in their generated order and returns how
        // many were kept.
        if (legal) out[kept++] = out[i];
    }
    return kept;
}

}  // namespace vlek
