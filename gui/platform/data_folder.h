// Where Korvane finds the files that ship with it (graphics, the chess
// font, help pages, books, sample games).
#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace korvane::platform {

// Returns the read-only data folder: ../share/korvane beside the running
// executable when Korvane is installed, otherwise the data/ folder of the
// source tree it was built from; or a message naming the folders looked at
// when neither exists. Needs a QCoreApplication.
std::variant<std::filesystem::path, std::string> dataFolder();

// Returns the data folder for an executable in executable_folder: the
// installed folder when it exists, else source_data_folder when that
// exists, else a message naming both.
std::variant<std::filesystem::path, std::string> findDataFolder(
    const std::filesystem::path& executable_folder,
    const std::filesystem::path& source_data_folder);

}  // namespace korvane::platform
