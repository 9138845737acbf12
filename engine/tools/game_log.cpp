// The PGN texts the engine writes about its games: the sgames file and the
// log file, the "ml" listing, the book-learning files and the book holes.
#include "engine/tools/game_log.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/notation.h"
#include "engine/book/book.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/output.h"
#include "engine/tools/game_record.h"

namespace vlek {

// Null handles mean that output is off; cmd_sgames, open_bklearn_file and cmd_book_holes open them
// for appending, and close_game_log_files closes them.
GameLogFiles game_log_files;

namespace {

constexpr int line_width = 80;

// Annotation value (-3..3) kept in bits 14-16 of a record flag word.
int record_annotation(int flags) {
    // Bits 14-16 hold the annotation plus 3, so a stored 3 gives 0 (no annotation) and a stored 0
    // gives -3.
    return ((flags >> 14) & 7) - 3;
}

bool white_moved(int ply) {
    return (game_record.record_flags[ply] & record_flag_white_moved) != 0;
}

// Half-moves of the record that are on the board.
int recorded_plies() {
    return game_record.record_ply;
}

// Writes pieces of move text, breaking lines before a piece that would
// reach the width.
class move_text_writer {
  public:
    // The writer does not own the file and never closes it; it only counts the columns of the
    // current line.
    explicit move_text_writer(std::FILE* file) : file_(file) {}
    void put(const std::string& piece) { put(piece, static_cast<int>(piece.size())); }
    void put(const std::string& piece, int counted) {
        // A piece that would bring the line to 80 or more columns starts a new line. For example,
        // at 75 columns a 13-column comment wraps first. The length_ > 0 test keeps a piece wider
        // than the limit from producing an empty line.
        if (length_ + counted >= line_width && length_ > 0) {
            std::fputc('\n', file_);
            length_ = 0;
        }
        std::fputs(piece.c_str(), file_);
        length_ += counted;
    }
    // This is the column count of the line written last, which write_pgn_moves returns.
    int length() const { return length_; }

