#include "pgn/pgn_games.h"

#include <cassert>
#include <utility>

namespace korvane::pgn {
namespace {

constexpr std::string_view game_start_tag = "[Event ";

}  // namespace

bool is_game_start_line(std::string_view line) {
    return line.starts_with(game_start_tag);
}

std::int64_t PgnGameIndex::line_of_game(std::int64_t n) const {
    assert(n >= 1 && n <= game_count());
    return pgn_game_line[static_cast<std::size_t>(n - 1)];
}

std::variant<PgnGameReader, std::string> PgnGameReader::open(const std::filesystem::path& path) {
    auto opened = TextReader::open(path);
    if (auto* message = std::get_if<std::string>(&opened)) return std::move(*message);
    return PgnGameReader(std::move(std::get<TextReader>(opened)));
}

std::optional<std::string> PgnGameReader::seek_game(std::int64_t game_no, std::int64_t first_line) {
    assert(!started_);
    started_ = true;
    const auto changed = [&] {
        return "The PGN file has changed since it was listed: game " + std::to_string(game_no) +
               " no longer starts on line " + std::to_string(first_line);
    };
    if (game_no < 1 || first_line < 1) return changed();
    std::string line;
    while (reader_.line_number() < first_line - 1) {
        if (!reader_.next_line(line)) {
            return reader_.error().empty() ? changed() : reader_.error();
        }
    }
    if (!reader_.next_line(line)) return reader_.error().empty() ? changed() : reader_.error();
    if (!is_game_start_line(line)) return changed();
    start_line_ = std::move(line);
    start_line_no_ = reader_.line_number();
    games_read_ = game_no - 1;
    return std::nullopt;
}

bool PgnGameReader::next_game(PgnGame& game) {
    started_ = true;
    std::string line;
    // 1. Find the game's "[Event " line: read ahead by the previous game, or
    //    the first such line (lines before it belong to no game).
    if (start_line_no_ == 0) {
        for (;;) {
            if (!reader_.next_line(line)) return false;
            if (is_game_start_line(line)) break;
        }
        start_line_ = std::move(line);
        start_line_no_ = reader_.line_number();
    }
    game.number = ++games_read_;
    game.first_line = start_line_no_;
    game.lines.clear();
    game.lines.push_back(std::move(start_line_));
    start_line_no_ = 0;
    // 2. Every line up to the next game's "[Event " line or the end of the file.
    while (reader_.next_line(line)) {
        if (is_game_start_line(line)) {
            start_line_ = std::move(line);
            start_line_no_ = reader_.line_number();
            return true;
        }
        game.lines.push_back(std::move(line));
    }
    // The end of the file ends the game; a read error ends the reading and
    // the game, whose end was not seen, is not returned.
    return reader_.error().empty();
}

std::variant<PgnGameIndex, std::string> index_pgn_headers(
    const std::filesystem::path& pgn_file, const std::function<void(const PgnGame&)>& on_game) {
    auto opened = PgnGameReader::open(pgn_file);
    if (auto* message = std::get_if<std::string>(&opened)) return std::move(*message);
    auto& reader = std::get<PgnGameReader>(opened);
    PgnGameIndex index;
    PgnGame game;
    while (reader.next_game(game)) {
        index.pgn_game_line.push_back(game.first_line);
        if (on_game) on_game(game);
    }
    if (!reader.error().empty()) return reader.error();
    return index;
}

}  // namespace korvane::pgn
