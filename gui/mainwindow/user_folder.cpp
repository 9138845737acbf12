#include "user_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace korvane::mainwindow {

std::variant<std::filesystem::path, std::string> private_user_folder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) {
        return std::string("No folder for the program's own files is known (is HOME set?)");
    }
    const bool existed = QDir(folder).exists();
    if (!existed && !QDir().mkpath(folder)) {
        return "Cannot create the folder " + folder.toStdString();
    }
    // A folder made here is private; one that exists keeps the mode its
    // owner gave it.
    if (!existed &&
        !QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return "Cannot make the folder " + folder.toStdString() + " private";
    }
    return std::filesystem::path(QFile::encodeName(folder).toStdString());
}

}  // namespace korvane::mainwindow
