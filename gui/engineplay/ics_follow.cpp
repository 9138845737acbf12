/*
 * Follows a chess-server client's log file tick by tick. follow_log_step checks the file's length,
 * reads and joins its lines, and takes the newest "<12>" board line and the "<d1>" delta lines
 * after it. It rebuilds level 0 of the board through read_style12_board and replays the deltas
 * from read_delta_lines as legal moves. IcsState carries the stored board line, the last game and
 * ply seen and the log length from one call to the next. After a log past ics_log_limit is
 * emptied, the position reached is kept so that later deltas replay on it instead of on a board
 * line no longer in the file.
 */
#include "engineplay/ics_follow.h"

#include "chess/board.h"
#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/position.h"
#include "engineplay/uci_output.h"

#include <QTime>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvane::engineplay {

namespace {

// Status-bar panels: the time and size of the last reading, and the last move with its number.
constexpr int panel_time = 1;
constexpr int panel_last_move = 2;
// Only the first 28 fields after the newest "<12>" are kept as the board line.
constexpr std::size_t style12_fields = 28;

// The line with the part from the first "((" to the first "))" after it
// taken out.
std::string without_double_brackets(std::string line) {
    // Example: "a ((x)) b" gives "a  b"; an unclosed "((" leaves the line whole, and only the
    // first pair is taken out.
    const std::size_t open = line.find("((");
    if (open == std::string::npos) return line;
    const std::size_t close = line.find("))", open);
    if (close == std::string::npos) return line;
    return line.substr(0, open) + line.substr(close + 2);
}

// The blank-separated fields of a style-12 line (field 1 first).
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    std::string word;
    while (words >> word) fields.push_back(word);
    return fields;
}

// The long algebraic text of a verbose move ("N/g1-f3", "P/e7-e8=Q", "o-o").
std::string verbose_to_long(const std::string& verbose) {
    if (verbose == "o-o" || verbose == "O-O") return "O-O";
    if (verbose == "o-o-o" || verbose == "O-O-O") return "O-O-O";
    // Example: "N/g1-f3" gives "Ng1-f3" and "P/e2-e4" gives "e2-e4"; anything shorter than 7
    // characters or without "/" second, such as "none", gives "".
    if (verbose.size() < 7 || verbose[1] != '/') return {};
    const char piece = verbose[0];
    const std::string rest = verbose.substr(2);
    return piece == 'P' ? rest : std::string(1, piece) + rest;
}

}  // namespace

Style12Board read_style12_board(chess::GameState& g, const std::string& line) {
    Style12Board result;
    const std::vector<std::string> fields = fields_of(line);
    // These checks come before anything is cleared, so a rejected line leaves the board as it was
    // and used false.
    if (line.size() < 73 || fields.size() < 27) return result;
    // The ranks, eight characters each, eighth rank first.
    for (int k = 0; k < 8; ++k) {
        if (fields[static_cast<std::size_t>(k)].size() != 8) return result;
    }
    result.used = true;
    // All levels are cleared so that no position of earlier moves stays above level 0.
    g.board_level = 0;
    for (chess::Position& level : g.board) level = chess::Position{};
    chess::Position& pos = g.board[0];
    chess::clear_with_border(pos);
    for (int k = 0; k < 8; ++k) {
        const std::string& rank = fields[static_cast<std::size_t>(k)];
        for (int f = 0; f < 8; ++f) {
            const char c = rank[static_cast<std::size_t>(f)];
            // Ranks land in rows 10 down to 3 and files in columns 3 to 10 inside the border; a
            // character with no piece code, such as "-", leaves its square empty.
            if (const auto code = chess::piece_code_from_letter(std::string_view(&c, 1)))
                pos.at(10 - k, 3 + f) = *code;
        }
    }
    pos.white_to_move = fields[8] == "W";
    // The e.p. file (-1 none) and the castling rights, a right only with
    // king and rook at home.
    const long long ep = leading_integer(fields[9]);
    // Example: field 10 "4" gives ep_file 7; "-1" or anything outside 0..7 gives 0, which also
    // closes the e.p. capture.
    pos.ep_file = ep >= 0 && ep <= 7 ? static_cast<int>(ep) + 3 : 0;
    pos.ep_capture_open = pos.ep_file != 0;
    auto home = [&](int rank, int king_file, int rook_file, std::uint8_t king, std::uint8_t rook) {
        return pos.at(rank, king_file) == king && pos.at(rank, rook_file) == rook;
    };
    // Each right needs its field to be "1" and the king and rook codes on their home squares: row
    // 3 for White, row 10 for Black, the king in column 7 and the rook in column 10 or 3.
    pos.white_castle_short = fields[10] == "1" && home(3, 7, 10, 241, 85);
    pos.white_castle_long = fields[11] == "1" && home(3, 7, 3, 241, 85);
    pos.black_castle_short = fields[12] == "1" && home(10, 7, 10, 249, 93);
    pos.black_castle_long = fields[13] == "1" && home(10, 7, 3, 249, 93);
    result.last_move = verbose_to_long(fields[26]);
    result.game_number = leading_integer(fields[15]);
    // Field 26 is the number of the move to be played; with White to move the last move was
    // Black's of the previous number, so "12" with "W" gives 11, later shown as "11...".
    result.move_number = leading_integer(fields[25]) - (pos.white_to_move ? 1 : 0);
    return result;
}

