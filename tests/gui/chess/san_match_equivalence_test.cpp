// The matcher and the encoder against a plain model of the matching rules:
// every entry's legality tested up front, the short text built as a string,
// the entry tests written out one by one. The fast matcher tests legality
// only on entries whose text fits and must find exactly the same entry.
#include "test_support.h"

#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/notation.h"
#include "chess/san_match.h"

#include <random>

namespace korvane::chess {
namespace {

using test::game_from_fen;

bool model_ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string model_last_two(const std::string& s) { return s.size() >= 2 ? s.substr(s.size() - 2) : s; }

// The entry tests of the matching rules, on copies of the texts (short_text
// is to_short_notation of long_text).
bool model_fits(const std::string& token, std::string_view long_text, std::string S)
{
    std::string L(long_text);
    if (S.size() > 7 && model_ends_with(S, "e.p.")) {
        S.resize(S.size() - 4);
        L.resize(L.size() - 4);
    }
    if (token == L || token == S) return true;
    const bool castling = token.rfind("O-", 0) == 0;
    if (!castling && token.size() >= 2 && L.size() >= 3) {
        const bool same_end = model_last_two(token) == model_last_two(L);
        if (same_end && L.substr(1, 2) == token.substr(0, 2)) return true;
        if (same_end && L.substr(0, 2) == token.substr(0, 2)) return true;
    }
    if (token.empty() || L.size() < 3) return false;
    if (token.size() > 2 && !castling && token.find('=') == std::string::npos) {
        return token[0] == L[0] && token[1] == L[2] && model_last_two(token) == model_last_two(L);
    }
    return token[0] == L[0] && L[2] == 'x' && token.size() >= 3 && L.size() >= 5 && token.substr(1, 2) == L.substr(3, 2) &&
           token.back() == L.back();
}

bool model_fits(const std::string& token, std::string_view long_text)
{
    return model_fits(token, long_text, to_short_notation(long_text));
}

int model_find(const std::string& token, int n, const LegalFlags& legal, const MoveList& list)
{
    for (int i = 1; i <= n; ++i) {
        if (legal[static_cast<std::size_t>(i)] && model_fits(token, list[i])) return i;
    }
    return n + 1;
}

// The same with the short texts of the list's entries made once (index 1..n).
int model_find(const std::string& token, int n, const LegalFlags& legal, const MoveList& list,
               const std::vector<std::string>& shorts)
{
    for (int i = 1; i <= n; ++i) {
        if (legal[static_cast<std::size_t>(i)] && model_fits(token, list[i], shorts[static_cast<std::size_t>(i)])) {
            return i;
        }
    }
    return n + 1;
}

// Ways a player or another program writes the move of a long text.
std::vector<std::string> writings(std::string_view long_text)
{
    const std::string L(long_text);
    const std::string S = to_short_notation(long_text);
    std::vector<std::string> out = {L, S, S + "+", S + "#"};
    auto without = [](std::string s, char c) {
        std::erase(s, c);
        return s;
    };
    out.push_back(without(S, 'x'));
    out.push_back(without(S, '='));
    out.push_back(without(without(L, '-'), 'x'));
    const bool piece = L.size() > 1 && std::string_view("KQRBN").find(L[0]) != std::string_view::npos;
    if (piece && L.size() >= 6) {
        const std::string bare = L.substr(1);
        out.push_back(bare);                                // g1-f3
        out.push_back(without(without(bare, '-'), 'x'));    // g1f3
        out.push_back(L.substr(0, 2) + S.substr(1));        // Ngf3, Ngxf3
        out.push_back(L.substr(0, 1) + L.substr(2, 1) + S.substr(1));  // N1f3
        out.push_back(L.substr(0, 2) + without(S.substr(1), 'x'));    // Ngf3 for a capture
    }
    if (model_ends_with(L, "e.p.")) out.push_back(L.substr(0, 5));   // e5xd6
    if (L == "O-O" || L == "O-O-O") out.emplace_back(L == "O-O" ? "O-O-O" : "O-O");
    return out;
}

// Texts that fit nothing, or fit by accident.
const std::vector<std::string> odd_tokens = {
    "", "x", "O-", "O", "=", "=Q", "Q", "e", "e9", "h9", "--", "***", "*****", "xx", "exd8Q", "Nf3Nf3Nf3Nf3Nf3Nf3",
    "e1g1", "e8c8", "e1-c1", "O-O-O-O", "0-0", "a", "ab", "a1", "1", "e.p.", "d6e.p.", "N", "Nx", "Kxx"};

// Positions with castling, en passant, promotions, pins, checks and a long list.
const char* const fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "4k3/8/8/4N3/8/8/8/4K1N1 w - - 0 1",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    "Q3Q3/2Q3Q1/Q3Q3/2Q3Q1/Q3Q3/2Q3Q1/Q3Q3/k1Q1K1Q1 w - - 0 1",
};

// Every position of a few random walks from fens (fixed seed).
std::vector<Position> sample_positions()
{
    std::mt19937 random(20261214);
    std::vector<Position> out;
    for (const char* fen : fens) {
        auto g = game_from_fen(fen);
        Position pos = g->board[0];
        for (int ply = 0; ply < 24; ++ply) {
            out.push_back(pos);
            MoveList list;
            (void)generate_moves(pos, 128, pos.white_to_move, list);
            std::vector<int> legal;
            for (int i = 1; i <= list.count(); ++i) {
                if (is_legal_move(pos, list[i], pos.white_to_move)) legal.push_back(i);
            }
            if (legal.empty()) break;
            const int pick = legal[random() % legal.size()];
            EXPECT_FALSE(make_move(pos, list[pick]));
            pos.white_to_move = !pos.white_to_move;
        }
    }
    return out;
}

TEST(SanMatchModel, FindsTheSameEntryForEveryWriting)
{
    std::mt19937 random(7);
    long compared = 0;
    for (const Position& pos : sample_positions()) {
        MoveList list;
        (void)generate_moves(pos, 128, pos.white_to_move, list);
        const int n = list.count();
        LegalFlags legal{};
        LegalFlags every{};
        LegalFlags some{};
        for (int i = 1; i <= n; ++i) {
            legal[static_cast<std::size_t>(i)] = is_legal_move(pos, list[i], pos.white_to_move);
            every[static_cast<std::size_t>(i)] = true;
            some[static_cast<std::size_t>(i)] = random() % 2 == 0;
        }
        std::vector<std::string> tokens = odd_tokens;
        for (int i = 1; i <= n; ++i) {
            for (std::string& w : writings(list[i])) tokens.push_back(std::move(w));
        }
        for (const std::string& token : tokens) {
            for (const LegalFlags* flags : {&legal, &every, &some}) {
                ASSERT_EQ(find_san_move(token, n, *flags, list), model_find(token, n, *flags, list))
                    << "token \"" << token << "\" with " << n << " entries";
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 10000);
}

// The token as the encoder reads it: without a check or mate sign, and a
// king's castling step in coordinates written as castling.
std::string model_token(const Position& pos, std::string tok)
{
    if (model_ends_with(tok, "+")) tok.pop_back();
    if (model_ends_with(tok, "#")) tok.pop_back();
    if (pos.at(3, 7) == white_king) {
        if (tok == "e1-g1" || tok == "e1g1") tok = "O-O";
        if (tok == "e1-c1" || tok == "e1c1") tok = "O-O-O";
    }
    if (pos.at(10, 7) == black_king) {
        if (tok == "e8-g8" || tok == "e8g8") tok = "O-O";
        if (tok == "e8-c8" || tok == "e8c8") tok = "O-O-O";
    }
    return tok;
}

// One move token encoded on pos against the model over the whole list:
// the stored byte, the message and the position after the move. The
// encoder finds most moves without building the list (among the entries a
// token in short notation can fit), so every writing of every entry, odd
// texts and tokens fitting only illegal or late entries are compared.
void expect_token_encodes_as_the_model(GameState& g, const Position& pos, const MoveList& list, int n,
                                       const LegalFlags& legal, const std::vector<std::string>& shorts,
                                       const std::string& token, const std::string& where)
{
    const std::string tok = model_token(pos, token);
    int m = n + 1;
    if (tok == "--") {
        if (n >= 1) m = 0;
    } else {
        m = model_find(tok, n, legal, list, shorts);
        if (m > n && tok.size() > 2) m = model_find(tok.substr(0, 1) + "x" + tok.substr(1), n, legal, list, shorts);
        if (m > n && tok.size() > 2) m = model_find(tok.substr(0, 2) + "=" + tok.substr(2), n, legal, list, shorts);
    }
    const bool null_in_check = tok == "--" && gives_check(pos, !pos.white_to_move);

    g.board_level = 0;
    g.board[0] = pos;
    std::vector<bool> flags(1, false);
    const EncodeResult result = encode_san_moves(g, std::vector<std::string>{token}, flags);
    const std::string context = where + " token \"" + token + "\"";
    if (null_in_check || m > n || m > 127) {
        EXPECT_FALSE(result.complete) << context;
        EXPECT_EQ(g.ply_count, 0) << context;
        const std::string reason = null_in_check ? null_move_in_check_message
                                   : m > n       ? "no legal move fits \"" + token + "\""
                                                 : too_many_moves_message;
        EXPECT_NE(result.error.find(reason), std::string::npos) << context << ": " << result.error;
        return;
    }
    ASSERT_TRUE(result.complete) << context << ": " << result.error;
    ASSERT_EQ(g.ply_count, 1) << context;
    EXPECT_EQ(static_cast<int>(g.move_bytes[0]), m) << context;
    Position after = pos;
    EXPECT_FALSE(make_move(after, m == 0 ? std::string_view("--") : list[m])) << context;
    EXPECT_EQ(g.level().cells, after.cells) << context;
    EXPECT_EQ(g.level().ep_file, after.ep_file) << context;
}

TEST(SanMatchModel, EveryWritingOfEveryEntryEncodesAsTheModel)
{
    std::mt19937 random(1914);
    long compared = 0;
    auto g = game_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    HeadlessWindow window;
    g->window = &window;
    std::vector<Position> positions = sample_positions();
    // The same with en-passant files, dummy markers and open captures set at
    // random (the list reads them whether or not a capture is possible).
    const std::size_t plain = positions.size();
    for (std::size_t i = 0; i < plain; i += 2) {
        Position odd = positions[i];
        odd.ep_file = random() % 2 == 0 ? 0 : static_cast<int>(random() % 8) + 3;
        odd.ep_capture_open = random() % 2 == 0;
        odd.white_ep_marker = random() % 3 == 0 ? 1 : 0;
        odd.black_ep_marker = random() % 3 == 0 ? 1 : 0;
        positions.push_back(odd);
    }
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t stride = 4;  // every fourth position: the sanitizers make each one slow
#else
    constexpr std::size_t stride = 1;
#endif
    for (std::size_t i = 0; i < positions.size(); i += stride) {
        const Position& pos = positions[i];
        MoveList list;
        (void)generate_moves(pos, 128, pos.white_to_move, list);
        const int n = list.count();
        LegalFlags legal{};
        std::vector<std::string> shorts(static_cast<std::size_t>(n) + 1);
        for (int e = 1; e <= n; ++e) {
            legal[static_cast<std::size_t>(e)] = is_legal_move(pos, list[e], pos.white_to_move);
            shorts[static_cast<std::size_t>(e)] = to_short_notation(list[e]);
        }
        std::vector<std::string> tokens = odd_tokens;
        for (const char* extra : {"O-O", "O-O-O", "Ke2", "Kxe2", "Qh8", "Nxb1", "e8", "a1=Q", "exd6", "ed6", "exd3", "Kd1",
                                  "Bb2", "R1a2", "Qa1b2", "Nbd7", "bxa8=Q", "axb1N", "Pe4", "e4+", "Qxh8#", "Kg1"}) {
            tokens.emplace_back(extra);
        }
        for (int e = 1; e <= n; ++e) {
            for (std::string& w : writings(list[e])) tokens.push_back(std::move(w));
        }
        const std::string where = "position " + std::to_string(i);
        for (const std::string& token : tokens) {
            expect_token_encodes_as_the_model(*g, pos, list, n, legal, shorts, token, where);
            if (HasFatalFailure()) return;
            ++compared;
        }
    }
    EXPECT_GT(compared, 50000 / static_cast<long>(stride));
}

// The conversion of one main line as the rules describe it, with every
// entry's legality tested before matching.
std::vector<int> model_encode(const char* fen, const std::vector<std::string>& tokens)
{
    auto g = game_from_fen(fen);
    Position& pos = g->board[0];
    std::vector<int> bytes;
    for (const std::string& written : tokens) {
        const std::string tok = model_token(pos, written);
        MoveList list;
        (void)generate_moves(pos, 128, pos.white_to_move, list);
        const int n = list.count();
        LegalFlags legal{};
        for (int i = 1; i <= n; ++i) legal[static_cast<std::size_t>(i)] = is_legal_move(pos, list[i], pos.white_to_move);
        int m = n + 1;
        if (tok == "--") {
            if (n >= 1) m = 0;
        } else {
            m = model_find(tok, n, legal, list);
            if (m > n && tok.size() > 2) m = model_find(tok.substr(0, 1) + "x" + tok.substr(1), n, legal, list);
            if (m > n && tok.size() > 2) m = model_find(tok.substr(0, 2) + "=" + tok.substr(2), n, legal, list);
        }
        if (m > n || m > 127) break;
        bytes.push_back(m);
        EXPECT_FALSE(make_move(pos, m == 0 ? std::string_view("--") : list[m]));
        pos.white_to_move = !pos.white_to_move;
    }
    return bytes;
}

TEST(SanMatchModel, EncodesRandomGamesAsTheModelDoes)
{
    std::mt19937 random(99);
    int games = 0;
    for (const char* fen : fens) {
        for (int round = 0; round < 6; ++round) {
            // A random game written in a mix of notations, now and then with
            // a null move, an illegal move or a text that fits nothing.
            auto g = game_from_fen(fen);
            Position pos = g->board[0];
            std::vector<std::string> tokens;
            for (int ply = 0; ply < 40; ++ply) {
                MoveList list;
                (void)generate_moves(pos, 128, pos.white_to_move, list);
                const int n = list.count();
                if (n == 0) break;
                const int pick = 1 + static_cast<int>(random() % static_cast<unsigned>(n));
                const std::vector<std::string> forms = writings(list[pick]);
                const unsigned roll = random() % 40;
                if (roll == 0) {
                    tokens.emplace_back(odd_tokens[random() % odd_tokens.size()]);
                } else if (roll == 1) {
                    tokens.emplace_back("--");
                } else {
                    tokens.push_back(forms[random() % forms.size()]);
                }
                const std::vector<int> so_far = model_encode(fen, tokens);
                if (so_far.size() < tokens.size()) break;  // the text fit no legal move: the game ends there
                const int played = so_far.back();
                EXPECT_FALSE(make_move(pos, played == 0 ? std::string_view("--") : list[played]));
                pos.white_to_move = !pos.white_to_move;
            }
            auto encoded = game_from_fen(fen);
            HeadlessWindow window;
            encoded->window = &window;
            std::vector<bool> flags(tokens.size(), false);
            const EncodeResult result = encode_san_moves(*encoded, tokens, flags);
            const std::vector<int> expected = model_encode(fen, tokens);
            std::vector<int> bytes;
            for (int i = 0; i < encoded->ply_count; ++i) bytes.push_back(encoded->move_bytes[static_cast<std::size_t>(i)]);
            EXPECT_EQ(bytes, expected) << fen << " round " << round;
            EXPECT_EQ(result.complete, expected.size() == tokens.size());
            // The encoder leaves the board on the position after the last move it stored.
            Position model_pos = g->board[0];
            for (std::size_t i = 0; i < expected.size(); ++i) {
                MoveList list;
                (void)generate_moves(model_pos, 128, model_pos.white_to_move, list);
                EXPECT_FALSE(make_move(model_pos, expected[i] == 0 ? std::string_view("--") : list[expected[i]]));
                model_pos.white_to_move = !model_pos.white_to_move;
            }
            const Position& done = encoded->level();
            EXPECT_EQ(done.cells, model_pos.cells);
            EXPECT_EQ(done.white_to_move, model_pos.white_to_move);
            EXPECT_EQ(done.ep_file, model_pos.ep_file);
            EXPECT_EQ(done.ep_capture_open, model_pos.ep_capture_open);
            EXPECT_EQ(done.white_castle_short, model_pos.white_castle_short);
            EXPECT_EQ(done.black_castle_long, model_pos.black_castle_long);
            EXPECT_EQ(done.level_ply, static_cast<int>(expected.size()));
            ++games;
        }
    }
    EXPECT_EQ(games, static_cast<int>(std::size(fens)) * 6);
}

}  // namespace
}  // namespace korvane::chess
