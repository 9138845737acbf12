/*
 * Scans the games of a CBF base for the board's position near the board's ply.
 * classify_against_eco_base makes the board's key once and opens the base with a CbfRecordReader.
 * For each game it resets a separate work state and passes the game's move bytes to replay_game.
 * replay_game plays the main line and its variations until the key matches within two plies of the
 * target, or until the game passes that window. Each match adds the game's ECO text to the result.
 * A read or replay failure is reported for that game only when stop_on_errors is set, and a stop
 * request ends the scan early.
 */
#include "openings/eco_base.h"

#include "chess/board.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"

#include <cstring>
#include <memory>

namespace korvane::openings {

namespace {

using chess::CbkEntry;
const std::string crlf = "\r\n";
// Marker bytes in the move stream: 255 opens a variation and 128 closes it. Any other byte is a
// move number, taken modulo 128.
constexpr std::uint8_t variation_start = 255;
constexpr std::uint8_t variation_end = 128;
// The progress range is capped at this value, and the shown values are scaled down to fit. For
// example, 65534 games give a scale of 0.5, so game 1000 shows 500.
constexpr std::int64_t progress_max = 32767;
constexpr std::int64_t progress_step = 100;

using chess::BusyPointer;

// Two entries match when their pawn map and piece-square bytes agree. The remaining bytes of the
// entry are not compared.
bool same_key(const CbkEntry& a, const CbkEntry& b)
{
    return std::memcmp(a.bytes.data() + CbkEntry::pawn_map_offset, b.bytes.data() + CbkEntry::pawn_map_offset,
                       CbkEntry::pawn_map_size + CbkEntry::piece_squares_size) == 0;
}

enum class Replay { next_game, matched, error };

// Replays one base game on work until its ply counter passes t + 2 or it
// reaches the target placement within t - 2 .. t + 2.
Replay replay_game(chess::GameState& work, const std::vector<std::uint8_t>& bytes, const CbkEntry& target, int t)
{
    // A stream longer than the work state can hold is an error; it is not replayed in part.
    const auto c = static_cast<int>(bytes.size());
    if (c > chess::stream_size) return Replay::error;
    // Indexes outside the stream read as 0. This lets byte(k - 1) at the first byte and byte(k +
    // 1) at the last byte be used without bounds tests.
    auto byte = [&](int i) { return i >= 0 && i < c ? bytes[static_cast<std::size_t>(i)] : std::uint8_t{0}; };
    // 6.
    chess::setup_start_position(work);
    work.level().level_ply = 0;
    (void)chess::save_position(work, chess::first_ply);
    // 7.
    for (int k = 0; k < c; ++k) {
        std::uint8_t b = byte(k);
        work.current_ply = k;
        // A zero byte ends the game's moves.
        if (b == 0) return Replay::next_game;
        if (b == variation_start) {
            ++work.variation_depth;
            // A variation that opens right after another one closes stays on the level already
            // entered. Otherwise a new level is entered, and a failure there makes the whole game
            // an error. The stashed position is then recalled, so the variation starts from the
            // position before the move it replaces.
            if (byte(k - 1) != variation_end && chess::enter_variation_level(work)) return Replay::error;
            chess::recall_stashed_position(work);
            continue;
        }
        if (b == variation_end) {
            --work.variation_depth;
            // The level is left only when no sibling variation follows. With 128 followed by 255,
            // the next variation stays on the same level.
            if (byte(k + 1) != variation_start) chess::leave_variation_level(work);
            continue;
        }
        // A move followed by a variation stashes the position before the move is played, so the
        // variation can start from that position.
        if (byte(k + 1) == variation_start && chess::stash_position(work)) return Replay::error;
        b = static_cast<std::uint8_t>(b % 128);
        chess::Position& pos = work.level();
        (void)chess::generate_moves(work, b, pos.white_to_move);
        const std::string_view move = work.move_list[b];
        if (move.empty() || move == "*****") return Replay::error;
        work.pending_move = std::string(move);
        if (chess::make_move(work, work.pending_move)) return Replay::error;
        // Example with t = 20: moves made at plies 18 to 22 are keyed and compared, and one made
        // at ply 23 or later abandons the game. The check applies inside variations as well as the
        // main line.
        const int p = pos.level_ply;
        if (p >= t - 2 && p <= t + 2) {
            chess::make_position_key(work);
            if (same_key(work.current_cbk_entry, target)) return Replay::matched;
        } else if (p >= t + 2) {
            return Replay::next_game;
        }
        // The side to move and the ply advance only after the comparison, so p is the counter
        // value at which this move was made.
        pos.white_to_move = !pos.white_to_move;
        ++pos.level_ply;
    }
    return Replay::next_game;
}

}  // namespace

EcoBaseResult classify_against_eco_base(chess::GameState& g, const std::filesystem::path& base,
                                        pgn::ConversionServices& progress)
{
    EcoBaseResult result;
    chess::WindowServices& window = g.services();
    // 1.
    const int t = g.board[0].level_ply;
    // The target comes from g before any game is read. The key is made from g's current state,
    // while t is the ply of level 0.
    chess::make_position_key(g);
    const CbkEntry target = g.current_cbk_entry;
    // 2. and 3.
    gamefiles::CbfCodecState codec;
    gamefiles::CbfRecordReader reader;
    if (auto message = reader.open(codec, base)) {
        window.message_box(*message);
        return result;
    }
    const auto& checked = reader.index();
    if (checked.game_count == 0) {
        window.message_box("No games:" + crlf + gamefiles::cbi_path(base).string());
        return result;
    }
    BusyPointer busy(window);
    // 4. The data file was opened with the index.
    // 5.
    const std::int64_t count = checked.game_count;
    const double scale = count > progress_max ? static_cast<double>(progress_max) / static_cast<double>(count) : 1.0;
    progress.set_progress_range(1, std::min(count, progress_max));
    progress.set_progress_visible(true);
    // Replays run on their own state, so g's board is not changed by the scan.
    auto work = std::make_unique<chess::GameState>();
    // 6.
    for (std::int64_t i = 1; i <= count; ++i) {
        // Events are processed for every game so a stop request can arrive during the scan.
        // Stopping keeps the matches found so far.
        window.process_events();
        if (progress.stop_requested()) {
            progress.clear_stop_request();
            break;
        }
        if (i % progress_step == 0) progress.set_progress_value(static_cast<std::int64_t>(static_cast<double>(i) * scale));
        auto read = reader.read(codec, i);
        // The work state is reset before the read result is checked. So every game starts at level
        // 0 with no en passant markers and no variation depth, including games that are then
        // skipped.
        work->variation_depth = 0;
        work->board_level = 0;
        for (chess::Position& level : work->board) {
            level.white_ep_marker = 0;
            level.black_ep_marker = 0;
            level.level_ply = 0;
        }
        if (std::holds_alternative<std::string>(read)) {
            if (g.options.stop_on_errors) window.message_box("error in game: " + std::to_string(i));
            continue;
        }
        const auto& record = std::get<gamefiles::CbfRecord>(read);
        // Games that start from a set-up position are skipped without a message.
        if ((record.header.flags & gamefiles::cbf_flag_setup) != 0) continue;
        // The ECO number comes from the header bits. Only 1 to 500 is turned into text; any other
        // number adds a blank with no code after it.
        const int n = gamefiles::eco_number_from_header(record.header.player_len_byte, record.header.source_len_byte,
                                                        record.header.flags);
        const Replay replay = replay_game(*work, record.move_bytes, target, t);
        if (replay == Replay::error) {
            if (g.options.stop_on_errors) window.message_box("error in game: " + std::to_string(i));
            continue;
        }
        if (replay == Replay::matched) {
            ++result.matches;
            result.list += " " + (n >= 1 && n <= 500 ? gamefiles::eco_text(n) : std::string());
            window.message_box("trovata");
        }
    }
    // 7.
    progress.set_progress_visible(false);
    reader.close();
    // 8.
    if (result.matches > 0) window.message_box("opening: " + result.list);
    return result;
}

}  // namespace korvane::openings
