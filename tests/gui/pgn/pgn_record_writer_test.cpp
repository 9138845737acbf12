/*
 * Tests build_import_record, which turns tokenized movetext and parsed tags into a game record:
 * its move bytes, comments block, header fields, set-up board, outcome and reasons are compared
 * with expected values. The RecordWriter fixture feeds one movetext line to a MoveTextTokenizer,
 * finishes it and builds against its GameState. The record and block helpers assemble the expected
 * comment bytes by hand. Comment code-page conversion is also checked directly through
 * comment_to_default_page and comment_text_for_page.
 */
#include "pgn/pgn_record_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamefiles/cbf_format.h"

namespace korvane::pgn {
namespace {

namespace gf = korvane::gamefiles;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A record body and its terminator.
std::string record(std::initializer_list<int> codes, std::string_view text = "") {
    // Leading code bytes, then the text, then a 0xFF terminator; record({1, 0, 0, 0}, "good")
    // gives 01 00 00 00 'g' 'o' 'o' 'd' FF.
    std::string out;
    for (int c : codes) out.push_back(static_cast<char>(c));
    out.append(text);
    out.push_back('\xFF');
    return out;
}

// The comments block of the given records.
Bytes block(const std::vector<std::string>& records) {
    // An empty list gives an empty block, not a lone 0xFF, so a game without comments expects no
    // block at all, as in the "1. e4 e5" case.
    if (records.empty()) return {};
    // One 0xFF comes before the first record, so block({record({1,0,0,0}, "good")}) is FF 01 00 00
    // 00 g o o d FF.
    std::string out(1, '\xFF');
    for (const std::string& r : records) out += r;
    return bytes_of(out);
}

class RecordWriter : public ::testing::Test {
  protected:
    ImportRecord build(const std::string& movetext, const PgnTags& tags = {}, bool alt = false) {
        // Comments are converted with the default-page function while tokenizing, and finish()
        // closes the input before the tokens are handed over; the alt flag only reaches
        // build_import_record.
        MoveTextTokenizer tokens(&comment_to_default_page);
        tokens.feed_line(movetext);
        tokens.finish();
        return build_import_record(*g_, tags, tokens, alt);
    }

