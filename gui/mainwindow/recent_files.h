// The list of the six databases opened most recently, newest first, kept in
// the per-user settings store: an INI file in the private per-user folder
// with the section "Recent Files" and the keys RecentFile1 .. RecentFile6.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane::mainwindow {

inline constexpr int kRecentFileCount = 6;
// The store's file name inside the private per-user folder.
inline constexpr const char* kRecentFilesStoreName = "recent_files.ini";

// The list and the File menu's view of it: entry i (0-based here, item
// i + 1 of the menu) is shown when it is not empty, and the separator above
// the items is shown while `separator_visible` is set.
struct RecentFileList {
    std::array<std::string, kRecentFileCount> recent_file_names;
    bool separator_visible = false;

    bool operator==(const RecentFileList&) const = default;
};

// With mode "Save" (exact) writes all six entries to the store at
// `store_path`; with any other mode reads all six keys into the list (a
// missing key reads as empty) and shows the separator when any entry is
// filled. Returns nullopt, or a message naming the store and the cause when
// it could not be read or written (after a failed read the list is empty).
std::optional<std::string> recent_files(std::string_view mode, RecentFileList& list,
                                        const std::filesystem::path& store_path);

// Puts `path` at the top of the list: nothing changes when it is already
// entry 1; otherwise it moves up from where it stood, or enters and the
// oldest entry drops off. Paths are compared exactly. Shows the separator.
// Returns whether the entries changed (the menu then needs refreshing).
// The caller saves the list afterwards.
bool add_recent_file(RecentFileList& list, const std::string& path);

// Returns the caption of menu item `item` (1..6): "&", the number, two
// blanks and the path.
std::string recent_file_caption(int item, const std::string& path);

// Returns the store in the private per-user folder (created when needed),
// or the message of private_user_folder.
std::variant<std::filesystem::path, std::string> recent_files_store_path();

}  // namespace korvane::mainwindow
