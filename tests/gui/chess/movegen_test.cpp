/*
 * Checks the move list builder. generate_moves writes text entries into a 1-based list whose entry
 * 0 reads "--" and walks the mover's pieces square by square, file a to h and rank 1 upward. It
 * returns the count, or no value when the list would overflow max_list_moves, and its stop
 * argument can end the list early. Castling, en-passant and dummy entries come from the board and
 * its fields without regard to castling rights, check, or what stands on the en-passant squares.
 * The counted variants generate_moves_to, generate_moves_to_last_text and move_list_entry, and
 * plain_move_is_legal on LevelSquares, are compared with the full list and is_legal_move along
 * random games.
 */
#include "test_support.h"

#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

#include <random>

namespace korvane::chess {
namespace {

using test::cell;
using test::empty_game;
using test::list_texts;
using test::start_game;
using Texts = std::vector<std::string>;

// Within a square, a pawn's double step precedes its single step. Entry 11 is e2-e4 because a2,
// b1, b2, c2 and d2 supply two entries each before it.
TEST(MoveList, InitialPositionWhite)
{
    auto g = start_game();
    const Texts expected = {"a2-a4", "a2-a3", "Nb1-a3", "Nb1-c3", "b2-b4", "b2-b3", "c2-c4",
                            "c2-c3", "d2-d4", "d2-d3", "e2-e4", "e2-e3", "f2-f4", "f2-f3",
                            "Ng1-f3", "Ng1-h3", "g2-g4", "g2-g3", "h2-h4", "h2-h3"};
    EXPECT_EQ(list_texts(*g, true), expected);
    EXPECT_EQ(g->move_list[11], "e2-e4");
    EXPECT_EQ(g->move_list[0], "--");
}

// Black uses the same square walk, so on the b-file the b7 pawn comes before the b8 knight, and
// each pawn's double step still comes first.
TEST(MoveList, InitialPositionBlack)
{
    auto g = start_game();
    const Texts expected = {"a7-a5", "a7-a6", "b7-b5", "b7-b6", "Nb8-a6", "Nb8-c6", "c7-c5",
                            "c7-c6", "d7-d5", "d7-d6", "e7-e5", "e7-e6", "f7-f5", "f7-f6",
                            "g7-g5", "g7-g6", "Ng8-f6", "Ng8-h6", "h7-h5", "h7-h6"};
    EXPECT_EQ(list_texts(*g, false), expected);
}

TEST(MoveList, EntriesAboveCountAreEmpty)
{
    auto g = start_game();
    list_texts(*g, true);
    ASSERT_EQ(g->move_list.count(), 20);
    auto e = empty_game();
    cell(g->board[0], "a2") = 0;
    // Copying the empty position over board[0] leaves a lone king on e1, whose five steps replace
    // the previous 20 entries.
    g->board[0] = e->board[0];
    cell(g->board[0], "e1") = white_king;
    const std::optional<int> n = generate_moves(*g, 128, true);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(g->move_list[0], "--");
    // Entries past the new count read empty, including entry 20, which held a move before, and so
    // does index 257.
    EXPECT_EQ(g->move_list[6], "");
    EXPECT_EQ(g->move_list[20], "");
    EXPECT_EQ(g->move_list[257], "");
}

// O-O and O-O-O follow the king's steps even though the castling flag is unset and the e8 rook
// checks the king. The seven king entries sit between the a1 rook's and the h1 rook's.
TEST(MoveList, CastlingEntriesIgnoreRightsAndCheck)
{
    auto g = empty_game();
    Position& p = g->board[0];
    cell(p, "e1") = white_king;
    cell(p, "a1") = white_rook;
    cell(p, "h1") = white_rook;
    cell(p, "e8") = black_rook;  // gives check
    const Texts texts = list_texts(*g, true);
    const Texts king = {"Ke1-d1", "Ke1-d2", "Ke1-e2", "Ke1-f1", "Ke1-f2", "O-O", "O-O-O"};
    // a1 rook first (file a), then the king on e1, then the h1 rook.
    auto it = std::find(texts.begin(), texts.end(), "Ke1-d1");
    ASSERT_NE(it, texts.end());
    EXPECT_EQ(Texts(it, it + 7), king);
    // Building the list leaves the castling flag as it was.
    EXPECT_FALSE(p.white_castle_short);
}

// Rooks on a8 and h8 with empty squares between them and the king give both castling entries;
// knights on b8 and g8 in the way remove both.
TEST(MoveList, BlackCastlingEntries)
{
    auto g = test::game_from_fen("r3k2r/8/8/8/8/8/8/4K3 b - - 0 1");
    const Texts texts = list_texts(*g, false);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "O-O"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "O-O-O"), texts.end());
    auto g2 = test::game_from_fen("rn2k1nr/8/8/8/8/8/8/4K3 b - - 0 1");
    const Texts texts2 = list_texts(*g2, false);
    EXPECT_EQ(std::find(texts2.begin(), texts2.end(), "O-O"), texts2.end());
    EXPECT_EQ(std::find(texts2.begin(), texts2.end(), "O-O-O"), texts2.end());
}