  private:
    std::FILE* file_;
    int length_ = 0;
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // vsnprintf cuts any output past 511 characters.
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

std::string time_control_text() {
    // The & 1 keeps the index of the engine side's clock record at 0 or 1.
    const clock_record& c = clock_state.clocks[driver.engine_side & 1];
    // The increment as given: 0.2 s stays "+0.2", 2 s is "+2".
    return format("%d %.0f +%g %d %.0f", c.pm, c.pt, c.inc, c.sm, c.st);
}

// "Sun Dec 13 11:40:00 2026".
std::string clock_time_text() {
    // localtime_r fills a caller-owned tm, and the date text is far shorter than the 64-byte
    // buffer.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return text;
}

// Whether the book-learning files may receive this game.
bool book_learning_applies() {
    // Learning needs all five conditions: a game from the initial position, the book in use, no
    // analysis, more than one half-move, and book learning on.
    return game_record.start_position_game != 0 && driver.use_book != 0 &&
           engine_state != engine_analysing && game_record.record_ply > 1 &&
           driver.book_learn != 0;
}

// Moves 1..last in the learning-file form; `variation_at` opens the
// variation after that ply (0: none); "??" marks ply `marked`.
void write_learning_moves(std::FILE* file, int last, int marked, int variation_at) {
    // Move numbers come from (i + 1) / 2 before each White move, so ply 1 and ply 3 give 1 and 2;
    // a line break follows every sixth ply.
    for (int i = 1; i <= last; ++i) {
        const undo_record& r = board.undo_stack[i];
        if (white_moved(i)) std::fprintf(file, "%d. ", (i + 1) / 2);
        std::fprintf(file, "%s%s ", r.san, i == marked ? "??" : "");
        if (r.score != no_score) {
            char score[move_text_size];
            score_text_pgn(r.score, score);
            std::fprintf(file, "{%s} ", score);
        }
        if (i % 6 == 0) std::fputc('\n', file);
        // The ply at variation_at is written again inside "(" so the moves after it become a
        // sideline. For example, Black's ply 8 gives "(4...", and the caller closes the
        // parenthesis.
        if (i == variation_at) {
            if (white_moved(i))
                std::fprintf(file, "(%d. %s ", (i + 1) / 2, r.san);
            else
                std::fprintf(file, "(%d...%s ", i / 2, r.san);
        }
    }
}

// The "bklearn.pgn" check of a finished game.
void check_book_learning_file() {
    // Bit 1 of book_learn_state is set before the score test, so each game is examined at most
    // once even when nothing is written.
    if (game_log_files.bklearn == nullptr || (game_record.book_learn_state & 1) != 0) return;
    if (!book_learning_applies()) return;
    game_record.book_learn_state |= 1;
    int smallest = 1000;
    const int first = game_record.last_book_ply;
    // The loop reads plies first+2, first+4 and so on up to first+20, at most ten of the same
    // side's moves after the book. For example, first 9 reads 11..29, capped at record_ply. If no
    // scores are found, smallest stays 1000.
    for (int ply = first + 2; ply <= first + 20 && ply <= game_record.record_ply; ply += 2) {
        const int score = board.undo_stack[ply].score;
        if (score != no_score && score < smallest) smallest = score;
    }
    const int margin = driver.engine_color == 0 ? driver.margin_book_learn_white
                                                : driver.margin_book_learn_black;
    // Only games whose lowest score is at or below the margin of the engine's colour are written.
    if (smallest > margin) return;
    std::FILE* file = game_log_files.bklearn;
    write_pgn_header(file, "*");
    // Dividing by 100 prints a score of -85 as "-0.85".
    std::fprintf(file, "[smallest_score_within_10_moves_out_of_book \"%.2f\"]\n\n",
                 smallest / 100.0);
    write_learning_moves(file, game_record.record_ply, first, first);
    std::fprintf(file, "%s%s", result_as_movetext(driver.result_text).c_str(),
                 first >= 1 ? ")\n\n" : "\n\n");
    std::fflush(file);
}

}  // namespace

const char* result_tag(const std::string& result_text) {
    // Only the leading characters decide the tag, so "0-1 {...}" gives "0-1". "1/" is tested
    // before a lone "1" so that a draw is not read as a White win, and anything else gives "*".
    if (!result_text.empty() && result_text[0] == '0') return "0-1";
    if (result_text.size() >= 2 && result_text[0] == '1' && result_text[1] == '/') return "1/2-1/2";
    if (!result_text.empty() && result_text[0] == '1') return "1-0";
    return "*";
}

std::string escape_tag_value(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string result_as_movetext(const std::string& result_text) {
    // With no brace the text is returned unchanged. "1/2-1/2 {Draw by repetition}" becomes "{Draw
    // by repetition} 1/2-1/2": trailing spaces are dropped, a missing "}" is added, and an empty
    // result before the brace becomes "*".
    const std::size_t brace = result_text.find('{');
    if (brace == std::string::npos) return result_text;
    std::string result = result_text.substr(0, brace);
    while (!result.empty() && result.back() == ' ') result.pop_back();
    std::string comment = result_text.substr(brace);
    if (comment.find('}') == std::string::npos) comment += '}';
    if (result.empty()) result = "*";
    return comment + " " + result;
}

void write_pgn_header(std::FILE* file, const std::string& result) {
    // The time control is computed once and used in both the Event and the Timecontrol tags.
    const std::string control = time_control_text();
    const std::string event =
        game_record.event_text.empty() ? "Computer chess game" : game_record.event_text;
    std::fprintf(file, "[Event \"%s %s\"]\n", escape_tag_value(event).c_str(), control.c_str());
    std::fprintf(file, "[Site \"?\"]\n[Date \"%s\"]\n[Round \"%d\"]\n",
                 game_record.game_date.c_str(), game_record.game_counter);
    const std::string vlek = "Vlek " + escape_tag_value(driver.version_text);
    const std::string opponent = escape_tag_value(game_record.opponent_name);
    // The White and Black names follow engine_color, while the Elo tags below follow engine_side.
    if (driver.engine_color == 0)
        std::fprintf(file, "[White \"%s\"]\n[Black \"%s\"]\n", vlek.c_str(), opponent.c_str());
    else
        std::fprintf(file, "[White \"%s\"]\n[Black \"%s\"]\n", opponent.c_str(), vlek.c_str());
    std::fprintf(file, "[Result \"%s\"]\n", result_tag(result));
    // SetUp and FEN are written only for games not started from the initial position that have a
    // stored start FEN.
    if (game_record.start_position_game == 0 && !start_fen.empty())
        std::fprintf(file, "[SetUp \"1\"]\n[FEN \"%s\"]\n", start_fen.c_str());
    int own = 0;
    int other = 0;
    // ratings_text holds "own other"; values that do not parse stay 0, so the default "-" gives 0
    // and 0.
    std::sscanf(game_record.ratings_text.c_str(), "%d%d", &own, &other);
    const bool engine_white = driver.engine_side == 0;
    std::fprintf(file, "[WhiteElo \"%d\"]\n[BlackElo \"%d\"]\n", engine_white ? own : other,
                 engine_white ? other : own);
    if (!game_record.eco_code.empty())
        std::fprintf(file, "[ECO \"%s\"]\n", escape_tag_value(game_record.eco_code).c_str());
    if (!game_record.opening_text.empty())
        std::fprintf(file, "[Opening \"%s\"]\n", escape_tag_value(game_record.opening_text).c_str());
    if (!game_record.variation_text.empty())
        std::fprintf(file, "[Variation \"%s\"]\n",
                     escape_tag_value(game_record.variation_text).c_str());
    if (!game_record.pgn_comment_text.empty())
        std::fprintf(file, "[Comment \"%s\"]\n",
                     escape_tag_value(game_record.pgn_comment_text).c_str());
    std::fprintf(file, "[Timecontrol \"%s\"]\n", control.c_str());
    std::fprintf(file, "[Time \"%s\"]\n", clock_time_text().c_str());
    // Ply to move text: ply 7 gives "4. " and ply 8 gives "4...".
    if (game_record.last_book_ply >= 1)
        std::fprintf(file, "[last_book_move \"%d%s%s\"]\n", (game_record.last_book_ply + 1) / 2,
                     game_record.last_book_ply % 2 == 1 ? ". " : "...",
                     escape_tag_value(game_record.last_book_move).c_str());
    if (output_state.auto_log != 0)
        std::fprintf(file, "[LogFile \"%s\"]\n",
                     escape_tag_value(auto_log_name(output_state.log_counter)).c_str());
}

void write_pgn_header_minimal(std::FILE* file, const std::string& result) {
    std::fprintf(file,
                 "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
                 "[White \"?\"]\n[Black \"?\"]\n[Result \"%s\"]\n",
                 result_tag(result));
    if (game_record.start_position_game == 0 && !start_fen.empty())
        std::fprintf(file, "[SetUp \"1\"]\n[FEN \"%s\"]\n", start_fen.c_str());
}

int write_pgn_moves(std::FILE* file, const std::string& result, int with_annotations) {
    move_text_writer out(file);
    const int plies = recorded_plies();
    // With no recorded plies the side to move decides the form of the first move number; otherwise
    // ply 1's mover bit decides.
    const bool white_first = plies < 1 ? side_to_move == 0 : white_moved(1);
    // The first number is always written, offset by the set-up position's move number, with "..."
    // when Black moved first.
    out.put(format("%d%s", move_number_offset + 1, white_first ? ". " : "..."));
    for (int i = 1; i <= plies; ++i) {
        const undo_record& r = board.undo_stack[i];
        // From ply 2 on, a number goes before each White move. When Black moved first, White's ply
        // 2 gives (2+2)/2 = 2.
        if (white_moved(i) && i != 1) out.put(format("%d. ", (i + 2) / 2 + move_number_offset));
        const char* annotation =
            with_annotations != 0 ? annotation_text(record_annotation(game_record.record_flags[i]))
                                  : "";
        out.put(format("%s%s ", r.san, annotation));
        std::string comment;
        // Each comment reads score/depth then time, for example ".../12 3s"; a move without a
        // score gets only the time.
        if (r.score != no_score) {
            char score[move_text_size];
            score_text_short(r.score, score, 0, 0);
            comment = format("%s/%d", score, driver.ply_depth[i]);
        }
        const double seconds = driver.ply_time[i];
        // A negative time, the "not measured" value, prints as 0s; other times round to the
        // nearest second, so 2.5 gives 3s.
        const long rounded = seconds < 0.0 ? 0 : std::lround(seconds);
        comment += format("%s%lds", comment.empty() ? "" : " ", rounded);
        // The width counts the comment plus the two braces and the trailing space.
        out.put("{" + comment + "} ", static_cast<int>(comment.size()) + 3);
    }
    out.put(result_as_movetext(result));
    return out.length();
}

void write_game_pgn(std::FILE* file) {
    // The tags, a blank line, the moves and two newlines are written, then flushed so the game
    // reaches the file at once.
    write_pgn_header(file, driver.result_text);
    std::fputc('\n', file);
    write_pgn_moves(file, driver.result_text, 0);
    std::fputs("\n\n", file);
    std::fflush(file);
}

void write_game_to_files() {
    // game_logged prevents a second copy of the same game. Games not from the initial position, or
    // shorter than two half-moves, are not logged.
    if (game_record.game_logged != 0) return;
    if (game_record.start_position_game == 0 || game_record.record_ply < 2) return;
    if (game_log_files.sgames != nullptr) write_game_pgn(game_log_files.sgames);
    if (output_state.log_file != nullptr) write_game_pgn(output_state.log_file);
}

void log_game_end() {
    // The learning check runs first. The Round tag written in write_game_to_files uses
    // game_counter before the increment below, and the counter rises once per game of more than
    // one half-move.
    check_book_learning_file();
    const bool counted = game_record.game_logged != 0;
    write_game_to_files();
    if (game_record.record_ply > 1 && !counted) {
        game_record.game_logged = 1;
        game_record.game_counter += 1;
    }
}

void book_learn_after_game() {
    // Bit 2 is set before the time-control test, so a game rejected for a short time control is
    // not examined again.
    if ((game_record.book_learn_state & 2) != 0) return;
    game_record.book_learn_state |= 2;
    if (clock_state.nominal_game_time < game_record.min_learn_tc) return;
    if (!book_learning_applies()) return;
    int b = 0;
    // b ends as the last ply flagged as a chosen book move, or 0 when there is none.
    for (int ply = 1; ply <= game_record.record_ply; ++ply)
        if ((game_record.record_flags[ply] & record_flag_book_choice) != 0) b = ply;
    // A last book choice at ply 6 or earlier, such as ply 6 itself, is not written.
    if (b <= 6) return;
    // "bklearn2.pgn" is opened and closed for each game, unlike the handle kept for "bklearn.pgn".
    std::FILE* file = std::fopen("bklearn2.pgn", "a");
    if (file != nullptr) {
        write_pgn_header(file, "*");
        std::fputc('\n', file);
        write_learning_moves(file, b, b, 0);
        std::fprintf(file, "%s\n\n", result_as_movetext(driver.result_text).c_str());
        std::fclose(file);
    }
    // The book is updated only when the game went on past ply b and bit 2 of book_learn is set. It
    // uses the position keys stored with ply b and passes side 0 when White made that move.
    if (game_record.record_ply > b && (driver.book_learn & 2) != 0) {
        const undo_record& r = board.undo_stack[b];
        learn_book_update(r.move, r.key_lo, r.key_hi, white_moved(b) ? 0 : 1);
    }
}

void write_book_hole(std::uint32_t move) {
    // (record_ply + 2) / 2 is the number of the coming move. With book_holes 10, record_ply 18
    // gives 10 and is written, while 20 gives 11 and is skipped.
    if (game_record.start_position_game == 0 || driver.book_holes <= 0 ||
        game_log_files.bkholes == nullptr || engine_state == engine_analysing ||
        driver.out_of_book_count <= 0 || game_record.book_hole_written != 0 ||
        driver.use_book == 0 || (game_record.record_ply + 2) / 2 > driver.book_holes)
        return;
    // In fritz mode, a move that the record already holds in the next slot belongs to a game being
    // replayed, so no hole is written.
    if (fritz_mode != 0) {
        const undo_record& next = board.undo_stack[board.game_ply + 1];
        if (next.game_move != 0 && next.move == move) return;
    }
    std::FILE* file = game_log_files.bkholes;
    write_pgn_header(file, "*");
    char fen[fen_buffer_size];
    board_to_fen_full(side_to_move, fen);
    std::fprintf(file, "[Out_of_book_at_move \"%d%s\"]\n", (game_record.record_ply + 2) / 2,
                 side_to_move == 1 ? "..." : ". ");
    std::fprintf(file, "[current_pos \"%s\"]\n\n", fen);
    const int plies = game_record.record_ply;
    for (int i = 1; i <= plies; ++i) {
        if (white_moved(i)) std::fprintf(file, "%d. ", (i + 1) / 2);
        std::fprintf(file, "%s ", board.undo_stack[i].san);
        // A line break goes after every eighth ply except the last.
        if (i % 8 == 0 && i != plies) std::fputc('\n', file);
    }
    std::fputs("*\n\n", file);
    std::fflush(file);
    // This limits the output to one hole per game; clear_game_marks clears the mark.
    game_record.book_hole_written = 1;
}

bool game_log_files_active() {
    // Any of three open outputs counts, and the first two also need their setting switched on.
    return ((driver.book_learn & 1) != 0 && game_log_files.bklearn != nullptr) ||
           (driver.book_holes > 0 && game_log_files.bkholes != nullptr) ||
           game_log_files.sgames != nullptr;
}

bool open_bklearn_file(bool on) {
    if (!on) {
        if (game_log_files.bklearn != nullptr) std::fclose(game_log_files.bklearn);
        game_log_files.bklearn = nullptr;
        return true;
    }
    // A file that is already open is kept, so repeated "on" calls do not open a second handle.
    if (game_log_files.bklearn == nullptr)
        game_log_files.bklearn = open_file_or_report("bklearn.pgn", "a");
    return game_log_files.bklearn != nullptr;
}

void close_game_log_files() {
    // Iterating over the handles' addresses lets each one be both closed and nulled.
    for (std::FILE** file :
         {&game_log_files.sgames, &game_log_files.bklearn, &game_log_files.bkholes}) {
        if (*file != nullptr) std::fclose(*file);
        *file = nullptr;
    }
}

int cmd_sgames(const char* arg) {
    // The old file is always closed, so a blank argument just turns sgames output off.
    if (game_log_files.sgames != nullptr) std::fclose(game_log_files.sgames);
    game_log_files.sgames = nullptr;
    const char* name = skip_blanks(arg);
    if (*name != '\0') game_log_files.sgames = open_file_or_report(name, "a");
    return 0;
}

int cmd_ml(const char*) {
    // The move text follows the header tags directly, with result "*" and no annotations.
    write_pgn_header(stdout, "*");
    write_pgn_moves(stdout, "*", 0);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

int cmd_book_holes(const char* arg) {
    // The setting is read first; if the file cannot be opened, book_holes drops to 0, so
    // write_book_hole and game_log_files_active treat hole output as off.
    driver.book_holes = read_decimal_int(arg);
    print(kLevelNormal, "book_holes = %d\n", driver.book_holes);
    if (game_log_files.bkholes != nullptr) std::fclose(game_log_files.bkholes);
    game_log_files.bkholes = nullptr;
    if (driver.book_holes > 0) {
        game_log_files.bkholes = open_file_or_report("bkholes.pgn", "a");
        if (game_log_files.bkholes == nullptr) driver.book_holes = 0;
    }
    return 0;
}

}  // namespace vlek
