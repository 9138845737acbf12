#include "statistics/player_statistics.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <variant>

#include "database/record_scan.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/header_decode.h"
#include "gamefiles/leading_number.h"
#include "pgn/pgn_games.h"
#include "pgn/pgn_headers.h"
#include "statistics/player_names.h"

namespace korvane::statistics {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;

namespace {

constexpr const char* crlf = "\r\n";
constexpr const char* no_games_message = "No games:";
constexpr const char* locked_message = "File is locked - cannot access:";
// Progress is shown, and pending window events run, once every this many games.
constexpr std::int64_t progress_step = 100;
// The curve's value axis when no game has an Elo, and the widening of an
// axis that would hold one value only.
constexpr double elo_axis_low = 3000;
constexpr double elo_axis_widening = 200;
// Points of a won, drawn and lost game.
constexpr double won = 1;
constexpr double drawn = 0.5;
constexpr double lost = 0;

// The icon of a failure message: the critical stop for a locked file, a
// damaged index or an index without games, the information sign otherwise.
chess::MessageIcon failure_icon(const std::string& message) {
    if (message.rfind(locked_message, 0) == 0 || message.rfind("Damaged index:", 0) == 0) {
        return chess::MessageIcon::critical;
    }
    return chess::MessageIcon::information;
}

// The wanted name normalised once, and the test of a game's name against it.
class NameFilter {
  public:
    NameFilter(const std::string& wanted, bool tolerant)
        : wanted_(::statistics::normalise_player_name(wanted, tolerant)), tolerant_(tolerant) {}
    bool matches(std::string_view in_game) const {
        return ::statistics::normalised_names_match(::statistics::normalise_player_name(in_game, tolerant_),
                                                    wanted_);
    }

  private:
    std::string wanted_;
    bool tolerant_;
};

// One found game as the scans record it.
void record_game(PlayerStatistics& stats, std::string opening, std::optional<double> score,
                 std::optional<double> elo, const CollectRequest& request, bool player_wanted) {
    stats.stat_game_eco.push_back(std::move(opening));
    stats.stat_game_score.push_back(request.with_scores ? score : std::nullopt);
    stats.stat_game_elo.push_back(player_wanted ? elo : std::nullopt);
}

void clear_games(PlayerStatistics& stats) {
    stats.stat_game_eco.clear();
    stats.stat_game_score.clear();
    stats.stat_game_elo.clear();
}

// White's points of a PGN result ("1/2-1/2" read as "1/2"), nothing for
// any other text.
std::optional<double> pgn_white_points(const std::string& result) {
    if (result == "1-0") return won;
    if (result == "1/2-1/2" || result == "1/2") return drawn;
    if (result == "0-1") return lost;
    return std::nullopt;
}

// White's points of a CBF result code, nothing for code 3 (no result).
std::optional<double> cbf_white_points(int code) {
    switch (code) {
        case gf::cbf_result_white_won: return won;
        case gf::cbf_result_draw: return drawn;
        case gf::cbf_result_black_won: return lost;
        default: return std::nullopt;
    }
}

std::optional<double> other_side(std::optional<double> white_points) {
    if (!white_points) return std::nullopt;
    return won - *white_points;
}

// A PGN rating as the scan keeps it: 0 for an empty value or one not
// above 1600, else its numeric value.
double pgn_elo(const std::string& value) {
    const double rating = gf::leading_number(value);
    return rating > gf::cbf_elo_base ? rating : 0;
}

// Checks that a file can be opened for reading; on failure shows the
// message (locked, or the system's description) and returns false.
bool file_opens(chess::WindowServices& window, const fs::path& path) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        const std::string message = gf::open_failure(path, errno);
        window.message_box(message, failure_icon(message));
        return false;
    }
    std::fclose(file);
    return true;
}

