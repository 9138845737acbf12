/*
 * Saves and loads the six recent-file entries as an INI group through QSettings, and updates the
 * list in memory when a file is opened. Paths are passed between QString and byte strings with
 * QFile's encodeName and decodeName. The store's path comes from the private per-user folder, and
 * any error message from it is passed on unchanged.
 */
#include "recent_files.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>

#include "user_folder.h"

namespace korvane::mainwindow {
namespace {

constexpr const char* kSection = "Recent Files";
constexpr const char* kKeyPrefix = "RecentFile";

QString storeFile(const std::filesystem::path& store_path) {
    return QFile::decodeName(QByteArray::fromStdString(store_path.string()));
}

QString key(int item) {
    return QString::fromLatin1(kKeyPrefix) + QString::number(item);
}

}  // namespace

std::optional<std::string> recent_files(std::string_view mode, RecentFileList& list,
                                        const std::filesystem::path& store_path) {
    QSettings store(storeFile(store_path), QSettings::IniFormat);
    store.beginGroup(QString::fromLatin1(kSection));
    // Only the exact text "Save" writes; any other mode reads.
    if (mode == "Save") {
        for (int item = 1; item <= kRecentFileCount; ++item) {
            const std::string& path = list.recent_file_names[static_cast<std::size_t>(item - 1)];
            store.setValue(key(item), QFile::decodeName(QByteArray::fromStdString(path)));
        }
        store.endGroup();
        // sync forces the write so that status reports whether it worked.
        store.sync();
        if (store.status() != QSettings::NoError) {
            return "Cannot write the recent-file list " + store_path.string();
        }
        return std::nullopt;
    }

    if (store.status() != QSettings::NoError) {
        // After a failed read the list is reset, so no stale entries stay shown.
        list = RecentFileList{};
        return "Cannot read the recent-file list " + store_path.string();
    }
    // Every key is read, so that a gap at entry 1 does not hide the rest.
    list.separator_visible = false;
    for (int item = 1; item <= kRecentFileCount; ++item) {
        const QString value = store.value(key(item)).toString();
        list.recent_file_names[static_cast<std::size_t>(item - 1)] =
            QFile::encodeName(value).toStdString();
        // The separator shows if any of the six values is non-empty.
        list.separator_visible = list.separator_visible || !value.isEmpty();
    }
    store.endGroup();
    return std::nullopt;
}

bool add_recent_file(RecentFileList& list, const std::string& path) {
    auto& names = list.recent_file_names;
    list.separator_visible = true;
    // The separator is already set to true, but an unchanged top entry reports no change.
    if (names[0] == path) {
        return false;
    }
    // Entries above the place the path came from (or all but the oldest)
    // move down by one; empty entries move too, so that the list never
    // holds a path twice.
    std::size_t last = kRecentFileCount - 1;
    // Entry 0 was checked above. For [A,B,C,D,E,F], adding D gives last 3 and [D,A,B,C,E,F];
    // adding a new path G keeps last 5, so F drops.
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i] == path) {
            last = i;
            break;
        }
    }
    for (std::size_t i = last; i > 0; --i) {
        names[i] = names[i - 1];
    }
    names[0] = path;
    return true;
}

std::string recent_file_caption(int item, const std::string& path) {
    // Item 2 with "games.pgn" gives "&2  games.pgn"; the "&" makes the digit the menu's shortcut
    // key.
    std::string caption("&");
    caption.append(std::to_string(item));
    caption.append("  ");
    caption.append(path);
    return caption;
}

std::variant<std::filesystem::path, std::string> recent_files_store_path() {
    auto folder = private_user_folder();
    if (auto* error = std::get_if<std::string>(&folder)) {
        return *error;
    }
    return std::get<std::filesystem::path>(folder) / kRecentFilesStoreName;
}

}  // namespace korvane::mainwindow
