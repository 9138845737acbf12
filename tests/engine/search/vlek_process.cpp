/*
 * Implements VlekProcess. The constructor forks the engine into a fresh temporary folder, with its
 * standard input and output tied to two pipes. send writes to one pipe, and the read_until
 * variants take lines from the other through buffer_, each bounded by one deadline. finish closes
 * the engine's input, drains its output and reaps the child, killing it when the deadline passes;
 * the destructor kills a child that finish has not reaped and removes the folder. last_line_with
 * and word_after are free helpers for scanning collected output.
 */
#include "vlek_process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vlek_test {

namespace {

double now_seconds() {
    using clock = std::chrono::steady_clock;
    // A steady clock is used so that deadlines are unaffected by changes to the wall clock.
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

}  // namespace

VlekProcess::VlekProcess(const std::string& executable) {
    // mkdtemp replaces the XXXXXX in place, so after the call templ holds the path of the folder
    // it created.
    char templ[] = "/tmp/vlek-test-XXXXXX";
    if (mkdtemp(templ) == nullptr) throw std::runtime_error("cannot create a working folder");
    folder_ = templ;
    int in_pipe[2];
    int out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("cannot create pipes");
    // Ignoring SIGPIPE makes writing to an engine that has already exited fail in write (send then
    // just returns) instead of killing the test process.
    std::signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        // The pipe ends go to descriptors 0 and 1, and all four originals are closed; if the child
        // kept the write end of in_pipe, the engine would never see end of input after finish
        // closes to_child_.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        // Exit codes 126 and 127 let the status read by finish tell a failed chdir from a failed
        // exec.
        if (chdir(folder_.c_str()) != 0) _exit(126);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes the child's ends, so reading from_child_ sees end of file once the engine
    // exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
}

VlekProcess::~VlekProcess() {
    // pid_ stays positive only while finish has not reaped the child; finish sets it to -1.
    if (pid_ > 0) {
        if (to_child_ >= 0) close(to_child_);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (from_child_ >= 0) close(from_child_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void VlekProcess::send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(to_child_, text.data() + done, text.size() - done);
        // A failed or zero-length write, as with an engine that has gone, drops the rest of the
        // line without any report.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

double VlekProcess::cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text;
    // The loop consumes fields 3 through 13, eleven words, so utime and stime are read next.
    if (pid_ <= 0 || !std::getline(stat, text)) return -1.0;
    // The command name in parentheses may hold blanks: count fields after it.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // Fields 3 (state) to 13, then 14 (utime) and 15 (stime), in clock ticks.
    for (int i = 3; i <= 13; ++i) fields >> field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (!(fields >> user >> system)) return -1.0;
    // For example, utime 150 and stime 50 at 100 ticks per second give 2.0 seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool VlekProcess::read_line(std::string& line, double deadline) {
    for (;;) {
        const std::size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            // A trailing carriage return is dropped so that CRLF lines compare like LF lines.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer_.erase(0, nl + 1);
            return true;
        }
        const double left = deadline - now_seconds();
        if (left <= 0 || from_child_ < 0) return false;
        pollfd p{from_child_, POLLIN, 0};
        // The timeout is the remaining time in milliseconds rounded down plus one, so 0.0004 s
        // left still waits 1 ms instead of spinning; a timeout or interrupted poll loops back to
        // recheck the deadline.
        const int r = poll(&p, 1, static_cast<int>(left * 1000) + 1);
        if (r <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(from_child_, chunk, sizeof chunk);
        // At end of file an unterminated last line is returned once; the next call closes the pipe
        // and sets from_child_ to -1, which read_until_end reports as ended.
        if (n <= 0) {
            if (!buffer_.empty()) {
                line = buffer_;
                buffer_.clear();
                return true;
            }
            close(from_child_);
            from_child_ = -1;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> VlekProcess::read_until_match(const std::function<bool(const std::string&)>& match,
                                                       double timeout_seconds, bool* found) {
    std::vector<std::string> lines;
    const double deadline = now_seconds() + timeout_seconds;
    std::string line;
    // found stays false when the deadline passes or the output ends before a matching line.
    if (found != nullptr) *found = false;
    while (read_line(line, deadline)) {
        lines.push_back(line);
        if (match(line)) {
            if (found != nullptr) *found = true;
            break;
        }
    }
    return lines;
}

std::vector<std::string> VlekProcess::read_until(const std::string& prefix, double timeout_seconds,
                                                 bool* found) {
    // With an empty prefix, compare at position 0 matches every line, so the first line read ends
    // the wait.
    return read_until_match([&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; },
                            timeout_seconds, found);
}

std::vector<std::string> VlekProcess::read_until_holding(const std::string& text,
                                                         double timeout_seconds, bool* found) {
    return read_until_match([&](const std::string& line) { return line.find(text) != std::string::npos; },
                            timeout_seconds, found);
}

std::vector<std::string> VlekProcess::read_until_end(double timeout_seconds, bool* ended) {
    std::vector<std::string> lines;
    const double deadline = now_seconds() + timeout_seconds;
    std::string line;
    while (read_line(line, deadline)) lines.push_back(line);
    *ended = from_child_ < 0;
    return lines;
}

std::vector<std::string> VlekProcess::finish(double timeout_seconds) {
    if (to_child_ >= 0) {
        close(to_child_);
        to_child_ = -1;
    }
    std::vector<std::string> lines;
    const double deadline = now_seconds() + timeout_seconds;
    std::string line;
    while (read_line(line, deadline)) lines.push_back(line);
    int st = 0;
    for (;;) {
        // finish polls every 10 ms against the same deadline it used for draining, so the whole
        // call is bounded by timeout_seconds; status_ is -1 after a signal or a kill.
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            break;
        }
        if (now_seconds() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
            status_ = -1;
            break;
        }
        usleep(10000);
    }
    // Clearing pid_ stops the destructor from killing or waiting on the reaped child again.
    pid_ = -1;
    return lines;
}

std::string last_line_with(const std::vector<std::string>& lines, const std::string& prefix) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->compare(0, prefix.size(), prefix) == 0) return *it;
    return "";
}

std::string word_after(const std::string& line, const std::string& key) {
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        if (word == key && in >> word) return word;
    return "";
}

}  // namespace vlek_test