// ep_file holds a board file index, where the a-file is 3, so 4 names the b-file and 0 none. With
// a marker and no file, the pawn gets the dummy entry *****. A file gives the en-passant capture
// whatever the marker, and with neither the pawn has only its step.
TEST(MoveList, EnPassantAndDummyEntries)
{
    struct Case {
        int ep_file;
        int marker;
        const char* last;  // last entry of the a5 pawn, "" when it has only its step
    };
    const Case cases[] = {{0, 1, "*****"}, {4, 1, "a5xb6e.p."}, {0, 0, ""}, {4, 0, "a5xb6e.p."}};
    for (const Case& c : cases) {
        auto g = empty_game();
        Position& p = g->board[0];
        cell(p, "a5") = white_pawn;
        cell(p, "h1") = white_king;
        cell(p, "h8") = black_king;
        p.ep_file = c.ep_file;
        p.white_ep_marker = c.marker;
        const Texts texts = list_texts(*g, true);
        Texts expected = {"a5-a6"};
        if (*c.last != 0) expected.emplace_back(c.last);
        EXPECT_EQ(Texts(texts.begin(), texts.begin() + static_cast<long>(expected.size())), expected)
            << c.ep_file << " " << c.marker;
        // The three further entries are the h1 king's steps to g1, g2 and h2; the black king on h8
        // is not listed for white.
        EXPECT_EQ(texts.size(), expected.size() + 3);
    }
}

// The a4 pawn is blocked by the a3 pawn, so with the marker set the dummy is its only entry.
// Setting the b-file makes the en-passant capture take the dummy's place. Values 6 and 8 are the
// d- and f-files, one either side of the e4 pawn.
TEST(MoveList, BlackDummyAndEnPassantNeedNoPieces)
{
    auto g = empty_game();
    Position& p = g->board[0];
    cell(p, "a4") = black_pawn;
    cell(p, "a3") = white_pawn;
    p.black_ep_marker = 1;
    EXPECT_EQ(list_texts(*g, false), Texts({"*****"}));
    p.ep_file = 4;  // b-file: the e.p. entry is written whatever stands on b3 and b4
    EXPECT_EQ(list_texts(*g, false), Texts({"a4xb3e.p."}));
    auto h = empty_game();
    cell(h->board[0], "e4") = black_pawn;
    h->board[0].ep_file = 6;
    EXPECT_EQ(list_texts(*h, false), Texts({"e4-e3", "e4xd3e.p."}));
    h->board[0].ep_file = 8;
    EXPECT_EQ(list_texts(*h, false), Texts({"e4-e3", "e4xf3e.p."}));
}

// Each promotion square gets four entries, queen down to knight. The straight step comes first,
// then the capture toward the lower file (d8) before the higher (f8).
TEST(MoveList, PromotionsStepThenCapturesLowThenHigh)
{
    auto g = empty_game();
    Position& p = g->board[0];
    cell(p, "e7") = white_pawn;
    cell(p, "d8") = black_rook;
    cell(p, "f8") = black_knight;
    const Texts expected = {"e7-e8=Q", "e7-e8=R", "e7-e8=B", "e7-e8=N", "e7xd8=Q", "e7xd8=R",
                            "e7xd8=B", "e7xd8=N", "e7xf8=Q", "e7xf8=R", "e7xf8=B", "e7xf8=N"};
    EXPECT_EQ(list_texts(*g, true), expected);
}

