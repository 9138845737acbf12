// Clock-style text of a number of seconds.
#pragma once

namespace vlek {

constexpr int format_time_size = 32;

// Writes seconds as "12.345" (below a minute), "1:05.3" (below an hour) or
// "1:00:00"; buffer needs format_time_size characters. Returns buffer.
char* format_time(double seconds, char* buffer);

}  // namespace vlek