// The PGN scan: every game of the file read by the one PGN game reader
// (the games of the list and the import), its tags only, each game with
// empty fields. Returns false when the file could not be read.
bool scan_pgn(PlayerStatistics& stats, database::GameDatabase& db, database::DatabaseWindow& dw,
              const CollectRequest& request) {
    chess::WindowServices& window = dw.window;
    const fs::path path = db.state.database_name + ".pgn";
    if (!file_opens(window, path)) return false;
    auto opened = pgn::PgnGameReader::open(path);
    if (auto* message = std::get_if<std::string>(&opened)) {
        window.message_box(*message, chess::MessageIcon::information);
        return false;
    }
    auto& reader = std::get<pgn::PgnGameReader>(opened);
    const chess::BusyPointer busy(window);
    const bool player_wanted = !request.name.empty();
    const NameFilter filter(request.name, request.spelling_tolerant);
    pgn::PgnGame game;
    std::int64_t games_read = 0;
    while (reader.next_game(game)) {
        if (dw.progress.stop_requested()) {
            dw.progress.clear_stop_request();
            return false;
        }
        // The count of games read, and the window's pending events, once
        // every hundred games: a repaint per game would cost more than the scan.
        if (++games_read % progress_step == 0) {
            window.set_status_panel(pgn::game_number_panel, std::to_string(games_read));
            window.process_events();
        }
        // The tag section: the lines up to the first line of move text.
        pgn::PgnTags tags;
        for (const std::string& line : game.lines) {
            if (pgn::pgn_tag_name(line).empty()) {
                if (line.find_first_not_of(" \t") == std::string::npos) continue;
                break;
            }
            pgn::apply_tag_line(line, tags);
        }
        std::string opening = tags.eco + tags.eco_sub;
        const std::optional<double> white_points = pgn_white_points(tags.result);
        if (!player_wanted) {
            record_game(stats, std::move(opening), white_points, std::nullopt, request, false);
        } else if (filter.matches(pgn::record_player_name(tags.white))) {
            record_game(stats, std::move(opening), white_points, pgn_elo(tags.white_elo), request, true);
        } else if (filter.matches(pgn::record_player_name(tags.black))) {
            record_game(stats, std::move(opening), other_side(white_points), pgn_elo(tags.black_elo), request,
                        true);
        }
    }
    window.set_status_panel(pgn::game_number_panel, std::to_string(games_read));
    if (!reader.skipped_lines().empty()) {
        window.message_box(pgn::skipped_lines_message(path, reader.skipped_lines()),
                           chess::MessageIcon::information);
    }
    if (!reader.error().empty()) {
        window.message_box(reader.error(), chess::MessageIcon::information);
        return false;
    }
    return true;
}

// The CBF scan: the checked index, then the head of every record (the
// player and source strings only when a player is wanted). Returns false
// when the index or the data file could not be read.
bool scan_cbf(PlayerStatistics& stats, database::GameDatabase& db, database::DatabaseWindow& dw,
              const CollectRequest& request) {
    chess::WindowServices& window = dw.window;
    const std::string& base = db.state.database_name;
    gf::CbfCodecState codec;
    gf::CbfRecordReader reader;
    if (auto message = reader.open(codec, base)) {
        window.message_box(*message, failure_icon(*message));
        return false;
    }
    const gf::CbiIndex& index = reader.index();
    if (index.game_count <= 0) {
        window.message_box(std::string(no_games_message) + crlf + gf::cbi_path(base).string(),
                           chess::MessageIcon::critical);
        return false;
    }
    const chess::BusyPointer busy(window);
    const std::int64_t count = index.game_count;
    const database::ProgressScale scale(count);
    dw.progress.set_progress_range(1, scale.maximum);
    dw.progress.set_progress_visible(true);
    window.set_status_panel(database::activity_panel, processing_games_text);

    const bool player_wanted = !request.name.empty();
    const NameFilter filter(request.name, request.spelling_tolerant);
    database::BadRecords bad;
    chess::GameHeader scratch;
    std::string source;
    std::string white;
    std::string black;
    bool completed = true;
    for (std::int64_t i = 1; i <= count; ++i) {
        if (i % progress_step == 0) {
            dw.progress.set_progress_value(scale.value(i));
            window.process_events();
        }
        if (dw.progress.stop_requested()) {
            dw.progress.clear_stop_request();
            completed = false;
            break;
        }
        auto stored = reader.stored(i);
        if (std::holds_alternative<std::string>(stored)) {
            bad.add(i);
            continue;
        }
        if (gf::decode_record_head(codec, std::get<std::span<const std::uint8_t>>(stored), player_wanted)) {
            bad.add(i);
            continue;
        }
        const gf::CbfHeaderInfo& h = codec.cbf_header_info;
        const int eco = gf::eco_number_from_header(h.player_len_byte, h.source_len_byte, h.flags);
        const int subcode = gf::unpack_eco_subcode(h.eco_sub);
        std::string opening;
        if ((h.flags & gf::cbf_flag_setup) != 0) {
            opening = setup_opening_text;
        } else {
            opening = gf::eco_text(eco);
            // Sub-code 32 reads as none.
            if (subcode != 0 && subcode != 32) {
                char text[8];
                std::snprintf(text, sizeof text, "/%02d", subcode);
                opening += text;
            }
        }
        const std::optional<double> white_points = cbf_white_points(h.result & 3);
        if (!player_wanted) {
            record_game(stats, std::move(opening), white_points, std::nullopt, request, false);
            continue;
        }
        const std::string player(codec.player_bytes.begin(), codec.player_bytes.end());
        source.assign(codec.source_bytes.begin(), codec.source_bytes.end());
        gf::split_record_strings(player, source, white, black, scratch);
        const auto rating = [](std::uint8_t code) -> std::optional<double> {
            if (code == 0) return std::nullopt;
            return gf::elo_from_code(code);
        };
        if (filter.matches(white)) {
            record_game(stats, std::move(opening), white_points, rating(h.white_elo), request, true);
        } else if (filter.matches(black)) {
            record_game(stats, std::move(opening), other_side(white_points), rating(h.black_elo), request, true);
        }
    }
    dw.progress.set_progress_visible(false);
    bad.report(window);
    return completed;
}

}  // namespace

