#include "pgn/pgn_tokenizer.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "pgn/pgn_games.h"
#include "scratch_dir.h"

namespace korvane::pgn {
namespace {

using Tokens = std::vector<std::string>;

// One annotation as a test writes it: the token it belongs to (by slot) and
// its record body.
struct Expected {
    std::size_t slot;
    std::string body;
};

std::string nag_bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out.push_back(static_cast<char>(b));
    return out;
}

std::string with_text(std::initializer_list<int> codes, std::string_view text) {
    std::string out = nag_bytes(codes);
    out.append(text);
    return out;
}

struct Case {
    std::vector<std::string> lines;
    Tokens tokens;
    std::vector<Expected> annotations;
};

// Runs the tokenizer over lines and returns it finished.
MoveTextTokenizer tokenize(const std::vector<std::string>& lines) {
    MoveTextTokenizer tokenizer;
    for (const auto& line : lines) tokenizer.feed_line(line);
    tokenizer.finish();
    return tokenizer;
}

void check(const Case& c) {
    const MoveTextTokenizer t = tokenize(c.lines);
    std::string where;
    for (const auto& line : c.lines) where += "[" + line + "]";
    const Tokens stored(t.tokens().begin() + 1, t.tokens().end());
    EXPECT_EQ(stored, c.tokens) << where;
    EXPECT_EQ(t.tokens().front(), "") << where;
    ASSERT_EQ(t.annotations().size(), c.annotations.size()) << where;
    std::string records;
    for (std::size_t k = 0; k < c.annotations.size(); ++k) {
        EXPECT_EQ(t.annotations()[k].slot, c.annotations[k].slot) << where << " #" << k;
        EXPECT_EQ(compose_comment_body(t.annotations()[k].codes), c.annotations[k].body)
            << where << " #" << k;
        records += c.annotations[k].body + "\xFF";
    }
    EXPECT_EQ(t.comments(), records) << where;
    // Exactly the slots with an annotation are flagged.
    ASSERT_EQ(t.comment_flags().size(), t.tokens().size());
    for (std::size_t slot = 0; slot < t.tokens().size(); ++slot) {
        bool has = false;
        for (const auto& a : c.annotations) has = has || a.slot == slot;
        EXPECT_EQ(t.comment_flags()[slot], has) << where << " slot " << slot;
    }
    EXPECT_FALSE(t.overflowed());
}

TEST(MoveTextTokenizer, Tokens) {
    const std::vector<Case> cases = {
        {{"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0"}, {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}, {}},
        {{"1.e4 e5 2.Nf3"}, {"e4", "e5", "Nf3"}, {}},
        {{"12...Nf6 13.O-O"}, {"Nf6", "O-O"}, {}},
        {{"exd6 e.p."}, {"exd6"}, {}},
        {{"exd6e.p.+ Kh1"}, {"exd6+", "Kh1"}, {}},  // the check sign stays with the move
        {{"0-0-0 o-o 0-0+ o-o-o#"}, {"O-O-O", "O-O", "O-O+", "O-O-O#"}, {}},
        {{"e4!? d5?? Nf3! Nc6?"}, {"e4", "d5", "Nf3", "Nc6"}, {}},
        {{"e8=Q+ fxg1=N#"}, {"e8=Q+", "fxg1=N#"}, {}},
        {{"e4 e5 1/2-1/2"}, {"e4", "e5"}, {}},
        {{"e4 e5 1-0"}, {"e4", "e5"}, {}},
        {{"e4 e5 0-1"}, {"e4", "e5"}, {}},
        {{"e4 e5 *"}, {"e4", "e5"}, {}},
        {{"1. e4 -- 2. d4"}, {"e4", "--", "d4"}, {}},
        {{"1.e4(1.d4)"}, {"e4", "(", "d4", ")"}, {}},
        {{"1. e4 ( 1. d4 )"}, {"e4", "(", "d4", ")"}, {}},
        {{"1. e4 (1. d4 (1. c4) 1... d5) 1... e5"},
         {"e4", "(", "d4", "(", "c4", ")", "d5", ")", "e5"},
         {}},
        {{"   "}, {}, {}},
        {{""}, {}, {}},
        {{"+ = : _ e4"}, {"e4"}, {}},  // move symbols cannot begin a token
        // A token ends where the line ends, also one that goes on after "e.p.".
        {{"exd6e.p.", "Kh1"}, {"exd6", "Kh1"}, {}},
        {{"exd6e.p.x", "e4"}, {"exd6x", "e4"}, {}},
        {{"Nf3", "e.p.Nc6"}, {"Nf3", "Nc6"}, {}},
        {{"1.e4 2.d4 3.c4"}, {"e4", "d4", "c4"}, {}},
        {{"a5* e4"}, {"a5", "e4"}, {}},
        {{"e4 **"}, {"e4", "**"}, {}},
        {{"1. e4 e5", "2. Nf3"}, {"e4", "e5", "Nf3"}, {}},
        {{"e4", "%escaped line e5", "d5"}, {"e4", "d5"}, {}},
        {{"e4 {a comment with 0-0 and e.p. inside} d5"},
         {"e4", "d5"},
         {{1, with_text({0, 0, 0, 0}, "a comment with 0-0 and e.p. inside")}}},
    };
    for (const auto& c : cases) check(c);
}

TEST(MoveTextTokenizer, AnnotationFlushRules) {
    const std::vector<Case> cases = {
        // After a move: to that move.
        {{"1. e4 e5 2. Nf3 $1 {good} Nc6 1-0"},
         {"e4", "e5", "Nf3", "Nc6"},
         {{3, with_text({1, 0, 0, 0}, "good")}}},
        {{"e4 $14 e5"}, {"e4", "e5"}, {{1, nag_bytes({0, 3})}}},
        {{"e4$1 e5"}, {"e4", "e5"}, {{1, nag_bytes({1})}}},
        {{"e4 e5{x} Nf3"}, {"e4", "e5", "Nf3"}, {{2, with_text({0, 0, 0, 0}, "x")}}},
        // Two comments after one move: one annotation, the first text.
        {{"2... Nc6 {a} {b} 3. Bb5"}, {"Nc6", "Bb5"}, {{1, with_text({0, 0, 0, 0}, "a b")}}},
        // Before the first move: waits and goes to the first move.
        {{"{intro} 1. e4 e5"}, {"e4", "e5"}, {{1, with_text({0, 0, 0, 0}, "intro")}}},
        {{"$1 1. e4 e5"}, {"e4", "e5"}, {{1, nag_bytes({1})}}},
        // After a variation's closing bracket: the last move of the variation.
        {{"1. e4 (1. d4) {x} 1... e5"},
         {"e4", "(", "d4", ")", "e5"},
         {{3, with_text({0, 0, 0, 0}, "x")}}},
        // At the start of a variation: the move before the variation.
        {{"1. e4 ({x} 1. d4)"}, {"e4", "(", "d4", ")"}, {{1, with_text({0, 0, 0, 0}, "x")}}},
        // Before an opening bracket: the last stored token.
        {{"1. e4 {x} (1. d4)"}, {"e4", "(", "d4", ")"}, {{1, with_text({0, 0, 0, 0}, "x")}}},
        // Before a closing bracket: the last move of the variation.
        {{"1. e4 (1. d4 $2) e5"}, {"e4", "(", "d4", ")", "e5"}, {{3, nag_bytes({2})}}},
        // At the opening bracket with nothing stored: slot 0.
        {{"{x} (1. d4) 1. e4"}, {"(", "d4", ")", "e4"}, {{0, with_text({0, 0, 0, 0}, "x")}}},
        // At a closing bracket with nothing stored: given to no one.
        {{"{x} ) e4"}, {")", "e4"}, {}},
        // After a closing bracket with only brackets before: slot 0.
        {{"( ) {x} e4"}, {"(", ")", "e4"}, {{0, with_text({0, 0, 0, 0}, "x")}}},
        // A second annotation for the same token joins its record.
        {{"e4 {a} ( {x} ) {y} e5"},
         {"e4", "(", ")", "e5"},
         {{1, with_text({0, 0, 0, 0}, "a y")}, {2, with_text({0, 0, 0, 0}, "x")}}},
        {{"e4 $1 ( d4 ) $14 e5"},
         {"e4", "(", "d4", ")", "e5"},
         {{1, nag_bytes({1})}, {3, nag_bytes({0, 3})}}},
        {{"e4 $1 ( ) $14 e5"}, {"e4", "(", ")", "e5"}, {{1, nag_bytes({1, 3})}}},
        // A comment over two lines keeps one blank for the line break.
        {{"e4 {first", "second} e5"}, {"e4", "e5"}, {{1, with_text({0, 0, 0, 0}, "first second")}}},
        // Escapes in comments are decoded.
        {{"e4 {#A2} e5"}, {"e4", "e5"}, {{1, with_text({0, 0, 0, 0}, "\xA9")}}},
        // A ";" comment runs to the end of the line.
        {{"e4 ; rest (not moves) e5", "d5"},
         {"e4", "d5"},
         {{1, with_text({0, 0, 0, 0}, "rest (not moves) e5")}}},
        // The result flushes a trailing annotation; so does the end of the game.
        {{"e4 e5 {end} 1-0"}, {"e4", "e5"}, {{2, with_text({0, 0, 0, 0}, "end")}}},
        {{"e4 e5 {end}"}, {"e4", "e5"}, {{2, with_text({0, 0, 0, 0}, "end")}}},
        {{"e4 e5 {end} *"}, {"e4", "e5"}, {{2, with_text({0, 0, 0, 0}, "end")}}},
        {{"e4 {a} 1-0 {b}"}, {"e4"}, {{1, with_text({0, 0, 0, 0}, "a b")}}},
        // An unclosed comment at the end of the game is kept.
        {{"e4 e5 {cut off", ""}, {"e4", "e5"}, {{2, with_text({0, 0, 0, 0}, "cut off")}}},
        // A "$" not followed by a number makes no later move number a glyph.
        {{"e4 $ x 12. d4"}, {"e4", "x", "d4"}, {}},
        // A glyph before a bracket.
        {{"e4 $1(d4)"}, {"e4", "(", "d4", ")"}, {{1, nag_bytes({1})}}},
        {{"e4 (d4 $2)"}, {"e4", "(", "d4", ")"}, {{3, nag_bytes({2})}}},
        // A lone annotation with no move at all is dropped.
        {{"{only a comment}"}, {}, {}},
    };
    for (const auto& c : cases) check(c);
}

TEST(MoveTextTokenizer, TellsWhetherACommentIsOpen) {
    MoveTextTokenizer t;
    EXPECT_FALSE(t.in_comment());
    t.feed_line("e4 {a comment");
    EXPECT_TRUE(t.in_comment());
    t.feed_line("[White \"x\"] still comment} e5");
    EXPECT_FALSE(t.in_comment());
    t.finish();
    EXPECT_EQ(t.tokens(), (Tokens{"", "e4", "e5"}));
    ASSERT_EQ(t.annotations().size(), 1u);
    EXPECT_EQ(t.annotations()[0].codes.text, "a comment [White \"x\"] still comment");
}

TEST(MoveTextTokenizer, ResetForgetsTheLastGame) {
    MoveTextTokenizer t;
    t.feed_line("e4 {a} (d4");
    t.reset();
    t.feed_line("c4 $1 c5");
    t.finish();
    EXPECT_EQ(t.tokens(), (Tokens{"", "c4", "c5"}));
    EXPECT_EQ(t.comments(), nag_bytes({1, 255}));
}

TEST(MoveTextTokenizer, TooManyTokensOverflows) {
    MoveTextTokenizer t;
    std::string line;
    for (std::size_t k = 0; k < MoveTextTokenizer::max_tokens; ++k) line += "Nf3 ";
    t.feed_line(line);
    EXPECT_FALSE(t.overflowed());
    EXPECT_EQ(t.token_count(), MoveTextTokenizer::max_tokens);
    t.feed_line("Nc6");
    t.finish();
    EXPECT_TRUE(t.overflowed());
    EXPECT_EQ(t.token_count(), MoveTextTokenizer::max_tokens);
}

// ---- real data: game boundaries, reader and tokenizer against pgn-extract ----

// A move without its check or mate sign (pgn-extract writes "#" for a mate
// that the file marked "+").
std::string without_check_sign(std::string move) {
    while (!move.empty() && (move.back() == '+' || move.back() == '#')) move.pop_back();
    return move;
}

// The main-line moves of every game of a file as pgn-extract writes them.
std::vector<Tokens> pgn_extract_token_lines(const std::filesystem::path& file) {
    const std::string output = korvane::testing::run_in(
        file.parent_path(),
        std::string(PGN_EXTRACT_EXECUTABLE) +
            " -s --notags --nocomments --nonags --novars --noresults -w 1000000 '" + file.string() +
            "'");
    std::vector<Tokens> games;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        Tokens moves;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (!word.empty() && word[0] >= '0' && word[0] <= '9' && word.back() == '.') continue;
            moves.push_back(without_check_sign(word));
        }
        games.push_back(moves);
    }
    return games;
}

