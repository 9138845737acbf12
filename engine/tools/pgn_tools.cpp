// Console tools on PGN files: book_parse checks every move, read_pgn loads
// one game, dervin_pgn rewrites move lists, adds ECO tags or dumps the ECO
// table's rows, rq_pgn rewrites games in short notation. Output files are
// written beside their target and renamed over it when complete.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/book/book.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/output.h"
#include "engine/tools/game_log.h"
#include "engine/tools/game_record.h"
#include "engine/tools/pgn_reader.h"

namespace vlek {

namespace {

// An output file written under a temporary name and renamed when complete.
class replacing_output {
  public:
    // Console commands that feed PGN files through pgn_run_games with one of several visitors:
    // board_visitor and record_visitor only make or record the moves, while rewrite_visitor,
    // eco_tag_visitor, eco_dump_visitor and rq_visitor also write each game to an output file.
    // Output goes through replacing_output, which writes to the target name plus ".new" and
    // renames that file over the target only on commit; a return without commit closes and deletes
    // it, leaving the target as it was. run_into_output checks that the input opens before
    // creating that file, runs the loop and commits only when the loop ran, and cmd_dervin_pgn
    // picks a visitor from the first letter of its option word.
    explicit replacing_output(const char* target) : target_(target), temporary_(target_ + ".new") {
        file_ = open_file_or_report(temporary_.c_str(), "w");
    }
    // An open file here means commit was not called, so the partial output is closed and deleted.
    ~replacing_output() {
        if (file_ != nullptr) {
            std::fclose(file_);
            std::remove(temporary_.c_str());
        }
    }
    replacing_output(const replacing_output&) = delete;
    replacing_output& operator=(const replacing_output&) = delete;

    std::FILE* file() const { return file_; }

    // Flushes, closes and renames over the target.
    void commit() {
        if (file_ == nullptr) return;
        const bool ok = std::fflush(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        // Cleared before the rename so the destructor cannot remove the file once it is renamed,
        // and a second commit does nothing.
        file_ = nullptr;
        // The rename is tried only when flush and close succeeded; on any failure the temporary is
        // deleted and the target stays untouched.
        if (!ok || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            print(kLevelToolError, "Cannot write \"%s\": %s\n", target_.c_str(),
                  std::strerror(errno));
            std::remove(temporary_.c_str());
        }
    }

  private:
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};

const char* result_text_of(int result) {
    switch (result) {
        case pgn_white_won: return "1-0";
        case pgn_black_won: return "0-1";
        case pgn_draw: return "1/2-1/2";
        // pgn_unknown and any other value give the PGN mark for an unfinished game.
        default: return "*";
    }
}

void print_loop_totals(const pgn_totals& totals) {
    print(kLevelNormal, "\n%ld lines: ngames = %ld nmoves = %ld\n", totals.lines, totals.games,
          totals.moves);
}

// Makes the moves on the board and nothing else.
class board_visitor : public pgn_game_visitor {
  public:
    bool move(int side, move_word move, int annotation) override {
        (void)annotation;
        do_move(side, move);
        return true;
    }
};

// Enters the moves into the game record.
class record_visitor : public pgn_game_visitor {
  public:
    bool move(int side, move_word move, int annotation) override {
        // Only annotations in -3..3 are recorded; other values are passed as 0.
        play_and_record_move(side, move, no_score, 0,
                             annotation >= -3 && annotation <= 3 ? annotation : 0);
        return true;
    }
};

// pgn_rewrite_moves: move lists in coordinate or short notation.
class rewrite_visitor : public pgn_game_visitor {
  public:
    // keep and suffix are read as two entries, indexed by side 0 and 1. mode -1 and 0 write
    // coordinate notation, 1 short notation.
    rewrite_visitor(std::FILE* out, int mode, const bool* keep, const std::string* suffix,
                    int blank_lines, int ply_limit)
        : out_(out), mode_(mode), blank_lines_(blank_lines), ply_limit_(ply_limit) {
        keep_[0] = keep[0];
        keep_[1] = keep[1];
        suffix_[0] = suffix[0];
        suffix_[1] = suffix[1];
    }
    bool start_game(const pgn_tags& tags) override {
        // Mode -1 writes no tag; otherwise the game's last tag line is its only tag.
        if (mode_ >= 0) {
            std::fprintf(out_, "[%s]\n", tags.last_tag.c_str());
            if (blank_lines_ != 0) std::fputc('\n', out_);
        }
        plies_ = 0;
        return true;
    }
    bool move(int side, move_word move, int annotation) override {
        // With ply_limit_ > 0 the moves past the limit are not made or written; returning false
        // makes the loop only count them.
        if (ply_limit_ > 0 && plies_ >= ply_limit_) return false;
        char text[move_text_size];
        // Coordinate text is taken before do_move, short notation after it.
        if (mode_ <= 0) move_to_coord(move, text);
        do_move(side, move);
        if (mode_ > 0) move_to_san(move, text);
        const bool annotated = keep_[side] && annotation >= -3 && annotation <= 3;
        // A side whose keep flag is set writes the move's annotation when it is in -3..3;
        // otherwise it writes that side's suffix.
        const std::string tail = annotated ? annotation_text(annotation) : suffix_[side];
        // Mode -1 leaves no blank between moves, giving "e2e4e7e5".
        std::fprintf(out_, mode_ == -1 ? "%s%s" : "%s%s ", text, tail.c_str());
        ++plies_;
        return true;
    }
    void end_game(const pgn_tags&, bool) override {
        std::fputs(blank_lines_ != 0 ? "\n\n" : "\n", out_);
    }

