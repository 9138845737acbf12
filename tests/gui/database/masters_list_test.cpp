// Real data: the masters collection as one PGN file, listed from its
// headers and converted into a CBF/CBI pair; both open, show their first
// page, page to the last game and back, and list game n as the converter's
// game n. Sanitizer builds use a part of the collection.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "database_fixture.h"
#include "pgn/pgn_import.h"

namespace korvane::database {
namespace {

using namespace testing;

// Games of the whole collection when none is skipped.
constexpr std::int64_t masters_games = 35277;

// The collection's files, concatenated in name order (one file in sanitizer builds).
std::string concatenated_masters() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KORVANE_MASTERS_FOLDER)) {
        if (entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
#ifdef KORVANE_SANITIZE
    files.resize(std::min<std::size_t>(files.size(), 1));
#endif
    std::string text;
    for (const auto& file : files) text += korvane::testing::read_file(file);
    return text;
}

// Pages to the last game with End and back to the first with Home, then
// walks the list with Page Down from the first page and with Page Up from
// the last: each walk shows every game exactly once, in order. Then walks
// the scroll positions (every one when `every_position`, else about 300):
// each page shows consecutive games, and with every position no game is
// passed over.
void page_through(Harness& h, std::int64_t games, bool every_position) {
    const std::int64_t rows = h.db.state.list_page_rows;
    ASSERT_EQ(static_cast<std::int64_t>(h.db.model.rows().size()), rows);
    EXPECT_EQ(h.db.model.rows().front().game, 1);
    EXPECT_TRUE(game_list_key_down(h.db, h.window, h.options, key_end));
    EXPECT_EQ(h.db.model.rows().back().game, games);
    EXPECT_EQ(h.db.model.rows().front().game, (games - 1) / rows * rows + 1);
    EXPECT_TRUE(game_list_key_down(h.db, h.window, h.options, key_home));
    EXPECT_EQ(h.db.model.rows().front().game, 1);

    // Page Down from the first page, then Page Up from the last.
    std::int64_t expected = 1;
    do {
        for (const ListRow& row : h.db.model.rows()) ASSERT_EQ(row.game, expected++);
    } while (game_list_key_down(h.db, h.window, h.options, key_page_down));
    EXPECT_EQ(expected, games + 1);
    expected = games;
    do {
        const auto& page = h.db.model.rows();
        for (auto row = page.rbegin(); row != page.rend(); ++row) ASSERT_EQ(row->game, expected--);
    } while (game_list_key_down(h.db, h.window, h.options, key_page_up));
    EXPECT_EQ(expected, 0);

    // Every scroll position in turn: no game is passed over.
    std::int64_t stride = h.db.scroll.small_change;
#ifdef KORVANE_SANITIZE
    every_position = false;
#endif
    if (!every_position) stride = std::max<std::int64_t>(stride, h.db.scroll.maximum / 300);
    std::int64_t shown_up_to = 0;
    for (std::int64_t value = 0; value <= h.db.scroll.maximum + stride - 1; value += stride) {
        h.db.scroll.value = std::min(value, h.db.scroll.maximum);
        vscroll_change(h.db, h.window, h.options);
        const auto& page = h.db.model.rows();
        ASSERT_EQ(static_cast<std::int64_t>(page.size()),
                  std::min(rows, games - h.db.scroll.value))
            << "value " << value;
        for (std::size_t r = 1; r < page.size(); ++r) ASSERT_EQ(page[r].game, page[r - 1].game + 1);
        if (every_position) {
            ASSERT_LE(page.front().game, shown_up_to + 1) << "value " << value;
        }
        shown_up_to = std::max(shown_up_to, page.back().game);
    }
    EXPECT_EQ(shown_up_to, games);
}

TEST(MastersList, PgnListAndConvertedBaseAgreeAndPage) {
    SKIP_WITHOUT_SHARED_DATA();
    Harness h;
    korvane::testing::write_file(h.path("masters.pgn"), concatenated_masters());
    h.db.state.list_page_rows = 30;

    // The PGN list.
    const OpenResult pgn_open =
        open_database(h.db, h.dw, h.options, h.path("masters.pgn").string());
    ASSERT_TRUE(pgn_open.opened) << pgn_open.message;
    const std::int64_t listed = h.db.state.game_count;
#ifndef KORVANE_SANITIZE
    EXPECT_EQ(listed, masters_games);
#endif
    EXPECT_FALSE(h.db.model.rows().front().texts[col_white].empty());
    page_through(h, listed, true);
    const std::vector<PgnColumnValues> pgn_values = h.db.state.list_column_values;

    // The converted base.
    pgn::ImportRequest request;
    request.pgn_file = h.path("masters.pgn");
    request.index = &h.db.state.pgn_game_line;
    request.private_folder = h.dir.path();
    const pgn::ImportResult converted = pgn::convert_pgn(request, h.window, h.progress);
    ASSERT_FALSE(converted.failure.has_value());
    ASSERT_GT(converted.games_written, 0);
    const OpenResult cbf_open = open_database(h.db, h.dw, h.options, h.path("temp.cbf").string());
    ASSERT_TRUE(cbf_open.opened) << cbf_open.message;
    EXPECT_EQ(h.db.state.game_count, converted.games_written);
    page_through(h, converted.games_written, false);

    // Row by row the converted list shows the PGN list's players, year and result.
    h.db.state.list_page_rows = 1000;
    std::int64_t compared = 0;
    for (std::int64_t first = 1; first <= h.db.state.game_count; first += 1000) {
        ASSERT_TRUE(load_game_list(h.db, h.window, h.options, h.db.state.database_name, first,
                                   first + 999, false));
        for (const ListRow& row : h.db.model.rows()) {
            const std::int64_t file_game =
                converted.written_games[static_cast<std::size_t>(row.game - 1)];
            const PgnColumnValues& v = pgn_values[static_cast<std::size_t>(file_game - 1)];
            const auto cut = [](const std::string& s) { return s.substr(0, 63); };
            if (!v[0].empty() && v[0] != "?" && !v[2].empty() && v[2] != "?" &&
                v[0].find('(') == std::string::npos && v[2].find('(') == std::string::npos &&
                v[0].size() + v[2].size() < 60) {
                EXPECT_EQ(row.texts[col_white], cut(v[0])) << "game " << file_game;
                EXPECT_EQ(row.texts[col_black], v[2]) << "game " << file_game;
            }
            if (v[6].size() == 4 && v[6].find('?') == std::string::npos) {
                EXPECT_EQ(row.texts[col_year], v[6]) << "game " << file_game;
            }
            if (v[7] == "1-0" || v[7] == "0-1" || v[7] == "1/2") {
                EXPECT_EQ(row.texts[col_result], v[7]) << "game " << file_game;
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, converted.games_written);
}

TEST(MastersList, ClickingTheLastGameOfThePgnListLoadsIt) {
    SKIP_WITHOUT_SHARED_DATA();
    Harness h;
    korvane::testing::write_file(h.path("masters.pgn"), concatenated_masters());
    ASSERT_TRUE(open_database(h.db, h.dw, h.options, h.path("masters.pgn").string()).opened);
    ASSERT_TRUE(game_list_key_down(h.db, h.window, h.options, key_end));
    const int last_row = static_cast<int>(h.db.model.rows().size()) - 1;
    const ClickResult click = game_list_click(h.db, h.dw, *h.game, h.files, last_row, false);
    EXPECT_EQ(click.action, ClickAction::loaded);
    EXPECT_EQ(h.db.state.current_game, h.db.state.game_count);
    EXPECT_EQ(h.game->header.hdr_white,
              h.db.state.list_column_values.back()[0].substr(0, h.game->header.hdr_white.size()));
    EXPECT_GT(h.game->ply_count, 0);
}

}  // namespace
}  // namespace korvane::database
