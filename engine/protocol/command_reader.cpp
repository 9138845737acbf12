// Reading and executing command lines.
#include "engine/protocol/command_reader.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "engine/board/board.h"
#include "engine/board/notation.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/command_table.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/protocol/stdin_reader.h"

namespace vlek {

CommandReader command_reader;

namespace {

// Where a line came from; the shell escape is taken only from standard input.
enum class LineSource { pending, script, standard_input };

// Cuts trailing blanks, tabs and line ends.
void cut_trailing_blanks(std::string& line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n' ||
                             line.back() == '\r'))
        line.pop_back();
}

// Reads the next line of the command script; false at its end (the script
// is then closed). A line longer than the reader holds is refused whole
// and read as an empty line.
bool read_script_line(std::string& line) {
    char buffer[kInputLineMax];
    std::FILE* file = command_reader.input_file;
    if (std::fgets(buffer, sizeof buffer, file) == nullptr) {
        close_command_script();
        return false;
    }
    line = buffer;
    if (line.size() == sizeof buffer - 1 && line.back() != '\n') {
        int c = std::fgetc(file);
        if (c != EOF && c != '\n') {
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
            report_long_line(sizeof buffer - 1);
            line.clear();
            return true;
        }
    }
    strip_line_end(line);
    return true;
}

// Keeps a line (cut to the longest line the reader takes) as the pending
// line, the first one read once the running search has ended.
void keep_line_for_later(std::string line) {
    if (line.size() > kInputLineMax - 1) line.resize(kInputLineMax - 1);
    command_reader.pending_input = std::move(line);
    command_reader.pending_flag = 1;
}

// Text of the prompt for the side to move.
std::string make_prompt() {
    if (engine_state == engine_pondering) return "pondering: ";
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "%s (%2d): ", side_to_move == 0 ? "white" : "black",
                  ((side_to_move ^ 1) + board.game_ply + 2) / 2 + move_number_offset);
    return prompt;
}

}  // namespace

void checkpoint_hook(int, int) {}

void report_long_line(std::size_t max_chars) {
    print(kLevelError, "Error (line longer than %zu characters): refused\n", max_chars);
}

void close_command_script() {
    if (command_reader.input_file != nullptr) {
        std::fclose(command_reader.input_file);
        command_reader.input_file = nullptr;
    }
}

bool open_command_script(const char* name) {
    std::FILE* file = open_file_or_report(name, "r");
    if (file == nullptr) return false;
    // The replaced script is not read again; closing it keeps no stray handle.
    close_command_script();
    command_reader.input_file = file;
    return true;
}

char* read_input_line(const char* prompt, char* buffer, int size) {
    print(kLevelPrompt, "%s", prompt);
    std::string line;
    errno = 0;
    bool too_long = false;
    const auto max_chars = static_cast<std::size_t>(size - 1);
    if (size < 2 || !stdin_read_line(line, max_chars, &too_long)) {
        print(kLevelError, "End of file while attemting to read input: %s\n", std::strerror(errno));
        return nullptr;
    }
    if (too_long) report_long_line(max_chars);
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return buffer;
}

void run_shell_command(const char* command) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        print(kLevelError, "Could not start the shell: %s\n", std::strerror(errno));
        return;
    }
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGPIPE, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int child_status = 0;
    while (::waitpid(child, &child_status, 0) < 0 && errno == EINTR) {
    }
}