std::vector<IcsDelta> read_delta_lines(const std::string& text) {
    std::vector<IcsDelta> deltas;
    std::size_t at = text.find("<d1>");
    while (at != std::string::npos) {
        const std::size_t next = text.find("<d1>", at + 4);
        // Each delta's text ends at the next "<d1>" or "<12>", whichever comes first; npos from
        // both means to the end of the text.
        const std::size_t end = std::min(next, text.find("<12>", at + 4));
        const std::vector<std::string> f =
            fields_of(text.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4));
        // Lines whose fourth field does not start with a coordinate move are skipped. Example:
        // "<d1> 5 41 e8=Q e7e8" gives game 5, ply 41, move "e7e8=Q", the promotion letter taken
        // from the short move.
        if (f.size() >= 4 && is_coordinate_move(f[3].substr(0, 4) ) ) {
            IcsDelta d;
            d.game = leading_integer(f[0]);
            d.ply = leading_integer(f[1]);
            d.move = f[3].substr(0, 4);
            if (const std::size_t eq = f[2].find('='); eq != std::string::npos && eq + 1 < f[2].size())
                d.move += "=" + f[2].substr(eq + 1, 1);
            deltas.push_back(d);
        }
        at = next;
    }
    return deltas;
}

IcsStep follow_log_step(chess::GameState& g, IcsState& state, bool& rebuilt) {
    chess::WindowServices& w = g.services();
    rebuilt = false;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(state.ics_log_file);
    // 1. A missing log ends the following.
    if (state.ics_log_file.empty() || !fs::is_regular_file(path, error)) {
        state.ics_follow = false;
        w.message_box("Log file not found");
        return IcsStep::missing;
    }
    // 2.-3. The length.
    const auto size = fs::file_size(path, error);
    // A size that cannot be read is reported as a locked log, like a file that will not open.
    if (error) {
        w.message_box("Log file locked - stop logging on the ICS Client and then start logging again");
        return IcsStep::locked;
    }
    const auto length = static_cast<std::int64_t>(size);
    // Only a change of length leads to a reading.
    if (length == state.last_log_length) return IcsStep::unchanged;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        w.message_box("Log file locked - stop logging on the ICS Client and then start logging again");
        return IcsStep::locked;
    }
    // The length is stored only once the file has opened, so a locked log is tried again on the
    // next tick.
    state.last_log_length = length;
    // Example: a log of 51200 bytes shows as "(50K)" after the current time.
    w.set_status_panel(panel_time, QTime::currentTime().toString().toStdString() +
                                       " read SLICS logfile (" +
                                       std::to_string(std::llround(static_cast<double>(length) / 1024.0)) +
                                       "K)");
    // 4. The lines, each without its "((...))" part, joined; NUL bytes go.
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
        // Carriage returns and NUL bytes are dropped, and the lines are joined with nothing
        // between them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string clean;
        for (const char c : line)
            if (c != '\0') clean += c;
        text += without_double_brackets(clean);
    }
    in.close();
    bool found = false;
    // 5. The last board line.
    std::string after = text;
    // A board line in this reading replaces any base kept from an emptied log.
    if (const std::size_t last = text.rfind("<12>"); last != std::string::npos) {
        found = true;
        state.replay_on_base = false;
        after = text.substr(last + 4);
        // Fields 1 .. 28, each with the blank after it.
        std::string board_line = " ";
        std::size_t taken = 0;
        std::istringstream words(after);
        std::string word;
        while (taken < style12_fields && words >> word) {
            if (word.rfind("<d1>", 0) == 0 || word.rfind("<12>", 0) == 0) break;
            board_line += word + " ";
            ++taken;
        }
        state.ics_style12_line = board_line;
        const std::vector<std::string> f = fields_of(board_line);
        // Fields 17 and 18 are the players' names.
        if (f.size() >= 18) {
            g.header.hdr_white = f[16];
            g.header.hdr_black = f[17];
            w.show_player_labels(g.header);
        }
    }
    // 6. The delta lines after it.
    const std::vector<IcsDelta> deltas = read_delta_lines(after);
    if (!deltas.empty()) found = true;
    // 7. A new move: the board again.
    const bool fresh = deltas.empty() || deltas.back().game != state.ics_last_game ||
                       deltas.back().ply != state.ics_last_ply;
    if (fresh) {
        Style12Board board;
        if (state.replay_on_base) {
            // The log was emptied after the board had moved on from its last
            // board line: the new delta lines continue from there.
            g.board_level = 0;
            for (chess::Position& level : g.board) level = chess::Position{};
            // Replays start from the position reached before the log was emptied, with that game's
            // number for the game filter.
            g.board[0] = state.delta_base;
            board.used = true;
            board.game_number = state.delta_base_game;
        } else {
            // A stored line that read_style12_board rejects leaves used false, so deltas of any
            // game then play on the board as it stands.
            board = read_style12_board(g, state.ics_style12_line);
        }
        std::string last_move = board.last_move;
        std::int64_t move_number = board.move_number;
        state.ics_last_game = deltas.empty() ? 0 : deltas.back().game;
        state.ics_last_ply = deltas.empty() ? 0 : deltas.back().ply;
        // A delta's ply gives the move number: ply 41 gives (41+1)/2 = 21, shown as "21." after
        // White's move.
        if (state.ics_last_ply > 0) move_number = (state.ics_last_ply + 1) / 2;
        std::int64_t previous = 0;
        for (const IcsDelta& d : deltas) {
            // A repeated ply ends the replay. So does, below, a move that cannot be parsed,
            // converted, found in the generated list (index 0) or played legally; the moves before
            // it stay made.
            if (d.ply == previous) break;
            previous = d.ply;
            // Only moves of the board line's game that are legal there.
            if (board.used && d.game != board.game_number) continue;
            const auto coord = chess::parse_coord_move(d.move);
            if (!coord) break;
            const std::string promotion =
                d.move.find('=') != std::string::npos ? d.move.substr(d.move.size() - 1) : std::string();
            const std::string move = chess::coordinate_move_to_san(
                g, coord->from_rank, coord->from_file, coord->to_rank, coord->to_file, promotion);
            chess::Position& pos = g.level();
            chess::MoveList list;
            (void)chess::generate_moves(pos, 128, pos.white_to_move, list);
            const int k = list.find(move);
            if (move.empty() || k == 0 || !chess::is_legal_move(pos, move, pos.white_to_move)) break;
            (void)chess::make_move(g, move);
            // The side to move is flipped here after make_move, so the next delta is checked for
            // the other side.
            pos.white_to_move = !pos.white_to_move;
            last_move = move;
        }
        if (board.used) {
            // Kept so that, if this reading empties the log, later deltas can replay from here.
            state.reached_position = g.board[0];
            state.reached_game = board.game_number;
            state.reached_valid = true;
        }
        w.draw_board(g);
        g.position_changed = true;
        // The last move shown is the last delta played, else the board line's own last move.
        g.pending_move =
            chess::to_figurine(chess::to_short_notation(last_move), g.options.use_figurines);
        const bool white_now = g.level().white_to_move;
        w.set_status_panel(panel_last_move, std::to_string(move_number) + (white_now ? "..." : ".") +
                                                g.pending_move);
        rebuilt = true;
    }
    // 8. A long log is emptied in place once it has been read.
    if (found && length > ics_log_limit) {
        std::ofstream truncate(path, std::ios::binary | std::ios::trunc);
        if (truncate) {
            // A failed truncation keeps the old length and base, so nothing is read again until
            // the log changes length.
            state.last_log_length = 0;
            state.replay_on_base = state.reached_valid;
            state.delta_base = state.reached_position;
            state.delta_base_game = state.reached_game;
        }
    }
    return IcsStep::read;
}

}  // namespace korvane::engineplay
