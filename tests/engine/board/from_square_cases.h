// Moves that name their from-square when it is empty, each beside a piece
// that could reach the target square: the move is illegal, whatever that
// piece is. An empty b-file square once let "b2b3" be read as the bishop
// move Bb3. Beside them, SAN texts whose "b" is the bishop's letter or a
// pawn's file, which keep their meaning. Shared by the parser's tests and
// the tests of every dialect through the binary.
#pragma once

namespace vlek_test {

struct FromSquareCase {
    const char* name;
    const char* fen;   // the position, with the mover to move
    const char* move;  // the text typed
};

// Illegal: the from-square is empty. The other pieces only give both sides
// moves, none of which takes a piece of the mover's.
inline constexpr FromSquareCase kEmptyFromSquareCases[] = {
    {"FileA", "4k3/8/8/3P4/8/8/1B6/4K3 w - - 0 1", "a2a3"},
    {"FileB", "4k3/8/8/3P4/8/8/2B5/4K3 w - - 0 1", "b2b3"},
    {"FileBFirstRank", "4k3/8/8/3P4/8/8/8/2B1K3 w - - 0 1", "b1b2"},
    {"FileBToAnotherFile", "4k3/8/8/3P4/8/8/8/2B1K3 w - - 0 1", "b1d2"},
    {"FileBCapture", "4k3/8/8/7P/8/2n5/3B4/4K3 w - - 0 1", "b2c3"},
    {"FileBWithX", "4k3/8/8/7P/8/2n5/3B4/4K3 w - - 0 1", "b2xc3"},
    {"FileBBlack", "4k3/2b5/8/8/3p4/8/8/4K3 b - - 0 1", "b7b6"},
    {"FileC", "4k3/8/8/3P4/8/8/3B4/4K3 w - - 0 1", "c2c3"},
    {"FileD", "4k3/8/8/3P4/8/8/4B3/4K3 w - - 0 1", "d2d3"},
    {"FileE", "4k3/8/8/3P4/8/8/5B2/4K3 w - - 0 1", "e2e3"},
    {"FileF", "4k3/8/8/3P4/8/8/6B1/4K3 w - - 0 1", "f2f3"},
    {"FileG", "4k3/8/8/3P4/8/8/7B/4K3 w - - 0 1", "g2g3"},
    {"FileH", "4k3/8/8/3P4/8/8/6B1/4K3 w - - 0 1", "h2h3"},
    {"KnightLetterBeforeFileB", "4k3/8/8/3P4/8/5N2/8/2B1K3 w - - 0 1", "Nbd2"},
    {"KnightLetterBeforeSquareB1", "4k3/8/8/3P4/8/5N2/8/2B1K3 w - - 0 1", "Nb1d2"},
};

// Legal SAN texts and the position after them (as "fen" prints it).
struct SanCase {
    const char* name;
    const char* fen;
    const char* move;
    const char* after;
};

inline constexpr SanCase kSanCases[] = {
    {"PawnTakesWithB", "4k3/8/8/8/8/2n5/1P6/4B1K1 w - - 0 1", "bxc3",
     "4k3/8/8/8/8/2P5/8/4B1K1 b - - 0 1"},
    {"BishopTakesWithLowerCaseB", "4k3/8/8/8/8/2n5/8/4B1K1 w - - 0 1", "bxc3",
     "4k3/8/8/8/8/2B5/8/6K1 b - - 0 1"},
    {"BishopToTheBFile", "4k3/8/8/3P4/8/8/2B5/4K3 w - - 0 1", "Bb3",
     "4k3/8/8/3P4/8/1B6/8/4K3 b - - 1 1"},
    {"BishopFromTheBFile", "4k3/8/8/3P4/8/8/1B6/4K3 w - - 0 1", "b2a3",
     "4k3/8/8/3P4/8/B7/8/4K3 b - - 1 1"},
};

}  // namespace vlek_test
