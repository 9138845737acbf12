/*
 * Marks doubles in a CBF base by walking the list rows from a start row, building a cheap key for
 * each row's record and comparing it with the keys of earlier rows inside a window. Only when two
 * keys match are both main lines read and compared, and double_to_mark turns an agreeing pair into
 * marks in state.game_marks. Keys live in a vector indexed by row minus start, so each record is
 * decoded once for its key, while main lines are read again for each candidate pair. After the
 * scan the list is reloaded from its first page and records that could not be decoded are
 * reported.
 */
#include "database/doubles.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "database/list_check.h"
#include "database/list_pages.h"
#include "database/record_scan.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/header_decode.h"
#include "gamefiles/leading_number.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

namespace {

constexpr const char* marking_doubles_text = "Marking doubles";
constexpr int pair_count_panel = 9;
// Move-byte markers of main_line: 255 opens a variation, 128 closes one, and bit 7 of any other
// byte is the comment flag that is cleared.
constexpr std::uint8_t variation_start = 255;
constexpr std::uint8_t variation_end = 128;
constexpr std::uint8_t comment_flag = 0x80;
// Thresholds of main_lines_agree: up to 2 differences among the last 16 entries, or up to 1 in the
// common head.
constexpr std::size_t tail_entries = 16;
constexpr int tail_differences = 2;
constexpr int head_differences = 1;
// A stored year is an offset from 1900; cbf_year_unknown gives key year 0 instead.
constexpr int year_base = 1900;

using chess::BusyPointer;

// Key of one name: the first four bytes after trim_blanks, zero-padded, so "Tal" gives T, a, l, 0.
std::array<std::uint8_t, 4> first_four(const std::string& name) {
    const std::string trimmed = gf::trim_blanks(name);
    std::array<std::uint8_t, 4> key{};
    for (std::size_t k = 0; k < key.size() && k < trimmed.size(); ++k) {
        key[k] = static_cast<std::uint8_t>(trimmed[k]);
    }
    return key;
}

// std::nearbyint under the default rounding mode rounds half to even: "2.5" gives 2 and "7.5"
// gives 8.
double rounded_number(const std::string& text) { return std::nearbyint(gf::leading_number(text)); }

}  // namespace

bool cbf_base_loaded(const DatabaseState& state) {
    return !state.database_name.empty() && state.database_type == type_cbf && state.game_count > 0;
}

// The negated comparison also sends NaN to 1. With 300 games, "0" gives 1, "7.5" gives 8 and "500"
// gives 300.
std::int64_t doubles_start_from_text(const std::string& text, std::int64_t game_count) {
    const double n = rounded_number(text);
    if (!(n >= 1.0)) return 1;
    if (n >= static_cast<double>(game_count)) return std::max<std::int64_t>(game_count, 1);
    return static_cast<std::int64_t>(n);
}

// Same clamping as the start, but within 0..game_count, where 0 means no window.
std::int64_t doubles_window_from_text(const std::string& text, std::int64_t game_count) {
    const double n = rounded_number(text);
    if (!(n >= 0.0)) return 0;
    if (n >= static_cast<double>(game_count)) return std::max<std::int64_t>(game_count, 0);
    return static_cast<std::int64_t>(n);
}

// The player field holds both names split at the first '-'; without a dash the whole field is
// White and black4 stays all zeros.
DoublesKey doubles_key(const gf::CbfRecord& record) {
    DoublesKey key;
    std::string white = record.player;
    std::string black;
    if (const std::size_t dash = record.player.find('-'); dash != std::string::npos) {
        white = record.player.substr(0, dash);
        black = record.player.substr(dash + 1);
    }
    key.white4 = first_four(white);
    key.black4 = first_four(black);
    key.year = record.header.year == gf::cbf_year_unknown ? 0 : year_base + record.header.year;
    key.result_byte = record.header.result;
    key.move_field = record.header.moves;
    key.readable = true;
    return key;
}