std::optional<int> eco_code_index(std::string_view opening) {
    const std::string_view c = opening.substr(0, 3);
    if (c.empty() || c == setup_opening_text || c.find('/') != std::string_view::npos) return std::nullopt;
    const double digits = gf::leading_number(c.substr(1));
    const double index = (static_cast<unsigned char>(c[0]) - 'A') * eco_letter_codes + std::trunc(digits);
    if (!(index >= 0 && index < eco_code_count)) return std::nullopt;
    return static_cast<int>(index);
}

void tabulate_eco_codes(PlayerStatistics& stats) {
    stats.eco_stats_count.fill(0);
    stats.eco_stats_score.fill(0);
    for (std::size_t j = 0; j < stats.stat_game_eco.size(); ++j) {
        std::string& opening = stats.stat_game_eco[j];
        if (opening.size() > 3) opening.resize(3);
        const std::optional<int> i = eco_code_index(opening);
        if (!i) continue;
        ++stats.eco_stats_count[static_cast<std::size_t>(*i)];
        stats.eco_stats_score[static_cast<std::size_t>(*i)] += stats.stat_game_score[j].value_or(0);
    }
    for (int i = 0; i < eco_code_count; ++i) stats.eco_stats_order[static_cast<std::size_t>(i)] = i;
    stats.stat_games = static_cast<std::int64_t>(stats.stat_game_eco.size());
}

void collect_player_games(PlayerStatistics& stats, database::GameDatabase& db, database::DatabaseWindow& dw,
                          const CollectRequest& request) {
    // 1. Nothing open: no games, nothing else changes.
    if (db.state.game_count == 0 || !database::database_loaded(db.state)) {
        stats.stat_games = 0;
        return;
    }
    // 2. Fresh per-game entries. A "Stop search" chosen while nothing ran
    // is not meant for this scan.
    clear_games(stats);
    stats.stat_games = 0;
    dw.progress.clear_stop_request();
    const database::LongOperation running(db);
    // 3. The scan of the database's type; a failure keeps the tables.
    const bool completed = db.state.database_type == database::type_pgn ? scan_pgn(stats, db, dw, request)
                                                                          : scan_cbf(stats, db, dw, request);
    if (!completed) {
        clear_games(stats);
        return;
    }
    // 4. The per-code tables.
    tabulate_eco_codes(stats);
}

chess::EloCurve elo_curve(const PlayerStatistics& stats) {
    chess::EloCurve curve;
    curve.elo = stats.stat_game_elo;
    double high = 0;
    double low = elo_axis_low;
    for (const std::optional<double>& elo : stats.stat_game_elo) {
        if (!elo) continue;
        if (*elo > high) high = *elo;
        if (*elo > 0 && *elo < low) low = *elo;
    }
    if (high <= 0) {
        // No game has an Elo: the whole range of ratings.
        curve.minimum = 0;
        curve.maximum = elo_axis_low;
        return curve;
    }
    if (high == low) {
        high += elo_axis_widening;
        low -= elo_axis_widening;
    }
    curve.minimum = low;
    curve.maximum = high;
    return curve;
}

std::string eco_window_caption(const std::string& name) {
    if (name.empty()) return eco_statistics_caption;
    return eco_statistics_for + name;
}

}  // namespace korvane::statistics
