// The driver's database commands (see database_commands.cpp).
#pragma once

#include <string>
#include <vector>

namespace korvane::driver {

// Runs a "db-..." command; returns its exit code, or -1 when args name none.
int run_database_command(const std::vector<std::string>& args);

// Sets the test hooks that the environment asks for (see database_commands.cpp).
void arm_step_hooks();

}  // namespace korvane::driver