// The c3 pawn comes first since file c precedes d. The queen's rays follow a fixed direction
// order, each walked outward until the first piece. Taking the e3 knight ends one ray, the own
// pawn on c3 ends another with no entry, and the capture on d5 closes the list. The black pieces
// get no entries for white.
TEST(MoveList, PieceOrder)
{
    auto g = empty_game();
    Position& p = g->board[0];
    cell(p, "d4") = white_queen;
    cell(p, "d5") = black_pawn;
    cell(p, "c3") = white_pawn;
    cell(p, "e3") = black_knight;
    const Texts expected = {"c3-c4",  "Qd4xe3", "Qd4-e5", "Qd4-f6", "Qd4-g7", "Qd4-h8", "Qd4-c5",
                            "Qd4-b6", "Qd4-a7", "Qd4-c4", "Qd4-b4", "Qd4-a4", "Qd4-d3", "Qd4-d2",
                            "Qd4-d1", "Qd4-e4", "Qd4-f4", "Qd4-g4", "Qd4-h4", "Qd4xd5"};
    EXPECT_EQ(list_texts(*g, true), expected);
}

// The knight's targets two files away (b3, b5, f3, f5) come before those one file away. The rook
// goes west, south, east, then north. The king's targets follow square order, capturing the a1
// king like any piece, and the bishop goes toward h6 before a3.
TEST(MoveList, KnightAndRookOrder)
{
    auto g = empty_game();
    Position& p = g->board[0];
    cell(p, "d4") = white_knight;
    EXPECT_EQ(list_texts(*g, true),
              Texts({"Nd4-b3", "Nd4-b5", "Nd4-f3", "Nd4-f5", "Nd4-c2", "Nd4-c6", "Nd4-e2", "Nd4-e6"}));
    auto r = empty_game();
    cell(r->board[0], "b2") = white_rook;
    EXPECT_EQ(list_texts(*r, true),
              Texts({"Rb2-a2", "Rb2-b1", "Rb2-c2", "Rb2-d2", "Rb2-e2", "Rb2-f2", "Rb2-g2", "Rb2-h2", "Rb2-b3",
                     "Rb2-b4", "Rb2-b5", "Rb2-b6", "Rb2-b7", "Rb2-b8"}));
    auto k = empty_game();
    cell(k->board[0], "b2") = black_king;
    cell(k->board[0], "a1") = white_king;
    EXPECT_EQ(list_texts(*k, false),
              Texts({"Kb2xa1", "Kb2-a2", "Kb2-a3", "Kb2-b1", "Kb2-b3", "Kb2-c1", "Kb2-c2", "Kb2-c3"}));
    auto b = empty_game();
    cell(b->board[0], "c1") = white_bishop;
    EXPECT_EQ(list_texts(*b, true),
              Texts({"Bc1-d2", "Bc1-e3", "Bc1-f4", "Bc1-g5", "Bc1-h6", "Bc1-b2", "Bc1-a3"}));
}

// Stop 2 ends the list after the a2 pawn's two entries, and stop 4 after the b1 knight's two. Stop
// 3 falls between the knight's entries, and the whole list of 20 is built. After the short list,
// entry 3 reads empty.
TEST(MoveList, StopAt)
{
    auto g = start_game();
    EXPECT_EQ(generate_moves(*g, 2, true), 2);
    EXPECT_EQ(g->move_list[3], "");
    EXPECT_EQ(generate_moves(*g, 3, true), 20);
    EXPECT_EQ(generate_moves(*g, 4, true), 4);
    EXPECT_EQ(g->move_list[4], "Nb1-c3");
}

