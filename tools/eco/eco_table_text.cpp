/*
 * Builds the ECO text table from tab-separated ECO data files. read_eco_rows reads a whole file,
 * skips the header and blank lines, and splits each row into code, name and SAN text. It turns the
 * SAN moves into coordinate moves by encoding them and then replaying the encoded moves on one
 * reused GameState. eco_table_text sorts the rows by move count and formats them into CR LF lines.
 * The first row that fails stops the read and returns an error naming the file and line.
 */
#include "eco_table_text.h"

#include "chess/board.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/san_match.h"
#include "pgn/text_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <sstream>

namespace korvane::tools {

namespace {

constexpr int moves_per_line = 10;
constexpr int dash_count = 36;

// Names keep their letters; a letter that Windows-1252 lacks loses its accent.
std::string name_text(std::string utf8)
{
    // Only c acute is replaced here, every occurrence, because the search starts again after each
    // replacement; all other letters are left to line_to_windows1252.
    for (std::size_t at; (at = utf8.find("\xC4\x87")) != std::string::npos;) utf8.replace(at, 2, "c");  // c acute
    return pgn::line_to_windows1252(utf8);
}

// Coordinate form of a long algebraic move of the move list.
std::string coordinates(std::string_view move, bool white)
{
    // Castling becomes the king's move for the side given, such as "e8c8" for Black's long
    // castling.
    if (move == "O-O") return white ? "e1g1" : "e8g8";
    if (move == "O-O-O") return white ? "e1c1" : "e8c8";
    // A leading piece letter is dropped, then characters 0–1 and 3–4 are kept, which skips the one
    // character between the squares. For example, "Ng1-f3" gives "g1f3", and "e7-e8=Q" gives
    // "e7e8q" from the letter after '='.
    if (!move.empty() && std::isupper(static_cast<unsigned char>(move[0]))) move.remove_prefix(1);
    std::string text;
    text += move.substr(0, 2);
    text += move.substr(3, 2);
    if (const auto eq = move.find('='); eq != std::string_view::npos && eq + 1 < move.size())
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(move[eq + 1])));
    return text;
}

// Each word loses everything up to its last dot, so "1.e4" gives "e4" and "1...e5" gives "e5". A
// bare move number "12." becomes empty and is dropped.
std::vector<std::string> san_tokens(const std::string& pgn)
{
    std::vector<std::string> tokens;
    std::istringstream in(pgn);
    for (std::string word; in >> word;) {
        const auto dot = word.find_last_of('.');
        if (dot != std::string::npos) word = word.substr(dot + 1);
        if (!word.empty()) tokens.push_back(word);
    }
    return tokens;
}

}  // namespace

std::variant<std::vector<EcoRow>, std::string> read_eco_rows(const std::string& path)
{
    // The file is UTF-8; each name is converted on its own.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "Cannot read " + path;
    std::string all;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) all.append(buffer, got);
    std::fclose(f);
    std::vector<EcoRow> rows;
    auto g = std::make_unique<chess::GameState>();
    std::istringstream in(all);
    std::size_t number = 0;
    for (std::string utf8; std::getline(in, utf8);) {
        ++number;
        if (!utf8.empty() && utf8.back() == '\r') utf8.pop_back();
        if (number == 1 || utf8.empty()) continue;
        const auto t1 = utf8.find('\t');
        // The second tab is searched only when a first one exists; further tabs stay in the move
        // text.
        const auto t2 = t1 == std::string::npos ? t1 : utf8.find('\t', t1 + 1);
        if (t2 == std::string::npos) return path + ":" + std::to_string(number) + ": not three columns";
        EcoRow row;
        row.eco = utf8.substr(0, t1);
        row.name = name_text(utf8.substr(t1 + 1, t2 - t1 - 1));
        const std::vector<std::string> tokens = san_tokens(utf8.substr(t2 + 1));
        chess::setup_start_position(*g);
        g->level().white_to_move = true;
        std::vector<bool> flags(tokens.size(), false);
        const chess::EncodeResult encoded = chess::encode_san_moves(*g, tokens, flags);
        // Every token must become exactly one ply; any other count rejects the row even when
        // encoding reports it complete.
        if (!encoded.complete || g->ply_count != static_cast<int>(tokens.size()))
            return path + ":" + std::to_string(number) + ": moves do not convert: " + encoded.error;
        // The game is reset and replayed from the encoded move bytes. Each byte selects the move
        // text from the list generated for that position, and the side to move is flipped by hand
        // after each move is made.
        chess::setup_start_position(*g);
        g->level().white_to_move = true;
        for (int k = 0; k < g->ply_count; ++k) {
            const std::uint8_t b = g->move_bytes[static_cast<std::size_t>(k)];
            chess::Position& pos = g->level();
            (void)chess::generate_moves(*g, b, pos.white_to_move);
            const std::string move(g->move_list[b]);
            row.moves.push_back(coordinates(move, pos.white_to_move));
            (void)chess::make_move(*g, move);
            pos.white_to_move = !pos.white_to_move;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string eco_table_text(std::vector<EcoRow> rows)
{
    // stable_sort keeps rows of equal length in input order: rows of 3, 1 and 3 moves come out as
    // 1, then the first 3, then the second 3.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const EcoRow& a, const EcoRow& b) { return a.moves.size() < b.moves.size(); });
    std::string text;
    for (const EcoRow& row : rows) {
        text += std::string(dash_count, '-') + " " + row.eco + "\r\n";
        text += row.eco + " " + row.name + "\r\n";
        // The moves are cut into groups of ten, and only the first line starts with "1." and no
        // space. For example, 23 moves give lines of 10, 10 and 3 moves, the first starting
        // "1.e2e4 e7e5".
        for (std::size_t i = 0; i < row.moves.size(); i += moves_per_line) {
            std::string line = i == 0 ? "1." : "";
            for (std::size_t j = i; j < row.moves.size() && j < i + moves_per_line; ++j) {
                if (j > i) line += " ";
                line += row.moves[j];
            }
            text += line + "\r\n";
        }
    }
    return text;
}

}  // namespace korvane::tools
