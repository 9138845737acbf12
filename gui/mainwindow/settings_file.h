// The settings file korvane.ini: a fixed sequence of 50 statements, one per
// line, that keeps the options from one run to the next.
//
// Statement forms: a text in double quotes with every `"` inside doubled
// (an unset text is an empty line); a whole number or colour in decimal
// digits; a flag as #TRUE# or #FALSE#; a decimal in its shortest form with a
// period; a reserved pair as two numbers separated by a comma ("0,0" when
// written). Lines end in CR LF. The reader takes the file as fields separated
// by commas or line ends (CR LF, LF or CR), so the line layout does not
// matter, and ignores anything after statement 50.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "options.h"

namespace korvane::mainwindow {

// The settings file's name inside the private per-user folder.
inline constexpr const char* kSettingsFileName = "korvane.ini";
// The name under which an unreadable settings file is kept.
inline constexpr const char* kBadSettingsFileName = "korvane.ini.bad";
// The text of the message box shown when the file cannot be read.
inline constexpr const char* kSettingsErrorMessage =
    "Error while loading settings.\nDefault settings will be used.";

// The folders and programs on which the defaults depend.
struct SettingsDefaults {
    std::filesystem::path data_dir;     // the read-only data folder
    std::filesystem::path home_dir;     // the user's home folder
    std::filesystem::path engine_path;  // the vlek installed beside korvane
};

// Gives every option kept in the file its default, except `book_name`,
// `ics_log_file` and `doubles_mark_both`, which keep their values.
void default_settings(Options& options, const SettingsDefaults& defaults);

// What load_settings found.
struct SettingsLoad {
    enum class Status { loaded, missing, read_error };
    Status status = Status::missing;
    // For a read error: the statement and the cause, and whether the file
    // could be kept under kBadSettingsFileName. The user is shown
    // kSettingsErrorMessage.
    std::string detail;
};

// Reads the settings file into the options. A missing file gives the
// defaults silently. A file that cannot be read to its 50th statement gives
// the defaults (the texts read before the error that the defaults do not
// set keep what was read), and the file is renamed to kBadSettingsFileName
// beside it, so that the next save does not overwrite it.
SettingsLoad load_settings(const std::filesystem::path& settings_path, Options& options,
                           const SettingsDefaults& defaults);

// Writes all kept options to the settings file, replacing it only when the
// new file is complete. Returns nullopt, or a message naming the file and
// the cause when it could not be written.
std::optional<std::string> save_settings(const std::filesystem::path& settings_path,
                                         const Options& options);

// Returns the settings file in the private per-user folder (created when
// needed), or the message of private_user_folder.
std::variant<std::filesystem::path, std::string> settings_path();

}  // namespace korvane::mainwindow
