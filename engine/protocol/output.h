// Output levels and channels of the engine, and its log files.
//
// Every text the engine writes goes through print(): the level decides,
// through one switch per level, whether it reaches standard output, and
// every printed text is also copied into the open log file (except the
// search statistics and the UCI "info" lines).
#pragma once

#include <cstdio>
#include <string>

// The engine's one output routine: printf-style text at an output level
// (0..17), to standard output when the level's channel is on, and to the
// log file. It stays outside the namespace so that every part of the engine
// reaches it under the same name.
void print(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

namespace vlek {

// Number of output levels (0 .. 17), one channel switch each.
inline constexpr int kOutputLevels = 18;

// Levels by use.
inline constexpr int kLevelToolError = 0;
inline constexpr int kLevelThinking = 1;
inline constexpr int kLevelThinkingConsole = 2;
inline constexpr int kLevelSuiteSummary = 3;
inline constexpr int kLevelHelp = 4;
inline constexpr int kLevelIllegalMove = 5;
inline constexpr int kLevelBoard = 6;
inline constexpr int kLevelError = 7;
inline constexpr int kLevelNormal = 8;
inline constexpr int kLevelMoveEcho = 9;
inline constexpr int kLevelSuiteDetail = 10;
inline constexpr int kLevelInputEcho = 11;
inline constexpr int kLevelDetail = 12;
inline constexpr int kLevelPrompt = 13;
inline constexpr int kLevelBookReject = 14;
inline constexpr int kLevelSearchStats = 15;
inline constexpr int kLevelUciReply = 16;
inline constexpr int kLevelUciInfo = 17;

// Capacity of log_path (characters).
inline constexpr std::size_t kLogPathMax = 255;

// Channel switches and log files.
struct OutputState {
    int channels[kOutputLevels] = {};  // 1 = lines of that level go to standard output
    std::FILE* log_file = nullptr;     // open log file or none
    int auto_log = 0;                  // 1: automatic numbered log files
    std::string log_path;              // prefix of automatic log names (folder + separator)
    int log_counter = 0;               // last automatic log number
    int game_has_move = 0;             // the current game has a move (an empty auto log is kept)
    int comm_only = 0;                 // under xboard: log only what is shown, plus input echoes
    int commented = 0;                 // shown lines start with "# " (see CommentedLines)
    bool line_start = true;            // standard output is at the start of a line
};

extern OutputState output_state;

// All channels on, then 2 and 11 off; returns 1 (0 would end the program).
int init_output_channels();

// Channel set of a dialect: 1 xboard on, 2 UCI, anything else xboard off.
void set_output_mode(int mode);

// Thinking output on or off (channel 1).
void set_post(int on);

// Every print flushes already; kept for the callers that flush explicitly.
void flush_output();

// Whether a line (or the end of input) is waiting on standard input.
int input_ready();

// Closes the log file when one is open (program end).
void close_log_file();

// Name of automatic log number n: log_path + "vlek%04d.log".
std::string auto_log_name(int n);

// While one lives and the engine speaks xboard, every line shown on
// standard output starts with "# ", which xboard takes for a comment. A
// diagnostic that quotes a position as "setboard <fen>" would otherwise
// be read by xboard as an order to abandon the game and set that position
// up. Other dialects and the log file get the lines unchanged.
class CommentedLines {
  public:
    CommentedLines();
    ~CommentedLines();
    CommentedLines(const CommentedLines&) = delete;
    CommentedLines& operator=(const CommentedLines&) = delete;

  private:
    int saved_;
};

// Opens the next automatic log file (keeps an open one whose game has no move yet).
void open_next_auto_log();

// Commands of the log files.
int cmd_log(const char* arg);
int cmd_loga(const char* arg);
int cmd_log_path(const char* arg);
int cmd_auto_log(const char* arg);
int cmd_post(const char* arg);
int cmd_nopost(const char* arg);
int cmd_comm_only(const char* arg);

}  // namespace vlek
