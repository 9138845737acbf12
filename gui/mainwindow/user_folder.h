// The private per-user folder in which Korvane keeps the files it writes
// for itself (settings, the recent-file list, scratch databases).
#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace korvane::mainwindow {

// Returns the folder (QStandardPaths::AppDataLocation), creating it with
// mode 0700 when it does not exist, or a message naming the folder and why
// it could not be made.
std::variant<std::filesystem::path, std::string> private_user_folder();

}  // namespace korvane::mainwindow
