#include "gamefiles/game_editing.h"

#include "gamefiles/comment_codec.h"
#include "gamefiles/move_comment.h"
#include "gamefiles/temp_game_writer.h"

#include "chess/chess_types.h"
#include "chess/notation_text.h"
#include "chess/replay.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvane::gamefiles {

namespace {

// Variations of depth d are replayed on board level 2d and the position
// before a move with variations is kept on the level above it.
constexpr int max_variation_depth = (chess::level_count - 1) / 2;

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

std::string trim_blanks(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool is_marker(std::uint8_t b) { return b == variation_start_byte || b == variation_end_byte; }

std::uint8_t byte_at(const chess::GameState& g, int i) { return g.move_bytes[static_cast<std::size_t>(i)]; }

// The start byte of the variation that holds position p, found by nesting;
// -1 when p is on the main line.
int enclosing_start(const chess::GameState& g, int p)
{
    int depth = 0;
    for (int j = p - 1; j >= 0; --j) {
        const std::uint8_t b = byte_at(g, j);
        if (b == variation_end_byte) {
            ++depth;
        } else if (b == variation_start_byte) {
            if (depth == 0) return j;
            --depth;
        }
    }
    return -1;
}

// The end byte of the line that holds position p, found by nesting: the end
// byte of its variation, or ply_count for the main line (and for a variation
// that the stream never closes).
int line_end(const chess::GameState& g, int p)
{
    int depth = 0;
    for (int j = p + 1; j < g.ply_count; ++j) {
        const std::uint8_t b = byte_at(g, j);
        if (b == variation_start_byte) {
            ++depth;
        } else if (b == variation_end_byte) {
            if (depth == 0) return j;
            --depth;
        }
    }
    return g.ply_count;
}

// The stream positions of the start and end bytes of the variation that
// holds position p, found by their nesting; nullopt when p is on the main line.
std::optional<std::pair<int, int>> enclosing_variation(const chess::GameState& g, int p)
{
    const int start = enclosing_start(g, p);
    if (start < 0) return std::nullopt;
    const int end = line_end(g, p);
    if (end >= g.ply_count) return std::nullopt;
    return std::pair{start, end};
}

// The deepest nesting of variations in entries.
int deepest_nesting(const std::vector<Entry>& entries)
{
    int depth = 0;
    int deepest = 0;
    for (const Entry& e : entries) {
        if (e.byte == variation_start_byte) deepest = std::max(deepest, ++depth);
        if (e.byte == variation_end_byte) --depth;
    }
    return deepest;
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
        const int sibling = enclosing_start(g, first - 1);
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
    // The moves outside every variation stay; the nesting is counted on the
    // bytes themselves.
    std::vector<Entry> kept;
    int depth = 0;
    for (int i = 0; i < g.ply_count; ++i) {
        const std::uint8_t b = byte_at(g, i);
        if (b == variation_start_byte) {
            ++depth;
        } else if (b == variation_end_byte) {
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            kept.push_back({b, g.comment_text[i], g.annotation_code[i]});
        }
    }
    store(g, kept);
    chess::show_game(g);
}

void delete_remaining_moves(chess::GameState& g)
{
    const int p = g.current_ply;
    if (p < 0 || p >= g.ply_count || is_marker(byte_at(g, p))) return;
    const std::vector<Entry> snap = snapshot(g);
    // The cut [from, to): the rest of the main line; the rest of a variation
    // up to its end byte, which stays; or, from a variation's first move,
    // the whole variation with both its bytes.
    int from = p;
    int to = g.ply_count;
    if (const int start = enclosing_start(g, p); start >= 0) {
        const int end = line_end(g, p);
        if (p == start + 1) {
            from = start;
            to = std::min(end + 1, g.ply_count);
        } else {
            to = end;
        }
    }
    std::vector<Entry> entries(snap.begin(), snap.begin() + from);
    entries.insert(entries.end(), snap.begin() + to, snap.end());
    store(g, entries);
    chess::show_game(g);
}

void promote_variant(chess::GameState& g)
{
    if (g.current_ply < 0 || g.current_ply >= g.ply_count || is_marker(byte_at(g, g.current_ply))) return;
    if (enclosing_start(g, g.current_ply) < 0) return;  // a main-line move
    bring_variation_to_front(g);
    // 1. The variation [s, e] (its start and end bytes), the move r it
    //    replaces, and the end le of the line holding r.
    const auto span = enclosing_variation(g, g.current_ply);
    if (!span) return;
    const auto [s, e] = *span;
    const int r = s - 1;
    if (r < 0 || is_marker(byte_at(g, r)) || s + 1 >= e || is_marker(byte_at(g, s + 1))) return;
    const int n = g.ply_count;
    const int le = line_end(g, r);
    const std::vector<Entry> snap = snapshot(g);
    const auto copy = [&snap](std::vector<Entry>& out, int from, int to) {
        for (int j = from; j < to; ++j) out.push_back(snap[static_cast<std::size_t>(j)]);
    };
    // 2. The variation's first move takes r's place; r, then what followed
    //    the variation on r's line (the other variations of r and r's
    //    continuation, with everything nested in them) become its
    //    variation, closed by a new end byte; the rest of the promoted
    //    variation goes on after it; the line's own end byte (if any) and
    //    what follows stay.
    std::vector<Entry> out;
    out.reserve(static_cast<std::size_t>(n));
    copy(out, 0, r);
    out.push_back(snap[static_cast<std::size_t>(s + 1)]);
    out.push_back(snap[static_cast<std::size_t>(s)]);
    out.push_back(snap[static_cast<std::size_t>(r)]);
    copy(out, e + 1, le);
    out.push_back(Entry{variation_end_byte, {}, {}});
    copy(out, s + 2, e);
    copy(out, le, n);
    // r's continuation now lies one variation deeper; a game that would
    // nest beyond the board levels stays as it is.
    if (static_cast<int>(out.size()) != n || deepest_nesting(out) > max_variation_depth) return;
    store(g, out);
    chess::show_game(g);
}

}  // namespace korvane::gamefiles
