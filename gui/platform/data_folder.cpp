/*
 * Finds the read-only data folder: first the installed folder beside the executable, then the
 * source-tree folder given by KORVANE_SOURCE_DATA_DIR, otherwise a message naming both. dataFolder
 * takes the executable's folder from Qt and passes it to findDataFolder.
 */
#include "data_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <system_error>

namespace korvane::platform {

namespace {

// The installed data folder, relative to the folder of the executable.
const std::filesystem::path kInstalledDataFolder =
    std::filesystem::path("..") / "share" / "korvane";

bool isFolder(const std::filesystem::path& path) {
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::variant<std::filesystem::path, std::string> findDataFolder(
    const std::filesystem::path& executable_folder,
    const std::filesystem::path& source_data_folder) {
    // lexically_normal folds the "..": "/opt/k/bin" gives "/opt/k/share/korvane".
    const std::filesystem::path installed =
        (executable_folder / kInstalledDataFolder).lexically_normal();
    if (isFolder(installed)) return installed;
    // An empty source folder is skipped, and the message then says "a source data folder".
    if (!source_data_folder.empty() && isFolder(source_data_folder)) return source_data_folder;
    return "Korvane's data folder was not found: neither " + installed.string() + " nor " +
           (source_data_folder.empty() ? std::string("a source data folder")
                                       : source_data_folder.string()) +
           " exists";
}

std::variant<std::filesystem::path, std::string> dataFolder() {
    // encodeName gives the path in the local 8-bit file-name encoding.
    const std::filesystem::path executable_folder(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    return findDataFolder(executable_folder, std::filesystem::path(KORVANE_SOURCE_DATA_DIR));
}

}  // namespace korvane::platform
