// Standard input read through the engine's own buffer.
//
// Lines are read with read(2) into one buffer, and the test for waiting
// input looks at that buffer before it polls the descriptor, so that a
// line already read but not yet taken is never missed by poll(2); this
// works the same on a pipe and on a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace vlek {

// Longest input line the engine takes, line end included.
inline constexpr std::size_t kInputLineMax = 8192;

// Takes the next line of standard input into line (without its LF and a
// trailing CR); waits for it. Returns false at the end of input (a last
// line without line end is still returned first). A line longer than
// max_chars is refused whole: it is read and dropped up to its line end,
// `line` stays empty and `too_long` (when given) becomes true.
bool stdin_read_line(std::string& line, std::size_t max_chars = kInputLineMax - 1,
                     bool* too_long = nullptr);

// Number of characters already buffered and not yet taken.
std::size_t stdin_buffered_count();

// 1 when a line, more characters or the end of input wait on standard
// input (never blocks), else 0.
int input_available();

// Sets the descriptor read as standard input (tests use a pipe); resets the buffer.
void stdin_reader_reset(int fd);

// Removes a trailing CR, LF or CR LF from a line read from a file or a pipe.
void strip_line_end(std::string& line);

}  // namespace vlek