  private:
    std::FILE* out_;
    int mode_;
    int blank_lines_;
    int ply_limit_;
    bool keep_[2] = {false, false};
    std::string suffix_[2];
    int plies_ = 0;
};

// pgn_add_eco_tags and pgn_split_eco_tag: games with ECO tags.
class eco_tag_visitor : public record_visitor {
  public:
    eco_tag_visitor(std::FILE* out, int flag, bool split) : out_(out), flag_(flag), split_(split) {}
    bool start_game(const pgn_tags& tags) override {
        // Cleared per game so the tags of one game never carry over into the next.
        game_record.eco_code.clear();
        game_record.opening_text.clear();
        game_record.variation_text.clear();
        if (split_) split_tags(tags);
        return true;
    }
    bool move(int side, move_word move, int annotation) override {
        record_visitor::move(side, move, annotation);
        if (!split_ && driver.show_eco != 0) {
            char text[768];
            char code[256];
            char opening[256];
            char variation[256];
            // Each position found in the ECO table overwrites the strings, so the last hit along
            // the game decides; side ^ 1 is the side to move after the move.
            if (eco_lookup(side ^ 1, text, key_lo(), key_hi(), code, opening, variation) != 0) {
                game_record.eco_code = code;
                game_record.opening_text = opening;
                game_record.variation_text = variation;
            }
        }
        return true;
    }
    void end_game(const pgn_tags& tags, bool) override {
        // Only the result from the tags, the three ECO tags when not empty, and the recorded moves
        // are written.
        const std::string result = result_text_of(tags.result);
        write_pgn_header_minimal(out_, result);
        if (!game_record.eco_code.empty())
            std::fprintf(out_, "[ECO \"%s\"]\n", escape_tag_value(game_record.eco_code).c_str());
        if (!game_record.opening_text.empty())
            std::fprintf(out_, "[Opening \"%s\"]\n",
                         escape_tag_value(game_record.opening_text).c_str());
        if (!game_record.variation_text.empty())
            std::fprintf(out_, "[Variation \"%s\"]\n",
                         escape_tag_value(game_record.variation_text).c_str());
        std::fputc('\n', out_);
        write_pgn_moves(out_, result, flag_);
        std::fputs("\n\n", out_);
    }

