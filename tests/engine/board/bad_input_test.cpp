// Malformed move texts and FEN records: never a crash, never a changed
// position (run under the sanitizers in CI).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board_test_support.h"
#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/notation.h"

namespace {

using namespace vlek;

// Draws a length from 0 to max_length inclusive, so empty texts occur too, then picks each
// character from the alphabet; the alphabet must not be empty, because each pick is taken modulo
// its size.
std::string random_text(std::mt19937& random, const std::string& alphabet, std::size_t max_length) {
    std::string s;
    const std::size_t n = random() % (max_length + 1);
    for (std::size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
}

TEST(BadInput, RandomMoveTextsLeaveThePositionAlone) {
    vlek_test::init_engine();
    // A fixed seed gives the same 20000 texts on every run, so a failure can be repeated from the
    // text that the assertion prints.
    std::mt19937 random(7);
    // The alphabet mixes piece letters, files, ranks, capture, promotion, check and castling
    // signs, so some texts happen to parse, which the count of parsed moves checks at the end.
    const std::string alphabet = "abcdefghKQRBNPkqrbnp12345678x=+#!?-Oo0 /";
    // The key is taken once: parsing must never touch the board, so every text is checked against
    // the same initial key.
    const std::uint64_t key = board.position_key;
    int parsed = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = random_text(random, alphabet, 12);
        const char* reason = nullptr;
        int annotation = 0;
        // Either a move comes back, or null_move comes back with a reason set; a refusal that
        // leaves reason null fails.
        if (parse_move(text.c_str(), colour_white, &reason, &annotation) != null_move)
            ++parsed;
        else
            ASSERT_NE(reason, nullptr);
        ASSERT_EQ(board.position_key, key) << text;
        // A game ply still at 0 shows that no move was played while parsing.
        ASSERT_EQ(board.game_ply, 0);
    }
    EXPECT_GT(parsed, 0);
    // A 500-character text must be refused even when both output pointers are null.
    EXPECT_EQ(parse_move(std::string(500, 'a').c_str(), colour_white, nullptr, nullptr), null_move);
}

TEST(BadInput, RandomFenRecordsAreRefusedOrGiveALegalPosition) {
    std::mt19937 random(11);
    const std::string alphabet = "pnbrqkPNBRQK12345678/ wb-KQkqe36";
    const std::string valid = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    int accepted = 0;
    for (int i = 0; i < 5000; ++i) {
        // The engine is reset on each pass because an accepted record replaces the position, and a
        // refused record is compared against the key taken just below.
        vlek_test::init_engine();
        std::string text;
        // Even passes try free random text of up to 90 characters, which is mostly refused; odd
        // passes damage three characters of a valid record, which reaches the checks that run
        // after the board field.
        if (i % 2 == 0) {
            text = random_text(random, alphabet, 90);
        } else {
            // A valid record with a few characters changed.
            text = valid;
            for (int c = 0; c < 3; ++c)
                text[random() % text.size()] = alphabet[random() % alphabet.size()];
        }
        const std::uint64_t key = board.position_key;
        int side = -1;
        const char* error = nullptr;
        if (set_board_from_fen(text.c_str(), side, 0, nullptr, &error) == 0) {
            ++accepted;
            ASSERT_TRUE(side == 0 || side == 1);
            // The position read back from its own FEN is the same.
            char fen[fen_buffer_size];
            // An accepted position must survive its own FEN: the text written back is accepted,
            // with the same side to move and the same key.
            board_to_fen_full(side, fen);
            const std::uint64_t first = board.position_key;
            int again = -1;
            ASSERT_EQ(set_board_from_fen(fen, again, 0, nullptr), 0) << text << " -> " << fen;
            ASSERT_EQ(again, side);
            ASSERT_EQ(board.position_key, first) << text;
        } else {
            // A refusal must give an error text and leave the key of the previous position.
            ASSERT_NE(error, nullptr);
            ASSERT_EQ(board.position_key, key) << text;
        }
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace
