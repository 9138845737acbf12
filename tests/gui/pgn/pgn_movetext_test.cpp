/*
 * Drives MovetextComposer with steps as the export's replay makes them and checks the lines that
 * finish returns, the move-number helpers, and export_comment_texts, which turns a comment block
 * into one text per record. compose feeds each step in order as a move, a variation opening or a
 * closing, then hands over the result marker. Expected lines end in a space wherever another line
 * follows.
 */
#include "pgn/pgn_movetext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::pgn {
namespace {

using Lines = std::vector<std::string>;

// One step of a movetext as the export's replay produces it.
struct Step {
    // Each step adds a move, opens a variation or closes one.
    enum Kind { move, open, close } kind = move;
    bool white = true;  // mover, or side to move at an opening bracket
    // Plies start at 1 for a White move, so odd plies are White's and even plies are Black's.
    int ply = 1;        // level_ply before the move
    std::string text;
    std::string comment;
    bool number_black = false;
    bool after_close = false;
};

Step w(int ply, std::string text, std::string comment = "") {
    return {Step::move, true, ply, std::move(text), std::move(comment), false, false};
}
// numbered forces the "N..." number on a Black move, as after a variation or at the start of a
// set-up game.
Step b(int ply, std::string text, bool numbered = false, std::string comment = "") {
    return {Step::move, false, ply, std::move(text), std::move(comment), numbered, false};
}
// after_close marks a variation that directly follows a sibling, as in "( 1.d4 ) ( 1.c4 )".
Step open(bool white_to_move, int ply, bool after_close = false) {
    return {Step::open, white_to_move, ply, "", "", false, after_close};
}
// A close uses only its kind; the other fields are ignored.
Step close() {
    return {Step::close, true, 0, "", "", false, false};
}

Lines compose(const std::vector<Step>& steps, const std::string& result) {
    MovetextComposer composer;
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::move:
                // The step's comment string goes after the move text, glyphs included.
                composer.add_move(s.white, s.ply, s.text, "", s.comment, s.number_black);
                break;
            case Step::open:
                composer.open_variation(s.after_close, s.white, s.ply);
                break;
            case Step::close:
                composer.close_variation();
                break;
        }
    }
    return composer.finish(result);
}

struct ComposeCase {
    const char* name;
    std::vector<Step> steps;
    std::string result;
    Lines lines;
};

// A closed variation ends its line unless it is nested, and the move after it is numbered again. A
// comment with braces ends the line, except for a short one like "{ok}". A long run of glyphs is
// split off from the move before it.
TEST(MovetextComposer, LineCompositionAndNumbers) {
    const ComposeCase cases[] = {
        {"variation then the main line",
         {w(1, "e4"), open(true, 1), w(1, "d4"), b(2, "d5"), close(), b(2, "e5", true)},
         "1-0",
         {"1.e4 ", "( 1.d4 d5 ) ", "1...e5 1-0"}},
        {"long comment ends the line at its braces",
         {w(1, "e4", " $1 {a long comment}"), b(2, "e5")},
         "*",
         {"1.e4 $1 ", "{a long comment} ", "e5 *"}},
        {"short comment stays on the line",
         {w(1, "e4", " $1 {ok}"), b(2, "e5", false, " $2")},
         "1/2-1/2",
         {"1.e4 $1 {ok} e5 $2 1/2-1/2"}},
        {"long glyph run without braces",
         {w(1, "e4", " $1 $14 $140"), b(2, "e5")},
         "*",
         {"1.e4", " $1 $14 $140 ", "e5 *"}},
        {"Black to move in a set-up game: first number and after a variation",
         {b(2, "Rg6+", true), w(3, "Kh1"), open(true, 3), w(3, "Kf1"), close(), b(4, "Qf4", true)},
         "0-1",
         {"1...Rg6+ 2.Kh1 ", "( 2.Kf1 ) ", "2...Qf4 0-1"}},
        {"variation at a Black move gets its number",
         {w(1, "e4"), b(2, "e5"), open(false, 2), b(2, "c5"), w(3, "Nf3"), close(), w(3, "Nf3")},
         "*",
         {"1.e4 e5 ", "( 1...c5 2.Nf3 ) ", "2.Nf3 *"}},
        {"sibling variations follow each other",
         {w(1, "e4"), open(true, 1), w(1, "d4"), close(), open(true, 1, true), w(1, "c4"), close(),
          b(2, "e5", true)},
         "*",
         {"1.e4 ", "( 1.d4 ) ", "( 1.c4 ) ", "1...e5 *"}},
        {"nested variation stays on its line",
         {w(1, "d4"), open(true, 1), w(1, "c4"), open(true, 1), w(1, "b4"), close(),
          b(2, "c5", true), close(), b(2, "d5", true)},
         "*",
         {"1.d4 ", "( 1.c4 ", "( 1.b4 ) 1...c5 ) ", "1...d5 *"}},
        {"no moves", {}, "*", {"*"}},
        {"null move", {w(1, "e4"), b(2, "--"), w(3, "d4")}, "*", {"1.e4 -- 2.d4 *"}},
    };
    // The name is streamed so that a failing case identifies itself.
    for (const ComposeCase& c : cases) EXPECT_EQ(compose(c.steps, c.result), c.lines) << c.name;
}

