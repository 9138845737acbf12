// Stepping through shown games with every navigation key, the caret, the
// buttons, chart points and training mode, comparing the board and the FEN
// box at every ply with pgn-extract's FEN for the same moves.
#include <algorithm>
#include <map>

#include "case_names.h"
#include "chess/fen.h"
#include "navigation_fixture.h"

namespace korvane::navigation::test {
namespace {

using chess::fen_of;

// The oracle's FEN for every ply with a move of a shown game.
std::map<int, std::string> oracle_fens(const ShownGame& s, const std::string& moves) {
    // pgn-extract writes one FEN per move in text order, variations included, so the k-th FEN is
    // paired with the k-th ply that holds a move; this relies on move_plies() giving stream order.
    // On a count mismatch the failure is reported, and the map still gets the common prefix.
    const std::vector<std::string> fens = pgn_extract_fens(moves);
    const std::vector<int> plies = s.move_plies();
    EXPECT_EQ(fens.size(), plies.size());
    std::map<int, std::string> out;
    for (std::size_t k = 0; k < plies.size() && k < fens.size(); ++k) out[plies[k]] = fens[k];
    return out;
}

// The board model and the FEN box both show the position of the current ply.
void expect_current_position(const ShownGame& s, const std::map<int, std::string>& oracle,
                             const std::string& where) {
    const int ply = s.g->current_ply;
    // Ply -1 is the start position, which has no oracle entry; for any other ply at() throws if
    // the oracle gave no FEN for it, so a shown ply outside move_plies() fails loudly.
    const std::string expected = ply < 0 ? start_fen : oracle.at(ply);
    // The e.p. field after a castling move or a null move is not compared:
    // pgn-extract keeps the square of the double step across a null move.
    const std::string& move = ply < 0 ? std::string() : s.g->move_text[ply];
    const bool compare_ep = move != "O-O" && move != "O-O-O" && move != "--";
    const std::string where_ply = where + " at ply " + std::to_string(ply) + " " + move;
    // Both the FEN the window last drew and the FEN of the model's current level are checked, so a
    // board drawn from a stale model, or a model never drawn, fails.
    expect_same_position(s.window.drawn_fen, expected, compare_ep, where_ply + " (FEN box)");
    expect_same_position(fen_of(s.g->level()), expected, compare_ep, where_ply + " (board)");
}

// A shown game the oracle tests step through, with its name.
struct OracleGame {
    const char* name;
    std::string moves;
};

class NavigationOracle : public ::testing::TestWithParam<OracleGame> {
  protected:
    // Skipping here skips every parameterized case when the build found no pgn-extract binary.
    void SetUp() override {
        if (!have_pgn_extract()) GTEST_SKIP() << "pgn-extract is not installed";
    }
};

// The main-line moves in stream order: plies with text at variation level 0, as Enter, Space and
// the chart points walk them.
std::vector<int> main_line_plies(const ShownGame& s) {
    std::vector<int> out;
    for (int p : s.move_plies()) {
        if (s.g->variation_level[p] == 0) out.push_back(p);
    }
    return out;
}

TEST_P(NavigationOracle, ForwardKeysVisitEveryMoveInStreamOrder) {
    // F and the Right and Down arrows must all enter variations and visit every move. The step
    // limit of four per ply only stops a key that never ends; the normal exit is the first press
    // that leaves the ply unchanged.
    for (int key : {vk_f, vk_right, vk_down}) {
        ShownGame s(GetParam().moves);
        const auto oracle = oracle_fens(s, GetParam().moves);
        expect_current_position(s, oracle, "shown");
        std::vector<int> visited;
        for (int step = 0; step < 4 * s.g->ply_count; ++step) {
            // An arrow key moves the caret of the text to the selection's end first.
            if (key != vk_f) s.window.selection_start += s.window.selection_length;
            const int before = s.g->current_ply;
            // press() hands back the key code after key_down, and 0 means the navigation swallowed
            // the key.
            const int left = s.press(key);
            if (s.g->current_ply == before) break;
            EXPECT_EQ(left, 0);
            visited.push_back(s.g->current_ply);
            expect_current_position(s, oracle, "key " + std::to_string(key));
        }
        // Equality with move_plies() means no move was skipped, repeated or visited out of stream
        // order.
        EXPECT_EQ(visited, s.move_plies()) << "key " << key;
    }
}

TEST_P(NavigationOracle, EnterAndSpaceFollowTheMainLine) {
    // Enter and Space stop at the first press that is not swallowed, which is the end of the main
    // line.
    for (int key : {vk_enter, vk_space}) {
        ShownGame s(GetParam().moves);
        const auto oracle = oracle_fens(s, GetParam().moves);
        std::vector<int> visited;
        while (s.press(key) == 0) {
            visited.push_back(s.g->current_ply);
            expect_current_position(s, oracle, "key " + std::to_string(key));
        }
        EXPECT_EQ(visited, main_line_plies(s)) << "key " << key;
        // At the end of the line the key comes back unchanged, so the text control can still act
        // on it.
        EXPECT_EQ(s.press(key), key) << "at the end the key is not swallowed";
    }
}

// Each V press must land on a ply whose level differs from the previous one, and both the
// navigation's line level and the game's variation depth must follow it; each of the three games
// gives at least three such steps.
TEST_P(NavigationOracle, VChangesTheLevelAtEveryStep) {
    ShownGame s(GetParam().moves);
    const auto oracle = oracle_fens(s, GetParam().moves);
    int steps = 0;
    int level = 0;
    while (s.press(vk_v) == 0) {
        const int ply = s.g->current_ply;
        if (steps > 0) {
            EXPECT_NE(s.g->variation_level[ply], level);
        }
        level = s.g->variation_level[ply];
        EXPECT_EQ(s.nav.state.current_line_level, level);
        EXPECT_EQ(s.g->variation_depth, level);
        expect_current_position(s, oracle, "V");
        ++steps;
    }
    EXPECT_GE(steps, 3);
}

TEST_P(NavigationOracle, BackKeysReturnThroughEveryMoveToTheStart) {
    for (int key : {vk_left, vk_up, vk_b}) {
        ShownGame s(GetParam().moves);
        const auto oracle = oracle_fens(s, GetParam().moves);
        // E moves to the last move first, so the back keys have the whole stream to walk.
        EXPECT_EQ(s.press(vk_e), 0);
        std::vector<int> visited{s.g->current_ply};
        expect_current_position(s, oracle, "E");
        while (s.press(key) == 0) {
            visited.push_back(s.g->current_ply);
            expect_current_position(s, oracle, "key " + std::to_string(key));
        }
        std::vector<int> expected = s.move_plies();
        std::reverse(expected.begin(), expected.end());
        // The back keys visit the moves in exactly the reverse of the forward order, variations
        // included, ending on the start.
        EXPECT_EQ(visited, expected);
        // The last back step shows the start position with its own side to move.
        EXPECT_EQ(s.g->current_ply, -1);
        expect_current_position(s, oracle, "start");
        EXPECT_EQ(s.window.selection_start, 0);
        // The start selection covers the text from position 0 up to one before the first ply's
        // stored text position, i.e. everything before the first move.
        EXPECT_EQ(s.window.selection_length, s.g->ply_text_pos[0] - 1);
    }
}

TEST_P(NavigationOracle, PageAndLineKeysGoToStartAndEnd) {
    ShownGame s(GetParam().moves);
    const auto oracle = oracle_fens(s, GetParam().moves);
    // The end keys land on the last move in stream order, which may sit in a variation rather than
    // on the main line.
    const int last = s.move_plies().back();
    for (int key : {vk_end, vk_page_down, vk_e}) {
        // S resets to the start before each end key; a start key may come back unswallowed (see
        // below), but if it was swallowed the game must still be at ply -1.
        ASSERT_FALSE(s.press(vk_s) == 0 && s.g->current_ply != -1);
        EXPECT_EQ(s.press(key), 0);
        EXPECT_EQ(s.g->current_ply, last);
        expect_current_position(s, oracle, "end key " + std::to_string(key));
    }
    for (int key : {vk_home, vk_page_up, vk_s}) {
        // Home, Page Up and S all come back as S, so the caller sees one start key whichever was
        // pressed.
        EXPECT_EQ(s.press(key), vk_s) << "start keys become S and are not swallowed";
        EXPECT_EQ(s.g->current_ply, -1);
        expect_current_position(s, oracle, "start key " + std::to_string(key));
        // Going back to the end makes the next start key begin from the last move, not from the
        // start.
        EXPECT_EQ(s.press(vk_e), 0);
    }
}

TEST_P(NavigationOracle, CaretClickShowsThePlyUnderIt) {
    ShownGame s(GetParam().moves);
    const auto oracle = oracle_fens(s, GetParam().moves);
    for (int ply : s.move_plies()) {
        // The caret after the first character of the ply's text.
        s.window.selection_start = s.g->ply_text_pos[ply];
        s.window.selection_length = 0;
        // sel_change() reads the caret the test just placed and picks the ply whose text holds it.
        s.nav.sel_change();
        EXPECT_EQ(s.g->current_ply, ply);
        EXPECT_EQ(s.nav.state.current_line_level, s.g->variation_level[ply]);
        EXPECT_EQ(s.window.selection_start, s.g->ply_text_pos[ply] - 1);
        // After the click the selection is widened to the ply's whole text, starting one before
        // its stored position and running its stored length.
        EXPECT_EQ(s.window.selection_length, s.g->ply_text_len[ply]);
        expect_current_position(s, oracle, "click");
    }
    // A right click never moves the current ply.
    const int before = s.g->current_ply;
    // mouse_down(true) marks the right button as held, and a caret change during it is ignored.
    s.nav.mouse_down(true);
    s.window.selection_start = s.g->ply_text_pos[0];
    s.nav.sel_change();
    EXPECT_EQ(s.g->current_ply, before);
    // A click in the header line shows the start position.
    s.nav.mouse_down(false);
    // Position 2 lies in the header line, before any ply's text.
    s.window.selection_start = 2;
    s.nav.sel_change();
    EXPECT_EQ(s.g->current_ply, -1);
    expect_current_position(s, oracle, "header click");
}

TEST_P(NavigationOracle, ChartPointsJumpToMainLinePlies) {
    ShownGame s(GetParam().moves);
    const auto oracle = oracle_fens(s, GetParam().moves);
    const std::vector<int> main = main_line_plies(s);
    for (std::size_t n = 1; n <= main.size(); ++n) {
        s.nav.chart_point_selected(static_cast<int>(n));
        // Chart point n, counted from 1, is the n-th main-line ply, and the chart marker is set to
        // n.
        EXPECT_EQ(s.g->current_ply, main[n - 1]);
        EXPECT_EQ(s.window.chart_marker, static_cast<int>(n));
        expect_current_position(s, oracle, "chart point " + std::to_string(n));
    }
    // A point beyond the main line shows the current ply again.
    s.nav.chart_point_selected(static_cast<int>(main.size()) + 5);
    // After the loop the current ply is the last main-line ply, so an out-of-range point leaves it
    // there.
    EXPECT_EQ(s.g->current_ply, main.back());
    expect_current_position(s, oracle, "chart point beyond");
}

TEST_P(NavigationOracle, TrainingStepsUncoverTheGame) {
    for (NavigationButton button : {NavigationButton::ahead, NavigationButton::next_variation}) {
        // The second argument turns on training mode: the move text starts empty and each step
        // reveals the game only up to the reached ply.
        ShownGame s(GetParam().moves, true);
        const auto oracle = oracle_fens(s, GetParam().moves);
        EXPECT_EQ(s.window.move_text_plain(), "");
        std::vector<int> visited;
        // Two steps per ply only bounds a broken button; the loop ends when a click leaves the ply
        // unchanged.
        for (int step = 0; step < 2 * s.g->ply_count; ++step) {
            const int before = s.g->current_ply;
            s.nav.button_click(button);
            if (s.g->current_ply == before) break;
            visited.push_back(s.g->current_ply);
            expect_current_position(s, oracle, "training");
            // The text holds the game up to the ply, which is selected.
            const std::string text = s.window.move_text_plain();
            EXPECT_EQ(s.window.selection_start, s.g->ply_text_pos[s.g->current_ply] - 1);
            // The selected ply must lie inside the revealed text, so the selection never runs past
            // its end.
            EXPECT_LE(s.window.selection_start + s.window.selection_length,
                      static_cast<int>(text.size()));
        }
        EXPECT_EQ(visited, s.move_plies());
    }
    ShownGame s(GetParam().moves, true);
    const auto oracle = oracle_fens(s, GetParam().moves);
    // The main-line button may leave the game at the start, so the position is checked only once a
    // move is shown.
    for (int step = 0; step < s.g->ply_count; ++step) {
        s.nav.button_click(NavigationButton::main_line);
        if (s.g->current_ply >= 0) {
            expect_current_position(s, oracle, "training main");
        }
    }
    // Start, back and end still navigate in training mode.
    s.nav.button_click(NavigationButton::start);
    EXPECT_EQ(s.g->current_ply, -1);
    expect_current_position(s, oracle, "training start");
}

// Each oracle test runs once for each of the three games, the case named by its OracleGame entry.
INSTANTIATE_TEST_SUITE_P(Games, NavigationOracle,
                         ::testing::Values(OracleGame{"NestedVariations", nested_game},
                                           OracleGame{"Promotions", promotion_game},
                                           OracleGame{"NullMoveInAVariation", null_move_game}),
                         korvane::testing::NamedCase());

// A set-up game with Black to move: the start is move 1 (not 2), and every
// ply forward and back has the oracle's move number.
TEST(NavigationSetUp, BlackToMoveStartsAtMoveOne) {
    if (!have_pgn_extract()) GTEST_SKIP() << "pgn-extract is not installed";
    // Black to move with all castling rights and the white pawn on e5, so the main line holds
    // castlings on both sides and the variation holds a double step that exf6 answers.
    const std::string fen = "r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R b KQkq - 0 1";
    const std::string moves = "O-O-O ( f5 exf6 ) f4 d4 O-O g5 fxg5";
    // Passing setup_fen makes the fixture load the game as a set-up game instead of from the
    // initial position.
    ShownGame s(moves, false, fen);
    const std::vector<std::string> fens = pgn_extract_fens(moves, fen);
    const std::vector<int> plies = s.move_plies();
    ASSERT_EQ(fens.size(), plies.size());
    EXPECT_EQ(s.window.drawn_fen, fen);
    // Before any move, both the drawn FEN and the model's FEN equal the set-up FEN string exactly.
    EXPECT_EQ(fen_of(s.g->level()), fen);
    std::size_t k = 0;
    while (s.press(vk_f) == 0) {
        ASSERT_LT(k, plies.size());
        EXPECT_EQ(s.g->current_ply, plies[k]);
        const std::string& move = s.g->move_text[s.g->current_ply];
        // Only castling is exempt here: this game holds no null move.
        const bool compare_ep = move != "O-O" && move != "O-O-O";
        expect_same_position(s.window.drawn_fen, fens[k], compare_ep, "F " + move);
        ++k;
    }
    EXPECT_EQ(k, plies.size());
    // B is pressed until it is not swallowed, which happens once the start is reached.
    while (s.press(vk_b) == 0) {
    }
    EXPECT_EQ(s.g->current_ply, -1);
    // The full string is compared, so the start also restores Black to move and move number 1.
    EXPECT_EQ(s.window.drawn_fen, fen);
}

// --- without the oracle --------------------------------------------------

TEST(Navigation, PlainStepsAnimateCastlingEnPassantAndPromotion) {
    ShownGame s(nested_game);
    // Returns the main-line ply with the given move text, or -1 so that the at() lookups below
    // throw.
    const auto find_ply = [&](const std::string& text) {
        for (int p : s.move_plies()) {
            if (s.g->move_text[p] == text && s.g->variation_level[p] == 0) return p;
        }
        return -1;
    };
    using Anim = chess::HeadlessWindow::Animation;
    // Compares the from, to and captured-square fields in that order, plus the piece letter; the
    // numbers index the position array, whose playing squares begin at 3 as the fixture's set-up
    // loop reads them.
    const auto same = [](const Anim& a, std::vector<int> v, const std::string& letter) {
        return a.fr == v[0] && a.ff == v[1] && a.tr == v[2] && a.tf == v[3] && a.cr == v[4] &&
               a.cf == v[5] && a.letter == letter;
    };
    // Enter on the main line animates every step, also over a variation.
    std::map<int, std::vector<Anim>> shown;
    while (true) {
        const std::size_t before = s.window.animations.size();
        if (s.press(vk_enter) != 0) break;
        // Only the animations added by this one Enter press are stored for the reached ply.
        shown[s.g->current_ply] = std::vector<Anim>(
            s.window.animations.begin() + static_cast<long>(before), s.window.animations.end());
    }
    const auto& castle = shown.at(find_ply("O-O"));
    ASSERT_EQ(castle.size(), 2u);
    // Castling animates the king first, two columns along its row, then the rook, which jumps over
    // it.
    EXPECT_TRUE(same(castle[0], {3, 7, 3, 9, 0, 0}, "K"));
    EXPECT_TRUE(same(castle[1], {3, 10, 3, 8, 0, 0}, "R"));
    const auto& long_castle = shown.at(find_ply("O-O-O"));
    ASSERT_EQ(long_castle.size(), 2u);
    EXPECT_TRUE(same(long_castle[0], {10, 7, 10, 5, 0, 0}, "K"));
    EXPECT_TRUE(same(long_castle[1], {10, 3, 10, 6, 0, 0}, "R"));
    const auto& ep = shown.at(find_ply("e5xd6e.p."));
    ASSERT_EQ(ep.size(), 1u);
    // En passant is one pawn animation with an empty letter; the captured pawn's square is given
    // apart from the destination, since it differs from it.
    EXPECT_TRUE(same(ep[0], {7, 7, 8, 6, 7, 6}, ""));
    const auto& knight = shown.at(find_ply("Ng1-f3"));
    ASSERT_EQ(knight.size(), 1u);
    EXPECT_TRUE(same(knight[0], {3, 9, 5, 8, 0, 0}, "N"));

    ShownGame p(promotion_game);
    std::vector<Anim> last;
    while (true) {
        const std::size_t before = p.window.animations.size();
        if (p.press(vk_enter) != 0) break;
        // Only the promotion step is kept; its single animation carries the promoted piece's
        // letter, Q, not a pawn's.
        if (p.g->move_text[p.g->current_ply] == "b7xa8=Q") {
            last.assign(p.window.animations.begin() + static_cast<long>(before),
                        p.window.animations.end());
        }
    }
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(same(last[0], {9, 4, 10, 3, 0, 0}, "Q"));
}

TEST(Navigation, JumpsDrawWithoutAnimation) {
    ShownGame s(nested_game);
    EXPECT_EQ(s.press(vk_f), 0);  // ply 0: plain
    // Stepping onto ply 0 with F adds exactly one animation.
    EXPECT_EQ(s.window.animations.size(), 1u);
    const int drawn = s.window.boards_drawn;
    EXPECT_EQ(s.press(vk_e), 0);
    EXPECT_EQ(s.window.animations.size(), 1u);
    // E jumps to the end: no new animation, the board drawn once, the last move shown in the
    // status and skip_form_paint set.
    EXPECT_EQ(s.window.boards_drawn, drawn + 1);
    EXPECT_FALSE(s.window.move_statuses.empty());
    EXPECT_EQ(s.window.move_statuses.back(), "h6");
    EXPECT_TRUE(s.nav.state.skip_form_paint);
}

TEST(Navigation, EnterAnimatesOverAVariationSpaceDoesNot) {
    for (int key : {vk_enter, vk_space}) {
        ShownGame s(nested_game);
        EXPECT_EQ(s.press(key), 0);
        EXPECT_EQ(s.press(key), 0);
        // After two steps the game is on 1...e5, which a variation follows in the stream.
        ASSERT_EQ(s.g->current_ply, 1);  // 1...e5, a variation follows
        const std::size_t animations = s.window.animations.size();
        EXPECT_EQ(s.press(key), 0);
        EXPECT_EQ(s.g->move_text[s.g->current_ply], "Ng1-f3");
        EXPECT_EQ(s.g->variation_level[s.g->current_ply], 0);
        // Both keys skip the variation and reach Ng1-f3, but only Enter animates that step.
        EXPECT_EQ(s.window.animations.size(), animations + (key == vk_enter ? 1 : 0))
            << "key " << key;
    }
}

TEST(Navigation, BackOutOfAVariationKeepsItsLevel) {
    ShownGame s(nested_game);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.press(vk_f), 0);
    // Three F presses reach 1...c5, the variation's first move, at level 1.
    ASSERT_EQ(s.g->current_ply, 3);  // 1...c5
    EXPECT_EQ(s.nav.state.current_line_level, 1);
    EXPECT_EQ(s.press(vk_left), 0);
    EXPECT_EQ(s.g->current_ply, 1);
    EXPECT_EQ(s.g->variation_depth, 0);
    // Left leaves the variation for 1...e5, depth 0, but the line level stays 1.
    EXPECT_EQ(s.nav.state.current_line_level, 1);
    // Enter still accepts the plies of level 1: the variation's first move.
    EXPECT_EQ(s.press(vk_enter), 0);
    EXPECT_EQ(s.g->current_ply, 3);
}

TEST(Navigation, StepOntoANullMoveShowsItsPosition) {
    ShownGame s(null_move_game);
    int null_ply = -1;
    while (s.press(vk_f) == 0) {
        if (s.g->move_text[s.g->current_ply] == "--") {
            null_ply = s.g->current_ply;
            break;
        }
    }
    ASSERT_GE(null_ply, 0);
    // The position after 1.e4 e5 with White having passed: Black to move.
    const std::vector<std::string> f = split_words(s.window.drawn_fen);
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0], "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR");
    EXPECT_EQ(f[1], "b");
    EXPECT_EQ(s.window.drawn_fen, fen_of(s.g->level()));
}

