#include "gamefiles/move_comment.h"

#include "gamefiles/comment_codec.h"
#include "gamefiles/temp_game_writer.h"

#include "chess/notation_text.h"

#include <algorithm>

namespace korvane::gamefiles {

namespace {

constexpr std::string_view escape_off = "@E";

bool is_flagged(std::uint8_t byte)
{
    return is_commented_move_byte(byte);
}

// The text bytes of a record: from byte 5 up to the terminator.
std::string_view record_text_bytes(std::string_view record)
{
    if (record.size() < 5) {
        return {};
    }
    return record.substr(4, record.size() - 5);
}

// The page in force after the records of every flagged move before ply.
bool page_before(const chess::GameState& g, const GameFilesState& files, int ply)
{
    bool alt = files.game_start_alt_page.value_or(g.options.comment_alt_codepage);
    for (int i = 0; i < ply && i < g.ply_count; ++i) {
        if (is_flagged(g.move_bytes[static_cast<std::size_t>(i)])) {
            alt = comment_record_pages(g.annotation_code[i], alt).after_alt;
        }
    }
    return alt;
}

}  // namespace

bool can_take_comment(const chess::GameState& g, int ply)
{
    if (ply < 0 || ply >= g.ply_count) {
        return false;
    }
    const std::uint8_t byte = g.move_bytes[static_cast<std::size_t>(ply)];
    const int index = byte & ~comment_flag;
    return byte != variation_start_byte && byte != variation_end_byte && index != null_move_byte &&
           index != last_move_index;
}

bool comment_page_before(const chess::GameState& g, const GameFilesState& files, int ply)
{
    return page_before(g, files, ply);
}

bool comment_page_at(const chess::GameState& g, const GameFilesState& files, int ply)
{
    const bool alt = page_before(g, files, ply);
    if (ply >= 0 && ply < g.ply_count && is_flagged(g.move_bytes[static_cast<std::size_t>(ply)]) &&
        !g.annotation_code[ply].empty()) {
        return comment_record_pages(g.annotation_code[ply], alt).text_alt;
    }
    return alt;
}

std::string comment_editor_text(const chess::GameState& g, const GameFilesState& files, int ply)
{
    if (ply < 0 || ply >= g.ply_count || g.annotation_code[ply].empty()) {
        return {};
    }
    return comment_record_text(g.annotation_code[ply], page_before(g, files, ply));
}

std::string rebuild_comment_record(std::string_view old_record, std::string_view text, bool append, bool alt_page)
{
    // 1. Codes of the old record; each starts as 0.
    char codes[3] = {0, 0, 0};
    char page_byte = 0;
    std::string_view old_text;
    const std::size_t length = old_record.size();
    if (length >= 2) {
        const std::size_t code_count = std::min<std::size_t>(length - 1, 3);
        for (std::size_t i = 0; i < code_count; ++i) {
            codes[i] = old_record[i];
        }
    }
    if (length >= 5) {
        page_byte = old_record[3];
        old_text = record_text_bytes(old_record);
    }

    // 2. The new text bytes.
    std::string text_bytes;
    if (append) {
        text_bytes = old_text;
        text_bytes += encode_comment_text(text, alt_page);
    } else if (old_text.starts_with(escape_off) && !text.empty()) {
        // The escape switched the page off for this record and the ones after
        // it; keep it, in place of the blank it was shown as.
        text_bytes = escape_off;
        text_bytes += encode_comment_text(text.starts_with(' ') ? text.substr(1) : text, alt_page);
    } else {
        text_bytes = encode_comment_text(text, alt_page);
    }

    // 3. The record without trailing empty parts.
    std::string record;
    const bool has_text = !text_bytes.empty();
    if (codes[0] != 0 || codes[1] != 0 || codes[2] != 0 || has_text) {
        record += codes[0];
    }
    if (codes[1] != 0 || codes[2] != 0 || has_text) {
        record += codes[1];
    }
    if (codes[2] != 0 || has_text) {
        record += codes[2];
    }
    if (has_text) {
        record += page_byte;
        record += text_bytes;
    }
    if (!record.empty()) {
        record += static_cast<char>(comment_terminator);
    }
    return record;
}

CommentChange change_move_comment(chess::GameState& g, GameFilesState& files, std::string_view text, bool append)
{
    const int ply = g.current_ply;
    if (!can_take_comment(g, ply)) {
        return CommentChange::refused;
    }
    if (!append && text == comment_editor_text(g, files, ply)) {
        return CommentChange::unchanged;
    }
    const bool alt_page = comment_page_at(g, files, ply);
    std::uint8_t& byte = g.move_bytes[static_cast<std::size_t>(ply)];
    const std::string old_record = is_flagged(byte) ? g.annotation_code[ply] : std::string();
    const std::string record = rebuild_comment_record(old_record, text, append, alt_page);
    if (record.empty()) {
        byte = static_cast<std::uint8_t>(byte & ~comment_flag);
        g.annotation_code[ply].clear();
        g.comment_text[ply].clear();
        return CommentChange::changed;
    }
    byte = static_cast<std::uint8_t>(byte | comment_flag);
    g.annotation_code[ply] = record;
    // The display text as a reader of the record will show it.
    bool alt = page_before(g, files, ply);
    g.comment_text[ply] = comment_to_text(record, alt);
    return CommentChange::changed;
}

SetCommentResult set_move_comment(chess::GameState& g, GameFilesState& files, std::string_view text, bool bold,
                                  chess::Colour colour, bool append)
{
    SetCommentResult result;
    const int ply = g.current_ply;
    if (!can_take_comment(g, ply)) {
        return result;
    }
    const bool shown = g.ply_text_pos[ply] > 0;
    // 1. The move's own text, then its span leaves the move text while
    //    comment_text still holds the old comment.
    std::string move_text;
    if (shown) {
        const std::string pane = g.services().move_text_plain();
        const auto start = static_cast<std::size_t>(g.ply_text_pos[ply] - 1);
        if (start < pane.size()) {
            move_text = pane.substr(start, static_cast<std::size_t>(g.ply_text_len[ply]));
        }
    }
    const std::string old_comment = g.comment_text[ply];
    result.change = change_move_comment(g, files, text, append);
    if (result.change != CommentChange::changed) {
        return result;
    }
    if (shown) {
        // remove_notation_text counts the comment that is on screen.
        const std::string new_comment = g.comment_text[ply];
        g.comment_text[ply] = old_comment;
        chess::remove_notation_text(g, ply);
        g.comment_text[ply] = new_comment;
        // 2. The new comment, then the move text in front of it.
        chess::insert_notation_text(g, ply, g.comment_text[ply], bold, colour);
        chess::insert_notation_text(g, ply, move_text, true, colour);
    } else if (!g.comment_text[ply].empty()) {
        // The blank that the move text would have appended.
        g.comment_text[ply] += ' ';
    }
    // 3. The scratch pair follows every edit.
    result.write_error = write_temp_game(g, files);
    if (result.write_error) {
        g.services().message_box(*result.write_error);
    }
    return result;
}

}  // namespace korvane::gamefiles