// Sixty plies of "Nf3 Nf6" force several line breaks.
TEST(MovetextComposer, LinesEndPastSeventyCharacters) {
    std::vector<Step> steps;
    for (int ply = 1; ply <= 60; ++ply) {
        steps.push_back(ply % 2 == 1 ? w(ply, "Nf3") : b(ply, "Nf6"));
    }
    const Lines lines = compose(steps, "1-0");
    ASSERT_GT(lines.size(), 2U);
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        // A line is broken only once it has passed line_length, so each full line is longer; the
        // extra 9 characters cover one move with its number.
        EXPECT_GT(lines[k].size(), MovetextComposer::line_length) << lines[k];
        EXPECT_LE(lines[k].size(), MovetextComposer::line_length + 9) << lines[k];
        EXPECT_EQ(lines[k].back(), ' ');
    }
    EXPECT_EQ(lines.front().substr(0, 9), "1.Nf3 Nf6");
    EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "1-0");
}

TEST(MoveNumbers, WhiteAndBlack) {
    // The ply counter starts at 1 with White to move and at 2 with Black to move.
    EXPECT_EQ(white_move_number(1), 1);
    EXPECT_EQ(black_move_number(2), 1);
    EXPECT_EQ(white_move_number(3), 2);
    EXPECT_EQ(black_move_number(4), 2);
    EXPECT_EQ(white_move_number(61), 31);
    EXPECT_EQ(black_move_number(62), 31);
}

std::vector<std::uint8_t> block(std::initializer_list<int> bytes) {
    // A block starts with byte 255.
    std::vector<std::uint8_t> out{255};
    for (int v : bytes) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

std::vector<std::uint8_t> with_text(std::vector<std::uint8_t> head, std::string_view text) {
    head.insert(head.end(), text.begin(), text.end());
    // The text is followed by 255, which ends that record.
    head.push_back(255);
    return head;
}

// In these cases a block carries a mark, an evaluation and an extra symbol (1, 3 and 2 give $1,
// $14 and $142), then a page byte and an optional text. alt selects the code page a game starts
// on.
TEST(CommentTexts, Records) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        bool alt;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"codes and text", with_text(block({1, 3, 0, 0}), "good"), false, {" $1 $14 {good}"}},
        {"mark only", block({1, 255}), false, {" $1"}},
        {"evaluation only", block({0, 3, 255}), false, {" $14"}},
        {"extra symbol", block({0, 0, 2, 255}), false, {" $142"}},
        {"mark without a glyph leaves a blank", block({7, 255}), false, {" "}},
        {"two records", block({1, 255, 2, 255}), false, {" $1", " $2"}},
        {"closing brace in a text", with_text(block({0, 0, 0, 0}), "a}b"), false, {" {a)b}"}},
        {"default page accent",
         with_text(block({0, 0, 0, 0}), "\x82t\x82"),
         false,
         {" {\xE9t\xE9}"}},
        {"default page symbol word",
         with_text(block({0, 0, 0, 0}), "\xAE"),
         false,
         {" { queenside }"}},
        {"the user's page starts each game",
         with_text(block({0, 0, 0, 0}), "\xC8"),
         true,
         {" { development advantage }"}},
        {"code-page byte selects the alternate page for the rest",
         with_text(with_text(block({0, 0, 0, 1}), "\x81"), std::string("\0\0\0\0\x81", 5)),
         false,
         {" {ue}", " {ue}"}},
        {"an escape @E at the start returns to the default page",
         with_text(with_text(block({0, 0, 0, 1}), "\x81"), std::string("\0\0\0\0@E\x81", 7)),
         false,
         {" {ue}", " { \xFC}"}},
        {"byte 127 switches to the alternate page",
         with_text(block({0, 0, 0, 0}), "\xC8\x7F\xC8"),
         false,
         {" { space advantage  with the idea  development advantage }"}},
        {"escape counts as a blank", with_text(block({0, 0, 0, 0}), "a@xyzEb"), false, {" {a b}"}},
        {"escape ends before a blank",
         with_text(block({0, 0, 0, 0}), "a@xy b"),
         false,
         {" {a  b}"}},
        {"no block", {}, false, {}},
    };
    // An empty block gives no texts at all.
    for (const Case& c : cases) EXPECT_EQ(export_comment_texts(c.block, c.alt), c.texts) << c.name;
}

}  // namespace
}  // namespace korvane::pgn