  private:
    // "B20 Sicilian Defense: Variation" in the ECO tag: code, opening, variation.
    void split_tags(const pgn_tags& tags) {
        // "A00 Rare Opening: Line" gives code "A00", opening "Rare Opening" and variation "Line";
        // without a colon the whole rest is the opening. An odd code is reported but the parts are
        // stored anyway.
        const std::string& eco = tags.eco;
        const std::size_t blank = eco.find(' ');
        std::string code = eco.substr(0, blank);
        std::string rest = blank == std::string::npos ? "" : eco.substr(blank + 1);
        const std::size_t colon = rest.find(':');
        std::string opening = rest.substr(0, colon);
        std::string variation = colon == std::string::npos ? "" : rest.substr(colon + 1);
        while (!variation.empty() && variation[0] == ' ') variation.erase(0, 1);
        if (code.empty() && (!opening.empty() || !variation.empty())) {
            print(kLevelNormal, "Huch ECO %s\n", eco.c_str());
        } else if (!code.empty() && (code[0] < 'A' || code[0] > 'E')) {
            print(kLevelNormal, "Huch ECO %s\n", eco.c_str());
        } else if (code.empty()) {
            print(kLevelNormal, "No ECO found\n");
        }
        game_record.eco_code = code;
        game_record.opening_text = opening;
        game_record.variation_text = variation;
    }

    std::FILE* out_;
    int flag_;
    bool split_;
};

// eco_table_dump: one row of the ECO table per game.
class eco_dump_visitor : public board_visitor {
  public:
    explicit eco_dump_visitor(std::FILE* out) : out_(out) {}
    bool start_game(const pgn_tags& tags) override {
        (void)tags;
        // Taken from the board at the start, so a game without moves still has its side to move.
        side_ = side_to_move;
        return true;
    }
    bool move(int side, move_word move, int annotation) override {
        // side_ tracks the side to move after the last move, the side written with the position's
        // key.
        side_ = side ^ 1;
        return board_visitor::move(side, move, annotation);
    }
    void end_game(const pgn_tags& tags, bool bad) override {
        // Bad games and games without any of the three tags give no row.
        if (bad || (tags.eco.empty() && tags.opening.empty() && tags.variation.empty())) return;
        // One row: the two halves of the position key in hex, the side to move and the three tag
        // texts as read.
        std::fprintf(out_, "{{0x%08lx,0x%08lx},%d,", static_cast<unsigned long>(key_lo()),
                     static_cast<unsigned long>(key_hi()), side_);
        std::fprintf(out_, "\"%s\",\"%s\",\"%s\"},\n", tags.eco.c_str(), tags.opening.c_str(),
                     tags.variation.c_str());
    }

  private:
    std::FILE* out_;
    int side_ = 0;
};

// rq_pgn: games in short notation with their annotations, "!" dropped.
class rq_visitor : public pgn_game_visitor {
  public:
    explicit rq_visitor(std::FILE* out) : out_(out) {}
    bool start_game(const pgn_tags&) override {
        std::fputs("[Site \"\"]\n\n", out_);
        return true;
    }
    bool move(int side, move_word move, int annotation) override {
        do_move(side, move);
        char text[move_text_size];
        move_to_san(move, text);
        // annotation_good and values outside -3..3 get no mark.
        const char* mark = annotation == annotation_good || annotation < -3 || annotation > 3
                               ? ""
                               : annotation_text(annotation);
        std::fprintf(out_, "%s%s ", text, mark);
        return true;
    }
    void end_game(const pgn_tags&, bool) override { std::fputs("\n\n", out_); }