TEST(MoveList, MoreThan256MovesIsAnError)
{
    // Queens all over the board: a set-up position (no kings) with more than 256 moves.
    auto g = empty_game();
    Position& p = g->board[0];
    const char* placement = "p1QQQ2Q/QQ3Q1Q/3Q3Q/Q5Q1/Q5Q1/p2Q3Q/QQ3Q1Q/2Q1Q2Q";
    // The board is indexed with a margin: rank 8 is row 10 and the a-file column 3. Each '/' steps
    // down a row and back to column 3, and a digit skips that many files.
    int r = 10;
    int f = 3;
    for (const char* c = placement; *c != 0; ++c) {
        if (*c == '/') {
            --r;
            f = 3;
        } else if (*c >= '1' && *c <= '8') {
            f += *c - '0';
        } else {
            p.at(r, f++) = *c == 'Q' ? white_queen : black_pawn;
        }
    }
    // Stop -1 never ends the list early. Overflowing makes the call return no value while the
    // count stays at max_list_moves.
    const std::optional<int> n = generate_moves(*g, -1, true);
    EXPECT_FALSE(n.has_value());
    EXPECT_EQ(g->move_list.count(), max_list_moves);
    EXPECT_EQ(g->move_list[257], "");
}

// The list for a known to-square keeps every entry's place: the same count,
// and each entry either its full text or, for a plain move elsewhere, none.
TEST(MoveList, ListForATargetKeepsEveryIndex)
{
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        auto g = test::game_from_fen(fen);
        for (const bool white : {true, false}) {
            MoveList full;
            // The full list with stop 128 is the reference that every target's list must match in
            // count and return value.
            const auto n = generate_moves(g->level(), 128, white, full);
            // The empty target plus all 64 squares are tried.
            std::vector<std::string> targets = {""};
            for (char f = 'a'; f <= 'h'; ++f)
                for (char r = '1'; r <= '8'; ++r) targets.push_back(std::string{f, r});
            for (const std::string& target : targets) {
                MoveList part;
                EXPECT_EQ(generate_moves_to(g->level(), 128, white, part, target), n) << fen;
                ASSERT_EQ(part.count(), full.count());
                for (int i = 1; i <= full.count(); ++i) {
                    const std::string_view text = full[i];
                    // A plain entry has at least five characters and ends in a rank digit, so its
                    // last two characters are the to-square. Castling, promotions (=Q), en-passant
                    // captures (e.p.) and the dummy (*****) are not plain and are always kept. For
                    // target e4, e2-e4 is kept and e2-e3 reads empty; with the empty target only
                    // non-plain entries remain.
                    const bool plain = text.size() >= 5 && text.back() >= '1' && text.back() <= '8';
                    const bool kept = !plain || text.substr(text.size() - 2) == target;
                    EXPECT_EQ(part[i], kept ? text : std::string_view()) << fen << " " << target << " " << i;
                }
            }
        }
    }
}

// One of the legal moves of the side to move, picked at random; empty when
// there is none.
std::string random_legal_move(const Position& pos, std::mt19937& random)
{
    // Stop -1 lists every entry, and each is then filtered by is_legal_move for the side to move.
    MoveList list;
    (void)generate_moves(pos, -1, pos.white_to_move, list);
    std::vector<std::string> legal;
    for (int i = 1; i <= list.count(); ++i) {
        if (is_legal_move(pos, list[i], pos.white_to_move)) legal.emplace_back(list[i]);
    }
    // Drawing from the caller's seeded generator keeps each game repeatable; no legal move gives
    // the empty string.
    return legal.empty() ? std::string() : legal[random() % legal.size()];
}

