// Clock-style time texts.
#include "engine/protocol/format_time.h"

#include <cstdio>

namespace vlek {

char* format_time(double seconds, char* buffer) {
    constexpr int kSize = format_time_size;
    // Truncated to milliseconds: 12.3456 s gives 12345 ms and prints 12.345.
    if (seconds < 59.9995) {
        const long ms = static_cast<long>(seconds * 1000.0);
        std::snprintf(buffer, kSize, "%ld.%03ld", ms / 1000, ms % 1000);
    } else if (seconds < 3599.95) {
        // 65.3 s is 653 tenths: 653 / 600 = 1 minute, 53 / 10 = 5 seconds and 53 % 10 = 3 tenths,
        // so it prints 1:05.3.
        const int tenths = static_cast<int>(seconds * 10.0);
        std::snprintf(buffer, kSize, "%d:%02d.%d", tenths / 600, (tenths % 600) / 10,
                      (tenths % 600) % 10);
    } else {
        // Values at or above 9e15 are capped before the cast. 3725 s prints 1:02:05.
        const long long s = seconds < 9e15 ? static_cast<long long>(seconds) : 9000000000000000LL;
        std::snprintf(buffer, kSize, "%lld:%02d:%02d", s / 3600, static_cast<int>((s / 60) % 60),
                      static_cast<int>(s % 60));
    }
    return buffer;
}

}  // namespace vlek