// Our tokens of every game of a file: tag lines skipped, the rest tokenized.
std::vector<Tokens> our_main_lines(const std::filesystem::path& file) {
    std::vector<Tokens> games;
    auto indexed = index_pgn_headers(file, [&](const PgnGame& game) {
        MoveTextTokenizer tokenizer;
        for (const auto& line : game.lines) {
            if (!line.empty() && line[0] == '[') continue;
            tokenizer.feed_line(line);
        }
        tokenizer.finish();
        Tokens moves;
        for (std::size_t slot = 1; slot < tokenizer.tokens().size(); ++slot) {
            moves.push_back(without_check_sign(tokenizer.tokens()[slot]));
        }
        games.push_back(moves);
    });
    EXPECT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
    return games;
}

TEST(MoveTextTokenizer, RealFilesGiveTheMovesPgnExtractReads) {
    SKIP_WITHOUT_SHARED_DATA();
    const std::string oracle = PGN_EXTRACT_EXECUTABLE;
    if (oracle.empty() || oracle.find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "pgn-extract not found";
    }
    for (const char* name :
         {"masters/Fischer.pgn", "masters/Euwe.pgn", "samples/lichess-100.pgn"}) {
        const std::filesystem::path file =
            std::filesystem::path(KORVANE_SHARED_DATA) / "pgn" / name;
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared data at " << file;
        const auto expected = pgn_extract_token_lines(file);
        const auto ours = our_main_lines(file);
        ASSERT_EQ(ours.size(), expected.size()) << name;
        for (std::size_t g = 0; g < ours.size(); ++g) {
            if (ours[g] == expected[g]) continue;
            std::size_t k = 0;
            while (k < ours[g].size() && k < expected[g].size() && ours[g][k] == expected[g][k])
                ++k;
            ADD_FAILURE() << name << " game " << g + 1 << ": move " << k + 1 << " is "
                          << (k < ours[g].size() ? ours[g][k] : "(none)") << ", pgn-extract reads "
                          << (k < expected[g].size() ? expected[g][k] : "(none)");
        }
    }
}

}  // namespace
}  // namespace korvane::pgn
