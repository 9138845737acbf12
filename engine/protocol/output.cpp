// The print routine, its channel switches, and the log-file commands.
#include "engine/protocol/output.h"

#include <cstdarg>
#include <cstring>

#include "engine/board/notation.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/stdin_reader.h"

namespace vlek {

// Shared by every routine here: print reads the channel switches, the comment flag and the log
// file; the log commands replace the file; CommentedLines switches the "# " prefix on and off.
OutputState output_state;

}  // namespace vlek

using namespace vlek;

// Writes the text with "# " before each line that it starts.
static void print_commented(const char* fmt, va_list args) {
    // Measures the text on a copy, because a va_list walked once by vsnprintf cannot be walked
    // again; args stays unused for the real formatting below.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, again);
    va_end(again);
    // An empty text or a format error prints nothing and leaves line_start as it was.
    if (length <= 0) return;
    // One extra byte for the terminator vsnprintf always writes; the resize below drops it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<std::size_t>(length));
    for (const char c : text) {
        // line_start survives between calls, so text split over several prints still gets one
        // prefix per line: "a" then "b\nc" comes out as "# ab", then "# c".
        if (output_state.line_start) std::fputs("# ", stdout);
        std::fputc(c, stdout);
        output_state.line_start = c == '\n';
    }
}

void print(int level, const char* fmt, ...) {
    // A level outside 0..17 is never shown, but it can still reach the log file below.
    const bool shown = level >= 0 && level < kOutputLevels && output_state.channels[level] != 0;
    if (shown) {
        va_list args;
        va_start(args, fmt);
        if (output_state.commented != 0)
            print_commented(fmt, args);
        else
            std::vfprintf(stdout, fmt, args);
        va_end(args);
        std::fflush(stdout);
    }
    // Search statistics and UCI info lines never enter the log, even when they are shown.
    if (output_state.log_file == nullptr || level == kLevelSearchStats || level == kLevelUciInfo)
        return;
    // Under xboard with comm_only, the log holds what the interface saw plus the input.
    if (driver.xboard_mode != 0 && output_state.comm_only != 0 && !shown &&
        level != kLevelInputEcho)
        return;
    // A fresh va_start is needed because the list used for standard output has already been
    // consumed.
    va_list args;
    va_start(args, fmt);
    std::vfprintf(output_state.log_file, fmt, args);
    va_end(args);
    std::fflush(output_state.log_file);
}