TEST(Navigation, EmptyGameOnlyClosesTheCommentBox) {
    ShownGame s("");
    const int drawn = s.window.boards_drawn;
    // Page Up still becomes S, and no board is drawn, but each of the three presses closes the
    // comment box.
    EXPECT_EQ(s.press(vk_page_up), vk_s);
    EXPECT_EQ(s.press(vk_f), vk_f);
    EXPECT_EQ(s.press(vk_left), vk_left);
    EXPECT_EQ(s.window.boards_drawn, drawn);
    EXPECT_EQ(s.window.comment_box_closes, 3);
    s.nav.sel_change();
    // A caret change in an empty game leaves it at the start.
    EXPECT_EQ(s.g->current_ply, -1);
}

TEST(Navigation, OtherKeysAreSwallowedAndMarkTheChart) {
    ShownGame s(nested_game);
    EXPECT_EQ(s.press(vk_f), 0);
    EXPECT_EQ(s.press(vk_f), 0);
    // After two steps the chart marker is 2, one point per main-line move shown.
    EXPECT_EQ(s.window.chart_marker, 2);
    int other = 'Z';
    s.nav.key_down(other);
    // A key the navigation does not handle is swallowed (set to 0) without moving.
    EXPECT_EQ(other, 0);
    EXPECT_EQ(s.g->current_ply, 1);
    int space = vk_space;
    // key_press is called on the type; it swallows Space too.
    MoveNavigation::key_press(space);
    EXPECT_EQ(space, 0);
}

