// The engine's output routine as the evaluation uses it.
#pragma once

#if __has_include("engine/protocol/output.h")
#include "engine/protocol/output.h"
#else
namespace vlek {
// Printf-style text at an output level (defined with the protocol layer).
void print(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
}  // namespace vlek
#endif

namespace vlek {
// Level of option echoes and normal messages.
inline constexpr int kEvalMessageLevel = 8;
}  // namespace vlek
