#include "gamefiles/game_editing.h"

#include "gamefiles/comment_codec.h"
#include "gamefiles/move_comment.h"
#include "gamefiles/temp_game_writer.h"

#include "chess/notation_text.h"
#include "chess/replay.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvane::gamefiles {

namespace {

// One position of the move-byte stream with what travels with it.
struct Entry {
    std::uint8_t byte = 0;
    std::string comment;
    std::string record;
};

// The positions 0..ply_count-1 as they are now.
std::vector<Entry> snapshot(const chess::GameState& g)
{
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(std::max(0, g.ply_count)));
    for (int i = 0; i < g.ply_count; ++i) {
        entries.push_back({g.move_bytes[static_cast<std::size_t>(i)], g.comment_text[i], g.annotation_code[i]});
    }
    return entries;
}

void put(chess::GameState& g, int i, const Entry& e)
{
    g.move_bytes[static_cast<std::size_t>(i)] = e.byte;
    g.comment_text[i] = e.comment;
    g.annotation_code[i] = e.record;
}

// Writes entries from position 0 on, clears the positions after them up to
// the old length, and sets ply_count.
void store(chess::GameState& g, const std::vector<Entry>& entries)
{
    const int old_count = g.ply_count;
    const int count = static_cast<int>(entries.size());
    for (int i = 0; i < count; ++i) put(g, i, entries[static_cast<std::size_t>(i)]);
    for (int i = count; i < old_count; ++i) put(g, i, Entry{});
    g.ply_count = count;
}

// The rendered view of the stream that the line scans read: level and move
// text per position. Positions outside 0..ply_count-1 count as level 0
// without a move, so no scan reads past the game.
struct Lines {
    const chess::GameState& g;
    int lev(int i) const { return i >= 0 && i < g.ply_count ? g.variation_level[i] : 0; }
    bool move(int i) const { return i >= 0 && i < g.ply_count && !g.move_text[i].empty(); }
    int count() const { return g.ply_count; }

    // From a move of a variation: the first move after the variation's end
    // byte; from a main-line move: ply_count.
    int forward(int p, int a, int b) const
    {
        int i = p;
        while (i < count() && (lev(i) >= a || (!move(i) && (lev(i + 1) > a || lev(i + 1) != b)))) {
            ++i;
            if (move(i)) b = lev(i);
        }
        return i;
    }
    // The move that the variation containing p replaces.
    int backward(int p, int a) const
    {
        int i = p;
        int b = a;
        while (i > 0 && (lev(i) >= a || (i < count() && !move(i) && (lev(i - 1) > a || lev(i - 1) != b)))) {
            --i;
            if (move(i)) b = lev(i);
        }
        return i;
    }
};

std::string trim_blanks(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The stream positions of the start and end bytes of the variation that
// holds position p, found by their nesting; nullopt when p is on the main line.
std::optional<std::pair<int, int>> enclosing_variation(const chess::GameState& g, int p)
{
    int depth = 0;
    int start = -1;
    for (int j = p - 1; j >= 0; --j) {
        const std::uint8_t b = g.move_bytes[static_cast<std::size_t>(j)];
        if (b == variation_end_byte) {
            ++depth;
        } else if (b == variation_start_byte) {
            if (depth == 0) {
                start = j;
                break;
            }
            --depth;
        }
    }
    if (start < 0) return std::nullopt;
    depth = 0;
    for (int j = p + 1; j < g.ply_count; ++j) {
        const std::uint8_t b = g.move_bytes[static_cast<std::size_t>(j)];
        if (b == variation_start_byte) {
            ++depth;
        } else if (b == variation_end_byte) {
            if (depth == 0) return std::pair{start, j};
            --depth;
        }
    }
    return std::nullopt;
}

// The start byte of the variation whose end byte is at end.
int variation_start_of(const chess::GameState& g, int end)
{
    int depth = 0;
    for (int j = end - 1; j >= 0; --j) {
        const std::uint8_t b = g.move_bytes[static_cast<std::size_t>(j)];
        if (b == variation_end_byte) {
            ++depth;
        } else if (b == variation_start_byte) {
            if (depth == 0) return j;
            --depth;
        }
    }
    return -1;
}

// When the variation holding current_ply follows other variations of the
// same move, moves it in front of them (with its level and move texts,
// which siblings share), so that its start byte follows the move it
// replaces; current_ply moves with it.
void bring_variation_to_front(chess::GameState& g)
{
    const auto span = enclosing_variation(g, g.current_ply);
    if (!span) return;
    const auto [start, end] = *span;
    int first = start;
    while (first > 0 && g.move_bytes[static_cast<std::size_t>(first - 1)] == variation_end_byte) {
        const int sibling = variation_start_of(g, first - 1);
        if (sibling < 0) break;
        first = sibling;
    }
    if (first == start) return;
    // Rotate [first, end] so that [start, end] comes first.
    std::vector<int> order;
    for (int i = start; i <= end; ++i) order.push_back(i);
    for (int i = first; i < start; ++i) order.push_back(i);
    std::vector<Entry> entries;
    std::vector<int> levels;
    std::vector<std::string> texts;
    for (const int i : order) {
        entries.push_back({g.move_bytes[static_cast<std::size_t>(i)], g.comment_text[i], g.annotation_code[i]});
        levels.push_back(g.variation_level[i]);
        texts.push_back(g.move_text[i]);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int i = first + static_cast<int>(k);
        put(g, i, entries[k]);
        g.variation_level[i] = levels[k];
        g.move_text[i] = texts[k];
    }
    g.current_ply = g.current_ply - start + first;
}

}  // namespace