  private:
    std::FILE* out_;
};

// Runs the game loop from `input` into a replacing output `output`.
template <class Visitor, class... Args>
void run_into_output(const char* input, const char* output, Args&&... args) {
    // Opened and closed only as a test, so a missing input creates no temporary file.
    std::FILE* probe = open_file_or_report(input, "r");
    if (probe == nullptr) return;
    std::fclose(probe);
    replacing_output out(output);
    if (out.file() == nullptr) return;
    Visitor visitor(out.file(), std::forward<Args>(args)...);
    pgn_totals totals;
    // On failure the output's destructor deletes the temporary.
    if (!pgn_run_games(input, visitor, pgn_loop_options{}, totals)) return;
    print_loop_totals(totals);
    out.commit();
}

}  // namespace

int cmd_book_parse(const char* arg) {
    char file[256] = "";
    std::sscanf(arg, "%255s", file);
    board_visitor visitor;
    pgn_loop_options options;
    // Move tokens of up to 19 characters are kept; the message names the book in bad-move reports.
    options.token_size = 20;
    options.message = "book";
    pgn_totals totals;
    if (pgn_run_games(file, visitor, options, totals)) print_loop_totals(totals);
    return 0;
}

int cmd_read_pgn(const char* arg) {
    char file[256] = "";
    int n = 0;
    std::sscanf(arg, "%255s%d", file, &n);
    // The game number counts from 1; a missing or non-positive one means the first game.
    if (n <= 0) n = 1;
    record_visitor visitor;
    pgn_loop_options options;
    options.only_game = n;
    options.echo = true;
    pgn_totals totals;
    pgn_run_games(file, visitor, options, totals);
    return 0;
}

int cmd_dervin_pgn(const char* arg) {
    char input[256] = "";
    char output[256] = "";
    char option[256] = "";
    char word1[256] = "";
    char word2[256] = "";
    int number1 = 0;
    int number2 = 0;
    // Words and numbers not given keep their empty or zero values.
    std::sscanf(arg, "%255s%255s%255s%255s%255s%d%d", input, output, option, word1, word2,
                &number1, &number2);
    // "p" adds ECO tags from the table (flag 1 when word1 starts with "k"), "x" splits the ECO
    // tag, "e" dumps table rows, anything else rewrites move lists: "h" gives mode -1, "s" mode 1,
    // others mode 0.
    const int letter = std::tolower(static_cast<unsigned char>(option[0]));
    const auto starts_k = [](const char* w) { return std::tolower(static_cast<unsigned char>(w[0])) == 'k'; };
    if (letter == 'p') {
        run_into_output<eco_tag_visitor>(input, output, starts_k(word1) ? 1 : 0, false);
        return 0;
    }
    if (letter == 'x') {
        run_into_output<eco_tag_visitor>(input, output, 0, true);
        return 0;
    }
    if (letter == 'e') {
        std::FILE* probe = open_file_or_report(input, "r");
        if (probe == nullptr) return 0;
        std::fclose(probe);
        replacing_output out(output);
        if (out.file() == nullptr) return 0;
        eco_dump_visitor visitor(out.file());
        pgn_totals totals;
        if (!pgn_run_games(input, visitor, pgn_loop_options{}, totals)) return 0;
        // A row of zeros and empty strings closes the table after the last game.
        std::fprintf(out.file(), "{{0,0},0,");
        std::fprintf(out.file(), "\"%s\",\"%s\",\"%s\"}\n", "", "", "");
        print_loop_totals(totals);
        out.commit();
        return 0;
    }
    const int mode = letter == 'h' ? -1 : letter == 's' ? 1 : 0;
    // A word starting with "k" keeps that side's annotations; the word itself is the side's suffix
    // unless it starts with "n", which writes none.
    const bool keep[2] = {starts_k(word1), starts_k(word2)};
    std::string suffix[2] = {word1, word2};
    // "none" clears the suffix, while a "k" word stays as the suffix for moves without a valid
    // annotation.
    for (std::string& s : suffix)
        if (!s.empty() && std::tolower(static_cast<unsigned char>(s[0])) == 'n') s.clear();
    run_into_output<rewrite_visitor>(input, output, mode, keep, suffix, number1, number2);
    return 1;
}

int cmd_rq_pgn(const char* arg) {
    char input[256] = "";
    char output[256] = "";
    std::sscanf(arg, "%255s%255s", input, output);
    // Each game becomes an empty Site tag and its moves in short notation.
    run_into_output<rq_visitor>(input, output);
    return 0;
}

}  // namespace vlek
