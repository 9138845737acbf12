// FEN output and input: round trips over the perft suite, the refusals of
// impossible positions, the en-passant field and the move-number offset.
#include "engine/board/fen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board_test_support.h"
#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"

namespace {

using namespace vlek;

// Each EPD line gives its FEN as the text before the first ';', with trailing blanks removed;
// lines without a ';' are skipped.
std::vector<std::string> suite_fens() {
    std::vector<std::string> out;
    std::ifstream in(std::string(KORVANE_SHARED_DATA) + "/perft/perftsuite.epd");
    std::string line;
    while (std::getline(in, line)) {
        const auto semi = line.find(';');
        if (semi == std::string::npos) continue;
        std::string fen = line.substr(0, semi);
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        out.push_back(fen);
    }
    return out;
}

// Writes the full FEN, with counters, for the given side to move.
std::string fen_of(int side) {
    char buffer[fen_buffer_size];
    board_to_fen_full(side, buffer);
    return buffer;
}

// Every field of the position (lists compared as sets through the index).
void expect_same_position(const Board& a, const Board& b, const std::string& what) {
    // The arrays are compared byte for byte with memcmp, and the scalars below with EXPECT_EQ, so
    // a failure prints both values; what names the FEN being checked.
    EXPECT_EQ(0, std::memcmp(a.board_piece, b.board_piece, sizeof a.board_piece)) << what;
    EXPECT_EQ(0, std::memcmp(a.board_color, b.board_color, sizeof a.board_color)) << what;
    EXPECT_EQ(0, std::memcmp(a.moved_count, b.moved_count, sizeof a.moved_count)) << what;
    EXPECT_EQ(0, std::memcmp(a.piece_list, b.piece_list, sizeof a.piece_list)) << what;
    EXPECT_EQ(0, std::memcmp(a.piece_count, b.piece_count, sizeof a.piece_count)) << what;
    EXPECT_EQ(0, std::memcmp(a.material, b.material, sizeof a.material)) << what;
    EXPECT_EQ(0, std::memcmp(a.pawn_material, b.pawn_material, sizeof a.pawn_material)) << what;
    EXPECT_EQ(0, std::memcmp(a.nonpawn_material, b.nonpawn_material, sizeof a.nonpawn_material))
        << what;
    EXPECT_EQ(0, std::memcmp(a.pawns_on_file, b.pawns_on_file, sizeof a.pawns_on_file)) << what;
    EXPECT_EQ(0, std::memcmp(a.has_castled, b.has_castled, sizeof a.has_castled)) << what;
    EXPECT_EQ(a.castle_rights, b.castle_rights) << what;
    EXPECT_EQ(a.ep_square, b.ep_square) << what;
    EXPECT_EQ(a.position_key, b.position_key) << what;
    EXPECT_EQ(a.game_ply, b.game_ply) << what;
    EXPECT_EQ(a.last_irreversible_ply, b.last_irreversible_ply) << what;
}

TEST(Fen, SuiteRoundTrips) {
    vlek_test::init_engine();
    // Holds the board as set from the suite FEN, before the written FEN is read back over it.
    static Board first;
    for (const std::string& fen : suite_fens()) {
        const int side = vlek_test::set_fen(fen);
        ASSERT_GE(side, 0) << fen;
        // FEN to board to FEN.
        EXPECT_EQ(fen_of(side), fen);
        // Board to FEN to board.
        first = board;
        const std::string written = fen_of(side);
        // Reading the written FEN must give the same side and every field equal, so the FEN output
        // drops nothing that the parser set.
        ASSERT_EQ(vlek_test::set_fen(written), side);
        expect_same_position(first, board, fen);
    }
}

TEST(Fen, InitialPositionAndCounters) {
    vlek_test::init_engine();
    EXPECT_EQ(fen_of(colour_white), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const char* moves[] = {"e4", "c5", "Nf3"};
    int side = colour_white;
    for (const char* text : moves) {
        // The parsed moves are not checked here; all three are legal from the initial position.
        do_move(side, parse_move(text, side, nullptr, nullptr));
        side ^= 1;
    }
    // After e4 c5 Nf3 the half-move clock is 1, because the knight move follows the pawn move c5,
    // and the move number is 2 with Black to move; c5's double step is no longer the last move, so
    // the field is "-".
    EXPECT_EQ(fen_of(side), "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    char epd[fen_buffer_size];
    // The EPD form is the same record without the two counters.
    board_to_fen_epd(side, epd);
    EXPECT_STREQ(epd, "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -");
}

TEST(Fen, EnPassantFieldIsKeptOnlyWhenACaptureIsPossible) {
    vlek_test::init_engine();
    struct row {
        const char* fen;
        int ep;
    };
    // Squares count from a1 = 0 along the ranks: e3 is 2 * 8 + 4 = 20 and d6 is 5 * 8 + 3 = 43; a
    // capital "D6" is read like "d6", while a field naming no square, or naming a capture that
    // cannot happen, leaves -1.
    const row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         -1},  // no black pawn beside e4
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 20},  // d4 pawn can take
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", -1},  // wrong side to move
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", -1},  // e3 occupied
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPPPPPP/RNBQKBN1 b Qkq e3 0 1", -1},     // e2 occupied
        {"rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -1},     // no pawn on e4
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 43},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - D6 0 1", 43},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - n 0 1", -1},
    };
    for (const row& r : rows) {
        // Each record must be accepted: an unusable en-passant field is dropped, not refused.
        ASSERT_GE(vlek_test::set_fen(r.fen), 0) << r.fen;
        EXPECT_EQ(board.ep_square, r.ep) << r.fen;
    }
}

