/*
 * Writes the games of a CBF base to one PGN file, either in base order or in the order of a given
 * game list. export_pgn opens the output through gf::ReplacingFile and the base through
 * gf::CbfRecordReader. For each row it reads a record, builds its tags with write_header_tags, and
 * replays its move bytes with replay_game on one GameState allocated once, where a
 * MovetextComposer produces the movetext lines. Tags, a PlyCount tag and the movetext are written
 * per game, and the output is committed only if every write succeeded. Games that cannot be read
 * and replays cut short are collected as issues and listed in one message box at the end.
 */
#include "pgn/pgn_export.h"

#include <cstring>
#include <memory>
#include <optional>
#include <variant>

#include "chess/board.h"
#include "chess/check.h"
#include "chess/fen.h"
#include "chess/game_state.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/replay.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/file_replacing.h"
#include "gamefiles/header_decode.h"
#include "pgn/pgn_headers.h"
#include "pgn/pgn_import.h"
#include "pgn/pgn_movetext.h"

namespace korvane::pgn {
namespace {

namespace gf = korvane::gamefiles;

// A 255 starts a variation and a 128 ends it. A move byte above 128 marks a move that has a
// comment, with the move itself being the byte minus 128.
constexpr std::uint8_t variation_open = 255;
constexpr std::uint8_t variation_close = 128;
constexpr std::uint8_t comment_bit = 128;
constexpr const char* crlf = "\r\n";

// Most "error in game" lines one message box lists.
constexpr std::size_t listed_errors = 30;

// The FEN of the set-up position with the number of its first move.
std::string setup_fen(const chess::Position& pos, int first_move_number) {
    // The last FEN field, the full-move number, is replaced: "... 0 1" with a first move of 12
    // becomes "... 0 12".
    std::string fen = chess::fen_of(pos);
    const std::size_t last_blank = fen.rfind(' ');
    if (last_blank != std::string::npos) fen.resize(last_blank + 1);
    return fen + std::to_string(first_move_number);
}

// The move bytes without variations that hold no move (a 255 directly
// followed by its 128), which PGN cannot write.
std::vector<std::uint8_t> without_empty_variations(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        // Checking against the output rather than the input also collapses nested empty
        // variations: 255 255 128 128 leaves nothing.
        if (b == variation_close && !out.empty() && out.back() == variation_open) {
            out.pop_back();
        } else {
            out.push_back(b);
        }
    }
    return out;
}

// The tag section and movetext of one game.
struct ExportedGame {
    // PlyCount is left out because it is known only after the replay, and export_pgn writes it
    // after these tags.
    std::vector<std::string> tags;  // complete tag lines but PlyCount
    std::vector<std::string> movetext;
    // Counts only plies at variation depth 0, which gives the PlyCount value.
    int main_plies = 0;
    std::string error;  // why the replay ended early
};

std::string tag_line(std::string_view name, std::string_view value) {
    return "[" + std::string(name) + " \"" + escape_tag_value(value) + "\"]";
}

// Header tags 1 to 11 of a record.
void write_header_tags(const gf::CbfRecord& record, std::vector<std::string>& tags) {
    const gf::CbfHeaderInfo& h = record.header;
    chess::GameHeader header;
    std::string source = record.source;
    std::string white;
    std::string black;
    // Fills white, black and the round and annotator fields read below from the record's player
    // and source strings.
    gf::split_record_strings(record.player, source, white, black, header);
    const int eco = gf::eco_number_from_header(h.player_len_byte, h.source_len_byte, h.flags);
    // In a set-up game the low bits of the sub-code byte hold the e.p. file.
    const int sub = (h.flags & gf::cbf_flag_setup) != 0 ? 0 : gf::unpack_eco_subcode(h.eco_sub);

    tags.push_back(tag_line("Event", gf::trim_blanks(source)));
    tags.push_back(tag_line("Site", "?"));
    tags.push_back(tag_line("Date", export_date(static_cast<std::uint8_t>(h.year))));
    tags.push_back(
        tag_line("Round", header.hdr_round.empty() ? std::string("?") : header.hdr_round));
    // An unknown name is written "?", as PGN readers expect.
    white = gf::trim_blanks(white);
    black = gf::trim_blanks(black);
    tags.push_back(tag_line("White", white.empty() ? std::string("?") : white));
    tags.push_back(tag_line("Black", black.empty() ? std::string("?") : black));
    tags.push_back(tag_line("Result", export_result(h.result)));
    // An Elo code of 0 writes no Elo tag.
    if (h.white_elo != 0)
        tags.push_back(tag_line("WhiteElo", std::to_string(gf::elo_from_code(h.white_elo))));
    if (h.black_elo != 0)
        tags.push_back(tag_line("BlackElo", std::to_string(gf::elo_from_code(h.black_elo))));
    if (const std::string text = export_eco(eco, sub); !text.empty())
        tags.push_back(tag_line("ECO", text));
    if (!header.hdr_annotator.empty()) tags.push_back(tag_line("Annotator", header.hdr_annotator));
}

// Replays the record's move bytes into movetext lines (and the set-up tags).
void replay_game(chess::GameState& g, const gf::CbfRecord& record, bool alt_page,
                 ExportedGame& out) {
    const gf::CbfHeaderInfo& h = record.header;
    // Level 0 is the main line; resetting it lets one GameState be reused for every game.
    g.board_level = 0;
    if (record.setup) {
        g.setup_bytes = *record.setup;
        chess::setup_start_position(g);
        chess::setup_position_from_bytes(g);
        const gf::CbfSetupState state = gf::setup_state_from_header(h.flags, h.eco_sub);
        chess::Position& pos = g.level();
        pos.white_to_move = state.white_to_move;
        pos.white_castle_long = state.white_castle_long;
        pos.white_castle_short = state.white_castle_short;
        pos.black_castle_long = state.black_castle_long;
        pos.black_castle_short = state.black_castle_short;
        pos.ep_file = state.ep_file;
        pos.ep_capture_open = state.ep_file != 0;
        // The ply counter makes both White's and Black's numbers the full-move number.
        const int byte32 = (*record.setup)[gf::cbf_setup_size - 1];
        // Example: a stored byte of 10 gives ply 11 when White is to move and 12 when Black is.
        pos.level_ply = byte32 + (pos.white_to_move ? 1 : 2);
        const int first =
            pos.white_to_move ? white_move_number(pos.level_ply) : black_move_number(pos.level_ply);
        out.tags.push_back(tag_line("SetUp", "1"));
        out.tags.push_back(tag_line("FEN", setup_fen(pos, first)));
    } else {
        chess::setup_start_position(g);
        g.level().level_ply = 1;
    }
    // Both e.p. markers are cleared before the first move of each game.
    g.level().white_ep_marker = 0;
    g.level().black_ep_marker = 0;

    // Comments are handed out in order, one to each move byte that has the comment bit set.
    const std::vector<std::string> comments = export_comment_texts(record.comments_block, alt_page);
    std::size_t next_comment = 0;
    MovetextComposer composer;
    const std::vector<std::uint8_t> bytes = without_empty_variations(record.move_bytes);
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n && out.error.empty(); ++i) {
        std::uint8_t b = bytes[i];
        const bool after_close = i > 0 && bytes[i - 1] == variation_close;
        if (b == variation_open) {
            // A variation replaces a move: one at the start of the stream or
            // of another variation has no position to start from.
            if (i == 0 || bytes[i - 1] == variation_open) {
                out.error = "a variation does not follow a move";
                break;
            }
            // A 255 right after a 128 is a further alternative to the same move: the level is not
            // entered again, and only the stashed position is recalled.
            if (!after_close) {
                if (auto error = chess::enter_variation_level(g)) {
                    out.error = error->message;
                    break;
                }
            }
            chess::recall_stashed_position(g);
            composer.open_variation(after_close, g.level().white_to_move, g.level().level_ply);
            continue;
        }
        if (b == variation_close) {
            // Stray marker at depth 0.
            if (composer.depth() == 0) continue;  // a stray marker
            composer.close_variation();
            // The level is left only when no further alternative follows (255 is the largest
            // byte), so sibling variations share one level.
            if (i + 1 >= n || bytes[i + 1] < variation_open) chess::leave_variation_level(g);
            continue;
        }
        std::string comment;
        // A move followed by a variation has the position before it stashed, so that the variation
        // can start from the same position as the move it replaces.
        if (i + 1 < n && bytes[i + 1] == variation_open) {
            if (auto error = chess::stash_position(g)) {
                out.error = error->message;
                break;
            }
        }
        if (b > comment_bit) {
            b = static_cast<std::uint8_t>(b - comment_bit);
            // A move with the comment bit but no comments left gets no comment.
            if (next_comment < comments.size()) comment = comments[next_comment++];
        }
        chess::Position& pos = g.level();
        const bool white = pos.white_to_move;
        // Move byte 0 is a null move, written "--".
        std::string text = "--";
        std::string suffix;
        if (b != 0) {
            const std::string move(chess::move_list_entry(pos, b, white, g.move_list));
            // An empty entry means the byte names no legal move; the replay stops, and the game
            // keeps the moves made so far.
            if (move.empty()) {
                out.error = "move byte " + std::to_string(b) + " names no move";
                break;
            }
            // Rivals are counted before make_move, because they need the position before the move.
            const chess::Rivals rivals = chess::count_rivals(move, pos, white);
            (void)chess::make_move(g, move);
            // Checks the new position against the side that moved; mate is written "#" when no
            // legal reply exists.
            if (chess::gives_check(g.level(), white))
                suffix = chess::no_legal_reply(g.level()) ? "#" : "+";
            text = rivals.found ? chess::to_short_notation_disambiguated(move, rivals.rival_count,
                                                                         rivals.rival_line)
                                : chess::to_short_notation(move);
            // Removes the "e.p." that short notation can end with.
            if (text.size() > 4 && text.compare(text.size() - 4, 4, "e.p.") == 0)
                text.resize(text.size() - 4);
        } else {
            (void)chess::make_move(g, "--");
        }
        // A Black move gets its own move number after a closed variation, or when the game starts
        // with Black.
        const bool number_black = after_close || (i == 0 && !white);
        // add_move receives the ply before it is advanced below.
        composer.add_move(white, g.level().level_ply, text, suffix, comment, number_black);
        g.level().white_to_move = !white;
        if (composer.depth() == 0) ++out.main_plies;
        ++g.level().level_ply;
    }
    // A game cut inside a variation still closes its brackets.
    while (composer.depth() > 0) composer.close_variation();
    // The result text is passed to finish, which closes the movetext.
    out.movetext = composer.finish(export_result(h.result));
}

std::string error_list_text(const std::vector<ExportIssue>& issues) {
    std::string text;
    // At most 30 lines are listed; 45 issues give 30 lines plus "... and 15 more".
    for (std::size_t k = 0; k < issues.size() && k < listed_errors; ++k) {
        if (!text.empty()) text += crlf;
        text += error_in_game_message + std::to_string(issues[k].row);
    }
    if (issues.size() > listed_errors) {
        text += crlf;
        text += "... and " + std::to_string(issues.size() - listed_errors) + " more";
    }
    return text;
}

}  // namespace

ExportResult export_pgn(const ExportRequest& request, chess::WindowServices& window,
                        ConversionServices& progress) {
    ExportResult result;
    // The file is written beside the output file and replaces it only when
    // complete; a failure names the output file and the cause.
    gf::ReplacingFile out;
    // If the output cannot be started, nothing is read, and the cause is both shown and returned.
    if (auto failure = out.begin(request.output_file)) {
        result.failure = *failure;
        window.message_box(*failure);
        return result;
    }
    std::optional<std::string> write_failure;
    const auto put = [&out, &write_failure](std::string_view text) {
        // Only the first write failure is kept; every later write is skipped.
        if (!write_failure) write_failure = out.write(text);
    };
    gf::CbfCodecState codec;
    // The index and the data file are opened as one pair, and the games are
    // read through it: the data file is opened once and read in large
    // blocks, and a base rewritten meanwhile is exported as it was.
    gf::CbfRecordReader reader;
    if (auto message = reader.open(codec, request.base)) {
        result.failure = *message;
        window.message_box(*message);
        return result;
    }
    const gf::CbiIndex& index = reader.index();
    // An empty base is reported with the path of its index file.
    if (index.game_count == 0) {
        result.failure = no_games_message + std::string(crlf) + gf::cbi_path(request.base).string();
        window.message_box(*result.failure);
        return result;
    }
    const std::int64_t rows = request.list_order.empty()
                                  ? index.game_count
                                  : static_cast<std::int64_t>(request.list_order.size());
    // Keeps the bar within progress_limit: with twice that many rows the scale is 0.5, so row r
    // shows r / 2.
    const double scale = rows > progress_limit
                             ? static_cast<double>(progress_limit) / static_cast<double>(rows)
                             : 1.0;
    progress.set_progress_range(1, std::min(rows, progress_limit));
    progress.set_progress_visible(true);

    auto g = std::make_unique<chess::GameState>();
    for (std::int64_t row = 1; row <= rows; ++row) {
        // The bar is updated only every progress_step rows.
        if (row % progress_step == 0)
            progress.set_progress_value(
                static_cast<std::int64_t>(static_cast<double>(row) * scale));
        // A list entry is a 1-based game number for that row.
        const std::int64_t game = request.list_order.empty()
                                      ? row
                                      : request.list_order[static_cast<std::size_t>(row - 1)];
        // A number outside the base is reported as an issue without being read.
        auto read = game < 1 || game > index.game_count
                        ? std::variant<gf::CbfRecord, std::string>(std::string("Game file not found"))
                        : reader.read(codec, game);
        if (auto* message = std::get_if<std::string>(&read)) {
            // An unread game is counted and skipped, writing nothing for it.
            result.issues.push_back({row, *message});
            ++result.games_unread;
            continue;
        }
        const gf::CbfRecord& record = std::get<gf::CbfRecord>(read);
        ExportedGame exported;
        write_header_tags(record, exported.tags);
        replay_game(*g, record, request.alt_codepage, exported);
        // A replay error still writes the game with the moves up to the error, and records the
        // issue for that row.
        if (!exported.error.empty()) result.issues.push_back({row, exported.error});

        for (const std::string& line : exported.tags) {
            put(line);
            put(crlf);
        }
        // PlyCount follows the other tags, and a blank line separates the tags from the movetext.
        put(tag_line("PlyCount", std::to_string(exported.main_plies)));
        put(crlf);
        put(crlf);
        for (const std::string& line : exported.movetext) {
            put(line);
            put(crlf);
        }
        put(crlf);
        // The first write failure ends the loop before this game is counted.
        if (write_failure) break;
        ++result.games_written;
    }
    // Commits only when every write succeeded; a failed commit is handled like a failed write.
    if (!write_failure) write_failure = out.commit();
    progress.set_progress_visible(false);
    if (write_failure) {
        out.abandon();
        // Nothing replaced the output file, so no game counts as written.
        result.games_written = 0;
        result.failure = *write_failure;
        window.message_box(*result.failure);
    }
    const std::string errors = error_list_text(result.issues);
    // Issues are still listed after a write failure, in a separate message box.
    if (!errors.empty()) window.message_box(errors);
    return result;
}

}  // namespace korvane::pgn
