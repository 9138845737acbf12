/*
 * Counts the pieces on the playing area to give a material balance, a text of each side's surplus,
 * and an ending class. material_codes reduces each side to one number: a base for its set of
 * pieces plus its pawn count. classify_material takes the lower and the higher of the two codes
 * and tests groups of classes in a fixed order, so the first test that matches decides the class.
 */
#include "chess/material.h"

#include <algorithm>
#include <cstdlib>

namespace korvane::chess {

namespace {

// Piece counts of one side.
struct SideMaterial {
    int pawns = 0;
    int pieces = 0;
    int piece_value = 0;
    int queens = 0;
    int rooks = 0;
    int bishops = 0;
    int knights = 0;
    // This is set from the last bishop found, and it is true when r + f is odd.
    bool light_bishop = false;  // colour of the square of the (last) bishop
    int first_pawn_file = 0;
    // This is set when the second pawn is found, and code_of reads it only when the side has
    // exactly two pawns.
    bool neighbouring_pawns = false;  // exactly two pawns on neighbouring files
};

int code_of(const SideMaterial& m)
{
    // A side whose piece values add up to 16 or more has no class, and ending_class_of_position
    // then returns "".
    if (m.piece_value >= 16) return no_material_class;
    const int p = m.pawns;
    if (m.pieces == 0) {
        if (p <= 1) return p;
        // Two pawns on neighbouring files take code 3, so three pawns move up to code 4: the
        // pawn-only codes run 0, 1, 2, 3 and then p + 1.
        if (p == 2) return m.neighbouring_pawns ? 3 : 2;
        return p + 1;
    }
    if (m.pieces == 1) {
        // A single piece gets a base for its kind plus the pawn count, so a rook with two pawns
        // gives 72. A bishop on either square colour has its own base.
        if (m.knights == 1) return 10 + p;
        if (m.bishops == 1) return (m.light_bishop ? 20 : 30) + p;
        if (m.rooks == 1) return 70 + p;
        return 110 + p;
    }
    if (m.pieces == 2) {
        if (m.knights == 2) return 40 + p;
        if (m.knights == 1 && m.bishops == 1) return 50 + p;
        if (m.bishops == 2) return 60 + p;
        if (m.rooks == 1 && m.knights == 1) return 80 + p;
        if (m.rooks == 1 && m.bishops == 1) return 90 + p;
        if (m.rooks == 2) return 100 + p;
        if (m.queens == 1 && m.knights == 1) return 120 + p;
        if (m.queens == 1 && m.bishops == 1) return 130 + p;
        if (m.queens == 1 && m.rooks == 1) return 140 + p;
        // Two pieces of a set not listed above, such as two queens, get no class.
        return no_material_class;
    }
    if (m.pieces == 3) {
        // Three pieces get base 150 with no rook and 160 with exactly one; any other set of three
        // gets no class.
        if (m.rooks == 0) return 150 + p;
        if (m.rooks == 1) return 160 + p;
    }
    return no_material_class;
}

std::string surplus_text(int q, int r, int b, int n, int p)
{
    std::string s;
    if (q > 0) s += "+Q";
    // Only differences of 1 and 2 produce text; larger differences add nothing.
    auto add_pair = [&s](int diff, const char* one, const char* two) {
        if (diff == 1) s += one;
        if (diff == 2) s += two;
    };
    add_pair(r, "+R", "+2R");
    add_pair(b, "+B", "+2B");
    add_pair(n, "+N", "+2N");
    if (p == 1) s += "+P";
    // Two or more extra pawns show their count, so a difference of 3 gives "+3P".
    if (p >= 2) s += concat({"+", std::to_string(p), "P"});
    // The leading plus is removed, so a rook and two extra pawns read "R+2P".
    if (!s.empty()) s.erase(0, 1);
    return s;
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

int material_balance(const Position& pos)
{
    int balance = 0;
    for (int r = first_square_index; r <= last_square_index; ++r) {
        for (int f = first_square_index; f <= last_square_index; ++f) {
            const std::uint8_t c = pos.at(r, f);
            if (!is_piece(c)) continue;
            balance += is_black_piece(c) ? -piece_value(c) : piece_value(c);
        }
    }
    return balance;
}

std::string material_text(const Position& pos)
{
    // Each entry holds White's count of one piece type minus Black's, so a positive entry is a
    // White surplus and a negative one a Black surplus.
    int diff[8] = {};
    for (int r = first_square_index; r <= last_square_index; ++r) {
        for (int f = first_square_index; f <= last_square_index; ++f) {
            const std::uint8_t c = pos.at(r, f);
            if (!is_piece(c)) continue;
            diff[piece_type(c)] += is_black_piece(c) ? -1 : 1;
        }
    }
    const std::string w = surplus_text(diff[queen_type], diff[rook_type], diff[bishop_type], diff[knight_type],
                                       diff[pawn_type]);
    const std::string b = surplus_text(-diff[queen_type], -diff[rook_type], -diff[bishop_type],
                                       -diff[knight_type], -diff[pawn_type]);
    if (w.empty() && b.empty()) return "";
    if (b.empty()) return concat({"white has ", w, " adv."});
    if (w.empty()) return concat({"black has ", b, " adv."});
    // When both sides have a surplus, the side not to move is named first. For example, White a
    // rook up, Black two pawns up and White to move gives "black has 2P vs R".
    if (pos.white_to_move) return concat({"black has ", b, " vs ", w});
    return concat({"white has ", w, " vs ", b});
}

MaterialCodes material_codes(const Position& pos)
{
    SideMaterial side[2];
    for (int r = first_square_index; r <= last_square_index; ++r) {
        for (int f = first_square_index; f <= last_square_index; ++f) {
            const std::uint8_t c = pos.at(r, f);
            if (!is_piece(c)) continue;
            SideMaterial& m = side[is_black_piece(c) ? 1 : 0];
            switch (piece_type(c)) {
            case pawn_type:
                ++m.pawns;
                // The files of the first two pawns in scan order decide whether they stand on
                // neighbouring files.
                if (m.pawns == 1) m.first_pawn_file = f;
                if (m.pawns == 2) m.neighbouring_pawns = std::abs(f - m.first_pawn_file) == 1;
                break;
            case queen_type: ++m.queens; break;
            case rook_type: ++m.rooks; break;
            case bishop_type:
                ++m.bishops;
                m.light_bishop = (r + f) % 2 == 1;
                break;
            case knight_type: ++m.knights; break;
            default: break;
            }
            const int t = piece_type(c);
            // Only queens, rooks, bishops and knights count as pieces, so kings and pawns add
            // nothing to pieces or to piece_value.
            if (t == queen_type || t == rook_type || t == bishop_type || t == knight_type) {
                ++m.pieces;
                m.piece_value += piece_value(c);
            }
        }
    }
    return {code_of(side[0]), code_of(side[1])};
}

std::string ending_class_of_position(const Position& pos)
{
    const MaterialCodes codes = material_codes(pos);
    // The codes are put in order so that the class does not depend on which side holds which
    // material.
    if (codes.white == no_material_class || codes.black == no_material_class) return "";
    return classify_material(std::min(codes.white, codes.black), std::max(codes.white, codes.black));
}

std::string classify_material(int lo, int hi)
{
    auto is = [&](int a, int b) { return lo == a && hi == b; };
    // Drawn material.
    if (is(0, 0) || is(0, 10) || is(0, 20) || is(0, 30) || is(0, 40) || is(10, 20) || is(10, 30)) return "draw";
    // Pawn endings.
    if (lo < 10 && hi < 10) {
        // Both codes are pawn-only here. For example, three pawns against four (codes 4 and 5)
        // miss every earlier test and reach P6.
        if (lo == 0 || is(1, 1) || is(2, 3) || is(3, 3)) return "P0";
        if (is(2, 2)) return "P1";
        if (is(4, 4)) return "P2";
        if (lo == hi && lo > 4) return "P3";
        if (lo == 1) return "P4";
        if (is(3, 4)) return "P5";
        if (is(4, 5)) return "P6";
        if (is(5, 6)) return "P7";
        if (hi == lo + 1 && lo > 5) return "P8";
        return "P9";
    }
    // Minor-piece endings.
    auto minor = [](int v) { return v < 70 || in(v, 150, 159); };
    // The minor-piece group covers codes under 70 and codes from 150 to 159. Each class takes only
    // the pairs that the tests before it left.
    if (minor(lo) && minor(hi)) {
        if (lo < 10 && hi < 20) return "F0";
        if (lo < 10 && hi < 40) return "F1";
        if (lo < 20 && hi < 20) return "F2";
        if (lo == 10 && hi < 40) return "F3";
        if (lo < 20 && (hi == 20 || hi == 30)) return "F3";
        if (lo < 20 && hi < 40 && hi != lo + 10 && hi != lo + 20) return "F4";
        if (lo < 20 && hi < 40) return "F5";
        if (lo < 30 && in(hi, 30, 39)) return "F6";
        if (lo < 40 && hi < 40) return "F7";
        if (hi == 40 || hi == 50 || hi == 60) return "F8";
        return "F9";
    }
    // Rook endings.
    if (hi < 110 || (lo < 110 && in(hi, 150, 159)) || (in(lo, 150, 169) && in(hi, 160, 169))) {
        if (lo < 10 && hi == 70) return "R0";
        if (lo < 20 && hi < 80) return "R1";
        if (lo < 40 && hi < 80) return "R2";
        if (lo == 70 && (hi == 70 || hi == 71)) return "R3";
        if (lo == 70 && hi < 80) return "R4";
        // For example, a rook with two pawns against a rook with one pawn (codes 72 and 71) misses
        // every earlier rook test and gets R5.
        if (is(71, 72)) return "R5";
        if (in(lo, 71, 79) && hi < 80 && lo < hi) return "R6";
        if (in(lo, 71, 79) && hi < 80 && lo == hi) return "R7";
        if (lo < 80 && (hi < 100 || in(hi, 150, 159))) return "R8";
        return "R9";
    }
    // Queen endings.
    if (lo < 10 && hi == 110) return "Q0";
    // Pairs that no earlier group took reach the queen classes, which are tested in order; a pair
    // that matches none of them gets Q9.
    if (lo < 40 && hi == 110) return "Q1";
    if (lo == 70 && hi == 110) return "Q2";
    if (lo == 110 && hi < 120) return "Q3";
    if (in(lo, 111, 119) && hi < 120) return "Q4";
    if (lo < 100 && hi == 110) return "Q5";
    if (is(100, 110) || is(110, 140)) return "Q6";
    if (in(hi, 121, 139) && (lo < 40 || in(lo, 70, 79) || in(lo, 110, 119))) return "Q7";
    if (in(hi, 121, 139)) return "Q8";
    return "Q9";
}

}  // namespace korvane::chess
