/*
 * Classifies the game in memory against a book: from the deepest main-line move the book depth
 * allows down to the first, each position is rebuilt, keyed and searched, and the first hit sets
 * the header's ECO text and stays on the board. On a hit the record's first game is read from the
 * book's game base, when one is found, for the result text. A miss puts the saved current ply and
 * board back.
 */
#include "openings/classify_game.h"

#include "chess/board.h"
#include "chess/text_utils.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "openings/book_file.h"

#include <algorithm>
#include <cctype>

namespace korvane::openings {

namespace fs = std::filesystem;

namespace {

const std::string crlf = "\r\n";
constexpr int selection_scroll = 200;

bool file_exists(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

int main_line_ply(const chess::GameState& g, int k)
{
    int seen = -1;
    // seen starts at -1, so k = 0 returns the first ply with variation level 0 and move text; only
    // plies up to last_ply are looked at.
    for (int j = 0; j < g.ply_count && j <= chess::last_ply; ++j) {
        if (g.variation_level[j] != 0 || g.move_text[j].empty()) continue;
        if (++seen == k) return j;
    }
    return -1;
}

std::string player_and_source_line(const std::string& player, const std::string& source)
{
    // Example: "A - B" and "B22 Sicilian" are joined with one blank; an empty part or a blank
    // already at the seam joins them unchanged.
    const bool apart = player.empty() || source.empty() || player.back() == ' ' || source.front() == ' ';
    return apart ? player + source : player + " " + source;
}

std::string book_base(const std::string& book_name, const std::string& database_name)
{
    if (file_exists(gamefiles::cbf_path(book_name)) && file_exists(gamefiles::cbi_path(book_name))) return book_name;
    // The database's base name and the book's are compared after ASCII lower-casing, so the test
    // ignores letter case only.
    if (!database_name.empty() && chess::ascii_lower(chess::get_base_name(database_name)) == chess::ascii_lower(chess::get_base_name(book_name)))
        return database_name;
    return {};
}

ClassifyGameResult classify_game_opening(chess::GameState& g, const std::string& book_name,
                                         const std::string& database_name,
                                         const std::function<void()>& reset_eval_chart)
{
    ClassifyGameResult result;
    chess::WindowServices& window = g.services();
    // 1.
    if (g.ply_count == 0) {
        window.message_box("no game in memory");
        return result;
    }
    // 2.
    auto opened = BookFile::open(book_name);
    if (auto* message = std::get_if<std::string>(&opened)) {
        window.message_box(*message, file_message_icon(*message));
        return result;
    }
    const BookFile& book = std::get<BookFile>(opened);
    // 3.
    window.set_busy_pointer(true);
    const int before_ply = g.current_ply;
    const chess::Position before_board = g.level();
    // s is the deepest main-line move index tried; e.g. book depth 20 in a 12-ply game gives
    // min(20, 11) = 11, and indexes with no main-line ply are skipped.
    const int s = std::min(g.options.book_depth, g.ply_count - 1);
    CbkEntry record;
    // 4.
    for (int k = s; k >= 0; --k) {
        const int j = main_line_ply(g, k);
        if (j < 0) continue;
        g.current_ply = j;
        window.select_move_text(g.ply_text_pos[j] - 1 + selection_scroll, 0);
        window.select_move_text(g.ply_text_pos[j] - 1, g.ply_text_len[j]);
        (void)chess::restore_position(g, j);
        g.pending_move = g.move_text[j];
        chess::make_position_key(g);
        const std::int32_t r = book.search(g.current_cbk_entry, record);
        if (r != 0) {
            result.found = true;
            result.record = r;
            // The header gets the hit's ECO text, which is empty when its eco field holds no ECO
            // code.
            g.header.hdr_eco = book_eco_text(eco_field(record));
            result.eco_line = " " + g.header.hdr_eco;
            window.draw_board(g);
            window.show_move_status(g, g.level().white_to_move);
            window.focus_move_text();
            if (reset_eval_chart) reset_eval_chart();
            // Since plies are tried from the deepest down, stopping at the first hit keeps the
            // deepest position the book knows.
            break;
        }
    }
    // 5. A miss leaves the game where it was.
    window.set_busy_pointer(false);
    if (!result.found) {
        g.current_ply = before_ply;
        g.level() = before_board;
        // A ply outside 0..last_ply has no move text to select, so the selection is cleared.
        if (before_ply >= 0 && before_ply <= chess::last_ply) {
            window.select_move_text(g.ply_text_pos[before_ply] - 1, g.ply_text_len[before_ply]);
        } else {
            window.select_move_text(0, 0);
        }
    }
    // 6.
    const std::string base = result.found ? book_base(book_name, database_name) : std::string();
    std::string player_and_source;
    // game is taken before the hit is checked; the text built from it is shown only when found.
    const std::int32_t game = first_game(record);
    // 7.
    if (result.found && !base.empty()) {
        window.set_busy_pointer(true);
        gamefiles::CbfCodecState codec;
        gamefiles::CbfRecordReader pair;
        auto failure = pair.open(codec, base);
        window.set_busy_pointer(false);
        if (const std::string* message = failure ? &*failure : nullptr) {
            // Each failure past the search still writes eco_line to the result panel before
            // returning, so a hit stays visible without its game.
            window.message_box(*message, file_message_icon(*message));
            window.set_status_panel(result_panel, result.eco_line);
            return result;
        }
        const auto& checked = pair.index();
        if (checked.game_count == 0) {
            window.message_box("No games:" + crlf + gamefiles::cbi_path(base).string(), chess::MessageIcon::critical);
            window.set_status_panel(result_panel, result.eco_line);
            return result;
        }
        // A first game outside the base's index: the result without player and source.
        if (game >= 1 && game <= checked.game_count) {
            auto read = pair.read(codec, game);
            if (auto* message = std::get_if<std::string>(&read)) {
                window.message_box(*message, file_message_icon(*message));
                window.set_status_panel(result_panel, result.eco_line);
                return result;
            }
            const auto& game_record = std::get<gamefiles::CbfRecord>(read);
            player_and_source = player_and_source_line(game_record.player, game_record.source);
        }
    }
    // 8.
    const std::string base_file = base + ".cbf";
    const std::string text = "opening: " + result.eco_line + crlf + crlf + "book: " + book_name + book_extension + crlf +
                             crlf + "file: " + base_file + crlf + "game: " + std::to_string(game) + crlf +
                             player_and_source + crlf;
    // 9.
    window.set_status_panel(result_panel, result.eco_line);
    // 10.
    if (result.found) {
        result.message = text;
        window.message_box(text);
    }
    return result;
}

}  // namespace korvane::openings