int annotation_code_for_index(AnnotationSlot slot, int index)
{
    switch (slot) {
        case AnnotationSlot::move_mark: {
            // Code 7 is never set from the menu.
            static constexpr int codes[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
            return index >= 0 && index < 9 ? codes[index] : -1;
        }
        case AnnotationSlot::evaluation:
            return index >= 0 && index < 16 ? index : -1;
        case AnnotationSlot::extra_symbol:
            return index >= 0 && index < 4 ? index : -1;
    }
    return -1;
}

AnnotationResult set_annotation_symbol(chess::GameState& g, GameFilesState& files, AnnotationSlot slot, int index)
{
    AnnotationResult result;
    const int ply = g.current_ply;
    const int code = annotation_code_for_index(slot, index);
    if (ply < 0 || code < 0) return result;
    if (!can_take_comment(g, ply)) {
        result.change = AnnotationChange::refused;
        return result;
    }
    result.change = AnnotationChange::changed;
    // 2. The move carries a record from now on.
    std::uint8_t& byte = g.move_bytes[static_cast<std::size_t>(ply)];
    const bool had_record = byte >= comment_flag;
    byte = static_cast<std::uint8_t>(byte | comment_flag);
    // 3. The move's own text leaves the view with its comment.
    const bool shown = g.ply_text_pos[ply] > 0;
    std::string move_text;
    if (shown) {
        const std::string pane = g.services().move_text_plain();
        const auto start = static_cast<std::size_t>(g.ply_text_pos[ply] - 1);
        if (start < pane.size()) move_text = pane.substr(start, static_cast<std::size_t>(g.ply_text_len[ply]));
        chess::remove_notation_text(g, ply);
    }
    // 4. The old record's codes and text bytes; the chosen code replaces its slot.
    const std::string old = had_record ? g.annotation_code[ply] : std::string();
    char codes[3] = {0, 0, 0};
    char page_byte = 0;
    std::string text_bytes;
    if (!old.empty()) {
        const std::size_t code_count = std::min<std::size_t>(old.size() - 1, 3);
        for (std::size_t i = 0; i < code_count; ++i) codes[i] = old[i];
        if (old.size() >= 5) {
            page_byte = old[3];
            text_bytes = old.substr(4, old.size() - 5);
        }
    }
    codes[static_cast<int>(slot) - 1] = static_cast<char>(code);
    // 5. The record: trailing empty parts left out; the text bytes follow
    //    their own code-page byte unchanged, so they read as before.
    std::string record;
    const bool has_text = !text_bytes.empty();
    if (codes[0] != 0 || codes[1] != 0 || codes[2] != 0 || has_text) record += codes[0];
    if (codes[1] != 0 || codes[2] != 0 || has_text) record += codes[1];
    if (codes[2] != 0 || has_text) record += codes[2];
    if (has_text) {
        record += page_byte;
        record += text_bytes;
    }
    // 6. An empty record takes the flag away.
    if (record.empty()) {
        byte = static_cast<std::uint8_t>(byte & ~comment_flag);
        g.annotation_code[ply].clear();
        g.comment_text[ply].clear();
    } else {
        record += static_cast<char>(comment_terminator);
        g.annotation_code[ply] = record;
        bool alt = comment_page_before(g, files, ply);
        g.comment_text[ply] = comment_to_text(record, alt);
    }
    // 7. One insertion: the move and its comment, in the colour of its level.
    if (shown) {
        std::string text = move_text + g.comment_text[ply];
        chess::insert_notation_text(g, ply, text, false, 0);
    }
    // 8. The scratch pair follows every edit.
    result.write_error = write_temp_game(g, files);
    if (result.write_error) g.services().message_box(*result.write_error);
    return result;
}

void delete_all_comments(chess::GameState& g)
{
    for (int i = 0; i < g.ply_count; ++i) {
        std::uint8_t& byte = g.move_bytes[static_cast<std::size_t>(i)];
        if (is_commented_move_byte(byte)) {
            byte = static_cast<std::uint8_t>(byte - comment_flag);
            g.annotation_code[i].clear();
            g.comment_text[i].clear();
        }
    }
    g.header.hdr_annotator.clear();
    chess::show_game(g);
}

void delete_evaluations(chess::GameState& g, const GameFilesState& files)
{
    // The first "<" and ">" of a text, 1-based, 0 when missing, and whether
    // they form a group.
    auto group = [](const std::string& text, std::size_t& p, std::size_t& q) {
        const auto lt = text.find('<');
        const auto gt = text.find('>');
        p = lt == std::string::npos ? 0 : lt + 1;
        q = gt == std::string::npos ? 0 : gt + 1;
        return p >= 1 && q > p && q - p < 8;
    };
    for (int i = 0; i < g.ply_count; ++i) {
        std::uint8_t& byte = g.move_bytes[static_cast<std::size_t>(i)];
        if (!is_commented_move_byte(byte)) continue;
        std::string& comment = g.comment_text[i];
        std::string& record = g.annotation_code[i];
        std::size_t p = 0;
        std::size_t q = 0;
        // 2. The record (the character after ">" goes too, unless it is the terminator).
        if (group(record, p, q)) {
            std::string edited = record.substr(0, p - 1);
            if (q < record.size() && static_cast<std::uint8_t>(record[q]) == comment_terminator) {
                edited += record.substr(q);
            } else if (q + 1 <= record.size()) {
                edited += record.substr(q + 1);
            }
            record = trim_blanks(edited);
        }
        // 4. A record left with no text loses its page byte and its empty codes.
        if (record.size() == 5) {
            std::string codes = record.substr(0, 4);
            while (!codes.empty() && codes.back() == 0) codes.pop_back();
            record = codes.empty() ? std::string() : codes + static_cast<char>(comment_terminator);
        }
        // 1. The shown comment: the group and its parentheses go. Where the
        //    group has nothing before it or too little after it, the comment
        //    is read from the edited record instead.
        if (group(comment, p, q)) {
            if (p >= 2 && comment.size() >= q + 2) {
                comment = trim_blanks(comment.substr(0, p - 2) + comment.substr(q, comment.size() - q - 2));
            } else {
                bool alt = comment_page_before(g, files, i);
                comment = record.empty() ? std::string() : comment_to_text(record, alt);
            }
        }
        // 3. A move whose comment is now empty loses its flag.
        if (comment.empty()) byte = static_cast<std::uint8_t>(byte - comment_flag);
    }
    chess::show_game(g);
}

void delete_all_variants(chess::GameState& g)
{
    const Lines lines{g};
    std::vector<Entry> kept;
    for (int i = 0; i < g.ply_count; ++i) {
        const std::uint8_t b = g.move_bytes[static_cast<std::size_t>(i)];
        if (lines.lev(i) == 0 && b != variation_end_byte && b != variation_start_byte) {
            kept.push_back({b, g.comment_text[i], g.annotation_code[i]});
        }
    }
    store(g, kept);
    chess::show_game(g);
}

void delete_remaining_moves(chess::GameState& g)
{
    if (g.current_ply < 0 || g.current_ply >= g.ply_count) return;
    // 1.
    const Lines lines{g};
    const int a = lines.lev(g.current_ply);
    const std::vector<Entry> snap = snapshot(g);
    // 2.
    int i = lines.forward(g.current_ply, a, a);
    int d = g.current_ply;
    // 3. Inside a variation its end byte stays, or the whole variation goes
    //    when the current move is its first.
    if (a > 0) {
        --i;
        if (d >= 1 && !lines.move(d - 1)) {
            ++i;
            --d;
        }
    }
    // 4.-6.
    std::vector<Entry> entries(snap.begin(), snap.begin() + d);
    for (int k = std::max(i, 0); k < static_cast<int>(snap.size()); ++k) entries.push_back(snap[static_cast<std::size_t>(k)]);
    store(g, entries);
    chess::show_game(g);
}

void promote_variant(chess::GameState& g)
{
    if (g.current_ply < 0 || g.current_ply >= g.ply_count || g.variation_level[g.current_ply] == 0) return;
    bring_variation_to_front(g);
    // 1.
    const Lines lines{g};
    const int p = g.current_ply;
    const int a = lines.lev(p);
    const std::vector<Entry> snap = snapshot(g);
    const int n = g.ply_count;
    // 2.-4.
    const int s = lines.backward(p, a);
    const int e = lines.forward(p, a, a);
    const int f = lines.forward(p, a - 1, a);
    if (s + 2 >= n || e > f) return;
    // 5. Rearranged.
    std::vector<Entry> out(snap.begin(), snap.end());
    out[static_cast<std::size_t>(s)] = snap[static_cast<std::size_t>(s + 2)];
    out[static_cast<std::size_t>(s + 2)] = snap[static_cast<std::size_t>(s)];
    int k = s + 3;
    for (int j = e; j < f && k < n; ++j) out[static_cast<std::size_t>(k++)] = snap[static_cast<std::size_t>(j)];
    const bool add_end = f == n;
    if (add_end && k < n) out[static_cast<std::size_t>(k++)] = Entry{variation_end_byte, {}, {}};
    for (int j = s + 3; k < f && j < n; ++j) out[static_cast<std::size_t>(k++)] = snap[static_cast<std::size_t>(j)];
    store(g, out);
    // 6.
    chess::show_game(g);
}

}  // namespace korvane::gamefiles