// A default key has readable false, so a row whose record failed to decode never pairs. move_field
// is not compared here.
bool doubles_candidates(const DoublesKey& a, const DoublesKey& b, bool ignore_year) {
    return a.readable && b.readable && a.white4 == b.white4 && a.black4 == b.black4 &&
           (ignore_year || a.year == b.year) && a.result_byte == b.result_byte;
}

// Depth counts nested variations, and the markers themselves are never copied: bytes 10, 255, 20,
// 128, 0x8B give 10, 11.
std::vector<std::uint8_t> main_line(std::span<const std::uint8_t> move_bytes) {
    std::vector<std::uint8_t> line;
    int depth = 0;
    for (const std::uint8_t b : move_bytes) {
        if (b == variation_start) {
            ++depth;
        } else if (b == variation_end) {
            --depth;
        } else if (depth == 0) {
            line.push_back(static_cast<std::uint8_t>(b & ~comment_flag));
        }
    }
    return line;
}

// Equal lengths of 16 or more compare only the tail. Otherwise only the common head is compared:
// lines of 10 and 12 entries with one difference in the first 10 agree.
bool main_lines_agree(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    int differences = 0;
    if (a.size() == b.size() && a.size() >= tail_entries) {
        // The last 16 entries, L − 15 .. L.
        for (std::size_t k = 1; k <= tail_entries; ++k) {
            if (a[a.size() - k] != b[b.size() - k]) ++differences;
        }
        return differences <= tail_differences;
    }
    const std::size_t m = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < m; ++k) {
        if (a[k] != b[k]) ++differences;
    }
    return differences <= head_differences;
}

// The game with the smaller move field is marked, then the shorter record; a full tie marks the
// earlier row. Later 51 against earlier 41 marks the earlier.
DoubleToMark double_to_mark(std::int32_t move_field_later, std::int32_t move_field_earlier,
                            std::int64_t length_later, std::int64_t length_earlier,
                            bool mark_both) {
    if (mark_both) return DoubleToMark::both;
    if (move_field_later > move_field_earlier) return DoubleToMark::earlier;
    if (move_field_later < move_field_earlier) return DoubleToMark::later;
    if (length_later > length_earlier) return DoubleToMark::earlier;
    if (length_later < length_earlier) return DoubleToMark::later;
    return DoubleToMark::earlier;
}

