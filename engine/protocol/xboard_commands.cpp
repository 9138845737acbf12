// The xboard/WinBoard protocol commands and the conventions of xboard on an
// Internet Chess Server: the feature list, the move output, the ICS words
// and the switches for particular interfaces.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/command_table.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/output.h"
#include "engine/search/root_search.h"
#include "engine/search/zobrist.h"
#include "engine/tools/game_record.h"

namespace vlek {

namespace {

// Stores `arg` cut to `limit` characters.
void set_text(std::string& target, const char* arg, std::size_t limit) {
    // Assigns first, then truncates, so a limit of zero leaves an empty string; for example
    // "abcdef" with a limit of 4 is stored as "abcd".
    target = arg;
    if (target.size() > limit) target.resize(limit);
}

// Sends the identity line to the server through the tellics channel; cmd_name, cmd_ics and
// cmd_version call it.
void print_ics_identity() {
    print(kLevelNormal, "tellics set 1 Vlek (Velkorn) %s\n", driver.version_text.c_str());
}

// Commands that the engine does not play: a message on the console, nothing under xboard.
int not_implemented() {
    // Both modes return 0, so the caller sees these commands as handled.
    if (driver.xboard_mode == 0) print(kLevelNormal, "Not implemented yet\n");
    return 0;
}

// True for "off", "OFF" or "offline" after leading blanks; text shorter than three characters,
// such as "of", fails the length test.
bool starts_with_off(const char* arg) {
    return equal_ignore_case_n(skip_blanks(arg), "off", 3) != 0 &&
           std::strlen(skip_blanks(arg)) >= 3;
}

}  // namespace

int cmd_xboard(const char* arg) {
    // Any argument that does not begin with "off", including an empty one, turns the mode on as 1.
    // Only cmd_protover sets values above 1.
    driver.xboard_mode = starts_with_off(arg) ? 0 : 1;
    set_output_mode(driver.xboard_mode);
    print(kLevelNormal, "xboard_mode is %s\n", driver.xboard_mode != 0 ? "On" : "Off");
    return 0;
}

int cmd_protover(const char* arg) {
    const int version = read_decimal_int(arg);
    // A version of zero still turns the mode on, as 1. Otherwise the version itself becomes the
    // mode, which lets cmd_name tell version 2 and above from older interfaces.
    driver.xboard_mode = version == 0 ? 1 : version;
    // The feature list goes out only for versions above 1; "done=1" must come last because it
    // closes the list.
    if (version > 1) {
        print(kLevelNormal, "feature ping=1\n");
        print(kLevelNormal, "feature setboard=1\n");
        print(kLevelNormal, "feature playother=0\n");
        print(kLevelNormal, "feature san=0\n");
        print(kLevelNormal, "feature usermove=0\n");
        print(kLevelNormal, "feature time=1\n");
        print(kLevelNormal, "feature draw=0\n");
        print(kLevelNormal, "feature reuse=1\n");
        print(kLevelNormal, "feature analyze=1\n");
        print(kLevelNormal, "feature myname=\"Vlek %s\"\n", driver.version_text.c_str());
        print(kLevelNormal, "feature variants=\"normal\"\n");
        print(kLevelNormal, "feature colors=1\n");
        print(kLevelNormal, "feature ics=1\n");
        print(kLevelNormal, "feature name=1\n");
        print(kLevelNormal, "feature done=1\n");
    }
    return 0;
}

int cmd_newgame(const char*) {
    // While pondering, the game is not reset, yet the command still reports command_new_position
    // to the caller.
    if (engine_state != engine_pondering) {
        if (fritz_mode == 0) log_game_end();
        new_game(1);
    }
    return command_new_position;
}

namespace {

// Puts `side` on move and lets the engine play the other side. The board
// stays; only an en-passant square goes, as it belongs to the other side's
// move. Refused when the side that is then not to move stands in check.
int put_on_move(int side, const char* name) {
    // side ^ 1 is the other colour (0 is white, 1 is black, as cmd_white and cmd_black pass them).
    // On refusal nothing changes and 0 is still returned.
    if (in_check(side ^ 1) != 0) {
        print(kLevelError, "Error (the side not to move would be in check): %s\n", name);
        return 0;
    }
    // The en-passant term is XORed out of the key and the "none" term (-1) is XORed in, so the key
    // matches a position without an en-passant square. Nothing changes when the same side stays on
    // move.
    if (side != side_to_move && board.ep_square >= 0) {
        board.position_key ^= zobrist_ep(board.ep_square) ^ zobrist_ep(-1);
        board.ep_square = -1;
    }
    side_to_move = side;
    // The engine takes the side that is not on move.
    driver.engine_side = side ^ 1;
    return 0;
}

}  // namespace

int cmd_white(const char*) {
    return put_on_move(0, "white");
}

int cmd_black(const char*) {
    return put_on_move(1, "black");
}

int cmd_analyze(const char*) {
    engine_state = engine_analysing;
    return command_act;
}

int cmd_exit(const char*) {
    engine_state = engine_normal;
    return 0;
}

int cmd_easy(const char*) {
    driver.do_ponder = 0;
    // Switching pondering off during a ponder search returns 0; otherwise the caller is told to
    // act.
    return engine_state == engine_pondering ? 0 : command_act;
}

int cmd_hard(const char*) {
    driver.do_ponder = 1;
    return 0;
}

int cmd_ping(const char* arg) {
    print(kLevelNormal, "pong %s\n", arg);
    return 0;
}

int cmd_result(const char* arg) {
    // The result text is stored before log_game_end runs, so that logging can see it.
    set_text(driver.result_text, arg, ics_text_max);
    log_game_end();
    return 0;
}

int cmd_hint(const char*) {
    if (is_real_move(hint_move))
        print(kLevelNormal, "Hint: %s\n", hint_text);
    else
        print(kLevelNormal, "Hint: no hint available\n");
    return 0;
}

int cmd_ponder(const char* arg) {
    // A failed parse yields 0, which is still stored as hint_move, so a later cmd_hint reports no
    // hint.
    const move_word move = parse_move(arg, side_to_move, nullptr, nullptr);
    hint_move = move;
    if (move != 0) {
        // The SAN text is produced with the move made on the board; undo_move then returns the
        // board to the position before the move.
        do_move(side_to_move, move);
        char text[move_text_size];
        move_to_san(move, text);
        undo_move(side_to_move, move);
        std::snprintf(hint_text, sizeof hint_text, "%s", text);
    }
    // Leaves force mode so that the command_ponder result can start pondering.
    driver.force_mode = 0;
    return command_ponder;
}

int cmd_random(const char*) {
    return not_implemented();
}

int cmd_draw(const char*) {
    return not_implemented();
}

int cmd_variant(const char*) {
    return not_implemented();
}

int cmd_accepted(const char*) {
    return 0;
}

int cmd_rejected(const char*) {
    return 0;
}

int cmd_computer(const char*) {
    driver.opponent_is_computer = 1;
    // With autokibitz on, playing a computer switches the whisper word to "kibitz".
    if (driver.autokibitz != 0) driver.whisper_word = "kibitz";
    return 0;
}

int cmd_name(const char* arg) {
    // A mode below 2 means plain xboard or a protocol version of 1 or less, and a name then
    // switches on ICS mode.
    if (driver.xboard_mode < 2) {
        driver.ics_mode = 1;
        print_ics_identity();
    }
    set_text(game_record.opponent_name, arg, ics_text_max);
    // Fritz mode suppresses the greeting.
    if (fritz_mode == 0)
        print(kLevelNormal, "tellics %s Hello from Vlek version %s\n", driver.say_word.c_str(),
              driver.version_text.c_str());
    return 0;
}

int cmd_rating(const char* arg) {
    set_text(game_record.ratings_text, arg, ics_text_max);
    return 0;
}

int cmd_ics(const char* arg) {
    set_text(driver.ics_host, arg, host_text_max);
    // A host that begins with '-' turns ICS off. An empty host reads '\0' here and turns ICS on.
    if (driver.ics_host[0] == '-') {
        driver.ics_mode = 0;
    } else {
        driver.ics_mode = 1;
        print_ics_identity();
    }
    return 0;
}

int cmd_whisper(const char* arg) {
    set_text(driver.whisper_word, arg, ics_text_max);
    return 0;
}

int cmd_say(const char* arg) {
    set_text(driver.say_word, arg, ics_text_max);
    return 0;
}

int cmd_announce_mate(const char* arg) {
    set_text(driver.announce_mate_word, arg, ics_text_max);
    // The flag is set only when the first character is a letter; an empty argument reads '\0' and
    // clears it.
    driver.announce_mate_flag = std::isalpha(static_cast<unsigned char>(arg[0])) != 0 ? 1 : 0;
    return 0;
}

int cmd_version(const char* arg) {
    // The fixed prefix plus the argument is truncated as a whole to host_text_max.
    std::string text = "0.99.56 ";
    text += arg;
    set_text(driver.version_text, text.c_str(), host_text_max);
    if (driver.ics_mode != 0) print_ics_identity();
    return 0;
}

int cmd_autokibitz(const char* arg) {
    return set_int_option("autokibitz", driver.autokibitz, arg);
}

int cmd_op_info(const char* arg) {
    return set_int_option("op_info", driver.op_info, arg);
}

int cmd_ignore_time(const char* arg) {
    return set_int_option("ignore_time", driver.ignore_time, arg);
}

int cmd_bell(const char* arg) {
    // A nonzero bell makes print_xboard_move ring in console mode.
    driver.bell = read_decimal_int(arg);
    return 0;
}

int cmd_gui(const char* arg) {
    const char* name = skip_blanks(arg);
    // Every gui command resets the type to 1 with resignation off, and only a matching name raises
    // them.
    gui_type = 1;
    driver.resign = 0;
    const std::size_t length = std::strlen(name);
    // Matches any nonempty case-insensitive prefix of "ChessAcademy": "chess" gives type 2, while
    // "ChessAcademyX" is too long and stays type 1.
    if (length > 0 && length <= std::strlen("ChessAcademy") &&
        equal_ignore_case_n(name, "ChessAcademy", static_cast<int>(length)) != 0) {
        gui_type = 2;
        driver.resign = 1;
    }
    return 0;
}

int cmd_fritz(const char*) {
    // Fritz mode skips log_game_end in cmd_newgame and the greeting in cmd_name.
    fritz_mode = 1;
    return 0;
}

void print_xboard_move(int side, int number, const char* move_text, int engine_moved) {
    (void)side;
    (void)number;
    // Only engine moves are written; side and number are ignored.
    if (engine_moved == 0) return;
    if (driver.xboard_mode != 0) {
        // The protocol writes a promotion piece in lower case ("a7a8q").
        char text[move_text_size];
        std::snprintf(text, sizeof text, "%s", move_text);
        // Only five-character coordinate moves carry a piece letter; for example "a7a8Q" becomes
        // "a7a8q".
        if (std::strlen(text) == 5)
            text[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[4])));
        // Interface type 2 gets the line without the leading newline.
        print(kLevelNormal, gui_type == 2 ? "move %s\n" : "\nmove %s\n", text);
    } else if (driver.bell != 0) {
        // In console mode the engine's move is signalled only by the bell, flushed at once.
        std::fputc('\a', stdout);
        std::fflush(stdout);
    }
}

}  // namespace vlek
