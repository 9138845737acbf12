/*
 * Starts a program without a shell and returns its standard output. The child reads its input from
 * the given file or from /dev/null, writes its output into a pipe and sends its errors to
 * /dev/null. The parent reads the pipe to its end, then waits for the child, and keeps the text
 * only when the child exits with status 0.
 */
#include "run_program.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::gamefiles {

std::optional<std::string> run_program(const std::vector<std::string>& argv,
                                       const std::optional<std::filesystem::path>& input_file)
{
    int out[2];
    if (argv.empty() || ::pipe(out) != 0) {
        return std::nullopt;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    if (child == 0) {
        // execv does not search PATH, so argv[0] must be a path to the program; a failed open or
        // dup2 ends the child with status 127.
        const int in = ::open(input_file ? input_file->c_str() : "/dev/null", O_RDONLY);
        const int null_out = ::open("/dev/null", O_WRONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || null_out < 0 || ::dup2(null_out, 2) < 0) {
            ::_exit(127);
        }
        ::close(out[0]);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent closed its copy of the write end first, so read returns 0 once the child exits;
    // with that copy still open the loop would never end.
    std::string output;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(out[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        output.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

}  // namespace korvane::gamefiles
