// The one output routine of the engine.
#pragma once

// Prints a printf-style line at output level `level` (0..17): to standard
// output when the level's channel is on, and to the log file.
void print(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
