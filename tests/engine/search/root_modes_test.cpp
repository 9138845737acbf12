// The root search's special modes in the engine's own process: the
// first-move mode and kids mode draw from the engine's generator, so a
// seeded generator makes their moves known in advance.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/book/book.h"
#include "engine/eval/evaluate.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/output.h"
#include "engine/search/root_search.h"
#include "engine/search/search_params.h"
#include "engine/search/tt.h"
#include "engine/search/zobrist.h"
#include "engine/tools/game_record.h"

namespace {

using namespace vlek;

class RootModes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        init_distance_tables();
        init_move_tables();
        init_zobrist();
        init_eval_tables();
        init_output_channels();
        for (int level = 0; level < kOutputLevels; ++level) output_state.channels[level] = 0;
        clocks_init();
        alloc_hash_table(1 << 20);
    }
    void SetUp() override {
        new_game(1);
        side_to_move = 0;
        driver.use_book = 0;
        halvec_mode = 0;
        kids_mode = 0;
        search_params.node_limit = 3000;
        search_params.depth_limit = 0;
    }
    void TearDown() override {
        halvec_mode = 0;
        kids_mode = 0;
        search_params.node_limit = -1;
    }
    std::string search(int& flags) {
        int depth = 0;
        return search(flags, depth);
    }
    std::string search(int& flags, int& depth) {
        int score = 0;
        int iteration_score = 0;
        const move_word move =
            static_cast<move_word>(think(side_to_move, flags, score, iteration_score, depth));
        char text[move_text_size];
        move_to_coord(move, text);
        return text;
    }
    void play(const std::string& coordinates) {
        const move_word m = parse_move(coordinates.c_str(), side_to_move, nullptr, nullptr);
        ASSERT_NE(m, 0u) << coordinates;
        play_and_record_move(side_to_move, m, no_score, 0);
        side_to_move ^= 1;
    }
};

TEST_F(RootModes, FirstMoveModeByTheGeneratorAndItsMirror) {
    struct Case {
        std::uint32_t seed;
        const char* white;
        const char* black;
    };
    // The first value of the generator after the seed decides: odd c2-c4, even f2-f4.
    Case cases[] = {{1, "", ""}, {2, "", ""}, {3, "", ""}, {4, "", ""}, {77, "", ""}};
    for (Case& c : cases) {
        rng_seed(c.seed);
        const bool odd = (rng_next() & 1u) != 0;
        c.white = odd ? "c2c4" : "f2f4";
        c.black = odd ? "c7c5" : "f7f5";
    }
    for (const Case& c : cases) {
        new_game(1);
        side_to_move = 0;
        halvec_mode = 3;
        rng_seed(c.seed);
        int flags = 0;
        EXPECT_EQ(search(flags), c.white) << c.seed;
        EXPECT_EQ(flags, kThinkBook);
        play(c.white);
        EXPECT_EQ(search(flags), c.black) << c.seed;
        play(c.black);
        // From the second move on the search plays.
        search(flags);
        EXPECT_NE(flags & kThinkSearched, 0) << c.seed;
    }
    // Only bit 2: White searches, Black mirrors the search's move when it can.
    new_game(1);
    side_to_move = 0;
    halvec_mode = 2;
    play("g1f3");
    int flags = 0;
    EXPECT_EQ(search(flags), "g8f6");
    // Not from the initial position: no first-move mode.
    int side = 0;
    ASSERT_EQ(set_board_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", side,
                                 0, nullptr),
              0);
    halvec_mode = 1;
    search(flags);
    EXPECT_NE(flags & kThinkSearched, 0);
}

// Kids mode 1 plays the root list's entry that the generator's next value
// (modulo the 20 moves at the start) picks, without a search; seeds whose
// values give the same entry give the same move, others another one.
TEST_F(RootModes, KidsModePlaysTheGeneratorsEntryOfTheRootList) {
    struct Case {
        std::uint32_t seed;
        std::uint32_t entry;
        std::string move;
    };
    std::vector<Case> cases;
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        rng_seed(seed);
        cases.push_back({seed, rng_next() % 20u, ""});
    }
    kids_mode = 1;
    for (Case& c : cases) {
        new_game(1);
        side_to_move = 0;
        rng_seed(c.seed);
        int flags = 0;
        c.move = search(flags);
        EXPECT_EQ(flags & kThinkSearched, 0) << c.seed;
        EXPECT_NE(parse_move(c.move.c_str(), 0, nullptr, nullptr), 0u) << c.move;
    }
    std::set<std::uint32_t> entries;
    std::set<std::string> moves;
    for (const Case& a : cases) {
        entries.insert(a.entry);
        moves.insert(a.move);
        for (const Case& b : cases)
            EXPECT_EQ(a.entry == b.entry, a.move == b.move)
                << "seeds " << a.seed << " and " << b.seed << ": " << a.move << " " << b.move;
    }
    EXPECT_EQ(moves.size(), entries.size());
    EXPECT_GT(entries.size(), 1u);
}

// Any other kids mode searches, but only one iteration.
TEST_F(RootModes, KidsModeTwoSearchesOneIteration) {
    for (const int mode : {0, 2}) {
        kids_mode = mode;
        new_game(1);
        side_to_move = 0;
        search_params.node_limit = 200'000;
        search_params.depth_limit = 3;
        int flags = 0;
        int depth = 0;
        search(flags, depth);
        EXPECT_NE(flags & kThinkSearched, 0) << "kids_mode " << mode;
        EXPECT_EQ(depth, mode == 0 ? 3 : 1) << "kids_mode " << mode;
    }
}

}  // namespace
