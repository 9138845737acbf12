// Buffered standard input with read(2) and poll(2).
#include "engine/protocol/stdin_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vlek {

namespace {

// Bytes read but not yet taken lie in buffer[start, end).
struct StdinBuffer {
    int fd = 0;
    char data[2 * kInputLineMax];
    std::size_t start = 0;
    std::size_t end = 0;
    bool at_eof = false;
};

StdinBuffer in;

// Reads more bytes into the buffer, waiting for them; false at end of input.
bool fill_buffer() {
    if (in.at_eof) return false;
    if (in.start > 0) {
        for (std::size_t i = in.start; i < in.end; ++i) in.data[i - in.start] = in.data[i];
        in.end -= in.start;
        in.start = 0;
    }
    if (in.end == sizeof in.data) return true;  // full: the caller takes a piece without line end
    for (;;) {
        const ssize_t got = ::read(in.fd, in.data + in.end, sizeof in.data - in.end);
        if (got > 0) {
            in.end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        in.at_eof = true;
        return false;
    }
}

}  // namespace

void strip_line_end(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

bool stdin_read_line(std::string& line, std::size_t max_chars, bool* too_long) {
    line.clear();
    if (too_long != nullptr) *too_long = false;
    for (;;) {
        std::size_t i = in.start;
        while (i < in.end && in.data[i] != '\n' && i - in.start < max_chars) ++i;
        if (i < in.end && in.data[i] == '\n') {
            line.assign(in.data + in.start, i - in.start);
            in.start = i + 1;
            strip_line_end(line);
            return true;
        }
        if (i - in.start >= max_chars) {
            // Longer than a line may be: everything up to the next line end
            // (or the end of input) is dropped, so no part of it runs.
            in.start = i;
            for (;;) {
                while (in.start < in.end && in.data[in.start] != '\n') ++in.start;
                if (in.start < in.end) {
                    ++in.start;
                    break;
                }
                if (!fill_buffer()) break;
            }
            if (too_long != nullptr) *too_long = true;
            return true;
        }
        if (!fill_buffer()) {
            if (in.end > in.start) {
                line.assign(in.data + in.start, in.end - in.start);
                in.start = in.end;
                strip_line_end(line);
                return true;
            }
            return false;
        }
    }
}

std::size_t stdin_buffered_count() {
    return in.end - in.start;
}

int input_available() {
    if (in.end > in.start || in.at_eof) return 1;
    pollfd request{in.fd, POLLIN, 0};
    const int ready = ::poll(&request, 1, 0);
    if (ready > 0 && (request.revents & (POLLIN | POLLHUP | POLLERR)) != 0) return 1;
    return 0;
}

void stdin_reader_reset(int fd) {
    in.fd = fd;
    in.start = 0;
    in.end = 0;
    in.at_eof = false;
}

}  // namespace vlek
