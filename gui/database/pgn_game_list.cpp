/*
 * Builds the game list of a PGN file from its headers alone. list_pgn_file reads the games one by
 * one with PgnGameReader, adds each to the line index, and stores ten column strings from
 * pgn_column_values, with a progress callback after every game. A reader error returns only the
 * message, and a partial listing is dropped.
 */
#include "database/pgn_game_list.h"

#include <cerrno>
#include <fstream>

#include "chess/text_utils.h"
#include "gamefiles/leading_number.h"
#include "pgn/pgn_headers.h"

namespace korvane::database {
namespace {

// Ratings at or below this show no Elo.
constexpr double unrated_elo = 1600;
// Shown in the ECO column when a FEN tag comes after the last ECO tag.
constexpr const char* setup_eco_text = "pos";
constexpr const char* unknown_text = "?";

// A tag counts as known when it is neither empty nor "?".
bool known(std::string_view text) {
    return !text.empty() && text != "?";
}

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// For example, "2450" is shown, while "1600" or "1550" gives an empty cell.
std::string elo_text(const std::string& value) {
    return !value.empty() && gamefiles::leading_number(value) > unrated_elo ? value : std::string();
}

// "?" without a ply count, else the full moves as at least three digits.
std::string moves_text(const std::string& ply_count) {
    // A ply count whose first non-space character is not a digit gives "?". For example, "81"
    // gives (81+1)/2 = 41, shown as "041".
    const std::size_t start = ply_count.find_first_not_of(' ');
    if (start == std::string::npos || ply_count[start] < '0' || ply_count[start] > '9') {
        return unknown_text;
    }
    const auto plies = static_cast<std::int64_t>(gamefiles::leading_number(ply_count));
    std::string text = std::to_string((plies + 1) / 2);
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    return text;
}

}  // namespace

// For example, event "Open", site "Berlin" and round "3" give "Open, Berlin (3)". A site equal to
// the event is left out. With no known event or site, a known round still follows the "?".
std::string pgn_list_source(std::string_view event, std::string_view site, std::string_view round) {
    std::string source = unknown_text;
    if (known(event)) source = std::string(event);
    if (known(site) && site != event) {
        if (known(source)) {
            source += ", ";
            source += site;
        } else {
            source = std::string(site);
        }
    }
    if (known(round) && !source.empty()) {
        source += " (";
        source += round;
        source += ")";
    }
    return source;
}

PgnColumnValues pgn_column_values(const pgn::PgnGame& game) {
    // The list reads the same tags as the converter, by the same exact names,
    // so that a row shows what a click on it loads; PlyCount only the list.
    pgn::PgnTags tags;
    std::string ply_count;
    bool setup_shown = false;  // whichever of ECO and FEN comes later wins
    // Only the tag lines before the first non-blank line that does not start with '[' are read.
    for (const std::string& line : game.lines) {
        if (is_blank(line)) continue;
        if (line.front() != '[') break;  // the move text begins
        const std::string_view name = pgn::pgn_tag_name(line);
        if (name == "PlyCount") {
            std::string text = line;
            // The PlyCount value is cut to max_tag_value_length, as other tag values are.
            ply_count = chess::pgn_tag_value(text).value_or(std::string()).substr(0, pgn::max_tag_value_length);
        } else if (pgn::apply_tag_line(line, tags)) {
            if (name == "FEN") setup_shown = true;
            if (name == "ECO") setup_shown = false;
        }
    }
    // A missing or "*" Result tag takes the result marker at the end of the move text, when there
    // is one.
    if (tags.result.empty() || tags.result == "*") {
        if (std::string marker = pgn::movetext_result(game); !marker.empty()) tags.result = marker;
    }
    std::string eco = tags.eco;
    if (!tags.eco_sub.empty()) eco += "/" + tags.eco_sub;

    PgnColumnValues v;
    v[0] = pgn::record_player_name(tags.white);
    v[1] = elo_text(tags.white_elo);
    v[2] = pgn::record_player_name(tags.black);
    v[3] = elo_text(tags.black_elo);
    v[4] = pgn_list_source(tags.event, tags.site, tags.round);
    v[5] = setup_shown ? std::string(setup_eco_text) : eco;
    v[6] = tags.date.empty() || tags.date.starts_with("??") ? unknown_text : tags.date.substr(0, 4);
    v[7] = tags.result == "1/2-1/2" ? "1/2" : tags.result;
    v[8] = moves_text(ply_count);
    v[9] = tags.annotator;
    return v;
}

std::variant<PgnListing, std::string> list_pgn_file(
    const std::filesystem::path& pgn_file,
    const std::function<void(std::int64_t, std::uint64_t)>& on_game) {
    {
        // Tell a file that may not be read from one that is missing or broken.
        errno = 0;
        std::ifstream probe(pgn_file, std::ios::binary);
        if (!probe && (errno == EACCES || errno == EPERM)) {
            return std::string(pgn_locked_message) + "\r\n" + pgn_file.string();
        }
    }
    auto opened = pgn::PgnGameReader::open(pgn_file);
    if (auto* message = std::get_if<std::string>(&opened)) return std::move(*message);
    auto& reader = std::get<pgn::PgnGameReader>(opened);
    PgnListing listing;
    pgn::PgnGame game;
    // on_game receives the number of games listed so far and the bytes read, which open_pgn scales
    // onto the progress bar.
    while (reader.next_game(game)) {
        listing.index.add(game);
        listing.values.push_back(pgn_column_values(game));
        if (on_game) on_game(listing.index.game_count(), reader.bytes_consumed());
    }
    // A read error drops everything listed so far, so the caller keeps its open database.
    if (!reader.error().empty()) return reader.error();
    listing.skipped_lines = reader.skipped_lines();
    return listing;
}

}  // namespace korvane::database
