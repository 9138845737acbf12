// A chess program run as a child process in its own scratch folder, talked
// to line by line through pipes with deadlines, as a GUI does.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace match {

// Seconds on a monotonic clock.
double now_seconds();

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `argv[0]` with the arguments in a fresh scratch folder; returns a
    // message naming the program and the cause when it cannot be started.
    std::optional<std::string> start(const std::vector<std::string>& argv);

    // Writes one line (a line feed is added); false when the child's input is closed.
    bool send(const std::string& line);

    enum class Read { line, timeout, closed };

    // Reads one output line, waiting until the monotonic time `deadline`.
    Read read_line(std::string& line, double deadline);

    // True while the child has not ended (reaps it when it has).
    bool running();

    // Ends the child: closes its input, waits up to `grace_seconds` for it to
    // exit and kills it after that.
    void stop(double grace_seconds);

    // How the child ended ("exit status 0", "killed by signal 11"), or
    // "running" while it has not.
    std::string describe_end();

    const std::string& name() const { return name_; }

  private:
    void record_status(int status);
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string buffer_;
    std::string folder_;
    std::string name_;
};

}  // namespace match