    // gtest builds a new fixture for each TEST_F, so each test starts from a fresh GameState, but
    // every build call within one test shares it.
    std::unique_ptr<chess::GameState> g_ = std::make_unique<chess::GameState>();
};

// Known # escapes become bytes, and #D9 becomes two. An unknown escape (#ZZ) or a trailing # stays
// as text, and a character the page lacks becomes "?".
TEST(CommentText, DefaultPageBytes) {
    EXPECT_EQ(comment_to_default_page("{#A2 and #ZZ}"), "{\xA9 and #ZZ}");
    EXPECT_EQ(comment_to_default_page("{\xE9t\xE9}"), "{\xE9t\xE9}");  // é shows as itself
    EXPECT_EQ(comment_to_default_page("{\xD6}"), "{\x99}");            // Ö does not
    EXPECT_EQ(comment_to_default_page("{a@b}"), "{a?b}");
    EXPECT_EQ(comment_to_default_page("{#D9}"), "{\xC4\xC4}");
    EXPECT_EQ(comment_to_default_page("{x#}"), "{x#}");
    // 0xFF ends every comment record, so the input byte 0xFF must come out as some other byte.
    EXPECT_EQ(comment_to_default_page("{\xFF}"), "{\x98}");  // ÿ, never byte 255
    EXPECT_EQ(comment_text_for_page("\xA9", true), "\xA9");
    EXPECT_EQ(comment_text_for_page("\x82", true), "\xE9");  // the same é in the alternate page
    EXPECT_EQ(comment_text_for_page("\xC8", true), "\xDA");  // a symbol moves to its alternate byte
    EXPECT_EQ(comment_text_for_page("\x82", false), "\x82");
}

// Which comment records a game keeps: one per flagged move byte, in order.
TEST_F(RecordWriter, CommentRecordsFollowTheMoveBytes) {
    struct Case {
        const char* movetext;
        std::size_t move_bytes;
        std::vector<std::string> records;
    };
    // Each case gives the movetext, the number of move bytes the game keeps, and its comment
    // records in order.
    const Case cases[] = {
        {"1. e4 e5 2. Nf3 $1 {good} Nc6 1-0", 4, {record({1, 0, 0, 0}, "good")}},
        {"{before} 1. e4 e5", 2, {record({0, 0, 0, 0}, "before")}},
        {"1. e4 ({x} 1. d4) e5", 5, {record({0, 0, 0, 0}, "x")}},
        {"1. e4 (1. d4) {x} 1... e5", 5, {record({0, 0, 0, 0}, "x")}},
        {"1. e4 $14 (1. d4 $1) e5 $2", 5, {record({0, 3}), record({1}), record({2})}},
        // A cut variation drops the records of its passed-over moves.
        {"1. e4 (1. Ke2 {bad} Ke7 {bad2}) e5 {ok}", 4, {record({0, 0, 0, 0}, "ok")}},
        // A main-line stop drops everything after it.
        {"1. e4 {a} e5 2. Ke3 {b} Nf6 {c}", 2, {record({0, 0, 0, 0}, "a")}},
        // A null move cannot carry a comment.
        {"1. e4 -- {n} 2. d4 {d}", 3, {record({0, 0, 0, 0}, "d")}},
        {"1. e4 e5", 2, {}},
    };
    for (const Case& c : cases) {
        const ImportRecord r = build(c.movetext);
        ASSERT_NE(r.outcome, ImportRecord::Outcome::skipped) << c.movetext;
        EXPECT_EQ(r.record.move_bytes.size(), c.move_bytes) << c.movetext;
        EXPECT_EQ(r.record.comments_block, block(c.records)) << c.movetext;
        std::size_t flagged = 0;
        // A move byte counts as carrying a comment when it is above 128 and not 255; "1. e4 $14
        // (1. d4 $1) e5 $2" has 5 move bytes, 3 of them flagged, and 3 records.
        for (std::uint8_t b : r.record.move_bytes) flagged += (b > 128 && b != 255) ? 1 : 0;
        EXPECT_EQ(flagged, c.records.size()) << c.movetext;
    }
}

TEST_F(RecordWriter, OutcomesAndReasons) {
    EXPECT_EQ(build("1. e4 e5 2. Nf3 Nc6").outcome, ImportRecord::Outcome::written);
    // Ke3 is illegal in the main line, so the game is cut there and the reason names the move. The
    // same kind of move inside a variation leaves the game written, with a note instead.
    const ImportRecord cut = build("1. e4 e5 2. Ke3 Nf6");
    EXPECT_EQ(cut.outcome, ImportRecord::Outcome::cut);
    EXPECT_NE(cut.reason.find("Ke3"), std::string::npos) << cut.reason;
    const ImportRecord varied = build("1. e4 (1. Ke2) e5");
    EXPECT_EQ(varied.outcome, ImportRecord::Outcome::written);
    EXPECT_NE(varied.note.find("variant discarded"), std::string::npos) << varied.note;

    PgnTags bad_fen;
    bad_fen.fen = "8/8/8/8/8/8/8/8 w - - 0 1";
    bad_fen.setup_flag = true;
    const ImportRecord skipped = build("1. e4", bad_fen);
    EXPECT_EQ(skipped.outcome, ImportRecord::Outcome::skipped);
    EXPECT_NE(skipped.reason.find("FEN"), std::string::npos) << skipped.reason;

    std::string many;
    // 1100 × 4 = 4400 plies: the game is skipped, and the reason is not checked.
    for (int k = 0; k < 1100; ++k) many += "Nf3 Nf6 Ng1 Ng8 ";
    const ImportRecord overflow = build(many);
    EXPECT_EQ(overflow.outcome, ImportRecord::Outcome::skipped);

    std::string too_long;
    // 520 × 4 = 2080 plies is skipped with exactly the reason "game too long".
    for (int k = 0; k < 520; ++k) too_long += "Nf3 Nf6 Ng1 Ng8 ";  // 2080 plies
    const ImportRecord long_game = build(too_long);
    EXPECT_EQ(long_game.outcome, ImportRecord::Outcome::skipped);
    EXPECT_EQ(long_game.reason, "game too long");
}

TEST_F(RecordWriter, HeaderFields) {
    PgnTags tags;
    tags.event = "Open";
    tags.site = "Town";
    tags.round = "3";
    tags.annotator = "Ann";
    tags.white = "Smith, J.";
    tags.black = "Doe-Roe, A";
    tags.white_elo = "2450";
    tags.black_elo = "3000";
    tags.date = "2003.05.12";
    tags.result = "1/2-1/2";
    tags.eco = "B12";
    tags.eco_sub = "05";
    const ImportRecord r = build("1. e4 c6 2. d4 d5", tags);
    const gf::CbfHeaderInfo& h = r.record.header;
    // White and Black are joined by "-", and the hyphen in Black's name comes back as "_"; the
    // blank after each comma is dropped.
    EXPECT_EQ(r.record.player, "Smith,J-Doe_Roe,A");
    EXPECT_EQ(r.record.source, "Open, Town (3) [Ann]");
    // The year is stored as year minus 1900 (2003 → 103), and a missing date gives 127.
    EXPECT_EQ(h.year, 103);
    EXPECT_EQ(h.result, 1);
    EXPECT_EQ(h.white_elo, 170);
    EXPECT_EQ(h.black_elo, 255);
    EXPECT_EQ(gf::eco_number_from_header(h.player_len_byte, h.source_len_byte, h.flags), 113);
    EXPECT_EQ(h.flags, 34);
    EXPECT_EQ(h.eco_sub, 5);
    // byte12 counts full moves: 4 plies give 2.
    EXPECT_EQ(h.byte12, 2);
    EXPECT_FALSE(r.record.setup.has_value());

    const ImportRecord empty = build("1. e4", PgnTags{});
    EXPECT_EQ(empty.record.header.result, 3);
    EXPECT_EQ(empty.record.header.year, 127);
    EXPECT_EQ(empty.record.player, "?");
    EXPECT_EQ(empty.record.source, "?");
    EXPECT_EQ(empty.record.header.flags, 0);
}

TEST_F(RecordWriter, MoveCountIsCappedAt255) {
    std::string moves;
    // 130 × 4 = 520 plies, or 260 full moves; all 520 move bytes are kept, while the header count
    // stops at 255.
    for (int k = 0; k < 130; ++k) moves += "Nf3 Nf6 Ng1 Ng8 ";  // 260 full moves
    const ImportRecord r = build(moves);
    ASSERT_EQ(r.outcome, ImportRecord::Outcome::written);
    EXPECT_EQ(r.record.move_bytes.size(), 520U);
    EXPECT_EQ(r.record.header.byte12, 255);
}

TEST_F(RecordWriter, SetUpPositionWithBlackToMove) {
    PgnTags tags;
    tags.fen = "rq4k1/6pp/p1p2r2/7R/4n3/1P2QP2/1P3P1P/RN4K1 b - - 0 1";
    tags.setup_flag = true;
    tags.eco = "A00";
    tags.eco_sub = "7";
    const ImportRecord r = build("1... Rg6+ 2. Kh1 Qf4", tags);
    ASSERT_EQ(r.outcome, ImportRecord::Outcome::written) << r.reason;
    EXPECT_EQ(r.record.move_bytes.size(), 3U);
    const gf::CbfHeaderInfo& h = r.record.header;
    EXPECT_EQ(h.flags, gf::cbf_flag_setup | gf::cbf_flag_black_to_move);
    // In a set-up game eco_sub holds the en-passant file instead of the ECO subcode, so the tag
    // "7" is dropped and no en-passant square gives 0.
    EXPECT_EQ(h.eco_sub, 0);
    ASSERT_TRUE(r.record.setup.has_value());
    const auto& setup = *r.record.setup;
    EXPECT_EQ(setup[32], 0);
    // setup_square takes rank then file: (1, 1) is a1 and (8, 7) is g8.
    EXPECT_EQ(gf::setup_nibble(setup, gf::setup_square(1, 1)), 5);   // White rook a1
    EXPECT_EQ(gf::setup_nibble(setup, gf::setup_square(1, 7)), 1);   // White king g1
    EXPECT_EQ(gf::setup_nibble(setup, gf::setup_square(8, 7)), 9);   // Black king g8
    EXPECT_EQ(gf::setup_nibble(setup, gf::setup_square(8, 2)), 10);  // Black queen b8
    EXPECT_EQ(gf::setup_nibble(setup, gf::setup_square(4, 5)), 11);  // Black knight e4
    EXPECT_EQ(gf::setup_nibble(setup, gf::setup_square(4, 4)), 0);

    PgnTags ep;
    ep.fen = "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq d6 0 2";
    ep.setup_flag = true;
    const ImportRecord e = build("2. c4", ep);
    EXPECT_EQ(e.record.header.flags, 1 + 4 + 8 + 16 + 32);
    EXPECT_EQ(e.record.header.eco_sub, 4);  // e.p. file d
}

TEST_F(RecordWriter, CommentPageFollowsTheOption) {
    // The page option changes both the converted text and the fourth code byte of the record, 0
    // for the default page and 1 for the alternate.
    const ImportRecord dflt = build("1. e4 {#C8 \xD6}", PgnTags{}, false);
    EXPECT_EQ(dflt.record.comments_block, block({record({0, 0, 0, 0}, "\xCD \x99")}));
    const ImportRecord alt = build("1. e4 {#C8 \xD6}", PgnTags{}, true);
    EXPECT_EQ(alt.record.comments_block, block({record({0, 0, 0, 1}, "I \x99")}));
    // A NAG of 32 becomes a comment record with second code 3 and a symbol byte, which moves to
    // its alternate byte as at 492.
    const ImportRecord prefixed = build("1. e4 $32", PgnTags{}, false);
    EXPECT_EQ(prefixed.record.comments_block, block({record({0, 3, 0, 0}, "\xC8")}));
    const ImportRecord prefixed_alt = build("1. e4 $32", PgnTags{}, true);
    EXPECT_EQ(prefixed_alt.record.comments_block, block({record({0, 3, 0, 1}, "\xDA")}));
}

}  // namespace
}  // namespace korvane::pgn
