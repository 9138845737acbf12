// match_runner: plays a UCI engine against a strength-limited stockfish
// under a clock, checks every move against the referee's legal-move list,
// adjudicates the games itself, prints each result and the score. Exits 1
// when any game had a crash, an illegal move or a time loss; 2 when the
// match could not be played.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "match.h"

namespace {

// Printed to standard error for any usage error, after which main exits with status 2.
void usage() {
    std::cerr
        << "usage: match_runner --engine PATH --opponent PATH [--referee PATH] [--games N]\n"
           "                    [--time SECONDS] [--inc SECONDS] [--elo N] [--hash MB]\n"
           "Plays the engine against the opponent (UCI_LimitStrength at UCI_Elo N, default 1350)\n"
           "for N games (default 20) at SECONDS + SECONDS per move (default 10 + 0.1),\n"
           "alternating colours. The referee (default: the opponent's program) lists the\n"
           "legal moves.\n";
}

// Reads a number argument; false when it is not one.
bool read_number(const char* text, double& value) {
    char* end = nullptr;
    // The whole text must be a number: "10s" leaves end on 's', and "" leaves end at text; both
    // fail.
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

std::string base_name(const std::string& path) {
    // Display name for a player: "/usr/games/stockfish" gives "stockfish".
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// Options are read as doubles; games, Elo and hash are later truncated to int, so "--games 2.7"
// plays 2 games.
int main(int argc, char** argv) {
    std::string engine;
    std::string opponent;
    std::string referee_path;
    double games = 20;
    double base = 10;
    double increment = 0.1;
    double elo = 1350;
    double hash = 16;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every argument is an option that takes a value; a last option with no value is a usage
        // error.
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--engine")
            engine = value;
        else if (arg == "--opponent")
            opponent = value;
        else if (arg == "--referee")
            referee_path = value;
        else if (arg == "--games")
            ok = read_number(value, games) && games >= 1;
        else if (arg == "--time")
            ok = read_number(value, base) && base > 0;
        else if (arg == "--inc")
            ok = read_number(value, increment) && increment >= 0;
        else if (arg == "--elo")
            ok = read_number(value, elo);
        else if (arg == "--hash")
            ok = read_number(value, hash) && hash >= 1;
        else
            ok = false;
        if (!ok) {
            std::cerr << "match_runner: bad argument " << arg << " " << value << "\n";
            usage();
            return 2;
        }
    }
    if (engine.empty() || opponent.empty()) {
        usage();
        return 2;
    }
    // The opponent's program doubles as the referee unless another is given.
    if (referee_path.empty()) referee_path = opponent;

    match::Referee referee;
    if (auto error = referee.start(referee_path)) {
        std::cerr << "match_runner: " << *error << "\n";
        return 2;
    }
    const std::string hash_text = std::to_string(static_cast<int>(hash));
    // The engine under test gets only the hash size; strength limits apply to the opponent alone.
    match::UciPlayer first(base_name(engine), engine, {{"Hash", hash_text}});
    match::UciPlayer second(base_name(opponent), opponent,
                            {{"Hash", hash_text},
                             // stockfish keeps this much of its clock for the pipes; without it
                             // it runs down to a few milliseconds at short time controls.
                             {"Move Overhead", "100"},
                             {"UCI_LimitStrength", "true"},
                             {"UCI_Elo", std::to_string(static_cast<int>(elo))}});
    match::MatchSettings settings;
    settings.games = static_cast<int>(games);
    settings.base_seconds = base;
    settings.increment_seconds = increment;
    match::Match games_to_play(first, second, referee, settings);

    std::cout << first.name() << " vs " << second.name() << " (UCI_Elo " << static_cast<int>(elo)
              << "), " << settings.games << " games at " << base << " s + " << increment
              << " s per move\n";
    int wins = 0, draws = 0, losses = 0, faults = 0;
    for (int n = 0; n < settings.games; ++n) {
        // Colours alternate: first plays White in games 1, 3, 5 and so on.
        const bool first_is_white = n % 2 == 0;
        const match::GameRecord game = games_to_play.play_game(first_is_white);
        match::print_game(std::cout, n + 1, game);
        // Faults from every game add up and decide the exit status.
        faults += static_cast<int>(game.faults.size());
        const auto r = game.outcome.result;
        if (r == match::Result::draw)
            ++draws;
        else if ((r == match::Result::white_wins) == first_is_white)
            ++wins;
        else
            ++losses;
    }
    first.quit();
    second.quit();
    // Points are wins plus half the draws: +5 =4 -11 over 20 games prints 7/20.
    std::cout << "Score of " << first.name() << " vs " << second.name() << ": +" << wins << " ="
              << draws << " -" << losses << " (" << wins + 0.5 * draws << "/" << settings.games
              << "), faults: " << faults << "\n";
    return faults == 0 ? 0 : 1;
}