namespace vlek {

// saved_ keeps the previous flag, so a nested instance finds commenting already on and changes
// nothing. line_start is set so that the next character written gets the prefix.
CommentedLines::CommentedLines() : saved_(output_state.commented) {
    if (driver.xboard_mode != 0 && saved_ == 0) {
        output_state.commented = 1;
        output_state.line_start = true;
    }
}

// Only the outermost instance turns commenting off again, so instances must end in the reverse
// order of their creation.
CommentedLines::~CommentedLines() {
    output_state.commented = saved_;
}

int init_output_channels() {
    for (int& channel : output_state.channels) channel = 1;
    output_state.channels[kLevelThinkingConsole] = 0;
    output_state.channels[kLevelInputEcho] = 0;
    return 1;
}

// Mode 2 replaces the whole set; modes 0 and 1 touch only four channels, so the others keep
// whatever an earlier mode left them.
void set_output_mode(int mode) {
    if (mode == 2) {
        for (int& channel : output_state.channels) channel = 0;
        output_state.channels[kLevelUciReply] = 1;
        output_state.channels[kLevelUciInfo] = 1;
        return;
    }
    const int on = mode == 1 ? 0 : 1;
    output_state.channels[kLevelMoveEcho] = on;
    output_state.channels[kLevelDetail] = on;
    output_state.channels[kLevelPrompt] = on;
    output_state.channels[kLevelBookReject] = on;
}

void set_post(int on) {
    output_state.channels[kLevelThinking] = on != 0 ? 1 : 0;
}

void flush_output() {}

int input_ready() {
    return input_available();
}

void close_log_file() {
    if (output_state.log_file != nullptr) {
        std::fclose(output_state.log_file);
        output_state.log_file = nullptr;
    }
}

// The number is padded to four digits: n = 7 gives log_path + "vlek0007.log". log_path is put in
// front unchanged, so it must end in a separator.
std::string auto_log_name(int n) {
    char number[16];
    std::snprintf(number, sizeof number, "vlek%04d.log", n);
    return output_state.log_path + number;
}

// Whether automatic log number n exists (can be opened for reading).
static bool auto_log_exists(int n) {
    std::FILE* file = std::fopen(auto_log_name(n).c_str(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// Replaces the log file by automatic log number n opened in the given mode.
static void open_auto_log(int n, const char* mode) {
    // On failure log_file becomes null with no report; the caller must already have closed the
    // previous file.
    output_state.log_file = std::fopen(auto_log_name(n).c_str(), mode);
}

void open_next_auto_log() {
    if (output_state.log_file != nullptr) {
        if (output_state.game_has_move == 0) return;
        close_log_file();
    }
    constexpr int kLastNumber = 9999;
    const int n = output_state.log_counter + 1;
    output_state.log_counter = n;
    // When n is free it is opened. When vlek9999 exists, or the count has passed 9999, every later
    // game is appended to vlek9999.
    if (n > kLastNumber || auto_log_exists(n)) {
        if (n > kLastNumber || auto_log_exists(kLastNumber)) {
            output_state.log_counter = kLastNumber;
            open_auto_log(kLastNumber, "a");
            return;
        }
        // The existing numbers are taken to form one run from 1 upwards:
        // find its end between lo (exists) and hi (free).
        int lo = n;
        int hi = kLastNumber;
        for (;;) {
            const int mid = (lo + hi) / 2;
            if (mid == lo || mid == hi) break;
            if (auto_log_exists(mid))
                lo = mid;
            else
                hi = mid;
        }
        // The next call then starts counting after hi.
        output_state.log_counter = hi;
        open_auto_log(hi, "w");
        return;
    }
    open_auto_log(n, "w");
}

// Longest log-file name taken; a longer one is refused, never cut.
constexpr std::size_t log_name_max = 255;

// Opens a log file in the given mode; on success it replaces the current one.
static void open_log(const char* name, const char* mode) {
    if (std::strlen(name) > log_name_max) {
        print(kLevelError, "log: file name longer than %zu characters refused\n", log_name_max);
        return;
    }
    // When the open fails, the current log file stays open.
    std::FILE* file = open_file_or_report(name, mode);
    if (file == nullptr) return;
    close_log_file();
    output_state.log_file = file;
}

int cmd_log(const char* arg) {
    // Any explicit log command ends automatic logging.
    output_state.auto_log = 0;
    const char* name = skip_blanks(arg);
    if (*name == '\0') {
        close_log_file();
        return 0;
    }
    if (std::strncmp(name, "off", 3) == 0) return 0;
    open_log(name, "w");
    return 0;
}

int cmd_loga(const char* arg) {
    output_state.auto_log = 0;
    const char* name = skip_blanks(arg);
    if (*name == '\0') {
        close_log_file();
        return 0;
    }
    open_log(name, "a");
    return 0;
}

// An empty argument clears the prefix, so automatic logs are named relative to the working
// directory.
int cmd_log_path(const char* arg) {
    const std::string text = skip_blanks(arg);
    if (text.size() > kLogPathMax) {
        print(kLevelError, "log_path: path longer than %zu characters refused\n", kLogPathMax);
        return 0;
    }
    output_state.log_path = text;
    return 0;
}

// The current log is closed in both cases; any argument other than one starting with '0', an empty
// one included, opens the next numbered file.
int cmd_auto_log(const char* arg) {
    output_state.auto_log = 1;
    close_log_file();
    if (*skip_blanks(arg) == '0') {
        output_state.auto_log = 0;
        return 0;
    }
    open_next_auto_log();
    return 0;
}

int cmd_post(const char*) {
    set_post(1);
    return 0;
}

int cmd_nopost(const char*) {
    set_post(0);
    return 0;
}

}  // namespace vlek
