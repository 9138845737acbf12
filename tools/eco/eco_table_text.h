// The ECO text table that ships as chessfiles/devudazi.txt, made from the
// named opening lines of the ECO data (columns eco, name, pgn).
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace korvane::tools {

struct EcoRow {
    std::string eco;    // "A00".."E99"
    std::string name;   // Windows-1252
    std::vector<std::string> moves;  // coordinate moves ("e2e4", castling "e1g1")
};

// Reads the rows of one ECO data file (a header line, then eco, name and
// SAN move text separated by tabs) and turns the moves into coordinates by
// playing them; the error names the file, line and move that failed.
std::variant<std::vector<EcoRow>, std::string> read_eco_rows(const std::string& path);

// The table text: rows with fewer moves first, rows of equal length in the
// order given; per row a line of 36 "-", a blank and the code, a line with
// the code, a blank and the name, and the moves after "1.", ten a line.
// Lines end in CR LF.
std::string eco_table_text(std::vector<EcoRow> rows);

}  // namespace korvane::tools
