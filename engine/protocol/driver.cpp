// The engine's main program and its game driver.
#include "engine/protocol/driver.h"

#include <string>

#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_reader.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/output.h"
#include "engine/search/tt.h"
#include "engine/search/zobrist.h"
#include "engine/book/learn.h"
#include "engine/tools/game_log.h"
#include "engine/tools/game_record.h"

namespace vlek {

namespace {

// Search-result flags that the driver reads.
constexpr int flag_stalemate = 8;
constexpr int flag_mated = 32;
constexpr int flag_repetition = 64;
constexpr int flag_fifty_moves = 128;
constexpr int flag_gives_mate = 256;
constexpr int flag_insufficient_material = 512;
constexpr int flags_game_end =
    flag_stalemate | flag_mated | flag_repetition | flag_fifty_moves | flag_insufficient_material;

// Size of the hash table at start-up, bytes.
constexpr long start_hash_bytes = 1048576;

// Results of one search.
struct SearchResults {
    int move = 0;
    int flags = 0;
    int score = 0;
    int iteration_score = 0;
    int depth = 0;
    double elapsed = 0.0;
};

// Prints a result line at level 8 and keeps it, without its line breaks, as the game's result.
void announce_result(const char* text) {
    print(kLevelNormal, "%s", text);
    std::string result;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != '\n') result += *c;
    driver.result_text = result;
}

// Enters a move of the game (the engine's or the opponent's): clocks, record,
// echo, end-of-game checks, opening names; then the other side is to move.
void enter_move(const SearchResults& results, bool engine_moved) {
    const int side = side_to_move;
    const auto move = static_cast<move_word>(results.move);

    // 1. The clock; time and depth go to the new half-move's index.
    make_room_for_move(side);
    const double elapsed = clock_stop(side);
    const int index = board.game_ply + 1;
    driver.ply_time[index] = elapsed;
    driver.ply_depth[index] = results.depth;

    // 2. Book holes and the learned position after an engine move.
    if (engine_moved) {
        write_book_hole(move);
        // Learning needs a searched move of at least a second and a previous score.
        if ((results.flags & record_flag_from_search) != 0 && results.elapsed >= 1.0 &&
            game_record.last_score[side] != no_score)
            record_learned_position(results.score, results.iteration_score, results.depth,
                                    game_record.last_score[side], game_record.last_book_ply, move);
    }

    // 3. Make and record it.
    play_and_record_move(side, move, results.score, results.flags);
    output_state.game_has_move = 1;
    const undo_record& entry = undo_top();

    // 4. The last book move of a game from the initial position.
    if (game_record.start_position_game != 0 && game_log_files_active() && engine_moved &&
        engine_state == engine_normal && driver.out_of_book_count == 0 && driver.use_book != 0) {
        game_record.last_book_ply = game_record.record_ply;
        game_record.last_book_move = entry.san;
    }

    // 5. xboard output and the history.
    char coordinates[move_text_size];
    move_to_coord(move, coordinates);
    const int move_number = ((side ^ 1) + game_record.record_ply + 1) / 2 + move_number_offset;
    print_xboard_move(side, move_number, coordinates, engine_moved ? 1 : 0);
    age_history();

    // 6. Echo, mate, fifty-move draw and resignation.
    if (engine_moved || driver.force_mode != 0) {
        print(kLevelMoveEcho, "%s (%2d): %s\n", side == 0 ? "white" : "black", move_number,
              entry.san);
        if ((results.flags & flag_gives_mate) != 0) {
            announce_result(side == 0 ? "\n1-0 {White mates}\n" : "\n0-1 {Black mates}\n");
        } else if (engine_moved) {
            if (board.game_ply - board.last_irreversible_ply >= 100) {
                announce_result("\n1/2-1/2 {Draw by 50 moves rule}\n");
                if (driver.ics_mode != 0) print(kLevelNormal, "\ntellics draw\n");
            } else if (driver.resigned == 0 && driver.resign != 0 && fritz_mode == 0 &&
                       should_resign(driver.rscore, driver.rmoves) != 0) {
                if (driver.xboard_mode != 0 && driver.ics_mode == 0)
                    print(kLevelNormal, "\ntellics resign\n");
                announce_result(side == 0 ? "\n0-1 {White resigns}\n" : "\n1-0 {Black resigns}\n");
                driver.game_over = 1;
                driver.resigned = 1;
                log_game_end();
            }
        }
    }

    // 7. Book learning of a lost opening.
    if (engine_moved && (game_record.book_learn_state & 2) == 0 && driver.out_of_book_count > 1 &&
        driver.use_book != 0 && game_record.start_position_game != 0 &&
        (driver.book_learn & 2) != 0 && engine_state == engine_normal &&
        should_resign(-300, 3) != 0)
        book_learn_after_game();

    // 8. Opening names.
    if (fritz_mode == 0 && driver.show_eco != 0 && board.game_ply < 60) {
        char text[768];
        char code[256];
        char opening[256];
        char variation[256];
        if (eco_lookup(side ^ 1, text, key_lo(), key_hi(), code, opening, variation) != 0) {
            driver.found_eco = text;
            game_record.eco_code = code;
            game_record.opening_text = opening;
            game_record.variation_text = variation;
        }
        if (!driver.found_eco.empty() && driver.found_eco != driver.current_eco) {
            print(kLevelDetail, "ECO: %s\n", driver.found_eco.c_str());
            driver.current_eco = driver.found_eco;
            driver.found_eco.clear();
        }
        if (driver.show_eco > 1 && !driver.whisper_word.empty() && engine_moved &&
            !driver.current_eco.empty() && driver.current_eco != driver.announced_eco) {
            if (driver.ics_mode != 0)
                print(kLevelNormal, "tellics %s ECO: %s\n", driver.whisper_word.c_str(),
                      driver.current_eco.c_str());
            else
                print(kLevelNormal, "0 0 0 0 {%s}\n", driver.current_eco.c_str());
            driver.announced_eco = driver.current_eco;
        }
    }

    // 9. The other side is to move.
    side_to_move ^= 1;
    if (driver.force_mode == 0) clock_start(side_to_move);
}

// Prints the end of a game that the search found without a move.
void announce_game_end(int flags) {
    if ((flags & flag_stalemate) != 0)
        announce_result("\n1/2-1/2 {Stalemate}\n");
    else if ((flags & flag_repetition) != 0)
        announce_result("\n1/2-1/2 {Draw by repetition}\n");
    else if ((flags & flag_fifty_moves) != 0)
        announce_result("\n1/2-1/2 {Draw by 50 moves rule}\n");
    else if ((flags & flag_insufficient_material) != 0)
        announce_result("\n1/2-1/2 {Draw (insufficient material)}\n");
    else if ((flags & flag_mated) != 0)
        announce_result(side_to_move == 0 ? "\n0-1 {Black mates}\n" : "\n1-0 {White mates}\n");
}

// Start-up messages.
void print_banner() {
    print(kLevelNormal, "Crafty is the magic word, Scid wants to see\n");
    print(kLevelNormal, "Vlek (Velkorn) version %s\n\n", driver.version_text.c_str());
    print(kLevelNormal, "Type help for a (very unhelpful) list of commands\n");
    print(kLevelNormal,
          "Make sure, you have a file vlek.ini in the current directory, with a line:\n\nhash "
          "30M\n\nor similar, otherwise Vlek will only use a very small hash of 1M.\n");
    print(kLevelNormal, "\nfeature done=0\n");
}

// Opens the command script: the single argument, else "vlek.ini".
void open_start_script(int argc, char** argv) {
    if (argc == 2) {
        if (open_command_script(argv[1])) return;
        print(kLevelError, "Failed opening \"%s\" as ini file\n", argv[1]);
        print(kLevelError, "Trying vlek.ini instead\n");
        print(kLevelError, "Please note, that Vlek does not need any command line parameter\n");
        print(kLevelError,
              "If one command line parameter is given, it will be assumed to be the ini file\n");
    }
    std::FILE* probe = std::fopen("vlek.ini", "r");
    if (probe != nullptr) {
        std::fclose(probe);
        if (open_command_script("vlek.ini")) return;
    }
    print(kLevelError, "Playing without ini file. Please read the documentation\n");
}

}  // namespace

