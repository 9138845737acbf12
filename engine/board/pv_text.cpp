// Principal-variation text: the line's moves in SAN with move numbers,
// continued move by move from the transposition table.
#include "engine/board/pv_text.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/board/movegen.h"
#include "engine/search/tt.h"

namespace vlek {

// Called with the side to move. It returns 0 when the position is not found, and otherwise writes
// that side's score.
int (*pv_tablebase_probe)(int side, int* score) = nullptr;
int pv_tablebase_pieces = 0;

namespace {

// The hash walk stops at this index of the line. In fritz mode, at most fritz_max_moves moves are
// written or annotated.
constexpr int hash_walk_max_moves = 63;
constexpr int fritz_max_moves = 30;
constexpr int planted_depth = -1920;
constexpr int planted_flags = 8;  // no bound: the entry only carries the move
constexpr int annotate_max_steps = 600;
constexpr int bishop_value_limit = 350;

inline bool is_terminator(std::uint16_t m) {
    return (m & 0xFFF) == 0xFFF;
}

// Appends text to the buffer (when there is one) without passing its end.
struct text_sink {
    char* buffer;
    std::size_t used = 0;
    void add(const char* s) {
        if (buffer == nullptr) return;
        const std::size_t n = std::strlen(s);
        // A text that would not fit with its NUL is dropped whole, but a later, shorter one can
        // still be added. A null buffer takes nothing.
        if (used + n + 1 > static_cast<std::size_t>(pv_text_size)) return;
        std::memcpy(buffer + used, s, n + 1);
        used += n;
    }
};

// Whether only the kings are left.
bool bare_kings() {
    return board.piece_count[0] == 0 && board.piece_count[1] == 0;
}

// Neither side has pawns nor more than a bishop's worth of pieces.
bool no_mating_material() {
    return board.pawn_material[0] == 0 && board.pawn_material[1] == 0 &&
           board.nonpawn_material[0] <= bishop_value_limit &&
           board.nonpawn_material[1] <= bishop_value_limit;
}

}  // namespace

int annotate_pv_end(int side, const std::function<void(move_word, int, const char*)>& write_move,
                    const std::function<void(const char*)>& add, move_word* made, int* made_sides,
                    int& made_count, int made_max) {
    const int men = board.piece_count[0] + board.piece_count[1];
    // Annotation runs only with a probe set and with the men plus two within pv_tablebase_pieces;
    // otherwise it returns 0 steps.
    if (pv_tablebase_probe == nullptr || men + 2 > pv_tablebase_pieces) return 0;
    int steps = 0;
    for (; steps < annotate_max_steps && made_count < made_max; ++steps) {
        if (fritz_mode != 0 && steps >= fritz_max_moves) break;
        move_entry list[256];
        const int count = generate_pseudo_legal_moves(side, 0, list);
        int best = -1000000;
        move_word best_move = 0;
        int ties = 0;
        int legal = 0;
        bool missing = false;
        for (int k = 0; k < count && !missing; ++k) {
            const move_word m = list[k].move;
            if (move_is_legal(side, m) == 0) continue;
            ++legal;
            const int reps = do_move(side, m);
            int value = 0;
            // A move that repeats the position or leaves bare kings scores 0 without a probe.
            // Others score the negated probe of the opponent, and any failed probe ends the
            // annotation with a note.
            if (reps <= 1 && !bare_kings()) {
                int stored = 0;
                if (pv_tablebase_probe(side ^ 1, &stored) == 0)
                    missing = true;
                else
                    value = -stored;
            }
            undo_move(side, m);
            if (missing) break;
            // The first move with the highest score is kept. ties counts the moves sharing that
            // score, and only a unique best gets "!".
            if (value > best) {
                best = value;
                best_move = m;
                ties = 1;
            } else if (value == best) {
                ++ties;
            }
        }
        if (missing) {
            add(" {Not all positions found in TB}");
            break;
        }
        // With no legal move, stalemate gets a note when the side is not in check; mate gets none.
        if (legal == 0) {
            if (in_check_scan(side) == 0) add(" {Stalemate}");
            break;
        }
        // The chosen move stays made and is recorded, so pv_to_text can take it back at the end.
        const int reps = do_move(side, best_move);
        made[made_count] = best_move;
        made_sides[made_count++] = side;
        write_move(best_move, side, ties == 1 ? "!" : "");
        side ^= 1;
        if (reps > 99) {
            add(" {50 moves rule}");
            break;
        }
        // A count above 99 is noted as the fifty-move rule and a count above 1 as a repetition;
        // either one ends the line.
        if (reps > 1) {
            add(" {repetition}");
            break;
        }
        if (bare_kings() || (no_mating_material() && best == 0)) {
            add(" {No mating material}");
            break;
        }
    }
    return steps;
}

char* pv_to_text(std::uint16_t* line, char* buffer, int annotate, int& result) {
    text_sink out{buffer};
    if (buffer != nullptr) buffer[0] = '\0';
    result = 0;
    if (is_terminator(line[0])) return buffer;

    // 1. The side is the colour on the first move's from-square.
    const int first_from = line[0] & 63;
    // The side comes from the colour on the first move's from-square. An empty square is reported
    // and the text stays empty.
    int side = board.board_color[first_from];
    if (side == colour_none) {
        print(7, "invalid move in move_list\n");
        print(7, "move %lx side %d from %d\n", static_cast<unsigned long>(line[0]), side,
              first_from);
        return buffer;
    }
    const int first_side = side;
    const bool numbers = move_number_in_PV != 0 && fritz_mode == 0 && gui_type == 0;

    // There is room for every move the line, the hash walk and the annotation can make, so all of
    // them can be taken back.
    constexpr int made_max = pv_max_moves + hash_walk_max_moves + annotate_max_steps + 2;
    static move_word made[made_max];
    static int made_sides[made_max];
    int made_count = 0;
    bool text_ended = false;
    int written = 0;
    char text[move_text_size];
    char coords[move_text_size];

    // Appends the SAN of a move just made, with its move number.
    auto write_move = [&](move_word m, int mover, const char* suffix) {
        if (text_ended || (fritz_mode != 0 && written >= fritz_max_moves)) return;
        // A number precedes each white move and the line's first move of either side, for example
        // "12..." when black moves first. Only the number's own mark separates it from the SAN.
        if (numbers && (mover == colour_white || written == 0)) {
            move_number_text(mover, board.game_ply, text);
            out.add(" ");
            out.add(text);
        }
        move_to_san(m, text);
        if (!(numbers && (mover == colour_white || written == 0))) out.add(" ");
        out.add(text);
        out.add(suffix);
        ++written;
    };

    // 3. The moves of the line.
    int i = 0;
    bool walk_ended = false;
    for (; i < pv_max_moves && !is_terminator(line[i]); ++i) {
        const move_word code = line[i];
        // A null code stops all further text but still passes the turn to the other side.
        if ((code & 0xFFF) == 0) {
            text_ended = true;
            side ^= 1;
            continue;
        }
        int reps = 0;
        const move_word m = find_legal_move(side, code, reps);
        // A code that is no legal move is shown as " IM:" with its coordinates. It ends the line
        // and skips the hash walk.
        if (m == null_move) {
            print(7, "invalid move in move_list\n");
            move_to_coord(code, coords);
            out.add(" IM:");
            out.add(coords);
            walk_ended = true;
            break;
        }
        int s = 0, d = 0;
        std::uint32_t hm = 0;
        // When the table holds nothing for the position, an entry carrying only this move is
        // stored.
        if (hash_probe(side, 0, s, hm, d) == 0)
            hash_store(side, 0, planted_depth, 0, planted_flags, m);
        do_move(side, m);
        made[made_count] = m;
        made_sides[made_count++] = side;
        write_move(m, side, "");
        side ^= 1;
    }

    // 4. Continuation from the transposition table.
    if (!walk_ended && i < pv_max_moves && line[i] == pv_continue_hash) {
        int nulls_in_row = 0;
        // The walk follows the table's moves and writes each result back into line, so the stored
        // line grows; a miss leaves the continue marker in place.
        for (; i < hash_walk_max_moves; ++i) {
            int s = 0, d = 0;
            std::uint32_t hm = 0;
            if (hash_probe(side, 0, s, hm, d) == 0) {
                out.add(" {HT}");
                line[i] = pv_continue_hash;
                break;
            }
            if (hm == hash_move_tablebase) {
                line[i] = pv_continue_tablebase;
                break;
            }
            // A null-move cut or an empty move passes the turn like a null code. Two in a row end
            // the line with "R".
            if (hm == hash_move_null_cut || (hm & 0xFFF) == 0) {
                line[i] = 0;
                if (!text_ended) out.add(" {HT}");
                text_ended = true;
                side ^= 1;
                if (++nulls_in_row >= 2) {
                    out.add("R");
                    line[++i] = pv_end;
                    break;
                }
                continue;
            }
            nulls_in_row = 0;
            int reps = 0;
            const move_word m = find_legal_move(side, hm, reps);
            if (m == null_move) {
                print(7, "invalid move in htable %lx\n", static_cast<unsigned long>(hm));
                move_to_coord(hm, coords);
                out.add(" IHM:");
                out.add(coords);
                line[i] = pv_end;
                break;
            }
            line[i] = static_cast<std::uint16_t>(m & move_low16_mask);
            const int count = do_move(side, m);
            made[made_count] = m;
            made_sides[made_count++] = side;
            write_move(m, side, "H");
            side ^= 1;
            // A count above 1 is a repetition: "R" is written and the end marker is placed after
            // this move.
            if (count > 1) {
                out.add("R");
                line[i + 1] = pv_end;
                ++i;
                break;
            }
        }
        if (i >= hash_walk_max_moves) line[hash_walk_max_moves] = pv_end;
    }

    // 5. Tablebase end and material balance.
    if (i < pv_max_moves && line[i] == pv_continue_tablebase) {
        out.add(" {EGTB}");
        // The line goes on with the tablebases' best moves.
        if (annotate != 0)
            annotate_pv_end(side, write_move, [&](const char* t) { out.add(t); }, made,
                            made_sides, made_count, made_max);
    }
    // The material difference, white minus black, is negated when black moves first, so a positive
    // value favours the line's first mover.
    result = board.material[colour_white] - board.material[colour_black];
    if (first_side == colour_black) result = -result;
    if (fritz_mode == 0 && gui_type == 0) {
        std::snprintf(text, sizeof text, " {%d}", result);
        out.add(text);
    }

    // 6. Take everything back.
    while (made_count > 0) {
        // Moves are undone newest first, each with its recorded side, which leaves the board as it
        // was found.
        --made_count;
        undo_move(made_sides[made_count], made[made_count]);
    }
    return buffer;
}

}  // namespace vlek
