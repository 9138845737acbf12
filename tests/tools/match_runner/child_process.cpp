/*
 * Runs a program as a child process in a fresh temporary folder, with its standard input and
 * output on two pipes. start forks and execs the child. send writes whole lines. read_line gathers
 * output into buffer_ and hands back one line at a time before a monotonic deadline. running, stop
 * and describe_end reap the child and say how it ended. The destructor stops the child before it
 * removes the folder. from_child_ set to -1 marks a closed output pipe, and read_line then drains
 * whatever is left in buffer_.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace match {

// A steady clock, so deadlines are not moved by changes to the wall clock; its epoch is arbitrary,
// so only differences between values mean anything.
double now_seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

ChildProcess::~ChildProcess() {
    stop(0.5);
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

std::optional<std::string> ChildProcess::start(const std::vector<std::string>& argv) {
    if (argv.empty()) return "no program to start";
    name_ = argv[0];
    // A restart drops the last run's folder and any unread output, so old lines cannot be read as
    // the new child's.
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        folder_.clear();
    }
    buffer_.clear();
    // Engines may write logs and learning files into their working folder.
    std::string templ = (std::filesystem::temp_directory_path() / "match-engine-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why templ must be a writable string passed
    // through data().
    if (mkdtemp(templ.data()) == nullptr)
        return "cannot create a working folder for " + name_ + ": " + std::strerror(errno);
    folder_ = templ;
    int in_pipe[2];
    int out_pipe[2];
    // O_CLOEXEC keeps these pipe ends out of the exec'd program; the dup2 copies on descriptors 0
    // and 1 do not carry the flag, so they survive exec.
    if (pipe2(in_pipe, O_CLOEXEC) != 0)
        return "cannot create a pipe: " + std::string(std::strerror(errno));
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return "cannot create a pipe: " + std::string(std::strerror(errno));
    }
    // A child that dies while we write must not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    // The child starts in the scratch folder: a relative path must not depend on it.
    std::vector<std::string> words = argv;
    // Only paths containing a slash are made absolute; bare names are left for execvp to search on
    // PATH.
    if (words[0].find('/') != std::string::npos)
        words[0] = std::filesystem::absolute(words[0]).string();
    // args points into the strings of words, so words must stay alive until execvp.
    std::vector<char*> args;
    for (auto& a : words) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return "cannot start " + name_ + ": " + std::strerror(errno);
    // In the child, exit code 126 means the folder could not be entered and 127 means exec failed;
    // describe_end reports both as "exit status N".
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        if (chdir(folder_.c_str()) != 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent must close the child's ends: with out_pipe[1] still open here, read would never
    // see end of file after the child exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
    ended_ = false;
    return std::nullopt;
}

bool ChildProcess::send(const std::string& line) {
    if (to_child_ < 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(to_child_, text.data() + done, text.size() - done);
        // Writes interrupted by a signal are retried, and short writes continue from done. With
        // SIGPIPE ignored, writing to a dead child fails here with an error instead of killing the
        // runner.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

ChildProcess::Read ChildProcess::read_line(std::string& line, double deadline) {
    for (;;) {
        // Complete lines already buffered are returned before any new read, so one read holding
        // several lines serves several calls; a trailing CR is dropped for CRLF output.
        const std::size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer_.erase(0, nl + 1);
            return Read::line;
        }
        // After end of file, a last fragment with no line feed is returned once as a line; the
        // next call reports closed.
        if (from_child_ < 0) {
            if (buffer_.empty()) return Read::closed;
            line = buffer_;
            buffer_.clear();
            return Read::line;
        }
        const double left = deadline - now_seconds();
        if (left <= 0) return Read::timeout;
        pollfd p{from_child_, POLLIN, 0};
        // The cast truncates, so 0.4 ms left would give a 0 ms poll and a busy loop; the +1 turns
        // it into 1 ms.
        const int r = poll(&p, 1, static_cast<int>(left * 1000) + 1);
        if (r < 0 && errno != EINTR) return Read::closed;
        // A timeout or an interrupted poll goes back to the top to recheck the buffer and the
        // deadline.
        if (r <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(from_child_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes means end of file. Both it and a read error close the pipe, and the loop then
        // returns the buffered rest through the from_child_ < 0 branch.
        if (n <= 0) {
            close(from_child_);
            from_child_ = -1;
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

void ChildProcess::record_status(int status) {
    ended_ = true;
    status_ = status;
}

bool ChildProcess::running() {
    // Once the child has been reaped, ended_ keeps waitpid from being called on its pid again.
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        record_status(status);
        return false;
    }
    return true;
}

void ChildProcess::stop(double grace_seconds) {
    // Closing the child's input first gives it end of file on stdin, so it can exit by itself
    // during the grace period.
    if (to_child_ >= 0) {
        close(to_child_);
        to_child_ = -1;
    }
    if (pid_ > 0 && !ended_) {
        const double deadline = now_seconds() + grace_seconds;
        while (running() && now_seconds() < deadline) usleep(5000);
        // After the grace period the child is killed and waited on without WNOHANG, so it is
        // always reaped before stop returns.
        if (!ended_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            record_status(status);
        }
    }
    if (from_child_ >= 0) {
        close(from_child_);
        from_child_ = -1;
    }
}

std::string ChildProcess::describe_end() {
    // A child that was never started (pid_ still -1) also reads as "running".
    if (running() || pid_ <= 0) return "running";
    if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_))
        return "killed by signal " + std::to_string(WTERMSIG(status_)) + " (" +
               strsignal(WTERMSIG(status_)) + ")";
    return "ended";
}

}  // namespace match
