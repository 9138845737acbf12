/*
 * Tests two things on positions set up from FEN text. The first is find_san_move, which matches
 * one move token against a position's generated and legality-flagged move list. The second is
 * encode_san_moves, which turns a whole token stream into the game's move bytes. Expected bytes
 * are built with index_of on positions replayed by after, so each byte is the list index of a long
 * move text. The expected streams put 255 where a variation opens and 128 where it closes, and add
 * 128 to the byte of a move whose comment flag is set.
 */
#include "test_support.h"

#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/san_match.h"

namespace korvane::chess {
namespace {

using test::game_from_fen;
using test::start_game;
using Tokens = std::vector<std::string>;
using Bytes = std::vector<int>;

const char* const san_start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Index of a long move text in the list of the side to move on a copy of pos.
int index_of(const Position& pos, std::string_view move)
{
    // The list is generated with a limit of 128, as in the find_san_move tables;
    // ListIndexAbove127IsRefused passes -1 to get a longer list.
    MoveList list;
    generate_moves(pos, 128, pos.white_to_move, list);
    return list.find(move);
}

// Plays long moves on pos, switching sides.
Position after(const char* fen, const Tokens& moves)
{
    // make_move is expected to return nothing on success; the side to move is flipped here after
    // each move, so "--" is replayed as a null move the same way.
    auto g = game_from_fen(fen);
    Position p = g->board[0];
    for (const std::string& m : moves) {
        EXPECT_FALSE(make_move(p, m)) << m;
        p.white_to_move = !p.white_to_move;
    }
    return p;
}

// What one encode run leaves behind: the written bytes, the flags after the call, the window's
// messages, and the level and board level it ended on.
struct Encoded {
    EncodeResult result;
    Bytes bytes;
    std::vector<bool> flags;
    std::vector<std::string> messages;
    Position final_level;
    int final_board_level = 0;
};

// flags is passed by value and read back after encode_san_moves, so a test sees how the encoder
// changed it; stop_on_errors decides whether a bad variation move shows a message.
Encoded encode(const char* fen, const Tokens& tokens, std::vector<bool> flags = {}, bool stop_on_errors = true)
{
    auto g = game_from_fen(fen);
    HeadlessWindow window;
    // A headless window is attached so every message the encoder shows is collected instead of
    // displayed.
    g->window = &window;
    g->options.stop_on_errors = stop_on_errors;
    Encoded e;
    e.result = encode_san_moves(*g, tokens, flags);
    // Only the first ply_count entries of move_bytes belong to this game, null moves and variation
    // marks included.
    for (int i = 0; i < g->ply_count; ++i) e.bytes.push_back(g->move_bytes[static_cast<std::size_t>(i)]);
    e.flags = flags;
    e.messages = window.messages;
    e.final_level = g->level();
    e.final_board_level = g->board_level;
    return e;
}

// Index of the first token's move in the position of fen.
int first_index(const char* fen, std::string_view move)
{
    auto g = game_from_fen(fen);
    return index_of(g->board[0], move);
}

TEST(FindSanMove, WritingsOfOneMove)
{
    const struct {
        const char* fen;
        const char* token;
        const char* move;
    } table[] = {
        {"rnbqkb1r/ppp1pppp/5n2/3p4/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1", "Nbd7", "Nb8-d7"},
        {"rnbqkb1r/ppp1pppp/5n2/3p4/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1", "Nb8d7", "Nb8-d7"},
        {"rnbqkb1r/ppp1pppp/5n2/3p4/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1", "b8d7", "Nb8-d7"},
        {"rnbqkb1r/ppp1pppp/5n2/3p4/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1", "b8-d7", "Nb8-d7"},
        {"rnbqkb1r/ppp1pppp/5n2/3p4/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1", "Nfd7", "Nf6-d7"},
        {"rnbqkb1r/pppPpppp/5n2/8/8/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1", "Nbxd7", "Nb8xd7"},
        {"rnbqkb1r/pppPpppp/5n2/8/8/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1", "Nfxd7", "Nf6xd7"},
        {san_start_fen, "Ng1-f3", "Ng1-f3"},
        {san_start_fen, "Ng1f3", "Ng1-f3"},
        {san_start_fen, "g1f3", "Ng1-f3"},
        {san_start_fen, "g1-f3", "Ng1-f3"},
        {san_start_fen, "e2e4", "e2-e4"},
        {san_start_fen, "e2-e4", "e2-e4"},
        {"4k3/8/8/4N3/8/8/8/4K1N1 w - - 0 1", "N1f3", "Ng1-f3"},
        {"4k3/8/8/4N3/8/8/8/4K1N1 w - - 0 1", "Nef3", "Ne5-f3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "O-O-O"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5xd6e.p."},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5xd6", "e5xd6e.p."},
        {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "ed8=Q", "e7xd8=Q"},
    };
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        const Position& p = g->board[0];
        // The dereferenced count n is the number of entries in move_list, which is indexed from 1
        // to n.
        const int n = *generate_moves(*g, 128, p.white_to_move);
        LegalFlags legal{};
        // Each legal slot is filled from 1 to n to match the 1-based list; slot 0 is left false.
        for (int i = 1; i <= n; ++i) legal[static_cast<std::size_t>(i)] = is_legal_move(p, g->move_list[i], p.white_to_move);
        const int found = find_san_move(row.token, n, legal, g->move_list);
        // find_san_move returns n + 1 when no move fits, so a found index must be at most n.
        ASSERT_LE(found, n) << row.token;
        EXPECT_EQ(g->move_list[found], row.move) << row.fen << " " << row.token;
    }
}

// Each row here must give n + 1: the long text's own "e.p." suffix, a move the pin makes illegal,
// castling without the rook, and an unreachable pawn move.
TEST(FindSanMove, TextsThatFitNothing)
{
    const struct {
        const char* fen;
        const char* token;
    } table[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p."},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "Nc3"},  // pinned knight
        {"4k2r/8/8/8/8/8/8/4K3 b k - 0 1", "O-O-O"},    // "O-O" never fits "O-O-O"
        {san_start_fen, "e5"},
    };
    for (const auto& row : table) {
        auto g = game_from_fen(row.fen);
        const Position& p = g->board[0];
        const int n = *generate_moves(*g, 128, p.white_to_move);
        LegalFlags legal{};
        for (int i = 1; i <= n; ++i) legal[static_cast<std::size_t>(i)] = is_legal_move(p, g->move_list[i], p.white_to_move);
        EXPECT_EQ(find_san_move(row.token, n, legal, g->move_list), n + 1) << row.token;
    }
}

TEST(EncodeSan, OpeningMoves)
{
    // Three plies give move_count 2 and level_ply 3 with Black to move; the first byte, 11, is
    // e2-e4's index in the start position's list.
    const Encoded e = encode(san_start_fen, {"e4", "e5", "Nf3"});
    const Position p1 = after(san_start_fen, {"e2-e4"});
    const Position p2 = after(san_start_fen, {"e2-e4", "e7-e5"});
    EXPECT_EQ(e.bytes, Bytes({11, index_of(p1, "e7-e5"), index_of(p2, "Ng1-f3")}));
    EXPECT_TRUE(e.result.complete);
    EXPECT_EQ(e.result.move_count, 2);
    EXPECT_EQ(e.final_level.level_ply, 3);
    EXPECT_FALSE(e.final_level.white_to_move);
}

TEST(EncodeSan, RetriesAndSigns)
{
    // Nf3 for a capture, ed5 for exd5, e8Q for e8=Q, check and mate signs.
    EXPECT_EQ(encode("4k3/8/8/8/8/5p2/8/4K1N1 w - - 0 1", {"Nf3"}).bytes,
              Bytes({first_index("4k3/8/8/8/8/5p2/8/4K1N1 w - - 0 1", "Ng1xf3")}));
    EXPECT_EQ(encode("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", {"ed5"}).bytes,
              Bytes({first_index("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4xd5")}));
    EXPECT_EQ(encode("8/4P3/8/8/8/8/k7/4K3 w - - 0 1", {"e8Q"}).bytes,
              Bytes({first_index("8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7-e8=Q")}));
    // A capture promotion written without "=" is expected to give no byte at all, unlike the quiet
    // "e8Q" above.
    const Encoded none = encode("3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", {"exd8Q"});
    EXPECT_TRUE(none.bytes.empty());
    const Encoded mate = encode(san_start_fen, {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"});
    EXPECT_TRUE(mate.result.complete);
    EXPECT_EQ(mate.bytes.size(), 7u);
    // The check sign is dropped, so "e4+" gives the same byte 11 as "e4".
    EXPECT_EQ(encode(san_start_fen, {"e4+"}).bytes, Bytes({11}));
}

TEST(EncodeSan, CastlingInCoordinates)
{
    const char* fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    // Coordinate king moves of two squares are matched to the castling entries of the list.
    EXPECT_EQ(encode(fen, {"e1g1"}).bytes, Bytes({first_index(fen, "O-O")}));
    EXPECT_EQ(encode(fen, {"e1-c1"}).bytes, Bytes({first_index(fen, "O-O-O")}));
    EXPECT_EQ(encode(fen, {"O-O-O"}).bytes, Bytes({first_index(fen, "O-O-O")}));
}

TEST(EncodeSan, VariationAfterVariation)
{
    const Encoded e = encode(san_start_fen, {"e4", "(", "d4", ")", "(", "c4", ")", "e5"});
    const Position p1 = after(san_start_fen, {"e2-e4"});
    // Both variations start again from the position before e4 (d4 is 9, c4 is 7), each closed by
    // 128, and the main line then resumes after e4. move_count counts the main line alone.
    EXPECT_EQ(e.bytes, Bytes({11, 255, 9, 128, 255, 7, 128, index_of(p1, "e7-e5")}));
    EXPECT_EQ(e.final_board_level, 0);
    EXPECT_EQ(e.final_level.cells, after(san_start_fen, {"e2-e4", "e7-e5"}).cells);
    EXPECT_EQ(e.result.move_count, 1);
}

TEST(EncodeSan, NullMoveAndCommentFlags)
{
    // With e4's flag set, its byte becomes 11 + 128 and its flag is cleared; the null move "--" is
    // written as byte 0 and keeps its flag.
    const Encoded e = encode(san_start_fen, {"e4", "--", "d4"}, {true, true, false});
    ASSERT_EQ(e.bytes.size(), 3u);
    EXPECT_EQ(e.bytes[0], 11 + 128);
    EXPECT_EQ(e.bytes[1], 0);
    EXPECT_EQ(e.flags, std::vector<bool>({false, true, false}));  // the null move keeps its flag
    const Position p = after(san_start_fen, {"e2-e4", "--"});
    // d4 is indexed in the position after e4 and the null move, with White to move again.
    EXPECT_EQ(e.bytes[2], index_of(p, "d2-d4"));
}

TEST(EncodeSan, BadMoveOnTheMainLine)
{
    // The illegal Ke3 stops the main line after two plies with one message; Nc6 is never encoded.
    const Encoded e = encode(san_start_fen, {"e4", "e5", "Ke3", "Nc6"});
    EXPECT_FALSE(e.result.complete);
    EXPECT_EQ(e.bytes.size(), 2u);
    EXPECT_EQ(e.messages, std::vector<std::string>({main_line_error_message}));
    EXPECT_EQ(e.result.move_count, 1);
}

TEST(EncodeSan, BadMoveInAVariationDropsTheRestOfIt)
{
    // Qxh7 is illegal after d4, so the rest of the variation is dropped. The variation is still
    // closed with 128, and the main line goes on.
    const Tokens tokens = {"e4", "(", "d4", "Qxh7", "Nf6", ")", "e5", "Nf3"};
    const Encoded quiet = encode(san_start_fen, tokens, {}, false);
    EXPECT_TRUE(quiet.messages.empty());
    const Position p1 = after(san_start_fen, {"e2-e4"});
    const Position p2 = after(san_start_fen, {"e2-e4", "e7-e5"});
    EXPECT_EQ(quiet.bytes, Bytes({11, 255, 9, 128, index_of(p1, "e7-e5"), index_of(p2, "Ng1-f3")}));
    EXPECT_TRUE(quiet.result.complete);
    EXPECT_EQ(quiet.result.move_count, 2);
    const Encoded loud = encode(san_start_fen, tokens, {}, true);
    EXPECT_EQ(loud.messages, std::vector<std::string>({variation_error_message}));
    // stop_on_errors changes only whether the message is shown: the bytes are the same either way.
    EXPECT_EQ(loud.bytes, quiet.bytes);
}

TEST(EncodeSan, BadMoveInANestedVariationDropsOnlyThatVariation)
{
    // Qxh7 ends only the inner variation, after Ng8-f6, which is indexed in the position after d4
    // as an alternative to d5. The outer variation then goes on with c4 after d5.
    const Tokens tokens = {"e4", "(", "d4", "d5", "(", "Nf6", "Qxh7", "Nc6", ")", "c4", ")", "e5"};
    std::vector<bool> flags(tokens.size(), false);
    // Token 7 is Nc6, dropped after the failing Qxh7.
    flags[7] = true;  // a comment on a dropped move stays unused
    const Encoded e = encode(san_start_fen, tokens, flags, false);
    const Position d4 = after(san_start_fen, {"d2-d4"});
    const Position d5 = after(san_start_fen, {"d2-d4", "d7-d5"});
    const Position p1 = after(san_start_fen, {"e2-e4"});
    EXPECT_EQ(e.bytes, Bytes({11, 255, 9, index_of(d4, "d7-d5"), 255, index_of(d4, "Ng8-f6"), 128,
                              index_of(d5, "c2-c4"), 128, index_of(p1, "e7-e5")}));
    EXPECT_TRUE(e.flags[7]);
    EXPECT_EQ(e.final_board_level, 0);
}

TEST(EncodeSan, GameTooLong)
{
    Tokens tokens;
    // The four knight moves bring the start position back, so every token stays legal until the
    // byte limit of 2048 is reached.
    const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    for (int i = 0; i < 2100; ++i) tokens.emplace_back(cycle[i % 4]);
    const Encoded e = encode(san_start_fen, tokens);
    EXPECT_FALSE(e.result.complete);
    EXPECT_EQ(e.result.error, game_too_long_message);
    EXPECT_EQ(e.bytes.size(), 2048u);
}

TEST(EncodeSan, ListIndexAbove127IsRefused)
{
    // The many white queens give White a list longer than 127 moves.
    const char* fen = "Q3Q3/2Q3Q1/Q3Q3/2Q3Q1/Q3Q3/2Q3Q1/Q3Q3/k1Q1K1Q1 w - - 0 1";
    auto g = game_from_fen(fen);
    const Position& p = g->board[0];
    // -1 is passed so the whole list is generated; the limit of 128 used elsewhere would not reach
    // these entries.
    const int n = *generate_moves(*g, -1, true);
    ASSERT_GT(n, 127);
    std::string late;
    // Counting down means the last assignment wins, so late is the legal move with the lowest
    // index above 127.
    for (int i = n; i > 127; --i) {
        if (is_legal_move(p, g->move_list[i], true)) late = std::string(g->move_list[i]);
    }
    ASSERT_FALSE(late.empty());
    // That index is refused with too_many_moves_message, and no byte at all is written.
    const Encoded e = encode(fen, {late});
    EXPECT_FALSE(e.result.complete);
    EXPECT_EQ(e.result.error, too_many_moves_message);
    EXPECT_TRUE(e.bytes.empty());
}

}  // namespace
}  // namespace korvane::chess
