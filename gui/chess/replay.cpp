/*
 * Replays the current game's move-byte stream from its start position and writes the notation into
 * the move-text view. A byte of 255 opens a variation and 128 closes one; any other byte is an
 * index into the freshly generated move list, with bit 7 marking a ply that has a comment.
 * Renderer holds the shared walk: start, then walk, then either write_pending_main and
 * write_result, or error_end after a failed walk. Text gathers in pending_ and is appended in one
 * colour, while each ply's 1-based text position goes into g.ply_text_pos. show_game renders the
 * whole game with its chart data, replay_to_move stops at a target byte, and
 * replay_for_classification replays without rendering.
 */
#include "chess/replay.h"

#include "chess/board.h"
#include "chess/check.h"
#include "chess/draw_rules.h"
#include "chess/make_move.h"
#include "chess/material.h"
#include "chess/movegen.h"
#include "chess/notation.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace korvane::chess {

namespace {

// walk reads 128 as a variation end, never as index 0 with a comment.
constexpr std::uint8_t variation_start = 255;
constexpr std::uint8_t variation_end = 128;
constexpr int rating_shown_above = 1600;
// Further sightings of the same ending class needed after the first before ending_markers confirms
// it, so five in all.
constexpr int ending_confirmations = 4;
// Evaluation given to any comment containing "mate in": -100 after a White move, +100 after a
// Black move.
constexpr double mate_evaluation = 100.0;
constexpr const char* crlf = "\r\n";
// Glyphs put before a move whose annotation code has 2 or 3 as its third character.
constexpr char extra_symbol_2 = static_cast<char>(185);
constexpr char extra_symbol_3 = static_cast<char>(133);

// Leading whole number of a text, as a rating field is read (0 for none).
int leading_number(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // Leading blanks and one sign are skipped; digits stop adding once the value reaches
    // 100000000, so "2450 FM" gives 2450 and "FM" gives 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000) value = value * 10 + (text[i++] - '0');
    return static_cast<int>(negative ? -value : value);
}

std::string trim_blanks(const std::string& s)
{
    // Only spaces count as blanks; a text of blanks alone yields the empty string.
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    const std::size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// The evaluation a comment holds ("<+0.45>"), 0 when none.
double evaluation_of(const std::string& cmt, bool white_moved)
{
    // A "mate in" anywhere in the comment wins over any bracketed number.
    if (cmt.find("mate in") != std::string::npos) return white_moved ? -mate_evaluation : mate_evaluation;
    const std::size_t lt = cmt.find('<');
    const std::size_t gt = cmt.find('>');
    if (lt == std::string::npos || gt == std::string::npos) return 0.0;
    // Only 4 to 6 characters between the first '<' and the first '>' count: in "<+0.45>" lt is 0
    // and gt is 6, so "+0.45" is read; a '>' before the '<' yields 0.
    if (gt != lt + 5 && gt != lt + 6 && gt != lt + 7) return 0.0;
    std::string number = cmt.substr(lt + 1, gt - lt - 1);
    for (char& c : number) {
        // A decimal comma is read as a point; text that strtod cannot parse gives 0.
        if (c == ',') c = '.';
    }
    return std::strtod(number.c_str(), nullptr);
}

// Which replay a walk serves.
enum class Mode { full, to_move };

// One replay of the stream with its rendering (Parts of the walk that both
// rendering replays share; Mode selects their differences).
class Renderer {
public:
    Renderer(GameState& g, Mode mode) : g_(g), w_(g.services()), o_(g.options), mode_(mode) {}

    // Prepares the window and the arrays, writes the header and sets up the start position.
    void start();
    // Walks positions 0..last; false when an error on the main line ended the walk.
    bool walk(int last);
    // The error end: notation up to the bad move, the result, the start position.
    void error_end();
    // Writes what waits, then the result line.
    void write_pending_main();
    void write_result();
    int main_moves() const { return n_; }
    EvalChart chart() const;

private:
    std::uint8_t byte(int i) const
    {
        // Bytes outside the stream read as 0, so looking one past either end never finds a
        // variation marker.
        return (i >= 0 && i < g_.ply_count) ? g_.move_bytes[static_cast<std::size_t>(i)] : 0;
    }
    bool full() const { return mode_ == Mode::full; }
    void write(const std::string& text, bool bold, Colour colour)
    {
        if (!text.empty()) w_.rtf_append(text, bold, colour);
    }
    // Colour and weight of the main line in this replay.
    Colour main_colour() const { return full() ? o_.main_line_color : black_colour; }
    bool main_bold() const { return full() && o_.main_line_bold; }
    bool move(int i);
    void variation_start_at(int i);
    void variation_end_at(int i);
    void ending_markers(int i);

    GameState& g_;
    WindowServices& w_;
    const GameOptions& o_;
    Mode mode_;
    // Text not yet appended; each flush writes all of it in one colour and weight.
    std::string pending_;
    // Main-line moves replayed; it becomes the chart's row count.
    int n_ = 0;
    int count_ = 0;  // count of the last generated list
    std::vector<double> material_;
    std::vector<double> evaluation_;
    std::vector<double> white_control_;
    std::vector<double> black_control_;
    // Up to three confirmed ending classes; candidate_ is the class being confirmed, counted by
    // candidate_count_ from its first ply candidate_start_.
    std::string slot_[3];
    std::string candidate_;
    int candidate_count_ = 0;
    int candidate_start_ = 0;
    // Class of the last quiet main-line position checked; once it is non-empty, move() measures
    // control over the opponent's half instead of the centre.
    std::string last_class_;
    bool too_deep_ = false;  // variations nested deeper than the level stack
};

void Renderer::start()
{
    w_.set_move_text_visible(false);
    // Full mode resets every ply's text position, length, move text and level; both modes reset
    // the dummy-entry markers and ply counter of every level.
    if (full()) {
        w_.set_move_text_height(o_.notation_height);
        w_.set_analysis_panel_visible(false);
        for (int p = first_ply; p <= last_ply; ++p) {
            g_.ply_text_pos[p] = 0;
            g_.ply_text_len[p] = 0;
            g_.move_text[p].clear();
            g_.variation_level[p] = 0;
        }
    }
    g_.board_level = 0;
    for (Position& level : g_.board) {
        level.white_ep_marker = 0;
        level.black_ep_marker = 0;
        level.level_ply = 0;
    }
    w_.clear_move_text();
    w_.rtf_append(game_header_line(g_), true, game_line_colour);

    Position& pos = g_.level();
    if (!g_.setup_flag) {
        setup_start_position(g_);
        // level_ply 1 with White to move gives move number 1/2+1 = 1; after Black's reply it is 3,
        // giving 2.
        pos.level_ply = 1;
    } else {
        setup_position_from_bytes(g_);
        pos.level_ply = g_.setup_bytes[32] + (pos.white_to_move ? 1 : 2);
        pos.halfmove_clock = g_.setup_halfmove_clock;
    }
    (void)save_position(g_, first_ply);
    if (full()) w_.draw_board(g_);
    g_.current_ply = first_ply;
    g_.variation_depth = 0;
    n_ = 0;
    pending_.clear();
}

bool Renderer::walk(int last)
{
    // Stops after byte last or at the end of the stream, whichever comes first.
    for (int i = 0; i <= last && i < g_.ply_count; ++i) {
        const std::uint8_t b = byte(i);
        bool ok = true;
        if (b == variation_start) {
            variation_start_at(i);
        } else if (b == variation_end) {
            variation_end_at(i);
        } else {
            ok = move(i);
        }
        // Nesting too deep ends the walk even inside a variation, unlike an empty move entry.
        if (too_deep_) {
            // The game nests variations deeper than the level stack holds: its error ends the replay.
            if (o_.stop_on_errors) {
                w_.message_box(concat({full() ? "Error in game: " : "error in game: ", std::to_string(g_.current_game)}));
            }
            return false;
        }
        if (!ok) return false;
    }
    return true;
}

void Renderer::variation_start_at(int i)
{
    const int d = ++g_.variation_depth;
    // A variation right after another one closes reuses the level that variation_end_at left open;
    // otherwise the pending text is flushed in the enclosing line's colour and a new level is
    // entered.
    if (byte(i - 1) != variation_end) {
        if (!pending_.empty()) {
            if (d == 1) {
                write(pending_, main_bold(), main_colour());
            } else {
                write(pending_, false, o_.variation_colour(d - 1));
            }
            pending_.clear();
        }
        if (enter_variation_level(g_)) {
            // Nested deeper than the level stack allows: the game's error ends the replay.
            too_deep_ = true;
            return;
        }
    }
    // The stashed position is the one before the move this variation replaces, saved by move()
    // when it saw this marker next.
    recall_stashed_position(g_);
    const std::string text = w_.move_text_plain();
    if (d == 1 && (text.empty() || text.back() != '\n')) pending_ += crlf;
    pending_ += "( ";
    const Position& pos = g_.level();
    // Black to move gets a number before its first move: level_ply 2 gives "1...".
    if (!pos.white_to_move) pending_ += concat({std::to_string(pos.level_ply / 2), "..."});
}

void Renderer::variation_end_at(int i)
{
    pending_ += ") ";
    const int d = --g_.variation_depth;
    // Colour of the line the variation returns to: depth 0 or less uses entry 0, depths 1 to 4
    // their own entry, deeper ones entry 5.
    Colour colour = o_.variant_color[5];
    if (d <= 0) colour = o_.variant_color[0];
    if (d == 1) colour = o_.variant_color[1];
    if (d >= 2 && d <= 4) colour = o_.variant_color[static_cast<std::size_t>(d)];
    // In full mode a nested variation ends its line only when its text exceeds ten characters per
    // level, so more than 20 at depth 2.
    const bool line_break = !full() || d <= 1 || static_cast<int>(pending_.size()) > 10 * d;
    write(line_break ? pending_ + crlf : pending_, false, colour);
    pending_.clear();
    // A sibling variation that follows keeps the level for variation_start_at.
    if (byte(i + 1) != variation_start) leave_variation_level(g_);
}

bool Renderer::move(int i)
{
    const std::uint8_t b = byte(i);
    std::string cmt;
    // The position before this move is stashed when the next byte opens a variation; a failed
    // stash counts as nesting too deep.
    if (byte(i + 1) == variation_start && stash_position(g_)) {
        too_deep_ = true;
        return false;
    }
    int m = b;
    // Bit 7 marks a comment; in to_move mode the comment is trimmed of blanks.
    if (b > 127) {
        m = b - 128;
        cmt = full() ? g_.comment_text[i] : trim_blanks(g_.comment_text[i]);
    }
    Position& pos = g_.level();
    if (m != 0) {
        const std::optional<int> generated = generate_moves(g_, m, pos.white_to_move);
        count_ = generated.value_or(g_.move_list.count());
        // In full mode, with a list of 20 moves, an index of 21 whose entry is empty is read as
        // move 20; index 0 skips generation and is judged by entry 0 as it stands.
        if (full() && m == count_ + 1 && g_.move_list[m].empty()) m = count_;
    }
    if (g_.move_list[m].empty()) {
        if (o_.stop_on_errors) {
            w_.message_box(concat({full() ? "Error in game: " : "error in game: ", std::to_string(g_.current_game)}));
        }
        // An empty entry ends the walk on the main line only; inside a variation the walk goes on
        // with the empty text.
        if (g_.variation_depth == 0) return false;
    }
    const bool white = pos.white_to_move;
    const std::string long_text(g_.move_list[m]);
    g_.pending_move = long_text;
    g_.move_text[i] = long_text;
    g_.variation_level[i] = g_.variation_depth;
    // Rivals are counted on the position before make_move changes it.
    const Rivals rivals = count_rivals(long_text, pos, white);
    (void)make_move(g_, long_text);
    (void)save_position(g_, i);

    if (full() && g_.variation_depth == 0 && o_.show_eval_chart) {
        // Control is measured after the move: in the centre until an ending class has been seen,
        // then in the opponent's half. A share of 7.4 rounds to 7 and is stored as 35.
        const Control c = control_count(pos, 256, white, last_class_.empty() ? centre_zone : opponent_half_zone);
        const double value = std::nearbyint(c.share) * 5;
        (white ? white_control_ : black_control_).push_back(value);
    }
    std::string sign;
    // The side to move is still the mover's here; it flips at the end of this method.
    if (gives_check(pos, white)) sign = no_legal_reply(pos) ? "#" : "+";
    const std::string shown = rivals.found
                                  ? to_short_notation_disambiguated(long_text, rivals.rival_count, rivals.rival_line)
                                  : to_short_notation(long_text);
    g_.pending_move = to_figurine(shown, o_.use_figurines);

    const int k = pos.level_ply;
    std::string t;
    if (white) {
        t = concat({std::to_string(k / 2 + 1), ".", g_.pending_move, sign});
    } else if (i > 0 && byte(i - 1) != variation_end) {
        t = concat({g_.pending_move, sign});
    } else {
        t = concat({std::to_string(k / 2), "...", g_.pending_move, sign});
    }
    // The 1-based position at which t will start once the pending text before it is written; a
    // glyph prefix moves it by two characters, the blank and the glyph.
    g_.ply_text_pos[i] = w_.move_text_length() + static_cast<int>(pending_.size()) + 1;
    g_.ply_text_len[i] = static_cast<int>(t.size());

    int c = static_cast<int>(cmt.size());
    // A leading '?' or '!' is not counted, so "!?" counts 1 and stays a short annotation written
    // inline.
    if (!cmt.empty() && (cmt[0] == '?' || cmt[0] == '!')) --c;
    if (c < 4) {
        // A comment equal to the check sign is dropped, or the sign would show twice.
        if (cmt == sign) cmt.clear();
        const std::string& code = g_.annotation_code[i];
        const char x = code.size() >= 3 ? code[2] : 0;
        std::string sym;
        if (x == 2 || x == 3) {
            const char glyph = x == 2 ? extra_symbol_2 : extra_symbol_3;
            sym = concat({" ", std::string(1, glyph)});
            const std::size_t at = cmt.find(glyph);
            if (at != std::string::npos) cmt.erase(at, 1);
        }
        pending_ += concat({sym, t, cmt, " "});
        if (!sym.empty()) g_.ply_text_pos[i] += 2;
    } else {
        std::string before;
        std::string after = cmt;
        const std::size_t p = cmt.find('(');
        // With a '(' present, the text before it stays on the move's line; the rest, without the
        // '(' and its last character, becomes the comment.
        if (p != std::string::npos) {
            cmt = trim_blanks(cmt);
            before = cmt.substr(0, std::min(p, cmt.size()));
            after = p + 1 < cmt.size() ? cmt.substr(p + 1, cmt.size() - p - 2) : std::string();
        }
        // A longer comment flushes the move at once, so the comment can follow in its own colour.
        const std::string line = concat({pending_, t, before});
        if (g_.variation_depth == 0) {
            write(line, main_bold(), main_colour());
        } else {
            write(line, false, o_.variation_colour(g_.variation_depth));
        }
        pending_.clear();
        if (!after.empty()) {
            const std::string sep = (full() && o_.comments_new_line) ? crlf : " ";
            if (full()) {
                write(concat({sep, after}), false, o_.comment_color);
            } else {
                write(concat({sep, after, " "}), false, black_colour);
            }
            // Lead-in for the next ply: nothing before a closing variation and a line break before
            // an opening one. In to_move mode it is a blank. In full mode it is the separator,
            // plus "N..." after White's move, since Black's reply then takes no number of its own.
            if (byte(i + 1) == variation_end) {
                pending_.clear();
            } else if (byte(i + 1) == variation_start) {
                pending_ = crlf;
            } else if (!full()) {
                pending_ = " ";
            } else if (white) {
                // Black's reply is numbered after the comment; a game that ends
                // with this move has no reply, and no number is left dangling.
                pending_ = i + 1 < g_.ply_count ? concat({sep, std::to_string(k / 2 + 1), "..."}) : std::string();
            } else {
                pending_ = sep;
            }
        }
    }

    if (g_.variation_depth == 0) {
        ++n_;
        // Captures and promotions repeat the previous material value instead of measuring a new
        // one.
        const bool quiet =
            g_.pending_move.find('x') == std::string::npos && g_.pending_move.find('=') == std::string::npos;
        if (full() && o_.show_eval_chart) {
            const double previous = material_.empty() ? 0.0 : material_.back();
            material_.push_back(quiet ? material_balance(pos) : previous);
            evaluation_.push_back(evaluation_of(cmt, white));
        }
        // In full mode ending detection begins only after ending_from_ply main-line moves; in
        // to_move mode it begins with the first.
        if (n_ > (full() ? o_.ending_from_ply : 0)) ending_markers(i);
    }
    // The side to move and the ply counter advance only after all text of the move is built.
    pos.white_to_move = !pos.white_to_move;
    ++pos.level_ply;
    return true;
}

void Renderer::ending_markers(int i)
{
    // Nothing more is looked for once all three slots are filled; captures and promotions neither
    // add nor reset a sighting.
    if (!slot_[2].empty()) return;
    const bool quiet = g_.pending_move.find('x') == std::string::npos && g_.pending_move.find('=') == std::string::npos;
    if (!quiet) return;
    last_class_ = ending_class_of_position(g_.level());
    // Empty classes and classes already in a slot are skipped without resetting the candidate.
    const bool counts = !last_class_.empty() && last_class_ != slot_[0] && last_class_ != slot_[1];
    if (!counts) return;
    if (candidate_.empty()) {
        candidate_ = last_class_;
        candidate_count_ = 0;
        candidate_start_ = i;
        return;
    }
    // A different class discards the candidate, and the class seen now does not yet become the new
    // one.
    if (last_class_ != candidate_) {
        candidate_count_ = 0;
        candidate_.clear();
        last_class_.clear();
        return;
    }
    if (++candidate_count_ < ending_confirmations) return;
    // Confirmed: the class goes into the first empty slot and is marked in red before the move where it began.
    for (std::string& slot : slot_) {
        if (slot.empty()) {
            slot = candidate_;
            break;
        }
    }
    // The pending text is flushed first, so the marker is inserted into written text and the shift
    // below covers the current ply too.
    write(pending_, main_bold(), main_colour());
    pending_.clear();
    const std::string marker = concat({"[", to_figurine(candidate_, o_.use_figurines), "]"});
    w_.rtf_insert(marker, g_.ply_text_pos[candidate_start_] - 1, true, red_colour);
    // Only plies up to the current one have text yet; later plies record their positions after the
    // marker.
    for (int p = candidate_start_; p <= i; ++p) {
        if (g_.ply_text_pos[p] > 0) g_.ply_text_pos[p] += static_cast<int>(marker.size());
    }
    candidate_.clear();
    candidate_count_ = 0;
}

void Renderer::write_pending_main()
{
    write(pending_, main_bold(), main_colour());
    pending_.clear();
}

void Renderer::write_result()
{
    const std::string text = w_.move_text_plain();
    // The result goes on its own line, bold and red.
    if (text.empty() || text.back() != '\n') {
        w_.rtf_append(concat({crlf, g_.header.hdr_result}), true, red_colour);
    } else {
        w_.rtf_append(g_.header.hdr_result, true, red_colour);
    }
    w_.rtf_append(crlf, false, black_colour);
}

void Renderer::error_end()
{
    write_pending_main();
    w_.rtf_append(g_.header.hdr_result, true, red_colour);
    w_.rtf_append(crlf, false, black_colour);
    w_.set_move_text_visible(false);
    w_.set_chart_visible(false);
    // As in show_game, the start position is restored on level 0 and its side to move inverted
    // before the board is drawn.
    g_.board_level = 0;
    (void)restore_position(g_, first_ply);
    g_.level().white_to_move = !g_.level().white_to_move;
    w_.draw_board(g_);
    w_.set_move_text_visible(true);
    w_.set_chart_visible(true);
    w_.focus_move_text();
    w_.scroll_move_text_to_end();
    w_.process_events();
    w_.select_move_text(0, 0);
}

EvalChart Renderer::chart() const
{
    EvalChart c;
    c.rows = n_;
    c.material = material_;
    c.evaluation = evaluation_;
    for (double v : white_control_) {
        // Each stored control value becomes share minus 5 and is entered twice: a stored 35 gives
        // 2 and 2.
        c.white_control.push_back(v / 5 - 5);
        c.white_control.push_back(v / 5 - 5);
    }
    for (double v : black_control_) {
        c.black_control.push_back(v / 5 - 5);
        c.black_control.push_back(v / 5 - 5);
    }
    return c;
}

// Shows the replayed game's move text (emptied in training mode) and its
// chart: while a set-up position waits for its click, and again after it.
void show_text_and_chart(GameState& g)
{
    WindowServices& w = g.services();
    const GameOptions& o = g.options;
    if (o.training_mode) w.clear_move_text();
    w.select_move_text(0, 0);
    w.set_move_text_visible(true);
    w.focus_move_text();
    w.process_events();
    const EvalChart chart = g.waiting_chart;
    // The chart is shown only for a game with main-line moves and with the option on.
    if (chart.rows > 0 && o.show_eval_chart) {
        w.set_chart_visible(false);
        w.set_eval_chart(chart);
        w.set_chart_visible(true);
        w.set_analysis_button(show_analysis_image, "Show analysis", false);
        w.set_move_text_height(o.notation_height);
        w.set_analysis_panel_visible(false);
        w.focus_game_list();
    }
}

// The end of show_game after the set-up wait (or at once without a set-up position).
void finish_show_game(GameState& g)
{
    g.services().set_status_panel(message_panel, "");
    show_text_and_chart(g);
    // The chart is dropped once shown, so a later show_text_and_chart shows none until show_game
    // stores a new one.
    g.waiting_chart = EvalChart{};
}

}  // namespace

std::string game_header_line(const GameState& g)
{
    const GameHeader& h = g.header;
    std::string line = h.hdr_white;
    // Ratings count only above 1600: with only White's qualifying, the line is "A(2450) - B; game
    // 7 " followed by CRLF.
    if (leading_number(h.hdr_white_elo) > rating_shown_above) line += concat({"(", h.hdr_white_elo, ")"});
    line += concat({" - ", h.hdr_black});
    if (leading_number(h.hdr_black_elo) > rating_shown_above) line += concat({"(", h.hdr_black_elo, ")"});
    line += concat({"; game ", std::to_string(g.current_game), " ", crlf});
    return line;
}

void setup_position_from_bytes(GameState& g)
{
    Position& pos = g.board[0];
    for (int r = 1; r <= board_width; ++r) {
        for (int f = 1; f <= board_width; ++f) {
            // The two outer rings become border; every playing square is written below.
            if (r <= 2 || r >= 11 || f <= 2 || f >= 11) pos.at(r, f) = border_cell;
        }
    }
    for (int rank = 0; rank < 8; ++rank) {
        for (int pair = 0; pair < 4; ++pair) {
            // Each of the 32 bytes holds two squares of one rank, the high nibble on the lower
            // file; a code that setup_piece_code rejects leaves the square empty.
            const std::uint8_t b = g.setup_bytes[static_cast<std::size_t>(rank * 4 + pair)];
            pos.at(3 + rank, 3 + 2 * pair) = setup_piece_code(b >> 4).value_or(empty_cell);
            pos.at(3 + rank, 4 + 2 * pair) = setup_piece_code(b & 15).value_or(empty_cell);
        }
    }
    // A set-up position that names an e.p. file was reached by that double step.
    pos.ep_capture_open = pos.ep_file != 0;
}

std::string start_move_status(const GameState& g)
{
    if (!g.setup_flag) return std::string();
    return g.level().white_to_move ? "White to move" : "Black to move";
}

void show_game(GameState& g)
{
    WindowServices& w = g.services();
    Renderer r(g, Mode::full);
    r.start();
    // An error on the main line ends in error_end, without the chart or the set-up wait.
    if (!r.walk(g.ply_count - 1)) {
        r.error_end();
        return;
    }
    r.write_pending_main();
    r.write_result();
    w.set_chart_visible(false);
    // After the walk the board shows the start position, restored on level 0 with its side to move
    // inverted.
    g.board_level = 0;
    (void)restore_position(g, first_ply);
    g.level().white_to_move = !g.level().white_to_move;
    w.draw_board(g);
    g.current_ply = first_ply;
    // The chart waits in g.waiting_chart until finish_show_game shows and clears it.
    g.waiting_chart = r.chart();
    if (g.setup_flag) {
        w.set_status_panel(move_panel, start_move_status(g));
        w.set_status_panel(message_panel, setup_wait_hint);
        // A set-up game now waits for a board click, which end_setup_wait ends.
        g.skip_board_click = true;
        // The move text and the chart of the new game stay in view meanwhile.
        show_text_and_chart(g);
        return;
    }
    finish_show_game(g);
}

void end_setup_wait(GameState& g, bool finish)
{
    // Acts only while a set-up wait is open; with finish false the chart is dropped without being
    // shown again.
    if (!g.skip_board_click) return;
    g.skip_board_click = false;
    if (finish) {
        finish_show_game(g);
    } else {
        g.waiting_chart = EvalChart{};
    }
}

void replay_to_move(GameState& g, int target)
{
    // A target outside 0..ply_count-1 is ignored.
    if (target < 0 || target > g.ply_count - 1) return;
    WindowServices& w = g.services();
    Renderer r(g, Mode::to_move);
    r.start();
    if (!r.walk(target)) {
        r.error_end();
        return;
    }
    r.write_pending_main();
    // The result line appears only when the replay reaches the last byte.
    if (target == g.ply_count - 1) r.write_result();
    w.set_move_text_visible(true);
    g.current_ply = target;
    int k = target;
    while (k >= 1 && g.move_text[k].empty()) --k;
    w.select_move_text(g.ply_text_pos[k] - 1, g.ply_text_len[k]);
}

// Replays the stream without touching the view and records the main line compactly:
// move_text[1..k] hold the main-line moves in order, and their positions are saved in slots 1..k.
int replay_for_classification(GameState& g)
{
    g.board_level = 0;
    for (Position& level : g.board) {
        level.white_ep_marker = 0;
        level.black_ep_marker = 0;
    }
    if (!g.setup_flag) {
        setup_start_position(g);
    } else {
        setup_position_from_bytes(g);
    }
    (void)save_position(g, first_ply);
    g.current_ply = first_ply;
    int depth = 0;
    int k = 0;
    auto byte = [&g](int i) {
        return (i >= 0 && i < g.ply_count) ? g.move_bytes[static_cast<std::size_t>(i)] : std::uint8_t{0};
    };
    for (int i = 0; i < g.ply_count; ++i) {
        // The walk ends at stream index book_depth or at a zero byte.
        if (i == g.options.book_depth || byte(i) == 0) break;
        const std::uint8_t b = byte(i);
        if (b == variation_start) {
            ++depth;
            if (byte(i - 1) != variation_end && enter_variation_level(g)) break;
            recall_stashed_position(g);
        } else if (b == variation_end) {
            --depth;
            if (byte(i + 1) != variation_start) leave_variation_level(g);
        } else {
            if (byte(i + 1) == variation_start && stash_position(g)) break;
            Position& pos = g.level();
            (void)generate_moves(g, b & 127, pos.white_to_move);
            g.pending_move = std::string(g.move_list[b & 127]);
            if (depth == 0) {
                ++k;
                // More main-line moves than slots return last_ply before the extra move is stored.
                if (k > last_ply) return last_ply;
                g.move_text[k] = g.pending_move;
                g.variation_level[k] = 0;
            }
            (void)make_move(g, g.pending_move);
            if (depth == 0) (void)save_position(g, k);
            // Only the side to move flips here; level_ply stays as it was.
            pos.white_to_move = !pos.white_to_move;
        }
    }
    // k is the count of main-line moves replayed, 0 for none.
    return k;
}

}  // namespace korvane::chess
