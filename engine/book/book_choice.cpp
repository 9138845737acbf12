// The choice of a book move at the root: candidates from the main book and
// the learn book, weighted by counts and annotations, drawn with the
// engine's own random generator; and the first-move mode.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/book/book.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"

namespace vlek {

namespace {

// Two 16-bit multiply-with-carry generators; rng_next joins the high half of w with the low half
// of z into one 32-bit value. The fixed starting values apply until rng_seed runs.
struct rng_state {
    std::uint32_t z = 0x12345678;
    std::uint32_t w = 0x87654321;
    bool seeded = false;
};
// One generator is shared by book_choose_move and choose_first_move, so a draw in either advances
// the sequence for both.
rng_state rng;

// Score that marks an entry of the legal-move list as not playable; such entries are never matched
// to a book move.
constexpr int illegal_mark = -30000;

// Copies a candidate's name, cut to the name size.
void set_name(char* name, const std::string& text) {
    // Copies at most book_name_size - 1 bytes and always terminates, so a long SAN-plus-annotation
    // text is cut rather than overrun.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(book_name_size - 1));
    std::memcpy(name, text.data(), length);
    name[length] = '\0';
}

}  // namespace

void rng_seed(std::uint32_t seed) {
    rng.z = seed;
    // w is derived from the seed with a linear congruential step so the two halves do not start
    // equal.
    rng.w = seed * 1103515245u + 12345u;
    rng.seeded = true;
}

void rng_seed_once() {
    // Seeds from the clock only on first use; an explicit rng_seed before that keeps its seed,
    // which makes draws repeatable.
    if (!rng.seeded) rng_seed(static_cast<std::uint32_t>(std::time(nullptr)));
}

std::uint32_t rng_next() {
    rng.z = 30903u * (rng.z & 0xffffu) + (rng.z >> 16);
    rng.w = 18000u * (rng.w & 0xffffu) + (rng.w >> 16);
    return (rng.w << 16) + (rng.z & 0xffffu);
}

std::uint32_t rng_below(std::uint32_t n) {
    // Values 0 and 1 have only one possible result, and n = 0 would divide by zero below.
    if (n < 2) return 0;
    // k is floor(2^32 / n), the size of each of n equal slices of the 32-bit range. For n = 3, k =
    // 1431655765 and k * n = 4294967295, so only 0xFFFFFFFF is redrawn and x / k falls in 0..2
    // with equal chance.
    const std::uint32_t k = (0xFFFFFFFFu - n + 1u) / n + 1u;
    std::uint32_t x = 0;
    do {
        x = rng_next();
    } while (static_cast<std::uint64_t>(x) > static_cast<std::uint64_t>(k) * n - 1u);
    return x / k;
}

const char* annotation_text(int flag) {
    static const char* const texts[] = {"??", "?", "?!", "", "!?", "!", "!!"};
    return flag >= -3 && flag <= 3 ? texts[flag + 3] : "";
}

// Fills the out arrays with up to limit book moves for the position and returns how many were
// taken. Each book move is matched to the legal list by its low 15 bits, and the legal entry, not
// the book's move word, is stored.
int book_collect_moves(const book_file& book, int side, std::uint32_t key_lo,
                       std::uint32_t key_hi, move_entry* out_moves, std::uint32_t* out_counts,
                       int* out_flags, int limit, const move_entry* legal, int legal_count,
                       char (*out_names)[book_name_size]) {
    int n = 0;
    book_entry entry;
    // A damaged chain may run in a circle: the walk ends at the first entry
    // it has already taken, so each entry counts once.
    std::vector<std::uint32_t> taken;
    std::uint32_t index = 0;
    for (book_entry* e = book_entry_find(&entry, book, key_lo, key_hi, side, &index);
         e != nullptr && n < limit &&
         std::find(taken.begin(), taken.end(), index) == taken.end();
         e = book_entry_next_match(&entry, book, key_lo, key_hi, side, &index)) {
        taken.push_back(index);
        int matches = 0;
        int found = -1;
        for (int i = 0; i < legal_count; ++i) {
            // The book keeps only the low 15 bits, so several legal moves may share them; exactly
            // one playable match is required.
            if ((legal[i].move & move_low15_mask) == e->move && legal[i].score != illegal_mark) {
                ++matches;
                found = i;
            }
        }
        // A move with no legal match or an ambiguous one is logged with its count and skipped; the
        // for-header still advances to the next chain entry.
        if (matches != 1) {
            char coord[move_text_size];
            move_to_coord(e->move, coord);
            print(kLevelBookReject, "bm reject %s count %lu\n", coord,
                  static_cast<unsigned long>(e->count));
            continue;
        }
        out_moves[n] = legal[found];
        out_counts[n] = e->count;
        out_flags[n] = e->flags;
        // The move is played only for the call to move_to_san and undone right after, so the loop
        // goes on from the same position.
        do_move(side, legal[found].move);
        char san[move_text_size];
        move_to_san(legal[found].move, san);
        undo_move(side, legal[found].move);
        set_name(out_names[n], std::string(san) + annotation_text(e->flags));
        ++n;
    }
    return n;
}

void book_show_moves(char (*names)[book_name_size], const int* flags, const std::uint32_t* counts,
                     const std::uint32_t* weights, int n, std::uint32_t total, int level,
                     int analysis_form) {
    const double divisor = total == 0 ? 1.0 : static_cast<double>(total);
    if (analysis_form == 0) {
        for (int i = 0; i < n; ++i)
            print(level, " %-10s flags %3d original count %6lu count %6lu %6.1f%%\n", names[i],
                  flags[i], static_cast<unsigned long>(counts[i]),
                  static_cast<unsigned long>(weights[i]),
                  static_cast<double>(weights[i]) * 100.0 / divisor);
        return;
    }
    print(level, "0 0 0 0 {");
    for (int i = 0; i < n; ++i)
        print(level, "%s %.1f%%%s", names[i], static_cast<double>(weights[i]) * 100.0 / divisor,
              i + 1 < n ? ", " : "");
    print(level, "}\n");
}

// Returns the chosen move, also in *move, or 0 when no book move applies; *several becomes 1 when
// more than one move counts as playable. Counts are shaped by annotation flags into weights, a
// threshold t removes weak moves, and a weighted draw picks among the rest.
move_word book_choose_move(int side, move_entry* moves, int count, move_word* move, int level,
                           int analysing, int* several) {
    rng_seed_once();
    if (several != nullptr) *several = 0;
    if (move != nullptr) *move = 0;
    move_entry cand[book_max_candidates];
    std::uint32_t counts[book_max_candidates];
    int flags[book_max_candidates];
    char names[book_max_candidates][book_name_size];
    const std::uint32_t lo = key_lo();
    const std::uint32_t hi = key_hi();
    int n = book_collect_moves(main_book, side, lo, hi, cand, counts, flags, book_max_candidates,
                               moves, count, names);

    // Bit value 4 of book_learn turns on merging the learn book into the main book's candidates.
    if ((driver.book_learn & 4) != 0 && learn_book.file != nullptr) {
        move_entry lcand[book_max_candidates];
        std::uint32_t lcounts[book_max_candidates];
        int lflags[book_max_candidates];
        char lnames[book_max_candidates][book_name_size];
        const int ln = book_collect_moves(learn_book, side, lo, hi, lcand, lcounts, lflags,
                                          book_max_candidates, moves, count, lnames);
        for (int j = 0; j < ln; ++j) {
            int at = -1;
            for (int i = 0; i < n; ++i)
                if (cand[i].move == lcand[j].move) at = i;
            if (at >= 0) {
                // A main-book "!!" move (flag 3) keeps its entry unchanged unless overwrite_vgm is
                // set.
                if (flags[at] == 3 && book_settings.overwrite_vgm == 0) continue;
                if (lflags[j] != 0) flags[at] = lflags[j];
                // Counts of a move found in both books add up; the name takes the learn book's
                // text, with an "l" added when the learn book annotates the move.
                counts[at] += lcounts[j];
                set_name(names[at], std::string(lnames[j]) + (lflags[j] != 0 ? "l" : ""));
            } else if (n < book_max_candidates) {
                cand[n] = lcand[j];
                counts[n] = lcounts[j];
                flags[n] = lflags[j];
                std::memcpy(names[n], lnames[j], sizeof names[n]);
                ++n;
            }
        }
    }
    if (n < 1) return 0;

    std::uint32_t w[book_max_candidates];
    for (int i = 0; i < n; ++i) w[i] = counts[i];
    std::uint32_t max = w[0];
    std::uint32_t min = w[0];
    int best = 0;
    int maxflag = flags[0];
    for (int i = 0; i < n; ++i) maxflag = std::max(maxflag, flags[i]);
    for (int i = 0; i < n; ++i) {
        if (flags[i] == -3) {
            w[i] = 0;
        } else if (w[i] > max) {
            max = w[i];
            best = i;
        } else if (w[i] < min) {
            min = w[i];
        }
    }
    std::uint32_t t = 0;
    int q = 0;
    // With any "!!" move present, only "!!" moves get weight 1 and t = 0, so the draw is even
    // among them; q still counts moves annotated at least "!" or holding over a sixteenth of max
    // with no worse than "?!".
    if (maxflag >= 3) {
        for (int i = 0; i < n; ++i)
            if (flags[i] >= 2 || (w[i] > max / 16 && flags[i] >= -1)) ++q;
        for (int i = 0; i < n; ++i) w[i] = flags[i] == 3 ? 1 : 0;
        t = 0;
    } else {
        for (int i = 0; i < n; ++i) {
            // Annotations reshape weights: "?!" halves, "?" drops to the smallest count, "!?"
            // lifts to at least half of max, and "!" to at least max or double its own count.
            switch (flags[i]) {
                case -1: w[i] /= 2; break;
                case -2: w[i] = min; break;
                case 1: w[i] = std::max(w[i], max / 2); break;
                case 2: w[i] = std::max(2 * w[i], max); break;
                default: break;
            }
        }
        // t is a sixteenth of the largest raw count, kept within 2..100: max 800 gives 50, max 10
        // gives 2, max 3200 gives 100. With max below 3, t = 1 when the only move has count 2 or a
        // "!" move is present.
        if (max < 3 && max == 2 && n == 1)
            t = 1;
        else if (max < 3 && maxflag == 2)
            t = 1;
        else
            t = std::clamp<std::uint32_t>(max / 16, 2, 100);
        // q counts moves above the threshold that are no worse than "?!" and weigh over 2 (or
        // carry "!"), plus every "!" or "!!" move whatever its weight.
        for (int i = 0; i < n; ++i)
            if ((w[i] > t && flags[i] >= -1 && (w[i] > 2 || flags[i] > 1)) || flags[i] >= 2) ++q;
    }
    if (q > 1 && several != nullptr) *several = 1;
    // With book_random 0 the threshold sits just below the largest weight, so only the heaviest
    // moves, ties included, survive.
    if (book_settings.book_random == 0) {
        const std::uint32_t largest = *std::max_element(w, w + n);
        if (largest == 0) return 0;
        t = largest - 1;
    }
    std::uint32_t total = 0;
    for (int i = 0; i < n; ++i) {
        // Moves at or below t get weight 0, so the shown list and the draw use the same weights.
        if (w[i] > t)
            total += w[i];
        else
            w[i] = 0;
    }
    book_show_moves(names, flags, counts, w, n, total, level, analysing);
    if (total == 0) return 0;
    // r lies in 1..total, and the first move whose running sum reaches r is chosen. Weights 5 and
    // 3 give total 8: r of 1..5 picks the first, 6..8 the second.
    const std::uint32_t r = total > 1 ? rng_below(total) + 1 : 1;
    std::uint32_t sum = 0;
    int chosen = best;
    for (int i = 0; i < n; ++i) {
        if (w[i] <= t) continue;
        sum += w[i];
        if (sum >= r) {
            chosen = i;
            break;
        }
    }
    if (move != nullptr) *move = cand[chosen].move;
    return cand[chosen].move;
}

// Picks a fixed move for the first two plies: at ply 0 a coin flip between c2-c4 and f2-f4, at ply
// 1 the mirror of the opponent's first move. Returns 0 at later plies or unless exactly one
// playable legal move joins those squares.
move_word choose_first_move(int side, const move_entry* moves, int count, move_word* move) {
    rng_seed_once();
    if (move != nullptr) *move = 0;
    int from = 0;
    int to = 0;
    if (board.game_ply == 0) {
        const bool odd = (rng_next() & 1u) != 0;
        from = odd ? square_of(2, 1) : square_of(5, 1);  // c2 or f2
        to = odd ? square_of(2, 3) : square_of(5, 3);    // c4 or f4
    } else if (board.game_ply == 1) {
        const move_word first = board.undo_stack[1].move;
        // Mirroring keeps the file and flips the rank (r becomes 7 - r), so a first move e2-e4 is
        // answered by e7-e5.
        from = square_of(file_of(move_from(first)), 7 - rank_of(move_from(first)));
        to = square_of(file_of(move_to(first)), 7 - rank_of(move_to(first)));
    } else {
        return 0;
    }
    (void)side;
    int matches = 0;
    move_word found = 0;
    for (int i = 0; i < count; ++i) {
        if (moves[i].score == illegal_mark) continue;
        if (move_from(moves[i].move) == from && move_to(moves[i].move) == to) {
            ++matches;
            found = moves[i].move;
        }
    }
    if (matches != 1) return 0;
    if (move != nullptr) *move = found;
    return found;
}

int cmd_book_random(const char* arg) {
    return set_int_option("book_random", book_settings.book_random, arg);
}

}  // namespace vlek