int should_resign(int threshold, int count) {
    int seen = 0;
    for (int ply = board.game_ply; ply >= 1; ply -= 2) {
        const int score = board.undo_stack[ply].score;
        if (score == no_score) continue;
        if (score >= threshold) return 0;
        if (++seen >= count) return 1;
    }
    return 0;
}

int game_turn() {
    // 1. The clock of the side to move runs.
    if (driver.force_mode == 0) clock_start(side_to_move);
    bool analysed = false;
    for (;;) {
        SearchResults results;
        bool read_input = false;
        // 2. Analyse, search, ponder or wait for input.
        if (engine_state == engine_analysing) {
            if (!analysed) {
                next_hash_age();
                think(side_to_move, results.flags, results.score, results.iteration_score,
                      results.depth);
                analysed = true;
            }
            read_input = true;
        } else if (driver.force_mode != 0 || driver.game_over != 0) {
            read_input = true;
        } else if (driver.auto_mode == 0 && side_to_move != driver.engine_side &&
                   driver.do_ponder == 0 && driver.ponder_command == 0) {
            read_input = true;
        } else {
            next_hash_age();
            clock_stamp_t stamp{};
            clock_stamp(&stamp);
            bool engine_moved = true;
            if (driver.auto_mode != 0 ||
                (side_to_move == driver.engine_side && driver.ponder_command == 0)) {
                // a. Think.
                driver.engine_color = side_to_move;
                if (driver.first_search_ply == 0) driver.first_search_ply = board.game_ply + 1;
                results.move = think(side_to_move, results.flags, results.score,
                                     results.iteration_score, results.depth);
            } else {
                // b. Ponder.
                const bool after_ponder_command = driver.ponder_command != 0;
                driver.ponder_command = 0;
                if (after_ponder_command) {
                    driver.engine_side = side_to_move ^ 1;
                    driver.engine_color = side_to_move ^ 1;
                }
                if (driver.first_search_ply == 0) driver.first_search_ply = board.game_ply + 2;
                int outcome = 0;
                results.move = ponder_on_hint(side_to_move, results.flags, results.score,
                                              results.iteration_score, results.depth, outcome);
                if (after_ponder_command && outcome == 1) driver.force_mode = 1;
                if (outcome == -1) {
                    log_game_end();
                    return 1;
                }
                if (outcome == -2) {
                    if (fritz_mode == 0) log_game_end();
                    new_game(1);
                    if (fritz_mode == 0)
                        print(kLevelNormal, "tellics %s Hello from Vlek version %s\n",
                              driver.say_word.c_str(), driver.version_text.c_str());
                    continue;
                }
                if (results.move == 0) {
                    read_input = true;
                } else if (outcome == 0) {
                    const int opponent_move = results.move;
                    results = SearchResults{};
                    results.move = opponent_move;
                    enter_move(results, false);
                    continue;
                }
            }
            // A result that arrived during the search ends the game: the
            // move found is neither sent nor recorded.
            if (!read_input && result_line_pending()) read_input = true;
            if (!read_input) {
                // c. Time used; a search stopped by input ends the engine's play of both sides.
                results.elapsed = clock_elapsed_seconds(&stamp);
                if (command_reader.pending_flag != 0) driver.auto_mode = 0;
                // d. The move, or the end of the game.
                if (results.move != 0) {
                    enter_move(results, engine_moved);
                    continue;
                }
                if ((results.flags & flags_game_end) == 0) {
                    // The search gave neither a move nor a reason: wait for moves of both sides.
                    driver.force_mode = 1;
                    clocks_stop_all();
                    continue;
                }
                announce_game_end(results.flags);
                driver.game_over = 1;
                log_game_end();
                continue;
            }
        }

        // 3. Read input.
        int status = 0;
        const int move = read_and_execute_input(status);
        analysed = false;
        driver.game_over = 0;
        if (status == 0) {
            if (fritz_mode != 0 && game_record.game_logged == 0 &&
                game_record.ply_at_new_game > 1) {
                game_record.record_ply = game_record.ply_at_new_game;
            }
            log_game_end();
            return 1;
        }
        if (status == 3) {
            driver.ponder_command = 1;
        } else if (driver.uci_mode != 0) {
            return uci_search_and_bestmove();
        }
        if (move != 0) {
            SearchResults typed;
            typed.move = move;
            enter_move(typed, false);
        }
    }
}

int vlek_main(int argc, char** argv) {
    // 1. Timer, input and output channels.
    clock_and_input_init();
    if (init_output_channels() == 0) return 1;
    // 2. Banner.
    print_banner();
    // 3. Tables, clocks, the first game, the book.
    init_distance_tables();
    init_move_tables();
    init_zobrist();
    init_eval_tables();
    clocks_init();
    new_game(1);
    book_open_main("qvbook.bin");
    // 4. Hash table, learning, opening names.
    alloc_hash_table(start_hash_bytes);
    cmd_pos_learn("1");
    cmd_book_learn("4");
    eco_init();
    // 5. The command script.
    open_start_script(argc, argv);
    // 6. Game turns until the end.
    while (game_turn() == 0) {
    }
    // 7. Close what is open.
    close_command_script();
    close_log_file();
    close_game_log_files();
    close_learn_files();
    return 0;
}

}  // namespace vlek
