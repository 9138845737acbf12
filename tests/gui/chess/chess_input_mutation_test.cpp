// Damaged FEN texts and random move tokens: read_fen either refuses and
// leaves the board as it was, or sets up a position that move generation,
// the legality test and the SAN matcher handle; the SAN matcher and the
// stream encoder take any token without a crash.
#include "test_support.h"

#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/san_match.h"

#include <cstdlib>
#include <random>

namespace korvane::chess {
namespace {

// Seed positions that `Junk::fen` damages, and that the first test reads back after each accepted
// case to reset the game. They include castling rights, an en-passant field, pawns one step from
// promoting and a high move clock.
const std::vector<std::string> source_fens = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 99 120",
};

// The case count times KORVANE_MUTATION_SCALE (for a longer search by hand).
int scaled(int base) {
    // An unset variable gives factor 1. A text `strtol` cannot read gives 0, which also keeps the
    // base. "5" turns 20000 cases into 100000.
    const char* scale = std::getenv("KORVANE_MUTATION_SCALE");
    const long factor = scale != nullptr ? std::strtol(scale, nullptr, 10) : 1;
    return factor > 1 ? static_cast<int>(base * factor) : base;
}

// A fixed seed in `std::mt19937` yields the same sequence on every run, so a failing text repeats
// and can be printed by the assertion.
class Junk {
  public:
    explicit Junk(std::uint32_t seed) : random_(seed) {}
    // `below` returns a value in [0, n) and 0 for n == 0. That lets callers pass the size of a
    // string that may be empty.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }
    template <class T>
    const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }

    std::string fen() {
        std::string text = pick(source_fens);
        // The NUL byte is appended separately because a string built from a character literal
        // stops at the first NUL.
        static const std::string alphabet = std::string("pnbrqkPNBRQKx0123456789/ wb-KQkqeh36 \t\xff") + std::string(1, 0);
        static const std::vector<std::string> pieces = {
            " 99999999999999999999", " -1", " 0 0", " x", " - - - - - - -", "/8", "////////", "9", "",
            " ", " e9", " a0", " KQkqKQkq", "PPPPPPPP/", "kkkk", "KKKK", "8/8/8/8/8/8/8/8/8/"};
        // Each text takes one to four damages, applied one after another.
        const int hits = 1 + static_cast<int>(below(4));
        for (int h = 0; h < hits; ++h) {
            // An erase or truncation can leave the text empty. Reseeding first means the
            // replacement in case 0 always indexes an existing character.
            if (text.empty()) text = pick(source_fens);
            switch (below(6)) {
                case 0: text[below(text.size())] = alphabet[below(alphabet.size())]; break;
                // `erase` clamps a count that runs past the end, so removing up to four characters
                // is fine at any position.
                case 1: text.erase(below(text.size()), 1 + below(4)); break;
                // Positions go up to `size()`, so insertions can also land after the last
                // character.
                case 2: text.insert(below(text.size() + 1), 1, alphabet[below(alphabet.size())]); break;
                case 3: text.insert(below(text.size() + 1), pick(pieces)); break;
                case 4: text.resize(below(text.size() + 1)); break;
                default: {  // a whole random placement of men
                    std::string placement;
                    for (int r = 0; r < 8; ++r) {
                        // Ten of the 22 table characters are '1', so each rank always spans eight
                        // files while kings and pawns land anywhere in any number.
                        for (int f = 0; f < 8; ++f) placement += "pnbrqkPNBRQK1111111111"[below(22)];
                        if (r < 7) placement += '/';
                    }
                    // Replaces the whole text, discarding damage from earlier hits; later hits may
                    // still damage it.
                    text = placement + (below(2) == 0 ? " w " : " b ") + "KQkq - 0 1";
                    break;
                }
            }
        }
        return text;
    }

    // A token of the move text: moves in every writing, brackets, junk.
    std::string token(const MoveList& list) {
        static const std::vector<std::string> odd = {"(", ")", "--", "O-O", "O-O-O", "0-0", "o-o", "Kxx",
                                                     "e8=K", "e8=", "=Q", "x", "", "Z0", "a9", "h0", "Qa1a1",
                                                     "N", "exd6", "e.p.", "P", "Pe4", "bxa8=N+"};
        // Cases 0 and 1 each take a quarter of the tokens, and the random word in the default
        // takes the other half.
        switch (below(4)) {
            case 0: return pick(odd);
            case 1:
                // Move lists are read from index 1 to `count()`; with an empty list "e4" stands in
                // as a real-looking move.
                if (list.count() > 0) return std::string(list[1 + static_cast<int>(below(static_cast<std::size_t>(list.count())))]);
                return "e4";
            default: {
                static const std::string alphabet = "abcdefghKQRBNPO12345678x=+#-!?(/ \xff";
                std::string word;
                const std::size_t length = 1 + below(8);
                for (std::size_t i = 0; i < length; ++i) word += alphabet[below(alphabet.size())];
                return word;
            }
        }
    }

  private:
    std::mt19937 random_;
};