TEST(Navigation, TrainingModeSwitch) {
    ShownGame s(nested_game);
    s.nav.training_mode_click();
    EXPECT_TRUE(s.g->options.training_mode);
    // The switch flips the training option and writes or clears the training status panel.
    EXPECT_EQ(s.window.status_panel(training_panel), "Training mode");
    s.nav.training_mode_click();
    EXPECT_FALSE(s.g->options.training_mode);
    EXPECT_EQ(s.window.status_panel(training_panel), "");
}

TEST(Navigation, ButtonsSendTheirKeysAndFocusTheText) {
    ShownGame s(nested_game);
    s.window.focus.clear();
    s.nav.button_click(NavigationButton::end);
    EXPECT_EQ(s.g->current_ply, s.move_plies().back());
    // A button acts as its key does and then focuses the move text.
    EXPECT_EQ(s.window.focus, "move text");
    s.nav.button_click(NavigationButton::back);
    // Back from the end goes to the move before it in stream order.
    EXPECT_EQ(s.g->current_ply, s.move_plies()[s.move_plies().size() - 2]);
    s.nav.button_click(NavigationButton::start);
    EXPECT_EQ(s.g->current_ply, -1);
    s.nav.button_click(NavigationButton::ahead);
    EXPECT_EQ(s.g->current_ply, 0);
    s.nav.button_click(NavigationButton::next_variation);
    // From ply 0 the next-variation button enters a ply of a nonzero level.
    EXPECT_NE(s.g->variation_level[s.g->current_ply], 0);
    s.window.focus.clear();
    s.window.move_text_visible = false;
    s.nav.button_click(NavigationButton::main_line);
    // With the move text hidden, the button no longer moves focus.
    EXPECT_EQ(s.window.focus, "");
}

}  // namespace
}  // namespace korvane::navigation::test