// The lists that count entries instead of generating every square
// (generate_moves_to, move_list_entry) hold what the full list holds, on
// the positions of random games, for both sides, every target and several
// stops; en-passant files and dummy markers are also set at random, as the
// generator reads them whether or not a capture is possible.
void expect_counted_lists_match(const Position& pos, const char* where)
{
    // Built once: the empty target and the 64 squares a1 to h8.
    static const std::vector<std::string> targets = [] {
        std::vector<std::string> t = {""};
        for (char f = 'a'; f <= 'h'; ++f)
            for (char r = '1'; r <= '8'; ++r) t.push_back(std::string{f, r});
        return t;
    }();
    for (const bool white : {true, false}) {
        MoveList whole;
        (void)generate_moves(pos, -1, white, whole);
        // move_list_entry is asked for each index and one past the count, which must read empty
        // like the full list's, capped at max_list_moves.
        for (int i = 1; i <= whole.count() + 1 && i <= max_list_moves; ++i) {
            MoveList scratch;
            ASSERT_EQ(move_list_entry(pos, i, white, scratch), whole[i]) << where << " entry " << i;
        }
        // 128 and -1 give the whole list on most positions, while 5 and 30 can end it early, so
        // the counted lists must also match a cut list and its return value.
        for (const int stop : {128, -1, 5, 30}) {
            MoveList full;
            const auto n = generate_moves(pos, stop, white, full);
            for (const std::string& target : targets) {
                MoveList part;
                ASSERT_EQ(generate_moves_to(pos, stop, white, part, target), n) << where << " " << target;
                ASSERT_EQ(part.count(), full.count()) << where << " " << target;
                for (int i = 1; i <= full.count(); ++i) {
                    const std::string_view text = full[i];
                    const bool plain = text.size() >= 5 && text.back() >= '1' && text.back() <= '8';
                    const bool kept = !plain || text.substr(text.size() - 2) == target;
                    ASSERT_EQ(part[i], kept ? text : std::string_view()) << where << " " << target << " " << i;
                }
                // The list that may end after its last text: the same
                // entries as far as it goes, none with a text after it.
                MoveList shorter;
                // This variant may end after its last kept text, so its count can be lower; when
                // its return differs from the full list's, it must equal that count.
                const auto m = generate_moves_to_last_text(pos, stop, white, shorter, target);
                ASSERT_LE(shorter.count(), full.count()) << where << " " << target;
                if (m != n) {
                    ASSERT_EQ(m, std::optional<int>(shorter.count())) << where << " " << target;
                }
                // Up to its count it matches the target list. Past it, the target list must hold
                // only empty entries, and its count must stay below 128.
                for (int i = 1; i <= full.count(); ++i) {
                    const std::string_view text = part[i];
                    if (i <= shorter.count()) {
                        ASSERT_EQ(shorter[i], text) << where << " " << target << " " << i;
                    } else {
                        ASSERT_EQ(text, std::string_view()) << where << " " << target << " " << i;
                        ASSERT_LT(shorter.count(), 128) << where << " " << target;
                    }
                }
            }
        }
    }
}

// Seven starting positions, including one crowded with queens and others with promotions and en
// passant, are played for up to 120 plies each. A fixed seed makes any failure repeat.
TEST(MoveList, CountedListsMatchTheFullListOnRandomGames)
{
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
        "QQQQQQQk/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/KQQQQQQQ w - - 0 1",
    };
    std::mt19937 random(19);
    int positions = 0;
    for (const char* fen : fens) {
        auto g = test::game_from_fen(fen);
        Position pos = g->level();
        for (int ply = 0; ply < 120; ++ply) {
            Position odd = pos;
            // About one time in three, ep_file is replaced with a value from 2 to 10. Since 2 is
            // turned into 0, it ends up either none or a file index 3 to 10.
            odd.ep_file = static_cast<int>(random() % 3) == 0 ? static_cast<int>(random() % 9) + 2 : pos.ep_file;
            if (odd.ep_file == 2) odd.ep_file = 0;
            // Each marker is set one time in four, whatever the position, since the generator
            // reads it regardless.
            odd.white_ep_marker = static_cast<int>(random() % 4) == 0 ? 1 : 0;
            odd.black_ep_marker = static_cast<int>(random() % 4) == 0 ? 1 : 0;
            const std::string where = std::string(fen) + " ply " + std::to_string(ply);
            expect_counted_lists_match(pos, where.c_str());
            expect_counted_lists_match(odd, (where + " odd").c_str());
            // An ASSERT failure inside the helper only returns from the helper, so the test stops
            // here on one.
            if (HasFatalFailure()) return;
            ++positions;
            // A random legal move, or a new start when there is none.
            const std::string move = random_legal_move(pos, random);
            if (move.empty()) break;
            // make_move returns no status on success; the side to move is flipped here by hand.
            ASSERT_FALSE(make_move(pos, move).has_value());
            pos.white_to_move = !pos.white_to_move;
        }
    }
    // Even with games ending early, more than 500 positions must have been checked.
    EXPECT_GT(positions, 500);
}