// Moves from the current position: generation, the legality test and
// playing each legal move on a copy must all work.
void exercise_position(const Position& pos) {
    // Generation, the legality test, making each legal move and `no_legal_reply` run only for
    // their side effects; the test needs them to finish without a crash. Each move is made on a
    // copy so `pos` stays the same for the next.
    MoveList list;
    (void)generate_moves(pos, 128, pos.white_to_move, list);
    for (int i = 1; i <= list.count(); ++i) {
        if (is_legal_move(pos, list[i], pos.white_to_move)) {
            Position copy = pos;
            (void)make_move(copy, list[i]);
        }
    }
    (void)no_legal_reply(pos);
}

TEST(ChessInputMutation, RefusedFenLeavesTheBoardAndAcceptedFenIsPlayable) {
    Junk junk(1201);
    auto g = test::start_game();
    int accepted = 0;
    const int cases = scaled(20000);
    for (int i = 0; i < cases; ++i) {
        const std::string text = junk.fen();
        const auto board_before = g->board;
        const int level_before = g->board_level;
        // A status with a value is a refusal carrying a message; no value means the text was
        // accepted.
        const ChessStatus status = read_fen(*g, text);
        if (status) {
            ASSERT_FALSE(status->message.empty()) << text;
            // A refusal must leave every level of the board and the current level exactly as they
            // were before the read.
            ASSERT_TRUE(g->board == board_before) << "refused FEN changed the board: " << text;
            ASSERT_EQ(g->board_level, level_before) << text;
            continue;
        }
        ++accepted;
        exercise_position(g->level());
        // A few tokens through the encoder from the accepted position.
        std::vector<std::string> tokens;
        for (int k = 0; k < 6; ++k) tokens.push_back(junk.token(g->move_list));
        // Every flag is set to true here; the second test draws random flags instead.
        std::vector<bool> flags(tokens.size(), true);
        const EncodeResult r = encode_san_moves(*g, tokens, flags);
        // Whatever the tokens, the encoder may not grow the stream past `stream_size`.
        ASSERT_LE(g->ply_count, stream_size) << text;
        (void)r;
        // Returning to level 0 and reading a seed FEN, chosen by i in turn, gives the next case a
        // readable start. That read must succeed.
        g->board_level = 0;
        ASSERT_FALSE(read_fen(*g, source_fens[static_cast<std::size_t>(i) % source_fens.size()]).has_value());
    }
    // At least one case in twenty, e.g. 1000 of 20000, must be accepted, so the play and encoding
    // path above is really run.
    EXPECT_GT(accepted, cases / 20);
}

TEST(ChessInputMutation, SanMatcherAndEncoderTakeAnyToken) {
    Junk junk(1301);
    for (const std::string& fen : source_fens) {
        auto g = test::game_from_fen(fen);
        const Position start = g->level();
        MoveList list;
        (void)generate_moves(start, 128, start.white_to_move, list);
        // Indexed like the move list, from 1; entry 0 is never set.
        LegalFlags legal{};
        for (int i = 1; i <= list.count(); ++i) {
            legal[static_cast<std::size_t>(i)] = is_legal_move(start, list[i], start.white_to_move);
        }
        for (int i = 0; i < scaled(3000); ++i) {
            const std::string token = junk.token(list);
            const int found = find_san_move(token, list.count(), legal, list);
            // The result must lie between 1 and one past the last entry, whatever the token.
            ASSERT_GE(found, 1) << token;
            ASSERT_LE(found, list.count() + 1) << token;
        }
        for (int run = 0; run < scaled(300); ++run) {
            std::vector<std::string> tokens;
            // Lines of 1 to 60 tokens let the encoder run deep while `pos` follows the moves.
            const std::size_t length = 1 + junk.below(60);
            Position pos = start;
            for (std::size_t k = 0; k < length; ++k) {
                // Mostly real moves of the line so far, so the encoder goes deep.
                MoveList here;
                (void)generate_moves(pos, 128, pos.white_to_move, here);
                std::string token = junk.token(here);
                // About two tokens in three are replaced by a move of the current list, and only
                // when it is legal and made without error.
                if (junk.below(3) != 0 && here.count() > 0) {
                    const std::string move(here[1 + static_cast<int>(junk.below(static_cast<std::size_t>(here.count())))]);
                    if (is_legal_move(pos, move, pos.white_to_move)) {
                        Position next = pos;
                        // `make_move` returns no value on success, as the other tests assert. The
                        // side is flipped by hand, as they also do after it.
                        if (!make_move(next, move)) {
                            next.white_to_move = !next.white_to_move;
                            pos = next;
                            token = move;
                        }
                    }
                }
                tokens.push_back(token);
            }
            std::vector<bool> flags(tokens.size());
            // Random flags per token; all-true flags are tried in the first test.
            for (std::size_t k = 0; k < flags.size(); ++k) flags[k] = junk.below(2) == 0;
            // Each run starts from level 0 and the seed position, so a previous run's encoding
            // does not carry over.
            g->board_level = 0;
            g->board[0] = start;
            const EncodeResult r = encode_san_moves(*g, tokens, flags);
            // The ply count must stay within 0 and `stream_size` after any run.
            ASSERT_LE(g->ply_count, stream_size);
            ASSERT_GE(g->ply_count, 0);
            (void)r;
        }
    }
}

}  // namespace
}  // namespace korvane::chess
