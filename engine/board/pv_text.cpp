// Principal-variation text: the line's moves in SAN with move numbers,
// continued move by move from the transposition table.
#include "engine/board/pv_text.h"

#include <cstdio>
#include <cstring>

#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/search/tt.h"

namespace vlek {

namespace {

constexpr int hash_walk_max_moves = 63;
constexpr int fritz_max_moves = 30;
constexpr int planted_depth = -1920;
constexpr int planted_flags = 8;  // no bound: the entry only carries the move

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
        if (used + n + 1 > static_cast<std::size_t>(pv_text_size)) return;
        std::memcpy(buffer + used, s, n + 1);
        used += n;
    }
};

}  // namespace

char* pv_to_text(std::uint16_t* line, char* buffer, int annotate, int& result) {
    (void)annotate;  // tablebase annotation needs tablebases, which this engine build has none of
    text_sink out{buffer};
    if (buffer != nullptr) buffer[0] = '\0';
    result = 0;
    if (is_terminator(line[0])) return buffer;

    // 1. The side is the colour on the first move's from-square.
    const int first_from = line[0] & 63;
    int side = board.board_color[first_from];
    if (side == colour_none) {
        print(7, "invalid move in move_list\n");
        print(7, "move %lx side %d from %d\n", static_cast<unsigned long>(line[0]), side,
              first_from);
        return buffer;
    }
    const int first_side = side;
    const bool numbers = move_number_in_PV != 0 && fritz_mode == 0 && gui_type == 0;

    move_word made[pv_max_moves + hash_walk_max_moves + 2];
    int made_sides[pv_max_moves + hash_walk_max_moves + 2];
    int made_count = 0;
    bool text_ended = false;
    int written = 0;
    char text[move_text_size];
    char coords[move_text_size];

    // Appends the SAN of a move just made, with its move number.
    auto write_move = [&](move_word m, int mover, const char* suffix) {
        if (text_ended || (fritz_mode != 0 && written >= fritz_max_moves)) return;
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
        if ((code & 0xFFF) == 0) {
            text_ended = true;
            side ^= 1;
            continue;
        }
        int reps = 0;
        const move_word m = find_legal_move(side, code, reps);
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
    if (i < pv_max_moves && line[i] == pv_continue_tablebase) out.add(" {EGTB}");
    result = board.material[colour_white] - board.material[colour_black];
    if (first_side == colour_black) result = -result;
    if (fritz_mode == 0 && gui_type == 0) {
        std::snprintf(text, sizeof text, " {%d}", result);
        out.add(text);
    }

    // 6. Take everything back.
    while (made_count > 0) {
        --made_count;
        undo_move(made_sides[made_count], made[made_count]);
    }
    return buffer;
}

}  // namespace vlek
