// The UCI layer: identification and options, setoption, position, go, the
// search loop that answers with "bestmove", and the UCI thinking output.
#include "engine/protocol/uci.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/protocol/clock.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/command_reader.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/thinking_output.h"
#include "engine/search/root_search.h"
#include "engine/search/search_board.h"
#include "engine/search/search_params.h"
#include "engine/search/supervision.h"
#include "engine/search/tablebase.h"
#include "engine/tools/game_record.h"

namespace vlek {

// Set only by cmd_debug; setoption branches and print_uci_currmove read it to decide whether to
// send extra "info string" lines.
int uci_debug = 0;
// Set to zero by each position command, then raised to board.game_ply for as long as every
// replayed move is reported as repeated; uci_search_and_bestmove compares it with the first search
// ply to decide whether the game record continues.
int matched_plies = 0;

namespace {

// Longest move word of a position command and of searchmoves.
constexpr std::size_t kPositionWordMax = 19;
// Move words longer than these limits are never passed to parse_move; they count as illegal.
constexpr std::size_t kSearchMovesWordMax = 255;
// Longest setoption value.
constexpr int kOptionValueSize = 1024;
// Size of the UCI principal-variation text.
constexpr int kUciPvSize = 2048;
// Most moves a UCI PV walks (the board's undo stack leaves room for them).
constexpr int kUciPvMoves = 63;
// Hash option range in megabytes.
constexpr long kHashMinMb = 1;
// Matches the max of the Hash option that cmd_uci announces.
constexpr long kHashMaxMb = 1024;
// Bytes per megabyte (2^20), so the largest hash of 1024 MB becomes 1073741824 bytes.
constexpr long kMegabyte = 1048576;
// Seconds per move that stand for "no time limit".
constexpr double kUnlimitedSeconds = 1e10;

// Next word of `text` (after blanks) into `word`; returns the text behind it.
const char* next_word(const char* text, std::string& word, std::size_t max_len) {
    // The returned pointer sits on the blank or terminator after the word, so repeated calls walk
    // a line; an empty word means the text is used up.
    text = skip_blanks(text);
    word.clear();
    while (*text != '\0' && *text != ' ' && *text != '\t') {
        // Keeping one character past the limit lets callers tell an over-long word (size max_len +
        // 1) from one that just fits, while the scan still moves to the word's end.
        if (word.size() < max_len + 1) word.push_back(*text);
        ++text;
    }
    return text;
}

// True when `value` begins with the keyword "true".
bool value_is_true(const char* value) {
    // Any other value, including "false" or an empty one, counts as off.
    return match_keyword("true", value) != nullptr;
}

// Reads a decimal integer (long) at the start of `text`.
long read_long(const char* text) {
    // strtol yields 0 when no digits follow, so a non-numeric value reads as 0.
    return std::strtol(skip_blanks(text), nullptr, 10);
}

// The side whose man stands on the from-square of a line move.
int mover_of(std::uint32_t move) {
    // The low six bits are the from-square, the same bits uci_move_text reads; an empty square
    // gives -1 so uci_pv_text stops the line there.
    const int colour = board.board_color[move & 63];
    return colour == colour_none ? -1 : colour;
}

}  // namespace

char* uci_move_text(std::uint32_t move, char* buffer) {
    // The low 12 bits hold from- and to-square; both zero is "no move". The buffer must take at
    // least six bytes (four square characters, a promotion letter, the terminator); callers pass
    // eight.
    if ((move & 0xFFF) == 0) {
        std::snprintf(buffer, 8, "0000");
        return buffer;
    }
    const int from = static_cast<int>(move & 63);
    const int to = static_cast<int>((move >> 6) & 63);
    // Bits 12 to 14 select the promotion; only values 2 to 5 have a letter, so 5 turns a move from
    // e7 to e8 into "e7e8q" and other values add nothing.
    const int promotion = static_cast<int>((move >> 12) & 7);
    static constexpr char kPromotionLetters[8] = {'\0', '\0', 'n', 'b', 'r', 'q', '\0', '\0'};
    int n = 0;
    buffer[n++] = static_cast<char>('a' + file_of(from));
    buffer[n++] = static_cast<char>('1' + rank_of(from));
    buffer[n++] = static_cast<char>('a' + file_of(to));
    buffer[n++] = static_cast<char>('1' + rank_of(to));
    if (kPromotionLetters[promotion] != '\0') buffer[n++] = kPromotionLetters[promotion];
    buffer[n] = '\0';
    return buffer;
}

// Each move is played on the board so it can be checked for legality and so the table can be
// probed from the position reached; all of them are taken back before returning, leaving the board
// as it was.
void uci_pv_text(const std::uint16_t* pv, char* buffer, int size) {
    buffer[0] = '\0';
    if (size <= 0) return;
    // Both undo arrays hold kUciPvMoves entries, and both loops stop at that count, so append
    // never writes past them.
    move_word made[kUciPvMoves];
    int sides[kUciPvMoves];
    int count = 0;
    int side = -1;
    std::string text;
    // The move is played before it is recorded, so the undo loop below takes back exactly the
    // moves that were made.
    auto append = [&](move_word m, int s) {
        char word[8];
        do_move(s, m);
        made[count] = m;
        sides[count] = s;
        ++count;
        uci_move_text(m, word);
        if (!text.empty()) text.push_back(' ');
        text += word;
    };
    int i = 0;
    // The stored line ends at an entry with all kPvEndMask bits set, at a zero entry, or after
    // kPvLength entries.
    for (; i < kPvLength && count < kUciPvMoves; ++i) {
        const std::uint16_t entry = pv[i];
        if ((entry & kPvEndMask) == kPvEndMask || entry == 0) break;
        // The mover of the first move fixes the side; afterwards the side simply alternates.
        if (side < 0) side = mover_of(entry);
        if (side < 0) break;
        int repetitions = 0;
        // find_legal_move turns the 16-bit entry into a full move of the current position; a 0
        // result cuts the line there and keeps the moves before it.
        const move_word m = find_legal_move(side, entry, repetitions);
        if (m == 0) break;
        append(m, side);
        side ^= 1;
    }
    // When the line ends in kPvHashContinues, it is extended with table moves probed at each
    // position reached; the walk stops at a failed probe, a move that is not real or legal, or a
    // repeated position, since a repetition would cycle through the same table entries.
    if (i < kPvLength && pv[i] == kPvHashContinues && side >= 0) {
        while (count < kUciPvMoves) {
            int score = 0;
            std::uint32_t m16 = 0;
            int depth = 0;
            if (hash_probe(side, 0, score, m16, depth) == 0 || !is_real_move(m16)) break;
            int repetitions = 0;
            const move_word m = find_legal_move(side, m16, repetitions);
            if (m == 0) break;
            append(m, side);
            side ^= 1;
            if (repetitions > 1 || repetition_count() > 1) break;
        }
    }
    // Moves are taken back in reverse order, each with the side that made it, because undo_move
    // needs the mover.
    while (count > 0) {
        --count;
        undo_move(sides[count], made[count]);
    }
    // snprintf cuts the text at size - 1 characters; 63 moves of at most five characters plus
    // blanks take at most 377, well inside kUciPvSize.
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

// The second character of `mark` decides the bound: "--" (fail low) gives " upperbound", "++"
// (fail high) gives " lowerbound". Scores beyond kMateBound are turned into a distance in moves by
// halving the ply distance from the mate score. The caller's buffer must hold the longest result;
// print_uci_thinking passes 48 bytes.
char* uci_score_text(int score, const char* mark, char* buffer) {
    const char* bound = "";
    if (mark != nullptr && mark[0] != '\0') {
        if (mark[1] == '-')
            bound = " upperbound";
        else if (mark[1] == '+')
            bound = " lowerbound";
    }
    if (score > kMateBound)
        std::sprintf(buffer, "mate %d%s", (kInfinity - score) / 2, bound);
    else if (score < -kMateBound)
        std::sprintf(buffer, "mate -%d%s", (score + kMateScore) / 2, bound);
    else
        std::sprintf(buffer, "cp %d%s", score, bound);
    return buffer;
}

// Nothing is sent outside UCI mode.
void print_uci_currmove(std::uint32_t move, int depth, int number, int count) {
    if (driver.uci_mode == 0) return;
    const double elapsed = search_elapsed();
    // Lines go out once a second of search has passed, or beyond depth 5 for the first and last
    // root move only, so fast shallow iterations do not flood the GUI.
    if (elapsed >= 1.0 || (depth > 5 && (number == 1 || number == count))) {
        char text[8];
        print(kLevelUciInfo, "info currmove %s currmovenumber %d depth %d seldepth %d\n",
              uci_move_text(move, text), number, depth, search_stats.max_ply);
        // The nodes-per-second figure is sent only when both nodes and elapsed time are nonzero,
        // which avoids a division by zero.
        if (search_stats.nodes != 0 && elapsed > 0.0)
            print(kLevelUciInfo, "info nps %lu\n",
                  static_cast<unsigned long>(static_cast<double>(search_stats.nodes) / elapsed));
        if (tb_hits != 0)
            print(kLevelUciInfo, "info tbhits %lu\n", static_cast<unsigned long>(tb_hits));
        if (show_hash_perf != 0 && tt.probe_calls != 0) {
            // This is probe hits per thousand probes, e.g. 300 hits in 1200 probes gives 250;
            // values above 1000 are not sent.
            const std::uint64_t h = tt.probe_hits * 1000 / tt.probe_calls;
            if (h <= 1000) print(kLevelUciInfo, "info hashfull %d\n", static_cast<int>(h));
        }
    } else if (uci_debug != 0) {
        print(kLevelUciReply, "info string seconds %.3f, depth %d number %d nm %d\n", elapsed,
              depth, number, count);
    }
}

void print_uci_thinking(const std::uint16_t* pv, int score, int depth, double seconds,
                        const char* mark, int kind) {
    // Reports at depth 0 or below are dropped.
    if (depth <= 0) return;
    // The buffer is static, so its contents are overwritten by every call.
    static char text[kUciPvSize];
    uci_pv_text(pv, text, kUciPvSize);
    const std::uint64_t nodes = search_stats.nodes;
    if (tb_hits != 0)
        print(kLevelUciReply, "info tbhits %lu\n", static_cast<unsigned long>(tb_hits));
    // With zero seconds the node count itself is sent as the rate, avoiding a division by zero.
    if (nodes != 0)
        print(kLevelUciReply, "info nps %lu\n",
              static_cast<unsigned long>(seconds > 0.0 ? static_cast<double>(nodes) / seconds
                                                       : static_cast<double>(nodes)));
    char score_text[48];
    // Time is sent in whole milliseconds, truncated: 1.2345 seconds gives 1234.
    print(kLevelUciReply, "info depth %d score %s nodes %lu time %ld pv %s\n", depth,
          uci_score_text(score, mark, score_text), static_cast<unsigned long>(nodes),
          static_cast<long>(seconds * 1000), text);
    // A line that ends in a tablebase position is shown in the console form too.
    int end = 0;
    while (end < kPvLength - 1 && (pv[end] & kPvEndMask) != kPvEndMask) ++end;
    // The scan stops at the first entry carrying the end bits, or at the last slot; only a
    // kPvTablebase marker there counts as reaching a tablebase position.
    const bool reached_tb = pv[end] == kPvTablebase;
    // show_egtb 2 shows it on every report, 1 only on final reports (kind 1 or 2), 0 never.
    if (reached_tb && (thinking.show_egtb == 2 || (thinking.show_egtb == 1 && kind != 0))) {
        static char console[9800];
        std::uint16_t line[kPvLength];
        // pv_to_text works on a local copy, not on `pv`.
        copy_line(line, pv);
        // Both modes are switched to their console values so pv_to_text gives the console form;
        // restoring uci_mode 1 and gui_type 2 afterwards brings back the state cmd_uci set, and
        // must follow the call.
        driver.uci_mode = 0;
        gui_type = 0;
        int result = 0;
        pv_to_text(line, console, 1, result);
        print(kLevelUciReply, "info string %s\n", console);
        driver.uci_mode = 1;
        gui_type = 2;
    }
}

// The text must read "name", the option, then optionally "value"; the value is copied from the
// first non-blank after "value" to the end of the line, cut to value_size - 1 characters.
int parse_setoption_name_value(const char* option, const char* text, char* value, int value_size) {
    const char* p = match_keyword("name", text);
    if (p == nullptr) return 0;
    p = match_keyword(option, p);
    if (p == nullptr) return 0;
    const char* v = match_keyword("value", p);
    // A matched option without "value" returns 1; only the Clear Hash branch acts on that.
    if (v == nullptr) return 1;
    std::snprintf(value, static_cast<std::size_t>(value_size), "%s", skip_blanks(v));
    return 2;
}

// Switches the driver into UCI mode, announces the identification and every option with its range
// and default, and ends with "uciok", which the GUI awaits before sending options.
int cmd_uci(const char* argument) {
    (void)argument;
    driver.uci_mode = 1;
    gui_type = 2;
    print(kLevelUciReply, "\nid name Vlek %s\n", driver.version_text.c_str());
    print(kLevelUciReply, "id author Orrin Tavesk\n");
    print(kLevelUciReply, "option name Ponder type check default false\n");
    print(kLevelUciReply, "option name Hash type spin default 1 min 1 max 1024\n");
    print(kLevelUciReply, "option name NalimovCache type spin min 1 max 16 default 2\n");
    print(kLevelUciReply, "option name NalimovPath type string default <empty>\n");
    print(kLevelUciReply, "option name Position Learning type check default true\n");
    print(kLevelUciReply, "option name Log File type check default false\n");
    print(kLevelUciReply, "option name %s type check default false\n", "Show hash performance");
    print(kLevelUciReply, "option name %s type combo default %s var %s var %s var %s\n",
          "Show add. EGTB info", "at end of search", "never", "at end of search", "allways");
    print(kLevelUciReply, "option name OwnBook type check default true\n");
    print(kLevelUciReply, "option name BookFile type string default qvbook.bin\n");
    print(kLevelUciReply, "option name LearnBookFile type string default qvlearn.bin\n");
    print(kLevelUciReply,
          "option name Selectivity type combo default Normal var None var Normal var Risky\n");
    print(kLevelUciReply,
          "option name Extensions type combo default Normal var Normal var Aggressive\n");
    // The default shown is the current nmoves_inctime, not a fixed number.
    print(kLevelUciReply, "option name %s type spin min 0 max 15 default %d\n",
          "Add. time for so many moves", clock_state.nmoves_inctime);
    print(kLevelUciReply, "option name Clear Hash type button\n");
    print(kLevelUciReply, "uciok\n");
    set_output_mode(2);
    return 0;
}

int cmd_debug(const char* argument) {
    // A null argument counts as empty; "on" sets debug, anything else (including "off" or nothing)
    // clears it.
    const char* arg = skip_blanks(argument != nullptr ? argument : "");
    uci_debug = (*arg != '\0' && match_command("on", arg) != nullptr) ? 1 : 0;
    return 0;
}

int cmd_isready(const char* argument) {
    (void)argument;
    print(kLevelUciReply, "readyok\n");
    return 0;
}

int cmd_stop(const char* argument) {
    (void)argument;
    // Only driver.force_mode is set and nothing is printed; any "bestmove" reply comes from
    // uci_search_and_bestmove.
    driver.force_mode = 1;
    return 0;
}

// The option names are tried in a fixed order and the first match is handled; each branch acts
// only when a value came with the name, except the Clear Hash button. Unknown options are reported
// only in debug mode.
int cmd_setoption(const char* argument) {
    const char* text = argument != nullptr ? argument : "";
    char value[kOptionValueSize] = "";
    int r;
    if ((r = parse_setoption_name_value("ponder", text, value, kOptionValueSize)) != 0) {
        if (r == 2) {
            driver.do_ponder = value_is_true(value) ? 1 : 0;
            if (uci_debug) print(kLevelUciReply, "info string do_ponder=%d\n", driver.do_ponder);
        }
    } else if ((r = parse_setoption_name_value("NalimovPath", text, value, kOptionValueSize)) !=
               0) {
        if (r == 2) {
            init_tablebases(value);
            if (uci_debug) print(kLevelUciReply, "info string tbldir=%s\n", value);
        }
    } else if ((r = parse_setoption_name_value("BookFile", text, value, kOptionValueSize)) != 0) {
        // The value text is passed as the argument of the console book command.
        if (r == 2) cmd_book_file(value);
    } else if ((r = parse_setoption_name_value("LearnBookFile", text, value, kOptionValueSize)) !=
               0) {
        if (r == 2) cmd_lbook_file(value);
    } else if ((r = parse_setoption_name_value("hash", text, value, kOptionValueSize)) != 0) {
        if (r == 2) {
            // The option's declared range keeps the size inside what the table can address.
            const long mb = std::clamp(read_long(value), kHashMinMb, kHashMaxMb);
            alloc_hash_table(mb * kMegabyte);
            if (uci_debug) print(kLevelUciReply, "info string hash=%s\n", value);
        }
    } else if ((r = parse_setoption_name_value("Add. time for so many moves", text, value,
                                               kOptionValueSize)) != 0) {
        if (r == 2) {
            // No range check is made here; the long is narrowed to int.
            clock_state.nmoves_inctime = static_cast<int>(read_long(value));
            if (uci_debug)
                print(kLevelUciReply, "info string nmoves_inctime=%d\n",
                      clock_state.nmoves_inctime);
        }
    } else if ((r = parse_setoption_name_value("OwnBook", text, value, kOptionValueSize)) != 0) {
        if (r == 2) {
            driver.use_book = value_is_true(value) ? 1 : 0;
            if (uci_debug) print(kLevelUciReply, "use_book=%d\n", driver.use_book);
        }
    } else if ((r = parse_setoption_name_value("NalimovCache", text, value, kOptionValueSize)) !=
               0) {
        // The cache size is clamped to 0 to 1024 MB before conversion to bytes.
        if (r == 2) set_tablebase_cache(std::clamp(read_long(value), 0L, 1024L) * kMegabyte);
    } else if ((r = parse_setoption_name_value("Position Learning", text, value,
                                               kOptionValueSize)) != 0) {
        if (r == 2) {
            // cmd_pos_learn takes command text, so the flag is passed as "1" or "0".
            const char* on = value_is_true(value) ? "1" : "0";
            cmd_pos_learn(on);
            if (uci_debug) print(kLevelUciReply, "info string pos_learn=%s\n", on);
        }
    } else if ((r = parse_setoption_name_value("Log File", text, value, kOptionValueSize)) != 0) {
        if (r == 2) {
            const char* on = value_is_true(value) ? "1" : "0";
            cmd_auto_log(on);
            if (uci_debug) print(kLevelUciReply, "info string Log File=%s\n", on);
        }
    } else if ((r = parse_setoption_name_value("Show hash performance", text, value,
                                               kOptionValueSize)) != 0) {
        if (r == 2) {
            // The previous value is kept so the notice is printed only when the option turns on.
            const int was = show_hash_perf;
            show_hash_perf = value_is_true(value) ? 1 : 0;
            if (show_hash_perf != 0 && was == 0)
                print(kLevelUciReply, "I am showing hash_fund/hash_probe as hash\n");
        }
    } else if ((r = parse_setoption_name_value("Clear Hash", text, value, kOptionValueSize)) != 0) {
        if (uci_debug) print(kLevelUciReply, "info string clear hash detected\n");
        clear_hash_table();
    } else if ((r = parse_setoption_name_value("Selectivity", text, value, kOptionValueSize)) !=
               0) {
        if (r == 2) {
            search_params_t& p = search_params;
            // "None" sets the null-move values and pruning to zero, "Risky" raises null_high and
            // sets null_split, and any other value, "Normal" included, takes the last set.
            if (match_keyword("None", value) != nullptr) {
                p.null_high = p.null_low = p.null_endgame = 0;
                p.prune = 0;
            } else if (match_keyword("Risky", value) != nullptr) {
                p.null_high = 256;
                p.null_low = 192;
                p.null_endgame = 192;
                p.null_split = 288;
                p.prune = 1;
            } else {
                p.null_high = 192;
                p.null_low = 192;
                p.null_endgame = 128;
                p.prune = 1;
            }
            if (uci_debug) print(kLevelUciReply, "Selectivity=%s\n", value);
        }
    } else if ((r = parse_setoption_name_value("Show add. EGTB info", text, value,
                                               kOptionValueSize)) != 0) {
        if (r == 2) {
            // The spelling "allways" matches the combo entry announced by cmd_uci; any value other
            // than "never" or "allways" gives 1.
            if (match_keyword("never", value) != nullptr)
                thinking.show_egtb = 0;
            else if (match_keyword("allways", value) != nullptr)
                thinking.show_egtb = 2;
            else
                thinking.show_egtb = 1;
            if (uci_debug) print(kLevelUciReply, "show egtb=%d\n", thinking.show_egtb);
        }
    } else if ((r = parse_setoption_name_value("Extensions", text, value, kOptionValueSize)) != 0) {
        if (r == 2) {
            // Both extension parameters get the same amount: 64 for "Aggressive", 38 otherwise.
            const int amount = match_keyword("Aggressive", value) != nullptr ? 64 : 38;
            search_params.irepcheck = amount;
            search_params.irecapture = amount;
            if (uci_debug) print(kLevelUciReply, "Extensions=%s\n", value);
        }
    } else if (uci_debug) {
        print(kLevelUciReply, "info string ignore setoption %s\n", text);
    }
    return 0;
}

int cmd_position(const char* argument) {
    const char* text = skip_blanks(argument != nullptr ? argument : "");
    // Cleared first, so a rejected FEN or a position without moves leaves it at 0.
    matched_plies = 0;
    const char* rest = text;
    if (const char* fen = match_keyword("fen", text); fen != nullptr) {
        int side = 0;
        const char* after = fen;
        const char* error = nullptr;
        // On a bad FEN the error is reported and the command ends before any moves are read, so
        // the move list is not applied.
        if (set_board_from_fen(fen, side, 0, &after, &error) == 0) {
            side_to_move = side;
            // After a FEN the engine is set to the side not to move.
            driver.engine_side = side ^ 1;
            rest = after;
        } else {
            print(kLevelUciReply, "info string illegal position: %s\n",
                  error != nullptr ? error : "bad FEN");
            return 0;
        }
    } else if (const char* start = match_keyword("startpos", text); start != nullptr) {
        new_game(0);
        rest = start;
    }
    // Without "fen" or "startpos" the moves are played on the current position.
    const char* moves = match_keyword("moves", rest);
    if (moves == nullptr) return 0;
    // `same` stays 1 only while every move is reported as repeated; from the first move that is
    // not, matched_plies stops growing.
    int same = 1;
    std::string word;
    for (const char* p = next_word(moves, word, kPositionWordMax); !word.empty();
         p = next_word(p, word, kPositionWordMax)) {
        move_word move = 0;
        // Words past the length limit are not parsed and count as illegal moves.
        if (word.size() <= kPositionWordMax)
            move = parse_move(word.c_str(), side_to_move, nullptr, nullptr);
        if (move == 0) {
            // The rest of the list is ignored; the position reached so far stays.
            print(kLevelUciReply, "info string illegal move in position: %s\n", word.c_str());
            break;
        }
        // Moves supplied by the GUI are recorded with score 0 and flags 0.
        const int repeated = play_and_record_uci_move(side_to_move, move, 0, 0, same);
        if (same != 0 && repeated != 0)
            matched_plies = board.game_ply;
        else
            same = 0;
        side_to_move ^= 1;
    }
    return 0;
}

// Moves are appended to searchmoves up to kMaxSearchMoves. On a word that is not a legal move the
// pointer before that word is returned, so uci_go can read it as the next keyword: "e2e4 d2d4
// wtime 1000" stores two moves and stops at "wtime".
const char* parse_searchmoves(const char* text) {
    std::string word;
    const char* p = text;
    while (searchmoves_count < kMaxSearchMoves) {
        const char* after = next_word(p, word, kSearchMovesWordMax);
        if (word.empty()) return after;
        const move_word move = word.size() <= kSearchMovesWordMax
                                   ? parse_move(word.c_str(), side_to_move, nullptr, nullptr)
                                   : 0;
        if (move == 0) return p;
        searchmoves[searchmoves_count++] = move;
        p = after;
    }
    return p;
}

int uci_go(const char* text) {
    // State from the previous go is reset: normal mode, no search moves, no mate search.
    engine_state = engine_normal;
    searchmoves_count = 0;
    mate_search_moves = 0;
    // The index of each word is its case number in both switches below, so the order of this list
    // must not change.
    static const char* const kWords[] = {"ponder", "searchmoves", "wtime",     "btime",
                                         "winc",   "binc",        "movestogo", "depth",
                                         "nodes",  "mate",        "movetime",  "infinite"};
    long wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = 0, depth = 0, nodes = 0, mate = 0,
         movetime = 0;
    bool infinite = false;
    bool depth_given = false;
    const char* p = skip_blanks(text != nullptr ? text : "");
    while (*p != '\0') {
        int which = -1;
        const char* arg = nullptr;
        // The first word of the list that matches wins; an unknown word ends the parsing of the
        // whole line.
        for (int i = 0; i < static_cast<int>(std::size(kWords)); ++i) {
            arg = match_command(kWords[i], p);
            if (arg != nullptr) {
                which = i;
                break;
            }
        }
        if (which < 0) break;
        char* end = nullptr;
        long number = 0;
        switch (which) {
            // ponder, searchmoves and infinite take no number, so continue skips the assignment
            // switch.
            case 0:
                engine_state = engine_pondering;
                p = arg;
                continue;
            case 1:
                p = skip_blanks(parse_searchmoves(arg));
                continue;
            case 11:
                infinite = true;
                p = arg;
                continue;
            default:
                // Without digits strtol returns 0 and sets `end` to `arg`, so parsing continues at
                // the same place.
                number = std::strtol(arg, &end, 10);
                p = skip_blanks(end != nullptr ? end : arg);
                break;
        }
        switch (which) {
            case 2:
                wtime = number;
                break;
            case 3:
                btime = number;
                break;
            case 4:
                winc = number;
                break;
            case 5:
                binc = number;
                break;
            case 6:
                movestogo = number;
                break;
            case 7:
                depth = number;
                depth_given = true;
                break;
            case 8:
                nodes = number;
                break;
            case 9:
                mate = number;
                break;
            case 10:
                movetime = number;
                break;
            default:
                break;
        }
    }
    // Reset on every go so a depth limit from an earlier go does not carry over.
    search_params.depth_limit = 0;
    // The limits are checked in a fixed priority: nodes, then movetime, then infinite/depth/mate,
    // then clock times; the first that applies returns.
    if (nodes > 0) {
        search_params.node_limit = nodes;
        return 1;
    }
    search_params.node_limit = -1;
    if (movetime > 0) {
        // Milliseconds become seconds for both sides: 2500 gives 2.5.
        set_fixed_move_time(0, static_cast<double>(movetime) * 0.001);
        set_fixed_move_time(1, static_cast<double>(movetime) * 0.001);
        return 1;
    }
    if (infinite || depth_given || mate > 0) {
        set_fixed_move_time(0, kUnlimitedSeconds);
        set_fixed_move_time(1, kUnlimitedSeconds);
        if (depth_given && depth > 0)
            search_params.depth_limit = static_cast<int>(std::min(depth, 62L));
        if (mate > 0) {
            // Mate is capped at 31 moves and becomes 2 * moves - 1 plies, e.g. "mate 3" gives 5;
            // it only lowers a depth limit that is larger or unset.
            mate_search_moves = static_cast<int>(std::min(mate, 31L));
            const int plies = 2 * mate_search_moves - 1;
            if (search_params.depth_limit == 0 || search_params.depth_limit > plies)
                search_params.depth_limit = plies;
        }
        if (infinite) engine_state = engine_analysing;
        return 1;
    }
    // The clock times are converted to seconds, movestogo gives the moves left, and the remaining
    // fields are zeroed for both sides; when both times are 0 the clocks stay as they were.
    if (wtime > 0 || btime > 0) {
        const long times[2] = {wtime, btime};
        const long incs[2] = {winc, binc};
        for (int side = 0; side < 2; ++side) {
            clock_record& c = clock_state.clocks[side];
            c.pt = static_cast<double>(times[side]) * 0.001;
            c.inc = static_cast<double>(incs[side]) * 0.001;
            c.pm = c.moves_left = static_cast<int>(movestogo);
            c.st = 0;
            c.sm = 0;
            c.time_used = 0;
            c.fixed = 0;
            c.is_on_sec = 0;
            c.has_secondary = 0;
        }
    }
    return 1;
}

int cmd_go(const char* argument) {
    // Under UCI the whole line is handed to uci_go.
    if (driver.uci_mode != 0) return uci_go(argument);
    // Console and xboard: the engine plays the side to move.
    driver.engine_side = side_to_move;
    driver.auto_mode = 0;
    driver.force_mode = 0;
    clock_start(side_to_move);
    return 1;
}

int cmd_move(const char* argument) {
    return cmd_go(argument);
}

// Each pass of the loop searches or ponders, answers with "bestmove", plays the move, then reads
// commands until the next search; the function returns 1 when pondering reports -1 or when status
// is 0 after reading input.
int uci_search_and_bestmove() {
    driver.first_search_ply = board.game_ply + 1;
    int previous_game_ply = board.game_ply;
    for (;;) {
        next_hash_age();
        driver.engine_side = driver.engine_color = side_to_move;
        // When the last position command did not repeat the game up to the previous search, the
        // game counts as new: the first search ply and the out-of-book count are reset.
        if (matched_plies == 0 || matched_plies < driver.first_search_ply ||
            matched_plies < previous_game_ply - 1) {
            driver.first_search_ply = board.game_ply + 1;
            driver.out_of_book_count = 0;
        }
        previous_game_ply = board.game_ply;
        clock_stamp_t stamp{};
        // The stamp measures this search's time; learning below needs at least one second.
        clock_stamp(&stamp);
        int flags = 0;
        int score = 0;
        int iteration_score = 0;
        int depth = 0;
        int status = 1;
        move_word move;
        const int side = side_to_move;
        if (engine_state == engine_pondering) {
            int outcome = 0;
            move = static_cast<move_word>(
                uci_ponder(side, flags, score, iteration_score, depth, outcome));
            // Outcome -1 ends at once with no "bestmove"; outcome 1 keeps status 1, anything else
            // sets 0.
            if (outcome == -1) return 1;
            status = outcome == 1 ? 1 : 0;
        } else {
            const bool analysing = engine_state == engine_analysing;
            clock_start(side);
            move = static_cast<move_word>(think(side, flags, score, iteration_score, depth));
            // Without a legal move "go infinite" still waits for "stop".
            if (move == 0 && analysing) {
                while (poll_input_analyze() == 0) {
                }
            }
            // Set back to normal so the next pass searches normally unless a later go changes it.
            engine_state = engine_normal;
        }
        char text[8];
        if (move != 0) {
            // A ponder move is offered only when hint_move is a real move.
            if (is_real_move(hint_move)) {
                char reply[8];
                print(kLevelUciReply, "bestmove %s ponder %s\n", uci_move_text(move, text),
                      uci_move_text(hint_move, reply));
            } else {
                print(kLevelUciReply, "bestmove %s\n", uci_move_text(move, text));
            }
            // A position is learned only before ply 100, with status 1, after an actual search,
            // with a recorded last score for this side, and after at least one second of thinking.
            if (board.game_ply < 100 && status == 1 && (flags & kThinkSearched) != 0 &&
                game_record.last_score[side] != no_score && clock_elapsed_seconds(&stamp) >= 1.0)
                record_learned_position(score, iteration_score, depth, game_record.last_score[side],
                                        game_record.last_book_ply, move);
            // The move is played and recorded, so the GUI's next position command can be matched
            // against the game record.
            play_and_record_uci_move(side, move, score, flags, 1);
            side_to_move = side ^ 1;
        } else {
            print(kLevelUciReply, "bestmove 0000\n");
        }
        read_and_execute_input(status);
        // A status of 0 after reading commands ends the loop with 1.
        if (status == 0) return 1;
    }
}

}  // namespace vlek
