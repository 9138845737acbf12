// The tablebase glue over a recording probing layer: what the glue passes
// for a position (counts, square lists, en-passant square, colour flip),
// how it reads the answer, and how the directory and cache settings work.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/board/pv_text.h"
#include "engine/search/tablebase.h"
#include "engine/search/tb_probe_layer.h"
#include "engine/search/zobrist.h"

namespace {

// What the recording layer saw and what it answers.
struct FakeLayer {
    int pieces_found = 0;
    std::size_t cache_size = 0;
    int counts[10] = {};
    int table = 0;
    int present = 1;
    int side_asked = -1;
    int first[16] = {};
    int second[16] = {};
    int ep = -1;
    int flip = -1;
    int value = 0;
};
FakeLayer fake;

long record_index(const int* first, const int* second, int ep_square, int flip) {
    std::memcpy(fake.first, first, sizeof fake.first);
    std::memcpy(fake.second, second, sizeof fake.second);
    fake.ep = ep_square;
    fake.flip = flip;
    return 42;
}

}  // namespace

// The probing layer of this test binary replaces the one without tables.
namespace vlek::tb_layer {
int initialise(const char*) {
    return fake.pieces_found;
}
void set_cache(void*, std::size_t size) {
    fake.cache_size = size;
}
int find_table(const int counts[10]) {
    std::memcpy(fake.counts, counts, sizeof fake.counts);
    return fake.table;
}
int is_present(int, int side_to_move) {
    fake.side_asked = side_to_move;
    return fake.present;
}
index_function_t index_function(int, int) {
    return &record_index;
}
int probe(int, int, long index) {
    return index == 42 ? fake.value : kValueUnknown;
}
}  // namespace vlek::tb_layer

namespace {

using namespace vlek;

int side_to_move_of(const char* fen) {
    return std::strstr(fen, " b ") != nullptr ? 1 : 0;
}

void set_position(const char* fen) {
    static bool tables = false;
    if (!tables) {
        init_distance_tables();
        init_move_tables();
        init_zobrist();
        tables = true;
    }
    int side = 0;
    ASSERT_EQ(set_board_from_fen(fen, side, 0, nullptr), 0) << fen;
}

TEST(TablebaseGlue, CacheSizeIsOnlyRecordedWithoutTables) {
    fake = FakeLayer{};
    init_tablebases("none");
    EXPECT_EQ(tb_max_pieces, 0);
    cmd_egtb_cache("4M");
    EXPECT_EQ(egtb_cache_size, 4194304);
    EXPECT_EQ(fake.cache_size, 0u);
    fake.pieces_found = 5;
    init_tablebases("tables");
    EXPECT_EQ(tb_max_pieces, 5);
    EXPECT_EQ(fake.cache_size, 4194304u);
    fake.pieces_found = 0;
    init_tablebases("none");
    EXPECT_EQ(tb_max_pieces, 0);
}

TEST(TablebaseGlue, CountsListsAndEnPassantSquare) {
    fake = FakeLayer{};
    fake.table = 3;
    fake.value = 32640 + 17;
    // White: king e1, pawn e5, rook a1; Black: king e8, pawn d5 (just moved two squares).
    set_position("4k3/8/8/3pP3/8/8/8/R3K3 w - d6 0 1");
    int score = 0;
    ASSERT_EQ(probe_tablebase(0, &score), 1);
    EXPECT_EQ(score, 32657);
    const int counts[10] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<int>(fake.counts, fake.counts + 10),
              std::vector<int>(counts, counts + 10));
    EXPECT_EQ(fake.first[0], 36);    // e5 in the first pawn slot
    EXPECT_EQ(fake.first[9], 0);     // a1 in the first rook slot
    EXPECT_EQ(fake.first[15], 4);    // e1, the king
    EXPECT_EQ(fake.second[0], 35);   // d5
    EXPECT_EQ(fake.second[15], 60);  // e8
    EXPECT_EQ(fake.ep, 43);          // d6
    EXPECT_EQ(fake.flip, 0);
    EXPECT_EQ(fake.side_asked, 0);

