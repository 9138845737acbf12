// Move texts: SAN output with the shortest disambiguation, the move parser
// with its spellings, annotations and reasons, coordinates, numbers, scores.
#include "engine/board/notation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board_test_support.h"
#include "case_names.h"
#include "from_square_cases.h"
#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"

namespace {

using namespace vlek;

// Coordinate text of a move word.
std::string coord(move_word m) {
    char text[move_text_size];
    move_to_coord(m, text);
    return text;
}

// SAN of a coordinate move in the current position.
std::string san_of(const char* coord_text, int side) {
    // The parser accepts coordinate text. The move is then played because move_to_san works on the
    // position after the move, which is how the check and mate marks in the expected texts arise.
    const move_word m = parse_move(coord_text, side, nullptr, nullptr);
    // A refused text yields a marker string instead of SAN, so a table mismatch shows the failure.
    if (m == null_move) return "(no move)";
    char text[move_text_size];
    do_move(side, m);
    move_to_san(m, text);
    undo_move(side, m);
    return text;
}

// Each row gives a position, a move text, and either the coordinates it must parse to or the exact
// reason it must be refused with.
TEST(Notation, ParseTable) {
    vlek_test::init_engine();
    struct row {
        const char* fen;
        const char* text;
        const char* coords;  // expected move, or "" when refused
        const char* reason;  // expected reason when refused
    };
    const row rows[] = {
        // Pawn moves, coordinates and castling spellings.
        {"", "e4", "e2e4", ""},
        {"", "e2e4", "e2e4", ""},
        {"", "g1f3", "g1f3", ""},
        {"", "Nf3", "g1f3", ""},
        {"", "nf3", "g1f3", ""},
        {"", "e", "", "dont accept moves with only one char"},
        {"", "e5", "", "illegal move"},
        {"", "Zf3", "", "garbage at beginning of move"},
        {"", "xyz", "", "garbage at beginning of move"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "e1g1", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", "e1g1", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O-O", "", "bad castling move"},
        // Promotions.
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e8Q", "e7e8Q", ""},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=Q", "e7e8Q", ""},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e8q", "e7e8Q", ""},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", "e7e8Q", ""},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=N", "e7e8N", ""},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "exd8=R", "e7d8R", ""},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e8", "", "illegal move"},
        // Pawn against bishop on b-file letters.
        {"4k3/8/8/8/8/2n5/1P6/4B1K1 w - - 0 1", "bxc3", "b2c3", ""},
        {"4k3/8/8/8/8/2n5/1P6/4B1K1 w - - 0 1", "Bxc3", "e1c3", ""},
        {"4k3/8/8/8/8/2n5/8/4B1K1 w - - 0 1", "bxc3", "e1c3", ""},
        // Disambiguation.
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", "", "move is ambiguous"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2", ""},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2", ""},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "N1d2", "b1d2", ""},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "N3d2", "b3d2", ""},
        // Check marks must be true.
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "Nf3", "g1f3", ""},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "Nf3+", "", "illegal move"},
        {"4k3/8/8/8/8/8/8/4K2N w - - 0 1", "Ng3", "h1g3", ""},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Ra8+", "a1a8", ""},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Ra8#", "a1a8", ""},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Ra8++", "a1a8", ""},
        // A pinned piece cannot move.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "Nc3", "", "illegal move"},
    };
    // The check rows show that a check or mate mark is accepted whenever the move gives check
    // (Ra8# here is not mate) and refused when it does not. A lower-case b reads as the b-pawn
    // when that pawn can make the capture, and as the bishop otherwise.
    for (const row& r : rows) {
        // An empty FEN means the start position set up by init_engine.
        if (r.fen[0] == '\0')
            vlek_test::init_engine();
        else
            ASSERT_GE(vlek_test::set_fen(r.fen), 0) << r.fen;
        // The side is taken from the FEN: 1 when it contains " b ", otherwise 0.
        const int side =
            r.fen[0] != '\0' && std::string(r.fen).find(" b ") != std::string::npos ? 1 : 0;
        const char* reason = nullptr;
        // The parser must leave the position key as it found it, whether it accepts the text or
        // refuses it.
        const std::uint64_t key = board.position_key;
        const move_word m = parse_move(r.text, side, &reason, nullptr);
        EXPECT_EQ(board.position_key, key);
        if (r.coords[0] != '\0') {
            EXPECT_EQ(coord(m), r.coords) << r.fen << " " << r.text;
        } else {
            EXPECT_EQ(m, null_move) << r.fen << " " << r.text << " -> " << coord(m);
            EXPECT_STREQ(reason, r.reason) << r.fen << " " << r.text;
        }
    }
}

