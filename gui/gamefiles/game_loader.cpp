#include "gamefiles/game_loader.h"

#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/comment_codec.h"
#include "gamefiles/header_decode.h"

#include "chess/replay.h"

#include <algorithm>

namespace korvane::gamefiles {

namespace {

const std::string crlf = "\r\n";

std::string two_digits(int value)
{
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::vector<std::string> split_comments_block(const std::vector<std::uint8_t>& block)
{
    std::vector<std::string> records;
    std::string record;
    for (std::size_t i = 1; i < block.size(); ++i) {
        record += static_cast<char>(block[i]);
        if (block[i] == comment_terminator) {
            records.push_back(std::move(record));
            record.clear();
        }
    }
    return records;
}

std::variant<LoadedGame, std::string> read_cbf_game(GameFilesState& files, const std::filesystem::path& base,
                                                    std::int64_t game)
{
    CbfRecordReader pair;
    if (auto message = pair.open(files.codec, base)) {
        return *std::move(message);
    }
    if (pair.game_count() == 0) {
        return "No games:" + crlf + cbi_path(base).string();
    }
    // A game whose header bytes are all zero is not there to be shown: the
    // loader says so as it does for a game past the index. The commands that
    // copy or search records name it as a damaged record instead.
    if (auto stored = pair.stored(game); const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&stored)) {
        const auto head = bytes->first(std::min(bytes->size(), static_cast<std::size_t>(cbf_header_size)));
        if (std::all_of(head.begin(), head.end(), [](std::uint8_t b) { return b == 0; })) {
            return std::string("Game file not found");
        }
    }
    auto record = pair.read(files.codec, game);
    if (auto* message = std::get_if<std::string>(&record)) {
        return *message;
    }
    LoadedGame loaded;
    loaded.game = game;
    loaded.record = std::move(std::get<CbfRecord>(record));
    if (loaded.record.move_bytes.size() > static_cast<std::size_t>(chess::stream_size)) {
        return "Game too long:" + crlf + cbf_path(base).string() + crlf + "game " + std::to_string(game) + " has " +
               std::to_string(loaded.record.move_bytes.size()) + " move bytes, more than the " +
               std::to_string(chess::stream_size) + " a game can hold";
    }
    loaded.comment_records = split_comments_block(loaded.record.comments_block);
    return loaded;
}

std::vector<std::string> apply_cbf_game(chess::GameState& g, GameFilesState& files, const LoadedGame& loaded)
{
    std::vector<std::string> notes;
    const CbfRecord& record = loaded.record;
    const CbfHeaderInfo& info = record.header;
    chess::GameHeader& h = g.header;

    // 1. Clear the comments, the stream and the snapshots of the old game.
    g.comment_text.fill({});
    g.annotation_code.fill({});
    g.move_bytes.fill(0);
    g.ply_history.fill(chess::Position{});

    // 2. Header values.
    h.hdr_byte12 = info.byte12;
    const int eco = eco_number_from_header(info.player_len_byte, info.source_len_byte, info.flags);
    h.hdr_eco = eco_text(eco);
    // A set-up record keeps the e.p. file where the sub-code would be.
    const int sub = (info.flags & cbf_flag_setup) != 0 ? 0 : unpack_eco_subcode(info.eco_sub);
    h.hdr_eco_sub = sub != 0 ? std::string(1, '\\') + two_digits(sub) : std::string();
    g.services().set_status_panel(eco_panel, h.hdr_eco + h.hdr_eco_sub);

    // 3. Set-up state of the level that the replay starts from.
    g.setup_flag = (info.flags & cbf_flag_setup) != 0;
    g.setup_halfmove_clock = 0;  // not stored in the record
    if (g.setup_flag) {
        const CbfSetupState setup = setup_state_from_header(info.flags, info.eco_sub);
        chess::Position& level = g.board[0];
        level.white_to_move = setup.white_to_move;
        level.white_castle_long = setup.white_castle_long;
        level.white_castle_short = setup.white_castle_short;
        level.black_castle_long = setup.black_castle_long;
        level.black_castle_short = setup.black_castle_short;
        level.ep_file = setup.ep_file;
    }
    decode_result(info.result, h);

    // 4. Players, source, annotator, round, ratings and year.
    std::string source = record.source;
    std::string white;
    std::string black;
    split_record_strings(record.player, source, white, black, h);
    h.hdr_white = trim_blanks(white);
    h.hdr_white_elo = std::to_string(elo_from_code(info.white_elo));
    h.hdr_black = trim_blanks(black);
    h.hdr_black_elo = std::to_string(elo_from_code(info.black_elo));
    h.hdr_source = trim_blanks(source);
    const std::optional<int> year = year_from_code(static_cast<std::uint8_t>(info.year));
    h.hdr_year = year ? std::to_string(*year) : "??";

    // 5. Move bytes.
    std::copy(record.move_bytes.begin(), record.move_bytes.end(), g.move_bytes.begin());
    g.ply_count = static_cast<int>(record.move_bytes.size());

    // 6. Comments, read with the user's page as the page in force at the start.
    files.comment_record_list = loaded.comment_records;
    files.comment_display_list.clear();
    files.game_start_alt_page = g.options.comment_alt_codepage;
    bool alt_page = g.options.comment_alt_codepage;
    for (const std::string& comment : files.comment_record_list) {
        files.comment_display_list.push_back(comment_to_text(comment, alt_page));
    }
    std::size_t n = 0;
    int unrecorded = 0;
    for (int i = 0; i < g.ply_count; ++i) {
        std::uint8_t& byte = g.move_bytes[static_cast<std::size_t>(i)];
        if (!is_commented_move_byte(byte)) {
            continue;
        }
        if (n < files.comment_record_list.size()) {
            g.comment_text[i] = files.comment_display_list[n];
            g.annotation_code[i] = files.comment_record_list[n];
            ++n;
        } else {
            byte = static_cast<std::uint8_t>(byte - comment_flag);
            ++unrecorded;
        }
    }
    if (unrecorded > 0) {
        notes.push_back("Game " + std::to_string(loaded.game) + ": " + std::to_string(unrecorded) +
                        " commented moves have no comment record; their comment marks were removed");
    }

    // 7. Set-up position.
    if (record.setup) {
        std::copy(record.setup->begin(), record.setup->end(), g.setup_bytes.begin());
        std::copy(record.setup->begin(), record.setup->end(), files.codec.setup_bytes.begin());
    }
    return notes;
}

LoadResult load_cbf_game(chess::GameState& g, GameFilesState& files, const std::filesystem::path& base,
                         std::int64_t game, const std::function<bool()>& still_wanted, std::optional<int> number)
{
    chess::WindowServices& window = g.services();
    LoadResult result;
    window.set_busy_pointer(true);
    window.set_status_panel(chess::message_panel, "Loading game");
    // A game that is not loaded leaves the game shown as it was, a set-up
    // game still waiting for its click with the hint that says so.
    const auto keep_shown_game = [&] {
        window.set_busy_pointer(false);
        window.set_status_panel(chess::message_panel, g.skip_board_click ? chess::setup_wait_hint : "");
    };
    auto loaded = read_cbf_game(files, base, game);
    if (auto* message = std::get_if<std::string>(&loaded)) {
        result.error = *message;
        keep_shown_game();
        window.message_box(result.error);
        return result;
    }
    if (still_wanted && !still_wanted()) {
        keep_shown_game();
        return result;
    }
    // A set-up game still waiting for its click ends without going on.
    chess::end_setup_wait(g, false);
    if (number) g.current_game = *number;
    result.notes = apply_cbf_game(g, files, std::get<LoadedGame>(loaded));
    result.loaded = true;
    g.engine.book_miss_count = 0;
    window.show_player_labels(g.header);
    for (const std::string& note : result.notes) {
        window.message_box(note);
    }
    chess::show_game(g);
    window.set_busy_pointer(false);
    // A set-up game that waits for its click keeps the hint that says so.
    if (!g.skip_board_click) window.set_status_panel(chess::message_panel, "");
    window.set_status_panel(ply_count_panel, std::to_string(g.ply_count));
    return result;
}

}  // namespace korvane::gamefiles
