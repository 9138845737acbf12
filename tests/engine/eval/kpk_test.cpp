// The KPK bitbase: hand-checked positions, the normalisation of Black pawns
// and right-hand files, and a sample checked against Stockfish's own
// king-and-pawn knowledge as a black box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/board/board.h"
#include "engine/eval/endgame.h"
#include "engine/eval/kpk_bitbase.h"
#include "eval_fixture.h"

using namespace vlek;

namespace {

// Converts a square name to an index of rank times eight plus file, so a1 is 0, h1 is 7, a2 is 8
// and d5 is 3 * 8 + 3 = 27. The name is not checked.
constexpr int sq(const char* name) {
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

// Counts king moves between two squares as the larger of the file and rank gaps; a1 to c2 gives
// max(2, 1) = 2. A result of 1 or less means the kings touch or share a square.
int dist(int a, int b) {
    return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3)));
}

class Kpk : public ::testing::Test {
  protected:
    void SetUp() override { evaltest::init_engine_tables(); }
};

// One hand-analysed position. side_to_move is 0 for White and 1 for Black, the same numbering
// fen_of turns into "w" or "b". why is printed when the verdict differs.
struct KnownCase {
    const char* king;      // White king
    const char* defender;  // Black king
    const char* pawn;      // White pawn
    int side_to_move;
    bool won;
    const char* why;
};

}  // namespace

TEST_F(Kpk, HandCheckedPositions) {
    const KnownCase cases[] = {
        {"d6", "d8", "d5", 0, true, "king on the sixth in front of its pawn"},
        {"d6", "d8", "d5", 1, true, "king on the sixth in front of its pawn, defender to move"},
        {"h1", "h8", "a6", 0, true, "the defending king is outside the square"},
        {"h1", "h8", "a6", 1, true, "outside the square even with the defender to move"},
        {"h1", "c8", "a6", 1, false, "the defending king reaches the corner in time"},
        {"c4", "a8", "a4", 0, false, "the defending king in front of a rook pawn"},
        {"b6", "a8", "a5", 0, false, "rook pawn with the defender in the corner"},
        {"a1", "d5", "e4", 1, false, "the defender takes the undefended pawn"},
        {"e6", "e8", "e5", 1, true, "opposition with the defender to move"},
        {"e4", "e6", "e2", 0, true, "the pawn behind can win the opposition with a tempo"},
        {"e5", "e7", "e4", 0, false, "the defender holds the opposition"},
        {"e5", "e7", "e4", 1, true, "the defender must give way"},
        {"g6", "h8", "h5", 0, false, "h-pawn with the defender in the corner"},
    };
    for (const KnownCase& c : cases) {
        // The first argument 0 gives the pawn to White, so the squares are read exactly as
        // written.
        EXPECT_EQ(kpk_probe(0, c.side_to_move, sq(c.king), sq(c.defender), sq(c.pawn)), c.won)
            << c.why;
    }
}

TEST_F(Kpk, ImpossibleAndCheckPositionsAreStoredAsZero) {
    for (int p = 0; p < 24; ++p) {
        // Walks the 24 pawn slots of the stored table, files a to d on ranks 2 to 7. The rank
        // index is p / 4 + 1 and the file is p % 4, so p = 0 is a2 (8) and p = 23 is d7 (51).
        const int pawn = (p / 4 + 1) * 8 + p % 4;
        for (int k = 0; k < 64; ++k) {
            for (int d = 0; d < 64; ++d) {
                const bool touching = dist(k, d) <= 1 || k == pawn || d == pawn;
                // The pawn checks the defender when the defender stands one rank above it on a
                // neighbouring file; a pawn on e4 (28) checks d5 (35) and f5 (37).
                const bool pawn_checks =
                    (d >> 3) == (pawn >> 3) + 1 && std::abs((d & 7) - (pawn & 7)) == 1;
                if (touching || pawn_checks) {
                    ASSERT_FALSE(kpk_probe_normalised(k, d, pawn, 0));
                    ASSERT_FALSE(kpk_probe_normalised(k, d, pawn, 1));
                }
            }
        }
    }
}

