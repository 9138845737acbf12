// The book browser's move buttons number the moves of the line played, also
// at a record that the line reached by a transposition (whose stored ply is
// that of the first game through it).
#include "book_fixture.h"
#include "chess/fen.h"
#include "openings/book_browser.h"

#include <deque>

namespace korvane::openings {
namespace {

const std::string initial_position = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const std::string after_d4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1";

// The first game reaches 1.e4 e5 only after its knights went out and back:
// the records of 1.e4 and 1.e4 e5 keep its plies (4 and 5). At depth 7 the
// book ends before the position after its 4.Bc4.
std::string write_transposing_book(const korvane::testing::ScratchDir& dir)
{
    return test::write_book(dir, {{"g1f3 g8f6 f3g1 f6g8 e2e4 e7e5 f1c4 g8f6", 0}, {"e2e4 e7e5 g1f3", 0}}, 7);
}

// A game that shows fen at its end.
std::unique_ptr<chess::GameState> game_at(const std::string& fen, chess::WindowServices& window)
{
    auto g = std::make_unique<chess::GameState>();
    g->window = &window;
    g->options.use_figurines = false;
    EXPECT_FALSE(chess::read_fen(*g, fen).has_value());
    g->ply_count = 0;
    g->current_ply = -1;
    EXPECT_FALSE(chess::save_position(*g, -1));
    return g;
}

// The record of a position.
std::int32_t record_of(const std::string& book, const std::string& fen)
{
    chess::HeadlessWindow quiet;
    auto g = game_at(fen, quiet);
    chess::make_position_key(*g);
    BookMoves found{};
    std::string eco;
    return probe_book(book, g->current_cbk_entry, found, eco, quiet);
}

struct NumberCase {
    const char* name;
    std::string game_fen;            // the game on the board
    std::string start;               // the position of the record the walk starts at
    bool set_board;
    std::vector<int> answers;        // buttons (1..8), Back (9); Exit ends the walk
    // Per record shown: the caption of its first button.
    std::vector<std::string> captions;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class BrowserNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(BrowserNumbers, FollowTheLinePlayed)
{
    const NumberCase& c = GetParam();
    korvane::testing::ScratchDir dir;
    const std::string book = write_transposing_book(dir);
    chess::HeadlessWindow window;
    auto g = game_at(c.game_fen, window);
    const std::int32_t first = record_of(book, c.start);
    ASSERT_GT(first, 0);
    std::deque<int> answers(c.answers.begin(), c.answers.end());
    std::vector<std::string> captions;
    BrowseHost host;
    host.show = [&](const BrowseView& view) {
        captions.push_back(view.buttons[0]);
        if (answers.empty()) return browse_exit;
        const int a = answers.front();
        answers.pop_front();
        return a;
    };
    show_book_position(first, c.set_board, *g, book, host);
    EXPECT_EQ(captions, c.captions);
}

INSTANTIATE_TEST_SUITE_P(
    Book, BrowserNumbers,
    ::testing::Values(
        // From the board at the game's start: the moves enter the game.
        NumberCase{"FromTheGame", initial_position, initial_position, false, {1, 1}, {"1.e2-e4", "1...e7-e5", "2.Bf1-c4"}},
        // From the root with the board set, away from the game (which
        // began 1.d4): the game is left alone.
        NumberCase{"AwayFromTheGame", after_d4, initial_position, true, {1, 1}, {"1.e2-e4", "1...e7-e5", "2.Bf1-c4"}},
        // Back to the root and down again: still the line's numbers.
        NumberCase{"BackAndDownAgain", after_d4, initial_position, true, {1, browse_back, 1}, {"1.e2-e4", "1...e7-e5", "1.e2-e4", "1...e7-e5"}},
        // A record shown by its number has no line before it: its own ply.
        NumberCase{"ShownByItsNumber", after_d4, after_e4, true, {1}, {"3...e7-e5", "4.Bf1-c4"}},
        // A move out of the book shows the record again, numbered as before.
        NumberCase{"MoveOutOfTheBook", after_d4, initial_position, true, {1, 1, 1}, {"1.e2-e4", "1...e7-e5", "2.Bf1-c4", "2.Bf1-c4"}}),
    [](const ::testing::TestParamInfo<NumberCase>& param_info) { return std::string(param_info.param.name); });

// After a walk the board shows the game's position again: the one shown
// before the walk when the game was left alone, its new last position when
// the walk added moves to it; the ECO panel names the game's code again.
struct EndCase {
    const char* name;
    std::string game_fen;
    std::string start;
    bool set_board;
    std::vector<int> answers;
    int plies;  // the game's plies after the walk
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class BrowserEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(BrowserEnd, ShowsTheGamesPositionAgain)
{
    const EndCase& c = GetParam();
    korvane::testing::ScratchDir dir;
    const std::string book = write_transposing_book(dir);
    chess::HeadlessWindow window;
    auto g = game_at(c.game_fen, window);
    g->header.hdr_eco = "A40";
    const chess::Position before = g->level();
    const std::int32_t first = record_of(book, c.start);
    ASSERT_GT(first, 0);
    std::deque<int> answers(c.answers.begin(), c.answers.end());
    BrowseHost host;
    host.show = [&](const BrowseView&) {
        if (answers.empty()) return browse_exit;
        const int a = answers.front();
        answers.pop_front();
        return a;
    };
    show_book_position(first, c.set_board, *g, book, host);
    EXPECT_EQ(g->ply_count, c.plies);
    EXPECT_EQ(g->current_ply, c.plies - 1);
    EXPECT_TRUE(board_shows_game_position(*g));
    EXPECT_EQ(window.status_panel(9), "A40") << "the ECO panel names the game's code again";
    if (c.plies == 0) {
        EXPECT_EQ(g->level(), before);
    } else {
        EXPECT_EQ(g->level().cells, g->ply_history[c.plies - 1].cells);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Book, BrowserEnd,
    ::testing::Values(
        EndCase{"AwayFromTheGame", after_d4, initial_position, true, {1, 1}, 0},
        EndCase{"BackAndDownAgain", after_d4, initial_position, true, {1, browse_back, 1}, 0},
        EndCase{"MovesEnterTheGame", initial_position, initial_position, false, {1, 1}, 2},
        EndCase{"EnteredThenBackAway", initial_position, initial_position, false, {1, browse_back, browse_back}, 1}),
    [](const ::testing::TestParamInfo<EndCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace korvane::openings