TEST(Notation, Annotations) {
    vlek_test::init_engine();
    struct row {
        const char* text;
        int code;
    };
    const row rows[] = {
        {"e4", 0},    {"e4!!", 3}, {"e4!", 2},   {"e4!?", 1},
        {"e4?!", -1}, {"e4?", -2}, {"e4??", -3}, {"e4=", 4},
    };
    for (const row& r : rows) {
        // The code starts at 99, so a parser that left it unset would fail even the plain "e4"
        // row.
        int code = 99;
        EXPECT_EQ(coord(parse_move(r.text, colour_white, nullptr, &code)), "e2e4") << r.text;
        EXPECT_EQ(code, r.code) << r.text;
    }
}

// The queens on a1, d1 and a4 all reach d4. The a1 queen shares its file with a4 and its rank with
// d1, so it needs both; d1 needs only its file and a4 only its rank.
TEST(Notation, SanOutputTable) {
    vlek_test::init_engine();
    struct row {
        const char* fen;
        const char* coords;
        const char* san;
    };
    const row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "e4"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", "Nf3"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "b1d2", "N1d2"},
        {"4k3/8/8/8/7Q/8/8/Q3K2Q b - - 0 1", "e8d7", "Kd7"},
        {"8/8/7k/8/Q7/8/8/Q2Q2K1 w - - 0 1", "a1d4", "Qa1d4"},
        {"8/8/7k/8/Q7/8/8/Q2Q2K1 w - - 0 1", "d1d4", "Qdd4"},
        {"8/8/7k/8/Q7/8/8/Q2Q2K1 w - - 0 1", "a4d4", "Q4d4"},
        {"1k6/8/8/8/Q6Q/8/8/4K3 w - - 0 1", "h4e4", "Qhe4"},
        {"1k6/8/8/8/7Q/8/8/Q3K3 w - - 0 1", "h4d4", "Qhd4"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8Q", "e8=Q+"},
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8N", "exd8=N"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
    };
    for (const row& r : rows) {
        const int side = vlek_test::set_fen(r.fen);
        ASSERT_GE(side, 0) << r.fen;
        EXPECT_EQ(san_of(r.coords, side), r.san) << r.fen << " " << r.coords;
    }
}

// Every legal move, written as SAN after being played, must parse back to the identical move word,
// flags included.
TEST(Notation, SanRoundTripsThroughTheParser) {
    vlek_test::init_engine();
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "1k6/8/8/8/Q6Q/8/8/Q3K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        const int side = vlek_test::set_fen(fen);
        // take_output is attached so that a refused FEN shows what the engine printed about it.
        ASSERT_GE(side, 0) << fen << vlek_test::take_output();
        move_entry list[256];
        const int n = generate_legal_moves(side, 0, list);
        for (int i = 0; i < n; ++i) {
            char text[move_text_size];
            do_move(side, list[i].move);
            move_to_san(list[i].move, text);
            undo_move(side, list[i].move);
            const char* reason = nullptr;
            EXPECT_EQ(parse_move(text, side, &reason, nullptr), list[i].move)
                << fen << " " << text << " " << reason;
        }
    }
}

TEST(Notation, CoordinatesNumbersAndScores) {
    vlek_test::init_engine();
    EXPECT_EQ(coord(null_move), "null");
    EXPECT_EQ(coord(make_promotion_word(52, 60, piece_queen)), "e7e8Q");
    char text[move_text_size];
    // move_number_offset is global and shifts the numbering. Zero makes ply 0 move 1.
    move_number_offset = 0;
    // Even plies give "N." for White and odd plies "N..." for Black, with N being ply / 2 + 1.
    move_number_text(colour_white, 0, text);
    EXPECT_STREQ(text, "1.");
    move_number_text(colour_black, 1, text);
    EXPECT_STREQ(text, "1...");
    move_number_text(colour_white, 2, text);
    EXPECT_STREQ(text, "2.");
    // space_in_PV adds a trailing space. It is global, so it is set back to 0 before the following
    // checks.
    space_in_PV = 1;
    move_number_text(colour_white, 2, text);
    EXPECT_STREQ(text, "2. ");
    space_in_PV = 0;

    struct row {
        int score;
        const char* pgn;
        const char* short_text;
    };
    // Plain scores print as hundredths with two decimals, so -150 gives -1.50.
    const row rows[] = {
        {29997, "Mat02", "+M02"}, {-29997, "-Mat01", "-M01"}, {25, "0.25", "0.25"},
        {-150, "-1.50", "-1.50"}, {0, "0.00", "0.00"},
    };
    for (const row& r : rows) {
        score_text_pgn(r.score, text);
        EXPECT_STREQ(text, r.pgn) << r.score;
        score_text_short(r.score, text, 0, 1);
        EXPECT_STREQ(text, r.short_text) << r.score;
    }
    // With the third argument 1, the short text carries the opposite sign, for mate scores and
    // plain scores alike.
    score_text_short(29997, text, 1, 1);
    EXPECT_STREQ(text, "-M02");
    score_text_short(25, text, 1, 1);
    EXPECT_STREQ(text, "-0.25");
    // An all-ones word is not a move and prints as "ERROR".
    move_to_san(0xFFFFFFFFu, text);
    EXPECT_STREQ(text, "ERROR");
}

