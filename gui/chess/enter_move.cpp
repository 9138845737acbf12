#include "chess/enter_move.h"

#include "chess/board.h"
#include "chess/check.h"
#include "chess/draw_rules.h"
#include "chess/make_move.h"
#include "chess/notation.h"
#include "chess/san_match.h"

#include <cmath>

namespace korvane::chess {

namespace {

constexpr std::uint8_t variation_start = 255;
constexpr std::uint8_t variation_end = 128;
constexpr int highest_storable_index = 127;
constexpr int max_header_moves = 255;

enum class Mode { start, extend, new_variation };

// Where the new move goes.
struct Placement {
    Mode mode = Mode::start;
    int n = 1;          // bytes inserted
    int before = -1;    // current_ply before the insertion: the new bytes follow it
    int level = 0;      // variation level of the new move
    int text_after = 0; // position whose text (and comment) the new text follows
};

// Stream byte at i, 0 outside the game.
std::uint8_t byte_at(const GameState& g, int i)
{
    return (i >= 0 && i < g.ply_count) ? g.move_bytes[static_cast<std::size_t>(i)] : 0;
}

int level_at(const GameState& g, int i) { return (i >= first_ply && i < g.ply_count) ? g.variation_level[i] : 0; }

// Decides where a move entered at position c goes. The line that c belongs
// to is followed forward: its next move gets a new variation; when the line
// ends first (at its closing bracket or at the end of the stream) the move
// extends the line there.
Placement place(const GameState& g, int c)
{
    Placement p;
    p.level = level_at(g, c);
    if (c == first_ply && g.ply_count == 0) {
        p.mode = Mode::start;
        p.before = -1;
        p.text_after = 0;
        return p;
    }
    if (c >= 0 && (c == g.ply_count - 1 || (level_at(g, c) > level_at(g, c + 1) && level_at(g, c) > level_at(g, c + 2)))) {
        p.mode = Mode::extend;
        p.before = c;
        p.text_after = c;
        return p;
    }
    int nested = 0;
    for (int j = c + 1; j < g.ply_count; ++j) {
        const std::uint8_t b = byte_at(g, j);
        if (b == variation_start) {
            ++nested;
        } else if (b == variation_end) {
            if (nested == 0) {
                // The line closes here: the move extends it before its closing bracket.
                p.mode = Mode::extend;
                p.before = j - 1;
                p.text_after = c;
                return p;
            }
            --nested;
        } else if (nested == 0) {
            p.mode = Mode::new_variation;
            p.n = 3;
            p.before = j - 1;
            p.level = level_at(g, c) + 1;
            p.text_after = j;
            return p;
        }
    }
    p.mode = Mode::extend;
    p.before = g.ply_count - 1;
    p.text_after = c;
    return p;
}

// Writes the game's result on its own line, in red.
void write_result(GameState& g)
{
    WindowServices& w = g.services();
    const std::string text = w.move_text_plain();
    if (text.empty() || text.back() != '\n') {
        w.rtf_append(concat({"\r\n", g.header.hdr_result}), true, red_colour);
    } else {
        w.rtf_append(g.header.hdr_result, true, red_colour);
    }
    w.rtf_append("\r\n", false, black_colour);
}

void end_engine_game(GameState& g)
{
    if (!g.engine.play_game_mode) return;
    g.services().stop_engines();
    g.engine.game_running = false;
    g.engine.game_over = true;
}

// The start value of the ply counter of the game's first move, as a replay sets it.
int first_move_count(const GameState& g, bool white_to_move)
{
    if (!g.setup_flag) return 1;
    return g.setup_bytes[32] + (white_to_move ? 1 : 2);
}

void animate(GameState& g, const std::string& move)
{
    WindowServices& w = g.services();
    const bool white_now = g.level().white_to_move;
    if (move == "O-O" || move == "O-O-O") {
        const int r = white_now ? 10 : 3;  // White to move now: Black castled
        const bool short_side = move == "O-O";
        w.animate_move(r, 7, r, short_side ? 9 : 5, 0, 0, "K");
        w.animate_move(r, short_side ? 10 : 3, r, short_side ? 8 : 6, 0, 0, "R");
        return;
    }
    std::string letter;
    std::string rest = move;
    if (!rest.empty() && (rest[0] == 'N' || rest[0] == 'B' || rest[0] == 'R' || rest[0] == 'Q' || rest[0] == 'K')) {
        letter = rest.substr(0, 1);
        rest.erase(0, 1);
    }
    if (rest.size() < 5) {
        w.draw_board(g);
        w.show_move_status(g, white_now);
        return;
    }
    const int ff = rest[0] - 94;
    const int fr = rest[1] - '0' + 2;
    const int tf = rest[3] - 94;
    const int tr = rest[4] - '0' + 2;
    const std::size_t eq = rest.find('=');
    if (rest.size() == 5) {
        w.animate_move(fr, ff, tr, tf, 0, 0, letter);
    } else if (eq != std::string::npos && eq + 1 < rest.size()) {
        w.animate_move(fr, ff, tr, tf, 0, 0, rest.substr(eq + 1, 1));
    } else if (rest.find("e.p.") != std::string::npos) {
        w.animate_move(fr, ff, tr, tf, fr, tf, letter);
    } else {
        w.draw_board(g);
        w.show_move_status(g, white_now);
    }
}

}  // namespace

std::vector<int> next_moves_in_line(const GameState& g)
{
    std::vector<int> moves;
    const int c = g.current_ply;
    if (c < first_ply || (c >= 0 && c >= g.ply_count)) return moves;
    const Placement p = place(g, c);
    if (p.mode != Mode::new_variation) return moves;
    const int next = p.text_after;
    moves.push_back(next);
    // The variations that follow the next move are its alternatives: each
    // opens with a bracket and its first move.
    int k = next + 1;
    while (byte_at(g, k) == variation_start) {
        if (k + 1 < g.ply_count && byte_at(g, k + 1) != variation_start &&
            byte_at(g, k + 1) != variation_end) {
            moves.push_back(k + 1);
        }
        int nested = 0;
        int j = k + 1;
        for (; j < g.ply_count; ++j) {
            const std::uint8_t b = byte_at(g, j);
            if (b == variation_start) {
                ++nested;
            } else if (b == variation_end) {
                if (nested == 0) break;
                --nested;
            }
        }
        k = j + 1;
    }
    return moves;
}

ChessStatus enter_move(GameState& g, std::string& move, int index)
{
    if (move.empty() || g.current_ply < first_ply) return std::nullopt;
    if (index > highest_storable_index || index < 0) return ChessError{too_many_moves_message};
    if (g.current_ply >= g.ply_count && g.current_ply >= 0) {
        return ChessError{concat({"cannot enter a move at position ", std::to_string(g.current_ply),
                                  ": the game has ", std::to_string(g.ply_count), " positions"})};
    }
    const int c = g.current_ply;
    const Placement p = place(g, c);
    if (g.ply_count + p.n > stream_size) return ChessError{game_too_long_message};
    WindowServices& w = g.services();

    // 2.-3. The text goes after the text and comment of the position named.
    int offset = 0;
    if (p.text_after >= 0 && p.text_after < g.ply_count && g.ply_text_pos[p.text_after] > 0) {
        offset = g.ply_text_pos[p.text_after] + g.ply_text_len[p.text_after] +
                 static_cast<int>(g.comment_text[p.text_after].size());
    }
    {
        const std::string text = w.move_text_plain();
        if (offset == 0 || offset > static_cast<int>(text.size())) offset = static_cast<int>(text.size());
        if (offset >= 1 && text[static_cast<std::size_t>(offset - 1)] == '\r') --offset;
    }

    // 4. Room for the move; the position before it goes to the scratch slot.
    Position& pos = g.level();
    if (c == first_ply) pos.level_ply = first_move_count(g, pos.white_to_move) - 1;
    g.ply_count += p.n;
    ++pos.level_ply;
    const bool white = pos.white_to_move;
    const int ply_counter = pos.level_ply;
    (void)save_position(g, scratch_ply);

    // 5. Shift the later positions up by n.
    const int first_new = p.before + (p.mode == Mode::new_variation ? 2 : 1);
    const int offset_in_stream = p.mode == Mode::new_variation ? 1 : 0;
    for (int k = g.ply_count - 1; k >= p.before + p.n + offset_in_stream + 1; --k) {
        const int from = k - p.n;
        g.variation_level[k] = g.variation_level[from];
        g.move_text[k] = g.move_text[from];
        g.comment_text[k] = g.comment_text[from];
        g.annotation_code[k] = g.annotation_code[from];
        g.move_bytes[static_cast<std::size_t>(k)] = g.move_bytes[static_cast<std::size_t>(from)];
        g.ply_history[k] = g.ply_history[from];
        g.ply_text_pos[k] = g.ply_text_pos[from];
        g.ply_text_len[k] = g.ply_text_len[from];
    }
    for (int k = p.before + offset_in_stream + 1; k <= p.before + offset_in_stream + p.n; ++k) {
        g.variation_level[k] = 0;
        g.move_text[k].clear();
        g.comment_text[k].clear();
        g.annotation_code[k].clear();
        g.ply_text_pos[k] = 0;
        g.ply_text_len[k] = 0;
    }
    if (p.mode == Mode::new_variation) {
        g.move_bytes[static_cast<std::size_t>(p.before + 2)] = variation_start;
        g.move_bytes[static_cast<std::size_t>(p.before + 4)] = variation_end;
    }

    // 6. Back to the position before the move, with the counter advanced.
    (void)restore_position(g, scratch_ply);
    pos.white_to_move = white;
    pos.level_ply = ply_counter;

    // 7. The new move.
    g.current_ply = first_new + (p.mode == Mode::new_variation ? 1 : 0);
    const int cur = g.current_ply;
    g.move_text[cur] = move;
    g.variation_level[cur] = p.level;
    g.move_bytes[static_cast<std::size_t>(cur)] = static_cast<std::uint8_t>(index);

    // 8.-11. Rivals, the move, the check sign, the short form.
    const std::string long_text = move;
    const Rivals rivals = count_rivals(long_text, pos, white);
    (void)make_move(g, long_text);
    (void)save_position(g, cur);
    std::string sign;
    if (gives_check(pos, white)) sign = no_legal_reply(pos) ? "#" : "+";
    // No legal reply without check: stalemate.
    const bool stalemate = sign.empty() && no_legal_reply(pos);
    move = rivals.found ? to_short_notation_disambiguated(long_text, rivals.rival_count, rivals.rival_line)
                        : to_short_notation(long_text);
    move = to_figurine(move, g.options.use_figurines);

    // 12.-13. The move's text and what is inserted.
    std::string t;
    if (white) {
        t = concat({std::to_string(ply_counter / 2 + 1), ".", move, sign});
    } else if (cur == 0 || p.mode == Mode::new_variation) {
        // A Black move that opens the game or a variation carries its number,
        // which the ply counter gives (a set-up game starts it at its move number).
        t = concat({std::to_string(ply_counter / 2), "...", move, sign});
    } else {
        t = concat({move, sign});
    }
    const std::string inserted = p.mode == Mode::new_variation ? concat({"\n( ", t, " ) "}) : concat({t, " "});
    const int text_start = offset + (p.mode == Mode::new_variation ? 4 : 1);

    // 14.-16. Switch sides, show the move, insert its text in blue.
    pos.white_to_move = !pos.white_to_move;
    animate(g, long_text);
    w.rtf_insert(inserted, offset, false, blue_colour);

    // 17. Text positions: every other ply whose text starts at or after the
    // insertion point moves by the inserted length (markers have none).
    const int added = static_cast<int>(inserted.size());
    for (int k = 0; k < g.ply_count; ++k) {
        if (k != cur && g.ply_text_pos[k] > offset) g.ply_text_pos[k] += added;
    }
    g.ply_text_pos[cur] = text_start;
    g.ply_text_len[cur] = static_cast<int>(t.size());

    // 18. Full moves of the main line.
    g.header.hdr_byte12 = main_line_full_moves(g);

    // 19. Resignation, only in a game against an engine.
    bool resign = false;
    const EngineGameState& e = g.engine;
    const bool white_now = pos.white_to_move;
    if (e.play_game_mode && std::fabs(e.eval_score) > g.options.resign_material &&
        (white_now != e.reverse_sides || e.engine_vs_engine)) {
        const std::int64_t black_left = e.time_allowance[1] - e.clock_used_ms[1] / 1000;
        const std::int64_t white_left = e.time_allowance[0] - e.clock_used_ms[0] / 1000;
        if (white_now && black_left > g.options.resign_time && e.eval_score > 0) resign = true;
        if (!white_now && white_left > g.options.resign_time && e.eval_score < 0) resign = true;
    }

    // 20. Mate or resignation.
    if (sign == "#" || resign) {
        if (sign == "#") {
            w.set_status_panel(message_panel, "mate");
            if (g.header.hdr_result.empty() && p.level == 0) {
                g.header.hdr_result = white_now ? "0-1" : "1-0";
                write_result(g);
            }
        } else {
            w.set_status_panel(message_panel, "resign");
            if (g.header.hdr_result.empty() && p.level == 0) {
                g.header.hdr_result = white_now ? "1-0" : "0-1";
                write_result(g);
            }
        }
        end_engine_game(g);
    }

    // 21. Stalemate and the draw rules.
    if (stalemate) w.set_status_panel(message_panel, "stalemate");
    if (stalemate || check_draw(g)) {
        if (g.header.hdr_result.empty() && p.level == 0) {
            g.header.hdr_result = "1/2";
            write_result(g);
        }
        end_engine_game(g);
    }
    return std::nullopt;
}

int main_line_full_moves(const GameState& g)
{
    int plies = 0;
    int depth = 0;
    for (int k = 0; k < g.ply_count; ++k) {
        const std::uint8_t b = g.move_bytes[static_cast<std::size_t>(k)];
        if (b == variation_start) {
            ++depth;
        } else if (b == variation_end) {
            --depth;
        } else if (depth == 0) {
            ++plies;
        }
    }
    return std::min((plies + 1) / 2, max_header_moves);
}

}  // namespace korvane::chess
