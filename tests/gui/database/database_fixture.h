// Helpers of the database tests: CBF records with chosen header fields, a
// pair written from them, and a harness holding the database subsystem with
// a headless window, every model change checked by QAbstractItemModelTester.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chess/game_state.h"
#include "chess/window_services.h"
#include "database/game_database.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record.h"
#include "gamefiles/cbi_index.h"
#include "gamefiles/gamefiles_state.h"
#include "pgn/conversion_services.h"
#include "scratch_dir.h"

namespace korvane::database::testing {

namespace gf = korvane::gamefiles;

// Header fields of a fixture record.
struct RecordFields {
    std::string player;
    std::string source;
    int eco = 0;                   // ECO number, 0 none
    int subcode = 0;               // 0..127
    std::uint8_t year_byte = 127;  // stored year byte
    std::uint8_t white_elo = 0;    // Elo codes
    std::uint8_t black_elo = 0;
    std::uint8_t result = 2;  // result byte
    std::uint8_t byte12 = 0;  // full moves of the main line
    bool comments = false;    // a non-empty comments block
    bool setup = false;       // a set-up position
    std::vector<std::uint8_t> move_bytes;
};

inline gf::CbfRecord make_record(const RecordFields& fields) {
    gf::CbfRecord record;
    record.player = fields.player;
    record.source = fields.source;
    record.move_bytes = fields.move_bytes;
    auto& h = record.header;
    h.year = static_cast<std::int16_t>(static_cast<std::int8_t>(fields.year_byte));
    h.result = fields.result;
    h.white_elo = fields.white_elo;
    h.black_elo = fields.black_elo;
    h.byte12 = fields.byte12;
    if (fields.setup) {
        h.flags = gf::cbf_flag_setup;
        record.setup = std::array<std::uint8_t, gf::cbf_setup_size>{};
    }
    const gf::EcoHeaderBits bits = gf::eco_header_bits(fields.eco);
    h.player_len_byte = bits.player_len_bits;
    h.source_len_byte = bits.source_len_bits;
    if (!fields.setup) h.flags = static_cast<std::uint8_t>(h.flags | bits.flags_bits);
    h.eco_sub = gf::pack_eco_subcode(fields.subcode);
    if (fields.comments) record.comments_block = {255, 'x', 255};
    return record;
}

// Writes a pair base.cbf / base.cbi holding the records in order.
inline void write_database(const std::filesystem::path& base,
                           const std::vector<gf::CbfRecord>& records) {
    gf::CbfCodecState codec;
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> offsets(1, 0);
    for (const auto& record : records) {
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const auto bytes = gf::encode_record(codec, record);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    const auto index = gf::encode_cbi_index(codec, offsets);
    ASSERT_FALSE(gf::write_cbf_pair(base, data, index).has_value());
}

// n plain records "White<k>-Black<k>" from the source "Event <k>".
inline std::vector<gf::CbfRecord> numbered_records(int n) {
    std::vector<gf::CbfRecord> records;
    for (int k = 1; k <= n; ++k) {
        RecordFields fields;
        fields.player = "White" + std::to_string(k) + "-Black" + std::to_string(k);
        fields.source = "Event " + std::to_string(k);
        records.push_back(make_record(fields));
    }
    return records;
}

// The database subsystem with a headless window, in a scratch folder.
struct Harness {
    Harness() {
        db.private_folder = dir / "private";
        std::filesystem::create_directories(db.private_folder);
        db.on_long_operation = [this](bool running) { long_operation_changes.push_back(running); };
        game->window = &window;
        files.private_folder = db.private_folder;
    }
    std::filesystem::path path(const std::string& name) const { return dir / name; }

    korvane::testing::ScratchDir dir;
    GameDatabase db;
    QAbstractItemModelTester tester{&db.model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal};
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    DatabaseWindow dw{window, progress};
    chess::GameOptions options;
    std::unique_ptr<chess::GameState> game = std::make_unique<chess::GameState>();
    gf::GameFilesState files;
    std::vector<bool> long_operation_changes;
};

// The text of column `column` (0-based) of page row `row`.
inline std::string cell(const GameDatabase& db, int row, int column) {
    return db.model.rows()
        .at(static_cast<std::size_t>(row))
        .texts.at(static_cast<std::size_t>(column));
}

// Game numbers of the page shown.
inline std::vector<std::int64_t> page_games(const GameDatabase& db) {
    std::vector<std::int64_t> games;
    for (const auto& row : db.model.rows()) games.push_back(row.game);
    return games;
}

}  // namespace korvane::database::testing