TEST_F(Kpk, BitIndexLayout) {
    // The checks fix the layout as ((k * 64 + d) * 24 + pawn slot) * 2 + side to move. The slot of
    // b2 is 1, which gives 2, and a3 is slot 4, which gives 8. The last index uses slot 23, so
    // kKpkPositions is 64 * 64 * 24 * 2.
    EXPECT_EQ(kpk_index(0, 0, sq("a2"), 0), 0);
    EXPECT_EQ(kpk_index(0, 0, sq("a2"), 1), 1);
    EXPECT_EQ(kpk_index(0, 0, sq("b2"), 0), 2);
    EXPECT_EQ(kpk_index(0, 0, sq("a3"), 0), 8);
    EXPECT_EQ(kpk_index(0, 1, sq("a2"), 0), 48);
    EXPECT_EQ(kpk_index(1, 0, sq("a2"), 0), 48 * 64);
    EXPECT_EQ(kpk_index(63, 63, sq("d7"), 1), kKpkPositions - 1);
}

TEST_F(Kpk, BlackPawnAndRightHandFilesReadTheMirroredPosition) {
    for (int pawn = 8; pawn < 56; ++pawn) {
        for (int k = 0; k < 64; ++k) {
            // Every third defender square is taken, which keeps 22 of the 64 and cuts the run
            // time.
            for (int d = 0; d < 64; d += 3) {
                for (int stm = 0; stm < 2; ++stm) {
                    const bool white = kpk_probe(0, stm, k, d, pawn);
                    // XOR with 56 flips the ranks and keeps the file, so a2 becomes a7. With the
                    // colours swapped, the side to move is swapped as well.
                    ASSERT_EQ(kpk_probe(1, stm ^ 1, k ^ 56, d ^ 56, pawn ^ 56), white);
                    // XOR with 7 flips the files and keeps the rank, so a2 becomes h2. The
                    // position must read the same on the mirrored board.
                    ASSERT_EQ(kpk_probe(0, stm, k ^ 7, d ^ 7, pawn ^ 7), white);
                }
            }
        }
    }
}

TEST_F(Kpk, EvaluationValues) {
    // Won: 650 + 32 x rank index; a pawn on the 7th rank gives 842.
    EXPECT_EQ(eval_kpk(0, 0, sq("h1"), sq("h8"), sq("a6")), 650 + 32 * 5);
    // c7 has rank index 6, so the score is 650 + 32 * 6 = 842.
    EXPECT_EQ(eval_kpk(0, 0, sq("b7"), sq("e7"), sq("c7")), 842);
    // Black pawn on a3 (rank index 5 from Black's side), won.
    EXPECT_EQ(eval_kpk(1, 1, sq("h8"), sq("h1"), sq("a3")), 650 + 32 * 5);
    // Rook pawn with the defender in front: 5 x its distance to the pawn.
    EXPECT_EQ(eval_kpk(0, 0, sq("c4"), sq("a8"), sq("a4")), 5 * 4);
    // The Black mirror of the case above: the pawn is on a5 and the defender on a1, four ranks
    // apart, so the score is again 5 * 4.
    EXPECT_EQ(eval_kpk(1, 1, sq("c5"), sq("a1"), sq("a5")), 5 * 4);
}

namespace {

// Builds only the piece-placement field of a FEN, then appends the side to move with no castling
// or en passant rights. Rows are indexed by rank and written from rank 8 down. A later write
// overwrites an earlier one, so the sampling below keeps the three squares apart.
std::string fen_of(int k, int d, int pawn, int stm) {
    char board_text[8][9];
    for (auto& r : board_text) {
        for (int f = 0; f < 8; ++f) {
            r[f] = '.';
        }
        r[8] = 0;
    }
    board_text[k >> 3][k & 7] = 'K';
    board_text[d >> 3][d & 7] = 'k';
    board_text[pawn >> 3][pawn & 7] = 'P';
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            if (board_text[r][f] == '.') {
                ++empty;
                continue;
            }
            // A run of empty squares is flushed as one digit before the next piece; a king on d6
            // alone on its rank gives "3K4".
            if (empty) {
                fen += static_cast<char>('0' + empty);
                empty = 0;
            }
            fen += board_text[r][f];
        }
        if (empty) {
            fen += static_cast<char>('0' + empty);
        }
        if (r) {
            fen += '/';
        }
    }
    return fen + (stm == 0 ? " w - - 0 1" : " b - - 0 1");
}

}  // namespace

