// Runs an engine (the built `vlek` binary, or stockfish as an oracle) as a
// child process in an empty working folder and talks to it line by line
// through pipes, as a GUI does.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vlek_test {

class VlekProcess {
  public:
    // Starts the engine; `executable` is the path of its binary.
    explicit VlekProcess(const std::string& executable);
    ~VlekProcess();
    VlekProcess(const VlekProcess&) = delete;
    VlekProcess& operator=(const VlekProcess&) = delete;

    // Writes one line (a line feed is added).
    void send(const std::string& line);

    // Reads output lines until one begins with `prefix` (that line included)
    // or `timeout_seconds` pass; `found` tells which.
    std::vector<std::string> read_until(const std::string& prefix, double timeout_seconds,
                                        bool* found = nullptr);

    // As read_until, for a line that holds `text` anywhere (after a prompt).
    std::vector<std::string> read_until_holding(const std::string& text, double timeout_seconds,
                                                bool* found = nullptr);

    // As read_until, for a line that `match` accepts.
    std::vector<std::string> read_until_match(const std::function<bool(const std::string&)>& match,
                                              double timeout_seconds, bool* found = nullptr);

    // Reads output lines until the engine closes its output (it has ended
    // with its input still open) or `timeout_seconds` pass; `ended` tells
    // which. finish() then collects its exit status.
    std::vector<std::string> read_until_end(double timeout_seconds, bool* ended);

    // Closes the engine's input, reads the rest of its output and waits for it
    // to end; returns the lines. `exit_status` then holds its status (-1 when killed).
    std::vector<std::string> finish(double timeout_seconds);
    int exit_status() const { return status_; }
    // Processor time (user and system, in seconds) the engine has used so
    // far, from /proc; -1 when it cannot be read.
    double cpu_seconds() const;
    // The engine's working folder (removed when this object goes).
    const std::string& folder() const { return folder_; }

  private:
    bool read_line(std::string& line, double deadline);
    int pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    int status_ = -1;
    std::string buffer_;
    std::string folder_;
};

// The line of `lines` that begins with `prefix` last, or "" when none does.
std::string last_line_with(const std::vector<std::string>& lines, const std::string& prefix);

// The value of the word after `key` in a line ("nodes" in "info ... nodes 123 ..."), or "".
std::string word_after(const std::string& line, const std::string& key);

}  // namespace vlek_test