    set_position("4k3/8/8/3p4/4P3/8/8/R3K3 w - - 0 1");
    ASSERT_EQ(probe_tablebase(0, &score), 1);
    EXPECT_EQ(fake.ep, 127);
}

TEST(TablebaseGlue, ColoursExchangedAndUnknownValues) {
    fake = FakeLayer{};
    fake.table = -8;
    fake.value = 0;
    set_position("4k3/8/8/8/8/8/q7/4K3 b - - 0 1");
    int score = 1;
    ASSERT_EQ(probe_tablebase(1, &score), 1);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(fake.flip, 1);
    EXPECT_EQ(fake.side_asked, 0);
    EXPECT_EQ(fake.first[12], 8);  // the black queen on a2 comes first
    EXPECT_EQ(fake.first[15], 60);
    EXPECT_EQ(fake.second[15], 4);

    fake.value = tb_layer::kValueUnknown;
    EXPECT_EQ(probe_tablebase(1, &score), 0);
    fake.value = 0;
    fake.present = 0;
    EXPECT_EQ(probe_tablebase(1, &score), 0);
    fake.table = 0;
    EXPECT_EQ(probe_tablebase(1, &score), 0);
}

// A line that ends in the tablebases goes on with the tables' best moves.
std::string annotated_line(const char* fen, const char* first_move) {
    set_position(fen);
    const move_word m = parse_move(first_move, side_to_move_of(fen), nullptr, nullptr);
    EXPECT_NE(m, 0u) << first_move;
    std::uint16_t line[pv_max_moves + 70] = {static_cast<std::uint16_t>(m & 0xFFFF),
                                             pv_continue_tablebase, pv_end};
    char text[pv_text_size];
    int result = 0;
    pv_to_text(line, text, 1, result);
    return text;
}

TEST(TablebaseAnnotation, DrawnTablesEndInARepetitionOrTheMaterial) {
    fake.pieces_found = 5;
    init_tablebases("tables");
    fake.table = 1;
    fake.present = 1;
    fake.value = 0;  // every position a draw: every move ties, none is marked
    const std::string rook = annotated_line("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Ra2");
    EXPECT_NE(rook.find("Ra2 {EGTB}"), std::string::npos) << rook;
    EXPECT_EQ(rook.find('!'), std::string::npos) << rook;
    EXPECT_TRUE(rook.find(" {repetition}") != std::string::npos ||
                rook.find(" {50 moves rule}") != std::string::npos)
        << rook;
    // A capture leaving bare kings ends the line at once.
    const std::string capture = annotated_line("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "Kxd2");
    EXPECT_NE(capture.find("Kxd2 {EGTB}"), std::string::npos) << capture;
    const std::string bishop = annotated_line("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "Bb2");
    EXPECT_NE(bishop.find(" {No mating material}"), std::string::npos) << bishop;
    fake.pieces_found = 0;
    init_tablebases("none");
}

TEST(TablebaseAnnotation, MissingPositionsAndStalemate) {
    fake.pieces_found = 5;
    init_tablebases("tables");
    fake.table = 1;
    fake.present = 0;  // no table answers
    const std::string missing = annotated_line("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Ra2");
    EXPECT_NE(missing.find(" {EGTB} {Not all positions found in TB}"), std::string::npos)
        << missing;
    fake.present = 1;
    fake.value = 0;
    // After Qc7 Black has no move and is not in check.
    const std::string stalemate = annotated_line("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "Qc7");
    EXPECT_NE(stalemate.find("Qc7 {EGTB} {Stalemate}"), std::string::npos) << stalemate;
    // Without the annotate flag the line stops at the tables.
    fake.pieces_found = 0;
    init_tablebases("none");
}

}  // namespace