// The legality test on square sets against the cell test, for every plain
// entry of both sides, and the sets kept square by square against sets read
// whole, along random games (checks, pins, kings next to each other).
TEST(MoveList, LegalityOnSquareSetsMatchesTheCellTestOnRandomGames)
{
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
        "3r4/8/8/1b1k4/2P5/3K1n2/3N4/q7 w - - 0 1",
        "8/8/3k4/3q4/8/3B4/3K4/8 b - - 0 1",
    };
    std::mt19937 random(23);
    int tested = 0;
    for (const char* fen : fens) {
        auto g = test::game_from_fen(fen);
        Position pos = g->level();
        // kept is read whole once, then updated square by square after each move while pos is
        // changed by make_move.
        LevelSquares kept;
        ASSERT_TRUE(kept.read(pos));
        for (int ply = 0; ply < 150; ++ply) {
            const std::string where = std::string(fen) + " ply " + std::to_string(ply);
            for (const bool white : {true, false}) {
                MoveList list;
                (void)generate_moves(pos, -1, white, list);
                for (int i = 1; i <= list.count(); ++i) {
                    const std::string_view text = list[i];
                    // The from-square starts after a leading piece letter, or at once for a pawn.
                    const std::size_t at = text.starts_with('K') || text.starts_with('Q') || text.starts_with('R') ||
                                                   text.starts_with('B') || text.starts_with('N')
                                               ? 1
                                               : 0;
                    // Castling, promotions, en passant and the dummy entry are not plain.
                    if (text.size() != at + 5 || text[at] < 'a' || text[at] > 'h') continue;
                    // Squares are numbered file * 8 + rank, so e2 is 4 * 8 + 1 = 33.
                    const int from = (text[at] - 'a') * 8 + text[at + 1] - '1';
                    const int to = (text[at + 3] - 'a') * 8 + text[at + 4] - '1';
                    // Every plain entry must get an answer from the square-set test, and it must
                    // match the cell test.
                    const std::optional<bool> quick = plain_move_is_legal(kept, from, to, white);
                    ASSERT_TRUE(quick.has_value()) << where << " " << text;
                    ASSERT_EQ(*quick, is_legal_move(pos, text, white)) << where << " " << text;
                    ++tested;
                }
            }
            // A random legal move, the sets following it square by square.
            const std::string move = random_legal_move(pos, random);
            if (move.empty()) break;
            ASSERT_FALSE(make_move(pos, move).has_value());
            // Castling moves king and rook on the back rank, so that whole rank is reread. The
            // mover is still the side to move here, as the flip comes only below.
            if (move.starts_with("O-O")) {
                kept.read_rank(pos, pos.white_to_move ? 0 : 7);
            } else {
                // Piece letters are uppercase, while pawn moves begin with the file.
                const std::size_t at = move[0] >= 'A' && move[0] <= 'Z' ? 1 : 0;
                const int to_rank = move[at + 4] - '1';
                kept.read_square(pos, (move[at] - 'a') * 8 + move[at + 1] - '1');
                kept.read_square(pos, (move[at + 3] - 'a') * 8 + to_rank);
                // An en-passant capture also empties the square behind the to-square as the mover
                // sees it: for white, one rank lower.
                if (move.ends_with("e.p.")) {
                    kept.read_square(pos, (move[at + 3] - 'a') * 8 + to_rank + (pos.white_to_move ? -1 : 1));
                }
            }
            pos.white_to_move = !pos.white_to_move;
            // A fresh read of the whole position must equal the sets kept square by square.
            LevelSquares whole;
            ASSERT_TRUE(whole.read(pos));
            ASSERT_EQ(kept.white, whole.white) << where << " " << move;
            ASSERT_EQ(kept.black, whole.black) << where << " " << move;
            ASSERT_EQ(kept.kinds, whole.kinds) << where << " " << move;
        }
    }
    // Far more than 20000 plain entries must have been compared over the games.
    EXPECT_GT(tested, 20000);
}

}  // namespace
}  // namespace korvane::chess