int read_and_execute_input(int& status) {
    status = 1;
    const char* reason = "unknown";
    for (;;) {
        // 1.-2. Prompt and line.
        const std::string prompt = make_prompt();
        std::string line;
        LineSource source = LineSource::standard_input;
        if (command_reader.pending_flag != 0) {
            command_reader.pending_flag = 0;
            line = command_reader.pending_input;
            source = LineSource::pending;
        } else if (command_reader.input_file != nullptr) {
            if (!read_script_line(line)) continue;
            source = LineSource::script;
            print(kLevelInputEcho, "input: %s\n", line.c_str());
        } else {
            char buffer[kInputLineMax];
            if (read_input_line(prompt.c_str(), buffer, sizeof buffer) == nullptr) {
                status = 0;
                return 0;
            }
            line = buffer;
            print(kLevelInputEcho, "input: %s\n", line.c_str());
        }

        // 3. Trailing blanks; an empty line is skipped.
        cut_trailing_blanks(line);
        if (line.empty()) continue;
        const char* text = line.c_str();
        const bool pondering = engine_state == engine_pondering;

        // 4. While pondering under UCI only "ponderhit" and "stop" count.
        if (pondering && driver.uci_mode != 0) {
            print(kLevelNormal, "test for ponderhit\n");
            if (match_command("ponderhit", text) != nullptr) {
                status = 5;
                return 0;
            }
            if (match_command("stop", text) != nullptr) return 0;
            print(kLevelNormal, "ponderhit failed\n");
        }

        // 5. A legal move is entered at once.
        const move_word move = parse_move(text, side_to_move, &reason, nullptr);
        if (move != 0) return static_cast<int>(move);

        // 6. Shell escape: only typed on standard input in console mode.
        if (text[0] == '!') {
            if (source == LineSource::standard_input && driver.xboard_mode == 0 &&
                driver.uci_mode == 0)
                run_shell_command(text + 1);
            else
                print(kLevelError,
                      "Shell command refused: only typed at the console, not from a script or "
                      "under a protocol\n");
            continue;
        }

        // 7. quit
        if (match_command("quit", text) != nullptr) {
            status = 0;
            return 0;
        }

        // 8. The command table, first match wins.
        const command_entry* found = nullptr;
        int result = 0;
        for (const command_entry* entry = command_table; entry->name != nullptr; ++entry) {
            if (pondering && driver.uci_mode != 0 && entry->flags == 0) continue;
            const char* argument = match_command(entry->name, text);
            if (argument != nullptr) {
                found = entry;
                // While pondering under xboard or at the console, a command
                // that may not run during a search (flags 0), and a result,
                // end the pondering first, which takes the predicted move
                // back; the line then runs on the board of the moves played,
                // as if it had come before the pondering (a take-back then
                // takes back real moves, and a result logs the game with
                // the moves played only).
                if (pondering && driver.uci_mode == 0 &&
                    (entry->flags == 0 || entry->handler == cmd_result)) {
                    keep_line_for_later(line);
                    status = -1;
                    return 0;
                }
                result = entry->handler(argument);
                break;
            }
        }
        if (found == nullptr) {
            print(kLevelIllegalMove, "Illegal move (%s): %s\n", reason, text);
            if (pondering) {
                status = -1;
                return 0;
            }
            continue;
        }
        if (pondering) {
            if (driver.uci_mode != 0) {
                status = result != 0 ? result : 2;
                return 0;
            }
            if (driver.force_mode != 0) {
                status = -1;
                return 0;
            }
            if ((found->flags & command_flag_ponder_goes_on) != 0) {
                status = 10;
                return 0;
            }
        }

        // 9. A nonzero result goes back to the driver.
        if (result != 0) {
            status = result;
            return 0;
        }
        // While pondering, a command after which the pondering does not go
        // on ("easy") ends it at once rather than waiting for another line.
        if (pondering) {
            status = -1;
            return 0;
        }
    }
}

bool result_line_pending() {
    if (command_reader.pending_flag == 0) return false;
    const char* text = command_reader.pending_input.c_str();
    for (const command_entry* entry = command_table; entry->name != nullptr; ++entry)
        if (match_command(entry->name, text) != nullptr) return entry->handler == cmd_result;
    return false;
}

int handle_input_during_search(const char* line) {
    print(kLevelInputEcho, "input: %s\n", line);
    std::string text = line;
    cut_trailing_blanks(text);
    if (text.empty()) return 0;
    for (const command_entry* entry = command_table; entry->name != nullptr; ++entry) {
        if ((entry->flags & command_flag_during_search) == 0) continue;
        const char* argument = match_command(entry->name, text.c_str());
        if (argument != nullptr) {
            entry->handler(argument);
            return 0;
        }
    }
    keep_line_for_later(text);
    return 1;
}

int cmd_input(const char* arg) {
    const char* name = skip_blanks(arg);
    if (std::strlen(name) > file_name_max) {
        print(kLevelError, "input: file name longer than %zu characters refused\n", file_name_max);
        return 0;
    }
    if (command_reader.input_file == nullptr) command_reader.scripts_in_a_row = 0;
    if (command_reader.scripts_in_a_row >= script_chain_max) {
        print(kLevelError, "input: more than %d command scripts opened one from another, \"%s\" refused\n",
              script_chain_max, name);
        return 0;
    }
    if (open_command_script(name)) ++command_reader.scripts_in_a_row;
    return 0;
}

int cmd_rem(const char*) {
    return 0;
}

int cmd_ignore_line(const char*) {
    return 0;
}

}  // namespace vlek