TEST(Notation, FindLegalMoveAndCheckedText) {
    vlek_test::init_engine();
    int reps = -1;
    // Squares 12 and 28 are e2 and e4. The bare from/to word, without flags, is matched to the
    // generated move, and reps comes back 0.
    const move_word m = find_legal_move(colour_white, make_move_word(12, 28), reps);
    EXPECT_EQ(coord(m), "e2e4");
    EXPECT_EQ(reps, 0);
    // e2 to e5 matches no generated move, so null_move is returned.
    EXPECT_EQ(find_legal_move(colour_white, make_move_word(12, 36), reps), null_move);
    char text[move_text_size];
    // A from/to pair is written as SAN when a legal move matches. Otherwise, as with g1 to g3, it
    // is written as "invalid".
    move_to_text_checked(make_move_word(6, 21), text, colour_white);
    EXPECT_STREQ(text, "Nf3");
    move_to_text_checked(make_move_word(6, 22), text, colour_white);
    EXPECT_STREQ(text, "invalid");
    // A pinned knight's move is found but illegal.
    ASSERT_EQ(vlek_test::set_fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"), 0);
    // The pinned knight's move is rejected, so null_move is returned.
    EXPECT_EQ(find_legal_move(colour_white, make_move_word(12, 18), reps), null_move);
}

TEST(Notation, WhilePonderingTheParserReadsThePonderList) {
    vlek_test::init_engine();
    // The list and pieces of the initial position, with one move marked
    // illegal and one marked as giving check.
    static move_entry list[256];
    // ponder_parse keeps pointers into these two arrays until it is cleared at the end of the
    // test.
    static int pieces[64];
    const int n = generate_legal_moves(colour_white, 0, list);
    // Every entry first gets the legal mark, then e2e4 and d2d4 get their own marks.
    for (int i = 0; i < n; ++i) list[i].score = ponder_mark_legal;
    for (int i = 0; i < n; ++i) {
        if (coord(list[i].move) == "e2e4") list[i].score = ponder_mark_illegal;
        if (coord(list[i].move) == "d2d4") list[i].score = ponder_mark_check;
    }
    std::memcpy(pieces, board.board_piece, sizeof pieces);
    ponder_parse = {list, n, pieces};
    // The board itself is elsewhere (the ponder search runs on it).
    ASSERT_EQ(vlek_test::set_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    engine_state = 1;
    const char* reason = nullptr;
    EXPECT_EQ(coord(parse_move("Nf3", colour_white, &reason, nullptr)), "g1f3");
    EXPECT_EQ(coord(parse_move("g1f3", colour_white, &reason, nullptr)), "g1f3");
    EXPECT_EQ(parse_move("e4", colour_white, &reason, nullptr), null_move);
    EXPECT_STREQ(reason, "illegal move");
    // A check mark is accepted only on a move whose entry is marked as giving check, so d4+ passes
    // and c4+ fails.
    EXPECT_EQ(coord(parse_move("d4+", colour_white, &reason, nullptr)), "d2d4");
    EXPECT_EQ(parse_move("c4+", colour_white, &reason, nullptr), null_move);
    engine_state = 0;
    ponder_parse = {};
    // With pondering off, the board is read again, and bare kings have no knight move.
    EXPECT_EQ(parse_move("Nf3", colour_white, &reason, nullptr), null_move);
}

// A move text with an empty from-square is illegal, also while the engine
// ponders (the parser then reads the ponder list); SAN keeps its readings.
class NotationFromSquare : public ::testing::TestWithParam<vlek_test::FromSquareCase> {};

// Each case gives a position and a move text whose from-square is empty. The move must be refused
// with the key unchanged, and refused again when read from the ponder list.
TEST_P(NotationFromSquare, EmptyFromSquareIsAnIllegalMove) {
    const vlek_test::FromSquareCase& c = GetParam();
    vlek_test::init_engine();
    const int side = vlek_test::set_fen(c.fen);
    ASSERT_GE(side, 0) << c.fen;
    const std::uint64_t key = board.position_key;
    const char* reason = nullptr;
    const move_word m = parse_move(c.move, side, &reason, nullptr);
    EXPECT_EQ(m, null_move) << c.move << " read as " << coord(m);
    EXPECT_STREQ(reason, "illegal move");
    EXPECT_EQ(board.position_key, key);

    // The same from the ponder list of this position.
    static move_entry list[256];
    static int pieces[64];
    const int n = generate_legal_moves(side, 0, list);
    // Every move is marked legal, so no mark is what refuses the text.
    for (int i = 0; i < n; ++i) list[i].score = ponder_mark_legal;
    std::memcpy(pieces, board.board_piece, sizeof pieces);
    ponder_parse = {list, n, pieces};
    engine_state = 1;
    const move_word pondering = parse_move(c.move, side, &reason, nullptr);
    engine_state = 0;
    ponder_parse = {};
    EXPECT_EQ(pondering, null_move)
        << c.move << " read as " << coord(pondering) << " while pondering";
}

// NamedCase turns each case into a test name.
INSTANTIATE_TEST_SUITE_P(Moves, NotationFromSquare,
                         ::testing::ValuesIn(vlek_test::kEmptyFromSquareCases),
                         korvane::testing::NamedCase());

class NotationSan : public ::testing::TestWithParam<vlek_test::SanCase> {};

// Each case plays a SAN text from a position with White to move and compares the whole FEN
// afterwards, so the text must be read as the intended piece and square.
TEST_P(NotationSan, KeepsItsReading) {
    const vlek_test::SanCase& c = GetParam();
    vlek_test::init_engine();
    ASSERT_EQ(vlek_test::set_fen(c.fen), 0) << c.fen;
    const move_word m = parse_move(c.move, colour_white, nullptr, nullptr);
    ASSERT_NE(m, null_move) << c.move;
    do_move(colour_white, m);
    char fen[128];
    board_to_fen_full(colour_black, fen);
    EXPECT_EQ(std::string(fen), c.after) << c.move;
}

INSTANTIATE_TEST_SUITE_P(Moves, NotationSan, ::testing::ValuesIn(vlek_test::kSanCases),
                         korvane::testing::NamedCase());

// With width 12, "alpha, " leaves the column at 7. "beta, " would reach 13, so a newline goes
// first and the column restarts at 6. "gamma" then fits, ending at column 11.
TEST(Notation, AppendWrappedBreaksLinesAndStopsBeforeTheEnd) {
    char buffer[32] = "";
    int column = 0, total = 0;
    EXPECT_EQ(append_wrapped(buffer, "alpha, ", 12, sizeof buffer, column, total), 1);
    EXPECT_EQ(append_wrapped(buffer, "beta, ", 12, sizeof buffer, column, total), 1);
    EXPECT_STREQ(buffer, "alpha, \nbeta, ");
    EXPECT_EQ(column, 6);
    EXPECT_EQ(append_wrapped(buffer, "gamma", 12, sizeof buffer, column, total), 1);
    EXPECT_STREQ(buffer, "alpha, \nbeta, gamma");
    // The buffer holds 19 characters. Twelve more would make 31, which plus the terminator fills
    // the 32 bytes exactly, yet the call returns 0 and leaves the buffer untouched.
    EXPECT_EQ(append_wrapped(buffer, "0123456789AB", 80, sizeof buffer, column, total), 0);
    EXPECT_STREQ(buffer, "alpha, \nbeta, gamma");
    EXPECT_LT(std::strlen(buffer), sizeof buffer - 2);
}

TEST(Notation, OpenFileOrReport) {
    // Clears the captured output so the next read holds only the report.
    vlek_test::take_output();
    EXPECT_EQ(open_file_or_report("/nonexistent-dir/x.txt", "r"), nullptr);
    // The report names both the path and the mode it was opened with.
    EXPECT_EQ(vlek_test::take_output(),
              "Could not open \"/nonexistent-dir/x.txt\" in mode r: Winboard does not like my "
              "error message\n");
}

TEST(Notation, GuiTypeTwoWritesCoordinates) {
    vlek_test::init_engine();
    // gui_type 2 makes SAN output write coordinates. It is global, so it is set back to 0 and the
    // normal SAN is checked.
    gui_type = 2;
    EXPECT_EQ(san_of("g1f3", colour_white), "g1f3");
    gui_type = 0;
    EXPECT_EQ(san_of("g1f3", colour_white), "Nf3");
}

}  // namespace