TEST_F(Kpk, AgreesWithStockfishOnASample) {
    const std::string exe = STOCKFISH_EXECUTABLE;
    // An empty path, or one holding NOTFOUND, makes the test skip instead of fail.
    if (exe.empty() || exe.find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "stockfish not found";
    }
    struct Sample {
        int k, d, pawn, stm;
    };
    std::vector<Sample> samples;
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        // This linear congruential step has a fixed seed, so every run draws the same 1000
        // positions. Shifting out the low 8 bits drops the bits that repeat with a short period
        // before the modulo.
        seed = seed * 1103515245U + 12345U;
        return (seed >> 8) % n;
    };
    while (samples.size() < 1000) {
        // The pawn may stand on any square of ranks 2 to 7, right-hand files included, so the
        // normalisation is exercised too.
        const int pawn = static_cast<int>(8 + next(48));
        const int k = static_cast<int>(next(64));
        const int d = static_cast<int>(next(64));
        const int stm = static_cast<int>(next(2));
        if (dist(k, d) <= 1 || k == pawn || d == pawn) {
            continue;
        }
        // The pawn giving check: impossible with White to move, stored as 0
        // with Black to move.
        if ((d >> 3) == (pawn >> 3) + 1 && std::abs((d & 7) - (pawn & 7)) == 1) {
            continue;
        }
        samples.push_back({k, d, pawn, stm});
    }
    const std::string script = ::testing::TempDir() + "vlek_kpk_oracle.txt";
    {
        std::ofstream out(script);
        // Stockfish's classical evaluation holds its own KPK bitbase: a won
        // position shows a large score, any other exactly 0.
        out << "uci\nsetoption name Use NNUE value false\n";
        for (const Sample& s : samples) {
            out << "position fen " << fen_of(s.k, s.d, s.pawn, s.stm) << "\neval\n";
        }
        out << "quit\n";
    }
    // The script is fed to the engine on standard input, and popen reads its standard output line
    // by line.
    const std::string command = exe + " < " + script;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<double> scores;
    char line[4096];
    const std::string marker = "Classical evaluation";
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string l(line);
        // rfind with a start of 0 tests that the line begins with the marker. The number after the
        // marker is parsed from each such line, one line per eval command. The size check below
        // then keeps scores matched to samples in order.
        if (l.rfind(marker, 0) == 0) {
            scores.push_back(std::atof(l.c_str() + marker.size()));
        }
    }
    pclose(pipe);
    ASSERT_EQ(scores.size(), samples.size());
    int wins = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        const double white_score = scores[i];
        const bool won = kpk_probe(0, s.stm, s.k, s.d, s.pawn);
        wins += won ? 1 : 0;
        // A score above 5 counts as a win and one within 0.005 of zero as a draw. Anything else is
        // reported as unclear and is not compared.
        const bool oracle_won = white_score > 5.0;
        const bool oracle_draw = std::abs(white_score) < 0.005;
        if (!oracle_won && !oracle_draw) {
            ADD_FAILURE() << "unclear oracle score " << white_score << " for "
                          << fen_of(s.k, s.d, s.pawn, s.stm);
            continue;
        }
        EXPECT_EQ(won, oracle_won)
            << fen_of(s.k, s.d, s.pawn, s.stm) << " stockfish " << white_score;
    }
    // The win count must fall between the bounds so that the sample mixes both outcomes and
    // agreement is not reached on a lopsided sample.
    EXPECT_GT(wins, 200);
    EXPECT_LT(wins, 900);
}
