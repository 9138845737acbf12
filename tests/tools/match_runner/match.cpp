/*
 * Plays one game between two UCI engines and prints the finished record. play_game starts each
 * engine if needed and sends it a new game, then loops: the referee examines the move list so far,
 * the runner's board records the position, and adjudicate decides whether the game has ended.
 * Otherwise the side to move is asked for a move with both clocks, and the reply is checked for
 * time and legality before the board applies it. An engine failure ends the game as that side's
 * loss with one fault; a referee or board failure ends it as an unfinished draw.
 */
#include "match.h"

#include <iomanip>
#include <ostream>
#include <variant>

namespace match {

Match::Match(UciPlayer& first, UciPlayer& second, Referee& referee, MatchSettings settings)
    : first_(first), second_(second), referee_(referee), settings_(settings) {}

GameRecord Match::play_game(bool first_is_white) {
    // Index 0 is always White and index 1 Black, so every `side` below means a colour, not first
    // or second engine.
    UciPlayer* players[2] = {first_is_white ? &first_ : &second_,
                             first_is_white ? &second_ : &first_};
    GameRecord game;
    game.white = players[0]->name();
    game.black = players[1]->name();
    double clocks[2] = {settings_.base_seconds, settings_.base_seconds};
    game.least_clock[0] = game.least_clock[1] = settings_.base_seconds;

    // A side that fails loses the game.
    auto lose = [&](int side, const std::string& reason, const std::string& fault) {
        // Side 0 (White) failing gives black_wins. The record is returned by value so each caller
        // can return it at once.
        game.outcome = {side == 0 ? Result::black_wins : Result::white_wins, reason};
        game.faults.push_back(fault);
        return game;
    };

    for (int side = 0; side < 2; ++side) {
        if (!players[side]->running())
            if (auto error = players[side]->start()) return lose(side, "no start", *error);
        if (auto error = players[side]->new_game()) {
            players[side]->quit();  // started afresh for the next game
            return lose(side, "no answer", *error);
        }
    }

    GameBoard board;
    for (;;) {
        auto examined = referee_.examine(game.moves);
        if (auto* error = std::get_if<std::string>(&examined)) {
            game.outcome = {Result::draw, "unfinished: " + *error};
            game.faults.push_back("referee: " + *error);
            return game;
        }
        const auto& facts = std::get<PositionFacts>(examined);
        // Only positions reached after a move are recorded; the start position is skipped.
        if (!game.moves.empty()) board.record_position(facts.legal_moves);
        if (auto outcome = adjudicate(board, facts)) {
            game.outcome = *outcome;
            return game;
        }

        // The mover comes from the board rather than from counting moves.
        const int side = board.side_to_move() == Colour::white ? 0 : 1;
        UciPlayer& player = *players[side];
        const SearchReply reply =
            player.go(game.moves, clocks[0], clocks[1], settings_.increment_seconds, side == 0,
                      settings_.grace_seconds);
        switch (reply.kind) {
            case SearchReply::Kind::crashed:
                return lose(side, "crash", reply.detail);
            case SearchReply::Kind::out_of_time:
                return lose(side, "time forfeit", reply.detail);
            case SearchReply::Kind::bad_answer:
                return lose(side, "bad answer", reply.detail);
            case SearchReply::Kind::move:
                break;
        }
        // Time is charged before legality is checked, so an overrun loses on time even with an
        // illegal move. Example: clock 0.3, reply after 0.5 s gives -0.2, and the message adds 0.5
        // back to report "a clock of 0.3".
        clocks[side] -= reply.seconds;
        if (clocks[side] < 0) {
            return lose(side, "time forfeit",
                        player.name() + " used " + std::to_string(reply.seconds) +
                            " s with a clock of " + std::to_string(clocks[side] + reply.seconds) +
                            " s (move " + reply.move + ")");
        }
        if (!facts.is_legal(reply.move)) {
            return lose(side, "illegal move",
                        player.name() + " played the illegal move \"" + reply.move + "\" after \"" +
                            position_command(game.moves) + "\"");
        }
        // Taken before the increment is added, so it shows the lowest point the clock actually
        // reached.
        game.least_clock[side] = std::min(game.least_clock[side], clocks[side]);
        clocks[side] += settings_.increment_seconds;
        // The move is appended before apply so that the fault text's position command includes the
        // move the board rejected.
        game.moves.push_back(reply.move);
        if (!board.apply(reply.move)) {
            game.outcome = {Result::draw,
                            "unfinished: the runner's board cannot make " + reply.move};
            game.faults.push_back("runner: its board cannot make " + reply.move + " after \"" +
                                  position_command(game.moves) + "\"");
            return game;
        }
    }
}

void print_game(std::ostream& out, int number, const GameRecord& game) {
    // Counts full moves, rounding up a lone White move: 5 half-moves print 3, 0 print 0.
    // std::fixed and setprecision stay set on `out` after this call.
    out << "Game " << number << ": " << game.white << " - " << game.black << " "
        << result_text(game.outcome.result) << " (" << game.outcome.reason << ", "
        << (game.moves.size() + 1) / 2 << " moves, least clock left " << std::fixed
        << std::setprecision(2) << game.least_clock[0] << " s / " << game.least_clock[1] << " s)\n";
    for (const auto& fault : game.faults) out << "  FAULT: " << fault << "\n";
    out << "  moves:";
    for (const auto& m : game.moves) out << " " << m;
    out << "\n";
    out.flush();
}

}  // namespace match
