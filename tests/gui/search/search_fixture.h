// Test helpers of the search tests: small databases imported from PGN text
// or written from hand-made records, their stored records, and the board
// after the first plies of a game.
#pragma once

#include "../support/scratch_dir.h"
#include "chess/board.h"
#include "chess/game_state.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/san_match.h"
#include "chess/window_services.h"
#include "database/database_state.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record.h"
#include "gamefiles/cbf_record_reader.h"
#include "pgn/pgn_import.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::search::test {

namespace fs = std::filesystem;

// A window that runs a step once, when status panel 1 is next set to text:
// a search names each file there right before it opens it.
struct StepAtFileWindow : chess::HeadlessWindow {
    std::string text;
    std::function<void()> step;
    void set_status_panel(int panel, std::string_view shown) override {
        if (panel == database::database_label_panel && shown == text && step)
            std::exchange(step, nullptr)();
        chess::HeadlessWindow::set_status_panel(panel, shown);
    }
};

// The stored records of the pair at base, in order.
inline std::vector<std::vector<std::uint8_t>> stored_records(const fs::path& base)
{
    std::vector<std::vector<std::uint8_t>> records;
    gamefiles::CbfCodecState codec;
    auto index = gamefiles::read_cbi_index_file(codec, base);
    EXPECT_TRUE(std::holds_alternative<gamefiles::CbiIndex>(index)) << base;
    if (!std::holds_alternative<gamefiles::CbiIndex>(index)) return records;
    gamefiles::CbfRecordReader reader;
    EXPECT_FALSE(reader.open(codec, base).has_value());
    for (std::int64_t n = 1; n <= reader.game_count(); ++n) {
        auto stored = reader.stored(n);
        EXPECT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(stored));
        const auto span = std::get<std::span<const std::uint8_t>>(stored);
        records.emplace_back(span.begin(), span.end());
    }
    return records;
}

// Imports PGN text into dir/temp and returns the base.
inline fs::path import_pgn(const korvane::testing::ScratchDir& dir, const std::string& pgn_text,
                           const std::string& name = "games.pgn")
{
    korvane::testing::write_file(dir / name, pgn_text);
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ImportRequest request;
    request.pgn_file = dir / name;
    request.private_folder = dir.path();
    const pgn::ImportResult imported = pgn::convert_pgn(request, window, progress);
    EXPECT_GT(imported.games_written, 0);
    return pgn::import_scratch_path(dir.path());
}

// One PGN game with the given moves (and an ECO tag when eco is not empty).
inline std::string pgn_game(const std::string& moves, const std::string& eco = "", const std::string& white = "W")
{
    std::string text = "[Event \"Test\"]\n[White \"" + white + "\"]\n[Black \"B\"]\n[Result \"*\"]\n";
    if (!eco.empty()) text += "[ECO \"" + eco + "\"]\n";
    return text + "\n" + moves + " *\n\n";
}

// A game state whose board shows the position after the SAN moves (blank
// separated, no move numbers), played from the initial position; level 0's
// ply counter counts them.
inline std::unique_ptr<chess::GameState> board_after(const std::string& san_moves, const std::string& eco = "")
{
    auto g = std::make_unique<chess::GameState>();
    chess::setup_start_position(*g);
    std::istringstream in(san_moves);
    for (std::string san; in >> san;) {
        chess::Position& pos = g->level();
        (void)chess::generate_moves(*g, chess::max_list_moves + 1, pos.white_to_move);
        chess::LegalFlags legal{};
        legal.fill(true);
        const int n = g->move_list.count();
        const int i = chess::find_san_move(san, n, legal, g->move_list);
        const std::string found = i <= n ? std::string(g->move_list[i]) : std::string();
        EXPECT_FALSE(found.empty()) << san;
        (void)chess::make_move(pos, found);
        pos.white_to_move = !pos.white_to_move;
        ++pos.level_ply;
    }
    g->header.hdr_eco = eco;
    return g;
}

// The move code (list index) of a move text on a board.
inline std::uint8_t move_code(const chess::Position& pos, const std::string& move)
{
    chess::MoveList list;
    (void)chess::generate_moves(pos, chess::max_list_moves + 1, pos.white_to_move, list);
    const int i = list.find(move);
    EXPECT_GT(i, 0) << move;
    return static_cast<std::uint8_t>(i);
}

// The stored form of a record with the given plain move bytes and ECO number.
inline std::vector<std::uint8_t> stored_record(const std::vector<std::uint8_t>& move_bytes, int eco_number = 0,
                                               bool setup = false)
{
    gamefiles::CbfRecord record;
    record.player = "White-Black";
    record.source = "Test";
    record.move_bytes = move_bytes;
    record.header.result = gamefiles::cbf_result_draw;
    record.header.year = 99;
    const auto bits = gamefiles::eco_header_bits(eco_number);
    record.header.player_len_byte = bits.player_len_bits;
    record.header.source_len_byte = bits.source_len_bits;
    record.header.flags = bits.flags_bits;
    if (setup) {
        record.header.flags = gamefiles::cbf_flag_setup;
        std::array<std::uint8_t, gamefiles::cbf_setup_size> block{};
        record.setup = block;
    }
    gamefiles::CbfCodecState codec;
    return gamefiles::encode_record(codec, record);
}

// The texts in braces on a line of pgn-extract's output, blanks cut: with
// --fencomments, the FEN after each move.
inline std::vector<std::string> braced_texts(const std::string& line)
{
    std::vector<std::string> texts;
    for (std::size_t at = line.find('{'); at != std::string::npos; at = line.find('{', at + 1)) {
        const std::size_t end = line.find('}', at);
        std::string text = line.substr(at + 1, end - at - 1);
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace korvane::search::test
