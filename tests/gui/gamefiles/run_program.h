#pragma once

// Runs a black-box oracle program (stockfish, pgn-extract) for the tests.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::gamefiles {

// Runs argv[0] with the arguments argv[1..] (no shell), its standard input
// read from input_file (or empty when none), and returns its standard
// output; nothing when it cannot be started or does not exit with 0.
std::optional<std::string> run_program(const std::vector<std::string>& argv,
                                       const std::optional<std::filesystem::path>& input_file = std::nullopt);

}  // namespace korvane::gamefiles
