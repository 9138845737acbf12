/*
 * Answers whether a CBF or PGN base is loaded and which game a 1-based list position holds;
 * LongOperation sets busy for its scope and reports the start and end to on_long_operation.
 */
#include "database/game_database.h"

#include <cassert>

#include "database/list_events.h"

namespace korvane::database {

bool database_loaded(const DatabaseState& state) {
    return state.database_type == type_cbf || state.database_type == type_pgn;
}

std::int64_t listed_game(const DatabaseState& state, std::int64_t position) {
    // Outside 1..row count, e.g. position 0, the result is game 0.
    if (position < 1 || position > static_cast<std::int64_t>(state.list_columns.size())) return 0;
    return state.list_columns[static_cast<std::size_t>(position - 1)];
}

GameDatabase::GameDatabase() : work(std::make_unique<chess::GameState>()) {
    connect_list_checks(*this);
}

GameDatabase::~GameDatabase() = default;

LongOperation::LongOperation(GameDatabase& db) : db_(db) {
    assert(!db_.busy);
    db_.busy = true;
    if (db_.on_long_operation) db_.on_long_operation(true);
}

LongOperation::~LongOperation() {
    db_.busy = false;
    if (db_.on_long_operation) db_.on_long_operation(false);
}

}  // namespace korvane::database