DoublesResult mark_doubles(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                           const DoublesCriteria& criteria) {
    DatabaseState& state = db.state;
    chess::WindowServices& window = dw.window;
    DoublesResult result;
    // While another long operation holds db.busy, or without a CBF base with games, nothing runs
    // and ran stays false.
    if (db.busy || !cbf_base_loaded(state)) return result;
    const std::string base = state.database_name;
    auto reader = open_record_scan(db, window, base);
    if (!reader) return result;
    // The rows name their games by number: a list whose base changed on disk
    // since it was loaded is loaded again instead of marking other games.
    const auto list = check_list(db, dw, options, reader->index());
    if (!list) return result;
    result.ran = true;

    // Rows of the list order that exist in the base, the criteria kept
    // within it.
    const std::int64_t n = std::min(reader->index().game_count, list->row_count());
    // With n = 0, start becomes 1 and the row loop never runs.
    const std::int64_t start = std::clamp<std::int64_t>(criteria.start_game, 1, std::max<std::int64_t>(n, 1));
    const std::int64_t window_rows = std::clamp<std::int64_t>(criteria.window, 0, n);
    // Stored length of game g from consecutive index offsets, the second tie-break of
    // double_to_mark.
    const auto record_length = [&](std::int64_t g) {
        return reader->index().offsets[static_cast<std::size_t>(g + 1)] - reader->index().offsets[static_cast<std::size_t>(g)];
    };
    const auto game_of_row = [&](std::int64_t r) { return list->game_at(r); };
    const auto read_line = [&](std::int64_t g) -> std::optional<std::vector<std::uint8_t>> {
        auto record = reader->read(db.codec, g);
        if (auto* r = std::get_if<gf::CbfRecord>(&record)) return main_line(r->move_bytes);
        return std::nullopt;
    };
    // Game numbers outside game_marks are ignored, not marked.
    const auto mark = [&](std::int64_t g) {
        if (g >= 1 && g <= static_cast<std::int64_t>(state.game_marks.size())) {
            state.game_marks[static_cast<std::size_t>(g - 1)] = true;
        }
    };

    // Games whose records could not be decoded, reported after the list is shown again.
    BadRecords bad;
    {
        BusyPointer pointer(window);
        LongOperation running(db);
        window.set_status_panel(activity_panel, marking_doubles_text);
        const ProgressScale scale(n - start);
        dw.progress.set_progress_range(0, scale.maximum);
        dw.progress.set_progress_visible(true);

        // A key is pushed for every row, unreadable or not, so keys[j - start] stays aligned with
        // row j.
        std::vector<DoublesKey> keys;  // keys[i - start] of row i
        keys.reserve(static_cast<std::size_t>(std::max<std::int64_t>(n - start + 1, 0)));
        for (std::int64_t i = start; i <= n; ++i) {
            window.process_events();
            // Stop keeps every mark set so far; the list is still reloaded below.
            if (dw.progress.stop_requested()) {
                dw.progress.clear_stop_request();
                result.stopped = true;
                break;
            }
            if ((i - start) % 100 == 0) dw.progress.set_progress_value(scale.value(i - start));
            const std::int64_t gi = game_of_row(i);
            DoublesKey key;
            // A game number outside the index leaves the key unreadable without being reported as
            // bad.
            if (gi >= 1 && gi <= reader->index().game_count) {
                auto record = reader->read(db.codec, gi);
                if (auto* r = std::get_if<gf::CbfRecord>(&record)) {
                    key = doubles_key(*r);
                } else {
                    bad.add(gi);
                }
            }
            keys.push_back(key);
            if (!key.readable) continue;

            // With window w, row i compares rows max(start, i - w) to i - 1: start 1, w 10, i 25
            // gives rows 15 to 24.
            const std::int64_t from =
                window_rows > 0 && i > window_rows ? std::max(start, i - window_rows) : start;
            std::optional<std::vector<std::uint8_t>> line_i;
            for (std::int64_t j = from; j < i; ++j) {
                const DoublesKey& kj = keys[static_cast<std::size_t>(j - start)];
                if (!doubles_candidates(key, kj, criteria.ignore_year)) continue;
                // Row i's main line is read once, and only when a first candidate appears; a
                // failed read of either line skips the pair.
                if (!line_i) line_i = read_line(gi);
                const std::int64_t gj = game_of_row(j);
                const auto line_j = read_line(gj);
                if (!line_i || !line_j || !main_lines_agree(*line_i, *line_j)) continue;
                switch (double_to_mark(key.move_field, kj.move_field, record_length(gi),
                                       record_length(gj), criteria.mark_both)) {
                    case DoubleToMark::earlier:
                        mark(gj);
                        break;
                    case DoubleToMark::later:
                        mark(gi);
                        break;
                    case DoubleToMark::both:
                        mark(gi);
                        mark(gj);
                        break;
                }
                // Pairs, not marked games: one game can be marked through several pairs.
                ++result.pairs;
                window.set_status_panel(pair_count_panel, std::to_string(result.pairs));
            }
        }
        dw.progress.set_progress_visible(false);
    }
    // The busy pointer and the long operation have ended with the scope; the first page is loaded
    // so the new marks show.
    db.scroll.value = 0;
    load_game_list(db, window, options, base, 1, state.list_page_rows, false);
    window.set_status_panel(activity_panel, "");
    bad.report(window);
    return result;
}

}  // namespace korvane::database