TEST(Fen, RefusedRecordsKeepThePreviousPosition) {
    const char* refused[] = {
        "",
        "   ",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",  // no side to move
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",  // beyond the h-file
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",   // bad letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1",     // no white king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",     // two white kings
        "rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq - 0 1",    // pawn on the eighth rank
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",                             // pawn on the first rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 junk",
        "rnbqkbnr/pppppppp/8/8/1N6/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // 17 white men
        "4k3/8/8/8/8/8/8/4K2r b - - 0 1",  // White, not to move, in check
    };
    for (const char* fen : refused) {
        vlek_test::init_engine();
        // Two moves are played first, so the position that must be kept differs from the initial
        // one, at ply 2.
        const char* moves[] = {"d4", "Nf6"};
        int side = colour_white;
        for (const char* text : moves) {
            do_move(side, parse_move(text, side, nullptr, nullptr));
            side ^= 1;
        }
        static Board before;
        before = board;
        // 7 is neither side, so if it is still there, the refused record did not write the side.
        int fen_side = 7;
        const char* error = nullptr;
        // Output printed earlier is dropped, so out holds only what this call printed; a refusal
        // must print nothing and report only through error.
        vlek_test::take_output();
        const int result = set_board_from_fen(fen, fen_side, 0, nullptr, &error);
        const std::string out = vlek_test::take_output();
        // The record with trailing text is accepted, so the refusal checks are skipped; the next
        // pass resets the engine.
        if (std::string(fen).find("junk") != std::string::npos) {
            // Text after the record is the caller's (the rest pointer), not an error.
            EXPECT_EQ(result, 0);
            continue;
        }
        EXPECT_EQ(result, 1) << fen;
        EXPECT_NE(error, nullptr) << fen;
        EXPECT_EQ(fen_side, 7) << fen;
        EXPECT_EQ(out, "") << fen;
        expect_same_position(before, board, fen);
    }
}

TEST(Fen, RestAndMoveNumberOffset) {
    vlek_test::init_engine();
    int side = 0;
    const char* rest = nullptr;
    // Move 40 with Black to move gives an offset of 39; rest points at the text after the record,
    // and start_fen keeps the record without that text.
    ASSERT_EQ(set_board_from_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 40 bm Kd7;", side, 0, &rest), 0);
    EXPECT_EQ(side, colour_black);
    EXPECT_EQ(move_number_offset, 39);
    EXPECT_STREQ(rest, " bm Kd7;");
    EXPECT_EQ(start_fen, "4k3/8/8/8/8/8/8/4K3 b - - 0 40");
    ASSERT_EQ(set_board_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1", side, 0, &rest), 0);
    EXPECT_EQ(move_number_offset, 0);
    EXPECT_EQ(start_fen, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // A move number of 900 leaves the offset at 0, as move 1 does.
    ASSERT_EQ(set_board_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 900", side, 0, &rest), 0);
    EXPECT_EQ(move_number_offset, 0);
    // A record that stops after the castling field is accepted, with no en-passant square.
    ASSERT_EQ(set_board_from_fen("4k3/8/8/8/8/8/8/4K3 w -", side, 0, &rest), 0);
    EXPECT_EQ(board.ep_square, -1);
    // Castling rights come from the moved counts: a missing letter marks the square.
    ASSERT_EQ(set_board_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", side, 0, &rest), 0);
    // "Kq" keeps White's short and Black's long rights; a1 gets a moved count of 10 for the
    // missing "Q", while e1 and e8 stay 0 because each king keeps one right.
    EXPECT_EQ(board.castle_rights, castle_white_short | castle_black_long);
    EXPECT_EQ(board.moved_count[sq_a1], 10);
    EXPECT_EQ(board.moved_count[sq_e1], 0);
    EXPECT_EQ(board.moved_count[sq_e8], 0);
    // With "-" the white king square e1 is also marked at 10 and no right is left.
    ASSERT_EQ(set_board_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", side, 0, &rest), 0);
    EXPECT_EQ(board.moved_count[sq_e1], 10);
    EXPECT_EQ(board.castle_rights, 0);
}

}  // namespace
