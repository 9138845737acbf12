// Small pure parts of the search and the UCI layer: score texts, move
// texts, the quiescence mask, setoption parsing and line handling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/protocol/uci.h"
#include "engine/search/search.h"
#include "engine/search/search_params.h"

namespace {

using namespace vlek;

struct ScoreCase {
    int score;
    const char* mark;
    const char* text;
};

TEST(UciScoreText, MatesCentipawnsAndBounds) {
    // Mate scores count down from 30000. A positive score s gives mate (30000 - s + 1) / 2, so
    // 29999 is mate 1, 29997 mate 2 and 29201 mate 400, while 29200 is still centipawns. A
    // negative score gives mate -(30000 + s) / 2, so -29998 is mate -1. The marks "--" and "++"
    // add upperbound and lowerbound, as does "t+".
    const ScoreCase cases[] = {
        {29999, "t ", "mate 1"},
        {-29998, ". ", "mate -1"},
        {35, "--", "cp 35 upperbound"},
        {35, "++", "cp 35 lowerbound"},
        {29997, ". ", "mate 2"},
        {-29996, ". ", "mate -2"},
        {0, "f.", "cp 0"},
        {-120, "t+", "cp -120 lowerbound"},
        {29201, ". ", "mate 400"},
        {29200, ". ", "cp 29200"},
    };
    for (const ScoreCase& c : cases) {
        char buffer[48];
        EXPECT_STREQ(uci_score_text(c.score, c.mark, buffer), c.text) << c.score << " " << c.mark;
    }
}

TEST(UciMoveText, CoordinatesWithLowerCasePromotion) {
    struct MoveCase {
        std::uint32_t move;
        const char* text;
    };
    // Squares count a1 = 0 along the ranks, so 12 is e2 and 60 is e8. Castling prints as the
    // king's two-square step, and move 0 prints as "0000".
    const MoveCase cases[] = {
        {make_move_word(12, 28), "e2e4"},
        {make_promotion_word(52, 60, piece_queen), "e7e8q"},
        {make_promotion_word(52, 60, piece_knight), "e7e8n"},
        {make_promotion_word(9, 0, piece_rook, move_capture_flag), "b2a1r"},
        {make_move_word(4, 6, move_castle_flag), "e1g1"},
        {0, "0000"},
    };
    for (const MoveCase& c : cases) {
        char buffer[8];
        EXPECT_STREQ(uci_move_text(c.move, buffer), c.text);
    }
}

TEST(QsearchMask, DerivedFromQexact) {
    // qexact 0 and 10 give the same mask, 5; qexact 2 gives 7, which the console echo of "qexact
    // 2" prints by name.
    const int expected[] = {5, 1, 7, 11, 9, 4, 0, 6, 10, 8, 5};
    // search_params is global state; it is copied here and restored at the end so later tests see
    // the original values, since a failed EXPECT does not leave the test.
    const search_params_t saved = search_params;
    for (int q = 0; q <= 10; ++q) {
        search_params.qexact = q;
        set_qsearch_mask();
        EXPECT_EQ(search_params.qsearch_mask, expected[q]) << "qexact " << q;
    }
    struct TextCase {
        int mask;
        const char* text;
    };
    const TextCase texts[] = {
        {0, "NOTHING"},
        {7, "SKIP_LOOSERS,CHECK_CHECK_WINNERS,ALL_MOVES_IN_CHECK"},
        {11, "SKIP_LOOSERS,CHECK_CHECK_ALWAYS,ALL_MOVES_IN_CHECK"},
        {8, "CHECK_CHECK_ALWAYS"},
    };
    for (const TextCase& t : texts) {
        search_params.qsearch_mask = t.mask;
        char buffer[96];
        EXPECT_STREQ(qsearch_mask_text(buffer, sizeof buffer), t.text);
    }
    search_params = saved;
}

TEST(SetoptionParsing, NameAndValue) {
    struct OptionCase {
        const char* option;
        const char* text;
        int result;
        const char* value;
    };
    // Result 2 means name and value were found, 1 means the name without a value, and 0 means
    // another option or a text without "name". The name matches regardless of case; leading spaces
    // of the value are dropped, inner ones kept.
    const OptionCase cases[] = {
        {"hash", "name Hash value 64", 2, "64"},
        {"hash", "name hash value 64", 2, "64"},
        {"Clear Hash", "name Clear Hash", 1, ""},
        {"hash", "name Ponder value true", 0, ""},
        {"Show add. EGTB info", "name Show add. EGTB info value   never", 2, "never"},
        {"NalimovPath", "name NalimovPath value /tb/a b", 2, "/tb/a b"},
        {"hash", "Hash value 64", 0, ""},
    };
    for (const OptionCase& c : cases) {
        char value[64] = "";
        EXPECT_EQ(parse_setoption_name_value(c.option, c.text, value, sizeof value), c.result)
            << c.text;
        if (c.result == 2) {
            EXPECT_STREQ(value, c.value) << c.text;
        }
    }
}

TEST(PrincipalVariation, PrependAndHintCopy) {
    pv_line child = {0x0123, 0x0456, kPvHashContinues};
    pv_line line;
    // Only the low 16 bits of the move are kept (0x00FF0789 becomes 0x0789); the child follows, up
    // to and including its marker.
    pv_prepend(line, 0x00FF0789u, child);
    EXPECT_EQ(line[0], 0x0789);
    EXPECT_EQ(line[1], 0x0123);
    EXPECT_EQ(line[2], 0x0456);
    EXPECT_EQ(line[3], kPvHashContinues);

    // Copying starts at pv_hint[2]; the continuation marker arrives there as 0xFFF, and every
    // later entry is cleared to 0.
    copy_pv(line, 2);
    EXPECT_EQ(pv_hint[2], 0x789);
    EXPECT_EQ(pv_hint[3], 0x123);
    EXPECT_EQ(pv_hint[4], 0x456);
    EXPECT_EQ(pv_hint[5], 0xFFF);
    for (int i = 6; i < kPvLength; ++i) EXPECT_EQ(pv_hint[i], 0) << i;

    // A line without an end marker is cut at the array's end.
    pv_line full;
    for (auto& m : full) m = 0x0101;
    pv_line out;
    pv_prepend(out, 0x0202, full);
    // Prepending a move to a full line drops the line's last move, and kPvEnd takes the last slot.
    EXPECT_EQ(out[kPvLength - 1], kPvEnd);
}

TEST(RealMove, MarkersAndNullMove) {
    // Zero, the line markers and the hash markers are all rejected as moves.
    EXPECT_FALSE(is_real_move(0));
    EXPECT_FALSE(is_real_move(kPvEnd));
    EXPECT_FALSE(is_real_move(kPvHashContinues));
    EXPECT_FALSE(is_real_move(kHashNullCutoff));
    EXPECT_FALSE(is_real_move(kHashTablebase));
    EXPECT_TRUE(is_real_move(make_move_word(12, 28)));
}

}  // namespace
