// The test-suite runners of the test and epdtest commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/board/board_types.h"

namespace vlek {

// What the root search reported about the solutions of the position under test.
struct TestState {
    std::vector<std::uint16_t> solutions;  // low 15 bits of the solution moves
    bool avoid = false;                    // the listed moves are moves to avoid
    std::uint64_t found_nodes = 0;         // nodes when the best move became a solution
    double found_time = 0.0;
    std::uint64_t lost_nodes = 0;  // nodes when a found solution was replaced
    int lost_depth = 0;
    std::uint64_t mate_nodes = 0;  // nodes when a mate score was first seen
    double mate_time = 0.0;
};
extern TestState test_state;

// True when `text` begins with `prefix`.
bool str_starts_with(const char* text, const char* prefix);
bool is_solution_move(move_word move);
// The next EPD operation of `text`: the text after it, or null when none starts there.
const char* epd_next_operation(const char* text, std::string& opcode, std::string& operand);
// The four FEN fields of an EPD line into `out`; the rest of the line, or null.
const char* epd_fen_fields(const char* line, std::string& out);

void run_test_suite(const char* file_name);
void run_epd_suite(const char* file_name);

}  // namespace vlek
